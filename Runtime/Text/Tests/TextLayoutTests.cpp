/*
 * Runs text through the layout code and checks where characters land, how lines break, how rich
 * text tags act and how finished layouts are cached. Lay calls the mesh generator directly,
 * Populate adds extents, overflow and best fit, and TextLayoutGenerator::Get returns shared cached
 * entries. Expected positions with the static font rest on its metrics: the letters used are 10
 * wide, a space is 16 and a line is 20 tall. Characters are addressed by their index in the source
 * string, tags and line breaks included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/Tests/TextTestEnvironment.h"

namespace
{
// Widens each byte to one UTF-16 unit, so an index in the literal is also the character's index in
// the output. This holds for ASCII text only.
std::vector<uint16_t> LayoutUnits(const std::string& text) { return std::vector<uint16_t>(text.begin(), text.end()); }

class TextLayout : public TextTest
{
protected:
    // Lays out with default settings apart from these arguments. Alignment 0 is left, 1 centred
    // and 2 right; a wrapWidth of 0 means no wrapping.
    TextGeneratorOutput Lay(Font& font, const std::string& text, int alignment = 0, float wrapWidth = 0)
    {
        TextGenerationSettings settings;
        settings.font = &font;
        settings.alignment = alignment;
        settings.wrapWidth = wrapWidth;
        const std::vector<uint16_t> units = LayoutUnits(text);
        TextGeneratorOutput out;
        TextMeshGenerator::Generate(units.data(), int(units.size()), settings, out);
        return out;
    }
    // A character is drawn only if some material's index list refers to it. Each quad takes six
    // indices, and the third of them is the quad's first vertex: character 12 is looked for as
    // vertex 48. Vertices alone prove nothing, since hidden characters have theirs too.
    static bool HasQuad(const TextGeneratorOutput& out, int index)
    {
        for (const auto& list : out.indices)
            for (size_t i = 0; i < list.size(); i += 6)
                if (list[i + 2] == index * 4)
                    return true;
        return false;
    }
    static float Left(const TextGeneratorOutput& out, int index) { return out.vertices[size_t(index) * 4].position.x; }
};
} // namespace

TEST_F(TextLayout, RichTextTagsColourTheirTextOrShowAsTextWhenMisnested)
{
    Font& font = MakeStaticFont();
    struct Case
    {
        // The glyph index counts the tag's characters: "<color=#f00>" is 12 long, so the "a" is
        // character 12. The five-digit colour is a tag that stays hidden but leaves the text
        // white, unlike the misnested and unclosed tags, which are drawn.
        const char* text;
        int glyph;           // index of the "a"
        ColorRGBA32 colour;  // its vertex colour
        bool tagsAsText;
    } cases[] = {
        {"<color=#f00>a</color>", 12, ColorRGBA32(255, 0, 0, 255), false},
        {"<color=#ff000080>a</color>", 17, ColorRGBA32(255, 0, 0, 0x80), false},
        {"<color=\"lightblue\">a</color>", 19, ColorRGBA32(0xad, 0xd8, 0xe6, 255), false},
        {"<COLOR=#12345>a</COLOR>", 14, ColorRGBA32(255, 255, 255, 255), false},
        {"<b>a</i>", 3, ColorRGBA32(255, 255, 255, 255), true},
        {"<b><i>a</b></i>", 6, ColorRGBA32(255, 255, 255, 255), true},
        {"<b>a", 3, ColorRGBA32(255, 255, 255, 255), true},
    };
    for (const Case& c : cases)
    {
        const TextGeneratorOutput out = Lay(font, c.text);
        EXPECT_TRUE(HasQuad(out, c.glyph)) << c.text;
        EXPECT_EQ(out.vertices[size_t(c.glyph) * 4].color, c.colour) << c.text;
        // Character 0 is the tag's "<", which gets a quad only when the tag is shown as text.
        EXPECT_EQ(HasQuad(out, 0), c.tagsAsText) << c.text;
    }
    // A tag's characters take no room: the "a" stands at the pen's start.
    EXPECT_FLOAT_EQ(Left(Lay(font, "<color=#f00>a</color>b"), 12), 0.0f);
    // 12 characters of opening tag, the "a" and 8 of closing tag put the "b" at index 21. Its pen
    // position is 10, the width of the "a" alone.
    EXPECT_FLOAT_EQ(Left(Lay(font, "<color=#f00>a</color>b"), 21), 10.0f);

    // A material index of 8 or more warns and draws with material 0.
    LogCapture log;
    const TextGeneratorOutput materials = Lay(font, "<material=9>a</material><material=2>b</material>");
    EXPECT_TRUE(log.Contains("Only 8 materials are allowed per TextMesh."));
    // The lists run up to the highest material used, 2. The refused index 9 adds no list; its "a"
    // is the one quad in list 0.
    ASSERT_EQ(materials.indices.size(), 3u);
    EXPECT_EQ(materials.indices[0].size(), 6u);
    EXPECT_EQ(materials.indices[2].size(), 6u);
}

TEST_F(TextLayout, TabsStopAtTheNextMultipleOfTheTabWidth)
{
    Font& font = MakeStaticFont(); // a space is 16 wide: tab size 4 makes 64
    EXPECT_FLOAT_EQ(Left(Lay(font, "a\tb"), 2), 64.0f);
    // The second tab starts exactly on the stop at 64 and must still move on to 128.
    EXPECT_FLOAT_EQ(Left(Lay(font, "\t\tb"), 2), 128.0f);
    EXPECT_FLOAT_EQ(Left(Lay(font, "\tb"), 1), 64.0f);
}

TEST_F(TextLayout, LinesAreAlignedAroundZeroAndStackDownwards)
{
    Font& font = MakeStaticFont();
    const TextGeneratorOutput centred = Lay(font, "aaaaaaaaaa\naaaaaa", 1);
    // Ten letters are 100 wide and start at -50; the six of the second line are 60 wide and start
    // at -30. The line break is character 10, so that line begins at 11.
    EXPECT_FLOAT_EQ(Left(centred, 0), -50.0f);
    EXPECT_FLOAT_EQ(Left(centred, 11), -30.0f);
    EXPECT_FLOAT_EQ(centred.vertices[11 * 4].position.y, 20.0f);
    EXPECT_FLOAT_EQ(centred.width, 100.0f);
    EXPECT_FLOAT_EQ(centred.height, 40.0f);
    EXPECT_FLOAT_EQ(centred.blockX, -50.0f);
    const TextGeneratorOutput right = Lay(font, "aaaa  \naa", 2);
    EXPECT_FLOAT_EQ(Left(right, 0), -40.0f); // trailing spaces do not count
    EXPECT_FLOAT_EQ(Left(right, 7), -20.0f);
    ASSERT_EQ(right.lines.size(), 2u);
    EXPECT_EQ(right.lines[1].startIndex, 7);
}

TEST_F(TextLayout, WrappingBreaksBeforeWordsAndKeepsOneCharacterPerLineWhenNothingFits)
{
    Font& font = MakeStaticFont();
    const TextGeneratorOutput words = Lay(font, "aaa aaa", 0, 65);
    // The first word and the space take 30 + 16 = 46, and the second word would end at 76, past
    // 65. It moves down whole, and the line starts at 4, after the space.
    ASSERT_EQ(words.lines.size(), 2u);
    EXPECT_EQ(words.lines[1].startIndex, 4);
    EXPECT_FLOAT_EQ(Left(words, 4), 0.0f);
    EXPECT_FLOAT_EQ(words.vertices[4 * 4].position.y, 20.0f);
    // A word longer than the wrap width breaks inside the word.
    const TextGeneratorOutput longWord = Lay(font, "aaaaaaa", 0, 35);
    // Three letters take 30 and a fourth would reach 40, past 35, so lines start at 0, 3 and 6.
    ASSERT_EQ(longWord.lines.size(), 3u);
    EXPECT_EQ(longWord.lines[1].startIndex, 3);
    EXPECT_FLOAT_EQ(Left(longWord, 3), 0.0f);
    // Narrower than any character: one character a line, and the layout ends.
    const TextGeneratorOutput narrow = Lay(font, "abc", 0, 0.0001f);
    ASSERT_EQ(narrow.lines.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(Left(narrow, i), 0.0f);
        EXPECT_FLOAT_EQ(narrow.vertices[size_t(i) * 4].position.y, 20.0f * float(i));
    }
    EXPECT_FALSE(narrow.fits);

    TextPopulateSettings populate;
    populate.font = &font;
    // Here zero extents do wrap, one character a line, unlike a wrapWidth of 0 in the generator.
    // Vertical overflow keeps all four lines although the height is 0.
    populate.extents = Vector2f(0, 0);
    populate.verticalOverflow = true;
    TextPopulateResult result;
    EXPECT_TRUE(Populate("wrap", populate, result));
    EXPECT_EQ(result.lines.size(), 4u);
}

TEST_F(TextLayout, BestFitTakesTheLargestSizeThatFits)
{
    Font& font = MakeDynamicFont("DejaVuSans.ttf", 16); // lines as tall as the size
    TextPopulateSettings settings;
    settings.font = &font;
    settings.fontSize = 16;
    settings.resizeForBestFit = true;
    settings.resizeMinSize = 10;
    settings.resizeMaxSize = 40;
    // The width is ample, so height alone decides: a line of 23 fits into 23.5 and one of 24 does
    // not.
    settings.extents = Vector2f(1000, 23.5f);
    TextPopulateResult result;
    ASSERT_TRUE(Populate("Hi", settings, result));
    EXPECT_EQ(result.fontSizeUsedForBestFit, 23);
    ASSERT_EQ(result.lines.size(), 1u);
    EXPECT_EQ(result.lines[0].height, 23);
    // Two characters give three groups of four vertices, one group more than the text has
    // characters.
    EXPECT_EQ(result.vertices.size(), 12u);
    // The placed block: upper left anchor, centred pivot: the text begins half the extents to the left.
    settings.resizeForBestFit = false;
    ASSERT_TRUE(Populate("Hi", settings, result));
    EXPECT_NEAR(result.characters[0].cursorPos.x, -500.0f, 0.01f);
    // The y axis points up in placed text, so the top edge is at plus half the height. In the
    // generator's own output, further lines have larger y instead.
    EXPECT_NEAR(result.characters[0].cursorPos.y, 23.5f / 2, 0.01f);
}

TEST_F(TextLayout, TheCacheKeepsOneEntryPerLayoutAndDropsUnusedOnes)
{
    Font& font = MakeStaticFont();
    UseTimeManager();
    const UTF16String text("cached");
    TextLayoutGenerator* first =
        TextLayoutGenerator::Get(text, &font, 4, 0, 0, 4, 1, true, false, ColorRGBA32(1, 2, 3, 4), 0, 0);
    // Comparing pointers shows that the same entry came back and not an equal new one.
    EXPECT_EQ(TextLayoutGenerator::Get(text, &font, 4, 0, 0, 4, 1, true, false, ColorRGBA32(1, 2, 3, 4), 0, 0), first);
    // Only the colour's alpha differs, 5 against 4, and that is enough for an entry of its own.
    TextLayoutGenerator* other =
        TextLayoutGenerator::Get(text, &font, 4, 0, 0, 4, 1, true, false, ColorRGBA32(1, 2, 3, 5), 0, 0);
    EXPECT_NE(other, first);
    EXPECT_EQ(TextLayoutGenerator::GetCacheSize(), 2);
    // Anchor 9 matches any anchor.
    EXPECT_EQ(TextLayoutGenerator::Get(text, &font, 9, 2, 0, 4, 1, true, false, ColorRGBA32(1, 2, 3, 4), 0, 0), first);
    EXPECT_EQ(first->GetSize(), Vector2f(60, 20));
    ASSERT_NE(first->GetMesh(), nullptr);
    // Six letters and one extra group make 7 * 4 = 28 vertices; only the letters have triangles, 6
    // * 6 = 36 indices.
    EXPECT_EQ(first->GetMesh()->GetVertexCount(), 28u);
    EXPECT_EQ(first->GetMesh()->GetTotalIndexCount(), 36u);

    // Middle centre in (0, 0, -w, 2h): half the width to the left, half the height down.
    const Vector2f offset = first->GetAlignmentOffset(Rectf(0, 0, -60, 40));
    EXPECT_EQ(offset, Vector2f(-30, 10));
    // Indices outside the text are clamped: -3 acts as 0, and 99 acts as the end, 6 * 10 = 60.
    EXPECT_EQ(first->GetCursorPosition(Rectf(0, 0, 0, 0), -3), first->GetCursorPosition(Rectf(0, 0, 0, 0), 0));
    EXPECT_FLOAT_EQ(first->GetCursorPosition(Rectf(0, 0, 0, 0), 99).x, 60.0f); // after the last character

    // Size overrides on a static font warn once, when the entry is made.
    {
        LogCapture log;
        TextLayoutGenerator::Get(text, &font, 0, 0, 0, 4, 1, true, false, ColorRGBA32(9, 9, 9, 9), 20, 0);
        // This call finds the entry made by the line above, so the warning is not logged again.
        TextLayoutGenerator::Get(text, &font, 0, 0, 0, 4, 1, true, false, ColorRGBA32(9, 9, 9, 9), 20, 0);
        EXPECT_EQ(log.CountContaining("Font size and style overrides are only supported for dynamic fonts."), 1u);
    }

    // Used every frame stays; untouched for six frames is gone.
    for (int frame = 0; frame < 6; ++frame)
    {
        NextFrame();
        // The use has to come before the collection in each frame, as it keeps this entry alive.
        // The entries with the other colours are not touched in the loop and drop out, which
        // leaves one.
        TextLayoutGenerator::Get(text, &font, 4, 0, 0, 4, 1, true, false, ColorRGBA32(1, 2, 3, 4), 0, 0);
        TextLayoutGenerator::GarbageCollect();
    }
    EXPECT_EQ(TextLayoutGenerator::GetCacheSize(), 1);
    EXPECT_EQ(TextLayoutGenerator::Get(text, &font, 4, 0, 0, 4, 1, true, false, ColorRGBA32(1, 2, 3, 4), 0, 0), first);
    TextLayoutGenerator::ClearCache();
    EXPECT_EQ(TextLayoutGenerator::GetCacheSize(), 0);
}

TEST_F(TextLayout, ParsedTagsCarryTheirValues)
{
    const std::vector<uint16_t> text = LayoutUnits("<size=20>x<quad material=1 x=0.5 width=0.25 height=0.5>y</size>");
    const std::vector<TextFormatChange> changes = ParseRichText(text.data(), int(text.size()));
    // A quad encloses no text, yet yields two changes: an opening one with the values and a
    // closing one of length 0. With the size tag's pair that makes four, in text order.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].flags, kFormatSize);
    EXPECT_EQ(changes[0].size, 20);
    EXPECT_EQ(changes[1].flags, kFormatQuad | kFormatMaterial);
    EXPECT_EQ(changes[1].material, 1);
    EXPECT_FLOAT_EQ(changes[1].quadRect.x, 0.5f);
    EXPECT_FLOAT_EQ(changes[1].quadRect.width, 0.25f);
    EXPECT_EQ(changes[2].flags, kFormatQuad | kFormatClosing);
    EXPECT_EQ(changes[2].length, 0);
    EXPECT_EQ(changes[3].flags, kFormatSize | kFormatClosing);
    // An unknown tag is text.
    const std::vector<uint16_t> unknown = LayoutUnits("<u>a</u>");
    EXPECT_TRUE(ParseRichText(unknown.data(), int(unknown.size())).empty());
}
