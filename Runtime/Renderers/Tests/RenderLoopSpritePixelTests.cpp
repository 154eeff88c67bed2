#include "Runtime/Renderers/Tests/RenderLoopPixels.h"

#include <cstring>
#include <deque>
#include <string>

// The render loop's pixels: sprites and the kept frame.
namespace RenderLoopSpritePixelTests
{
using namespace RenderLoopPixelTesting;

TEST_F(SpritePixels, TintedSpritesOverlapBySortingOrderInOneDynamicBatch)
{
    Material* material = SpriteMaterial();
    Sprite* sprite = GreySprite();
    // Red in the middle; green to its right on top (higher order although farther away); blue to its left
    // beneath it (lower order although nearer).
    MakeSprite(sprite, material, Vector3f(-0.5f, 0, 0), ColorRGBAf(1, 0, 0, 1), 0);
    MakeSprite(sprite, material, Vector3f(0.0f, 0, 1), ColorRGBAf(0, 1, 0, 1), 2);
    MakeSprite(sprite, material, Vector3f(-1.0f, 0, -1), ColorRGBAf(0, 0, 1, 1), -1);
    MakeCamera();
    Renderer::UpdatePendingRenderers();

    device->ResetFrameStats();
    GetRenderManager().RenderCameras();

    // Texel grey times tint; overlaps show the higher sorting order.
    ExpectColor(At(-0.625f, 0.0f), 128, 0, 0, "red alone");
    ExpectColor(At(-0.25f, 0.0f), 0, 128, 0, "green over red");
    ExpectColor(At(0.25f, 0.0f), 0, 128, 0, "green alone");
    ExpectColor(At(-0.875f, 0.0f), 128, 0, 0, "red over blue");
    ExpectColor(At(-1.375f, 0.0f), 0, 0, 128, "blue alone");
    ExpectColor(At(1.5f, 1.5f), 0, 0, 0, "background");
    ExpectColor(At(-0.5f, 0.75f), 0, 0, 0, "above the sprites");

    // The three sprites share material, texture and state: one dynamic batch of three draws.
    const GfxDeviceStats::BatchStats& batch = device->GetFrameStats().GetBatch();
    EXPECT_EQ(batch.batches, 1);
    EXPECT_EQ(batch.batchedCalls, 3);
    EXPECT_EQ(batch.batchedTriangles, 6);
}

TEST_F(SpritePixels, EachChangeOfARenderersSpriteTintOrPlaceShowsInTheNextFrame)
{
    // The batch keeps what it resolved of each renderer between frames: every change must still reach
    // the picture. One texture, grey on its left half and white on its right, with a sprite of each
    // half, so that both renderers stay in one batch whichever they show.
    Material* material = SpriteMaterial();
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(8, 4, RGBA32, 0, 1);
    std::vector<ColorRGBAf> texels(32);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = i % 8 < 4 ? ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f) : ColorRGBAf(1, 1, 1, 1);
    texture->SetPixels(0, 0, 8, 4, int(texels.size()), texels.data());
    texture->GetSettings().m_FilterMode = 0;
    texture->Apply(false, false);
    auto half = [&](float x) {
        Sprite* sprite = Make<Sprite>();
        sprite->Initialize(texture, Rectf(x, 0, 4, 4), Vector2f(0.5f, 0.5f), 4, 0, kSpriteMeshTypeFullRect,
                           Vector4f(0, 0, 0, 0));
        sprite->AwakeFromLoad(kAwakeFromLoadCreatedFromCode); // computes the uvs
        return sprite;
    };
    Sprite* grey = half(0);
    Sprite* white = half(4);
    SpriteRenderer& left = MakeSprite(grey, material, Vector3f(-1, 0, 0), ColorRGBAf(1, 0, 0, 1), 0);
    SpriteRenderer& right = MakeSprite(grey, material, Vector3f(1, 0, 0), ColorRGBAf(1, 0, 0, 1), 0);
    // Cleared for a skybox it has not, the camera draws every frame whole (it keeps no frame), so that
    // each frame batches both renderers.
    MakeCamera().SetClearFlags(Camera::kSkybox);
    auto frame = [&] {
        Renderer::UpdatePendingRenderers();
        device->ResetFrameStats();
        GetRenderManager().RenderCameras();
    };
    frame();
    ExpectColor(At(-1, 0), 128, 0, 0, "left, grey");
    ExpectColor(At(1, 0), 128, 0, 0, "right, grey");
    EXPECT_EQ(device->GetFrameStats().GetBatch().batchedCalls, 2);

    left.SetSprite(white);
    frame();
    ExpectColor(At(-1, 0), 255, 0, 0, "left, white");
    ExpectColor(At(1, 0), 128, 0, 0, "right unchanged");
    EXPECT_EQ(device->GetFrameStats().GetBatch().batchedCalls, 2);

    right.SetColor(ColorRGBAf(0, 1, 0, 1));
    frame();
    ExpectColor(At(1, 0), 0, 128, 0, "right, green");
    ExpectColor(At(-1, 0), 255, 0, 0, "left unchanged");

    left.GetGameObject().GetTransform().SetPosition(Vector3f(-1, 1, 0));
    frame();
    ExpectColor(At(-1, 1), 255, 0, 0, "left, moved up");
    ExpectColor(At(-1, 0), 0, 0, 0, "where left was");

    // A destroyed sprite draws nothing; a sprite given afterwards draws again.
    DestroyObjectImmediate(white);
    frame();
    ExpectColor(At(-1, 1), 0, 0, 0, "left without its sprite");
    ExpectColor(At(1, 0), 0, 128, 0, "right still drawn");
    left.SetSprite(grey);
    frame();
    ExpectColor(At(-1, 1), 128, 0, 0, "left, grey again");
}

