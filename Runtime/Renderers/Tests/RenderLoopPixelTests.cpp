#include <gtest/gtest.h>

#include "Platform/EGL/GLFunctions.h"
#include "Platform/EGL/OverdrawCounter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Camera/KeptFrame.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/Testing/TexelFetch.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/Testing/LightVolumeResources.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// What the camera drew into its target, kept by the loop below.
std::vector<Pixel> gDrawnPicture;

// Scenes drawn by real cameras through the render loop on the headless OpenGL ES 3 context.
class LoopPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartRenderersTests();
        device = EnsureGLES30Device();
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        SetGfxDevice(device);
        device->InvalidateState();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
        Renderer::UpdatePendingRenderers();
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        SetGlobalFogMode(0);
        LogCapture quiet;
        for (InstanceID id : made)
            if (Object* object = Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
        GetRenderManager().SetCurrentCamera(nullptr);
        Renderer::UpdatePendingRenderers();
    }
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(object);
        made.push_back(object->GetInstanceID());
        return object;
    }
    GameObject& MakeObject(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
        gameObject.GetTransform().SetPosition(position);
        made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    Material* MaterialFromText(const std::string& text)
    {
        Shader* shader = Make<Shader>();
        shader->SetScriptText(EngineString(text.c_str()));
        EXPECT_TRUE(shader->IsSupported());
        Material* material = Material::CreateMaterial(*shader, 0);
        made.push_back(material->GetInstanceID());
        return material;
    }
    // The built-in sprite material, made from the built-in shader's text.
    Material* SpriteMaterial()
    {
        std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/Sprites-Default.shader", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return MaterialFromText(text.str());
    }
    // A 4x4 texture of one grey, point sampled, and a one-unit sprite of it with its pivot at the centre.
    Sprite* GreySprite()
    {
        Texture2D* texture = Make<Texture2D>();
        texture->InitTexture(4, 4, RGBA32, 0, 1);
        std::vector<ColorRGBAf> texels(16, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        texture->SetPixels(0, 0, 4, 4, 16, texels.data());
        texture->GetSettings().m_FilterMode = 0;
        texture->Apply(false, false);
        Sprite* sprite = Make<Sprite>();
        sprite->Initialize(texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 4, 0, kSpriteMeshTypeFullRect,
                           Vector4f(0, 0, 0, 0));
        return sprite;
    }
    SpriteRenderer& MakeSprite(Sprite* sprite, Material* material, const Vector3f& position, const ColorRGBAf& tint,
                               int order)
    {
        GameObject& gameObject = MakeObject("sprite", position);
        auto* renderer = static_cast<SpriteRenderer*>(AddComponent(gameObject, ClassID(SpriteRenderer), nullptr, nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->SetSprite(sprite);
        renderer->SetColor(tint);
        renderer->SetSortingOrder(int16_t(order));
        return *renderer;
    }
    // An orthographic camera looking along +z, 4 units tall over the 64 pixels, clearing to black.
    Camera& MakeCamera()
    {
        GameObject& gameObject = MakeObject("camera", Vector3f(0, 0, -10));
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(2.0f);
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return *camera;
    }
    // Pixel of a world point on the plane z = 0: 16 pixels per unit, origin at the centre.
    static Pixel At(float x, float y) { return ReadTestPixel(int(32 + 16 * x), int(32 + 16 * y)); }

    GfxDeviceGLES30* device = nullptr;
    std::vector<InstanceID> made;
};

class SpritePixels : public LoopPixels
{
};

void ExpectColor(const Pixel& p, int r, int g, int b, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(p.r, r, 2);
    EXPECT_NEAR(p.g, g, 2);
    EXPECT_NEAR(p.b, b, 2);
}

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

// The whole test surface, row by row.
std::vector<Pixel> ReadTestSurface()
{
    std::vector<Pixel> pixels;
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x)
            pixels.push_back(ReadTestPixel(x, y));
    return pixels;
}

int CountDifferent(const std::vector<Pixel>& a, const std::vector<Pixel>& b)
{
    int different = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        different += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b;
    return different;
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
    auto frame = [&] {
        Renderer::UpdatePendingRenderers();
        GetRenderManager().RenderCameras();
        return GetKeptFrameStats(camera.GetRenderLoop());
    };
    // The same scene drawn as usual: a camera clearing for a skybox it does not have draws the same
    // picture without keeping it.
    auto drawnAsUsual = [&] {
        camera.SetClearFlags(Camera::kSkybox);
        const KeptFrameStats stats = frame();
        EXPECT_FALSE(stats.kept);
        std::vector<Pixel> pixels = ReadTestSurface();
        camera.SetClearFlags(Camera::kSolidColor);
        return pixels;
    };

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
    // The cover is drawn with the engine's clear shader.
    std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/Internal-Clear.shader", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    Shader* clear = Make<Shader>();
    clear->SetScriptText(EngineString(text.str().c_str()));
    Shader::SetBuiltinShaders(nullptr, clear);
    struct Forget
    {
        ~Forget() { Shader::SetBuiltinShaders(nullptr, nullptr); }
    } forget;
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
    compare("kept frame, the rectangle where a disc moved");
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
    Sprite* made = Make<Sprite>();
    made->Initialize(kept, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 16, 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0));
    made->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    const SpriteRenderData& rd = made->GetRenderData();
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
    SpriteRenderer& disc = MakeSprite(made, material, Vector3f(0.2f, -0.1f, 0), ColorRGBAf(1, 1, 1, 1), 1);
    MakeCamera();
    auto draw = [&](Sprite* sprite) {
        disc.SetSprite(sprite);
        Renderer::UpdatePendingRenderers();
        GetRenderManager().RenderCameras();
        return ReadTestSurface();
    };
    const std::vector<Pixel> expected = draw(made);
    BaseRenderer::OpaqueCover cover;
    EXPECT_EQ(CountDifferent(draw(loaded), expected), 0);
    EXPECT_TRUE(disc.GetOpaqueCover(cover)) << "drawn with its inside";
    EXPECT_EQ(CountDifferent(draw(blind), expected), 0);
    EXPECT_FALSE(disc.GetOpaqueCover(cover)) << "drawn without one";
    EXPECT_NE(At(0.2f, -0.1f).r, 0) << "the disc is there";
}
} // namespace

namespace
{
// A pass of the lit test shader: the vertex colour is computed per vertex from a world normal.
std::string LitPass(const char* tags, const char* state, const char* lighting)
{
    return std::string("Pass { Tags { \"LightMode\" = \"") + tags + "\" } Cull Off " + state +
           "\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nin mediump vec3 _glesNormal;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
           "uniform highp vec4 _WorldSpaceLightPos0;\nuniform lowp vec4 _LightColor0;\n"
           "uniform lowp vec4 glstate_lightmodel_ambient;\nout lowp vec4 color;\n"
           "void main() {\n gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           " highp vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);\n"
           " highp vec3 p = (_Object2World * _glesVertex).xyz;\n"
           " highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - p * _WorldSpaceLightPos0.w);\n " +
           lighting +
           "\n}\n#endif\n#ifdef FRAGMENT\nin lowp vec4 color;\nout lowp vec4 _glesFragColor;\n"
           "void main() { _glesFragColor = color; }\n#endif\n\"\n} } }\n";
}

const std::string kLitShader =
    "Shader \"Test/ForwardLit\" { SubShader {\n" +
    LitPass("FORWARDBASE", "",
            "color = vec4(glstate_lightmodel_ambient.rgb + max(dot(n, l), 0.0) * _LightColor0.rgb, 1.0);") +
    LitPass("FORWARDADD", "ZWrite Off ZTest LEqual Blend One One",
            "color = vec4(max(dot(n, l), 0.0) * _LightColor0.rgb, 1.0);") +
    "} }";

