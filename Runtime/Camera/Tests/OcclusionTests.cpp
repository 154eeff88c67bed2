#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/OcclusionKit.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows/ShadowCasterCulling.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Player/QualitySettings.h"

namespace
{
MinMaxAABB Box(const Vector3f& center, float half)
{
    return MinMaxAABB(center - Vector3f(half, half, half), center + Vector3f(half, half, half));
}

// A level baked with two static renderers, the second behind a doorway portal, and a dynamic renderer
// standing in the doorway; the camera looks through the doorway.
class OcclusionRoad : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        GameObject& cameraObject = MakeObject("cam", Vector3f(0, 0, -10));
        m_Camera = static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera), nullptr, nullptr));
        GetRenderManager().RemoveCamera(m_Camera);
        m_Front = &MakeRenderer("front", Vector3f(0, 0, 0));
        m_Behind = &MakeRenderer("behind", Vector3f(0, 0, 6));
        MakeRenderer("doorway", Vector3f(0, 0, 3));
        GameObject& portalObject = MakeObject("portal", Vector3f(0, 0, 3));
        m_Portal = static_cast<OcclusionPortal*>(AddComponent(portalObject, ClassID(OcclusionPortal), nullptr, nullptr));

        m_Settings = static_cast<SceneSettings*>(
            Object::Produce(ClassID(SceneSettings), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(m_Settings);
        m_Settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(m_Front));
        m_Settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(m_Behind));
        m_Settings->GetPVSPortalsArray().push_back(PPtr<OcclusionPortal>(m_Portal));
        SetManagerPtrInContext(ManagerContext::kSceneSettings, m_Settings);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
        Object::DestroyObject(m_Settings);
        GetScene().SetOcclusionDataDirty();
        GetScene().BeginCameraRender();
        CameraTest::TearDown();
    }
    // Bake: objects 0 and 1 are the two statics (user indices into the objects array), portal user
    // index 2 is the first entry of the portals array.
    void Bake(uint32_t flags = 0)
    {
        DynamicArray<OcclusionData::Object> objects(kMemTempAlloc);
        DynamicArray<OcclusionData::Portal> portals(kMemTempAlloc);
        objects.push_back(OcclusionData::Object{0, -1, Box(Vector3f(0, 0, 0), 0.5f)});
        objects.push_back(OcclusionData::Object{1, 0, Box(Vector3f(0, 0, 6), 0.5f)});
        portals.push_back(OcclusionData::Portal{2, Box(Vector3f(0, 0, 3), 1.0f)});
        DynamicArray<uint8_t> bytes(kMemTempAlloc);
        WriteOcclusionData(objects, portals, flags, bytes);
        Load(bytes.data(), bytes.size());
    }
    void Load(const uint8_t* bytes, size_t size)
    {
        m_Settings->SetOcclusionBytes(bytes, size);
        m_Settings->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    }
    std::set<std::string> Seen()
    {
        GetScene().BeginCameraRender();
        CameraCullRecord record;
        m_Camera->Cull(record);
        std::set<std::string> names;
        for (const VisibleNode& node : record.visibleNodes)
            names.insert(static_cast<Renderer*>(node.renderer)->GetGameObject().GetName());
        return names;
    }
    void SetPortalOpen(bool open)
    {
        m_Portal->m_Open = open;
        m_Portal->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    }

    Camera* m_Camera = nullptr;
    TestRenderer* m_Front = nullptr;
    TestRenderer* m_Behind = nullptr;
    OcclusionPortal* m_Portal = nullptr;
    SceneSettings* m_Settings = nullptr;
};

const std::set<std::string> kEverything = {"front", "behind", "doorway"};

TEST_F(OcclusionRoad, WithoutDataCamerasCullByTheirFrustumOnly)
{
    EXPECT_EQ(Seen(), kEverything);
    EXPECT_EQ(GetScene().GetStaticCount(), 0);
}

