/*
 * Checks the container header parser, the field readers below it and the CRC against bytes built
 * by hand, so the expected layout does not depend on the module's writer. HeaderSpec holds the
 * fields a test wants to vary, MakeHeader turns them into bytes with a matching header size, and
 * Parse passes all or a prefix of them to the parser. Tests for damaged or short headers start
 * from such bytes and then change or cut them.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Runtime/Streaming/Tests/StreamingTestSupport.h"
#include "Runtime/Streaming/UncompressedFileStream.h"
#include "Runtime/Streaming/WebStreamFormat.h"

namespace
{
// The defaults describe a header that parses: raw, version 3, two levels. Each test changes only
// the field it is about.
struct HeaderSpec
{
    std::string signature = "ZanthRaw";
    uint32_t version = 3;
    uint32_t levelsBeforeReady = 1;
    uint32_t levelCount = 2;
    uint32_t padding = 0; // bytes between the last field and the body
};

// A header built by hand, with the header size field covering everything written.
std::vector<uint8_t> MakeHeader(const HeaderSpec& spec)
{
    std::vector<uint8_t> out;
    PutText(out, spec.signature);
    PutWord(out, spec.version);
    PutText(out, "first");
    PutText(out, "second");
    PutWord(out, 0xABCD);
    // The header size is known only at the end, so a zero word holds its place. With the defaults
    // it sits at byte 30 of 66 and is later filled with 00 00 00 42.
    const size_t headerSizeAt = out.size();
    PutWord(out, 0);
    PutWord(out, spec.levelsBeforeReady);
    PutWord(out, spec.levelCount);
    // Each level gets its own pair of numbers, so mixed-up levels or swapped halves show in the
    // checks.
    for (uint32_t i = 0; i < spec.levelCount; ++i)
    {
        PutWord(out, 100 + i);
        PutWord(out, 1000 + i);
    }
    // Version 2 adds the complete file size and version 3 one more word behind it. Both count
    // towards the header size: 58, 62 and 66 bytes for versions 1, 2 and 3 with default values.
    if (spec.version >= 2)
        PutWord(out, 77777);
    if (spec.version >= 3)
        PutWord(out, 0xDEAD);
    out.resize(out.size() + spec.padding, 0xEE);
    const uint32_t size = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[headerSizeAt + i] = uint8_t(size >> (24 - 8 * i));
    return out;
}

// length cuts the range short, as if only that many bytes had arrived. The default takes them all.
int Parse(WebStreamHeader& header, const std::vector<uint8_t>& bytes, size_t length = SIZE_MAX)
{
    return ParseWebStreamHeader(header, bytes.data(), bytes.data() + std::min(length, bytes.size()));
}
}

TEST(WebStreamHeader, FormatVersionDecidesTheTrailingFields)
{
    struct Case
    {
        uint32_t version;
        uint32_t completeFileSize;
    } cases[] = {{0, 0}, {1, 0}, {2, 77777}, {3, 77777}, {9, 77777}};
    for (const Case& c : cases)
    {
        HeaderSpec spec;
        spec.version = c.version;
        std::vector<uint8_t> bytes = MakeHeader(spec);
        WebStreamHeader header;
        ASSERT_EQ(Parse(header, bytes), kWebStreamParsed) << c.version;
        EXPECT_TRUE(header.parsed);
        EXPECT_FALSE(header.compressed);
        EXPECT_EQ(header.completeFileSize, c.completeFileSize) << c.version;
        EXPECT_EQ(header.headerSize, bytes.size());
        EXPECT_EQ(header.firstVersion, "first");
        EXPECT_EQ(header.secondVersion, "second");
        EXPECT_EQ(header.reserved, 0xABCDu);
        ASSERT_EQ(header.levels.size(), 2u);
        EXPECT_EQ(header.levels[1].first, 101u);
        EXPECT_EQ(header.levels[1].second, 1001u);
    }
}

TEST(WebStreamHeader, SignatureAndLevelChecks)
{
    // The level count is 2 in all cases. The signature must match as a whole and in case, so one
    // extra letter as in "ZanthRawX" is enough to refuse it.
    struct Case
    {
        const char* signature;
        uint32_t levelsBeforeReady;
        int result;
        bool compressed;
    } cases[] = {
        {"ZanthWeb", 2, kWebStreamParsed, true},        // equal to the level count
        {"ZanthRaw", 0, kWebStreamParsed, false},
        {"ZanthWeb", 3, kWebStreamNotAContainer, true}, // one more than the level count
        {"zanthweb", 1, kWebStreamNotAContainer, false},
        {"ZanthRawX", 1, kWebStreamNotAContainer, false},
        {"PK", 1, kWebStreamNotAContainer, false},
    };
    for (const Case& c : cases)
    {
        HeaderSpec spec;
        spec.signature = c.signature;
        spec.levelsBeforeReady = c.levelsBeforeReady;
        WebStreamHeader header;
        EXPECT_EQ(Parse(header, MakeHeader(spec)), c.result) << c.signature << " " << c.levelsBeforeReady;
        // A refused header makes no promise about its compressed flag, so the flag is compared
        // only after a parse that worked.
        if (c.result == kWebStreamParsed)
        {
            EXPECT_EQ(header.compressed, c.compressed);
        }
    }
}

TEST(WebStreamHeader, ShortRangesNeedMoreData)
{
    HeaderSpec spec;
    // The header is 66 + 16 = 82 bytes. From length 66 on, every field can be read, yet the parser
    // must still ask for more until all 82 bytes are there.
    spec.padding = 16; // the body starts after bytes that no field covers
    std::vector<uint8_t> bytes = MakeHeader(spec);
    // One header object serves all the attempts, so whatever a short attempt left in it must not
    // spoil the next one.
    WebStreamHeader header;
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        ASSERT_EQ(Parse(header, bytes, length), kWebStreamNeedMoreData) << length;
        EXPECT_FALSE(header.parsed);
    }
    EXPECT_EQ(Parse(header, bytes), kWebStreamParsed);
}

TEST(WebStreamHeader, HugeLevelCountIsNotReserved)
{
    HeaderSpec spec;
    spec.levelCount = 0;
    std::vector<uint8_t> bytes = MakeHeader(spec);
    // Claim 0x20000000 levels: 4 GiB of table that the bytes do not hold.
    const size_t countAt = bytes.size() - 12;
    // With no levels, the last 12 bytes are the level count, the complete file size and the last
    // word. Levels before ready is 1, below the claimed count, so the level check does not refuse
    // the header first.
    bytes[countAt] = 0x20;
    WebStreamHeader header;
    EXPECT_EQ(Parse(header, bytes), kWebStreamNeedMoreData);
    // The 8 bytes behind the count would fill one level, but a table that is not all there must
    // leave the list empty.
    EXPECT_TRUE(header.levels.empty());
}

TEST(WebStreamFieldReaders, FailWithoutMovingTheCursor)
{
    const uint8_t bytes[] = {'a', 'b', 0, 1, 2, 3};
    const uint8_t* cursor = bytes;
    EngineString text;
    uint32_t value = 0;
    ASSERT_TRUE(ReadNullTerminatedString(cursor, bytes + 6, text));
    EXPECT_EQ(text, "ab");
    // After "ab" and its zero byte only three bytes remain, one too few for a word. They hold no
    // zero byte either, so the string read below fails too, and both leave the cursor at byte 3
    // for a later try.
    EXPECT_FALSE(ReadBigEndianUInt32(cursor, bytes + 6, value));
    EXPECT_EQ(cursor, bytes + 3);
    EXPECT_FALSE(ReadNullTerminatedString(cursor, bytes + 6, text));
    EXPECT_EQ(cursor, bytes + 3);
    // From byte 2 there are exactly four bytes, 0, 1, 2 and 3, so a read that ends right at the
    // limit must work.
    cursor = bytes + 2;
    ASSERT_TRUE(ReadBigEndianUInt32(cursor, bytes + 6, value));
    EXPECT_EQ(value, 0x00010203u);
}

TEST(ComputeCRC32, MatchesTheStandardValueAcrossPieces)
{
    ComputeCRC32 whole;
    whole.Update("abc", 3);
    // 0x352441C2 is the standard CRC-32 of "abc". Cutting the input into pieces, even an empty
    // one, must not change it, and no input at all gives 0.
    EXPECT_EQ(whole.Final(), 0x352441C2u);
    ComputeCRC32 pieces;
    pieces.Update("a", 1);
    pieces.Update("", 0);
    pieces.Update("bc", 2);
    EXPECT_EQ(pieces.Final(), 0x352441C2u);
    EXPECT_EQ(ComputeCRC32().Final(), 0u);
}
