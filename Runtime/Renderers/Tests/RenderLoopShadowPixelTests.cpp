/*
 * Draws a small scene of a floor and a cube under a shadow-casting light and checks it in two
 * ways. Some tests render a whole frame and measure pixels read back from it. The others register
 * the pending renderers, cull the camera into a record and hand its shadow data and first active
 * light to RenderShadowMap, then inspect the returned map and its matrices. A returned map belongs
 * to the caller until it goes back to the pool, and the device capabilities and quality level
 * steered here are shared state.
 */
#include "Runtime/Renderers/Tests/RenderLoopPixels.h"

// The render loop's pixels: shadows of the directional, spot and point lights.
namespace RenderLoopShadowPixelTests
{
using namespace RenderLoopPixelTesting;

TEST_F(ShadowPixels, ADirectionalLightsShadowDarkensTheFloorBehindTheCubeByItsStrength)
{
    Light& sun = MakeShadowLight(kDirectionalLight, Vector3f(0, 5, -3));
    ExpectShadowBehindTheCube(sun, "close fit");
    // Written into the current quality level, so the second measurement differs from the first in
    // the projection alone.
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
    // The range was written straight to its field, so the light is awoken again before the frame
    // is drawn.
    spot.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    ExpectShadowBehindTheCube(spot, "spot");
    // With the spot off, the shadow measured next is the point light's alone.
    spot.SetEnabled(false);
    // 0.866 and 0.5 are the cosine and sine of 30 degrees: this is 2 units from the cube's centre
    // at (0, 1, 0), about (0, 2.73, -1), and the spot stood 3 units out on the same line.
    Light& point = MakeShadowLight(kPointLight, Vector3f(0, 1 + 2 * 0.866f, -2 * 0.5f));
    ExpectShadowBehindTheCube(point, "point cube map");
}

TEST_F(ShadowPixels, AVertexLitCameraLightsThroughTheDevicesVertexLightsAndMakesNoShadowMaps)
{
    // The colour tells which subshader was picked: constant green for forward, the first light's
    // colour for vertex.
    Material* lit = MaterialFromText("Shader \"Test/TwoPaths\" {\n" +
                                     ColourSubShader("FORWARDBASE", "vec4(0.0, 1.0, 0.0, 1.0)") +
                                     ColourSubShader("VERTEX", "vec4(zanth_LightColor0.rgb, 1.0)") + "}");
    MakeMeshRenderer(lit, Vector3f(0, 3, 0), Vector3f(0, 0, 0));
    Light& sun = MakeShadowLight(kDirectionalLight, Vector3f(0, 5, -3));
    sun.m_Color = ColorRGBAf(1, 0, 0, 1);
    // Pure red at half intensity comes to about 127 of 255, above the threshold of 100 below.
    sun.m_Intensity = 0.5f;
    sun.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);

    Render();
    const Pixel forward = ReadTestPixel(32, 32);
    EXPECT_EQ(forward.g, 255) << "the forward path draws the forward subshader";

    camera->SetRenderingPathSetting(kRenderPathVertexLit);
    // A shadow pass or the floor would raise this count above one.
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
    // The record must outlive the calls below: the shadow data is reached through it and the
    // active light is a reference into its list.
    CameraCullRecord record;
    camera->Cull(record);
    ASSERT_NE(record.shadowCullData, nullptr);
    ASSERT_FALSE(record.activeLights.lights.empty());
    const ActiveLight& active = record.activeLights.lights[0];
    ASSERT_EQ(active.light, &sun);
    RenderBufferManager& pool = GetRenderBufferManager();
    ShadowCascadeInfo cascades;
    Matrix4x4f matrices[kMaxShadowCascades];

    // Taken before the call: a new buffer would raise the first count, and a pooled one borrowed
    // and kept would lower the second.
    const int createdBefore = pool.GetCreatedCount();
    const size_t free = pool.GetFreeCount();
    const MinMaxAABB noReceivers;
    EXPECT_EQ(RenderShadowMap(*record.shadowCullData, cascades, active, noReceivers, matrices), nullptr);
    EXPECT_EQ(pool.GetCreatedCount(), createdBefore) << "the pool is not touched";
    EXPECT_EQ(pool.GetFreeCount(), free);

    // Nothing casts: the map taken for it is given back at once.
    for (MeshRenderer* renderer : {floorRenderer, cubeRenderer})
        renderer->SetCastShadows(false);
    // The box ends at y = 1 while the cube's top is at 1.5, so the depth check further down also
    // covers a caster that rises above the receivers.
    const MinMaxAABB receivers(Vector3f(-4, 0, -4), Vector3f(4, 1, 4));
    EXPECT_EQ(RenderShadowMap(*record.shadowCullData, cascades, active, receivers, matrices), nullptr);
    // Creating a buffer is allowed here, so the check is on buffers still out, not on the created
    // count.
    EXPECT_EQ(pool.GetTakenCount(), 0u);

