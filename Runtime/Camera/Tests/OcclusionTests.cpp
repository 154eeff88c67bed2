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
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"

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
} // namespace