// A unit cube with a normal per face (4 vertices a face).
void FillCube(Mesh& mesh)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3f& n : axes)
    {
        // Two directions across the face.
        const Vector3f u = n.y != 0 ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
        const Vector3f v = Cross(n, u);
        const uint16_t base = uint16_t(positions.size());
        for (int c = 0; c < 4; ++c)
        {
            const float su = (c == 0 || c == 3) ? -0.5f : 0.5f;
            const float sv = c < 2 ? -0.5f : 0.5f;
            positions.push_back(n * 0.5f + u * su + v * sv);
            normals.push_back(n);
        }
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                       uint16_t(base + 3)});
    }
    mesh.SetVertices(positions.data(), uint32_t(positions.size()));
    mesh.SetNormals(normals.data(), uint32_t(normals.size()));
    mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
}

class ForwardPixels : public LoopPixels
{
protected:
    void SetUp() override
    {
        LoopPixels::SetUp();
        if (device == nullptr)
            return;
        // Four pixel lights at most; the scene's ambient is black.
        quality = Make<QualitySettings>();
        quality->Reset();
        quality->m_QualitySettings[size_t(quality->GetCurrentIndex())].pixelLightCount = 4;
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        settings = Make<RenderSettings>();
        settings->Reset();
        settings->m_AmbientLight = ColorRGBAf(0, 0, 0, 1);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        settings->ApplyFogParams();
    }
    MeshRenderer& MakeMeshRenderer(Material* material, const Vector3f& position, const Vector3f& euler,
                                   float scale = 1.0f)
    {
        Mesh* mesh = Make<Mesh>();
        FillCube(*mesh);
        GameObject& gameObject = MakeObject("cube", position);
        gameObject.GetTransform().SetLocalEulerAngles(euler);
        gameObject.GetTransform().SetLocalScale(Vector3f(scale, scale, scale));
        auto* filter = static_cast<MeshFilter*>(AddComponent(gameObject, ClassID(MeshFilter), nullptr, nullptr));
        filter->SetSharedMeshObject(mesh);
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, ClassID(MeshRenderer), nullptr, nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        return *renderer;
    }
    Light& MakeLight(int type, const Vector3f& position, const Vector3f& euler, const ColorRGBAf& color)
    {
        GameObject& gameObject = MakeObject("light", position);
        gameObject.GetTransform().SetLocalEulerAngles(euler);
        auto* light = static_cast<Light*>(AddComponent(gameObject, Light::kClassID, nullptr, nullptr));
        light->m_Type = type;
        light->m_Range = 6;
        light->m_Color = color;
        light->m_Intensity = 0.5f;
        light->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *light;
    }
    // Renders every camera; returns the device's draw calls of the frame.
    int Render()
    {
        Renderer::UpdatePendingRenderers();
        device->ResetFrameStats();
        GetRenderManager().RenderCameras();
        return device->GetFrameStats().GetDraw().calls;
    }
    Camera& MakePerspectiveCamera()
    {
        GameObject& gameObject = MakeObject("camera", Vector3f(0, 0, -4));
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetFar(100);
        return *camera;
    }

    QualitySettings* quality = nullptr;
    RenderSettings* settings = nullptr;
};

int Brightness(const Pixel& p) { return p.r + p.g + p.b; }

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

