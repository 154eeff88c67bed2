#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"

// Builds web stream containers (for the data builder and the tests). The body data is the directory
// followed by the files in the given order; each file is one level of the level table.

struct WebStreamSourceFile
{
    std::string_view name;
    const void* data = nullptr;
    size_t size = 0;
};

struct WebStreamWriteSettings
{
    bool compressed = true;         // "ZanthWeb" (LZMA) or "ZanthRaw"
    uint32_t formatVersion = 3;
    const char* firstVersion = "3";
    const char* secondVersion = "1.0.0";
    uint32_t levelsBeforeReady = 1; // capped at the level count
    uint32_t compressionPreset = 6; // LZMA preset 0..9 (6: 8 MiB dictionary)
};

// The whole container file into out (replaced). False when the body would pass kMaxWebStreamDataSize
// or the encoder fails.
bool WriteWebStream(const WebStreamSourceFile* files, size_t count, const WebStreamWriteSettings& settings,
                    DynamicArray<uint8_t>& out);

// The body data alone (directory and files); false when it would pass kMaxWebStreamDataSize.
bool BuildWebStreamBodyData(const WebStreamSourceFile* files, size_t count, DynamicArray<uint8_t>& out);
// A stand-alone LZMA stream of the data whose header carries the data's size.
bool CompressLzmaAlone(const void* data, size_t size, uint32_t preset, DynamicArray<uint8_t>& out);