TEST_F(SpritePixels, ASpriteMadeAfterAFrameAndParentedIsBoundedAndDrawnWhereItStands)
{
    Material* material = SpriteMaterial();
    Sprite* sprite = GreySprite();
    GameObject& root = MakeObject("root", Vector3f(1, 0, 0));
    MakeCamera();
    Renderer::UpdatePendingRenderers();
    GetRenderManager().RenderCameras();
    Renderer::UpdatePendingRenderers();

    // Made during play as the game makes its pieces: the renderer first, then the father, sprite and place.
    GameObject& piece = MakeObject("piece", Vector3f::zero);
    auto* renderer = static_cast<SpriteRenderer*>(AddComponent(piece, ClassID(SpriteRenderer), nullptr, nullptr));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);
    renderer->SetColor(ColorRGBAf(1, 0, 0, 1));
    piece.GetTransform().SetParent(&root.GetTransform(), Transform::kLocalPositionStays);
    GetRenderManager().RenderCameras();
    Renderer::UpdatePendingRenderers();
    renderer->SetSprite(sprite);
    piece.GetTransform().SetLocalScale(Vector3f::zero);
    piece.GetTransform().SetLocalPosition(Vector3f(0, 4, 0));
    GetRenderManager().RenderCameras();
    Renderer::UpdatePendingRenderers();
    ASSERT_TRUE(renderer->IsInScene());

    // It grows and falls into place once it stands in the scene, as a new piece appears.
    piece.GetTransform().SetLocalScale(Vector3f::one);
    piece.GetTransform().SetLocalPosition(Vector3f(-1.5f, 0.5f, 0));
    GetRenderManager().RenderCameras();

    const AABB& bounds = GetScene().GetBounds(renderer->GetSceneHandle());
    EXPECT_NEAR(bounds.m_Center.x, -0.5f, 1e-4f);
    EXPECT_NEAR(bounds.m_Center.y, 0.5f, 1e-4f);
    EXPECT_NEAR(bounds.m_Extent.x, 0.5f, 1e-4f);
    EXPECT_NEAR(bounds.m_Extent.y, 0.5f, 1e-4f);
    ExpectColor(At(-0.5f, 0.5f), 128, 0, 0, "the piece");
    ExpectColor(At(1.0f, 0.0f), 0, 0, 0, "where it was made");
}

TEST_F(SpritePixels, AKeptFrameRedrawsOnlyWhatChangedAndShowsWhatAFullDrawShows)
{
    // Half-transparent sprites overlapping in sorting order, so that every redrawn pixel depends on
    // the order of all the sprites over it.
    Material* material = SpriteMaterial();
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(4, 4, RGBA32, 0, 1);
    std::vector<ColorRGBAf> texels(16);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = ColorRGBAf(0.25f + 0.05f * float(i % 4), 0.5f, 0.75f - 0.04f * float(i / 4), 0.6f);
    texture->SetPixels(0, 0, 4, 4, 16, texels.data());
    texture->Apply(false, false);
    Sprite* sprite = Make<Sprite>();
    sprite->Initialize(texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 4, 0, kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0));
    SpriteRenderer& a = MakeSprite(sprite, material, Vector3f(-0.4f, 0, 0), ColorRGBAf(1, 0.5f, 0.5f, 1), 0);
    SpriteRenderer& b = MakeSprite(sprite, material, Vector3f(0.1f, 0.3f, 0), ColorRGBAf(0.5f, 1, 0.5f, 0.8f), 1);
    MakeSprite(sprite, material, Vector3f(0.3f, -0.2f, 0), ColorRGBAf(0.5f, 0.5f, 1, 1), 2);
    SpriteRenderer& far = MakeSprite(sprite, material, Vector3f(1.4f, 1.4f, 0), ColorRGBAf(1, 1, 1, 1), 3);
    Camera& camera = MakeCamera();
    camera.SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
    auto frame = [&] { return DrawKeptFrame(camera); };
    auto drawnAsUsual = [&] { return DrawnAsUsual(camera); };

    KeptFrameStats stats = frame();
    EXPECT_TRUE(stats.kept);
    EXPECT_EQ(stats.redrawnPixels, int64_t(kTestWidth) * kTestHeight) << "the first frame is drawn whole";
    const std::vector<Pixel> first = ReadTestSurface();
    stats = frame();
    EXPECT_TRUE(stats.kept);
    EXPECT_EQ(stats.redrawnRects, 0) << "nothing changed";
    EXPECT_EQ(CountDifferent(ReadTestSurface(), first), 0);
    EXPECT_EQ(CountDifferent(drawnAsUsual(), first), 0);
    frame(); // the camera qualifies again: drawn whole into a new kept frame

    struct Change
    {
        const char* what;
        std::function<void()> make;
        bool partial; // only part of the frame is drawn again (the others change every sprite or the view)
    };
    const Change changes[] = {
        {"a sprite moves by less than a pixel", [&] { a.GetGameObject().GetTransform().SetPosition(Vector3f(-0.37f, 0.02f, 0)); }, true},
        {"the texture's pixels", [&] {
             texels[5] = ColorRGBAf(1, 0, 0, 1);
             texture->SetPixels(0, 0, 4, 4, 16, texels.data());
             texture->Apply(false, false);
         }, false},
        {"a tint", [&] { b.SetColor(ColorRGBAf(1, 1, 0.2f, 0.5f)); }, true},
        {"the material's tint", [&] { material->SetColor(FastPropertyName().Init("_Color"), ColorRGBAf(0.8f, 0.9f, 1, 1)); }, false},
        {"a sprite disabled", [&] { far.SetEnabled(false); }, true},
        {"the camera moves", [&] { camera.GetGameObject().GetTransform().SetPosition(Vector3f(0.05f, 0, -10)); }, false},
        {"a sprite enabled", [&] { far.SetEnabled(true); }, true},
        {"a sprite comes", [&] { MakeSprite(sprite, material, Vector3f(-1.2f, -1.1f, 0), ColorRGBAf(1, 1, 1, 0.7f), 1); }, true},
        {"the sorting order", [&] { a.SetSortingOrder(5); }, true},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        change.make();
        stats = frame();
        EXPECT_TRUE(stats.kept);
        if (change.partial)
        {
            EXPECT_GT(stats.redrawnRects, 0);
            EXPECT_LT(stats.redrawnPixels, int64_t(kTestWidth) * kTestHeight);
        }
        const std::vector<Pixel> kept = ReadTestSurface();
        EXPECT_EQ(CountDifferent(drawnAsUsual(), kept), 0);
        frame(); // back to the kept frame, drawn whole once
    }

    // A camera moving every frame soon draws straight to the screen: the copy would only add to it.
    for (int i = 1; i <= 3; ++i)
    {
        camera.GetGameObject().GetTransform().SetPosition(Vector3f(0.05f * float(i), 0.1f, -10));
        stats = frame();
    }
    EXPECT_FALSE(stats.kept);
    const std::vector<Pixel> moving = ReadTestSurface();
    EXPECT_EQ(CountDifferent(drawnAsUsual(), moving), 0);
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(0.3f, 0.1f, -10));
    stats = frame();
    EXPECT_FALSE(stats.kept) << "moving still";
    // Once the camera stops, the frame after the first still one is kept again, drawn whole.
    stats = frame();
    EXPECT_FALSE(stats.kept) << "the first still frame";
    stats = frame();
    EXPECT_TRUE(stats.kept);
    EXPECT_EQ(stats.redrawnPixels, int64_t(kTestWidth) * kTestHeight);
    stats = frame();
    EXPECT_TRUE(stats.kept);
    EXPECT_EQ(stats.redrawnRects, 0);
    EXPECT_EQ(CountDifferent(ReadTestSurface(), drawnAsUsual()), 0);
}