TEST_F(ForwardPixels, TheLitFaceIsBrighterAndEachAdditiveLightDrawsOnce)
{
    // Turned 45 degrees about y, the cube shows its -z face on the left and its +x face on the right.
    MakeMeshRenderer(MaterialFromText(kLitShader), Vector3f(0, 0, 0), Vector3f(0, 45, 0));
    MakePerspectiveCamera();
    // The sun shines onto the right face only; it is the base pass's main light.
    MakeLight(kDirectionalLight, Vector3f(0, 0, -5), Vector3f(0, -45, 0), ColorRGBAf(1, 1, 1, 1));
    const int baseDraws = Render();
    const Pixel left = ReadTestPixel(kTestWidth / 2 - 6, kTestHeight / 2);
    const Pixel right = ReadTestPixel(kTestWidth / 2 + 6, kTestHeight / 2);
    EXPECT_GT(Brightness(right), 200);
    EXPECT_EQ(Brightness(left), 0) << "black ambient, no light on the left face";
    EXPECT_EQ(baseDraws, 1);

    // A red point light in front of the left face is an additive light: one more draw, a red left face.
    MakeLight(kPointLight, Vector3f(-2, 0, -2), Vector3f(0, 0, 0), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(Render(), baseDraws + 1);
    const Pixel redLeft = ReadTestPixel(kTestWidth / 2 - 6, kTestHeight / 2);
    EXPECT_GT(redLeft.r, 40);
    EXPECT_EQ(redLeft.g, 0);
    EXPECT_NEAR(Brightness(ReadTestPixel(kTestWidth / 2 + 6, kTestHeight / 2)), Brightness(right), 3)
        << "the point light is behind the plane of the right face";

    // A second, green point light adds its own draw and its own colour.
    MakeLight(kPointLight, Vector3f(-2, 0.5f, -2), Vector3f(0, 0, 0), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(Render(), baseDraws + 2);
    const Pixel both = ReadTestPixel(kTestWidth / 2 - 6, kTestHeight / 2);
    EXPECT_GT(both.r, 40);
    EXPECT_GT(both.g, 40);
}

// The unlit program reads only the per-draw matrix, so its fog variant's parameters hold built-ins alone.
TEST_F(ForwardPixels, FogChangesTheFarObjectAndLeavesTheNearOne)
{
    const std::string unlit = "Shader \"Test/Unlit\" { SubShader { Pass { Cull Off\nProgram \"vp\" { SubProgram "
                              "\"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                              "uniform highp mat4 glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp "
                              "* _glesVertex; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 _glesFragColor;\nvoid main() "
                              "{ _glesFragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n#endif\n\"\n} } } } }";
    Material* blue = MaterialFromText(unlit);
    // A near cube on the left, 1.5 in front of the camera; a large far one on the right, 40 away.
    MakeMeshRenderer(blue, Vector3f(-0.5f, 0, -2), Vector3f(0, 0, 0));
    MakeMeshRenderer(blue, Vector3f(12, 0, 46), Vector3f(0, 0, 0), 20);
    MakePerspectiveCamera();
    Render();
    const int nearX = 16, farX = 48, y = kTestHeight / 2;
    EXPECT_EQ(ReadTestPixel(nearX, y).b, 255);
    EXPECT_EQ(ReadTestPixel(farX, y).b, 255);

    // Linear red fog from 10 to 45 along the view: the far cube turns mostly red, the near one stays blue.
    settings->m_Fog = true;
    settings->m_FogMode = 1;
    settings->m_LinearFogStart = 10;
    settings->m_LinearFogEnd = 45;
    settings->m_FogColor = ColorRGBAf(1, 0, 0, 1);
    settings->ApplyFogParams();
    Render();
    // The render settings' fog reached the device through the loop's passes.
    const GfxFogParams& fog = device->GetFogParams();
    EXPECT_EQ(fog.mode, kFogLinear);
    EXPECT_FLOAT_EQ(fog.start, 10);
    EXPECT_FLOAT_EQ(fog.end, 45);
    EXPECT_FLOAT_EQ(fog.color[0], 1);
    const Pixel nearFog = ReadTestPixel(nearX, y);
    const Pixel farFog = ReadTestPixel(farX, y);
    EXPECT_EQ(nearFog.b, 255);
    EXPECT_EQ(nearFog.r, 0);
    // About a seventh of the way from the fog's end: mostly fog colour.
    EXPECT_NEAR(farFog.r, 219, 12);
    EXPECT_NEAR(farFog.b, 36, 12);
}

TEST_F(ForwardPixels, AGrabPassShowsWhatTheCameraDrewBeforeAndIsReleasedAfterIt)
{
    const std::string vertex = "#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n";
    auto shader = [&](const char* name, const char* tags, const char* before, const std::string& fragment) {
        return std::string("Shader \"") + name + "\" { SubShader { Tags { " + tags + " } " + before +
               "Pass { Cull Off\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n" + vertex +
               "#ifdef FRAGMENT\n" + fragment + "#endif\n\"\n} } } } }";
    };
    Material* blue = MaterialFromText(shader("Test/Blue", "", "", "out lowp vec4 _glesFragColor;\nvoid main() { "
                                                                  "_glesFragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n"));
    // Drawn after the opaque objects: the grabbed picture, mirrored left to right.
    Material* mirror = MaterialFromText(shader(
        "Test/Mirror", "\"Queue\" = \"Transparent\"", "GrabPass { } ",
        "uniform lowp sampler2D _GrabTexture;\nout lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = "
        "texture(_GrabTexture, vec2(1.0 - gl_FragCoord.x / 64.0, gl_FragCoord.y / 64.0)); }\n"));
    MakeMeshRenderer(blue, Vector3f(-0.5f, 0, -2), Vector3f(0, 0, 0));
    MakeMeshRenderer(mirror, Vector3f(0.5f, 0, -2), Vector3f(0, 0, 0));
    MakePerspectiveCamera();
    Render();
    const int y = kTestHeight / 2;
    EXPECT_EQ(ReadTestPixel(16, y).b, 255);
    const Pixel mirrored = ReadTestPixel(kTestWidth - 16, y);
    EXPECT_EQ(mirrored.b, 255) << "the blue cube, grabbed and mirrored";
    EXPECT_EQ(mirrored.r, 0);
    EXPECT_EQ(Pass::GetGrabTexture(-1), nullptr) << "back to the pool once the camera has rendered";
}
} // namespace

namespace
{
RenderTexture* gDepthSeen = nullptr;
RenderTexture* gDepthNormalsSeen = nullptr;
ICameraRenderLoop* gSceneLoop = nullptr;

// The installed loop, noting the depth textures the camera drew before it.
void NoteDepthTextures(Camera& camera, CameraCullRecord& record)
{
    gDepthSeen = camera.GetDepthTexture();
    gDepthNormalsSeen = camera.GetDepthNormalsTexture();
    gSceneLoop->Render(camera, record);
}

std::string ShaderText(const char* file)
{
    std::ifstream in(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The linear depth packed in the depth-normals texture's z and w.
float PackedDepth(const Pixel& p) { return p.b / 255.0f + p.a / (255.0f * 255.0f); }
} // namespace

TEST_F(ForwardPixels, ADepthTextureCameraDrawsTheTaggedObjectsDepthsInOrder)
{
    ScriptMapper* mapper = Make<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    for (const char* file : {"Camera-DepthTexture.shader", "Camera-DepthNormalTexture.shader"})
    {
        Shader* shader = Make<Shader>();
        shader->SetScriptText(EngineString(ShaderText(file).c_str()));
        ASSERT_TRUE(shader->IsSupported()) << file;
        mapper->AddShader(*shader, EngineString(shader->GetName()));
    }
    auto unlit = [](const char* tags) {
        return std::string("Shader \"Test/Unlit\" { SubShader { Tags { ") + tags +
               " } Pass { Cull Off\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef "
               "VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nvoid main() { "
               "gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 "
               "_glesFragColor;\nvoid main() { _glesFragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n#endif\n\"\n} } } } }";
    };
    Material* opaque = MaterialFromText(unlit("\"RenderType\" = \"Opaque\""));
    Material* untagged = MaterialFromText(unlit(""));
    // Near on the left (front face 2.5 away), far on the right (7 away), untagged above the middle.
    MakeMeshRenderer(opaque, Vector3f(-1, 0, -1), Vector3f(0, 0, 0));
    MakeMeshRenderer(opaque, Vector3f(1, 0, 4), Vector3f(0, 0, 0), 2);
    MakeMeshRenderer(untagged, Vector3f(0, 1, -1), Vector3f(0, 0, 0));
    Camera& camera = MakePerspectiveCamera();
    camera.SetDepthTextureMode(3);
    gSceneLoop = &GetICameraRenderLoop();
    SetICameraRenderLoop(CameraRenderLoopOf<&NoteDepthTextures>());
    gDepthSeen = gDepthNormalsSeen = nullptr;
    Render();
    SetICameraRenderLoop(gSceneLoop);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);

    // The scene itself is drawn as before: all three cubes are blue.
    EXPECT_EQ(ReadTestPixel(13, 32).b, 255);
    EXPECT_EQ(ReadTestPixel(32, 50).b, 255);
    EXPECT_EQ(camera.GetDepthTexture(), nullptr) << "given back when the camera's render ended";
    ASSERT_NE(gDepthSeen, nullptr);
    EXPECT_EQ(gDepthSeen->GetColorFormat(), kRTFormatDepth);
    EXPECT_EQ(gDepthSeen->GetWidth(), kTestWidth);
    ASSERT_NE(gDepthNormalsSeen, nullptr);
    RenderTexture::SetActive(gDepthNormalsSeen);
    unsigned char rgba[4][4] = {};
    const int points[4][2] = {{13, 32}, {40, 32}, {32, 50}, {2, 2}};
    for (int i = 0; i < 4; ++i)
        gGL.glReadPixels(points[i][0], points[i][1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba[i]);
    RenderTexture::SetActive(nullptr);
    const auto pixel = [&](int i) { return Pixel{rgba[i][0], rgba[i][1], rgba[i][2], rgba[i][3]}; };
    // Linear depth over the far plane (100): the near face at 2.5, the far one at 7.
    EXPECT_NEAR(PackedDepth(pixel(0)), 0.025f, 0.002f);
    EXPECT_NEAR(PackedDepth(pixel(1)), 0.07f, 0.002f);
    // Faces looking at the camera: the packed normal is the middle of x and y.
    EXPECT_NEAR(pixel(0).r, 128, 2);
    EXPECT_NEAR(pixel(0).g, 128, 2);
    // The untagged cube is left out: its pixels keep the clear colour, as the empty background does.
    for (int i : {2, 3})
    {
        EXPECT_EQ(pixel(i).b, 255) << i;
        EXPECT_EQ(pixel(i).a, 255) << i;
    }
}

namespace
{
// One program of the shadow test shader; the lighting runs per fragment from the world position and
// normal, with the shadow term of the variant's keywords.
std::string ShadowProgram(const char* keywords, const std::string& fragmentDeclarations, const std::string& shade)
{
    return std::string("SubProgram \"gles3 \" { Keywords { ") + keywords +
           " }\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nin mediump vec3 _glesNormal;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
           "uniform highp vec4 zanth_LightShadowBias;\nuniform highp vec4 _LightPositionRange;\n"
           "out highp vec3 worldPos;\nout highp vec3 worldNormal;\n"
           "void main() {\n gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           " worldPos = (_Object2World * _glesVertex).xyz;\n"
           " worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;\n"
           " gl_Position.z += zanth_LightShadowBias.x * mix(1.0, gl_Position.w, zanth_LightShadowBias.y);\n}\n"
           "#endif\n#ifdef FRAGMENT\nin highp vec3 worldPos;\nin highp vec3 worldNormal;\n"
           "uniform highp vec4 _WorldSpaceLightPos0;\nuniform lowp vec4 _LightColor0;\n"
           "uniform highp vec4 _LightShadowData;\nuniform highp mat4 _World2Shadow;\n"
           "uniform highp vec4 _LightPositionRange;\n" +
           fragmentDeclarations +
           "out lowp vec4 _glesFragColor;\nvoid main() {\n"
           " highp vec3 n = normalize(worldNormal);\n"
           " highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w);\n"
           " highp float shadow = 1.0;\n" +
           shade + "\n _glesFragColor = vec4(max(dot(n, l), 0.0) * _LightColor0.rgb * shadow, 1.0);\n}\n#endif\n\"\n}\n";
}

const std::string kNoShadow = "";
const std::string kMapShadow = "uniform highp sampler2DShadow _ShadowMapTexture;\n";
const std::string kSampleMap = " highp vec4 sc = _World2Shadow * vec4(worldPos, 1.0);\n"
                               " shadow = mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, sc));";
const std::string kCubeShadow = "uniform highp samplerCube _ShadowMapTexture;\n";
const std::string kSampleCube =
    " highp vec3 d = worldPos - _LightPositionRange.xyz;\n"
    " highp float stored = dot(texture(_ShadowMapTexture, d), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));\n"
    " shadow = length(d) * _LightPositionRange.w - 0.02 < stored ? 1.0 : _LightShadowData.x;";

std::string ShadowPass(const char* lightMode, const char* state, const std::string& programs)
{
    return std::string("Pass { Tags { \"LightMode\" = \"") + lightMode + "\" } Cull Off " + state +
           "\nProgram \"vp\" {\n" + programs + "} }\n";
}

// Casters write nothing but depth, or for a point light their distance over the range in four bytes.
const std::string kCasterDepth = "out lowp vec4 _glesFragColor;\n";
const std::string kCasterPass =
    ShadowPass("SHADOWCASTER", "",
               ShadowProgram("\"SHADOWS_DEPTH\"", kNoShadow, "") +
                   ShadowProgram("\"SHADOWS_CUBE\"", kNoShadow,
                                 " highp float v = min(length(worldPos - _LightPositionRange.xyz) * "
                                 "_LightPositionRange.w, 0.9999);\n"
                                 " highp vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * v);\n"
                                 " e -= e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);\n"
                                 " _glesFragColor = e; return;"));
const std::string kShadowShader =
    "Shader \"Test/ShadowLit\" { SubShader {\n" +
    ShadowPass("FORWARDBASE", "",
               ShadowProgram("\"SHADOWS_OFF\"", kNoShadow, "") +
                   ShadowProgram("\"SHADOWS_SCREEN\" \"SHADOWS_NATIVE\"", kMapShadow, kSampleMap)) +
    ShadowPass("FORWARDADD", "ZWrite Off ZTest LEqual Blend One One",
               ShadowProgram("\"SHADOWS_OFF\"", kNoShadow, "") +
                   ShadowProgram("\"SHADOWS_DEPTH\" \"SHADOWS_NATIVE\"", kMapShadow, kSampleMap) +
                   ShadowProgram("\"SHADOWS_CUBE\"", kCubeShadow, kSampleCube)) +
    kCasterPass + "} }";

class ShadowPixels : public ForwardPixels
{
protected:
    void SetUp() override
    {
        ForwardPixels::SetUp();
        if (device == nullptr)
            return;
        QualitySetting& level = quality->m_QualitySettings[size_t(quality->GetCurrentIndex())];
        level.shadows = 1;
        level.shadowDistance = 20;
        level.shadowProjection = 0;
        level.shadowResolution = 3;
        material = MaterialFromText(kShadowShader);
        // A floor, and a cube standing above it.
        floorRenderer = &MakeMeshRenderer(material, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        floorRenderer->GetGameObject().GetTransform().SetLocalScale(Vector3f(8, 0.1f, 8));
        cubeRenderer = &MakeMeshRenderer(material, Vector3f(0, 1, 0), Vector3f(0, 0, 0));
        // Looking straight down from above: screen up is +z, screen right +x.
        camera = &MakePerspectiveCamera();
        camera->GetGameObject().GetTransform().SetPosition(Vector3f(0, 6, 0));
        camera->GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(90, 0, 0));
    }
    // The floor's pixel at (x, z).
    Pixel Floor(float x, float z) const
    {
        const float unitsPerHalf = 5.95f * std::tan(30.0f * 3.14159265f / 180.0f);
        return readPixel(int(32 + 32 * x / unitsPerHalf), int(32 + 32 * z / unitsPerHalf));
    }
    // The light shines 60 degrees down towards +z: the cube's shadow falls behind it, at z 0.5 to 1.4.
    Light& MakeShadowLight(int type, const Vector3f& position)
    {
        Light& light = MakeLight(type, position, Vector3f(60, 0, 0), ColorRGBAf(1, 1, 1, 1));
        light.m_Intensity = 1.0f;
        light.m_Range = 12;
        light.m_SpotAngle = 70;
        light.m_Shadows.m_Type = 1;
        light.m_Shadows.m_Strength = 0.75f;
        light.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return light;
    }
    // The floor in the cube's shadow and beside it, rendered with the light's shadows and without.
    void ExpectShadowBehindTheCube(Light& light, const char* what)
    {
        SCOPED_TRACE(what);
        Render();
        const Pixel shadowed = Floor(0, 0.9f), beside = Floor(1.6f, 0.9f), front = Floor(0, -1.5f);
        light.m_Shadows.m_Type = 0;
        Render();
        const Pixel unshadowed = Floor(0, 0.9f), besideLit = Floor(1.6f, 0.9f), frontLit = Floor(0, -1.5f);
        light.m_Shadows.m_Type = 1;
        ASSERT_GT(Brightness(unshadowed), 150) << "the floor is lit there without shadows";
        // Darker by the strength: a quarter of the light is left.
        EXPECT_NEAR(Brightness(shadowed), 0.25f * Brightness(unshadowed), 0.06f * Brightness(unshadowed));
        EXPECT_NEAR(Brightness(beside), Brightness(besideLit), 6) << "beside the shadow";
        EXPECT_NEAR(Brightness(front), Brightness(frontLit), 6) << "in front of the cube";
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u) << "the shadow map went back to the pool";
    }

    // Where the pictures are read from: the screen, or what the camera drew before it was copied on.
    std::function<Pixel(int, int)> readPixel = ReadTestPixel;
    Material* material = nullptr;
    Camera* camera = nullptr;
    MeshRenderer* floorRenderer = nullptr;
    MeshRenderer* cubeRenderer = nullptr;
};
} // namespace

TEST_F(ShadowPixels, ADirectionalLightsShadowDarkensTheFloorBehindTheCubeByItsStrength)
{
    Light& sun = MakeShadowLight(kDirectionalLight, Vector3f(0, 5, -3));
    ExpectShadowBehindTheCube(sun, "close fit");
    quality->m_QualitySettings[size_t(quality->GetCurrentIndex())].shadowProjection = 1;
    ExpectShadowBehindTheCube(sun, "stable fit");
}

TEST_F(ShadowPixels, SpotAndPointLightsCastTheCubesShadowThroughTheirAdditivePasses)
{
    // On the line from the cube's centre back against the light's direction; the spot's depth bias must
    // not reach the point light's cube map after it.
    // The deferred spot fades with distance: a longer range keeps the floor bright enough to measure.
    Light& spot = MakeShadowLight(kSpotLight, Vector3f(0, 1 + 3 * 0.866f, -3 * 0.5f));
    spot.m_Range = 30;
    spot.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    ExpectShadowBehindTheCube(spot, "spot");
    spot.SetEnabled(false);
    Light& point = MakeShadowLight(kPointLight, Vector3f(0, 1 + 2 * 0.866f, -2 * 0.5f));
    ExpectShadowBehindTheCube(point, "point cube map");
}

namespace
{
// A forward subshader that draws green, and a vertex-lit one that shows the first device vertex light.
std::string ColourSubShader(const char* lightMode, const char* colour)
{
    return std::string("SubShader { Pass { Tags { \"LightMode\" = \"") + lightMode +
           "\" } Cull Off\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nuniform lowp vec4 zanth_LightColor0;\n"
           "out lowp vec4 color;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = " +
           colour +
           "; }\n#endif\n#ifdef FRAGMENT\nin lowp vec4 color;\nout lowp vec4 _glesFragColor;\n"
           "void main() { _glesFragColor = color; }\n#endif\n\"\n} } } }\n";
}
} // namespace

TEST_F(ShadowPixels, AVertexLitCameraLightsThroughTheDevicesVertexLightsAndMakesNoShadowMaps)
{
    Material* lit = MaterialFromText("Shader \"Test/TwoPaths\" {\n" +
                                     ColourSubShader("FORWARDBASE", "vec4(0.0, 1.0, 0.0, 1.0)") +
                                     ColourSubShader("VERTEX", "vec4(zanth_LightColor0.rgb, 1.0)") + "}");
    MakeMeshRenderer(lit, Vector3f(0, 3, 0), Vector3f(0, 0, 0));
    Light& sun = MakeShadowLight(kDirectionalLight, Vector3f(0, 5, -3));
    sun.m_Color = ColorRGBAf(1, 0, 0, 1);
    sun.m_Intensity = 0.5f;
    sun.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);

    Render();
    const Pixel forward = ReadTestPixel(32, 32);
    EXPECT_EQ(forward.g, 255) << "the forward path draws the forward subshader";

    camera->SetRenderingPathSetting(kRenderPathVertexLit);
    EXPECT_EQ(Render(), 1) << "the cube alone: no caster drawn into a shadow map";
    const Pixel vertexLit = ReadTestPixel(32, 32);
    EXPECT_GT(vertexLit.r, 100) << "the sun's colour as the first vertex light";
    EXPECT_EQ(vertexLit.g, 0);
    EXPECT_EQ(vertexLit.b, 0);
    // The floor below has a forward subshader only: the vertex-lit camera leaves it out.
    EXPECT_EQ(Brightness(ReadTestPixel(4, 4)), 0);
}

TEST_F(ShadowPixels, NoMapIsMadeWithoutReceiversAndAMapWithoutCastersGoesBackToThePool)
{
    Light& sun = MakeShadowLight(kDirectionalLight, Vector3f(0, 5, -3));
    Renderer::UpdatePendingRenderers();
    CameraCullRecord record;
    camera->Cull(record);
    ASSERT_NE(record.shadowCullData, nullptr);
    ASSERT_FALSE(record.activeLights.lights.empty());
    const ActiveLight& active = record.activeLights.lights[0];
    ASSERT_EQ(active.light, &sun);
    RenderBufferManager& pool = GetRenderBufferManager();
    ShadowCascadeInfo cascades;
    Matrix4x4f matrices[kMaxShadowCascades];

    const int made = pool.GetCreatedCount();
    const size_t free = pool.GetFreeCount();
    const MinMaxAABB noReceivers;
    EXPECT_EQ(RenderShadowMap(*record.shadowCullData, cascades, active, noReceivers, matrices), nullptr);
    EXPECT_EQ(pool.GetCreatedCount(), made) << "the pool is not touched";
    EXPECT_EQ(pool.GetFreeCount(), free);

    // Nothing casts: the map taken for it is given back at once.
    for (MeshRenderer* renderer : {floorRenderer, cubeRenderer})
        renderer->SetCastShadows(false);
    const MinMaxAABB receivers(Vector3f(-4, 0, -4), Vector3f(4, 1, 4));
    EXPECT_EQ(RenderShadowMap(*record.shadowCullData, cascades, active, receivers, matrices), nullptr);
    EXPECT_EQ(pool.GetTakenCount(), 0u);

    // One caster: a map, and its matrix takes the cube's top into the map's depth range; the device
    // counts the caster drawn.
    cubeRenderer->SetCastShadows(true);
    GetGfxDevice().GetFrameStats().ResetFrameStats();
    RenderTexture* map = RenderShadowMap(*record.shadowCullData, cascades, active, receivers, matrices);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(GetGfxDevice().GetFrameStats().GetShadowCasters(), 1);
    EXPECT_EQ(map->GetColorFormat(), kRTFormatShadowMap);
    const Vector3f top = matrices[0].MultiplyPoint3(Vector3f(0, 1.5f, 0));
    for (float v : {top.x, top.y, top.z})
    {
        EXPECT_GT(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
    pool.ReleaseTempBuffer(map);
    RenderTexture::SetActive(nullptr);
}

TEST_F(ShadowPixels, CascadesSplitTheSunsMapIntoTilesWhereShadowsAreCollectedInScreenSpace)
{
    Light& sun = MakeShadowLight(kDirectionalLight, Vector3f(0, 5, -3));
    Renderer::UpdatePendingRenderers();
    CameraCullRecord record;
    camera->Cull(record);
    ASSERT_NE(record.shadowCullData, nullptr);
    const ActiveLight& active = record.activeLights.lights[0];
    ASSERT_EQ(active.light, &sun);
    QualitySetting& level = quality->m_QualitySettings[size_t(quality->GetCurrentIndex())];
    const MinMaxAABB receivers(Vector3f(-4, 0, -4), Vector3f(4, 1, 4));
    struct Case
    {
        bool collects;
        int asked, count, rows; // the map's height is its width over rows
    } cases[] = {{false, 4, 1, 1}, {true, 1, 1, 1}, {true, 2, 2, 2}, {true, 4, 4, 1}, {true, 3, 2, 2}};
    const bool collected = gGraphicsCaps.hasScreenSpaceShadows;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asked);
        gGraphicsCaps.hasScreenSpaceShadows = c.collects;
        level.shadowCascades = c.asked;
        ShadowCascadeInfo cascades;
        Matrix4x4f matrices[kMaxShadowCascades];
        ShadowCullData cull = *record.shadowCullData;
        RenderTexture* map = RenderShadowMap(cull, cascades, active, receivers, matrices);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(cascades.cascadeCount, c.count);
        EXPECT_EQ(map->GetHeight() * c.rows, map->GetWidth());
        // Each used cascade takes its own tile: the cube's top lands in a different part of the map.
        const Vector3f top(0, 1.5f, 0);
        for (int i = 1; i < c.count; ++i)
            EXPECT_GT(Magnitude(matrices[i].MultiplyPoint3(top) - matrices[0].MultiplyPoint3(top)), 0.05f) << i;
        for (int i = c.count; i < kMaxShadowCascades; ++i)
            EXPECT_EQ(matrices[i].Get(0, 0), 0.0f) << "a missing cascade's matrix is zero";
        GetRenderBufferManager().ReleaseTempBuffer(map);
    }
    gGraphicsCaps.hasScreenSpaceShadows = collected;
    RenderTexture::SetActive(nullptr);
}

namespace
{
// Lit per fragment like the shadow test shader, in the forward passes and in the deferred base and final
// passes; the final pass reads the light the buffer gathered (stored as 2^-light).
std::string DeferredPass(const char* lightMode, const char* state, const std::string& declarations,
                         const std::string& shade)
{
    return std::string("Pass { Tags { \"LightMode\" = \"") + lightMode + "\" } Cull Off " + state +
           "\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nin mediump vec3 _glesNormal;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
           "out highp vec3 worldPos;\nout highp vec3 worldNormal;\n"
           "void main() {\n gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           " worldPos = (_Object2World * _glesVertex).xyz;\n"
           " worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;\n}\n"
           "#endif\n#ifdef FRAGMENT\nin highp vec3 worldPos;\nin highp vec3 worldNormal;\n"
           "uniform highp vec4 _WorldSpaceLightPos0;\nuniform lowp vec4 _LightColor0;\n"
           "uniform highp vec4 _ScreenParams;\n" +
           declarations + "out lowp vec4 _glesFragColor;\nvoid main() {\n highp vec3 n = normalize(worldNormal);\n" +
           shade + "\n}\n#endif\n\"\n} } }\n";
}

// A point light fades over its range as the built-in attenuation does.
const std::string kForwardDeclarations =
    "uniform highp mat4 _LightMatrix0;\n"
    "highp float Attenuation(highp float x) {\n highp float a = 1.0 / (1.0 + 25.0 * x);\n"
    " return x < 0.64 ? a : (x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0));\n}\n";
const std::string kForwardShade =
    " highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w);\n"
    " highp vec3 lc = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;\n"
    " highp float atten = _WorldSpaceLightPos0.w > 0.5 ? Attenuation(dot(lc, lc)) : 1.0;\n"
    " _glesFragColor = vec4(max(dot(n, l), 0.0) * atten * _LightColor0.rgb, 1.0);";
const std::string kDeferredShader =
    "Shader \"Test/DeferredLit\" { SubShader {\n" + DeferredPass("FORWARDBASE", "", kForwardDeclarations, kForwardShade) +
    DeferredPass("FORWARDADD", "ZWrite Off ZTest LEqual Blend One One", kForwardDeclarations, kForwardShade) +
    DeferredPass("PREPASSBASE", "", "", " _glesFragColor = vec4(n * 0.5 + 0.5, 1.0);") +
    DeferredPass("PREPASSFINAL", "", "uniform lowp sampler2D _LightBuffer;\n",
                 " _glesFragColor = vec4(-log2(texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb), 1.0);") +
    kCasterPass + "} }";
} // namespace

namespace
{
// The installed loop, keeping what the camera drew into its target before anything is copied on.
void KeepDrawnPicture(Camera& camera, CameraCullRecord& record)
{
    gSceneLoop->Render(camera, record);
    std::vector<unsigned char> rgba(size_t(kTestWidth * kTestHeight * 4));
    gGL.glReadPixels(0, 0, kTestWidth, kTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gDrawnPicture.clear();
    for (size_t i = 0; i < rgba.size(); i += 4)
        gDrawnPicture.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
}
} // namespace

namespace
{
// The shadow scene with deferred materials, the hidden shaders the deferred path finds by name and the
// light-volume meshes among the built-in resources.
class DeferredPixels : public ShadowPixels
{
protected:
    void SetUp() override
    {
        ShadowPixels::SetUp();
        if (device == nullptr)
            return;
        gSceneLoop = &GetICameraRenderLoop();
        SetICameraRenderLoop(CameraRenderLoopOf<&KeepDrawnPicture>());
        mapper = Make<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        for (const char* file : {"Internal-PrePassLighting.shader", "Internal-PrePassCollectShadows.shader",
                                 "Internal-CombineDepthNormals.shader", "Shadow-ScreenBlur.shader",
                                 "Internal-BlitCopy.shader"})
        {
            Shader* shader = Make<Shader>();
            shader->SetScriptText(EngineString(ShaderText(file).c_str()));
            EXPECT_TRUE(shader->IsSupported()) << file;
            mapper->AddShader(*shader, EngineString(shader->GetName()));
        }
        for (Mesh* mesh : InstallLightVolumeResources())
            made.push_back(mesh->GetInstanceID());
        readPixel = [](int x, int y) { return PictureAt(gDrawnPicture, x, y); };
        deferred = MaterialFromText(kDeferredShader);
        floorRenderer->SetMaterial(deferred, 0);
        cubeRenderer->SetMaterial(deferred, 0);
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            SetICameraRenderLoop(gSceneLoop);
            SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
            GetBuiltinResourceTable().Clear();
        }
        ShadowPixels::TearDown();
    }
    // The picture the camera drew along the rendering path.
    std::vector<Pixel> Picture(int path)
    {
        camera->SetRenderingPathSetting(path);
        Render();
        return gDrawnPicture;
    }
    // Pixels whose channels differ by more than the tolerance.
    static int Differing(const std::vector<Pixel>& a, const std::vector<Pixel>& b, int tolerance)
    {
        int count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            count += std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)}) >
                             tolerance
                         ? 1
                         : 0;
        return count;
    }
    static const Pixel& PictureAt(const std::vector<Pixel>& picture, int x, int y)
    {
        return picture[size_t(y * kTestWidth + x)];
    }
    Light& MakeLitLight(int type, const Vector3f& position, const ColorRGBAf& color, float range)
    {
        Light& light = MakeShadowLight(type, position);
        light.m_Shadows.m_Type = 0;
        light.m_Color = color;
        light.m_Range = range;
        light.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return light;
    }

    // The cube without deferred passes, so the forward loop draws it after the lights, tagged for the
    // camera's depth shaders; the depth shader of the file found by name; a sun over both.
    void MakeTheCubeForwardOnly(const char* depthShaderFile)
    {
        Shader* depthShader = Make<Shader>();
        depthShader->SetScriptText(EngineString(ShaderText(depthShaderFile).c_str()));
        mapper->AddShader(*depthShader, EngineString(depthShader->GetName()));
        std::string forwardOnly = kShadowShader;
        forwardOnly.replace(forwardOnly.find("SubShader {"), 11, "SubShader { Tags { \"RenderType\" = \"Opaque\" }");
        cubeRenderer->SetMaterial(MaterialFromText(forwardOnly), 0);
        MakeLitLight(kDirectionalLight, Vector3f(0, 5, -3), ColorRGBAf(1, 1, 1, 1), 12);
        camera->SetRenderingPathSetting(kRenderPathPrePass);
    }

    ScriptMapper* mapper = nullptr;
    Material* deferred = nullptr;
};
} // namespace

