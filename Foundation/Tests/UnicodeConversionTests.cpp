/*
 * Checks conversion between UTF-8 and UTF-16 at two levels. The whole-string calls go through
 * ToUTF16 and ToUTF8, which supply the buffers and return just what was written. The range calls
 * are tested directly, because their advanced source and target pointers are part of the result.
 * Throughout, malformed UTF-8 is refused, while lone surrogates in UTF-16 are replaced in lenient
 * mode and refused in strict mode.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Strings/UnicodeConversion.h"

namespace
{
// A UTF-8 sequence never yields more units than it has bytes, so this room is enough, and the
// extra unit keeps the buffer non-empty for empty input. The filler makes units that were counted
// but not written stand out.
std::vector<uint16_t> ToUTF16(const std::vector<uint8_t>& bytes, bool* ok)
{
    std::vector<uint16_t> units(bytes.size() + 1, 0xAAAA);
    int count = -1;
    *ok = UTF8ToUTF16(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), units.data(), &count);
    // Relies on the count being set on failure too; left at -1 it would ask for an impossible
    // size.
    units.resize(size_t(count));
    return units;
}

std::vector<uint8_t> ToUTF8(const std::vector<uint16_t>& units, bool* ok)
{
    // One unit needs at most three bytes and a surrogate pair four for its two units, so four per
    // unit is ample.
    std::vector<uint8_t> bytes(units.size() * 4 + 1, 0xAA);
    int length = -1;
    *ok = UTF16ToUTF8(units.data(), int(units.size()), reinterpret_cast<char*>(bytes.data()), &length);
    bytes.resize(size_t(length));
    return bytes;
}

struct Utf8Case
{
    std::vector<uint8_t> bytes;
    bool ok;
    // Stays empty for refused input, even when good characters precede the bad one, as with 0x41
    // before a stray 0x80.
    std::vector<uint16_t> units;
};

TEST(UnicodeConversion, UTF8ToUTF16Cases)
{
    // The second row is U+1F600: less 0x10000 it leaves 0xF600, whose upper ten bits 0x3D give
    // 0xD83D and lower ten bits 0x200 give 0xDE00.
    const Utf8Case cases[] = {
        {{0x41, 0xE2, 0x82, 0xAC}, true, {0x0041, 0x20AC}},
        {{0xF0, 0x9F, 0x98, 0x80}, true, {0xD83D, 0xDE00}},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true, {0xDBFF, 0xDFFF}},
        {{0xC3, 0xA9, 0x7F}, true, {0x00E9, 0x007F}},
        {{0xEF, 0xBF, 0xBD}, true, {0xFFFD}},
        {{0x41, 0xE2, 0x82}, true, {0x0041}},    // cut at the end: source exhausted keeps what came before
        {{0xC0, 0x80}, false, {}},               // over-long
        {{0xED, 0xA0, 0x80}, false, {}},         // encoded surrogate
        {{0xE0, 0x80, 0x80}, false, {}},         // over-long three-byte form
        {{0xF0, 0x80, 0x80, 0x80}, false, {}},   // over-long four-byte form
        {{0xF4, 0x90, 0x80, 0x80}, false, {}},   // above U+10FFFF
        {{0xF5, 0x80, 0x80, 0x80}, false, {}},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, false, {}}, // five bytes
        {{0x41, 0x80, 0x42}, false, {}},         // stray continuation byte
        {{0xC3, 0x28}, false, {}},               // bad continuation byte
        {{}, true, {}},
    };
    for (const Utf8Case& c : cases)
    {
        bool ok = false;
        std::vector<uint16_t> units = ToUTF16(c.bytes, &ok);
        EXPECT_EQ(ok, c.ok) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(units, c.units) << ::testing::PrintToString(c.bytes);
    }
}

TEST(UnicodeConversion, UTF16ToUTF8Cases)
{
    struct Case
    {
        std::vector<uint16_t> units;
        std::vector<uint8_t> bytes;
    };
    // In the last row the first 0xDBFF is alone and is replaced, but the second must still pair
    // with 0xDC00, giving U+10FC00. The 0x07FF and 0x0800 row crosses from two bytes to three.
    const Case cases[] = {
        {{0x0041, 0x20AC}, {0x41, 0xE2, 0x82, 0xAC}},
        {{0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}},
        {{0x07FF, 0x0800}, {0xDF, 0xBF, 0xE0, 0xA0, 0x80}},
        // Lone surrogates become U+FFFD: their own three bytes would be rejected on the way back.
        {{0xD800}, {0xEF, 0xBF, 0xBD}},
        {{0xD800, 0x0041}, {0xEF, 0xBF, 0xBD, 0x41}},
        {{0xDC00, 0x0041}, {0xEF, 0xBF, 0xBD, 0x41}},
        {{0x0041, 0xDBFF, 0xDBFF, 0xDC00}, {0x41, 0xEF, 0xBF, 0xBD, 0xF4, 0x8F, 0xB0, 0x80}},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(ToUTF8(c.units, &ok), c.bytes) << ::testing::PrintToString(c.units);
        // Replacing a lone surrogate still counts as success.
        EXPECT_TRUE(ok);
    }
}

TEST(UnicodeConversion, LenientRoundTripSurvivesLoneSurrogates)
{
    const std::vector<uint16_t> original = {0x0048, 0xD800, 0x0069, 0xDFFF, 0xD83D, 0xDE00, 0xDBFF};
    bool ok = false;
    std::vector<uint8_t> bytes = ToUTF8(original, &ok);
    ASSERT_TRUE(ok);
    std::vector<uint16_t> back = ToUTF16(bytes, &ok);
    ASSERT_TRUE(ok);
    // Each lone surrogate comes back as one 0xFFFD, so the length stays at seven units and the
    // real pair is untouched.
    EXPECT_EQ(back, (std::vector<uint16_t>{0x0048, 0xFFFD, 0x0069, 0xFFFD, 0xD83D, 0xDE00, 0xFFFD}));
}

TEST(UnicodeConversion, StrictRangesStopAtTheOffendingUnit)
{
    const uint16_t units[] = {0x0041, 0xD800, 0x0042};
    uint8_t bytes[16];
    for (size_t end : {size_t(2), size_t(3)}) // lone high surrogate at the end and in the middle
    {
        const uint16_t* source = units;
        uint8_t* target = bytes;
        // A high surrogate at the very end is reported as illegal, not as a source that ran out.
        EXPECT_EQ(ConvertUTF16ToUTF8Range(&source, units + end, &target, bytes + 16, kStrictConversion), kSourceIllegal);
        // The source stops on the offending unit, with only the "A" before it written.
        EXPECT_EQ(source, units + 1);
        EXPECT_EQ(target, bytes + 1);
    }
    const uint16_t low[] = {0xDC00};
    const uint16_t* source = low;
    uint8_t* target = bytes;
    EXPECT_EQ(ConvertUTF16ToUTF8Range(&source, low + 1, &target, bytes + 16, kStrictConversion), kSourceIllegal);
}

TEST(UnicodeConversion, TargetExhaustedLeavesPositionsAtTheSequence)
{
    // A pair needs two units: with room for two units the second sequence does not fit.
    const uint8_t text[] = {0x41, 0xF0, 0x9F, 0x98, 0x80};
    // "A" takes one unit and leaves one, too little for the pair, so no half of it may be written.
    uint16_t units[2];
    const uint8_t* source = text;
    uint16_t* target = units;
    EXPECT_EQ(ConvertUTF8ToUTF16Range(&source, text + 5, &target, units + 2, kLenientConversion), kTargetExhausted);
    EXPECT_EQ(source, text + 1);
    EXPECT_EQ(target, units + 1);

    const uint16_t wide[] = {0x0041, 0x20AC};
    // After "A" two bytes remain, but 0x20AC needs three.
    uint8_t bytes[3];
    const uint16_t* wideSource = wide;
    uint8_t* byteTarget = bytes;
    EXPECT_EQ(ConvertUTF16ToUTF8Range(&wideSource, wide + 2, &byteTarget, bytes + 3, kLenientConversion), kTargetExhausted);
    EXPECT_EQ(wideSource, wide + 1);
    EXPECT_EQ(byteTarget, bytes + 1);

    // A sequence cut by the source end stops with source exhausted at its lead byte.
    const uint8_t cut[] = {0x41, 0xE2, 0x82};
    uint16_t room[4];
    source = cut;
    target = room;
    EXPECT_EQ(ConvertUTF8ToUTF16Range(&source, cut + 3, &target, room + 4, kStrictConversion), kSourceExhausted);
    // Pointing at the lead byte lets a caller resume there once the rest of the sequence has
    // arrived.
    EXPECT_EQ(source, cut + 1);
}

TEST(UnicodeConversion, ArrayIsSizedToTheResult)
{
    DynamicArray<uint16_t> units;
    // The literal is split because "b" is a hex digit and would otherwise join the escape before
    // it. Five bytes become three units.
    EXPECT_TRUE(UTF8ToUTF16Array(EngineString("a\xE2\x82\xAC" "b"), units));
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[1], 0x20AC);
    EXPECT_FALSE(UTF8ToUTF16Array(EngineString("\xC0\x80"), units));
    // A failed conversion empties the array, which still held the three units from before.
    EXPECT_TRUE(units.empty());
}

// Each length's first and last code point, appended one after the other.
TEST(UnicodeConversion, AppendUTF8WritesTheShortestForm)
{
    // The zero byte is built by count, since a string made from a literal would end before it.
    const struct
    {
        uint32_t codePoint;
        std::string bytes;
    } cases[] = {{0x00, std::string(1, '\0')}, {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
                 {0x7FF, "\xDF\xBF"},          {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
                 {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    std::string all, expected;
    for (const auto& c : cases)
    {
        std::string one;
        AppendUTF8(one, c.codePoint);
        EXPECT_EQ(one, c.bytes) << std::hex << c.codePoint;
        // Appending to one growing string shows that earlier content is kept.
        AppendUTF8(all, c.codePoint);
        expected += c.bytes;
    }
    EXPECT_EQ(all, expected);
}
}
