#include "Runtime/Renderers/Tests/RenderLoopPixels.h"

#include <fstream>
#include <sstream>

namespace RenderLoopPixelTesting
{
std::string ShaderText(const char* file)
{
    std::ifstream in(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace RenderLoopPixelTesting

// The render loop's pixels: the deferred loop, its depth textures and the light layers' stencil bits.
namespace RenderLoopDeferredPixelTests
{
using namespace RenderLoopPixelTesting;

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

TEST_F(DeferredPixels, LightsReachEveryObjectTheBasePassDrewAndNothingElse)
{
    // Two cubes far apart near the screen's top edge and no floor: the lights' passes keep to the part of
    // the screen the base pass drew, which must hold both cubes, and the sky below them stays unlit.
    floorRenderer->SetEnabled(false);
    cubeRenderer->GetGameObject().GetTransform().SetPosition(Vector3f(-2.6f, 0.5f, 2.6f));
    MakeMeshRenderer(deferred, Vector3f(2.6f, 0.5f, 2.2f), Vector3f(0, 0, 0));
    MakeLitLight(kDirectionalLight, Vector3f(0, 5, -3), ColorRGBAf(0.6f, 0.6f, 0.6f, 1), 12);
    // Round both cubes, its volume short of the camera: drawn through the stencil marking.
    MakeLitLight(kPointLight, Vector3f(0, 0.5f, 1.5f), ColorRGBAf(0.2f, 0.3f, 0.9f, 1), 4.5f);
    const std::vector<Pixel> forward = Picture(kRenderPathForward);
    const std::vector<Pixel> prePass = Picture(kRenderPathPrePass);
    const float unitsPerHalf = 5.95f * std::tan(30.0f * 3.14159265f / 180.0f);
    auto at = [&](const std::vector<Pixel>& picture, float x, float z) {
        return Brightness(PictureAt(picture, int(32 + 32 * x / unitsPerHalf), int(32 + 32 * z / unitsPerHalf)));
    };
    for (const auto& [x, z] : {std::pair{-2.6f, 2.6f}, std::pair{2.6f, 2.2f}})
    {
        SCOPED_TRACE(x);
        EXPECT_GT(at(prePass, x, z), 60) << "the cube's top is lit";
        EXPECT_NEAR(at(prePass, x, z), at(forward, x, z), 12);
    }
    EXPECT_EQ(at(prePass, 0, -2), 0) << "nothing drawn below the cubes";
    EXPECT_LT(Differing(forward, prePass, 12), int(forward.size()) / 50);
}

TEST_F(DeferredPixels, ACameraThatDoesNotClearDrawsItsLitObjectsOverTheEarlierCamerasPicture)
{
    // The cube alone, lit; an earlier forward camera that draws nothing clears the screen to blue.
    floorRenderer->SetEnabled(false);
    MakeLitLight(kDirectionalLight, Vector3f(0, 5, -3), ColorRGBAf(1, 1, 1, 1), 12);
    const Pixel alone = PictureAt(Picture(kRenderPathPrePass), 32, 32);
    ASSERT_GT(Brightness(alone), 100) << "the cube's top is lit";
    Camera& first = MakePerspectiveCamera();
    first.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    first.SetCullingMask(0);
    first.SetRenderingPathSetting(kRenderPathForward);
    first.SetDepth(-1);
    camera->SetDepth(1);
    for (const auto& [flags, what] : {std::pair{Camera::kDontClear, "nothing"}, std::pair{Camera::kDepthOnly, "depth"}})
    {
        SCOPED_TRACE(what);
        camera->SetClearFlags(flags);
        // A frame with the cube nearer leaves its depth in the textures the next frames are given.
        Transform& cube = cubeRenderer->GetGameObject().GetTransform();
        cube.SetPosition(Vector3f(0, 4, 0));
        Render();
        cube.SetPosition(Vector3f(0, 1, 0));
        for (int frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame);
            Render();
            const Pixel top = ReadTestPixel(32, 32), beside = ReadTestPixel(4, 4);
            EXPECT_NEAR(Brightness(top), Brightness(alone), 6) << "the cube is lit as when drawn alone";
            EXPECT_EQ(beside.b, 255) << "the earlier picture shows where nothing is drawn";
            EXPECT_EQ(beside.r + beside.g, 0);
        }
    }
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
    // The directional light's pass looks its hard shadow up in the map; a soft one is collected into
    // screen space and blurred first.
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

TEST_F(DeferredPixels, TheSunsShadowFallsBehindACubeAwayFromTheMiddleOfTheScreen)
{
    // The sun's pass rebuilds each pixel's place along its ray: off the middle, a ray of the wrong slope
    // looks the shadow up nearer the middle, where there is none.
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

int gShadowTextureFormat = -1;

// The installed loop, keeping the format of the sun's shadow texture once the camera has drawn.
void KeepShadowTextureFormat(Camera& camera, CameraCullRecord& record)
{
    gSceneLoop->Render(camera, record);
    const TexEnv* entry = GetGlobalProperties().GetTexEnv(FastPropertyName().Init("_ShadowMapTexture"));
    auto* texture = entry ? dynamic_cast<RenderTexture*>(static_cast<Texture*>(entry->m_Texture)) : nullptr;
    gShadowTextureFormat = texture != nullptr ? int(texture->GetColorFormat()) : -1;
}

TEST_F(DeferredPixels, TheSunsHardShadowIsLookedUpByItsLightPassAndOnlyASoftOneIsCollected)
{
    // A floor strip 3 wide: the screen's sides show nothing.
    camera->SetRenderingPathSetting(kRenderPathPrePass);
    floorRenderer->GetGameObject().GetTransform().SetLocalScale(Vector3f(3, 0.1f, 8));
    Light& sun = MakeShadowLight(kDirectionalLight, Vector3f(0, 5, -3));
    Render();
    const int shadowed = Brightness(Floor(0, 0.9f)), open = Brightness(Floor(0, -1.5f));
    ASSERT_GT(open, 150);
    EXPECT_NEAR(shadowed, 0.25f * open, 0.06f * open) << "the cube's shadow falls as before";
    EXPECT_EQ(Brightness(Floor(3, 0.9f)), 0) << "beside the strip nothing is drawn";
    SetICameraRenderLoop(CameraRenderLoopOf<&KeepShadowTextureFormat>());
    Render();
    EXPECT_TRUE(gShadowTextureFormat == int(kRTFormatShadowMap) || gShadowTextureFormat == int(kRTFormatDepth))
        << "the light read the map itself, nothing was collected: " << gShadowTextureFormat;
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);

    QualitySetting& level = quality->m_QualitySettings[size_t(quality->GetCurrentIndex())];
    level.shadows = 2;
    sun.m_Shadows.m_Type = 2;
    Render();
    EXPECT_EQ(gShadowTextureFormat, int(kRTFormatARGB32)) << "a soft shadow's factor is collected to be blurred";
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    level.shadows = 1;
}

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
} // namespace RenderLoopDeferredPixelTests
