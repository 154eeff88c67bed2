#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Text/Tests/TextTestEnvironment.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
std::vector<uint16_t> Units(const std::string& text) { return std::vector<uint16_t>(text.begin(), text.end()); }

class FontGlyphCache : public TextTest
{
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        m_SavedLimit = gGraphicsCaps.maxTextureSize;
        gGraphicsCaps.maxTextureSize = 4096;
    }
    void TearDown() override
    {
        gGraphicsCaps.maxTextureSize = m_SavedLimit;
        SetIFontTextureListener(nullptr);
        SetITextMeshes(nullptr);
        TextTest::TearDown();
    }
    bool Cache(Font& font, const std::string& text, int size = 0, int style = 0)
    {
        const std::vector<uint16_t> units = Units(text);
        return font.EnsureCharactersCached(units.data(), int(units.size()), size, style, {});
    }
    int m_SavedLimit = 0;
};

struct CountingListener : IFontTextureListener
{
    void FontTextureRebuilt(Font&) override { ++count; }
    int count = 0;
};
} // namespace

TEST_F(FontGlyphCache, HelloAt16PixelsFillsEveryTextureRectangle)
{
    Font& font = MakeDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_TRUE(Cache(font, "Hello"));
    Texture2D* texture = dynamic_cast<Texture2D*>(font.GetTexture());
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetTextureFormat(), Alpha8);
    ImageReference image;
    ASSERT_TRUE(texture->GetImageReference(&image));
    for (char c : std::string("Helo"))
    {
        Rectf vert, uv;
        bool flipped = true;
        font.GetCharacterRects(c, 16, 0, vert, uv, flipped);
        ASSERT_GT(uv.width, 0.0f) << c;
        ASSERT_LT(uv.height, 0.0f) << c;
        // The rectangle (rows from uv.y + height up to uv.y) holds the glyph's ink.
        const int x0 = int(uv.x * 256 + 0.5f), y0 = int((uv.y + uv.height) * 256 + 0.5f);
        const int w = int(uv.width * 256 + 0.5f), h = int(-uv.height * 256 + 0.5f);
        EXPECT_EQ(w, int(flipped ? -vert.height : vert.width)) << c;
        int ink = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                ink += image.GetRowPtr(y)[x] > 128;
        EXPECT_GT(ink, 4) << c;
        EXPECT_TRUE(font.HasCharacterCached(c, 16, 0));
    }
    // Cached once: asking again places nothing new.
    const size_t records = font.GetCharacterRects().size();
    ASSERT_TRUE(Cache(font, "olleH"));
    EXPECT_EQ(font.GetCharacterRects().size(), records);
    // A tag's characters and codes below 32 are never rasterised.
    const std::vector<uint16_t> tagged = Units("<b>Z</b>\x01");
    std::vector<TextFormatChange> changes = ParseRichText(tagged.data(), int(tagged.size()));
    ASSERT_TRUE(font.EnsureCharactersCached(tagged.data(), int(tagged.size()), 0, 0, changes));
    EXPECT_TRUE(font.HasCharacterCached('Z', 16, kFontStyleBold));
    EXPECT_FALSE(font.HasCharacterCached('b', 16, 0));
    EXPECT_EQ(font.GetCharacterRects().size(), records + 1);
}

