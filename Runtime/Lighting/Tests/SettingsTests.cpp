/*
 * Checks that render settings, lightmap settings and light probes survive a trip through bytes,
 * and that their values reach the built-in shader parameters and the forward light block. The
 * tests read results back from global state, namely the built-in parameter values, the global fog
 * mode and the recording device's call list, so they clear or push that state just before looking
 * at it. Objects come from ProduceObject and belong to the test, which destroys them by hand at
 * its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightBlocks.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Tests/LightingTestEnvironment.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
using SettingsTest = LightingTest;

// Finds a built-in vector by its shader name. The name is streamed into the failure message
// because many checks share this one lookup.
const Vector4f& SettingsBuiltinVector(const char* name)
{
    int index = -1;
    EXPECT_TRUE(IsBuiltinVectorParam(name, &index)) << name;
    return GetBuiltinParamValues().GetVector(index);
}

// The tolerance is absolute. At 20000 neighbouring floats are about 0.002 apart, so there the
// default 1e-5 amounts to an exact comparison.
void ExpectSettingsVector(const Vector4f& v, float x, float y, float z, float w, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
    EXPECT_NEAR(v.w, w, eps);
}

// Collects the names of the direct children of the type tree's root, in tree order. Fields nested
// inside a member do not appear, and comparing the vectors checks order as well as presence.
std::vector<std::string> FieldNames(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(std::string(child.m_Name.c_str()));
    return names;
}
} // namespace

TEST_F(SettingsTest, RenderSettingsRoundTripAndTheirFieldOrder)
{
    RenderSettings* settings = ProduceObject<RenderSettings>();
    settings->Reset();
    // These defaults differ from the values set below, so the copy, which is also Reset, can only
    // match if the bytes carried them.
    EXPECT_EQ(settings->m_AmbientLight, ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    EXPECT_EQ(settings->m_FogMode, 3);
    settings->m_Fog = true;
    settings->m_FogColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    settings->m_FogMode = 1;
    settings->m_FogDensity = 0.5f;
    settings->m_LinearFogStart = 2.0f;
    settings->m_LinearFogEnd = 40.0f;
    settings->m_AmbientLight = ColorRGBAf(0.3f, 0.4f, 0.5f, 1.0f);
    settings->m_HaloStrength = 0.75f;
    settings->m_FlareStrength = 0.25f;
    settings->m_FlareFadeSpeed = 5.0f;
    std::vector<uint8_t> bytes = WriteObjectBytes(*settings);

    RenderSettings* copy = ProduceObject<RenderSettings>();
    copy->Reset();
    ReadObjectBytes(*copy, bytes);
    EXPECT_TRUE(copy->m_Fog);
    EXPECT_EQ(copy->m_FogColor, settings->m_FogColor);
    EXPECT_EQ(copy->m_FogMode, 1);
    EXPECT_EQ(copy->m_FogDensity, 0.5f);
    EXPECT_EQ(copy->m_LinearFogStart, 2.0f);
    EXPECT_EQ(copy->m_LinearFogEnd, 40.0f);
    EXPECT_EQ(copy->m_AmbientLight, settings->m_AmbientLight);
    EXPECT_EQ(copy->m_HaloStrength, 0.75f);
    EXPECT_EQ(copy->m_FlareStrength, 0.25f);
    EXPECT_EQ(copy->m_FlareFadeSpeed, 5.0f);
    // The terms follow the field list checked below: 4 for the fog flag with its padding, 16 for
    // the fog colour, four 4-byte values from mode to linear end, 16 for the ambient colour, 8 for
    // the skybox reference, 12 for the three halo and flare floats, and 16 for the last two
    // references. That makes 88 bytes, so a field added or dropped shows up here.
    EXPECT_EQ(bytes.size(), 4u + 16 + 4 * 4 + 16 + 8 + 12 + 16);
    EXPECT_EQ(FieldNames(*copy),
              (std::vector<std::string>{"m_Fog", "m_FogColor", "m_FogMode", "m_FogDensity", "m_LinearFogStart",
                                        "m_LinearFogEnd", "m_AmbientLight", "m_SkyboxMaterial", "m_HaloStrength",
                                        "m_FlareStrength", "m_FlareFadeSpeed", "m_HaloTexture", "m_SpotCookie"}));
    // Files of the older name read into the ambient colour.
    const auto* renamed = FindNameConversion("RenderSettings", "m_Ambient");
    // Fatal on failure, since the next line dereferences the pointer.
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->count("m_AmbientLight"), 1u);

    // CheckConsistency pulls values outside their range to the nearest limit: a density of 2
    // becomes 1 and a halo strength of -1 becomes 0.
    settings->m_FogDensity = 2.0f;
    settings->m_HaloStrength = -1.0f;
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_FogDensity, 1.0f);
    EXPECT_EQ(settings->m_HaloStrength, 0.0f);
    Object::DestroyObject(settings);
    Object::DestroyObject(copy);
}

TEST_F(SettingsTest, FogAndAmbientReachTheShaders)
{
    RenderSettings* settings = ProduceObject<RenderSettings>();
    settings->Reset();
    settings->m_FogMode = 1;
    settings->m_LinearFogStart = 5.0f;
    settings->m_LinearFogEnd = 50.0f;
    settings->m_FogColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f);

    // Fog off: neutral distances whatever the other fields hold.
    device().ClearCalls();
    // Waking the settings pushes the fog parameters without a separate ApplyFogParams call. The
    // device calls were cleared just before, so the single DisableLights call counted below comes
    // from this wake.
    settings->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_EQ(GetGlobalFogMode(), 0);
    ExpectSettingsVector(SettingsBuiltinVector("zanth_FogStart"), 10000, 10000, 10000, 10000);
    ExpectSettingsVector(SettingsBuiltinVector("zanth_FogEnd"), 20000, 20000, 20000, 20000);
    ExpectSettingsVector(SettingsBuiltinVector("zanth_FogDensity"), 0, 0, 0, 0);
    EXPECT_EQ(device().GetCalls("DisableLights").size(), 1u);
    EXPECT_EQ(device().GetCalls("DisableLights")[0].args, "0");

    settings->m_Fog = true;
    settings->ApplyFogParams();
    EXPECT_EQ(GetGlobalFogMode(), 1);
    ExpectSettingsVector(SettingsBuiltinVector("zanth_FogStart"), 5, 5, 5, 5);
    ExpectSettingsVector(SettingsBuiltinVector("zanth_FogEnd"), 50, 50, 50, 50);
    // The density is the one Reset left, as this test never sets it. It is passed on even though
    // the linear mode does not need it.
    ExpectSettingsVector(SettingsBuiltinVector("zanth_FogDensity"), 0.01f, 0.01f, 0.01f, 0.01f);
    ExpectSettingsVector(SettingsBuiltinVector("zanth_FogColor"), 0.5f, 0.25f, 1.0f, 0.5f);
    // Density 0.01 times distance 100 gives an exponent of 1, so the factor is 1 - exp(-1), about
    // 0.632. A linear ramp from 5 to 50 would already be at 1 here.
    EXPECT_NEAR(settings->CalcFogFactor(100.0f), 1.0f - std::exp(-1.0f), 1e-6f); // also in linear mode
    {
        LinearColorSpaceScope linear;
        // The conversion happens when the parameters are pushed, so they must be applied again
        // inside the scope. Red 0.5 becomes about 0.214 and green 0.25 about 0.051, while 1 stays
        // 1 and alpha is left alone.
        settings->ApplyFogParams();
        ExpectSettingsVector(SettingsBuiltinVector("zanth_FogColor"), 0.2140411f, 0.0508761f, 1.0f, 0.5f);
    }

    device().ClearCalls();
    settings->Reset();
    settings->SetupAmbient();
    // Reset gives an ambient of 0.2 with alpha 1, and the shader receives half of each component.
    ExpectSettingsVector(SettingsBuiltinVector("glstate_lightmodel_ambient"), 0.1f, 0.1f, 0.1f, 0.5f);
    {
        LinearColorSpaceScope linear;
        settings->SetupAmbient();
        // Conversion comes before halving: 0.2 becomes about 0.0331 in linear space, and half of
        // that is 0.01655. Halving first would convert 0.1 and give about 0.01.
        ExpectSettingsVector(SettingsBuiltinVector("glstate_lightmodel_ambient"), 0.0165524f, 0.0165524f, 0.0165524f, 0.5f);
    }
    settings->m_Fog = false;
    // The same distance that gave 0.632 above gives 0 once fog is off.
    EXPECT_EQ(settings->CalcFogFactor(100.0f), 0.0f);
    Object::DestroyObject(settings);
}

TEST_F(SettingsTest, LightmapSettingsRoundTripAndAppending)
{
    LightmapSettings* settings = ProduceObject<LightmapSettings>();
    // A freshly produced object already holds these defaults; no Reset is called here.
    EXPECT_EQ(settings->m_LightmapsMode, 1);
    EXPECT_EQ(settings->m_BakedColorSpace, 0);
    EXPECT_TRUE(settings->GetLightmaps().empty());

    Texture2D* map = NewTexture2DObject();
    map->InitTexture(4, 4, RGBA32, 0, 1);
    LightmapData first;
    first.m_Lightmap = map;
    settings->AppendLightmaps(&first, 1);
    settings->m_LightmapsMode = 2;
    settings->m_BakedColorSpace = 1;
    settings->m_UseDualLightmapsInForward = true;
    // Appending must keep the texture id list in step with the lightmap list. The entry has no
    // second texture, which shows as an indirect id of 0.
    ASSERT_EQ(settings->GetLightmapTextureIDs().size(), 1u);
    EXPECT_EQ(settings->GetLightmapTextureIDs()[0].lightmap, int32_t(map->GetTextureID().m_ID));
    EXPECT_EQ(settings->GetLightmapTextureIDs()[0].indirect, 0);
    EXPECT_FALSE(settings->UseDualLightmapsInForward()); // directional mode
    // The flag stays true throughout; only the mode changes, which shows that the getter combines
    // both.
    settings->m_LightmapsMode = 1;
    EXPECT_TRUE(settings->UseDualLightmapsInForward());

    std::vector<uint8_t> bytes = WriteObjectBytes(*settings);
    // 8 bytes for the light probes reference, 4 for the array count, 16 for the one lightmap
    // entry, then 4 each for the mode, the colour space and the padded flag: 40 in total.
    EXPECT_EQ(bytes.size(), 8u + 4 + 16 + 4 + 4 + 4);
    LightmapSettings* copy = ProduceObject<LightmapSettings>();
    ReadObjectBytes(*copy, bytes);
    // Texture ids are not among the stored fields, so the copy has to build them from its
    // lightmaps; it is woken before they are read.
    copy->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    ASSERT_EQ(copy->GetLightmaps().size(), 1u);
    EXPECT_EQ(copy->GetLightmaps()[0].m_Lightmap, first.m_Lightmap);
    EXPECT_EQ(copy->GetLightmapTextureIDs()[0].lightmap, int32_t(map->GetTextureID().m_ID));
    EXPECT_EQ(copy->m_BakedColorSpace, 1);
    EXPECT_TRUE(copy->m_UseDualLightmapsInForward);
    EXPECT_EQ(FieldNames(*copy), (std::vector<std::string>{"m_LightProbes", "m_Lightmaps", "m_LightmapsMode",
                                                           "m_BakedColorSpace", "m_UseDualLightmapsInForward"}));

    // Appending past 254 keeps what fits and says so.
    std::vector<LightmapData> many(260);
    // One lightmap came from the bytes, so 249 more make 250 and leave room for 4.
    copy->AppendLightmaps(many.data(), 249);
    EXPECT_EQ(copy->GetLightmaps().size(), 250u);
    {
        LogCapture log;
        copy->AppendLightmaps(many.data(), 10);
        EXPECT_EQ(log.CountContaining("Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. "
                                      "Appending only 4 lightmaps."),
                  1u);
        EXPECT_EQ(copy->GetLightmaps().size(), 254u);
        EXPECT_EQ(copy->GetLightmapTextureIDs().size(), 254u);
        // With the list full, even a single lightmap is refused: the message reports 0 appended
        // and the size stays at 254.
        copy->AppendLightmaps(many.data(), 1);
        EXPECT_EQ(log.CountContaining("Appending only 0 lightmaps"), 1u);
        EXPECT_EQ(copy->GetLightmaps().size(), 254u);
    }
    Object::DestroyObject(settings);
    Object::DestroyObject(copy);
    // The texture goes last, after both settings objects that refer to it.
    Object::DestroyObject(map);
}

TEST_F(SettingsTest, LightProbesLightAnObjectThroughTheScenesLightmapSettings)
{
    // One inner tetrahedron over four probes at the origin and the unit axes.
    LightProbes* probes = ProduceObject<LightProbes>();
    // Corner 3 is the origin, which makes the weights easy to read: a point's x, y and z weigh
    // corners 0 to 2, and the remainder up to 1 goes to corner 3.
    const Vector3f positions[4] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
    for (int i = 0; i < 4; ++i)
    {
        probes->m_BakedPositions.push_back(positions[i]);
        LightProbeCoefficients c = {};
        c.sh[0] = float(i + 1); // red of the constant band
        probes->m_BakedCoefficients.push_back(c);
    }
    LightProbeTetrahedron tet = {};
    for (int i = 0; i < 4; ++i)
    {
        tet.indices[i] = i;
        // With a single tetrahedron there is no neighbour on any side, which -1 stands for.
        tet.neighbors[i] = -1;
    }
    // Weights of corners 0 to 2 are the x, y and z of the point relative to corner 3.
    tet.matrix.e[0][0] = tet.matrix.e[1][1] = tet.matrix.e[2][2] = 1.0f;
    probes->m_Tetrahedra.push_back(tet);

    std::vector<uint8_t> bytes = WriteObjectBytes(*probes);
    // The lookups below run on the copy, so they also prove that the stored tetrahedra and
    // coefficients are usable after reading.
    LightProbes* copy = ProduceObject<LightProbes>();
    ReadObjectBytes(*copy, bytes);
    ASSERT_EQ(copy->GetTetrahedraCount(), 1);
    EXPECT_EQ(copy->m_Tetrahedra[0].matrix.e[2][2], 1.0f);
    TypeTree tree;
    GenerateTypeTree(*copy, tree, 0);
    // The matrix is stored as separately named elements, so a path down to one of them has to
    // resolve.
    const TypeTree* matrixRow = FindTypeTreeByPath(tree, "tetrahedra.Array.data.matrix.e12");
    ASSERT_NE(matrixRow, nullptr);
    EXPECT_EQ(FindTypeTreeByPath(tree, "bakedPositions")->m_MetaFlag & 1u, 1u);

    float sh[27], weights[4];
    int tetrahedron = -1, steps = 0;
    // Starts without a remembered tetrahedron. The lookup writes back the one it found, and the
    // same variable later serves the light node as its cache.
    int32_t cached = -1;
    copy->GetInterpolatedLightProbe(Vector3f(0, 1, 0), &cached, sh, tetrahedron, weights, steps);
    EXPECT_EQ(tetrahedron, 0);
    EXPECT_EQ(cached, 0);
    EXPECT_FLOAT_EQ(sh[0], 2.0f); // exactly at probe 1
    // The cache pointer may be null. All four weights are 0.25 here, so the result is the mean of
    // 1 to 4, which is 2.5.
    copy->GetInterpolatedLightProbe(Vector3f(0.25f, 0.25f, 0.25f), nullptr, sh, tetrahedron, weights, steps);
    EXPECT_FLOAT_EQ(sh[0], 0.25f * 1 + 0.25f * 2 + 0.25f * 3 + 0.25f * 4);

    LightProbes* empty = ProduceObject<LightProbes>();
    // Set to a value the lookup cannot return for an empty object, so that the -1 below is known
    // to be written by the call. sh[0] likewise still holds 2.5 from before.
    tetrahedron = 5;
    empty->GetInterpolatedLightProbe(Vector3f(0, 0, 0), nullptr, sh, tetrahedron, weights, steps);
    EXPECT_EQ(tetrahedron, -1);
    EXPECT_EQ(sh[0], 0.0f);

    // A forward object that uses light probes gets them added to its ambient.
    LightmapSettings* settings = ProduceObject<LightmapSettings>();
    settings->m_LightProbes = copy;
    // BuildForwardLightBlock is given no probes as an argument; it finds them through the lightmap
    // settings in the manager context, so these must be registered first.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
    ActiveLights active;
    LightBlockBuffer buffer(kMemTempAlloc);
    LightNodeInfo node;
    node.useLightProbes = true;
    node.hasLightProbePosition = true;
    node.lightProbePosition = Vector3f(0, 0, 0);
    node.lightProbeTetrahedron = &cached;
    const size_t offset = BuildForwardLightBlock(buffer, nullptr, 0, active, node, false, false, false, 1, false,
                                                 ColorRGBAf(0.1f, 0, 0, 1));
    // The node sits on the probe at the origin, whose red is 4. The ambient red of 0.1 contributes
    // about 0.354, for a sum of about 4.354.
    EXPECT_NEAR(GetLightBlock<ForwardLightBlock>(buffer, offset).sh[0], 0.1f * 3.5449077f + 4.0f, 1e-5f);
    node.rendererKind = 9; // intermediate renderers take no probes
    const size_t second = BuildForwardLightBlock(buffer, nullptr, 0, active, node, false, false, false, 1, false,
                                                 ColorRGBAf(0.1f, 0, 0, 1));
    // Only the ambient part of about 0.354 is left, although the node still asks for probes and
    // has a position.
    EXPECT_NEAR(GetLightBlock<ForwardLightBlock>(buffer, second).sh[0], 0.1f * 3.5449077f, 1e-5f);
    // Cleared before the settings are destroyed, so the context is not left with a dangling
    // pointer for later tests.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);

    Object::DestroyObject(settings);
    Object::DestroyObject(probes);
    Object::DestroyObject(copy);
    Object::DestroyObject(empty);
}
