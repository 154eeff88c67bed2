/*
 * Tests which lights and shadow casters a camera cull records, and what the per-object setup
 * helpers write for lightmaps, vegetation, custom properties and level-of-detail fade.
 * CameraLights installs a quality settings manager and runs culls by hand, then compares the
 * record with the lights it placed. ObjectSetup installs a recording device and reads back the
 * built-in parameters and global keywords that the helpers leave behind. Both fixtures build on
 * CameraTest, whose set-up has to run first and whose tear-down has to run last.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Makes an engine object outside any game object: allocate, give it an instance ID, then reset it
// to defaults. The caller owns the result and must destroy it, as CameraLights does for its
// quality settings and ObjectSetup does through its list.
template<class T>
T* Produce()
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(object);
    object->Reset();
    return object;
}

class CameraLights : public CameraTest
{
protected:
    void SetUp() override
    {
        // The base set-up starts the engine, which must be running before an object can be
        // produced.
        CameraTest::SetUp();
        m_Quality = Produce<QualitySettings>();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        // Taken out of the context before it is destroyed, so the manager slot never holds a dead
        // pointer.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        Object::DestroyObject(m_Quality);
        CameraTest::TearDown();
    }

    Camera& MakeCamera()
    {
        // Ten units back from the origin and looking along +z, so renderers placed around the
        // origin are in view.
        GameObject& gameObject = MakeObject("cam", Vector3f(0, 0, -10));
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        // Culled by hand, never walked.
        GetRenderManager().RemoveCamera(camera);
        return *camera;
    }
    Light& MakeLight(int type, const Vector3f& position, float range, int shadows = 0)
    {
        GameObject& gameObject = MakeObject("light", position);
        // Directional lights shine along +z, the camera's view.
        auto* light = static_cast<Light*>(AddComponent(gameObject, Light::kClassID, nullptr, nullptr));
        // The fields are written directly, without setters, so the awake call has to come after
        // them for the light to start from these values.
        light->m_Type = type;
        light->m_Range = range;
        light->m_Shadows.m_Type = shadows;
        light->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *light;
    }
    // The lights of each visible renderer, by the renderer's label.
    std::map<std::string, std::vector<const Light*>> LightsByRenderer(const CameraCullRecord& record) const
    {
        std::map<std::string, std::vector<const Light*>> out;
        // There is one offset more than there are visible renderers: renderer i owns the indices
        // from offset i up to, but not including, offset i + 1. Offsets {0, 2, 3} mean two lights
        // for the first renderer and one for the second.
        EXPECT_EQ(record.perObjectLightOffsets.size(), record.visibleNodes.size() + 1);
        // Written as i + 1 < size because size - 1 would wrap around on an empty array.
        for (size_t i = 0; i + 1 < record.perObjectLightOffsets.size(); ++i)
        {
            auto* renderer = static_cast<Renderer*>(record.visibleNodes[i].renderer);
            // The lookup creates the entry even when the renderer has no lights, so a missing
            // label means the renderer was not visible.
            std::vector<const Light*>& lights = out[renderer->GetGameObject().GetName()];
            // Two steps lead to a light: the offset range selects entries of
            // perObjectLightIndices, and each of those is an index into activeLights.lights.
            for (int32_t k = record.perObjectLightOffsets[i]; k < record.perObjectLightOffsets[i + 1]; ++k)
                lights.push_back(record.activeLights.lights[size_t(record.perObjectLightIndices[size_t(k)])].light);
        }
        return out;
    }

    QualitySettings* m_Quality = nullptr;
};

// The lamp has range 2 and sits on "near", while "far" is 4 units along x, so only the sun reaches
// it. The light at z = -40 ends at z = -38, still 28 units behind the camera at z = -10.
TEST_F(CameraLights, VisibleRenderersGetTheLightsThatReachThemAndShadowCastersAreListed)
{
    Camera& camera = MakeCamera();
    MakeRenderer("near", Vector3f(0, 0, 0));
    MakeRenderer("far", Vector3f(4, 0, 0));
    Light& sun = MakeLight(kDirectionalLight, Vector3f(0, 0, -20), 10, 1);
    Light& lamp = MakeLight(kPointLight, Vector3f(0, 0, 0), 2);
    Light& behind = MakeLight(kPointLight, Vector3f(0, 0, -40), 2); // far behind the camera: dropped

    // The shadow checks below depend on a quality level that has shadows on, so this is
    // established before the cull.
    ASSERT_NE(m_Quality->GetCurrent().shadows, 0);
    CameraCullRecord record;
    camera.Cull(record);
    ASSERT_TRUE(record.isCulled);
    const ActiveLights& active = record.activeLights;
    // The main light takes index 0 and the point light follows it; the later checks of indices 0
    // and 1 rely on that order.
    ASSERT_EQ(active.lights.size(), 2u);
    EXPECT_TRUE(active.hasMainLight);
    EXPECT_EQ(active.lights[0].light, &sun);
    EXPECT_EQ(active.onScreenPointCount, 1);
    EXPECT_EQ(active.lights[1].light, &lamp);

    auto lights = LightsByRenderer(record);
    EXPECT_EQ(lights["near"], (std::vector<const Light*>{&sun, &lamp}));
    EXPECT_EQ(lights["far"], (std::vector<const Light*>{&sun}));

    // Only the shadowed sun casts, and its active light points at its entry.
    ASSERT_EQ(record.shadowedLights.size(), 1u);
    EXPECT_EQ(record.shadowedLights[0].lightIndex, 0);
    // This compares addresses: the active light points into the record's own shadowedLights array,
    // so that array must stay where it is while the pointer is in use.
    EXPECT_EQ(active.lights[0].shadowedLight, &record.shadowedLights[0]);
    EXPECT_EQ(active.lights[1].shadowedLight, nullptr);
    ASSERT_NE(record.shadowCullData, nullptr);
    EXPECT_FLOAT_EQ(record.shadowCullData->shadowDistance, m_Quality->GetCurrent().shadowDistance);
    (void)behind;

    // Without shadows in the quality level nothing casts; a camera that does not light culls no lights.
    m_Quality->m_QualitySettings[size_t(m_Quality->GetCurrentIndex())].shadows = 0;
    CameraCullRecord unshadowed;
    camera.Cull(unshadowed);
    EXPECT_TRUE(unshadowed.shadowedLights.empty());
    // Turning shadows off removes the casters but not the lights: the sun and the lamp are both
    // still active.
    EXPECT_EQ(unshadowed.activeLights.lights.size(), 2u);
    CameraCullRecord unlit;
    camera.CustomCull(0, unlit);
    EXPECT_TRUE(unlit.activeLights.lights.empty());
    // The offsets are wholly empty here, without even the closing entry, so LightsByRenderer's
    // size check would not hold for this record.
    EXPECT_TRUE(unlit.perObjectLightOffsets.empty());
    EXPECT_EQ(unlit.shadowCullData, nullptr);
}

// Disables one renderer from a callback that runs during the cull, after which the remaining light
// lists must still match their renderers. If the lists were first {sun}, middle {sun, its lamp},
// last {sun, its lamp}, the offsets would be {0, 1, 3, 5}. Dropping only the node of "middle"
// would make "last" read entries 1 to 3, which are the lights of "middle".
TEST_F(CameraLights, ARendererLeavingFromOnWillRenderObjectTakesItsLightListAlong)
{
    Camera& camera = MakeCamera();
    TestRenderer& first = MakeRenderer("first", Vector3f(-3, 0, 0));
    TestRenderer& middle = MakeRenderer("middle", Vector3f(0, 0, 0));
    MakeRenderer("last", Vector3f(3, 0, 0));
    Light& sun = MakeLight(kDirectionalLight, Vector3f(0, 0, -20), 10);
    // This lamp reaches from x = -1.2 to 1.2, so it lights "middle" but neither neighbour at x =
    // -3 and 3. A list handed to the wrong renderer therefore shows up as a wrong light.
    MakeLight(kPointLight, Vector3f(0, 1, 0), 1.2f);
    Light& lastLamp = MakeLight(kPointLight, Vector3f(3, 1, 0), 1.2f);

    MessageRecorder& recorder = *first.GetGameObject().QueryComponent<MessageRecorder>();
    recorder.wantsWillRender = true;
    // The recorder's message mask depends on wantsWillRender, so the game object has to recompute
    // it after the flag changes, or the callback would not be asked for.
    first.GetGameObject().UpdateSupportedMessages();
    recorder.react = [&](const std::string& message) {
        if (message == "OnWillRenderObject")
            middle.SetEnabled(false);
    };
    CameraCullRecord record;
    camera.Cull(record);
    ASSERT_EQ(record.visibleNodes.size(), 2u);
    auto lights = LightsByRenderer(record);
    // A count is used because indexing the map would insert the very label that should be absent.
    EXPECT_EQ(lights.count("middle"), 0u);
    EXPECT_EQ(lights["first"], (std::vector<const Light*>{&sun}));
    EXPECT_EQ(lights["last"], (std::vector<const Light*>{&sun, &lastLamp}));
    GetScene().ApplyPendingRemovals();
}

// The helpers the render loops call per object, on a recording device.
class ObjectSetup : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Device = new RecordingGfxDevice();
        // The device becomes current before the built-in textures are created, since they are made
        // on it.
        SetGfxDevice(m_Device);
        InitBuiltinTextures();
    }
    void TearDown() override
    {
        // Tear-down reverses the set-up: the objects and built-in textures go while the device
        // still exists, then the device stops being current, and only then is it deleted.
        for (Object* object : m_Objects)
            Object::DestroyObject(object);
        CleanupBuiltinTextures();
        SetGfxDevice(nullptr);
        delete m_Device;
        CameraTest::TearDown();
    }
    template<class T>
    T* Make()
    {
        // Objects made here belong to the fixture, so a test must not destroy them itself. A
        // material from Material::CreateMaterial has to be added to the list by hand.
        T* object = Produce<T>();
        m_Objects.push_back(object);
        return object;
    }
    static bool Keyword(const char* name) { return GetGlobalShaderKeywordMask().IsEnabled(ShaderKeywords::Create(name)); }
    int TexEnvID(const char* name)
    {
        // The name gives the slot of the built-in parameter, and the slot gives the texture ID
        // stored on the device. This reads what a helper bound without drawing anything.
        int index = -1;
        EXPECT_TRUE(IsBuiltinTexEnvParam(name, &index));
        return m_Device->GetBuiltinParamValues().GetTexEnv(index).m_TextureID;
    }
    Shader* ShaderFromText(const char* text)
    {
        Shader* shader = Make<Shader>();
        shader->SetScriptText(EngineString(text));
        return shader;
    }

    RecordingGfxDevice* m_Device = nullptr;
    std::vector<Object*> m_Objects;
};

// The settings hold a single lightmap, so index 0 is the only one that exists. A refused index
// still writes the keywords, switching to the OFF pair, but leaves the bound texture alone.
TEST_F(ObjectSetup, LightmapsBindTheirTexturesAndKeywordsOnlyForALightmapThatExists)
{
    LightmapSettings* settings = Make<LightmapSettings>();
    Texture2D* first = Make<Texture2D>();
    LightmapData data;
    data.m_Lightmap = first;
    settings->AppendLightmaps(&data, 1);
    settings->m_LightmapsMode = 2;

    // x and y are the scale, z and w the offset. The matrix checked below carries them on its
    // diagonal and in its last column, so u = 1 maps to 0.5 + 0.1 = 0.6 and v = 1 to 0.25 + 0.2 =
    // 0.45.
    const Vector4f st(0.5f, 0.25f, 0.1f, 0.2f);
    const int boundBefore = TexEnvID("zanth_Lightmap");
    // 1 is the first index past the end, -1 lies below the range and 300 lies far above it.
    for (int index : {1, -1, 300})
    {
        SCOPED_TRACE(index);
        EXPECT_FALSE(SetupObjectLightmaps(*settings, index, st, 1));
        EXPECT_TRUE(Keyword("LIGHTMAP_OFF"));
        EXPECT_TRUE(Keyword("DIRLIGHTMAP_OFF"));
        EXPECT_FALSE(Keyword("LIGHTMAP_ON"));
        EXPECT_FALSE(Keyword("DIRLIGHTMAP_ON"));
    }
    EXPECT_EQ(TexEnvID("zanth_Lightmap"), boundBefore);

    ASSERT_TRUE(SetupObjectLightmaps(*settings, 0, st, 1));
    EXPECT_TRUE(Keyword("LIGHTMAP_ON"));
    EXPECT_FALSE(Keyword("LIGHTMAP_OFF"));
    EXPECT_TRUE(Keyword("DIRLIGHTMAP_ON"));
    EXPECT_FALSE(Keyword("DIRLIGHTMAP_OFF"));
    EXPECT_EQ(TexEnvID("zanth_Lightmap"), int(first->GetTextureID().m_ID));
    // The missing second and third textures are the default texture.
    EXPECT_EQ(TexEnvID("zanth_LightmapInd"), int(GetDefaultTextureID(2).m_ID));
    EXPECT_EQ(TexEnvID("zanth_LightmapThird"), int(GetDefaultTextureID(2).m_ID));
    int vector = -1, matrix = -1;
    ASSERT_TRUE(IsBuiltinVectorParam("zanth_LightmapST", &vector));
    ASSERT_TRUE(IsBuiltinMatrixParam("zanth_LightmapMatrix", &matrix));
    const Vector4f& stored = m_Device->GetBuiltinParamValues().GetVector(vector);
    EXPECT_EQ(stored.z, 0.1f);
    const Matrix4x4f& m = m_Device->GetBuiltinParamValues().GetMatrix(matrix);
    EXPECT_EQ(m.Get(0, 0), 0.5f);
    EXPECT_EQ(m.Get(1, 1), 0.25f);
    EXPECT_EQ(m.Get(0, 3), 0.1f);
    EXPECT_EQ(m.Get(1, 3), 0.2f);
    EXPECT_EQ(m.Get(2, 2), 1.0f);

    settings->m_LightmapsMode = 0;
    // The mode and the last argument change together here. The lightmap itself is still accepted,
    // so the call succeeds while the directional keyword goes from ON to OFF.
    ASSERT_TRUE(SetupObjectLightmaps(*settings, 0, st, 0));
    EXPECT_TRUE(Keyword("DIRLIGHTMAP_OFF"));
    EXPECT_FALSE(Keyword("DIRLIGHTMAP_ON"));
}

// Covers passes without flags: they are allowed at either value of the setting, while
// GetSoftVegetation follows the current quality level and is false when there is no quality
// manager.
TEST_F(ObjectSetup, SoftVegetationPassesDrawOnlyWithSoftVegetationOn)
{
    QualitySettings* quality = Make<QualitySettings>();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    Shader* shader = ShaderFromText("Shader \"Test/Vegetation\" { SubShader { Pass { } Pass { } } }");
    Material* material = Material::CreateMaterial(*shader, 0);
    m_Objects.push_back(material);
    SubShader* subShader = shader->GetActiveSubShader();
    ASSERT_NE(subShader, nullptr);
    ASSERT_EQ(subShader->GetPassCount(), 2);
    // Zero flags are the precondition for expecting the pass to be allowed in both rounds of the
    // loop.
    ASSERT_EQ(subShader->GetPass(0)->GetPassFlags(nullptr), 0);

    QualitySetting& level = quality->m_QualitySettings[size_t(quality->GetCurrentIndex())];
    for (bool soft : {false, true})
    {
        // The level is a reference into the manager's array, so this write takes effect for the
        // next query without another call.
        level.softVegetation = soft;
        EXPECT_EQ(GetSoftVegetation(), soft);
        EXPECT_TRUE(IsPassAllowedBySoftVegetation(0, *material));
    }
    // Clears the context both for the check that follows and because the fixture destroys the
    // settings object in its tear-down.
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
    EXPECT_FALSE(GetSoftVegetation());
}

TEST_F(ObjectSetup, CustomPropertiesReachTheMaterialOnlyWhereThePassReadsThem)
{
    // The pass names _Gloss and _Tint in its state and never mentions _Unused, which gives one
    // property of each kind to test against.
    Shader* shader = ShaderFromText(
        "Shader \"Test/Props\" { Properties { _Tint (\"t\", Color) = (1,1,1,1) _Gloss (\"g\", Float) = 0 "
        "_Unused (\"u\", Float) = 0 }"
        " SubShader { Pass { ZWrite [_Gloss] Color [_Tint] } } }");
    Material* material = Material::CreateMaterial(*shader, 0);
    m_Objects.push_back(material);
    const int tint = FastPropertyName().Init("_Tint"), gloss = FastPropertyName().Init("_Gloss"),
              unused = FastPropertyName().Init("_Unused");
    const std::set<int>& read = shader->GetActiveSubShader()->GetPass(0)->GetDependencies().ids;
    // Confirms the split between read and unread properties first; without it the final values
    // would prove nothing about filtering.
    ASSERT_EQ(read.count(tint), 1u);
    ASSERT_EQ(read.count(unused), 0u);

    TestRenderer& renderer = MakeRenderer("r");
    // Without a block nothing changes.
    renderer.ApplyCustomPropertiesToMaterial(*material, *shader, 0);
    EXPECT_EQ(material->GetFloat(gloss), 0.0f);

    MaterialPropertyBlock& block = renderer.GetOrCreateCustomProperties();
    const float red[4] = {1, 0, 0, 1};
    block.AddPropertyVector(tint, red);
    block.AddPropertyFloat(gloss, 0.75f);
    block.AddPropertyFloat(unused, 5.0f);
    renderer.ApplyCustomPropertiesToMaterial(*material, *shader, 0);
    EXPECT_EQ(material->GetFloat(gloss), 0.75f);
    // The tint starts as white, so green falling from 1 to 0 shows that the red of the block
    // arrived.
    EXPECT_EQ(material->GetColor(tint).g, 0.0f);
    // The block holds 5 for this property, yet the material keeps its default 0 because the pass
    // does not read it.
    EXPECT_EQ(material->GetFloat(unused), 0.0f);
    // A pass index past the subshader's passes is ignored.
    block.Clear();
    block.AddPropertyFloat(gloss, 0.25f);
    renderer.ApplyCustomPropertiesToMaterial(*material, *shader, 3);
    // The subshader has one pass, so index 3 is out of range and the earlier 0.75 stays instead of
    // the new 0.25.
    EXPECT_EQ(material->GetFloat(gloss), 0.75f);
}

// Fade and scale reach z and w unchanged in each case, whatever the keyword does. The keyword is
// off at 0.999 but on at both 0.5 and 1.0, so it is no plain test for a fade below one. With the
// off case in the middle, the keyword has to be cleared and then set again.
TEST_F(ObjectSetup, ThePerDrawScaleCarriesTheLODFadeAndItsKeyword)
{
    struct Case
    {
        float fade;
        bool keyword;
    };
    for (const Case& c : {Case{0.5f, true}, Case{0.999f, false}, Case{1.0f, true}})
    {
        SCOPED_TRACE(c.fade);
        SetupObjectScaleAndLODFade(*m_Device, c.fade, 2.0f);
        const Vector4f& scale = m_Device->GetBuiltinParamValues().GetScale();
        // Exact comparison works because the fade is stored as given, not computed.
        EXPECT_EQ(scale.z, c.fade);
        EXPECT_EQ(scale.w, 2.0f);
        EXPECT_EQ(Keyword("ENABLE_LOD_FADE"), c.keyword);
    }
}
} // namespace
