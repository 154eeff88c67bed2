/*
 * Draws images, sprites, masks and text on a small overlay canvas and checks the pixels that come
 * back. A test places elements through the fixture, renders, then probes single points or counts
 * the pixels of one colour in an area; a probe proves one spot, an exact count proves the covered
 * size. The canvas, textures and sprites are recorded by ID for TearDown, while elements go with
 * the canvas as its descendants. A change made after a Render is seen in the pixels only after the
 * next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "Platform/ScriptRuntime/String.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/UI/Tests/UIPixelTarget.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"
#include "ScriptApi/UI/Text.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::Vector2;

// The margin of 15 allows for rounding, while an even mix such as red 128 and green 128 passes
// none of the red, green, blue, white and black tests. Alpha is not looked at.
bool PixelIsRed(const Pixel& p) { return p.r > 240 && p.g < 15 && p.b < 15; }
bool PixelIsGreen(const Pixel& p) { return p.g > 240 && p.r < 15 && p.b < 15; }
bool PixelIsBlue(const Pixel& p) { return p.b > 240 && p.r < 15 && p.g < 15; }
bool PixelIsWhite(const Pixel& p) { return p.r > 240 && p.g > 240 && p.b > 240; }
bool PixelIsBlack(const Pixel& p) { return p.r + p.g + p.b < 10; }
// Looser than the white test, so that partly covered edge pixels of white glyphs count too, from a
// red of 101 up.
bool PixelIsLit(const Pixel& p) { return p.r > 100; }

// A 256 x 128 overlay canvas drawn on the headless context; elements are placed by their lower-left
// corner in their parent's lower-left corner, so on the canvas they sit at screen pixels.
struct UIPixelFixture : testing::Test
{
    // Members are built in this order and destroyed in reverse, so the target is there before the
    // script world and outlives it.
    UITests::UIPixelTarget pixels{256, 128};
    ScriptWorld world;
    std::vector<int> made;
    ZanthEngine::GameObject* root = nullptr;
    ZanthEngine::Canvas* canvas = nullptr;

    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body but still run TearDown, which then
        // finds made empty.
        ASSERT_TRUE(pixels.Ready());
        // Has to follow the construction of the world, which leaves the manager context without a
        // script mapper.
        UITests::InstallUIShaders();
        root = ZanthEngine::GameObject::New("canvas");
        made.push_back(root->GetInstanceID());
        root->AddComponent<ZanthEngine::RectTransform>();
        canvas = root->AddComponent<ZanthEngine::Canvas>();
        ::Canvas* native = ScriptingObjectTo<::Canvas>(canvas);
        native->SetRenderMode(0);
        native->UpdateCanvasRectTransform(true);
    }
    void TearDown() override
    {
        // The canvas was recorded first, so the images go before the textures and sprites they
        // show. IDs are used because a test may destroy objects itself; a lookup that gives null
        // is passed over.
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    // With both anchors and the pivot at zero, anchoredPosition is the element's lower-left corner
    // and sizeDelta its full size. Offsets may be negative: -20 inside a parent at 10 starts at
    // screen -10. Passing false to SetParent keeps local values instead of the world position.
    template<class G>
    G* Element(const char* name, ZanthEngine::GameObject* parent, float x, float y, float w, float h, ZanthEngine::Color color)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New(name);
        auto* rect = gameObject->AddComponent<ZanthEngine::RectTransform>();
        rect->SetParent(parent->get_transform(), false);
        rect->set_anchorMin(Vector2(0, 0));
        rect->set_anchorMax(Vector2(0, 0));
        rect->set_pivot(Vector2(0, 0));
        rect->set_anchoredPosition(Vector2(x, y));
        rect->set_sizeDelta(Vector2(w, h));
        gameObject->AddComponent<ZanthEngine::CanvasRenderer>();
        G* graphic = gameObject->AddComponent<G>();
        graphic->set_color(color);
        return graphic;
    }
    // A point-filtered texture painted by paint(x, y).
    template<class F>
    ZanthEngine::Texture2D* Painted(int32_t w, int32_t h, F paint)
    {
        ZanthEngine::Texture2D* texture = ZanthEngine::Texture2D::New(w, h);
        made.push_back(texture->GetInstanceID());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                texture->SetPixel(x, y, paint(x, y));
        // Without blending between texels, a stretched or tiled pixel has exactly one painted
        // colour, which the exact counts rely on.
        texture->set_filterMode(ZanthEngine::FilterMode::Point);
        // SetPixel changes the copy in memory; Apply uploads it for drawing.
        texture->Apply(false, false);
        return texture;
    }
    // Covers the whole texture, with the same border on all four sides. A border of 0 leaves no
    // fixed frame, so the entire sprite is tiled or stretched.
    ZanthEngine::Sprite* SpriteOf(ZanthEngine::Texture2D* texture, float border)
    {
        ZanthEngine::Rect rect(0, 0, float(texture->get_width()), float(texture->get_height()));
        Vector2 pivot(0.5f, 0.5f);
        ZanthEngine::Vector4 borders(border, border, border, border);
        ZanthEngine::Sprite* sprite = ZanthEngine::Sprite::INTERNAL_CALL_Create(
            texture, rect, pivot, 100, 0, ZanthEngine::SpriteMeshType::FullRect, borders);
        made.push_back(sprite->GetInstanceID());
        return sprite;
    }
};

TEST_F(UIPixelFixture, TheRedImageDrawsOverTheBlueOneAndIsHitFirst)
{
    // Blue spans x 20 to 120 and y 20 to 100, red x 70 to 170 and y 40 to 80. So (90, 60) lies in
    // both, (150, 60) in red alone and (150, 30) in neither.
    UI::Image* blue = Element<UI::Image>("blue", root, 20, 20, 100, 80, ZanthEngine::Color(0, 0, 1, 1));
    UI::Image* red = Element<UI::Image>("red", root, 70, 40, 100, 40, ZanthEngine::Color(1, 0, 0, 1));
    pixels.Render();
    EXPECT_TRUE(PixelIsBlue(pixels.At(40, 30)));
    EXPECT_TRUE(PixelIsRed(pixels.At(90, 60))) << "the later sibling is on top";
    EXPECT_TRUE(PixelIsRed(pixels.At(150, 60)));
    EXPECT_TRUE(PixelIsBlack(pixels.At(150, 30)));
    // The full 4000 pixels show that blue hides no part of red.
    EXPECT_EQ(pixels.Count(0, 0, 256, 128, PixelIsRed), 100 * 40);

    UI::ObjectList* hits = Script::New<UI::ObjectList>();
    // The point is in the overlap, so both are hit, and the list runs front to back, the reverse
    // of the drawing order.
    UI::GraphicRaycaster::Raycast(canvas, nullptr, Vector2(90, 60), hits);
    ASSERT_EQ(hits->get_Count(), 2);
    EXPECT_EQ(hits->get_Item(0), red);
    EXPECT_EQ(hits->get_Item(1), blue);
}

TEST_F(UIPixelFixture, SpritesDrawSlicedTiledRadialAtTheirNativeSizeAndRawImagesWithTheirUVRect)
{
    // Red 8-pixel frame around green.
    ZanthEngine::Texture2D* framed = Painted(32, 32, [](int32_t x, int32_t y) {
        const bool frame = x < 8 || y < 8 || x >= 24 || y >= 24;
        return frame ? ZanthEngine::Color(1, 0, 0, 1) : ZanthEngine::Color(0, 1, 0, 1);
    });
    // Spans x 10 to 110 and y 10 to 60. With 8-pixel borders the left edge ends at 18, the right
    // one starts at 102 and the top one at 52, which is why the probes below sit at 17 and 19, at
    // 100 and 103, and at y 57.
    UI::Image* sliced = Element<UI::Image>("sliced", root, 10, 10, 100, 50, ZanthEngine::Color(1, 1, 1, 1));
    sliced->set_sprite(SpriteOf(framed, 8));
    sliced->set_type(UI::Image::Sliced);

    // Left half red, right half green, tiled 4 times along 64 pixels.
    ZanthEngine::Texture2D* halves =
        Painted(16, 16, [](int32_t x, int32_t) { return x < 8 ? ZanthEngine::Color(1, 0, 0, 1) : ZanthEngine::Color(0, 1, 0, 1); });
    UI::Image* tiled = Element<UI::Image>("tiled", root, 10, 80, 64, 16, ZanthEngine::Color(1, 1, 1, 1));
    tiled->set_sprite(SpriteOf(halves, 0));
    tiled->set_type(UI::Image::Tiled);

    // A quarter of a 64 x 64 rect is one 32 x 32 quadrant, here x 130 to 162 and y 10 to 42.
    UI::Image* radial = Element<UI::Image>("radial", root, 130, 10, 64, 64, ZanthEngine::Color(1, 1, 1, 1));
    radial->set_sprite(SpriteOf(Painted(4, 4, [](int32_t, int32_t) { return ZanthEngine::Color(1, 1, 1, 1); }), 0));
    radial->set_type(UI::Image::Filled);
    radial->set_fillAmount(0.25f);

    // Starts at 5 x 5 so that SetNativeSize has to change it: the 32-pixel sprite then spans x 210
    // to 242 and y 10 to 42, growing up and right from its corner.
    UI::Image* native = Element<UI::Image>("native", root, 210, 10, 5, 5, ZanthEngine::Color(1, 1, 1, 1));
    native->set_sprite(SpriteOf(framed, 0));
    native->SetNativeSize();

    UI::RawImage* raw = Element<UI::RawImage>("raw", root, 210, 80, 30, 30, ZanthEngine::Color(1, 1, 1, 1));
    raw->set_texture(halves);
    // u runs from 0.5 to 1, so only the green half of the texture is stretched over the rect.
    raw->set_uvRect(ZanthEngine::Rect(0.5f, 0, 0.5f, 1));
    pixels.Render();

    // The corners keep their 8 pixels; only the centre stretches.
    EXPECT_TRUE(PixelIsRed(pixels.At(13, 13)));
    EXPECT_TRUE(PixelIsRed(pixels.At(17, 35)));
    EXPECT_TRUE(PixelIsGreen(pixels.At(19, 35)));
    EXPECT_TRUE(PixelIsGreen(pixels.At(100, 35)));
    EXPECT_TRUE(PixelIsRed(pixels.At(103, 35)));
    EXPECT_TRUE(PixelIsRed(pixels.At(60, 57)));
    EXPECT_TRUE(PixelIsBlack(pixels.At(111, 35)));

    // Walks the middle row of the tiles one pixel at a time: offsets 0 to 7 are red, 8 to 15
    // green, and 16 starts the next tile.
    for (int x = 0; x < 64; ++x)
        EXPECT_TRUE((x % 16) < 8 ? PixelIsRed(pixels.At(10 + x, 88)) : PixelIsGreen(pixels.At(10 + x, 88))) << x;

    EXPECT_TRUE(PixelIsWhite(pixels.At(140, 20))) << "the lower-left quadrant";
    EXPECT_EQ(pixels.Count(130, 10, 194, 74, PixelIsWhite), 32 * 32);

    // The area is larger than the sprite, so a size that came out too big would be counted as
    // well.
    EXPECT_EQ(pixels.Count(205, 0, 256, 60, [](const Pixel& p) { return !PixelIsBlack(p); }), 32 * 32);
    EXPECT_TRUE(PixelIsGreen(pixels.At(225, 25)));

    EXPECT_EQ(pixels.Count(210, 80, 240, 110, PixelIsGreen), 30 * 30) << "the right half of the texture";
}

TEST_F(UIPixelFixture, MasksClipByPixelsNestWithIdsOneAndThreeAndShareTheirCopies)
{
    // The entries are shared beyond this test, so the checks below compare with the count at the
    // start instead of with zero.
    const int32_t before = UI::StencilMaterial::EntryCount();
    UITests::PlainMaskable* mask = Element<UITests::PlainMaskable>("mask", root, 10, 10, 80, 80, ZanthEngine::Color(1, 1, 1, 1));
    mask->get_gameObject()->AddComponent<UI::Mask>();
    // Starts at 10 - 20 = -10 on both axes and reaches x 190 and y 30. The mask spans 10 to 90,
    // which leaves 80 x 20 visible.
    Element<UITests::PlainMaskable>("wide", mask->get_gameObject(), -20, -20, 200, 40, ZanthEngine::Color(1, 0, 0, 1));

    UITests::PlainMaskable* outer = Element<UITests::PlainMaskable>("outer", root, 150, 10, 80, 80, ZanthEngine::Color(1, 1, 1, 1));
    outer->get_gameObject()->AddComponent<UI::Mask>();
    // Lies at x 190 to 270 and y 50 to 130, while outer ends at x 230 and y 90, so the two share
    // 40 x 40 pixels. The leaf is larger than both and fills just that part.
    UITests::PlainMaskable* inner =
        Element<UITests::PlainMaskable>("inner", outer->get_gameObject(), 40, 40, 80, 80, ZanthEngine::Color(0, 1, 0, 1));
    inner->get_gameObject()->AddComponent<UI::Mask>();
    UITests::PlainMaskable* leaf =
        Element<UITests::PlainMaskable>("leaf", inner->get_gameObject(), -100, -100, 300, 300, ZanthEngine::Color(0, 0, 1, 1));
    pixels.Render();

    EXPECT_TRUE(PixelIsRed(pixels.At(50, 20)));
    EXPECT_TRUE(PixelIsBlack(pixels.At(120, 20))) << "outside the mask";
    EXPECT_TRUE(PixelIsWhite(pixels.At(50, 60))) << "the mask's own graphic shows";
    EXPECT_EQ(pixels.Count(0, 0, 140, 128, PixelIsRed), 80 * 20);

    // The leaf shows only where both masks are.
    EXPECT_TRUE(PixelIsBlue(pixels.At(210, 70)));
    EXPECT_EQ(pixels.Count(140, 0, 256, 128, PixelIsBlue), 40 * 40);
    EXPECT_TRUE(PixelIsWhite(pixels.At(170, 30)));
    EXPECT_TRUE(PixelIsBlack(pixels.At(240, 70))) << "the inner mask outside the outer one";
    const int32_t stencil = ZanthEngine::Shader::PropertyToID(Script::NewString(UI::kStencilIdProperty));
    // One more low bit is set for each mask above the graphic: inner has one above it and gets 1,
    // leaf has two and gets 1 + 2 = 3.
    EXPECT_EQ(inner->VMaterialForRendering()->GetInt(stencil), 1);
    EXPECT_EQ(leaf->VMaterialForRendering()->GetInt(stencil), 3);

    // Off: the mask marks the stencil without colour.
    mask->get_gameObject()->GetComponent<UI::Mask>()->set_showMaskGraphic(false);
    // Red at (50, 20) after this shows that the hidden mask still lets its child through, while
    // its own white at (50, 60) is gone.
    pixels.Render();
    EXPECT_TRUE(PixelIsBlack(pixels.At(50, 60)));
    EXPECT_TRUE(PixelIsRed(pixels.At(50, 20)));

    // The wide child and the inner mask's graphic share the depth-1 copy; it goes with its last user.
    EXPECT_EQ(UI::StencilMaterial::EntryCount(), before + 2);
    // This takes the wide child along, but inner still holds the depth-1 copy, so the count stays.
    // Removing leaf then frees the depth-2 copy, and removing inner the last one. outer is still
    // alive at that point, so a mask with no mask above it holds no entry.
    DestroyObjectImmediate(ScriptingObjectToObject(mask->get_gameObject()));
    EXPECT_EQ(UI::StencilMaterial::EntryCount(), before + 2);
    DestroyObjectImmediate(ScriptingObjectToObject(leaf->get_gameObject()));
    EXPECT_EQ(UI::StencilMaterial::EntryCount(), before + 1);
    DestroyObjectImmediate(ScriptingObjectToObject(inner->get_gameObject()));
    EXPECT_EQ(UI::StencilMaterial::EntryCount(), before);
}

// Rows and columns of the lit pixels in a rectangle.
struct LitBox
{
    // x1 and y1 are exclusive: a single lit pixel at (5, 7) gives 5 to 6 and 7 to 8, a size of 1
    // by 1. With nothing lit, the start values remain and the box has no meaning, so check count
    // first.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1, count = 0;
};
// Returns one box around all lit pixels of the area, so the area must hold a single text for the
// box to describe it.
LitBox LitPixels(const UITests::UIPixelTarget& pixels, int x0, int y0, int x1, int y1)
{
    LitBox box;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (PixelIsLit(pixels.At(x, y)))
            {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
                ++box.count;
            }
    return box;
}

TEST_F(UIPixelFixture, ADejaVuTextWrapsAlignsAndFitsInItsRect)
{
    ZanthEngine::Font* font = UITests::DejaVuFont();
    if (font == nullptr)
        GTEST_SKIP() << "no DejaVu font";
    // The rect spans x 10 to 80 and y 10 to 110. At 70 pixels wide, the sentence has to break into
    // several lines.
    UI::Text* wrapped = Element<UI::Text>("wrapped", root, 10, 10, 70, 100, ZanthEngine::Color(1, 1, 1, 1));
    wrapped->set_font(font);
    wrapped->set_fontSize(16);
    wrapped->set_text(Script::NewString("wrap these words"));
    UI::Text* right = Element<UI::Text>("right", root, 130, 90, 120, 30, ZanthEngine::Color(1, 1, 1, 1));
    right->set_font(font);
    right->set_fontSize(16);
    right->set_alignment(ZanthEngine::TextAnchor::UpperRight);
    right->set_text(Script::NewString("Right"));
    // Size 40 cannot fit into a rect 20 pixels high, so best fit has to choose something smaller,
    // with 4 as its lower limit.
    UI::Text* fit = Element<UI::Text>("fit", root, 130, 10, 60, 20, ZanthEngine::Color(1, 1, 1, 1));
    fit->set_font(font);
    fit->set_fontSize(40);
    fit->set_resizeTextForBestFit(true);
    fit->set_resizeTextMinSize(4);
    fit->set_text(Script::NewString("Fitting"));
    pixels.Render();

    // The scanned area is wider than the rect, so text that spilled out would push the box past
    // the limits. The count is asserted first because an empty box would pass some bounds
    // unnoticed: INT_MAX is above 10 and -1 is below 80.
    const LitBox w = LitPixels(pixels, 0, 0, 125, 128);
    ASSERT_GT(w.count, 50);
    EXPECT_GE(w.x0, 10);
    EXPECT_LE(w.x1, 80);
    EXPECT_LE(w.y1, 110);
    EXPECT_GT(w.y1 - w.y0, 2 * 16) << "three lines";
    EXPECT_GT(w.y1, 110 - 10) << "from the top of the rect";

    // The rect spans x 130 to 250. A left-aligned word would start near 130, so a first lit column
    // beyond 190 shows the alignment at work.
    const LitBox r = LitPixels(pixels, 125, 70, 256, 128);
    ASSERT_GT(r.count, 20);
    EXPECT_GT(r.x0, 130 + 60) << "pushed to the right edge";
    EXPECT_LE(r.x1, 250);

    const LitBox f = LitPixels(pixels, 125, 0, 256, 60);
    ASSERT_GT(f.count, 20);
    EXPECT_GE(f.x0, 130);
    EXPECT_LE(f.x1, 190);
    EXPECT_LE(f.y1, 30);
    EXPECT_LT(fit->get_cachedTextGenerator()->get_fontSizeUsedForBestFit(), 40);
}
} // namespace
