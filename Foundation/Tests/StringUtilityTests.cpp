/*
 * Pins down the exact results of the string helpers, the hashes and the UUID functions. Most
 * checks feed a table of inputs through one function and compare with fixed values, chosen at the
 * borders where a rule changes: non-ASCII bytes, empty or cut-off text, full buffers. The hash and
 * UUID tests check properties as well, such as distinct results and independence from alignment.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Foundation/Strings/Format.h"
#include "Foundation/Strings/Hash.h"
#include "Foundation/Strings/StringUtility.h"
#include "Foundation/Strings/UUID.h"

namespace
{
// Reduces a comparison result to -1, 0 or 1, since StrCmp returns a byte difference: "ABC" against
// "abc" gives 65 - 97 = -32, which becomes -1.
int Sign(int n) { return (n > 0) - (n < 0); }

TEST(StringUtility, Comparisons)
{
    struct Case
    {
        const char* a;
        const char* b;
        int strCmp;
        int strICmp;
    };
    // "[" and "{" differ by 0x20 just as letter cases do, yet must stay different when case is
    // ignored. The last pair is a non-ASCII letter in both cases, which is not folded either.
    const Case cases[] = {
        {"ABC", "abc", -1, 0}, {"abc", "abc", 0, 0}, {"abd", "abc", 1, 1},
        {"ab", "abc", -1, -1}, {"[", "{", -1, -1},   {"\xC3\x84", "\xC3\xA4", -1, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Sign(StrCmp(c.a, c.b)), c.strCmp) << c.a << " " << c.b;
        EXPECT_EQ(Sign(StrICmp(c.a, c.b)), c.strICmp) << c.a << " " << c.b;
    }
    // The difference of the first differing bytes, read as signed chars.
    EXPECT_EQ(StrCmp("a", "c"), -2);
    // As a signed char the byte is -128, giving -225; read as unsigned it would give +31 and
    // reverse the order.
    EXPECT_EQ(StrCmp("\x80", "a"), -128 - 'a');
    EXPECT_TRUE(BeginsWith("Assets/x", "Assets/"));
    EXPECT_FALSE(BeginsWith("Ass", "Assets/"));
    EXPECT_TRUE(BeginsWith("x", ""));
}

TEST(StringUtility, ToLowerTouchesOnlyAsciiLetters)
{
    // "@", "[" and "`" sit directly beside the letter ranges, so a range check that is off by one
    // would change them.
    EXPECT_EQ(ToLower("Ab-\xC3\x84Z@[`"), "ab-\xC3\x84z@[`");
}

TEST(StringUtility, NumberConversions)
{
    EXPECT_EQ(StringToInt("42"), 42);
    EXPECT_EQ(StringToInt("-17abc"), -17);
    EXPECT_EQ(StringToInt("x"), 0);
    // Written as a subtraction because 2147483648 does not fit an int. The smallest int also has
    // no positive counterpart, so simple negation cannot print it.
    EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToString(0), "0");

    struct Case
    {
        const char* text;
        float value;
        int count;
    };
    // The count is the number of characters used. "-2.5e3" stops at the "e" with 4 used and value
    // -2.5, as exponents are not read; "3." counts its point.
    const Case cases[] = {
        {"-2.5e3", -2.5f, 4}, {"12", 12.0f, 2}, {"+0.125x", 0.125f, 6},
        {"3.", 3.0f, 2},      {".5", 0.5f, 2},  {"abc", 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        // Starts at -1 so that a count left unwritten cannot pass for 0.
        int count = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &count), c.value) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
    EXPECT_FLOAT_EQ(SimpleStringToFloat("7.25"), 7.25f);
}

TEST(StringUtility, HexConversions)
{
    const uint8_t bytes[] = {0x0F, 0xA0};
    EXPECT_EQ(BytesToHexString(bytes, 2), "0fa0");
    for (const char* text : {"0FA0", "0fa0"})
    {
        uint8_t out[2] = {};
        HexStringToBytes(text, 2, out);
        EXPECT_EQ(out[0], 0x0F) << text;
        EXPECT_EQ(out[1], 0xA0) << text;
    }
    // A text shorter than the request leaves the missing digits at 0.
    uint8_t out[2] = {0xFF, 0xFF};
    // The single digit fills the high half of the first byte, giving 0x70. The 0xFF filling shows
    // that the remaining digits are written as 0 and not left alone.
    HexStringToBytes("7", 2, out);
    EXPECT_EQ(out[0], 0x70);
    EXPECT_EQ(out[1], 0x00);
}

TEST(StringUtility, NumericVersions)
{
    // Decimal digits are packed one per hex digit: two for the major number, one each for minor
    // and patch, one for the kind, three for the build. "12.3.4a56" becomes 12 3 4 4 056. Kinds
    // rank d 2, a 4, b 6, f and r 8, p A; an unknown letter gives 0. Without a suffix the kind is
    // 8 and the build 0, and a fourth build digit is dropped.
    const std::pair<const char*, uint32_t> cases[] = {
        {"12.3.4a56", 0x12344056u}, {"4.6.1f1", 0x04618001u}, {"4.6.1", 0x04618000u},
        {"4.6.1r2", 0x04618002u},   {"5.0.0b12", 0x05006012u}, {"5.0.0p3", 0x0500A003u},
        {"5.0.0d1", 0x05002001u},   {"5.0.0x1", 0x05000001u},  {"3", 0x03008000u},
        {"3.5", 0x03508000u},       {"3.", 0x03000000u},       {"", 0u},
        {"4.6.1f123", 0x04618123u}, {"4.6.1f1234", 0x04618123u},
    };
    for (const auto& [text, packed] : cases)
        EXPECT_EQ(GetNumericVersion(text), packed) << text;

    // Packed values must sort like releases: b2 is 6002 and b10 is 6010, so b10 comes later, and a
    // plain "4.0.0" falls between the betas and p1.
    const char* ordered[] = {"3.5.7f1", "4.0.0d1", "4.0.0a1", "4.0.0b2", "4.0.0b10", "4.0.0", "4.0.0p1", "4.0.1a1", "10.0.0"};
    for (size_t i = 1; i < sizeof(ordered) / sizeof(ordered[0]); ++i)
        EXPECT_LT(GetNumericVersion(ordered[i - 1]), GetNumericVersion(ordered[i])) << ordered[i];
}

TEST(StringUtility, SplitAndConcat)
{
    const char text[] = ",a,,bc,";
    DynamicArray<EngineString> pieces = SplitString(text, std::strlen(text), ',');
    // Empty pieces are dropped, whether they come from leading, doubled or trailing separators.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], "a");
    EXPECT_EQ(pieces[1], "bc");
    // The length bounds the text.
    EXPECT_EQ(SplitString("x;y;z", 3, ';').size(), 2u);
    EXPECT_TRUE(SplitString("", 0, ';').empty());

    EXPECT_EQ(ConcatStrings("ab", "cd"), "abcd");
    EXPECT_EQ(ConcatStrings(EngineString("ab"), "cd"), "abcd");
}

TEST(StringUtility, FormatCutsAtTheBuffer)
{
    EXPECT_EQ(Format("%d-%s-%.2f", 7, "x", 1.5), "7-x-1.50");
    EXPECT_EQ(FormatTemp("%05i", 42), "00042");
    std::string big(20000, 'q');
    EngineString cut = Format("%s", big.c_str());
    // One place of the buffer goes to the terminating zero, so 20000 characters are cut to one
    // less than its size.
    EXPECT_EQ(cut.size(), size_t(kFormatBufferSize - 1));
    EXPECT_EQ(FormatTemp("%s", big.c_str()).size(), size_t(kFormatBufferSize - 1));
}

TEST(Hash, MurmurHashesAreStableAndSensitiveToEveryByte)
{
    // Every tail length (0..7 and 0..3 bytes past the last whole word) must reach the hash.
    unsigned char data[40];
    for (int i = 0; i < 40; ++i)
        data[i] = static_cast<unsigned char>(i * 37 + 11);
    std::set<uint64_t> seen64;
    std::set<uint32_t> seen32;
    for (int length = 0; length <= 33; ++length)
    {
        seen64.insert(MurmurHash64A(data, length, kSpatialCacheHashSeed));
        seen32.insert(MurmurHash2A(data, length, kDefaultHashSeed32));
    }
    // Lengths 0 to 33 are 34 inputs; a tail byte that was ignored would make two lengths share a
    // hash and shrink the set.
    EXPECT_EQ(seen64.size(), 34u);
    EXPECT_EQ(seen32.size(), 34u);

    for (int length : {1, 7, 8, 13, 16})
    {
        uint64_t h64 = MurmurHash64A(data, length, kSpatialCacheHashSeed);
        uint32_t h32 = MurmurHash2A(data, length, kScriptClassCacheHashSeed);
        // Unaligned input hashes the same bytes the same way.
        unsigned char shifted[41];
        std::memcpy(shifted + 1, data, size_t(length));
        EXPECT_EQ(MurmurHash64A(shifted + 1, length, kSpatialCacheHashSeed), h64);
        EXPECT_EQ(MurmurHash2A(shifted + 1, length, kScriptClassCacheHashSeed), h32);
        // The seed and the last byte matter.
        EXPECT_NE(MurmurHash64A(data, length, 0), h64);
        EXPECT_NE(MurmurHash2A(data, length, kDefaultHashSeed32), h32);
        // The copy starts at index 1, so index length holds its last byte; one bit of it is
        // flipped.
        shifted[length] ^= 1;
        EXPECT_NE(MurmurHash64A(shifted + 1, length, kSpatialCacheHashSeed), h64);
        EXPECT_NE(MurmurHash2A(shifted + 1, length, kScriptClassCacheHashSeed), h32);
    }
    // Empty input with seed 0 mixes nothing into 0.
    EXPECT_EQ(MurmurHash64A(nullptr, 0, 0), 0u);
    EXPECT_EQ(kSpatialCacheHashSeed >> 32, 0xdeadbeefu);
    EXPECT_EQ(kSpatialCacheHashSeed & 0xffffffffu, 0x186726feu);
}

TEST(UUID, TextFormAndFreshIds)
{
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = uint8_t(i + 1);
    EngineString text = UUIDToHexString(bytes);
    EXPECT_EQ(text.size(), 32u);
    // Each byte is written low half first: 0x01 gives "10" and 0xAB gives "ba".
    EXPECT_EQ(text.substr(0, 16), "1020304050607080");
    const uint8_t mixed[16] = {0x12, 0xAB};
    EXPECT_EQ(UUIDToHexString(mixed).substr(0, 4), "21ba");

    uint8_t a[16], b[16];
    GenerateUUID(a);
    GenerateUUID(b);
    EXPECT_NE(std::memcmp(a, b, 16), 0);
    EXPECT_EQ(a[6] >> 4, 4);         // version 4
    // Only the top two bits are fixed, so values from 0x80 to 0xBF pass.
    EXPECT_EQ(a[8] & 0xC0, 0x80);    // variant 1
}
}