    // One caster: a map, and its matrix takes the cube's top into the map's depth range; the device
    // counts the caster drawn.
    cubeRenderer->SetCastShadows(true);
    // Reset so that the count covers the next call alone; the floor still casts nothing, which
    // leaves the cube as the one caster.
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
    // After the map is returned the active target goes back to the screen, so that later drawing
    // does not land in a pooled buffer.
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
    // Without screen-space collection, four cascades asked for become one; with it, three become
    // two. Two tiles make a map of height h that is 2h wide, so rows is 2; one tile or four make a
    // square map, so rows is 1.
    struct Case
    {
        bool collects;
        int asked, count, rows; // the map's height is its width over rows
    } cases[] = {{false, 4, 1, 1}, {true, 1, 1, 1}, {true, 2, 2, 2}, {true, 4, 4, 1}, {true, 3, 2, 2}};
    const bool collected = gGraphicsCaps.hasScreenSpaceShadows;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asked);
        // The capability and the cascade count take effect in RenderShadowMap itself, so one cull
        // serves all the cases.
        gGraphicsCaps.hasScreenSpaceShadows = c.collects;
        level.shadowCascades = c.asked;
        ShadowCascadeInfo cascades;
        Matrix4x4f matrices[kMaxShadowCascades];
        // Each case works on its own copy, so nothing written to it carries over to the next.
        ShadowCullData cull = *record.shadowCullData;
        RenderTexture* map = RenderShadowMap(cull, cascades, active, receivers, matrices);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(cascades.cascadeCount, c.count);
        EXPECT_EQ(map->GetHeight() * c.rows, map->GetWidth());
        // Each used cascade takes its own tile: the cube's top lands in a different part of the map.
        const Vector3f top(0, 1.5f, 0);
        // Each later cascade is compared with the first; with a single cascade the loop does not
        // run.
        for (int i = 1; i < c.count; ++i)
            EXPECT_GT(Magnitude(matrices[i].MultiplyPoint3(top) - matrices[0].MultiplyPoint3(top)), 0.05f) << i;
        for (int i = c.count; i < kMaxShadowCascades; ++i)
            EXPECT_EQ(matrices[i].Get(0, 0), 0.0f) << "a missing cascade's matrix is zero";
        GetRenderBufferManager().ReleaseTempBuffer(map);
    }
    gGraphicsCaps.hasScreenSpaceShadows = collected;
    RenderTexture::SetActive(nullptr);
}

TEST_F(ShadowPixels, OnlyNativeMapsOfSoftOrCollectedShadowsAreSampledBilinear)
{
    Light& sun = MakeShadowLight(kDirectionalLight, Vector3f(0, 5, -3));
    Renderer::UpdatePendingRenderers();
    CameraCullRecord record;
    camera->Cull(record);
    ASSERT_NE(record.shadowCullData, nullptr);
    const ActiveLight& active = record.activeLights.lights[0];
    ASSERT_EQ(active.light, &sun);
    const MinMaxAABB receivers(Vector3f(-4, 0, -4), Vector3f(4, 1, 4));
    // The filter is 1 (bilinear) when the map is native, filtering is not ruled out, and shadows
    // are soft (type 2) or collected; otherwise it is 0. Native, type 1 and collected gives 1;
    // adding noFiltering gives 0. The format follows native alone.
    struct Case
    {
        bool native;
        int shadowType;
        bool collects, noFiltering;
        int format, filter;
    } cases[] = {
        {true, 1, false, false, kRTFormatShadowMap, 0},  {true, 2, false, false, kRTFormatShadowMap, 1},
        {true, 1, true, false, kRTFormatShadowMap, 1},   {true, 2, true, false, kRTFormatShadowMap, 1},
        {true, 2, false, true, kRTFormatShadowMap, 0},   {true, 1, true, true, kRTFormatShadowMap, 0},
        {false, 2, false, false, kRTFormatDepth, 0},     {false, 1, true, false, kRTFormatDepth, 0},
    };
    const GraphicsCaps saved = gGraphicsCaps;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "native " << c.native << " type " << c.shadowType << " collects "
                                        << c.collects << " no filtering " << c.noFiltering);
        gGraphicsCaps.hasNativeShadowMap = c.native;
        gGraphicsCaps.hasScreenSpaceShadows = c.collects;
        gGraphicsCaps.hasNoShadowMapFiltering = c.noFiltering;
        // The active light points to this same sun, so the new type is seen without culling again.
        sun.m_Shadows.m_Type = c.shadowType;
        ShadowCascadeInfo cascades;
        Matrix4x4f matrices[kMaxShadowCascades];
        ShadowCullData cull = *record.shadowCullData;
        RenderTexture* map = RenderShadowMap(cull, cascades, active, receivers, matrices);
        if (map == nullptr)
        {
            // A fatal assertion would leave the test here and skip restoring the capabilities
            // after the loop.
            ADD_FAILURE() << "no map";
            continue;
        }
        EXPECT_EQ(map->GetColorFormat(), c.format);
        EXPECT_EQ(map->GetFilterMode(), c.filter);
        GetRenderBufferManager().ReleaseTempBuffer(map);
    }
    // Puts back the three capabilities the loop changes, since they are global and later tests
    // read them too.
    gGraphicsCaps.hasNativeShadowMap = saved.hasNativeShadowMap;
    gGraphicsCaps.hasScreenSpaceShadows = saved.hasScreenSpaceShadows;
    gGraphicsCaps.hasNoShadowMapFiltering = saved.hasNoShadowMapFiltering;
    RenderTexture::SetActive(nullptr);
}
} // namespace RenderLoopShadowPixelTests