TEST_F(SpritePixels, AnObjectThatCannotTellWhatItDrawsIsDrawnAgainWhereItLiesAndTheRestStaysKept)
{
    // The sprite shader under another name: the kept frame cannot know what such a material's properties
    // do, so the sprite drawn with it is drawn again every frame, and nothing else is.
    std::string text = ShaderText("Sprites-Default.shader");
    const size_t at = text.find("Sprites/Default");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen("Sprites/Default"), "Tests/Another Sprite");
    Material* other = MaterialFromText(text);
    Sprite* sprite = GreySprite();
    MakeSprite(sprite, SpriteMaterial(), Vector3f(-1, 0, 0), ColorRGBAf(1, 1, 1, 1), 0);
    MakeSprite(sprite, other, Vector3f(1, 0, 0), ColorRGBAf(1, 1, 1, 1), 1);
    Camera& camera = MakeCamera();
    EXPECT_TRUE(DrawKeptFrame(camera).kept);
    const int colorID = FastPropertyName().Init("_Color");
    const struct
    {
        ColorRGBAf tint;
        int r, g;
    } tints[] = {{ColorRGBAf(1, 0, 0, 1), 128, 0}, {ColorRGBAf(0, 1, 0, 1), 0, 128}};
    for (const auto& t : tints)
    {
        other->SetColor(colorID, t.tint);
        const KeptFrameStats stats = DrawKeptFrame(camera);
        EXPECT_TRUE(stats.kept);
        EXPECT_GT(stats.redrawnRects, 0);
        EXPECT_LT(stats.redrawnPixels, int64_t(kTestWidth) * kTestHeight / 2);
        ExpectColor(At(1, 0), t.r, t.g, 0, "the other sprite, tinted");
        ExpectColor(At(-1, 0), 128, 128, 128, "the built-in one");
        const std::vector<Pixel> kept = ReadTestSurface();
        EXPECT_EQ(CountDifferent(DrawnAsUsual(camera), kept), 0);
        DrawKeptFrame(camera); // back to the kept frame, drawn whole once
    }
}

TEST_F(SpritePixels, ASpriteWhoseTintIsClearRedrawsNothingWhereverItGoesUntilItShows)
{
    Material* material = SpriteMaterial();
    Material* clearMaterial = SpriteMaterial();
    clearMaterial->SetColor(FastPropertyName().Init("_Color"), ColorRGBAf(1, 1, 1, 0));
    Sprite* sprite = GreySprite();
    MakeSprite(sprite, material, Vector3f(-0.4f, 0, 0), ColorRGBAf(1, 0.5f, 0.5f, 0.7f), 0);
    MakeSprite(sprite, material, Vector3f(0.3f, 0.2f, 0), ColorRGBAf(0.5f, 1, 0.5f, 0.8f), 2);
    SpriteRenderer& bubble = MakeSprite(sprite, material, Vector3f(0, 0.1f, 0), ColorRGBAf(1, 1, 1, 0), 1);
    SpriteRenderer& glass = MakeSprite(sprite, clearMaterial, Vector3f(0.5f, -0.5f, 0), ColorRGBAf(1, 1, 1, 1), 3);
    Camera& camera = MakeCamera();
    camera.SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
    auto frame = [&] { return DrawKeptFrame(camera); };
    auto drawnAsUsual = [&] { return DrawnAsUsual(camera); };
    struct Change
    {
        const char* what;
        std::function<void()> make;
        bool redraws;
    };
    const Change changes[] = {
        {"a clear sprite moves between the others", [&] { bubble.GetGameObject().GetTransform().SetPosition(Vector3f(-0.3f, -0.2f, 0)); }, false},
        {"a sprite under a clear material moves", [&] { glass.GetGameObject().GetTransform().SetPosition(Vector3f(-0.6f, 0.4f, 0)); }, false},
        {"a clear sprite comes", [&] { MakeSprite(sprite, material, Vector3f(0.2f, 0.6f, 0), ColorRGBAf(1, 0, 0, 0), 4); }, false},
        {"a clear sprite goes", [&] { bubble.SetEnabled(false); }, false},
        {"it shows again, seen", [&] {
             bubble.SetEnabled(true);
             bubble.SetColor(ColorRGBAf(1, 1, 1, 0.5f));
         }, true},
        {"it fades out where it was seen", [&] { bubble.SetColor(ColorRGBAf(1, 1, 1, 0)); }, true},
    };
    frame();
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        EXPECT_TRUE(frame().kept) << "kept before the change";
        change.make();
        const KeptFrameStats stats = frame();
        EXPECT_TRUE(stats.kept);
        EXPECT_EQ(stats.redrawnRects > 0, change.redraws);
        const std::vector<Pixel> kept = ReadTestSurface();
        EXPECT_EQ(CountDifferent(drawnAsUsual(), kept), 0);
        frame(); // back to the kept frame, drawn whole once
    }
}

