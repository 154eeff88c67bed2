#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontRasterizer.h"
#include "Runtime/Text/Tests/TextTestEnvironment.h"

namespace
{
class DynamicFontRasterising : public TextTest
{
protected:
    RasterizedGlyph Rasterize(Font& font, int code, int size, int style)
    {
        RasterizedGlyph glyph;
        RasterizeGlyph(font, code, size, style, glyph);
        return glyph;
    }
    // The first and last column holding ink, over all rows.
    static std::pair<int, int> InkColumns(const RasterizedGlyph& glyph)
    {
        int first = glyph.width, last = -1;
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.width; ++x)
                if (glyph.pixels[y * glyph.pitch + x] > 128)
                {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return {first, last};
    }
};
} // namespace

TEST_F(DynamicFontRasterising, AnUnknownFamilyFallsBackToTheFixedFallbackNames)
{
    // "NoSuchFamily" is nowhere: the fixed list ends with the platform's "DejaVu Sans" in the fixture folder.
    Font& font = MakeNamedFont({"NoSuchFamily"});
    const RasterizedGlyph glyph = Rasterize(font, 'A', 16, 0);
    ASSERT_NE(glyph.pixels, nullptr);
    EXPECT_GT(glyph.width, 5);
    EXPECT_GT(glyph.advance, 5.0f);

    // A family of the folder is found by name, with its style derived from the name's suffix.
    Font& serif = MakeNamedFont({"DejaVu Serif"});
    EXPECT_NE(Rasterize(serif, 'A', 16, 0).pixels, nullptr);
    std::string path;
    int face = -1;
    ASSERT_TRUE(FindSystemFontFace("DejaVu Sans", kFontStyleBold, path, face));
    EXPECT_NE(path.find("DejaVuSans-Bold.ttf"), std::string::npos);
    EXPECT_FALSE(FindSystemFontFace("DejaVu Serif", kFontStyleBold, path, face));
}

TEST_F(DynamicFontRasterising, ABoldOnlyFaceAnswersRegularRequestsWithoutWidening)
{
    Font& bold = MakeDynamicFont("DejaVuSans-Bold.ttf", 16, {"Bold Only"});
    EXPECT_EQ(bold.GetFontNames().front(), "DejaVu Sans");
    const RasterizedGlyph regular = Rasterize(bold, 'W', 16, 0);
    const RasterizedGlyph asBold = Rasterize(bold, 'W', 16, kFontStyleBold);
    ASSERT_NE(regular.pixels, nullptr);
    EXPECT_EQ(regular.width, asBold.width);
    EXPECT_EQ(regular.advance, asBold.advance);

    // Bold asked of a regular face is widened by a quarter.
    Font& plain = MakeDynamicFont("DejaVuSans.ttf", 16, {"Plain"});
    const RasterizedGlyph plainW = Rasterize(plain, 'W', 16, 0);
    const RasterizedGlyph widened = Rasterize(plain, 'W', 16, kFontStyleBold);
    EXPECT_NEAR(float(widened.width), 1.25f * float(plainW.width), 2.0f);
}

TEST_F(DynamicFontRasterising, ItalicShearsAFaceWithoutItalic)
{
    Font& font = MakeDynamicFont("DejaVuSans.ttf", 32);
    const RasterizedGlyph upright = Rasterize(font, 'l', 32, 0);
    const RasterizedGlyph sheared = Rasterize(font, 'l', 32, kFontStyleItalic);
    ASSERT_NE(upright.pixels, nullptr);
    ASSERT_NE(sheared.pixels, nullptr);
    // An upright stroke is a few pixels wide; sheared by a quarter of its height it leans over more.
    EXPECT_GT(sheared.width, upright.width + upright.rows / 4 - 2);
    EXPECT_EQ(sheared.rows, upright.rows);
    // The top row's ink lies right of the bottom row's.
    auto inkAt = [](const RasterizedGlyph& g, int y) {
        for (int x = 0; x < g.width; ++x)
            if (g.pixels[y * g.pitch + x] > 128)
                return x;
        return -1;
    };
    EXPECT_GT(inkAt(sheared, 1), inkAt(sheared, sheared.rows - 2) + 3);
}

