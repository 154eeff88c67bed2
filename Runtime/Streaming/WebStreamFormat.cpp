/*
 * Reads the container header from a byte range and computes the running CRC. The parser moves one
 * cursor through the fields in their stored order, using two bounded readers that fail when the
 * range ends. It keeps no position between calls, so after a request for more data the caller
 * starts again from the first byte with a longer range.
 */
#include "Runtime/Streaming/WebStreamFormat.h"

#include <cstring>
#include <zlib.h>

bool ReadNullTerminatedString(const uint8_t*& cursor, const uint8_t* end, EngineString& text)
{
    if (cursor >= end)
        return false;
    const void* zero = std::memchr(cursor, 0, size_t(end - cursor));
    if (zero == nullptr)
        return false;
    const uint8_t* last = static_cast<const uint8_t*>(zero);
    // The zero is left out of the text but skipped by the cursor.
    text.assign(reinterpret_cast<const char*>(cursor), size_t(last - cursor));
    cursor = last + 1;
    return true;
}

bool ReadBigEndianUInt32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (cursor > end || end - cursor < 4)
        return false;
    // The most significant byte comes first: 00 01 90 00 gives 102400.
    value = (uint32_t(cursor[0]) << 24) | (uint32_t(cursor[1]) << 16) | (uint32_t(cursor[2]) << 8) | uint32_t(cursor[3]);
    cursor += 4;
    return true;
}

// On any result other than parsed, the header may be partly filled, so its fields count only when
// the parsed flag is set.
int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    header.parsed = false;
    const uint8_t* cursor = begin;
    EngineString signature;
    // Data without a zero byte counts as too short, not as foreign.
    if (!ReadNullTerminatedString(cursor, end, signature))
        return kWebStreamNeedMoreData;
    if (signature == kWebStreamSignatureCompressed)
        header.compressed = true;
    else if (signature == kWebStreamSignatureRaw)
        header.compressed = false;
    else
        return kWebStreamNotAContainer;

    if (!ReadBigEndianUInt32(cursor, end, header.formatVersion) ||
        !ReadNullTerminatedString(cursor, end, header.firstVersion) ||
        !ReadNullTerminatedString(cursor, end, header.secondVersion) ||
        !ReadBigEndianUInt32(cursor, end, header.reserved) || !ReadBigEndianUInt32(cursor, end, header.headerSize))
        return kWebStreamNeedMoreData;
    // Lets the caller skip the whole header after a successful parse without another range check.
    if (size_t(end - begin) < header.headerSize)
        return kWebStreamNeedMoreData;

    uint32_t levelCount = 0;
    if (!ReadBigEndianUInt32(cursor, end, header.levelsBeforeReady) || !ReadBigEndianUInt32(cursor, end, levelCount))
        return kWebStreamNeedMoreData;
    // Such a container could never reach its ready threshold.
    if (header.levelsBeforeReady > levelCount)
        return kWebStreamNotAContainer;
    // Each level takes 8 bytes: a count the range cannot hold is not reserved.
    if (uint64_t(levelCount) * 8 > uint64_t(end - cursor))
        return kWebStreamNeedMoreData;
    header.levels.resize(levelCount);
    // The results can be ignored, because the check above has ensured 8 bytes for each level.
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        ReadBigEndianUInt32(cursor, end, header.levels[i].first);
        ReadBigEndianUInt32(cursor, end, header.levels[i].second);
    }

    header.completeFileSize = 0;
    if (header.formatVersion >= 2)
    {
        if (!ReadBigEndianUInt32(cursor, end, header.completeFileSize))
            return kWebStreamNeedMoreData;
        // The value is not kept; it is read so that a range ending before it is reported as too
        // short.
        uint32_t extra = 0;
        if (header.formatVersion >= 3 && !ReadBigEndianUInt32(cursor, end, extra))
            return kWebStreamNeedMoreData;
    }
    header.parsed = true;
    return kWebStreamParsed;
}

void ComputeCRC32::Update(const void* data, size_t length)
{
    // zlib takes and returns the complemented value.
    const Bytef* bytes = static_cast<const Bytef*>(data);
    // The start state of all ones becomes 0, which is zlib's own start value.
    uLong crc = ~state;
    while (length > 0)
    {
        // zlib's length type can be narrower than size_t, so long input is split: 0x50000000 bytes
        // go in as 0x40000000 and 0x10000000.
        uInt piece = length > 0x40000000u ? 0x40000000u : uInt(length);
        crc = crc32(crc, bytes, piece);
        bytes += piece;
        length -= piece;
    }
    state = ~uint32_t(crc);
}