TEST_F(DeferredPixels, TheSceneDrawnDeferredMatchesItsForwardPictureAndForwardOnlyObjectsStillDraw)
{
    // The forward-only shadow shader has no deferred subshader: the forward loop draws this one.
    MakeMeshRenderer(material, Vector3f(2, 0.5f, -1.5f), Vector3f(0, 0, 0));
    Light& sun = MakeLitLight(kDirectionalLight, Vector3f(0, 5, -3), ColorRGBAf(1, 1, 1, 1), 12);
    sun.m_Intensity = 0.6f;
    sun.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // A wide light whose volume holds the camera (drawn from its inside), and a small one far from it (its
    // volume's pixels marked in the stencil first).
    Light& wide = MakeLitLight(kPointLight, Vector3f(-1.5f, 1.5f, -1.5f), ColorRGBAf(0.2f, 0.3f, 0.1f, 1), 12);
    Light& small = MakeLitLight(kPointLight, Vector3f(1.2f, 0.4f, 1.5f), ColorRGBAf(0.1f, 0.1f, 0.9f, 1), 1.5f);

    const std::vector<Pixel> forward = Picture(kRenderPathForward);
    const std::vector<Pixel> prePass = Picture(kRenderPathPrePass);
    ASSERT_EQ(camera->GetRenderingPath(), int(kRenderPathPrePass));
    ASSERT_EQ(forward.size(), prePass.size());
    int lit = 0;
    for (const Pixel& p : forward)
        lit += Brightness(p) > 60 ? 1 : 0;
    EXPECT_GT(lit, int(forward.size()) / 2) << "the floor, the cube and the forward-only cube are lit";
    // Edges where a pixel's depth and normal came from different objects may differ.
    EXPECT_LT(Differing(forward, prePass, 12), int(forward.size()) / 50);
    // The small light's blue reaches the floor beside it, and not beyond its range.
    const float unitsPerHalf = 5.95f * std::tan(30.0f * 3.14159265f / 180.0f);
    auto floorPixel = [&](const std::vector<Pixel>& picture, float x, float z) {
        return PictureAt(picture, int(32 + 32 * x / unitsPerHalf), int(32 + 32 * z / unitsPerHalf));
    };
    EXPECT_GT(floorPixel(prePass, 1.2f, 1.5f).b, floorPixel(prePass, -1.2f, 1.5f).b + 20);
    EXPECT_NEAR(floorPixel(prePass, 1.2f, 1.5f).b, floorPixel(forward, 1.2f, 1.5f).b, 12);
    // The forward-only cube, on the right below the middle, is lit in both pictures.
    EXPECT_GT(Brightness(PictureAt(prePass, 52, 19)), 60) << "the forward leftover is drawn";
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u) << "every texture of the path went back";

    // Without a light on screen the final pass still reads a light buffer: a white 16 x 16 one, no light.
    for (Light* light : {&sun, &wide, &small})
        light->SetEnabled(false);
    Picture(kRenderPathPrePass);
    const TexEnv* entry = GetGlobalProperties().GetTexEnv(FastPropertyName().Init("_LightBuffer"));
    ASSERT_NE(entry, nullptr);
    auto* buffer = dynamic_cast<RenderTexture*>(static_cast<Texture*>(entry->m_Texture));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetWidth(), 16);
    EXPECT_EQ(buffer->GetHeight(), 16);
    RenderTexture::SetActive(buffer);
    unsigned char rgba[4] = {};
    gGL.glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(rgba[0] + rgba[1] + rgba[2], 3 * 255);
}

