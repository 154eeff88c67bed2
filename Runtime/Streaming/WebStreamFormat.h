#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"

// The web stream container: a big-endian header, then a body that is LZMA-compressed ("ZanthWeb") or
// stored ("ZanthRaw"). The body data starts with the directory of the contained files.

inline constexpr const char* kWebStreamSignatureCompressed = "ZanthWeb";
inline constexpr const char* kWebStreamSignatureRaw = "ZanthRaw";

// Body data is held in blocks of this many bytes; the directory must lie within the first block.
inline constexpr uint32_t kWebStreamBlockSize = 102400;
// The stand-alone LZMA header in front of a compressed body: 5 property bytes and an 8-byte size.
inline constexpr size_t kLzmaHeaderSize = 13;
// Largest body data a stream accepts (bytes): a hostile header cannot make a stream reserve more.
inline constexpr uint32_t kMaxWebStreamDataSize = 0x40000000;

// Results of ParseWebStreamHeader.
enum WebStreamParseResult
{
    kWebStreamParsed = 0,
    kWebStreamNeedMoreData = 1,
    kWebStreamNotAContainer = 2,
};

// The parsed container header.
struct WebStreamHeader
{
    typedef std::pair<uint32_t, uint32_t> Level; // compressed end (kept only), decoded end

    uint32_t formatVersion = 0;
    EngineString firstVersion;
    EngineString secondVersion;
    uint32_t reserved = 0;
    uint32_t headerSize = 0;       // offset of the body from the first byte of the file
    uint32_t completeFileSize = 0; // whole file, header included; 0 before format version 2
    uint32_t levelsBeforeReady = 0;
    DynamicArray<Level> levels{kMemFile};
    bool parsed = false;
    bool compressed = false; // "ZanthWeb"
};

// Parses the header from a range that starts at the file's first byte: kWebStreamParsed (parsed set),
// kWebStreamNeedMoreData while the range is too short, kWebStreamNotAContainer for foreign data.
int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);

// Read one zero-ended text / one big-endian word at *cursor and move past it; false (cursor kept) when
// the range ends first.
bool ReadNullTerminatedString(const uint8_t*& cursor, const uint8_t* end, EngineString& text);
bool ReadBigEndianUInt32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);

// The running CRC-32 of IEEE 802.3 (zlib's value): start, update over bytes, final complement.
struct ComputeCRC32
{
    uint32_t state = 0xFFFFFFFFu;

    void Update(const void* data, size_t length);
    uint32_t Final() const { return ~state; }
};
