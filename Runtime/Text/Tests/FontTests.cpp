#include <gtest/gtest.h>

#include <cstring>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/Tests/TextTestEnvironment.h"

namespace
{
class FontAsset : public TextTest
{
};

// Where the glyph records' count sits in a font's bytes: the first field (found by a marker) is followed
// by five more of 4 bytes and the 8-byte material reference.
size_t OffsetOfCharacterRects(Font& font)
{
    Font* probe = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    probe->Reset();
    probe->SetName(font.GetName());
    probe->SetAsciiStartOffset(0x5A5A5A5A);
    const std::vector<uint8_t> marked = WriteObjectBytes(*probe);
    Object::DestroyObject(probe);
    for (size_t i = 0; i + 4 <= marked.size(); ++i)
        if (std::memcmp(&marked[i], "\x5A\x5A\x5A\x5A", 4) == 0)
            return i + 6 * 4 + 8;
    return 0;
}
} // namespace

TEST_F(FontAsset, CaseConversionOffsetAndOverridesOnAStaticFont)
{
    Font& font = MakeStaticFont();
    struct Case
    {
        int convertCase;
        int code;
        int expectedIndex;
    } cases[] = {
        {1, 'a', 'A' - 32}, {1, 'z', 'Z' - 32}, {1, 'A', 'A' - 32}, {1, '{', '{' - 32},
        {2, 'Q', 'q' - 32}, {2, 'q', 'q' - 32}, {2, '@', '@' - 32}, {0, 'a', 'a' - 32},
        {0, ' ', 0},        {0, 31, -1},
    };
    for (const Case& c : cases)
    {
        font.SetConvertCase(c.convertCase);
        EXPECT_EQ(font.GetCharacterIndex(c.code), c.expectedIndex) << c.convertCase << " " << c.code;
    }
    font.SetConvertCase(0);

    // Code 32 sits in slot 0; a code below the offset is looked for in the extra table and is absent.
    EXPECT_TRUE(font.HasCharacter(' '));
    EXPECT_FLOAT_EQ(font.GetCharacterWidth(' '), 16.0f);
    EXPECT_FALSE(font.HasCharacter(31));
    EXPECT_FLOAT_EQ(font.GetCharacterWidth(31), 0.0f);

    LogCapture log;
    // The font's own size is no override.
    EXPECT_FLOAT_EQ(font.GetCharacterWidth('a', 20, 0), 10.0f);
    EXPECT_EQ(log.Count(), 0u);
    // Overrides on a static font are refused with an error and the query goes on without them.
    EXPECT_FLOAT_EQ(font.GetCharacterWidth('a', 12, 1), 10.0f);
    EXPECT_TRUE(log.Contains("Font size and style overrides are only supported for dynamic fonts."));

    EXPECT_FLOAT_EQ(font.GetLineSpacing(0), 20.0f);
    EXPECT_FLOAT_EQ(font.GetLineSpacing(40), 40.0f);
    font.SetFontSize(0);
    EXPECT_FLOAT_EQ(font.GetLineSpacing(40), 20.0f);
}

TEST_F(FontAsset, ADynamicFontHasEveryCodeFrom32WithoutLookingAtGlyphs)
{
    Font& font = MakeNamedFont({"NoSuchFamily"});
    EXPECT_TRUE(font.HasCharacter(32));
    EXPECT_TRUE(font.HasCharacter(0x4E00));
    EXPECT_FALSE(font.HasCharacter(31));
}

TEST_F(FontAsset, AStaticFontRoundTripsItsStreamByteForByte)
{
    Font& font = MakeStaticFont();
    font.SetName("Fixture");
    font.SetFontSize(13);
    font.GetKerningValues() = {{{'b', 'a'}, -1.5f}, {{'a', 'v'}, -2.0f}}; // kept in the stored order
    font.GetFontNames() = {"One", "Three"};
    const std::vector<uint8_t> bytes = WriteObjectBytes(font);

    // 41-byte glyph records with no padding: 95 of them after their count.
    const size_t records = OffsetOfCharacterRects(font);
    int32_t count = 0;
    std::memcpy(&count, &bytes[records], 4);
    ASSERT_EQ(count, 95);
    uint32_t index = 0;
    std::memcpy(&index, &bytes[records + 4 + 41 * 33], 4);
    EXPECT_EQ(index, 33u);
    uint8_t flipped = 1;
    std::memcpy(&flipped, &bytes[records + 4 + 41 * 95 - 1], 1);
    EXPECT_EQ(flipped, 0);

    Font& copy = MakeStaticFont();
    EXPECT_EQ(ReadObjectBytes(copy, bytes), bytes.size());
    copy.AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_EQ(WriteObjectBytes(copy), bytes);
    EXPECT_EQ(copy.GetFontSize(), 13);
    ASSERT_EQ(copy.GetKerningValues().size(), 2u);
    EXPECT_EQ(copy.GetKerningValues()[0].first.first, 'b');
    EXPECT_FLOAT_EQ(copy.GetCharacterWidth('~'), 10.0f);

    // The size is a float in the stream and reads back truncated: 12.7 loads as 12.
    std::vector<uint8_t> patched = bytes;
    const float stored = 13.0f, wanted = 12.7f;
    size_t at = 0;
    for (size_t i = records; i + 4 <= patched.size(); ++i)
        if (std::memcmp(&patched[i], &stored, 4) == 0)
            at = i;
    ASSERT_NE(at, 0u);
    std::memcpy(&patched[at], &wanted, 4);
    ReadObjectBytes(copy, patched);
    EXPECT_EQ(copy.GetFontSize(), 12);
}

TEST_F(FontAsset, ADynamicFontWritesNoGlyphsAndDropsStoredOnes)
{
    Font& font = MakeDynamicFont("DejaVuSans.ttf");
    const uint16_t hello[] = {'H', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(font.EnsureCharactersCached(hello, 5, 0, 0, {}));
    ASSERT_FALSE(font.GetCharacterRects().empty());
    const std::vector<uint8_t> bytes = WriteObjectBytes(font);
    const size_t records = OffsetOfCharacterRects(font);
    int32_t count = -1;
    std::memcpy(&count, &bytes[records], 4);
    EXPECT_EQ(count, 0);

    // A file that does store records for a dynamic font: they are read and dropped.
    Font& fixture = MakeStaticFont();
    fixture.SetName(font.GetName());
    std::vector<uint8_t> withRecords = WriteObjectBytes(fixture);
    const int32_t dynamic = Font::kDynamicFont;
    std::memcpy(&withRecords[records - 12], &dynamic, 4); // m_ConvertCase sits before the material
    Font& read = MakeStaticFont();
    EXPECT_EQ(ReadObjectBytes(read, withRecords), withRecords.size());
    EXPECT_TRUE(read.IsDynamic());
    EXPECT_TRUE(read.GetCharacterRects().empty());
}

TEST_F(FontAsset, CountsBeyondTheBytesLeftAreRefusedBeforeAnythingIsSized)
{
    Font& font = MakeStaticFont();
    font.SetName("Fixture");
    std::vector<uint8_t> bytes = WriteObjectBytes(font);
    const size_t records = OffsetOfCharacterRects(font);
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(&bytes[records], &huge, 4);
    Font& read = MakeStaticFont();
    LogCapture log;
    ReadObjectBytes(read, bytes);
    EXPECT_TRUE(read.GetCharacterRects().empty());
    EXPECT_GT(log.Count(), 0u);
}