TEST_F(DeferredPixels, ALightLeavesOutThePixelsOfTheLayersItsCullingMaskExcludes)
{
    Light& lamp = MakeLitLight(kPointLight, Vector3f(0.8f, 2.2f, -0.8f), ColorRGBAf(1, 1, 1, 1), 5);
    const Pixel cubeTop = PictureAt(Picture(kRenderPathPrePass), 32, 32);
    ASSERT_GT(Brightness(cubeTop), 100) << "the cube's top is lit";
    cubeRenderer->GetGameObject().SetLayer(9);
    lamp.m_CullingMask.m_Bits = ~(1u << 9);
    const std::vector<Pixel> excluded = Picture(kRenderPathPrePass);
    EXPECT_EQ(Brightness(PictureAt(excluded, 32, 32)), 0) << "the cube's layer is left out";
    EXPECT_GT(Brightness(PictureAt(excluded, 32, 10)), 30) << "the floor is still lit";
}

TEST_F(DeferredPixels, ShadowsOfEachLightTypeDarkenTheFloorBehindTheCubeByTheirStrength)
{
    camera->SetRenderingPathSetting(kRenderPathPrePass);
    ASSERT_EQ(camera->GetRenderingPath(), int(kRenderPathPrePass));
    // The directional light's map is collected into screen space first.
    Light& sun = MakeShadowLight(kDirectionalLight, Vector3f(0, 5, -3));
    ExpectShadowBehindTheCube(sun, "directional");
    Render();
    const int hard = Brightness(Floor(0, 0.9f)), hardEdge = Brightness(Floor(0, 0.45f));
    // Soft shadows blur the collected factor: the middle of the shadow lightens, its edge darkens.
    QualitySetting& level = quality->m_QualitySettings[size_t(quality->GetCurrentIndex())];
    level.shadows = 2;
    sun.m_Shadows.m_Type = 2;
    Render();
    EXPECT_GT(Brightness(Floor(0, 0.9f)), hard + 20);
    EXPECT_LT(Brightness(Floor(0, 0.45f)), hardEdge - 20);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    sun.SetEnabled(false);
    level.shadows = 1;
    // The spot light is drawn as its pyramid, the point light as its sphere.
    // The deferred spot fades with distance: a longer range keeps the floor bright enough to measure.
    Light& spot = MakeShadowLight(kSpotLight, Vector3f(0, 1 + 3 * 0.866f, -3 * 0.5f));
    spot.m_Range = 30;
    spot.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    ExpectShadowBehindTheCube(spot, "spot");
    spot.SetEnabled(false);
    Light& point = MakeShadowLight(kPointLight, Vector3f(0, 1 + 2 * 0.866f, -2 * 0.5f));
    ExpectShadowBehindTheCube(point, "point cube map");
}