TEST_F(OcclusionRoad, AClosingPortalHidesWhatLiesBehindIt)
{
    Bake();
    EXPECT_EQ(Seen(), kEverything);
    // The baked statics sit at the index of their occlusion object.
    EXPECT_EQ(GetScene().GetStaticCount(), 2);
    EXPECT_EQ(m_Front->GetSceneHandle(), 0);
    EXPECT_EQ(m_Behind->GetSceneHandle(), 1);
    EXPECT_EQ(m_Portal->GetPortalIndex(), 0);

    SetPortalOpen(false);
    EXPECT_EQ(Seen(), (std::set<std::string>{"front"}));
    SetPortalOpen(true);
    EXPECT_EQ(Seen(), kEverything);

    // A camera without occlusion culling sees through a closed portal.
    SetPortalOpen(false);
    m_Camera->SetOcclusionCulling(false);
    EXPECT_EQ(Seen(), kEverything);
}

TEST_F(OcclusionRoad, DataThatCannotAnswerFallsBackToTheFrustum)
{
    Bake(2);
    SetPortalOpen(false);
    EXPECT_EQ(Seen(), kEverything);

    LogCapture log;
    const uint8_t garbage[20] = {'Z', 'O', 'C', '1', 0, 0, 0, 0, 9, 0, 0, 0};
    Load(garbage, sizeof(garbage));
    EXPECT_NE(log.Console().find("occlusion culling data is corrupt"), std::string::npos);
    EXPECT_EQ(Seen(), kEverything);
    EXPECT_EQ(GetScene().GetStaticCount(), 0);
}
// A sun shining straight down: what it lets cast is what can shade something the camera sees.
TEST_F(OcclusionRoad, ASunsCastersAreOnlyThoseWhoseShadowsCanFallOnWhatTheCameraSees)
{
    auto* quality = static_cast<QualitySettings*>(
        Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(quality);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    // High above the camera's view, each over a different place.
    MakeRenderer("overFront", Vector3f(0, 12, 0));
    MakeRenderer("overNothing", Vector3f(3.5f, 12, 0));
    MakeRenderer("overBehind", Vector3f(0, 12, 6));
    GameObject& sunObject = MakeObject("sun", Vector3f(0, 20, 0));
    sunObject.GetTransform().SetLocalEulerAngles(Vector3f(90, 0, 0));
    auto* sun = static_cast<Light*>(AddComponent(sunObject, ClassID(Light), nullptr, nullptr));
    sun->m_Type = kDirectionalLight;
    sun->m_Shadows.m_Type = 1;
    sun->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    Bake();
    SetPortalOpen(false);

    auto casters = [&] {
        GetScene().BeginCameraRender();
        CameraCullRecord record;
        m_Camera->Cull(record);
        std::set<std::string> names;
        if (record.shadowCullData == nullptr)
            return names;
        const SceneCullingParameters& params = *record.shadowCullData->sceneCullParameters;
        CullingOutput out;
        AllocateCullingOutput(params.nodeLists, out);
        CullShadowCasters(*sun, *record.shadowCullData, false, out);
        for (int kind = 0; kind < kCullingNodeKindCount; ++kind)
            for (int i = 0; i < out.visible[kind].count; ++i)
                names.insert(static_cast<Renderer*>(params.nodeLists[kind].nodes[out.visible[kind].indices[i]].renderer)
                                 ->GetGameObject()
                                 .GetName());
        FreeCullingOutput(out);
        return names;
    };
    // The closed portal hides the static behind it and the doorway; their shadows, and the one cast onto
    // them, fall where the camera cannot see; a box above open ground shades nothing seen.
    EXPECT_EQ(casters(), (std::set<std::string>{"front", "overFront"}));
    // Without occlusion culling every caster in the volume towards the light is kept.
    m_Camera->SetOcclusionCulling(false);
    EXPECT_EQ(casters(), (std::set<std::string>{"front", "behind", "doorway", "overFront", "overNothing", "overBehind"}));
    // Data that cannot answer keeps them all too.
    m_Camera->SetOcclusionCulling(true);
    Bake(2);
    SetPortalOpen(false);
    EXPECT_EQ(casters().size(), 6u);

    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
    Object::DestroyObject(quality);
}
} // namespace