TEST_F(DynamicFontRasterising, MonochromeHintingGivesOnlyFullAndEmptyCoverage)
{
    Font& font = MakeDynamicFont("DejaVuSans.ttf", 16);
    font.SetFontRenderingMode(2);
    const RasterizedGlyph glyph = Rasterize(font, 'g', 16, 0);
    ASSERT_NE(glyph.pixels, nullptr);
    std::set<int> values;
    for (int y = 0; y < glyph.rows; ++y)
        for (int x = 0; x < glyph.width; ++x)
            values.insert(glyph.pixels[y * glyph.pitch + x]);
    EXPECT_EQ(values, (std::set<int>{0, 255}));

    font.SetFontRenderingMode(7);
    LogCapture log;
    EXPECT_NE(Rasterize(font, 'g', 16, 0).pixels, nullptr);
    EXPECT_TRUE(log.Contains("Unknown font rendering mode."));
}

TEST_F(DynamicFontRasterising, ASpaceHasAnAdvanceAndNoPixels)
{
    Font& font = MakeDynamicFont("DejaVuSans.ttf", 16);
    font.SetAscent(12);
    const RasterizedGlyph space = Rasterize(font, ' ', 16, 0);
    EXPECT_EQ(space.pixels, nullptr);
    EXPECT_GT(space.advance, 3.0f);
    // A glyph's quad is (left bearing, top - ascent, width, -rows).
    const RasterizedGlyph h = Rasterize(font, 'H', 0, 0);
    ASSERT_NE(h.pixels, nullptr);
    EXPECT_FLOAT_EQ(h.vert.width, float(h.width));
    EXPECT_FLOAT_EQ(h.vert.height, -float(h.rows));
    EXPECT_NEAR(h.vert.y, float(h.rows) - 12.0f, 1.0f); // capitals stand on the baseline
    // A code no face has: nothing, no error.
    EXPECT_EQ(Rasterize(font, 0xE000, 16, 0).pixels, nullptr);
}

TEST_F(DynamicFontRasterising, UnreadableEmbeddedBytesAreReportedAndTheNamesStillServe)
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    m_Made.push_back(font->GetInstanceID());
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    font->GetFontData() = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    LogCapture log;
    font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_TRUE(log.Contains("Failed to load font from memory"));
    EXPECT_TRUE(log.Contains("Font does not contain font names!"));
    EXPECT_EQ(font->GetFontNames(), std::vector<std::string>{"Arial"});
    RasterizedGlyph glyph;
    EXPECT_NE(RasterizeGlyph(*font, 'x', 16, 0, glyph), nullptr);
}

TEST_F(DynamicFontRasterising, ASizeBeyondTheLargestTextureGivesAnEmptyGlyph)
{
    // A size read from a downloaded file must not ask the library for a bitmap of any size.
    Font& font = MakeDynamicFont("DejaVuSans.ttf", 16);
    RasterizedGlyph glyph;
    EXPECT_EQ(RasterizeGlyph(font, 'W', 100000, 0, glyph), nullptr);
    EXPECT_EQ(glyph.width, 0);
    EXPECT_EQ(RasterizeGlyph(font, 'W', -5, 0, glyph), nullptr);
    font.SetFontSize(0x7FFFFFFF);
    const uint16_t text[] = {'W', 'i', 'd', 'e'};
    EXPECT_TRUE(font.EnsureCharactersCached(text, 4, 0, 0, {}));
    EXPECT_TRUE(font.RebuildDynamicTexture());
    EXPECT_LE(font.GetCellSize(), font.GetTextureWidth());
}