TEST_F(DeferredPixels, TheSunsCollectedShadowFallsBehindACubeAwayFromTheMiddleOfTheScreen)
{
    // Screen-space shadows rebuild each pixel's place along its ray: off the middle, a ray of the wrong
    // slope looks the shadow up nearer the middle, where there is none.
    camera->SetRenderingPathSetting(kRenderPathPrePass);
    cubeRenderer->GetGameObject().GetTransform().SetPosition(Vector3f(1.5f, 1, -1));
    Light& sun = MakeShadowLight(kDirectionalLight, Vector3f(0, 5, -3));
    Render();
    const int shadowed = Brightness(Floor(1.5f, 0.0f)), open = Brightness(Floor(-1.5f, 0.0f));
    ASSERT_GT(open, 150);
    EXPECT_NEAR(shadowed, 0.25f * open, 0.06f * open);
    EXPECT_NEAR(Brightness(Floor(0.4f, 0.0f)), open, 6) << "beside the shadow";
    (void)sun;
}

namespace
{
unsigned char gDepthNormalsTop[4], gDepthNormalsFloor[4];

// The installed loop, reading the camera's depth-normals texture while the camera still holds it.
void KeepDepthNormals(Camera& camera, CameraCullRecord& record)
{
    gSceneLoop->Render(camera, record);
    const TexEnv* entry = GetGlobalProperties().GetTexEnv(FastPropertyName().Init("_CameraDepthNormalsTexture"));
    auto* texture = entry ? dynamic_cast<RenderTexture*>(static_cast<Texture*>(entry->m_Texture)) : nullptr;
    if (texture == nullptr)
        return;
    RenderTexture* active = RenderTexture::GetActive();
    RenderTexture::SetActive(texture);
    gGL.glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, gDepthNormalsTop);
    gGL.glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, gDepthNormalsFloor);
    RenderTexture::SetActive(active);
}
} // namespace

