#pragma once

#include <cstddef>
#include <cstdint>

#include "Foundation/Strings/EngineString.h"

// The raw data file beside a serialized file ("resG", "res", "resS"): loaded whole into memory, or for
// an image kept on disk only its path.
class ResourceImage
{
public:
    // Reads the whole file into one 16-byte aligned buffer unless it stays on disk; a short read is
    // reported and the buffer kept.
    ResourceImage(const char* path, bool keepOnDisk);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    const EngineString& GetPath() const { return m_Path; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    EngineString m_Path;
};

// The three images of one serialized file, in the order "resG", "res", "resS".
struct ResourceImageGroup
{
    enum { kResourceImageG = 0, kResourceImage = 1, kStreamingResourceImage = 2, kImageCount = 3 };
    ResourceImage* images[kImageCount] = {nullptr, nullptr, nullptr};
};

// Where raw data of an object lies inside the active image.
struct ResourceImageLocation
{
    int32_t offset = 0;
    int32_t size = 0;
    EngineString path;
};