TEST_F(SpritePixels, SpritesMadeAndDestroyedAmongStillOnesRedrawOnlyWhereTheyCameAndWent)
{
    // As sparkles do on a held screen: every frame the oldest small sprite goes from among the still
    // ones and a new one comes at the end of the list; the still ones, half-transparent and overlapping,
    // are drawn again only where a sparkle came or went.
    Material* material = SpriteMaterial();
    Sprite* sprite = GreySprite();
    std::deque<GameObject*> sparkles;
    int placed = 0;
    auto sparkle = [&] {
        const float x = -1.7f + 0.43f * float(placed % 8), y = -1.6f + 0.67f * float(placed % 5);
        ++placed;
        SpriteRenderer& renderer = MakeSprite(sprite, material, Vector3f(x, y, 0), ColorRGBAf(1, 1, 0.4f, 0.7f), 5);
        renderer.GetGameObject().GetTransform().SetLocalScale(Vector3f(0.25f, 0.25f, 1));
        sparkles.push_back(&renderer.GetGameObject());
    };
    std::vector<SpriteRenderer*> still;
    for (int i = 0; i < 24; ++i)
    {
        still.push_back(&MakeSprite(sprite, material, Vector3f(-1.5f + 0.6f * float(i % 6), -1.5f + 0.8f * float(i / 6), 0),
                                    ColorRGBAf(0.4f + 0.02f * float(i), 0.6f, 0.9f - 0.02f * float(i), 0.5f), i % 3));
        if (i % 4 == 3)
            sparkle();
    }
    Camera& camera = MakeCamera();
    camera.SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
    EXPECT_TRUE(DrawKeptFrame(camera).kept);
    for (int step = 0; step < 12; ++step)
    {
        SCOPED_TRACE(step);
        DestroyObjectImmediate(sparkles.front());
        sparkles.pop_front();
        sparkle();
        if (step == 6)
            sparkle(); // the list grows by one
        if (step == 9)
            still[13]->SetColor(ColorRGBAf(1, 0.3f, 0.3f, 0.6f)); // a change beside the comings and goings
        const KeptFrameStats stats = DrawKeptFrame(camera);
        EXPECT_TRUE(stats.kept);
        EXPECT_GT(stats.redrawnRects, 0);
        EXPECT_LT(stats.redrawnPixels, int64_t(kTestWidth) * kTestHeight / (step == 9 ? 2 : 6));
    }
    const std::vector<Pixel> kept = ReadTestSurface();
    EXPECT_EQ(CountDifferent(DrawnAsUsual(camera), kept), 0);
}

TEST_F(SpritePixels, AKeptFrameLeavesTheScreensDepthClearedForTheCameraAfterIt)
{
    // The kept camera's sprites, and a later camera that clears nothing drawing a depth-tested cube,
    // seen only where the screen's depth is cleared.
    Material* material = SpriteMaterial();
    MakeSprite(GreySprite(), material, Vector3f(-1, 0, 0), ColorRGBAf(1, 1, 1, 0.5f), 0);
    SpriteRenderer& moved = MakeSprite(GreySprite(), material, Vector3f(1, 1, 0), ColorRGBAf(1, 1, 1, 0.5f), 1);
    Camera& kept = MakeCamera();
    kept.SetCullingMask(~(1u << 9));
    Mesh* mesh = Make<Mesh>();
    FillCube(*mesh);
    GameObject& cube = MakeObject("cube", Vector3f(1, -1, 0));
    cube.SetLayer(9);
    static_cast<MeshFilter*>(AddComponent(cube, ClassID(MeshFilter), nullptr, nullptr))->SetSharedMeshObject(mesh);
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(cube, ClassID(MeshRenderer), nullptr, nullptr));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(MaterialFromText("Shader \"Test/Red\" { SubShader {\n" +
                                               LitPass("Always", "ZTest LEqual", "color = vec4(1.0, 0.0, 0.0, 1.0);") + "} }"),
                          0);
    Camera& after = MakeCamera();
    after.SetCullingMask(1u << 9);
    after.SetClearFlags(Camera::kDontClear);
    after.SetDepth(1);

    const char* frames[] = {"drawn whole", "nothing changed", "a sprite moved"};
    for (const char* what : frames)
    {
        SCOPED_TRACE(what);
        if (what == frames[2])
            moved.GetGameObject().GetTransform().SetPosition(Vector3f(1.2f, 1, 0));
        // What drew before the kept camera left the screen's depth at the nearest.
        RenderTexture::SetActive(nullptr);
        const float black[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearDepth | kGfxClearStencil, black, 0.0f, 0);
        EXPECT_TRUE(DrawKeptFrame(kept).kept);
        const Pixel p = At(1, -1);
        EXPECT_EQ(p.r, 255) << "the cube is drawn";
        EXPECT_EQ(p.g + p.b, 0);
    }
}

