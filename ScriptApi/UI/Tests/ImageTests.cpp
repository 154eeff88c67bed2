/*
 * Draws one UI image in a fixed canvas and compares the mesh it builds with corner positions and
 * texture coordinates worked out by hand. The fixture builds the canvas and a 100 x 50 image; a
 * test gives it a sprite, sets a type or fill, and calls Rebuilt, which forces a canvas update and
 * returns the vertices a temporary recorder saw. ExpectQuad then checks one quad by its index, so
 * the order in which the image emits quads is tested too. Other tests skip the mesh and read
 * sizes, clamped fill settings or raycast answers directly. Positions are relative to the image's
 * pivot, raycast points are in screen pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::Rect;
using ZanthEngine::Vector2;
using ZanthEngine::Vector4;

struct ImageFixture : testing::Test
{
    ScriptWorld world;
    // Instance ids rather than pointers, so that TearDown can look an object up and pass over one
    // that is already gone.
    std::vector<int> made;
    ZanthEngine::GameObject* root = nullptr;
    UI::Image* image = nullptr;

    void SetUp() override
    {
        // The canvas is placed at 128, 64, the middle of this window, so the image covers 78..178
        // x 39..89 on screen. The raycast test counts its points from that centre.
        GetRenderManager().SetWindowRect(Rectf(0, 0, 256, 128));
        root = ZanthEngine::GameObject::New("canvas");
        made.push_back(root->GetInstanceID());
        root->AddComponent<ZanthEngine::RectTransform>();
        root->AddComponent<ZanthEngine::Canvas>();
        root->get_transform()->set_position(ZanthEngine::Vector3(128, 64, 0));
        ZanthEngine::GameObject* element = ZanthEngine::GameObject::New("image");
        auto* rect = element->AddComponent<ZanthEngine::RectTransform>();
        rect->SetParent(root->get_transform(), false);
        // With both anchors on the same point the size delta is the size itself, 100 x 50,
        // whatever the canvas measures. Local corners are then -50..50 and -25..25.
        rect->set_anchorMin(Vector2(0.5f, 0.5f));
        rect->set_anchorMax(Vector2(0.5f, 0.5f));
        rect->set_sizeDelta(Vector2(100, 50));
        element->AddComponent<ZanthEngine::CanvasRenderer>();
        image = element->AddComponent<UI::Image>();
    }
    void TearDown() override
    {
        // The image has no id of its own in the list, because it is a child of the root and goes
        // with it. The root was added first, so the image is gone before the sprites and textures
        // it uses.
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    // A size x size texture, opaque white with the columns left of clearBelowX transparent.
    ZanthEngine::Texture2D* Texture(int32_t size, int32_t clearBelowX = 0)
    {
        ZanthEngine::Texture2D* texture = ZanthEngine::Texture2D::New(size, size);
        made.push_back(texture->GetInstanceID());
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                texture->SetPixel(x, y, ZanthEngine::Color(1, 1, 1, x < clearBelowX ? 0.0f : 1.0f));
        // The second false keeps the pixels readable, which the alpha hit test needs; that test
        // later applies with true to take them away.
        texture->Apply(false, false);
        return texture;
    }
    ZanthEngine::Sprite* MakeSprite(ZanthEngine::Texture2D* texture, Vector4 border, float pixelsPerUnit = 100)
    {
        Rect rect(0, 0, float(texture->get_width()), float(texture->get_height()));
        Vector2 pivot(0.5f, 0.5f);
        // The border is in texture pixels, left in x and right in z. At the default 100 pixels per
        // unit a border of 8 pixels comes out 8 units wide in these tests.
        ZanthEngine::Sprite* sprite = ZanthEngine::Sprite::INTERNAL_CALL_Create(
            texture, rect, pivot, pixelsPerUnit, 0, ZanthEngine::SpriteMeshType::FullRect, border);
        made.push_back(sprite->GetInstanceID());
        return sprite;
    }
    // Adds a recorder beside the image, marks the vertices dirty so that the mesh is built even if
    // nothing changed, and runs the canvas update now instead of waiting for a frame. The recorder
    // is destroyed at once, so a second call in the same test does not leave two of them on the
    // object.
    std::vector<ZanthEngine::UIVertex> Rebuilt()
    {
        auto* recorder = image->get_gameObject()->AddComponent<UITests::VertexRecorder>();
        image->VSetVerticesDirty();
        ZanthEngine::Canvas::ForceUpdateCanvases();
        ZanthEngine::Object::DestroyImmediate(recorder);
        return UITests::RecordedVertices();
    }
};

// Corner 0 and corner 2 of quad q.
void ExpectQuad(const std::vector<ZanthEngine::UIVertex>& v, size_t q, float x0, float y0, float x1, float y1,
                float u0, float v0, float u1, float v1)
{
    // Stops before reading past the end of a short mesh. A fatal assertion leaves just this
    // helper, not the calling test, so the tests check the vertex count themselves where it
    // matters.
    ASSERT_GE(v.size(), 4 * q + 4);
    EXPECT_NEAR(v[4 * q].position.x, x0, 1e-4f) << "quad " << q;
    EXPECT_NEAR(v[4 * q].position.y, y0, 1e-4f) << "quad " << q;
    EXPECT_NEAR(v[4 * q + 2].position.x, x1, 1e-4f) << "quad " << q;
    EXPECT_NEAR(v[4 * q + 2].position.y, y1, 1e-4f) << "quad " << q;
    EXPECT_NEAR(v[4 * q].uv0.x, u0, 1e-4f) << "quad " << q;
    EXPECT_NEAR(v[4 * q].uv0.y, v0, 1e-4f) << "quad " << q;
    EXPECT_NEAR(v[4 * q + 2].uv0.x, u1, 1e-4f) << "quad " << q;
    EXPECT_NEAR(v[4 * q + 2].uv0.y, v1, 1e-4f) << "quad " << q;
}

TEST_F(ImageFixture, SlicedDrawsNineQuadsWithUnscaledCornersColumnByColumn)
{
    image->set_sprite(MakeSprite(Texture(32), Vector4(8, 8, 8, 8)));
    image->set_type(UI::Image::Sliced);
    std::vector<ZanthEngine::UIVertex> v = Rebuilt();
    ASSERT_EQ(v.size(), 36u);
    // Cut points along both axes: an 8 unit border moves -50 to -42 and -25 to -17, and 8 of 32
    // texels is 0.25 in texture space.
    const float xs[4] = {-50, -42, 42, 50}, ys[4] = {-25, -17, 17, 25}, uvs[4] = {0, 0.25f, 0.75f, 1};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            ExpectQuad(v, size_t(x * 3 + y), xs[x], ys[y], xs[x + 1], ys[y + 1], uvs[x], uvs[y], uvs[x + 1], uvs[y + 1]);

    // Without the centre the quad at column 1, row 1 is the one left out.
    image->set_fillCenter(false);
    v = Rebuilt();
    ASSERT_EQ(v.size(), 32u);
    // With the centre gone, the quads after it move down one place: index 4 is now column 1, row
    // 2, the top edge from x -42 to 42 and y 17 to 25.
    ExpectQuad(v, 4, xs[1], ys[2], xs[2], ys[3], uvs[1], uvs[2], uvs[2], uvs[3]);

    // No border: the simple quad.
    image->set_sprite(MakeSprite(Texture(32), Vector4(0, 0, 0, 0)));
    v = Rebuilt();
    ASSERT_EQ(v.size(), 4u);
    ExpectQuad(v, 0, -50, -25, 50, 25, 0, 0, 1, 1);
}

TEST_F(ImageFixture, SlicedBordersWiderThanTheRectShrinkInProportion)
{
    // Left 20 and right 40 make 60 units in a rect 30 wide, so both are halved to 10 and 20. Top
    // and bottom need 16 of 50 and keep their size.
    image->set_sprite(MakeSprite(Texture(64), Vector4(20, 8, 40, 8)));
    image->set_type(UI::Image::Sliced);
    image->get_rectTransform()->set_sizeDelta(Vector2(30, 50));
    const std::vector<ZanthEngine::UIVertex> v = Rebuilt();
    ASSERT_EQ(v.size(), 36u);
    EXPECT_FLOAT_EQ(v[0].position.x, -15);
    EXPECT_FLOAT_EQ(v[2].position.x, -5);  // left border 10 wide
    // A column is three quads, or 12 vertices, so 12 + 2 is corner 2 of the centre column's first
    // quad.
    EXPECT_FLOAT_EQ(v[12 + 2].position.x, -5); // the centre column has no width
    EXPECT_FLOAT_EQ(v[24 + 2].position.x, 15); // right border 20 wide
    // Borders of 5 + 5 in a rect of no width are scaled by 0 / 10, which leaves 0.
    EXPECT_EQ(UI::GetAdjustedBorders(Vector4(5, 5, 5, 5), Rect(0, 0, 0, 0)).x, 0);
    EXPECT_EQ(UI::GetAdjustedBorders(Vector4(0, 0, 0, 0), Rect(0, 0, 0, 0)).x, 0); // a zero sum is not divided by
}

TEST_F(ImageFixture, TiledClipsTheLastTilesAndCapsTheTileCount)
{
    image->set_sprite(MakeSprite(Texture(32), Vector4(8, 8, 8, 8)));
    image->set_type(UI::Image::Tiled);
    std::vector<ZanthEngine::UIVertex> v = Rebuilt();
    // Centre 84 x 34 in 16-unit tiles: 6 x 3, then 3 rows and 6 columns of edges twice, then 4 corners.
    ASSERT_EQ(v.size(), 4u * (18 + 6 + 12 + 4));
    ExpectQuad(v, 0, -42, -17, -26, -1, 0.25f, 0.25f, 0.75f, 0.75f);
    // Centre tiles run row by row, so quad 5 is the sixth tile of the first row. It starts at -42
    // + 5 * 16 = 38 with 4 units left, and its texture is cut by the same share: 0.25 + 0.5 * 4 /
    // 16 = 0.375.
    ExpectQuad(v, 5, 38, -17, 42, -1, 0.25f, 0.25f, 0.375f, 0.75f); // 4 of 16 units fit
    // The last tile is cut on both axes. The third row starts at -17 + 32 = 15 with 2 of 16 units
    // left, so v ends at 0.25 + 0.5 * 2 / 16 = 0.3125.
    ExpectQuad(v, 17, 38, 15, 42, 17, 0.25f, 0.25f, 0.375f, 0.3125f);
    ExpectQuad(v, 18, -50, -17, -42, -1, 0, 0.25f, 0.25f, 0.75f); // left edge of the first row
    ExpectQuad(v, 39, 42, 17, 50, 25, 0.75f, 0.75f, 1, 1);       // top-right corner last

    // Without centre or border nothing is left.
    image->set_sprite(MakeSprite(Texture(32), Vector4(0, 0, 0, 0)));
    image->set_fillCenter(false);
    EXPECT_TRUE(Rebuilt().empty());

    // 4000 units of 32-unit tiles are more than 100: both axes take a hundredth of the region.
    image->set_fillCenter(true);
    // 4000 / 32 is 125 tiles. The tile becomes 4000 / 100 = 40 wide and also 50 / 100 = 0.5 high,
    // although two rows would have covered the height.
    image->get_rectTransform()->set_sizeDelta(Vector2(4000, 50));
    {
        LogCapture quiet; // the recorder's copy is over the renderer's vertex limit
        v = Rebuilt();
    }
    EXPECT_EQ(v.size(), 4u * 100 * 100);
    ExpectQuad(v, 0, -2000, -25, -1960, -24.5f, 0, 0, 1, 1);
}

TEST_F(ImageFixture, FilledCutsByMethodAndAmount)
{
    image->set_sprite(MakeSprite(Texture(32), Vector4(0, 0, 0, 0)));
    image->set_type(UI::Image::Filled);
    image->set_fillAmount(0.25f);
    // Radial 360 from the bottom, clockwise: the lower-left quadrant whole, the other three cut away.
    std::vector<ZanthEngine::UIVertex> v = Rebuilt();
    ASSERT_EQ(v.size(), 4u);
    ExpectQuad(v, 0, -50, -25, 0, 0, 0, 0, 0.5f, 0.5f);

    // Radial 90 from the lower left: a quarter of the right angle, next to the left edge.
    image->set_fillMethod(UI::Image::Radial90);
    v = Rebuilt();
    ASSERT_EQ(v.size(), 4u);
    // A quarter of 90 degrees is 22.5, whose tangent is 0.41421356. It is applied to the rect as
    // if it were a unit square, so the cut meets the top edge 41.4 of 100 units along. The shape
    // is a triangle, sent as a quad with its last corner doubled.
    const float x = -50 + 100 * 0.41421356f;
    const float expected[4][2] = {{-50, -25}, {-50, 25}, {x, 25}, {x, 25}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(v[size_t(i)].position.x, expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(v[size_t(i)].position.y, expected[i][1], 1e-3f) << i;
    }

    image->set_fillMethod(UI::Image::Horizontal);
    // Set after the method, because changing the method puts the origin back to 0. A quarter from
    // the right is x 25..50 with u 0.75..1.
    image->set_fillOrigin(UI::Image::OriginRight);
    v = Rebuilt();
    ExpectQuad(v, 0, 25, -25, 50, 25, 0.75f, 0, 1, 1);

    // An amount this near zero gives no vertices at all, not a sliver.
    image->set_fillAmount(0.0005f);
    EXPECT_TRUE(Rebuilt().empty());
    image->set_fillAmount(1.7f);
    EXPECT_EQ(image->get_fillAmount(), 1);
    // The amount is still the clamped 1 here, and a full image is the plain quad whatever the
    // method.
    for (UI::Image::FillMethod method : {UI::Image::Vertical, UI::Image::Radial180, UI::Image::Radial360})
    {
        image->set_fillMethod(method);
        v = Rebuilt();
        ASSERT_EQ(v.size(), 4u) << method;
        ExpectQuad(v, 0, -50, -25, 50, 25, 0, 0, 1, 1);
    }
}

TEST_F(ImageFixture, OriginsAreResetAndAmountsClamped)
{
    image->set_fillMethod(UI::Image::Radial90);
    image->set_fillOrigin(3);
    image->set_fillMethod(UI::Image::Radial180);
    EXPECT_EQ(image->get_fillOrigin(), 0);

    // Raw values as they might be loaded, followed by the origin and amount expected after the
    // repair.
    struct Loaded
    {
        UI::Image::FillMethod method;
        int32_t origin;
        float amount;
        int32_t origin2;
        float amount2;
    };
    const Loaded cases[] = {
        {UI::Image::Horizontal, 3, 0.5f, 0, 0.5f}, {UI::Image::Vertical, 1, 2, 1, 1},
        {UI::Image::Radial360, 3, -1, 3, 0},       {UI::Image::Radial90, 4, 1, 0, 1},
        {UI::Image::Radial180, -1, 1, 0, 1},
    };
    for (const Loaded& c : cases)
    {
        // Written straight to the fields, since the setters would clamp them first. Origin 3 falls
        // back to 0 for Horizontal but stays for Radial360; amounts 2 and -1 become 1 and 0.
        image->m_FillMethod = c.method;
        image->m_FillOrigin = c.origin;
        image->m_FillAmount = c.amount;
        image->OnAfterDeserialize();
        EXPECT_EQ(image->m_FillOrigin, c.origin2) << c.method << " " << c.origin;
        EXPECT_EQ(image->m_FillAmount, c.amount2) << c.method << " " << c.origin;
    }
}

TEST_F(ImageFixture, NativeAndPreferredSizesFollowTheSpriteAndTheBaseSpritesPixelsPerUnit)
{
    // Nothing without a sprite.
    image->SetNativeSize();
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta(), Vector2(100, 50));
    EXPECT_EQ(image->get_preferredWidth(), 0);
    EXPECT_EQ(image->VMainTexture(), ZanthEngine::Texture2D::get_whiteTexture());

    image->set_sprite(MakeSprite(Texture(32), Vector4(8, 4, 8, 4)));
    root->GetComponent<ZanthEngine::Canvas>()->set_referencePixelsPerUnit(50);
    // The sprite's 100 pixels per unit over the canvas's 50 gives 2, so 32 pixels make 16 units.
    EXPECT_FLOAT_EQ(image->get_pixelsPerUnit(), 2);
    image->SetNativeSize();
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta(), Vector2(16, 16));
    EXPECT_EQ(image->get_rectTransform()->get_anchorMax(), image->get_rectTransform()->get_anchorMin());
    EXPECT_FLOAT_EQ(image->get_preferredWidth(), 16);
    image->set_type(UI::Image::Sliced); // the border's size
    // A sliced image asks for no more than its borders: (8 + 8) / 2 = 8 wide and (4 + 4) / 2 = 4
    // high.
    EXPECT_FLOAT_EQ(image->get_preferredWidth(), 8);
    EXPECT_FLOAT_EQ(image->get_preferredHeight(), 4);
    EXPECT_EQ(image->get_flexibleWidth(), -1);

    // The override shows, but the pixels per unit stay the base sprite's.
    ZanthEngine::Texture2D* big = Texture(64);
    image->set_overrideSprite(MakeSprite(big, Vector4(0, 0, 0, 0), 25));
    image->set_type(UI::Image::Simple);
    EXPECT_FLOAT_EQ(image->get_pixelsPerUnit(), 2);
    EXPECT_EQ(image->VMainTexture(), big);
    EXPECT_FALSE(image->get_hasBorder());
    image->SetNativeSize();
    // 64 pixels over the base sprite's 2. The override's own 25 over 50 would have given 128.
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta(), Vector2(32, 32));
}

TEST_F(ImageFixture, PreserveAspectCentresTheSpriteOnThePivot)
{
    image->set_sprite(MakeSprite(Texture(32), Vector4(0, 0, 0, 0)));
    image->set_preserveAspect(true);
    std::vector<ZanthEngine::UIVertex> v = Rebuilt();
    // A square sprite in a 100 x 50 rect is limited by the height to 50 x 50.
    ExpectQuad(v, 0, -25, -25, 25, 25, 0, 0, 1, 1);
    image->get_rectTransform()->set_pivot(Vector2(0, 0));
    v = Rebuilt();
    ExpectQuad(v, 0, 0, 0, 50, 50, 0, 0, 1, 1);
}

TEST_F(ImageFixture, TheAlphaTestRefusesClearPixelsAndAcceptsWhenTheTextureIsUnreadable)
{
    ZanthEngine::Texture2D* texture = Texture(32, 16); // the left half clear
    image->set_sprite(MakeSprite(texture, Vector4(0, 0, 0, 0)));
    // 25 units either side of the centre are a quarter and three quarters of the width, texels 8
    // and 24; the texture is clear below 16.
    const Vector2 clear(128 - 25, 64), solid(128 + 25, 64);
    EXPECT_TRUE(image->IsRaycastLocationValid(clear, nullptr)) << "threshold 1 is off";
    image->set_eventAlphaThreshold(0.5f);
    EXPECT_FALSE(image->IsRaycastLocationValid(clear, nullptr));
    EXPECT_TRUE(image->IsRaycastLocationValid(solid, nullptr));
    EXPECT_FALSE(image->Raycast(clear, nullptr)) << "the graphic's raycast asks the image";

    // Sliced: a point inside the right border maps into the sprite's right border.
    image->set_type(UI::Image::Sliced);
    image->set_sprite(MakeSprite(texture, Vector4(4, 4, 4, 4)));
    EXPECT_TRUE(image->IsRaycastLocationValid(Vector2(128 + 49, 64), nullptr));
    EXPECT_FALSE(image->IsRaycastLocationValid(Vector2(128 - 49, 64), nullptr));

    // Drops the readable pixels. The point that was refused above is now accepted, and the reason
    // goes to the log.
    texture->Apply(false, true);
    LogCapture log;
    EXPECT_TRUE(image->IsRaycastLocationValid(clear, nullptr));
    EXPECT_TRUE(log.Contains("alpha hit test could not read")) << log.Console();
}
} // namespace
