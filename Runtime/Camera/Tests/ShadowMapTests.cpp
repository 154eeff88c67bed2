/*
 * Checks shadow map sizes, cascade splits, shadow fade values, shadow shader keywords and the
 * volume used to cull shadow casters. The size, cascade and volume tests pass hand-made inputs to
 * free functions and need no scene. The fade and keyword tests run in a fixture that puts a
 * QualitySettings object into the manager context, changes its first level and watches the results
 * follow. The keyword mask and gGraphicsCaps are global and outlive a test, so whatever is
 * switched on there has to be switched off again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Shadows/ShadowCasterCulling.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Pixels/TextureFormat.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// One row of the size table. The last two viewport numbers, where given, are the fractions of the
// viewport that the light covers. Resolution runs from 0 (low) to 3 (very high), and the name is
// printed when the row fails.
struct SizeCase
{
    const char* name;
    int lightType;
    ShadowMapViewport viewport;
    int resolution;
    float videoMemoryMB;
    int expected;
};

TEST(ShadowMapSizes, FollowTheViewportTheLightsExtentAndTheMemoryClamps)
{
    // Several rows differ in a single input to pin down one clamp: the 2048 spot viewport gives
    // 1024 with 256 MB and 2048 with 512 MB. The partly covered spot takes 512 * 0.25 by 256 *
    // 0.5, which is 128 by 128 pixels, and expects a map of 256.
    const SizeCase cases[] = {
        {"very high directional, 1024x768, small memory", kDirectionalLight, {1024, 768}, 3, 256, 2048},
        {"very high directional, 1024x768, 480 MB", kDirectionalLight, {1024, 768}, 3, 480, 4096},
        {"low directional, 200x100", kDirectionalLight, {200, 100}, 0, 256, 128},
        {"tiny directional is raised to 32", kDirectionalLight, {4, 4}, 0, 256, 32},
        {"empty viewport", kDirectionalLight, {0, 0}, 0, 256, 32},
        {"spot a quarter of a 512 viewport", kSpotLight, {512, 256, 0.25f, 0.5f}, 3, 256, 256},
        {"spot clamped without memory", kSpotLight, {2048, 2048}, 3, 256, 1024},
        {"spot clamped with memory", kSpotLight, {2048, 2048}, 3, 512, 2048},
        {"tiny spot is raised to 16", kSpotLight, {100, 100, 0.01f, 0.01f}, 3, 256, 16},
        {"point half a 512 viewport", kPointLight, {512, 512, 0.5f, 0.5f}, 2, 256, 128},
        {"point clamped without memory", kPointLight, {2048, 2048}, 3, 256, 512},
        {"point clamped with memory", kPointLight, {2048, 2048}, 3, 512, 1024},
        {"resolution out of range reads as very high", kSpotLight, {512, 512, 0.25f, 0.25f}, 9, 256, 256},
        {"area light", kAreaLight, {1024, 768}, 3, 256, 128},
    };
    GraphicsCaps caps;
    // Both limits equal the largest size in the table, so in the loop only the table's own clamps
    // can show.
    caps.maxRenderTextureSize = 4096;
    caps.maxCubeMapSize = 4096;
    for (const SizeCase& c : cases)
    {
        caps.videoMemoryMB = c.videoMemoryMB;
        EXPECT_EQ(CalculateShadowMapSize(c.lightType, c.viewport, c.resolution, caps), c.expected) << c.name;
    }
    // The device's own limits cut below the table's.
    caps.videoMemoryMB = 512;
    // The directional map that got 4096 with 480 MB now stops at the render texture limit, and the
    // point light that got 1024 with 512 MB stops at the cube map limit.
    caps.maxRenderTextureSize = 1024;
    caps.maxCubeMapSize = 256;
    EXPECT_EQ(CalculateShadowMapSize(kDirectionalLight, {1024, 768}, 3, caps), 1024);
    EXPECT_EQ(CalculateShadowMapSize(kPointLight, {2048, 2048}, 3, caps), 256);
}

TEST(ShadowMapSizes, AMapIsHalvedUntilItFitsThirtyPercentOfTheFreeVideoMemory)
{
    // 32 MB free: 9830 KB; a 2048 colour map with 16-bit depth takes 24 MB, 1024 takes 6 MB.
    int width = 2048, height = 2048;
    // Width and height are read and written back. The last argument is the number of bytes already
    // in use, taken off the 32 MB total.
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, kRTFormatARGB32, false, 32, 0));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 1024);
    // Nothing free: halved below 5 texels, so no map.
    width = height = 2048;
    // 64 MB in use against a total of 32 MB leaves no budget, so halving runs from 2048 down
    // through 8 to 4 and the call reports failure.
    EXPECT_FALSE(FitShadowMapToMemoryBudget(width, height, kRTFormatARGB32, false, 32, int64_t(64) << 20));
    EXPECT_LT(width, 5);
    // A cube map counts six faces.
    width = height = 1024;
    // At 1024 the six faces take 6 * 6 MB = 36 MB; at 512 they take 6 * 1.5 MB = 9 MB, which is
    // 9216 KB and fits into 9830 KB.
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, kRTFormatARGB32, true, 32, 0));
    EXPECT_EQ(width, 512);
}

TEST(ShadowMapCascades, SplitAtTheirFractionsOfTheShadowRange)
{
    // Four cascades have five borders, the near and far ends included.
    float distances[5], ratios[5];
    CalculateCascadeSplits(1, 31, 4, distances, ratios);
    // Each cascade is twice as long as the one before, in parts 1, 2, 4 and 8 of 15. Over the
    // range from 1 to 31 the borders fall at 1, 3, 7, 15 and 31.
    const float four[5] = {0, 1.0f / 15, 0.2f, 7.0f / 15, 1};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(ratios[i], four[i]) << i;
        EXPECT_FLOAT_EQ(distances[i], 1 + 30 * four[i]) << i;
    }
    CalculateCascadeSplits(1, 31, 2, distances, ratios);
    // Two cascades have parts 1 and 2 of 3, so the first border is 1 + 30 / 3 = 11. The entries
    // after the last border still get values, each 1.1 times the one before, which keeps them
    // beyond the shadow range.
    EXPECT_FLOAT_EQ(distances[1], 11);
    EXPECT_FLOAT_EQ(distances[2], 31);
    EXPECT_FLOAT_EQ(distances[3], 31 * 1.1f);
    EXPECT_FLOAT_EQ(ratios[4], 1.1f * 1.1f);
    CalculateCascadeSplits(0.5f, 20, 1, distances, ratios);
    EXPECT_FLOAT_EQ(distances[0], 0.5f);
    EXPECT_FLOAT_EQ(distances[1], 20);
    EXPECT_FLOAT_EQ(ratios[1], 1);
}

// Fixture for code that reads the current quality level. It owns the QualitySettings object from
// SetUp to TearDown, and tests edit level 0 through Quality().
class ShadowServices : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Quality = static_cast<QualitySettings*>(
            Object::Produce(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(m_Quality);
        m_Quality->Reset();
        // Quality() indexes level 0 and the current quality is set to 0, so at least one level has
        // to exist.
        if (m_Quality->m_QualitySettings.empty())
            m_Quality->m_QualitySettings.push_back(QualitySetting());
        m_Quality->m_CurrentQuality = 0;
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        // The context lets go of the pointer before the object is destroyed, so that nobody can
        // fetch a dead manager from it.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        Object::DestroyObject(m_Quality);
        SetNoShadowsKeywords();
        // SetNoShadowsKeywords itself turns SHADOWS_OFF on, so this one keyword has to be cleared
        // separately to leave the mask without shadow keywords for the next test.
        GetGlobalShaderKeywordMask().Disable(ShaderKeywords::Create("SHADOWS_OFF"));
        CameraTest::TearDown();
    }
    QualitySetting& Quality() { return m_Quality->m_QualitySettings[0]; }
    Camera& MakeCamera()
    {
        // The z of -10 is the value that the fade test expects back as the fade centre.
        GameObject& gameObject = MakeObject("cam", Vector3f(0, 0, -10));
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        // The camera is taken out of the render manager, as the tests only hand it to the function
        // under test.
        GetRenderManager().RemoveCamera(camera);
        return *camera;
    }
    static bool On(const char* keyword) { return GetGlobalShaderKeywordMask().IsEnabled(ShaderKeywords::Create(keyword)); }

    QualitySettings* m_Quality = nullptr;
};

TEST_F(ShadowServices, FadeRunsOverTheLastFifthOfTheShadowDistance)
{
    Camera& camera = MakeCamera();
    camera.SetFar(100);
    Quality().shadowDistance = 50;
    Quality().shadowProjection = 0;
    Vector4f fade, center;
    // x is one minus the strength, 1 - 0.25. y matches the far plane over the shadow distance, 100
    // / 50. z and w turn a distance into a fade: 0.1 * 40 - 4 = 0 where fading starts and 0.1 * 50
    // - 4 = 1 at the shadow distance.
    CalculateShadowFadeParams(camera, 0.25f, fade, center);
    EXPECT_FLOAT_EQ(fade.x, 0.75f);
    EXPECT_FLOAT_EQ(fade.y, 2.0f);
    EXPECT_FLOAT_EQ(fade.z, 0.1f);
    EXPECT_FLOAT_EQ(fade.w, -4.0f);
    EXPECT_FLOAT_EQ(center.z, -10.0f);
    // The w of the centre tells the two projections apart: 0 with the camera position as centre, 1
    // with the sphere of the stable fit.
    EXPECT_EQ(center.w, 0.0f);

    // Stable fit: the sphere ahead of the camera is the centre.
    Quality().shadowProjection = 1;
    CalculateShadowFadeParams(camera, 0.25f, fade, center);
    EXPECT_EQ(center.w, 1.0f);
    EXPECT_GT(center.z, -10.0f);

    // No shadow distance: nothing fades.
    Quality().shadowDistance = 0;
    Quality().shadowProjection = 0;
    CalculateShadowFadeParams(camera, 1.0f, fade, center);
    EXPECT_TRUE(std::isinf(fade.y));
    EXPECT_EQ(fade.w, 1.0f);
}

TEST_F(ShadowServices, KeywordsNameTheLightsShadowKind)
{
    // Native shadow maps depend on the device, so the expectation follows the caps instead of a
    // fixed answer.
    const bool native = gGraphicsCaps.hasNativeShadowMap;
    Quality().shadowProjection = 1;
    // The calls run one after another without clearing the mask in between, so each also has to
    // switch off what the previous one left on.
    SetShadowsKeywords(kDirectionalLight, 2, false, true);
    EXPECT_FALSE(On("SHADOWS_OFF"));
    EXPECT_TRUE(On("SHADOWS_DEPTH"));
    EXPECT_TRUE(On("SHADOWS_SOFT"));
    EXPECT_TRUE(On("SHADOWS_SPLIT_SPHERES"));
    EXPECT_EQ(On("SHADOWS_NATIVE"), native);

    SetShadowsKeywords(kPointLight, 2, false, false);
    EXPECT_TRUE(On("SHADOWS_CUBE"));
    EXPECT_FALSE(On("SHADOWS_DEPTH"));
    EXPECT_FALSE(On("SHADOWS_SOFT"));
    // The stable fit is still selected in the quality level, yet a point light gets no split
    // spheres.
    EXPECT_FALSE(On("SHADOWS_SPLIT_SPHERES"));
    EXPECT_FALSE(On("SHADOWS_NATIVE"));

    SetShadowsKeywords(kSpotLight, 1, true, true);
    EXPECT_TRUE(On("SHADOWS_SCREEN"));
    EXPECT_FALSE(On("SHADOWS_CUBE"));
    EXPECT_FALSE(On("SHADOWS_DEPTH"));
    // Soft shadows are allowed by the last argument here, but a shadow kind of 1 means hard
    // shadows, so the keyword stays off.
    EXPECT_FALSE(On("SHADOWS_SOFT"));

    SetNoShadowsKeywords();
    EXPECT_TRUE(On("SHADOWS_OFF"));
    for (const char* keyword : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT",
                                "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"})
        EXPECT_FALSE(On(keyword)) << keyword;

    Quality().shadows = 2;
    Quality().shadowDistance = 10;
    EXPECT_TRUE(SoftShadowsAvailable());
    // A device without soft shadows draws hard ones whatever the quality level allows.
    gGraphicsCaps.hasNoSoftShadows = true;
    Quality().shadows = 2;
    EXPECT_FALSE(SoftShadowsAvailable());
    // Cleared before the last check, so that the quality level alone decides it, and because the
    // caps are shared with later tests.
    gGraphicsCaps.hasNoSoftShadows = false;
    Quality().shadows = 1;
    EXPECT_FALSE(SoftShadowsAvailable());
}
} // namespace

namespace
{
// A camera at the origin looking along +z with a 90 degree view from 1 to 10: its planes (normals into
// the frustum) and clip-to-world matrix.
struct TestFrustum
{
    Plane planes[6];
    Matrix4x4f clipToWorld;
    TestFrustum()
    {
        Matrix4x4f projection, view, worldToClip;
        projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
        // The projection looks along -z, so the view mirrors z to make the camera look along +z.
        // With 90 degrees and aspect 1, the view at depth z reaches from -z to z in both x and y.
        view.SetScale(Vector3f(1, 1, -1));
        worldToClip = projection;
        worldToClip *= view;
        ExtractProjectionPlanes(worldToClip, planes);
        Matrix4x4f::Invert_Full(worldToClip, clipToWorld);
    }
};

// True when the point is in front of every plane or at most 1e-4 behind one, which absorbs
// rounding for points on a plane. With a count of 0 every point is inside.
bool InsideAll(const Plane* planes, int count, const Vector3f& p)
{
    for (int i = 0; i < count; ++i)
        if (planes[i].GetDistanceToPoint(p) < -1e-4f)
            return false;
    return true;
}

TEST(ShadowCasterVolume, ReachesTowardsTheLightAndNoFurther)
{
    const TestFrustum f;
    const bool noSkips[6] = {};
    Plane out[kMaxShadowCullingPlanes];

    // The sun straight down on a camera looking level: the top plane goes, casters above can shade the
    // view; the volume is closed towards the light by edge planes, and nothing below the view is kept.
    int count = CalculateShadowCullingPlanes(f.planes, f.clipToWorld, Vector3f::zero, 1, 1, kDirectionalLight,
                                             Vector3f(0, -1, 0), noSkips, out);
    EXPECT_LE(count, int(kMaxShadowCullingPlanes));
    EXPECT_TRUE(InsideAll(out, count, Vector3f(0, 50, 5))) << "high above the view";
    // At depth 5 the view ends at y = -5, so a caster at -8 lies below it and its shadow falls
    // away from the view.
    EXPECT_FALSE(InsideAll(out, count, Vector3f(0, -8, 5))) << "below the view";
    // The view is at most 10 wide to each side, at the far plane, so x = 30 is outside the column
    // that rises towards the sun.
    EXPECT_FALSE(InsideAll(out, count, Vector3f(30, 50, 5))) << "above, but off to the side";
    EXPECT_FALSE(InsideAll(out, count, Vector3f(0, 5, -5))) << "behind the camera";

    // A point light inside the view: its six planes and no edges.
    count = CalculateShadowCullingPlanes(f.planes, f.clipToWorld, Vector3f::zero, 1, 1, kPointLight, Vector3f(0, 0, 5),
                                         noSkips, out);
    EXPECT_EQ(count, 6);

    // Half a unit beyond the far plane the plane is dropped; a hair's breadth beyond it the plane moves out
    // to the light, which then lies on it.
    count = CalculateShadowCullingPlanes(f.planes, f.clipToWorld, Vector3f::zero, 1, 1, kPointLight,
                                         Vector3f(0, 0, 10.5f), noSkips, out);
    EXPECT_TRUE(InsideAll(out, count, Vector3f(0, 0, 10.4f))) << "between the view and the light";
    count = CalculateShadowCullingPlanes(f.planes, f.clipToWorld, Vector3f::zero, 1, 1, kPointLight,
                                         Vector3f(0, 0, 10.005f), noSkips, out);
    // This has to stop the test on failure, because the next line relies on the far plane having
    // its usual slot among the six.
    ASSERT_EQ(count, 6) << "no edge from a plane the light nearly lies on";
    EXPECT_NEAR(out[kPlaneFrustumFar].GetDistanceToPoint(Vector3f(0, 0, 10.005f)), 0.0f, 1e-4f);
}
} // namespace