TEST_F(SpritePixels, ACameraMovedByWholePixelsMovesTheKeptPictureAndRedrawsWhatCameIntoView)
{
    // A picture of `size` texels square and the given alpha (`rim` on its outer texels), a colour ramp,
    // point sampled, and its sprite at `perUnit`.
    auto picture = [&](int size, float alpha, float perUnit, SpriteMeshType mesh, float rim = -1) {
        Texture2D* texture = Make<Texture2D>();
        texture->InitTexture(size, size, RGBA32, 0, 1);
        std::vector<ColorRGBAf> texels(size_t(size * size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                texels[size_t(y * size + x)] = ColorRGBAf(float(x) / float(size - 1), float(y) / float(size - 1), 0.4f,
                                                          rim >= 0 && (x % (size - 1) == 0 || y % (size - 1) == 0) ? rim : alpha);
        texture->SetPixels(0, 0, size, size, size * size, texels.data());
        texture->GetSettings().m_FilterMode = 0;
        texture->Apply(false, false);
        Sprite* sprite = Make<Sprite>();
        sprite->Initialize(texture, Rectf(0, 0, float(size), float(size)), Vector2f(0.5f, 0.5f), perUnit, 0, mesh,
                           Vector4f(0, 0, 0, 0));
        sprite->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return sprite;
    };
    UseEngineClearShader();
    Material* material = SpriteMaterial();
    // Back to front: a ramp of blocks over the whole view that moves with the camera, opaque tiles over
    // the lower part of the world whose half-transparent rims let it show between them, half-transparent
    // sprites on them and one beside them.
    Camera& camera = MakeCamera();
    camera.SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
    Transform& ground = MakeSprite(picture(4, 1, 1, kSpriteMeshTypeFullRect), material, Vector3f(0, 0, 5), ColorRGBAf(1, 1, 1, 1), 0)
                            .GetGameObject()
                            .GetTransform();
    // Tiles of 4/3 units, their texels two thirds of a pixel: no pixel's centre samples a texel's edge.
    Sprite* tile = picture(32, 1, 24, kSpriteMeshTypeTight, 0.5f);
    ASSERT_FALSE(tile->GetRenderData().opaqueIndices.empty());
    for (int y = -3; y < 1; ++y)
        for (int x = -3; x < 3; ++x)
            MakeSprite(tile, material, Vector3f((float(x) + 0.5f) * 4 / 3, (float(y) + 0.5f) * 4 / 3 + 0.5f, 1), ColorRGBAf(1, 1, 1, 1), 0);
    Sprite* glass = picture(16, 0.5f, 16, kSpriteMeshTypeFullRect);
    MakeSprite(glass, material, Vector3f(-0.7f, -0.4f, 0), ColorRGBAf(1, 0.5f, 0.5f, 1), 0);
    MakeSprite(glass, material, Vector3f(0.8f, 1.6f, 0), ColorRGBAf(0.5f, 1, 0.5f, 1), 0);
    Transform& walker = MakeSprite(glass, material, Vector3f(0.2f, -1.2f, -1), ColorRGBAf(0.5f, 0.5f, 1, 1), 0).GetGameObject().GetTransform();
    auto place = [&](float x, float y) {
        camera.GetGameObject().GetTransform().SetPosition(Vector3f(x, y, -10));
        ground.SetPosition(Vector3f(x, y, 5));
    };
    auto frame = [&] { return DrawKeptFrame(camera); };
    auto drawnAsUsual = [&] { return DrawnAsUsual(camera); };
    const int64_t whole = int64_t(kTestWidth) * kTestHeight;
    struct Move
    {
        const char* what;
        int dx, dy;        // pixels the camera moves
        float walk;        // how far the walker moves along x meanwhile
        bool scrolls;
    };
    const Move moves[] = {
        {"three pixels right", 3, 0, 0, true},
        {"two pixels down", 0, -2, 0, true},
        {"a pixel up and left, a sprite walking", -1, 1, 0.3f, true},
        {"eleven pixels left", -11, 0, 0, true},
        {"a third of a pixel", 0, 0, 0, false},
    };
    float x = 0, y = 0;
    for (const Move& move : moves)
    {
        SCOPED_TRACE(move.what);
        place(x, y);
        frame();
        EXPECT_TRUE(frame().kept) << "kept where it starts";
        x += float(move.dx) / 16.0f + (move.scrolls ? 0.0f : 1.0f / 48.0f);
        y += float(move.dy) / 16.0f;
        place(x, y);
        walker.SetPosition(walker.GetPosition() + Vector3f(move.walk, 0, 0));
        const KeptFrameStats stats = frame();
        EXPECT_TRUE(stats.kept);
        EXPECT_EQ(stats.scrolled, move.scrolls);
        if (move.scrolls)
        {
            EXPECT_GT(stats.redrawnPixels, 0);
            EXPECT_LT(stats.redrawnPixels, whole * 3 / 4) << "the tiles' insides hide the ground under them";
        }
        const std::vector<Pixel> kept = ReadTestSurface();
        EXPECT_EQ(CountDifferent(drawnAsUsual(), kept), 0);
    }

    // Moves in a row, the sprite walking now and then: the kept pixels stay where they lie in the
    // texture while the screen's origin in it wraps round, across both edges and both ways.
    struct Step
    {
        int dx, dy;
        float walk;
    };
    const Step steps[] = {{9, -3, 0}, {6, 5, 0.2f}, {-7, 4, 0}, {-6, -7, 0}, {5, -3, 0}, {-10, 6, 0}, {9, -2, -0.2f}, {-8, 3, 0.1f}};
    struct Shown
    {
        float x, y;
        Vector3f walker;
        std::vector<Pixel> pixels;
    };
    std::vector<Shown> shown;
    place(x, y);
    frame();
    EXPECT_TRUE(frame().kept);
    for (const Step& step : steps)
    {
        x += float(step.dx) / 16.0f;
        y += float(step.dy) / 16.0f;
        place(x, y);
        walker.SetPosition(walker.GetPosition() + Vector3f(step.walk, 0, 0));
        const KeptFrameStats stats = frame();
        EXPECT_TRUE(stats.kept);
        EXPECT_TRUE(stats.scrolled) << "step " << shown.size();
        shown.push_back({x, y, walker.GetPosition(), ReadTestSurface()});
    }
    for (const Shown& s : shown)
    {
        SCOPED_TRACE(testing::Message() << "at " << s.x << ", " << s.y);
        place(s.x, s.y);
        walker.SetPosition(s.walker);
        EXPECT_EQ(CountDifferent(drawnAsUsual(), s.pixels), 0);
    }
}

TEST_F(SpritePixels, OpaqueInsidesDrawnFirstInTheDepthBufferLeaveEveryPixelAsItWas)
{
    // A 32 x 32 picture, bilinear: a colour ramp, opaque inside a disc of radius 12 with a half-transparent
    // rim to 14 (or opaque everywhere), and the tight sprite of it at 16 pixels a unit.
    auto rampSprite = [&](bool disc) {
        Texture2D* texture = Make<Texture2D>();
        texture->InitTexture(32, 32, RGBA32, 0, 1);
        std::vector<ColorRGBAf> texels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const float d = std::sqrt(float((x - 16) * (x - 16) + (y - 16) * (y - 16)));
                const float a = !disc || d < 12 ? 1.0f : d < 14 ? 0.5f : 0.0f;
                texels[size_t(y * 32 + x)] = ColorRGBAf(float(x) / 31.0f, float(y) / 31.0f, 0.5f, a);
            }
        texture->SetPixels(0, 0, 32, 32, 32 * 32, texels.data());
        texture->GetSettings().m_FilterMode = 1;
        texture->Apply(false, false);
        Sprite* sprite = Make<Sprite>();
        sprite->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 16, 0, kSpriteMeshTypeTight,
                           Vector4f(0, 0, 0, 0));
        sprite->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return sprite;
    };
    UseEngineClearShader();
    Material* material = SpriteMaterial();
    Sprite* ground = rampSprite(false);
    Sprite* disc = rampSprite(true);
    ASSERT_FALSE(disc->GetRenderData().opaqueIndices.empty());
    ASSERT_FALSE(ground->GetRenderData().opaqueIndices.empty());
    // Back to front: the ground over the whole view, discs plain, tinted, half transparent (no cover of
    // its own, hidden where the next covers it), turned and scaled, and one more on top.
    MakeSprite(ground, material, Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 0).GetGameObject().GetTransform().SetLocalScale(Vector3f(2, 2, 1));
    MakeSprite(disc, material, Vector3f(-0.6f, 0.3f, 0), ColorRGBAf(1, 1, 1, 1), 1);
    MakeSprite(disc, material, Vector3f(0.5f, -0.4f, 0.5f), ColorRGBAf(1, 0.6f, 0.3f, 1), 2);
    MakeSprite(disc, material, Vector3f(0.2f, 0.5f, 0), ColorRGBAf(1, 1, 1, 0.5f), 3);
    Transform& turned = MakeSprite(disc, material, Vector3f(0.1f, 0.1f, -0.5f), ColorRGBAf(1, 1, 1, 1), 4).GetGameObject().GetTransform();
    turned.SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 0.52f)));
    turned.SetLocalScale(Vector3f(1.3f, 1.1f, 1));
    SpriteRenderer& top = MakeSprite(disc, material, Vector3f(-0.9f, -0.8f, 0), ColorRGBAf(1, 1, 1, 1), 5);
    Camera& camera = MakeCamera();
    auto frame = [&](int clearFlags, int& triangles) {
        camera.SetClearFlags(clearFlags);
        Renderer::UpdatePendingRenderers();
        device->ResetFrameStats();
        GetRenderManager().RenderCameras();
        triangles = device->GetFrameStats().GetDraw().triangles;
        return ReadTestSurface();
    };
    // A camera clearing for a skybox it does not have draws the same picture with neither the cover nor
    // the kept frame.
    auto compare = [&](const char* what, bool covers = true) {
        SCOPED_TRACE(what);
        int covered = 0, plain = 0;
        const std::vector<Pixel> withCover = frame(Camera::kSolidColor, covered);
        const std::vector<Pixel> without = frame(Camera::kSkybox, plain);
        EXPECT_EQ(CountDifferent(withCover, without), 0);
        EXPECT_EQ(covers, covered > plain) << "whether a cover was drawn";
    };
    compare("kept frame drawn whole");
    int triangles = 0;
    frame(Camera::kSolidColor, triangles);
    top.GetGameObject().GetTransform().SetPosition(Vector3f(-0.85f, -0.75f, 0));
    // A held frame redraws the rectangle where the disc moved without a cover.
    compare("kept frame, the rectangle where a disc moved", false);
    // A camera moving every frame draws straight to the screen.
    for (int i = 1; i <= 4; ++i)
    {
        camera.GetGameObject().GetTransform().SetPosition(Vector3f(0.03f * float(i), 0.02f, -10));
        frame(Camera::kSolidColor, triangles);
    }
    EXPECT_FALSE(GetKeptFrameStats(camera.GetRenderLoop()).kept);
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(0.11f, 0.05f, -10));
    compare("straight to the screen");
    // Pixels changed after the inside was found: the disc's middle half transparent. Its inside no longer
    // holds and is not used (nor is the ground's, which has nothing behind it).
    Texture2D* discTexture = disc->GetRenderData().texture;
    std::vector<ColorRGBAf> middle(16 * 16, ColorRGBAf(0.2f, 0.9f, 0.4f, 0.5f));
    discTexture->SetPixels(8, 8, 16, 16, 16 * 16, middle.data());
    discTexture->Apply(false, false);
    compare("the disc's pixels changed", false);
}