TEST_F(FontGlyphCache, TwoGlyphsOfTenPixelsPackAtTheOriginAndElevenBelow)
{
    Font& font = MakeDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_EQ(font.GetCharacterSpacing(), 1);
    ASSERT_EQ(font.GetCellSize(), 128u);
    int x = -1, y = -1;
    ASSERT_TRUE(font.PackRect(11, 11, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // (0, 11) and (11, 0) tie on x + y: the smaller x comes first.
    ASSERT_TRUE(font.PackRect(11, 11, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 11);
    ASSERT_TRUE(font.PackRect(11, 11, x, y));
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 0);
    // A rectangle too large for the cell moves on to the next cell, to the right of the first.
    ASSERT_TRUE(font.PackRect(120, 120, x, y));
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 0);
}

TEST_F(FontGlyphCache, AWideGlyphIsStoredTurned)
{
    Font& font = MakeDynamicFont("DejaVuSans.ttf", 16);
    const uint16_t dash = 0x2014;
    ASSERT_TRUE(font.EnsureCharactersCached(&dash, 1, 0, 0, {}));
    Rectf vert, uv;
    bool flipped = false;
    font.GetCharacterRects(dash, 16, 0, vert, uv, flipped);
    EXPECT_TRUE(flipped);
    // The texture rectangle is as wide as the glyph is tall.
    EXPECT_NEAR(uv.width * 256.0f, -vert.height, 0.01f);
    EXPECT_NEAR(-uv.height * 256.0f, vert.width, 0.01f);
}

TEST_F(FontGlyphCache, AFullTextureRebuildsWithTheGlyphsInUseThenGrowsUpToItsLimit)
{
    gGraphicsCaps.maxTextureSize = 512;
    Font& font = MakeDynamicFont("DejaVuSans.ttf", 16);
    UseTimeManager();
    CountingListener listener;
    SetIFontTextureListener(&listener);
    std::string printable;
    for (char c = 33; c < 127; ++c)
        printable.push_back(c);

    // Frame after frame a new size: the glyphs of old frames are dropped by the first rebuild.
    int size = 10;
    while (listener.count == 0 && size < 60)
    {
        NextFrame();
        ASSERT_TRUE(Cache(font, printable, size++));
    }
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(font.GetTextureWidth(), 256u);
    EXPECT_EQ(font.GetTextureHeight(), 256u);
    EXPECT_TRUE(font.HasCharacterCached('A', size - 1, 0));
    EXPECT_FALSE(font.HasCharacterCached('A', 10, 0));

    // In one frame more than fits: the texture doubles on alternate sides, and past the forced maximum of
    // 512 the error comes, the caching fails and the size is held at the limit.
    NextFrame();
    std::vector<std::pair<unsigned, unsigned>> seen{{font.GetTextureWidth(), font.GetTextureHeight()}};
    LogCapture log;
    bool cached = true;
    for (size = 20; size < 200 && cached; size += 2)
    {
        cached = Cache(font, printable, size);
        const std::pair<unsigned, unsigned> now(font.GetTextureWidth(), font.GetTextureHeight());
        if (cached && now != seen.back())
            seen.push_back(now);
    }
    const std::vector<std::pair<unsigned, unsigned>> growth{{256, 256}, {256, 512}, {512, 512}};
    EXPECT_EQ(seen, growth);
    EXPECT_FALSE(cached);
    EXPECT_TRUE(log.Contains("Failed to generate dynamic font texture, because all the needed characters do not fit "
                             "onto a single texture. Try using less text or a smaller font size."));
    EXPECT_EQ(font.GetTextureWidth(), 512u);
    EXPECT_EQ(font.GetTextureHeight(), 512u);
}

TEST_F(FontGlyphCache, NestedRebuildsClearLayoutsAndTellScriptsOnceAtTheOutermostLevel)
{
    Font& outer = MakeDynamicFont("DejaVuSans.ttf", 16);
    Font& inner = MakeDynamicFont("DejaVuSerif.ttf", 16);
    UseTimeManager();
    CountingListener listener;
    SetIFontTextureListener(&listener);
    // Rebuilding the text meshes asks the other font for glyphs that make it rebuild too.
    struct NestingMeshes : ITextMeshes
    {
        Font* other = nullptr;
        std::vector<uint16_t> text;
        int rebuilds = 0;
        void RebuildAllTextMeshes() override
        {
            ++rebuilds;
            if (rebuilds == 1)
                for (int size = 10; size < 60; ++size)
                    other->EnsureCharactersCached(text.data(), int(text.size()), size, 0, {});
        }
    } meshes;
    meshes.other = &inner;
    for (char c = 33; c < 127; ++c)
        meshes.text.push_back(uint16_t(c));
    SetITextMeshes(&meshes);
    TextLayoutGenerator::Get(UTF16String("cached"), &outer, 0, 0, 0, 4, 1, true, false, ColorRGBA32(255, 255, 255, 255), 0, 0);
    ASSERT_EQ(TextLayoutGenerator::GetCacheSize(), 1);

    for (int size = 10; size < 60 && meshes.rebuilds == 0; ++size)
        Cache(outer, std::string(meshes.text.begin(), meshes.text.end()), size);
    EXPECT_GE(meshes.rebuilds, 2); // the outer rebuild and the nested one
    EXPECT_EQ(TextLayoutGenerator::GetCacheSize(), 0);
    // Scripts hear once for the outer font; the nested rebuild happened inside and told nobody.
    EXPECT_EQ(listener.count, 1);
}
