/*
 * Checks how lights are sorted into the per-object light blocks and what the blocks then send to
 * the shaders and the device. Tests fill an ActiveLights list by hand, build a block from it and
 * compare the chosen lights, fades and harmonics with values worked out from the intensities.
 * Setup calls write to shared state, namely the built-in parameter values, the keyword mask and
 * the recorded device calls, which later checks read back. Tests that lower the device's light
 * limit put it back themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightBlocks.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/Tests/LightingTestEnvironment.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Reads the shared parameter values, so the result reflects the last setup call that wrote this
// name.
const Vector4f& LightBlockVector(const char* name)
{
    int index = -1;
    EXPECT_TRUE(IsBuiltinVectorParam(name, &index)) << name;
    return GetBuiltinParamValues().GetVector(index);
}

void ExpectLightBlockVector(const Vector4f& v, float x, float y, float z, float w, float eps = 1e-4f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
    EXPECT_NEAR(v.w, w, eps);
}

// A quarter turn about x takes the forward axis +z to −y. The light therefore arrives from +y,
// which is the direction the harmonics and _WorldSpaceLightPos0 checks expect.
Quaternionf LightLookingDown() { return EulerToQuaternion(Vector3f(3.14159265f / 2.0f, 0, 0)); }

// Lights go through Point or Directional, then Add, then Build. The active list and ambient
// persist between builds within a test, so a test that wants a new light set assigns an empty
// ActiveLights first.
class LightBlockTest : public LightingTest
{
protected:
    // A point light of huge range at x: its importance at the origin is its intensity.
    Light& Point(float intensity, float x = 0.0f, int renderMode = kLightRenderAuto)
    {
        Light& light = MakeLight(kPointLight, Vector3f(x, 0, 0));
        light.m_Range = 10000.0f;
        light.m_Intensity = intensity;
        light.m_RenderMode = renderMode;
        light.Precalc();
        return light;
    }
    Light& Directional(float intensity, int renderMode = kLightRenderAuto)
    {
        Light& light = MakeLight(kDirectionalLight, Vector3f(0, 0, 0), LightLookingDown());
        light.m_Intensity = intensity;
        light.m_RenderMode = renderMode;
        light.Precalc();
        return light;
    }
    // Copies the light's settings as they are now, so the light must be fully set up before it is
    // added. The order of calls matters: with hasMainLight set, the tests expect the entry added
    // first to be the main light. An off-screen light gets fade 0.5, which makes its effect on
    // colours visible.
    void Add(Light& light, bool offScreen = false, int lightmapMode = 0)
    {
        ActiveLight a;
        a.light = &light;
        a.type = light.m_Type;
        a.renderMode = light.m_RenderMode;
        a.cullingMask = light.m_CullingMask.m_Bits;
        a.hasCookie = light.HasCookie();
        a.onScreen = !offScreen;
        a.offScreen = offScreen;
        a.lightmapMode = lightmapMode;
        a.fade = offScreen ? 0.5f : 1.0f;
        active.lights.push_back(a);
        if (light.m_Type == kDirectionalLight)
            ++active.directionalCount;
    }

    // The block lives in the fixture's buffer and is read before the next Build. The two vectors
    // hold Light pointers, so expectations can name lights and not positions in the active list.
    struct Built
    {
        const ForwardLightBlock* block;
        std::vector<const Light*> additive, vertex;
    };
    Built Build(int pixelLightCount, bool lightmapped = false, bool vertexLit = false, bool allInBase = false)
    {
        std::vector<int> indices;
        // Offers the whole active list to the block in the order the lights were added; any
        // sorting seen in the results is the builder's work.
        for (size_t i = 0; i < active.lights.size(); ++i)
            indices.push_back(int(i));
        const size_t offset = BuildForwardLightBlock(buffer, indices.data(), int(indices.size()), active, node, lightmapped,
                                                     false, vertexLit, pixelLightCount, allInBase, ambient);
        Built built;
        built.block = &GetLightBlock<ForwardLightBlock>(buffer, offset);
        for (int i = 0; i < built.block->additiveLightCount; ++i)
            built.additive.push_back(built.block->GetAdditiveLights()[i]->light);
        for (int i = 0; i < built.block->vertexLightCount; ++i)
            built.vertex.push_back(built.block->GetVertexLights()[i]->light);
        return built;
    }

    ActiveLights active;
    LightBlockBuffer buffer{kMemTempAlloc};
    LightNodeInfo node;
    ColorRGBAf ambient = ColorRGBAf(0, 0, 0, 1);
};
} // namespace

TEST_F(LightBlockTest, PixelAndVertexLightsSplitByImportanceWithFadesAtBothBorders)
{
    struct Case
    {
        std::vector<float> keys;
        int pixelLightCount;
        std::vector<int> additive, vertex; // positions in keys
        float lastAdditiveFade, lastVertexFade;
    };
    // A border fade is (last − next) / (previous − next + 0.001). In the first row the additive
    // border gives (8 − 6) / (10 − 6 + 0.001) = 0.499875; in the second the vertex border gives (4
    // − 3) / (5 − 3 + 0.001) = 0.49975. With no next light, as at the vertex border of the first
    // row, the fade stays 1.
    const Case kCases[] = {
        // The limit light is both the last additive and the first vertex light.
        {{6, 10, 8}, 2, {10, 8}, {8, 6}, 0.4998750f, 1.0f},
        // One pixel light gives no additive fade; the fourth vertex light fades into the harmonics.
        {{10, 8, 6, 5, 4, 3, 2}, 1, {10}, {8, 6, 5, 4}, 1.0f, 0.4997501f},
        // Both borders; the pushed limit light moves the last vertex slot off the end.
        {{10, 8, 6, 5, 4, 3, 2}, 2, {10, 8}, {8, 6, 5, 4}, 0.4998750f, 0.4997501f},
        // Keys far apart (an important light) give no fade.
        {{1010, 8, 6}, 1, {1010}, {8, 6}, 1.0f, 1.0f},
    };
    for (const Case& c : kCases)
    {
        active = ActiveLights();
        std::vector<Light*> byKey;
        for (float key : c.keys)
        {
            // An important light ranks 1000 higher than its intensity, so key 1010 is made from
            // intensity 10 with the important mode.
            Light& light = key > 1000 ? Point(key - 1000, 0, kLightRenderImportant) : Point(key);
            Add(light);
            byKey.push_back(&light);
        }
        // Exact comparison works because the keys are small whole numbers, which floats hold
        // exactly. The keys within a row are distinct, and a mistyped one yields null, which
        // matches no built light.
        auto lightOfKey = [&](float key) -> const Light* {
            for (size_t i = 0; i < c.keys.size(); ++i)
                if (c.keys[i] == key)
                    return byKey[i];
            return nullptr;
        };
        std::vector<const Light*> wantAdditive, wantVertex;
        for (int key : c.additive)
            wantAdditive.push_back(lightOfKey(float(key)));
        for (int key : c.vertex)
            wantVertex.push_back(lightOfKey(float(key)));
        Built built = Build(c.pixelLightCount);
        EXPECT_EQ(built.additive, wantAdditive) << c.keys.size() << " lights, " << c.pixelLightCount;
        EXPECT_EQ(built.vertex, wantVertex) << c.keys.size() << " lights, " << c.pixelLightCount;
        EXPECT_NEAR(built.block->lastAdditiveFade, c.lastAdditiveFade, 1e-5f);
        EXPECT_NEAR(built.block->lastVertexFade, c.lastVertexFade, 1e-5f);
        // The rows hold point lights alone, so there is no directional light to become the main
        // one.
        EXPECT_EQ(built.block->mainLight, nullptr);
    }
}

TEST_F(LightBlockTest, TheMainLightAndTheRenderModes)
{
    // The culling's main light is skipped in the loop and drawn in the base pass.
    Light& sun = Directional(1.0f);
    Light& second = Directional(1.0f);
    Light& important = Point(0.5f, 0, kLightRenderImportant);
    Light& unimportant = Point(5.0f, 0, kLightRenderNotImportant);
    Add(sun);
    Add(second);
    Add(important);
    Add(unimportant);
    active.hasMainLight = true;
    Built built = Build(0);
    EXPECT_EQ(built.block->mainLight, &active.lights[0]);
    EXPECT_EQ(built.additive, (std::vector<const Light*>{&important})); // important even with no pixel lights
    EXPECT_EQ(built.vertex, (std::vector<const Light*>{&unimportant}));  // the second directional went to sh

    // With everything in the base pass the important light moves to the vertex list. It still
    // comes first although its intensity is 0.5 against 5, because its key is 1000.5.
    built = Build(0, false, false, true);
    EXPECT_TRUE(built.additive.empty());
    EXPECT_EQ(built.vertex, (std::vector<const Light*>{&important, &unimportant}));

    // Without a main light from culling the loop takes the first suitable directional light; one that is
    // not important never becomes it and lights through the harmonics.
    active = ActiveLights();
    Light& lone = Directional(1.0f, kLightRenderNotImportant);
    Add(lone);
    built = Build(4);
    EXPECT_EQ(built.block->mainLight, nullptr);
    EXPECT_TRUE(built.additive.empty() && built.vertex.empty());
    // The ambient is black here, so a constant term above 1 can come only from the lone light.
    EXPECT_GT(built.block->sh[0], 1.0f);
    active = ActiveLights();
    Add(second);
    Add(lone);
    built = Build(4);
    EXPECT_EQ(built.block->mainLight, &active.lights[0]);
}

TEST_F(LightBlockTest, LightmappedObjectsOffScreenLightsAndVertexLitObjects)
{
    // A different value per channel shows up any mix-up of red, green and blue.
    ambient = ColorRGBAf(0.2f, 0.4f, 0.6f, 1);
    Light& sun = Directional(1.0f);
    Light& near = Point(3.0f);
    Light& offScreen = Point(9.0f);
    Add(sun, false, kLightmappingRealtimeOnly);
    Add(near, false, kLightmappingAuto);
    Add(offScreen, true);
    active.hasMainLight = true;

    // Lightmapped: no vertex lights and nothing added to the harmonics; a realtime directional light is
    // additive even though it is the main light, and never becomes the main light inside the loop.
    Built built = Build(2, true);
    EXPECT_EQ(built.block->mainLight, &active.lights[0]);
    // The order follows importance, 3 before 1, and not the order of adding. The off-screen light
    // is missing despite its intensity of 9.
    EXPECT_EQ(built.additive, (std::vector<const Light*>{&near, &sun}));
    EXPECT_TRUE(built.vertex.empty());
    // 3.5449077 is 2·√π, the inverse of the constant basis function 0.282095. The shader's
    // multiplication by that function gives the ambient colour back.
    EXPECT_FLOAT_EQ(built.block->sh[0], 0.2f * 3.5449077f);
    EXPECT_FLOAT_EQ(built.block->sh[2], 0.6f * 3.5449077f);
    for (int i = 3; i < 27; ++i)
        EXPECT_EQ(built.block->sh[i], 0.0f) << i;

    // A forward object stops at the first off-screen light; a vertex-lit one takes it, sorted.
    built = Build(0);
    // The off-screen light was added last, so stopping there still leaves the near light in the
    // list.
    EXPECT_EQ(built.vertex, (std::vector<const Light*>{&near}));
    built = Build(0, false, true);
    EXPECT_EQ(built.vertex, (std::vector<const Light*>{&offScreen, &near, &sun}));
    // The ambient is not black, so zero shows that a vertex-lit block leaves it out of the
    // harmonics.
    EXPECT_EQ(built.block->sh[0], 0.0f);

    std::vector<int> indices = {0, 1, 2};
    // Three lights compete for two places, and the weakest, the sun, must drop out.
    gGraphicsCaps.maxLights = 2;
    const size_t offset = BuildVertexLightBlock(buffer, indices.data(), 3, active, node);
    // Restored before the ASSERT below, which would leave the test at once on failure and carry
    // the lowered limit into later tests.
    gGraphicsCaps.maxLights = 8;
    const VertexLightBlock& block = GetLightBlock<VertexLightBlock>(buffer, offset);
    ASSERT_EQ(block.count, 2);
    EXPECT_EQ(block.GetLights()[0]->light, &offScreen);
    EXPECT_EQ(block.GetLights()[1]->light, &near);
}

TEST_F(LightBlockTest, SphericalHarmonicsOfOneLightAndTheirShaderVectors)
{
    Light& sun = Directional(1.0f);
    float sh[27] = {};
    AddLightToSH(node, sun, sh, 1.0f);
    // Light from +y: bands 0, 1 (y), 6 and 8 only.
    const float expected[9] = {1.6681931f, -2.8893960f, 0, 0, 0, 0, -1.8650958f, 0, -3.2304384f};
    // Each value is a basis function times 2 · 2.9567931; for the y term, 0.488603 · 5.9135862 =
    // 2.889396. The light is white, so the three channels of a coefficient are equal.
    for (int k = 0; k < 9; ++k)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(sh[3 * k + ch], expected[k], 1e-4f) << k;

    SetSHConstants(sh);
    // The w component joins coefficients 0 and 6: 0.282095 · 1.668193 + 0.078848 · 1.865096 =
    // 0.61765. The y component is 0.325735 · 2.889396 = 0.94118, with the sign turned.
    ExpectLightBlockVector(LightBlockVector("zanth_SHAr"), 0, 0.9411774f, 0, 0.6176480f);
    ExpectLightBlockVector(LightBlockVector("zanth_SHAb"), 0, 0.9411774f, 0, 0.6176480f);
    ExpectLightBlockVector(LightBlockVector("zanth_SHBg"), 0, 0, -0.4411772f, 0);
    ExpectLightBlockVector(LightBlockVector("zanth_SHC"), -0.4411777f, -0.4411777f, -0.4411777f, 1);

    // A point light 2 units away along +x, range 4, node of half size 1: attenuated at distance² 4.
    Light& bulb = MakeLight(kPointLight, Vector3f(2, 0, 0));
    bulb.m_Range = 4.0f;
    node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    float point[27] = {};
    AddLightToSH(node, bulb, point, 1.0f);
    // Attenuation is 1 / (1 + 25 · 4 / 16) = 1 / 7.25, so the constant term is 1.668193 / 7.25 =
    // 0.230096. Index 9 is red of coefficient 3, the x term, which takes the place the y term had
    // for the sun; index 3, the y term, is therefore 0.
    EXPECT_NEAR(point[0], 0.2300956f, 1e-5f);
    EXPECT_NEAR(point[9], -0.3985374f, 1e-5f);
    EXPECT_NEAR(point[18], -0.2572546f, 1e-5f);
    EXPECT_NEAR(point[24], 0.4455777f, 1e-5f);
    EXPECT_EQ(point[3], 0.0f);

    // A node larger than the light's reach dims it by range² / radius².
    node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(4, 4, 4));
    float big[27] = {};
    AddLightToSH(node, bulb, big, 1.0f);
    // The node's radius² is 3 · 4² = 48, more than the light's distance² of 4, so attenuation is
    // taken at 48: 1 / (1 + 75) = 1 / 76. Together with 16 / 48 the scale is 1 / 228. In the
    // previous case radius² was 3, below both the distance² and range², so neither effect showed.
    const float scale = 16.0f / 48.0f / (1.0f + 48.0f * 25.0f / 16.0f);
    EXPECT_NEAR(big[0], 0.282095f * 2.0f * 2.9567931f * scale, 1e-5f);
}

TEST_F(LightBlockTest, ForwardBaseAndVertexLightsReachTheDevice)
{
    Light& sun = Directional(2.0f);
    sun.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    // The colour changed after Directional had run Precalc, so it runs again before the light is
    // added.
    sun.Precalc();
    Light& a = Point(10, 1);
    Light& b = Point(8, 2);
    Light& c = Point(6, 3);
    Add(sun);
    Add(a);
    Add(b);
    Add(c);
    active.hasMainLight = true;
    ambient = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    Built built = Build(2);
    ASSERT_EQ(built.vertex.size(), 2u);
    // The mask is global; clearing it means that the keywords found below were set by this call.
    GetGlobalShaderKeywordMask().Reset();
    SetupForwardBaseLights(*built.block);

    // The sun is the main light and the point lights have their own slots, so the harmonics hold
    // the ambient alone.
    ExpectLightBlockVector(LightBlockVector("zanth_SHAr"), 0, 0, 0, 0.25f);
    ExpectLightBlockVector(LightBlockVector("zanth_SHAb"), 0, 0, 0, 0.75f);
    // Each vector holds one coordinate of up to four lights: x is 2 for the first vertex light and
    // 3 for the second, and unused slots are 0.
    ExpectLightBlockVector(LightBlockVector("zanth_4LightPosX0"), 2, 3, 0, 0);
    ExpectLightBlockVector(LightBlockVector("zanth_4LightPosY0"), 0, 0, 0, 0);
    // 25 / range² is 25 / 10000² = 25e-8. The default tolerance of 1e-4 would accept 0 here, hence
    // the tighter one.
    ExpectLightBlockVector(LightBlockVector("zanth_4LightAtten0"), 25e-8f, 25e-8f, 1, 1, 1e-9f);
    // The light of intensity 8 is drawn additively and as a vertex light; the vertex share is what
    // the additive fade leaves, so the two add up to one. Its full vertex colour is twice the
    // intensity, 16.
    const float firstFade = 1.0f - built.block->lastAdditiveFade;
    ExpectLightBlockVector(LightBlockVector("zanth_LightColor0"), 16 * firstFade, 16 * firstFade, 16 * firstFade, 16 * firstFade, 1e-3f);
    // The last vertex light fades towards the next key (the main light's, 1.245).
    const float lastFade = (6.0f - 1.245f) / (8.0f - 1.245f + 0.001f);
    // The sun's key is the luminance of its colour times its intensity: 2 · (0.3 · 1 + 0.59 · 0.5
    // + 0.11 · 0.25) = 1.245.
    EXPECT_NEAR(built.block->lastVertexFade, lastFade, 1e-4f);
    ExpectLightBlockVector(LightBlockVector("zanth_LightColor1"), 12 * lastFade, 12 * lastFade, 12 * lastFade, 12 * lastFade, 1e-3f);
    ExpectLightBlockVector(LightBlockVector("zanth_LightColor2"), 0, 0, 0, 0);
    EXPECT_TRUE(GetGlobalShaderKeywordMask().IsEnabled(ShaderKeywords::Create("VERTEXLIGHT_ON")));
    ExpectLightBlockVector(LightBlockVector("_WorldSpaceLightPos0"), 0, 1, 0, 0);
    ExpectLightBlockVector(LightBlockVector("_LightColor0"), 2.0f, 1.0f, 0.5f, 2.0f);
    EXPECT_TRUE(GetGlobalShaderKeywordMask().IsEnabled(1)); // "DIRECTIONAL"

    // No vertex lights and no main light.
    active = ActiveLights();
    Add(a);
    built = Build(1);
    SetupForwardBaseLights(*built.block);
    EXPECT_FALSE(GetGlobalShaderKeywordMask().IsEnabled(ShaderKeywords::Create("VERTEXLIGHT_ON")));
    // The previous setup left the sun's colour here, so zeros prove that a block without a main
    // light overwrites it.
    ExpectLightBlockVector(LightBlockVector("_LightColor0"), 0, 0, 0, 0);

    // Fixed-function lights with their fades, limited by the device.
    active = ActiveLights();
    Add(b, true);
    Add(c);
    const ActiveLight* lights[2] = {&active.lights[0], &active.lights[1]};
    // Drops the calls recorded so far, so the counts below belong to one SetupVertexLights call.
    device().ClearCalls();
    SetupVertexLights(2, lights);
    EXPECT_EQ(device().CountCalls("SetLight"), 2u);
    // An ASSERT, because the next line indexes the first recorded call. Its argument equals the
    // number of lights set, which is the first slot to switch off.
    ASSERT_EQ(device().CountCalls("DisableLights"), 1u);
    EXPECT_EQ(device().GetCalls("DisableLights")[0].args, "2");
    ExpectLightBlockVector(LightBlockVector("zanth_LightColor0"), 4, 4, 4, 8, 1e-4f); // colour × fade 0.5, alpha kept
    // Two lights are offered to a device that takes one, so one is set and switching off begins at
    // slot 1.
    gGraphicsCaps.maxLights = 1;
    device().ClearCalls();
    SetupVertexLights(2, lights);
    gGraphicsCaps.maxLights = 8;
    EXPECT_EQ(device().CountCalls("SetLight"), 1u);
    EXPECT_EQ(device().GetCalls("DisableLights")[0].args, "1");
    GetGlobalShaderKeywordMask().Reset();
}