// A sprite written byte by byte as sprite files lay it out loads, writes back the same bytes and draws
// as the sprite it was made from. Its opaque inside is not in the file: it comes from the texture's
// pixels while they are kept, and without them the sprite draws the same with none.
TEST_F(SpritePixels, ASpriteStoredAsFilesLayItOutLoadsAndDrawsWithAndWithoutAnInside)
{
    auto discTexture = [&] {
        Texture2D* texture = Make<Texture2D>();
        texture->InitTexture(32, 32, RGBA32, 0, 1);
        std::vector<ColorRGBAf> texels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const float d = std::sqrt(float((x - 16) * (x - 16) + (y - 16) * (y - 16)));
                texels[size_t(y * 32 + x)] = ColorRGBAf(float(x) / 31.0f, 0.4f, float(y) / 31.0f, d < 12 ? 1.0f : d < 14 ? 0.5f : 0.0f);
            }
        texture->SetPixels(0, 0, 32, 32, 32 * 32, texels.data());
        texture->GetSettings().m_FilterMode = 1;
        texture->Apply(false, false);
        return texture;
    };
    Texture2D* kept = discTexture();
    Texture2D* given = discTexture();
    given->SetIsReadable(false);
    given->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    ASSERT_EQ(given->GetRawImageData(), nullptr) << "an unreadable texture gives its pixels up once uploaded";
    Sprite* laidOut = Make<Sprite>();
    laidOut->Initialize(kept, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 16, 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0));
    laidOut->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    const SpriteRenderData& rd = laidOut->GetRenderData();
    ASSERT_FALSE(rd.opaqueIndices.empty());

    // The record: the name, the rectangle, offset, border, pixels per unit and extrusion, then the render
    // data (texture, vertex positions, 16-bit indices padded to 4, texture rectangle and its offset,
    // settings, UV transform).
    auto stored = [&](Texture2D* texture) {
        std::vector<uint8_t> bytes;
        auto word = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(v >> (8 * i)));
        };
        auto real = [&](float v) {
            uint32_t u;
            std::memcpy(&u, &v, 4);
            word(u);
        };
        auto pad = [&] {
            while (bytes.size() % 4 != 0)
                bytes.push_back(0);
        };
        word(4);
        bytes.insert(bytes.end(), {'D', 'i', 's', 'c'});
        for (float v : {0.0f, 0.0f, 32.0f, 32.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 16.0f})
            real(v);
        word(0);
        word(uint32_t(texture->GetInstanceID()));
        word(0);
        word(uint32_t(rd.vertices.size()));
        for (const SpriteVertex& v : rd.vertices)
            for (float c : {v.pos.x, v.pos.y, v.pos.z})
                real(c);
        word(uint32_t(rd.indices.size()));
        for (uint16_t i : rd.indices)
            bytes.insert(bytes.end(), {uint8_t(i), uint8_t(i >> 8)});
        pad();
        for (float v : {rd.textureRect.x, rd.textureRect.y, rd.textureRect.width, rd.textureRect.height,
                        rd.textureRectOffset.x, rd.textureRectOffset.y})
            real(v);
        word(rd.settingsRaw);
        for (float v : {rd.uvTransform.x, rd.uvTransform.y, rd.uvTransform.z, rd.uvTransform.w})
            real(v);
        return bytes;
    };
    auto load = [&](Texture2D* texture) {
        const std::vector<uint8_t> bytes = stored(texture);
        Sprite* sprite = Make<Sprite>();
        EXPECT_EQ(ReadObjectBytes(*sprite, bytes), bytes.size());
        sprite->AwakeFromLoad(kAwakeFromLoadQueue);
        EXPECT_EQ(WriteObjectBytes(*sprite), bytes);
        EXPECT_EQ(sprite->GetRenderData().indices, rd.indices);
        return sprite;
    };
    Sprite* loaded = load(kept);
    Sprite* blind = load(given);
    EXPECT_EQ(loaded->GetRenderData().opaqueIndices, rd.opaqueIndices);
    ASSERT_EQ(loaded->GetRenderData().opaqueVertices.size(), rd.opaqueVertices.size());
    for (size_t i = 0; i < rd.opaqueVertices.size(); ++i)
        EXPECT_EQ(loaded->GetRenderData().opaqueVertices[i].pos, rd.opaqueVertices[i].pos) << i;
    EXPECT_TRUE(blind->GetRenderData().opaqueIndices.empty());

    Material* material = SpriteMaterial();
    MakeSprite(GreySprite(), material, Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 0).GetGameObject().GetTransform().SetLocalScale(Vector3f(4, 4, 1));
    SpriteRenderer& disc = MakeSprite(laidOut, material, Vector3f(0.2f, -0.1f, 0), ColorRGBAf(1, 1, 1, 1), 1);
    MakeCamera();
    auto draw = [&](Sprite* sprite) {
        disc.SetSprite(sprite);
        Renderer::UpdatePendingRenderers();
        GetRenderManager().RenderCameras();
        return ReadTestSurface();
    };
    const std::vector<Pixel> expected = draw(laidOut);
    BaseRenderer::OpaqueCover cover;
    EXPECT_EQ(CountDifferent(draw(loaded), expected), 0);
    EXPECT_TRUE(disc.GetOpaqueCover(cover)) << "drawn with its inside";
    EXPECT_EQ(CountDifferent(draw(blind), expected), 0);
    EXPECT_FALSE(disc.GetOpaqueCover(cover)) << "drawn without one";
    EXPECT_NE(At(0.2f, -0.1f).r, 0) << "the disc is there";
}

