/*
 * Checks a light from its stored fields to what reaches the graphics device: defaults and
 * serialization, clamping and cookie rules, derived colour and spot factors, attenuation, the
 * manager's list, and the shader parameters, keywords and scissor rectangle set for drawing. Tests
 * write the public fields directly, then call CheckConsistency to bring them into range or Precalc
 * to refresh derived values before reading those. Built-in parameters, the keyword mask and the
 * light manager are global, so a setup call leaves its results there for the helpers to read and
 * for later code to find.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/Tests/LightingTestEnvironment.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
using LightTest = LightingTest;

// Turns the name into a slot and reads the shared value table, so the result is what the latest
// setup call stored there.
const Vector4f& BuiltinVector(const char* name)
{
    int index = -1;
    EXPECT_TRUE(IsBuiltinVectorParam(name, &index)) << name;
    return GetBuiltinParamValues().GetVector(index);
}

const Matrix4x4f& BuiltinMatrix(const char* name)
{
    int index = -1;
    EXPECT_TRUE(IsBuiltinMatrixParam(name, &index)) << name;
    return GetBuiltinParamValues().GetMatrix(index);
}

// The tolerance absorbs the rounding of rotations, where a quarter turn leaves tiny remainders
// instead of exact zeros.
void ExpectVector(const Vector4f& v, float x, float y, float z, float w, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
    EXPECT_NEAR(v.w, w, eps);
}

// Rotation of a light so that it looks along -y (down).
Quaternionf LookingDown() { return EulerToQuaternion(Vector3f(3.14159265f / 2.0f, 0, 0)); }
} // namespace

// Covers three things in turn: the defaults after Reset, a write and read through bytes, and the
// type tree that describes the stored layout.
TEST_F(LightTest, ANewLightIsAWhitePointLightAndItsFieldsSurviveARoundTrip)
{
    Light* light = ProduceObject<Light>();
    light->Reset();
    EXPECT_EQ(light->m_Type, kPointLight);
    EXPECT_EQ(light->m_Color, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(light->m_Intensity, 1.0f);
    EXPECT_EQ(light->m_Range, 10.0f);
    EXPECT_EQ(light->m_SpotAngle, 30.0f);
    EXPECT_EQ(light->m_Shadows.m_Type, 0);
    EXPECT_EQ(light->m_Shadows.m_Resolution, -1);
    EXPECT_EQ(light->m_RenderMode, kLightRenderAuto);
    EXPECT_EQ(light->m_CullingMask.m_Bits, 0xFFFFFFFFu);
    EXPECT_EQ(light->m_Lightmapping, kLightmappingAuto);
    // These are cot 15° and 1 / cos 15° for the default 30-degree angle. No Precalc call comes
    // before them, so Reset must leave the derived values ready.
    EXPECT_FLOAT_EQ(light->GetCotanHalfSpotAngle(), 3.7320507f);
    EXPECT_FLOAT_EQ(light->GetInvCosHalfSpotAngle(), 1.0352762f);

    // The values differ from the defaults checked above, so a field lost on the way shows up in
    // the copy, which starts from Reset.
    light->m_Type = kSpotLight;
    light->m_Color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    light->m_Intensity = 2.5f;
    light->m_Range = 7.0f;
    light->m_SpotAngle = 45.0f;
    light->m_CookieSize = 3.0f;
    light->m_Shadows.m_Type = 2;
    light->m_Shadows.m_Bias = 0.2f;
    light->m_Shadows.m_SoftnessFade = 2.0f;
    light->m_DrawHalo = true;
    light->m_ActuallyLightmapped = true;
    light->m_RenderMode = kLightRenderImportant;
    light->m_CullingMask.m_Bits = 0x0F0Fu;
    light->m_Lightmapping = kLightmappingBakedOnly;
    std::vector<uint8_t> bytes = WriteObjectBytes(*light);

    Light* copy = ProduceObject<Light>();
    copy->Reset();
    ReadObjectBytes(*copy, bytes);
    EXPECT_EQ(copy->m_Type, kSpotLight);
    EXPECT_EQ(copy->m_Color, light->m_Color);
    EXPECT_EQ(copy->m_Intensity, 2.5f);
    EXPECT_EQ(copy->m_Range, 7.0f);
    EXPECT_EQ(copy->m_SpotAngle, 45.0f);
    EXPECT_EQ(copy->m_CookieSize, 3.0f);
    EXPECT_EQ(copy->m_Shadows.m_Type, 2);
    EXPECT_EQ(copy->m_Shadows.m_Bias, 0.2f);
    EXPECT_EQ(copy->m_Shadows.m_SoftnessFade, 2.0f);
    EXPECT_TRUE(copy->m_DrawHalo);
    EXPECT_TRUE(copy->m_ActuallyLightmapped);
    EXPECT_EQ(copy->m_RenderMode, kLightRenderImportant);
    EXPECT_EQ(copy->m_CullingMask.m_Bits, 0x0F0Fu);
    EXPECT_EQ(copy->m_Lightmapping, kLightmappingBakedOnly);
    // The game object, the enabled byte and two bools (each padded to 4 bytes), then the light's fields.
    EXPECT_EQ(bytes.size(), 8u + 4 + 4 + 16 + 4 * 4 + 24 + 8 + 4 + 8 + 4 + 4 + 4);

    TypeTree tree;
    GenerateTypeTree(*copy, tree, 0);
    EXPECT_EQ(tree.m_Version, 3);
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags;
    };
    // The rows are compared by position, so they must stand in the order in which the light
    // transfers its fields.
    const Field kFields[] = {
        {"m_Enabled", "UInt8", 0x101},         {"m_Type", "int", 2048},
        {"m_Color", "ColorRGBA", 2048},        {"m_Intensity", "float", 0},
        {"m_Range", "float", 2048},            {"m_SpotAngle", "float", 2048},
        {"m_CookieSize", "float", 0},          {"m_Shadows", "ShadowSettings", 0},
        {"m_Cookie", "PPtr<Texture>", 0},      {"m_DrawHalo", "bool", 2048},
        {"m_ActuallyLightmapped", "bool", 8388608}, {"m_Flare", "PPtr<Flare>", 0},
        {"m_RenderMode", "int", 0},            {"m_CullingMask", "BitField", 0},
        {"m_Lightmapping", "int", 0},
    };
    std::vector<const TypeTree*> ownFields;
    // The game object reference is skipped by name, so the remaining children line up with a table
    // that begins at m_Enabled.
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name != "m_GameObject")
            ownFields.push_back(&child);
    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // lists.
    ASSERT_EQ(ownFields.size(), std::size(kFields));
    for (size_t i = 0; i < ownFields.size(); ++i)
    {
        EXPECT_EQ(ownFields[i]->m_Name, kFields[i].name);
        EXPECT_EQ(ownFields[i]->m_Type, kFields[i].type) << kFields[i].name;
        // Two flag bits are masked out before comparing, so the table states the remaining ones.
        EXPECT_EQ(ownFields[i]->m_MetaFlag & ~uint32_t(0x4000 | 0x8000), kFields[i].flags) << kFields[i].name;
    }
    // Nested fields are reached by dotted path, since the table above covers the top level alone.
    const TypeTree* shadowType = FindTypeTreeByPath(tree, "m_Shadows.m_Type");
    ASSERT_NE(shadowType, nullptr);
    EXPECT_EQ(shadowType->m_MetaFlag & 2048u, 2048u);
    EXPECT_NE(FindTypeTreeByPath(tree, "m_Shadows.m_SoftnessFade"), nullptr);
    EXPECT_NE(FindTypeTreeByPath(tree, "m_CullingMask.m_Bits"), nullptr);
    EXPECT_NE(FindTypeTreeByPath(tree, "m_Flare.m_PathID"), nullptr);
    Object::DestroyObject(light);
    Object::DestroyObject(copy);
}

// The first row lies below the limits, the second above them and the third inside, where nothing
// may change. Together they fix the angle at 1 to 179, the bias at 0 to 10, the softness at 1 to 8
// and its fade at 0.1 to 5. Range and cookie size are raised to 0 when negative.
TEST_F(LightTest, CheckConsistencyClampsRangesAndShadowSettings)
{
    struct Case
    {
        float range, spotAngle, cookieSize, bias, softness, fade, strength;
        float wantRange, wantAngle, wantCookie, wantBias, wantSoftness, wantFade;
    };
    const Case kCases[] = {
        {-1, 0, -2, -1, 0.5f, 0, -3, 0, 1, 0, 0, 1, 0.1f},
        {5, 200, 4, 20, 9, 6, 7, 5, 179, 4, 10, 8, 5},
        {5, 30, 4, 0.05f, 4, 1, 1, 5, 30, 4, 0.05f, 4, 1},
    };
    Light* light = ProduceObject<Light>();
    for (const Case& c : kCases)
    {
        light->Reset();
        light->m_Range = c.range;
        light->m_SpotAngle = c.spotAngle;
        light->m_CookieSize = c.cookieSize;
        light->m_Shadows.m_Bias = c.bias;
        light->m_Shadows.m_Softness = c.softness;
        light->m_Shadows.m_SoftnessFade = c.fade;
        light->m_Shadows.m_Strength = c.strength;
        light->CheckConsistency();
        EXPECT_EQ(light->m_Range, c.wantRange);
        EXPECT_EQ(light->m_SpotAngle, c.wantAngle);
        EXPECT_EQ(light->m_CookieSize, c.wantCookie);
        EXPECT_EQ(light->m_Shadows.m_Bias, c.wantBias);
        EXPECT_EQ(light->m_Shadows.m_Softness, c.wantSoftness);
        EXPECT_EQ(light->m_Shadows.m_SoftnessFade, c.wantFade);
        EXPECT_EQ(light->m_Shadows.m_Strength, c.strength); // never clamped
    }
    Object::DestroyObject(light);
}

// A spot light takes a square 2D cookie, a point light a cubemap and a directional light a 2D
// texture. CheckConsistency clears a reference that does not fit.
TEST_F(LightTest, CookiesMustSuitTheLightType)
{
    Texture2D* wide = NewTexture2DObject();
    wide->InitTexture(128, 64, RGBA32, 0, 1);
    Texture2D* square = NewTexture2DObject();
    square->InitTexture(64, 64, RGBA32, 0, 1);
    Cubemap* cube = ProduceObject<Cubemap>();
    cube->Reset();
    cube->InitTexture(16, 16, RGBA32, 0, 6);

    Light* light = ProduceObject<Light>();
    light->Reset();
    {
        LogCapture log;
        light->m_Type = kSpotLight;
        light->m_Cookie = wide;
        light->CheckConsistency();
        // A cookie that is 128 by 64 is refused with one message, and the reference is emptied.
        EXPECT_EQ(log.CountContaining("Spotlight cookies must be square (width and height must be equal)"), 1u);
        EXPECT_TRUE(light->m_Cookie.IsNull());
    }
    struct Case
    {
        int type;
        Texture* cookie;
        bool kept;
        int keyword;
        int textureMode;
    };
    // A refused cookie leaves the light with the keyword of its plain form: 3 instead of 4 for a
    // point light, 1 instead of 2 for a directional one. A spot light has keyword 0 either way.
    const Case kCases[] = {
        {kSpotLight, square, true, 0, kLightTextureSpot},
        {kSpotLight, cube, false, 0, kLightTextureSpot},
        {kPointLight, square, false, 3, kLightTexturePoint},
        {kPointLight, cube, true, 4, kLightTexturePoint},
        {kDirectionalLight, square, true, 2, kLightTextureDirectionalCookie},
        {kDirectionalLight, cube, false, 1, kLightTextureDirectional},
    };
    for (const Case& c : kCases)
    {
        light->m_Type = c.type;
        light->m_Cookie = c.cookie;
        // CheckConsistency has to come first, so that Precalc derives keyword and texture mode
        // from the cookie that survived.
        light->CheckConsistency();
        light->Precalc();
        EXPECT_EQ(!light->m_Cookie.IsNull(), c.kept) << c.type;
        EXPECT_EQ(light->GetLightKeyword(), c.keyword) << c.type;
        EXPECT_EQ(light->GetLightTextureMode(), c.textureMode) << c.type;
        if (c.kept)
        {
            EXPECT_EQ(light->GetLightTexture(), c.cookie);
        }
    }
    Object::DestroyObject(light);
    Object::DestroyObject(wide);
    Object::DestroyObject(square);
    Object::DestroyObject(cube);
}

TEST_F(LightTest, PrecalcFinalColourInBothColourSpacesAndSpotFactors)
{
    Light* light = ProduceObject<Light>();
    light->Reset();
    light->m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    light->m_Intensity = 2.0f;
    light->m_SpotAngle = 90.0f;
    light->Precalc();
    // Intensity scales alpha along with the colour: 0.5 · 2 = 1 for the channels and 1 · 2 = 2 for
    // alpha.
    EXPECT_EQ(light->GetFinalColor(), ColorRGBAf(1.0f, 1.0f, 1.0f, 2.0f));
    // Half of 90 degrees is 45, whose cotangent is 1 and whose inverse cosine is √2.
    EXPECT_NEAR(light->GetCotanHalfSpotAngle(), 1.0f, 1e-5f);
    EXPECT_NEAR(light->GetInvCosHalfSpotAngle(), std::sqrt(2.0f), 1e-5f);
    {
        LinearColorSpaceScope linear;
        // The final colour is stored, so it has to be computed again after the colour space
        // changes. The colour is converted before intensity is applied: 0.5 becomes about 0.214,
        // and doubled that is 0.428. Converting the product 1.0 would have left it at 1.0. Alpha
        // is not converted.
        light->Precalc();
        EXPECT_NEAR(light->GetFinalColor().r, 0.428f, 0.001f);
        EXPECT_NEAR(light->GetFinalColor().b, 0.428f, 0.001f);
        EXPECT_EQ(light->GetFinalColor().a, 2.0f);
    }
    Object::DestroyObject(light);
}

TEST_F(LightTest, ValidityAttenuationAndTheAttenuationCurve)
{
    struct Validity
    {
        int type;
        float range, angle;
        bool valid;
    };
    Light* light = ProduceObject<Light>();
    light->Reset();
    // A spot light needs both range and angle to be at least 0.001, the limit itself included. A
    // point light accepts a far smaller range but not 1e-9, and directional and area lights are
    // valid even with zeros.
    for (const Validity& v : {Validity{kSpotLight, 0.0005f, 30, false}, Validity{kSpotLight, 1, 0.0005f, false},
                              Validity{kSpotLight, 0.001f, 0.001f, true}, Validity{kPointLight, 0.0005f, 30, true},
                              Validity{kPointLight, 1e-9f, 30, false}, Validity{kDirectionalLight, 0, 0, true},
                              Validity{kAreaLight, 0, 0, true}})
    {
        light->m_Type = v.type;
        light->m_Range = v.range;
        light->m_SpotAngle = v.angle;
        EXPECT_EQ(light->IsValidToRender(), v.valid) << v.type << " " << v.range;
    }
    light->m_Range = 5.0f;
    // The factor is 25 / range², so a range of 5 gives 1. At a squared distance of 3 the
    // attenuation is then 1 / (1 + 1 · 3) = 0.25.
    EXPECT_FLOAT_EQ(QuadAttenuationFromRange(5.0f), 1.0f);
    EXPECT_FLOAT_EQ(GetAttenuationForSquaredDistance(*light, 3.0f), 0.25f);

    // The argument is squared distance over squared range, and the curve is 1 / (1 + 25x): at 0.5
    // that is 1 / 13.5. Above 0.64 a linear fade brings it to zero at 1. At 0.82 the fade is (1 -
    // 0.82) / (1 - 0.64) = 0.5 and the curve 1 / 21.5.
    EXPECT_FLOAT_EQ(LightAttenuationNormalized(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(LightAttenuationNormalized(0.5f), 1.0f / 13.5f);
    EXPECT_FLOAT_EQ(LightAttenuationNormalized(0.64f), 1.0f / 17.0f); // no fade at the threshold itself
    EXPECT_NEAR(LightAttenuationNormalized(0.82f), 0.5f / 21.5f, 1e-5f);
    EXPECT_EQ(LightAttenuationNormalized(1.0f), 0.0f);
    EXPECT_EQ(LightAttenuationNormalized(1.5f), 0.0f);
    Object::DestroyObject(light);
}

TEST_F(LightTest, TheManagerListsEnabledLightsInTheOrderTheyCameOn)
{
    LightManager& manager = GetLightManager();
    const int before = manager.GetLightCount();
    Light& a = MakeLight(kPointLight, Vector3f(0, 0, 0));
    Light& b = MakeLight(kDirectionalLight, Vector3f(0, 0, 0));
    Light& c = MakeLight(kDirectionalLight, Vector3f(0, 0, 0));
    c.m_CullingMask.m_Bits = 1u << 3;
    // Walks the list afresh at each call, so it shows the state after the latest change.
    auto order = [&] {
        std::vector<Light*> lights;
        for (Light* l = manager.First(); l != nullptr; l = manager.Next(*l))
            lights.push_back(l);
        return lights;
    };
    EXPECT_EQ(manager.GetLightCount(), before + 3);
    EXPECT_EQ(order(), (std::vector<Light*>{&a, &b, &c}));

    b.SetEnabled(false);
    EXPECT_EQ(order(), (std::vector<Light*>{&a, &c}));
    EXPECT_FALSE(b.GetListNode().IsInList());
    b.SetEnabled(true);
    // Enabling a light again appends it at the end; it does not get its former place back.
    EXPECT_EQ(order(), (std::vector<Light*>{&a, &c, &b}));
    // Deactivating the game object takes the light off the list just as disabling the light does.
    a.GetGameObject().SetActive(false);
    EXPECT_EQ(order(), (std::vector<Light*>{&c, &b}));

    std::vector<Light*> onLayer3, onLayer4, beyond;
    manager.GetLightsOfType(kDirectionalLight, 3, onLayer3);
    manager.GetLightsOfType(kDirectionalLight, 4, onLayer4);
    // Layer 40 does not exist in a 32-bit mask, so the query must come back empty even though b
    // accepts all 32 layers.
    manager.GetLightsOfType(kDirectionalLight, 40, beyond);
    EXPECT_EQ(onLayer3, (std::vector<Light*>{&c, &b}));
    EXPECT_EQ(onLayer4, (std::vector<Light*>{&b}));
    EXPECT_TRUE(beyond.empty());

    // Destroying an enabled light must unlink it as well, or the walk would run into a dead
    // object.
    DestroyObjectImmediate(&c);
    EXPECT_EQ(order(), (std::vector<Light*>{&b}));
}

// The test moves the transform without telling the light. The light has to notice by itself,
// because the vertex record filled by SetupVertexLight holds the old position.
TEST_F(LightTest, FollowsItsTransformAndInvalidatesTheVertexRecord)
{
    Light& light = MakeLight(kPointLight, Vector3f(1, 2, 3));
    EXPECT_EQ(light.GetWorldPosition(), Vector3f(1, 2, 3));
    light.SetupVertexLight(0, 1.0f);
    EXPECT_TRUE(light.IsVertexLightDataValid());
    light.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(light.GetWorldPosition(), Vector3f(4, 5, 6));
    EXPECT_FALSE(light.IsVertexLightDataValid());
}

TEST_F(LightTest, SetupForPassPutsPositionMatrixColourAndKeywordOnTheDevice)
{
    Light& sun = MakeLight(kDirectionalLight, Vector3f(0, 10, 0), LookingDown());
    sun.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    sun.m_Intensity = 2.0f;
    sun.Precalc();
    // Starting with all bits set shows both halves of the rule: SetupForPass must clear the other
    // light keywords among the lowest five bits and leave the rest alone.
    GetGlobalShaderKeywordMask().words[0] = 0xFFFFFFFFu;
    sun.SetupForPass(0.5f);
    // For a directional light the vector points towards the light, against the direction it shines
    // in, and w is 0. Its position at y = 10 plays no part.
    ExpectVector(BuiltinVector("_WorldSpaceLightPos0"), 0, 1, 0, 0);
    // The final colour is (2, 1, 0.5, 2), and the 0.5 passed to SetupForPass halves it.
    ExpectVector(BuiltinVector("_LightColor0"), 1.0f, 0.5f, 0.25f, 1.0f);
    EXPECT_EQ(GetGlobalShaderKeywordMask().words[0] & 0x1Fu, 1u << 1); // "DIRECTIONAL" only
    EXPECT_EQ(GetGlobalShaderKeywordMask().words[0] & ~0x1Fu, ~0x1Fu); // other keywords untouched

    Light& bulb = MakeLight(kPointLight, Vector3f(1, 2, 3));
    bulb.m_Range = 4.0f;
    bulb.Precalc();
    bulb.SetupForPass(1.0f);
    ExpectVector(BuiltinVector("_WorldSpaceLightPos0"), 1, 2, 3, 1);
    // The light matrix maps the light's reach to the unit sphere.
    const Vector3f p = BuiltinMatrix("_LightMatrix0").MultiplyPoint3(Vector3f(1, 2, 7));
    // The probed point lies 4 units from the light along z, exactly its range, so it lands at
    // distance 1.
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);
    // The point light's bit replaces the one the sun had set.
    EXPECT_EQ(GetGlobalShaderKeywordMask().words[0] & 0x1Fu, 1u << 3);
    // The mask is global, so the bits forced on above must not leak into other tests.
    GetGlobalShaderKeywordMask().Reset();
}

TEST_F(LightTest, VertexLightRecordsByTypeReachTheDevice)
{
    Light& spot = MakeLight(kSpotLight, Vector3f(1, 2, 3), LookingDown());
    spot.m_Range = 5.0f;
    spot.m_SpotAngle = 40.0f;
    spot.m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    spot.Precalc();
    VertexLightData data = spot.GetVertexLightData();
    EXPECT_EQ(data.type, kSpotLight);
    EXPECT_EQ(data.position[1], 2.0f);
    // This field serves as the fourth component of the position: 1 for a real position, 0 when the
    // position holds a direction.
    EXPECT_EQ(data.padding, 1.0f);
    EXPECT_NEAR(data.spotDirection[1], -1.0f, 1e-5f);
    EXPECT_EQ(data.spotDirection[3], 0.0f);
    EXPECT_EQ(data.spotAngle, 40.0f);
    EXPECT_FLOAT_EQ(data.quadAtten, 1.0f);
    EXPECT_EQ(data.range, 5.0f);

    Light& sun = MakeLight(kDirectionalLight, Vector3f(0, 0, 0), LookingDown());
    data = sun.GetVertexLightData();
    // The record keeps the direction the light shines in, while _WorldSpaceLightPos0 holds the
    // opposite one.
    EXPECT_NEAR(data.position[1], -1.0f, 1e-5f);
    EXPECT_EQ(data.padding, 0.0f);
    // An angle of -1 marks a light without a cone, and zero attenuation one that does not weaken
    // with distance.
    EXPECT_EQ(data.spotAngle, -1.0f);
    EXPECT_EQ(data.quadAtten, 0.0f);

    {
        LogCapture log;
        sun.m_Type = 7;
        sun.GetVertexLightData();
        EXPECT_EQ(log.CountContaining("Unsupported light type"), 1u);
        sun.m_Type = kDirectionalLight;
    }

    // Clears what was recorded so far, so the count below covers this one SetupVertexLight call.
    device().ClearCalls();
    spot.SetupVertexLight(2, 0.5f);
    ASSERT_EQ(device().CountCalls("SetLight"), 1u);
    EXPECT_EQ(device().GetCalls("SetLight")[0].args, "2, 0");
    // The slot number 2 picks the parameter. The colour is halved by the 0.5 argument, from 0.5 to
    // 0.25, while alpha stays at 1.
    ExpectVector(BuiltinVector("zanth_LightColor2"), 0.25f, 0.25f, 0.25f, 1.0f);
}

TEST_F(LightTest, ScissorRectangleOfALightAndItsRestore)
{
    const int viewport[4] = {10, 20, 200, 100};
    // The rectangle is given in fractions of the viewport: x = 10 + 0.25 · 200 = 60, y = 20 + 0.5
    // · 100 = 70, width 100 and height 25.
    SetLightScissorRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f), viewport, false, device(), nullptr);
    int rect[4];
    device().GetScissorRect(rect);
    EXPECT_EQ((std::vector<int>(rect, rect + 4)), (std::vector<int>{60, 70, 100, 25}));
    // With the flag set, the viewport's offset is left out, so the rectangle starts at (50, 50).
    // The callback then edits the pixel values in place and flips y to 100 - 50 - 25 = 25.
    SetLightScissorRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f), viewport, true, device(),
                        [](GfxDevice&, int r[4]) { r[1] = 100 - r[1] - r[3]; });
    device().GetScissorRect(rect);
    EXPECT_EQ((std::vector<int>(rect, rect + 4)), (std::vector<int>{50, 25, 100, 25}));

    const int saved[4] = {1, 2, 3, 4};
    // A nonzero first argument turns the scissor test on with the saved rectangle, and zero turns
    // it off.
    RestoreScissorState(1, saved, device());
    device().GetScissorRect(rect);
    EXPECT_EQ((std::vector<int>(rect, rect + 4)), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(device().IsScissorEnabled());
    RestoreScissorState(0, saved, device());
    EXPECT_FALSE(device().IsScissorEnabled());
}