TEST_F(DeferredPixels, ACameraAskingForDepthNormalsGetsThemCombinedFromTheBasePass)
{
    MakeLitLight(kDirectionalLight, Vector3f(0, 5, -3), ColorRGBAf(1, 1, 1, 1), 12);
    camera->SetDepthTextureMode(2);
    camera->SetRenderingPathSetting(kRenderPathPrePass);
    SetICameraRenderLoop(CameraRenderLoopOf<&KeepDepthNormals>());
    std::fill(std::begin(gDepthNormalsTop), std::end(gDepthNormalsTop), 0);
    Render();
    auto depth = [](const unsigned char* p) { return p[2] / 255.0f + p[3] / (255.0f * 255.0f); };
    // Both face the camera; the cube's top stands 4.5 away, the floor 5.95 (over the far plane, 100).
    for (const unsigned char* p : {gDepthNormalsTop, gDepthNormalsFloor})
    {
        EXPECT_NEAR(p[0], 128, 3);
        EXPECT_NEAR(p[1], 128, 3);
    }
    EXPECT_NEAR(depth(gDepthNormalsTop), 0.045f, 0.003f);
    EXPECT_NEAR(depth(gDepthNormalsFloor), 0.0595f, 0.004f);
}

TEST_F(DeferredPixels, AForwardDrawnObjectJoinsTheDepthNormalsOfADeferredCamera)
{
    MakeTheCubeForwardOnly("Camera-DepthNormalTexture.shader");
    camera->SetDepthTextureMode(2);
    SetICameraRenderLoop(CameraRenderLoopOf<&KeepDepthNormals>());
    std::fill(std::begin(gDepthNormalsTop), std::end(gDepthNormalsTop), 0);
    Render();
    auto depth = [](const unsigned char* p) { return p[2] / 255.0f + p[3] / (255.0f * 255.0f); };
    EXPECT_NEAR(depth(gDepthNormalsTop), 0.045f, 0.003f) << "the forward cube's top, not the floor under it";
    EXPECT_NEAR(gDepthNormalsTop[0], 128, 3);
    EXPECT_NEAR(depth(gDepthNormalsFloor), 0.0595f, 0.004f);
}