// Tiles opaque to their edges, laid side by side over a ground that moves with the camera and differs in
// every row: a move up or down shows no ground between them, so only the rows that came into view are
// drawn again, and the picture is the one a full draw shows.
TEST_F(SpritePixels, TilesOpaqueToTheirEdgesHideTheGroundBetweenThemWhenTheCameraMovesUp)
{
    auto picture = [&](int size, float perUnit, SpriteMeshType mesh, int wrap) {
        Texture2D* texture = Make<Texture2D>();
        texture->InitTexture(size, size, RGBA32, 0, 1);
        std::vector<ColorRGBAf> texels(size_t(size * size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                texels[size_t(y * size + x)] = ColorRGBAf(float(x) / float(size - 1), float(y) / float(size - 1), 0.4f, 1);
        texture->SetPixels(0, 0, size, size, size * size, texels.data());
        texture->GetSettings().m_WrapMode = wrap;
        texture->Apply(false, false);
        Sprite* sprite = Make<Sprite>();
        sprite->Initialize(texture, Rectf(0, 0, float(size), float(size)), Vector2f(0.5f, 0.5f), perUnit, 0, mesh,
                           Vector4f(0, 0, 0, 0));
        sprite->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return sprite;
    };
    UseEngineClearShader();
    Material* material = SpriteMaterial();
    Camera& camera = MakeCamera();
    camera.SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
    // the ground: a texel a pixel, every row another colour
    Transform& ground = MakeSprite(picture(64, 16, kSpriteMeshTypeFullRect, 1), material, Vector3f(0, 0, 5),
                                   ColorRGBAf(1, 1, 1, 1), 0)
                            .GetGameObject()
                            .GetTransform();
    // Three by three tiles of 4/3 units over the whole view, their edges between pixels' centres.
    Sprite* tile = picture(32, 24, kSpriteMeshTypeTight, 1);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            MakeSprite(tile, material, Vector3f(float(x) * 4 / 3, float(y) * 4 / 3, 1), ColorRGBAf(1, 1, 1, 1), 0);
    auto place = [&](float y) {
        camera.GetGameObject().GetTransform().SetPosition(Vector3f(0, y, -10));
        ground.SetPosition(Vector3f(0, y, 5));
    };
    place(0);
    DrawKeptFrame(camera);
    EXPECT_TRUE(DrawKeptFrame(camera).kept);
    for (const int dy : {-2, -3, 4})
    {
        SCOPED_TRACE(dy);
        place(float(dy) / 16.0f);
        const KeptFrameStats stats = DrawKeptFrame(camera);
        EXPECT_TRUE(stats.kept);
        EXPECT_TRUE(stats.scrolled);
        EXPECT_LE(stats.redrawnPixels, int64_t(kTestWidth) * 8) << "a row of cells where the ground came into view";
        const std::vector<Pixel> kept = ReadTestSurface();
        EXPECT_EQ(CountDifferent(DrawnAsUsual(camera), kept), 0);
        place(0);
        DrawKeptFrame(camera);
    }
}

TEST_F(SpritePixels, CountedOverdrawIsEachSpritesPixelsAndAKeptFramesRedrawAndCopy)
{
    // One unit is 16 pixels: [24, 40) and [32, 48) across overlap in 8 columns; the third reaches past the
    // right edge, 12 of its 16 columns on the screen.
    Material* material = SpriteMaterial();
    Sprite* sprite = GreySprite();
    const ColorRGBAf white(1, 1, 1, 1);
    MakeSprite(sprite, material, Vector3f(0, 0, 0), white, 0);
    MakeSprite(sprite, material, Vector3f(0.5f, 0, 0), white, 1);
    MakeSprite(sprite, material, Vector3f(1.75f, 0.25f, 0), white, 2);
    Camera& camera = MakeCamera();
    // A camera clearing for a skybox it does not have draws straight to the screen; one clearing to a
    // colour keeps its frame.
    auto frame = [&](bool kept) {
        camera.SetClearFlags(kept ? Camera::kSolidColor : Camera::kSkybox);
        Renderer::UpdatePendingRenderers();
        GetRenderManager().RenderCameras();
        EXPECT_EQ(GetKeptFrameStats(camera.GetRenderLoop()).kept, kept);
        FinishOverdrawFrame();
        return GetLastOverdrawFrame();
    };
    frame(false);
    const std::vector<Pixel> uncounted = ReadTestSurface();
    ASSERT_TRUE(StartCountingOverdraw());

    constexpr uint32_t kScreen = kTestWidth * kTestHeight, kSprites = 256 + 256 + 192, kOverlap = 128;
    const struct
    {
        const char* what;
        bool kept;
        uint64_t fragments;
        uint32_t once, twice, thrice;
    } cases[] = {
        {"drawn straight", false, kSprites, kSprites - 2 * kOverlap, kOverlap, 0},
        {"kept, drawn whole and copied", true, kSprites + kScreen, kScreen - kSprites + kOverlap,
         kSprites - 2 * kOverlap, kOverlap},
        {"kept and still: the copy alone", true, kScreen, kScreen, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const OverdrawFigures figures = frame(c.kept);
        EXPECT_EQ(figures.fragments, c.fragments);
        EXPECT_EQ(figures.pixelsDrawn[1], c.once);
        EXPECT_EQ(figures.pixelsDrawn[2], c.twice);
        EXPECT_EQ(figures.pixelsDrawn[3], c.thrice);
        EXPECT_EQ(CountDifferent(ReadTestSurface(), uncounted), 0) << "counting changes no pixel";
    }
    StopCountingOverdraw();
}
} // namespace RenderLoopSpritePixelTests