namespace
{
Pixel gDepthTop, gDepthFloor;

// The installed loop, reading the camera's depth texture while the camera still holds it.
void KeepDepth(Camera& camera, CameraCullRecord& record)
{
    gSceneLoop->Render(camera, record);
    const TexEnv* entry = GetGlobalProperties().GetTexEnv(FastPropertyName().Init("_CameraDepthTexture"));
    auto* texture = entry ? dynamic_cast<RenderTexture*>(static_cast<Texture*>(entry->m_Texture)) : nullptr;
    if (texture == nullptr)
        return;
    const uint32_t name = uint32_t(TextureIdMap::QueryNativeTexture(texture->GetTextureID()));
    gDepthTop = FetchTexel2D(name, 0, 32, 32);
    gDepthFloor = FetchTexel2D(name, 0, 4, 4);
}
} // namespace

TEST_F(DeferredPixels, AForwardDrawnObjectIsInTheDepthTextureOfADeferredCameraThatAsksForIt)
{
    MakeTheCubeForwardOnly("Camera-DepthTexture.shader");
    camera->SetDepthTextureMode(1);
    SetICameraRenderLoop(CameraRenderLoopOf<&KeepDepth>());
    gDepthTop = gDepthFloor = Pixel{0, 0, 0, 0};
    Render();
    // The floor lies 5.95 below the camera everywhere; the forward cube's top 4.45, nearer.
    ASSERT_GT(gDepthFloor.r, 200);
    EXPECT_LT(gDepthTop.r + 2, gDepthFloor.r) << "the forward cube's top, not the floor under it";
}

namespace
{
// The final pass of a high-range camera reads the light as it was added.
std::string HighRangeShader()
{
    std::string text = kDeferredShader;
    const std::string decode = "-log2(texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb)";
    text.replace(text.find(decode), decode.size(), "texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb");
    return text;
}

// The installed loop, keeping what a high-range camera drew into its target (read as floats).
void KeepHighRangePicture(Camera& camera, CameraCullRecord& record)
{
    gSceneLoop->Render(camera, record);
    std::vector<float> rgba(size_t(kTestWidth * kTestHeight * 4));
    gGL.glReadPixels(0, 0, kTestWidth, kTestHeight, GL_RGBA, GL_FLOAT, rgba.data());
    gDrawnPicture.clear();
    auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (size_t i = 0; i < rgba.size(); i += 4)
        gDrawnPicture.push_back({byte(rgba[i]), byte(rgba[i + 1]), byte(rgba[i + 2]), 255});
}
} // namespace

TEST_F(DeferredPixels, AHighRangeCameraAddsItsLightsAsTheyAreAndWithoutLightsReadsABlackBuffer)
{
    const int format = int(GetGfxDevice().GetDefaultHDRRTFormat());
    if (!gGraphicsCaps.supportsRenderTextureFormat[format])
        GTEST_SKIP() << "no high-range render textures";
    Light& sun = MakeLitLight(kDirectionalLight, Vector3f(0, 5, -3), ColorRGBAf(1, 1, 1, 1), 12);
    sun.m_Intensity = 0.6f;
    sun.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    Light& lamp = MakeLitLight(kPointLight, Vector3f(1.2f, 0.4f, 1.5f), ColorRGBAf(0.1f, 0.1f, 0.9f, 1), 1.5f);
    const std::vector<Pixel> low = Picture(kRenderPathPrePass);
    Material* high = MaterialFromText(HighRangeShader());
    floorRenderer->SetMaterial(high, 0);
    cubeRenderer->SetMaterial(high, 0);
    camera->SetHDR(true);
    ASSERT_TRUE(camera->GetUsingHDR());
    SetICameraRenderLoop(CameraRenderLoopOf<&KeepHighRangePicture>());
    const std::vector<Pixel> bright = Picture(kRenderPathPrePass);
    EXPECT_GT(Brightness(PictureAt(bright, 32, 32)), 60) << "lit at all";
    EXPECT_LT(Differing(low, bright, 12), int(low.size()) / 50);

    // No light on screen: the final pass reads a 16 x 16 buffer of the high-range format holding none.
    sun.SetEnabled(false);
    lamp.SetEnabled(false);
    Render();
    const TexEnv* entry = GetGlobalProperties().GetTexEnv(FastPropertyName().Init("_LightBuffer"));
    ASSERT_NE(entry, nullptr);
    auto* buffer = dynamic_cast<RenderTexture*>(static_cast<Texture*>(entry->m_Texture));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetWidth(), 16);
    EXPECT_EQ(buffer->GetColorFormat(), format);
    RenderTexture::SetActive(buffer);
    float rgba[4] = {1, 1, 1, 1};
    gGL.glReadPixels(8, 8, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(rgba[0] + rgba[1] + rgba[2], 0.0f);
}

TEST(LightLayerStencilBits, TheFirstFourExcludedLayersTakeTheLowStencilBitsInLayerOrder)
{
    const struct
    {
        uint32_t excluded;
        std::vector<std::pair<int, int>> bits; // layer, bit
        int count;
    } cases[] = {
        {0, {}, 0},
        {1u << 5, {{5, 8}}, 1},
        {(1u << 2) | (1u << 9) | (1u << 12) | (1u << 20) | (1u << 31), {{2, 8}, {9, 4}, {12, 2}, {20, 1}, {31, 0}}, 5},
    };
    for (const auto& c : cases)
    {
        const LightLayerStencilBits bits = BuildLightLayerStencilBits(c.excluded);
        EXPECT_EQ(bits.excludedCount, c.count);
        EXPECT_EQ(bits.excludedMask, c.excluded);
        int set = 0;
        for (int layer = 0; layer < 32; ++layer)
            set += bits.bits[layer] != 0 ? 1 : 0;
        EXPECT_EQ(set, std::min(c.count, 4));
        for (const auto& [layer, bit] : c.bits)
            EXPECT_EQ(bits.bits[layer], bit) << layer;
    }
}
