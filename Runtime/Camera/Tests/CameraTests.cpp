/*
 * Builds small scenes of cameras, renderers and a LOD group, then checks render order, culling,
 * visibility messages and coordinate conversions. Most tests place objects through the fixture's
 * helpers and run a frame. Recorder components append entries such as "cam:OnPreRender" to a
 * shared message log, and the tests filter that log by substring. A recorder's react callback
 * changes the scene in the middle of a render, which is how deferred additions and removals are
 * provoked. The window rectangle belongs to the render manager, so tests that change it set it
 * back to 128 by 128.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
class CameraRoad : public CameraTest
{
protected:
    // The label names both the object and its recorder, so log entries carry it as their prefix.
    // Cameras of equal depth are told apart by the order of these calls.
    Camera& MakeCamera(const char* label, float depth, const Vector3f& position = Vector3f(0, 0, -10))
    {
        GameObject& gameObject = MakeObject(label, position);
        // A camera looks along its transform's z: at (0, 0, -10) it sees the origin.
        AddRecorder(gameObject, label);
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        camera->SetDepth(depth);
        return *camera;
    }
    // The order matters: visibility changes found by the previous frame's culling are reported
    // first, then pending renderer changes are applied, and after that the cameras cull and draw.
    // A renderer that drops out of view during one call is therefore reported at the start of the
    // next.
    void Frame()
    {
        GetScene().NotifyVisibilityChanges();
        Renderer::UpdatePendingRenderers();
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras();
    }
    // Matches anywhere in the entry, so a message name selects across all objects and a prefix
    // such as "seen:" selects one object. Log order is kept, and the result is a copy that
    // outlives a clear of the log.
    std::vector<std::string> Only(const char* message) const
    {
        std::vector<std::string> out;
        for (const std::string& entry : MessageLog())
            if (entry.find(message) != std::string::npos)
                out.push_back(entry);
        return out;
    }
};

TEST_F(CameraRoad, CamerasRenderInDepthOrderAndEqualDepthsInOrderOfAddition)
{
    MakeCamera("A", 0);
    MakeCamera("B", 0);
    MakeCamera("C", -1);
    Frame();
    EXPECT_EQ(Only("OnPreRender"), (std::vector<std::string>{"C:OnPreRender", "A:OnPreRender", "B:OnPreRender"}));
    EXPECT_EQ(Only("OnPreCull").size(), 3u);
}

TEST_F(CameraRoad, ACoveredFrameDrawsNoScreenCameraAndTheNextDrawsAgain)
{
    MakeCamera("cam", 0);
    MakeCamera("other", 1);
    // The flag lasts for one frame: the second Frame runs without it being reset here. The log is
    // not cleared in between, so the last expectation also shows that the covered frame rendered
    // nothing.
    GetRenderManager().SetScreenCoveredThisFrame();
    Frame();
    EXPECT_TRUE(Only("OnPreCull").empty());
    Frame();
    EXPECT_EQ(Only("OnPreRender"), (std::vector<std::string>{"cam:OnPreRender", "other:OnPreRender"}));
}

TEST_F(CameraRoad, ChangesDuringTheWalkWaitUntilItEnds)
{
    Camera& first = MakeCamera("first", 0);
    Camera& second = MakeCamera("second", 1);
    Camera& late = MakeCamera("late", 2);
    late.SetEnabled(false);
    // The lambda captures the cameras by reference and runs inside the render loop, so both
    // changes hit the camera list while it is being walked. The late camera has the highest depth,
    // yet it must still wait for the next frame.
    first.GetGameObject().QueryComponent<MessageRecorder>()->react = [&](const std::string& message) {
        if (message == "OnPreCull")
            second.SetEnabled(false);
        if (message == "OnPostRender")
            late.SetEnabled(true);
    };
    Frame();
    // The second camera is still visited (its OnPreCull) but, disabled, neither culled nor rendered.
    EXPECT_EQ(Only("OnPreRender"), std::vector<std::string>{"first:OnPreRender"});
    // The queued changes have been applied by now: second is out and late is in, which leaves
    // first and late.
    EXPECT_EQ(GetRenderManager().GetOnscreenCameras().size(), 2u);
    MessageLog().clear();
    first.GetGameObject().QueryComponent<MessageRecorder>()->react = nullptr;
    Frame();
    EXPECT_EQ(Only("OnPreRender"), (std::vector<std::string>{"first:OnPreRender", "late:OnPreRender"}));
}

TEST_F(CameraRoad, ACurrentCameraRemovedDuringItsRenderStaysCurrentUntilTheRenderEnds)
{
    Camera& other = MakeCamera("other", 0);
    Camera& self = MakeCamera("self", 1);
    // Zero is also the ID reported when there is no current camera, so a missing OnPostRender
    // makes the comparison below fail.
    InstanceID currentAtPostRender = 0;
    self.GetGameObject().QueryComponent<MessageRecorder>()->react = [&](const std::string& message) {
        if (message == "OnPreRender")
            self.SetEnabled(false);
        if (message == "OnPostRender")
            currentAtPostRender = GetRenderManager().GetCurrentCameraID();
    };
    Frame();
    EXPECT_EQ(currentAtPostRender, self.GetInstanceID());
    // Once the render has ended, the current camera falls back to the one still enabled. After
    // that one is disabled too, the ID becomes 0.
    EXPECT_EQ(GetRenderManager().GetCurrentCameraID(), other.GetInstanceID());
    EXPECT_EQ(GetRenderManager().GetOnscreenCameras().size(), 1u);
    other.SetEnabled(false);
    EXPECT_EQ(GetRenderManager().GetCurrentCameraID(), 0);
}

TEST_F(CameraRoad, VisibilityMessagesFollowWhatTheCamerasSee)
{
    MakeCamera("cam", 0);
    TestRenderer& seen = MakeRenderer("seen", Vector3f(0, 0, 0));
    TestRenderer& hidden = MakeRenderer("hidden", Vector3f(0, 0, -50)); // behind the camera
    // The supported messages are refreshed after the flag changes, so that the object takes
    // OnWillRenderObject into account.
    seen.GetGameObject().QueryComponent<MessageRecorder>()->wantsWillRender = true;
    seen.GetGameObject().UpdateSupportedMessages();
    Frame();
    EXPECT_EQ(Only("seen:"), (std::vector<std::string>{"seen:OnBecameVisible", "seen:OnWillRenderObject"}));
    EXPECT_TRUE(Only("hidden:").empty());
    MessageLog().clear();

    // Moved out of view: invisible at the start of the next frame, visible again when it comes back.
    seen.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -50));
    Frame();
    // This frame sends its notifications before its cull finds the renderer gone, so the message
    // is due one frame later.
    EXPECT_TRUE(Only("OnBecame").empty());
    Frame();
    EXPECT_EQ(Only("OnBecame"), std::vector<std::string>{"seen:OnBecameInvisible"});
    (void)hidden;
}

TEST_F(CameraRoad, RemovalsQueuedByOffscreenCamerasAreAppliedWithoutAnOnscreenCamera)
{
    // An off-screen-only frame: the removal asked for from OnWillRenderObject is applied after the walk.
    Camera& camera = MakeCamera("cam", 0);
    TestRenderer& victim = MakeRenderer("victim", Vector3f::zero);
    MessageRecorder& recorder = *victim.GetGameObject().QueryComponent<MessageRecorder>();
    recorder.wantsWillRender = true;
    victim.GetGameObject().UpdateSupportedMessages();
    recorder.react = [&](const std::string& message) {
        if (message == "OnWillRenderObject")
            victim.SetEnabled(false);
    };
    CameraCullRecord record;
    // With the camera out of the manager, the direct Cull below is the one walk that happens, and
    // the removal it queues stays pending until RenderOffscreenCameras runs.
    GetRenderManager().RemoveCamera(&camera);
    camera.Cull(record);
    // The renderer stayed out of the visible nodes once its removal was queued.
    EXPECT_TRUE(record.visibleNodes.empty());
    EXPECT_TRUE(GetScene().HasPendingRemovals());
    GetRenderManager().RenderOffscreenCameras();
    EXPECT_FALSE(GetScene().HasPendingRemovals());
    EXPECT_EQ(GetScene().GetNodeCount(), 0);
}

TEST_F(CameraRoad, CullingHonoursMasksLayerDistancesAndLODs)
{
    Camera& camera = MakeCamera("cam", 0);
    MakeRenderer("near", Vector3f(0, 0, 0));
    TestRenderer& far = MakeRenderer("far", Vector3f(0, 0, 80));
    far.GetGameObject().SetLayer(3);
    // Cull is called directly below, not through Frame, so the pending update that Frame would
    // make is made here.
    Renderer::UpdatePendingRenderers();
    // Each call culls into a fresh record, so no result carries over from the previous settings.
    auto visible = [&]() {
        CameraCullRecord record;
        camera.Cull(record);
        std::vector<std::string> names;
        for (const VisibleNode& node : record.visibleNodes)
            names.push_back(static_cast<Renderer*>(node.renderer)->GetGameObject().GetName());
        return names;
    };
    EXPECT_EQ(visible(), (std::vector<std::string>{"near", "far"}));
    float distances[32] = {};
    // The far renderer is 90 units from the camera at z = -10, beyond the limit of 50. Layer 0
    // keeps the distance 0, which sets no limit, so near stays.
    distances[3] = 50;
    camera.SetLayerCullDistances(distances);
    EXPECT_EQ(visible(), std::vector<std::string>{"near"});
    camera.SetLayerCullSpherical(true);
    distances[3] = 0; // spherical distance 0 keeps the layer
    camera.SetLayerCullDistances(distances);
    EXPECT_EQ(visible(), (std::vector<std::string>{"near", "far"}));
    camera.SetCullingMask(0);
    EXPECT_TRUE(visible().empty());
}

TEST_F(CameraRoad, PixelRectsValidityAndConsistency)
{
    Camera& camera = MakeCamera("cam", 0);
    RenderManager& manager = GetRenderManager();
    manager.SetWindowRect(Rectf(0, 0, 1024, 768));
    // The rectangle runs from 0.5 to 1.5 and is clipped at 1, which leaves pixels 512 to 1024 of
    // the 1024 wide window.
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0, 1, 1));
    EXPECT_EQ(camera.GetCameraRect(), Rectf(512, 0, 512, 768));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 512.0f / 768.0f);
    // Starting at 1.2, the rectangle lies wholly outside the window and nothing remains after
    // clipping. Cull must then return without marking the record or sending OnPreCull.
    camera.SetNormalizedViewportRect(Rectf(1.2f, 0, 1, 1));
    EXPECT_FALSE(camera.IsValidToRender());
    CameraCullRecord record;
    MessageLog().clear();
    camera.Cull(record);
    EXPECT_FALSE(record.isCulled);
    EXPECT_TRUE(MessageLog().empty());
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    manager.SetWindowRect(Rectf(0, 0, 128, 128));

    // Near is raised to its minimum of 0.01 first, and far is then pushed to 0.01 beyond it,
    // giving 0.02.
    camera.SetNear(0);
    camera.SetFar(0.005f);
    camera.CheckConsistency();
    EXPECT_FLOAT_EQ(camera.GetNear(), 0.01f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 0.02f);

    // The edges are rounded, not the size: y runs from 0.4 to 2.6, which become 0 and 3, so the
    // height is 3 although 2.2 alone would round to 2. In x, -1.5 goes to -1 and 1.5 to 2.
    RectInt r = RectfToRectInt(Rectf(-1.5f, 0.4f, 3, 2.2f));
    EXPECT_EQ(r, RectInt(-1, 0, 3, 3));
}

struct PointCase
{
    bool orthographic;
    Vector3f world;
};

TEST_F(CameraRoad, WorldToScreenRoundTrips)
{
    Camera& camera = MakeCamera("cam", 0, Vector3f(1, 2, -10));
    // An offset, rotated camera and a window that is not square keep errors in single axes or in
    // the aspect from cancelling out.
    camera.GetGameObject().GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.2f, 0.3f, 0.1f)));
    GetRenderManager().SetWindowRect(Rectf(0, 0, 200, 100));
    const PointCase cases[] = {{false, {0, 0, 0}}, {false, {3, -2, 4}}, {true, {0, 0, 0}}, {true, {2, 1, 3}}};
    for (const PointCase& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        bool ok = false;
        Vector3f screen = camera.WorldToScreenPoint(c.world, &ok);
        ASSERT_TRUE(ok);
        Vector3f back = camera.ScreenToWorldPoint(screen, &ok);
        ASSERT_TRUE(ok);
        EXPECT_NEAR(back.x, c.world.x, 1e-2f) << c.orthographic;
        EXPECT_NEAR(back.y, c.world.y, 1e-2f) << c.orthographic;
        EXPECT_NEAR(back.z, c.world.z, 1e-2f) << c.orthographic;
        Vector3f viewport = camera.WorldToViewportPoint(c.world);
        Vector3f again = camera.ViewportToWorldPoint(viewport);
        EXPECT_NEAR(Magnitude(again - c.world), 0.0f, 1e-2f);
    }
    // Orthographic rays are parallel for every pixel.
    camera.SetOrthographic(true);
    Ray a = camera.ScreenPointToRay(Vector2f(0, 0)), b = camera.ScreenPointToRay(Vector2f(150, 80));
    EXPECT_NEAR(Dot(a.m_Direction, b.m_Direction), 1.0f, 1e-5f);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 128, 128));
}

// Heights 0.6, 0.3, 0.1, size 1, 60 degrees: level 0 while D * 2tan(30) < 1/0.6, level 1 below 1/0.3,
// level 2 below 10, culled beyond.
TEST_F(CameraRoad, LODLevelsBySceenHeightWithBiasAndMaximumLevel)
{
    // A local manager keeps the test apart from the scene's own. The first group added gets index
    // 1, and the mask at index 0 stays 0.
    LODGroupManager manager;
    GameObject& holder = MakeObject("group");
    auto* group = static_cast<LODGroup*>(AddComponent(holder, ClassID(LODGroup), nullptr, nullptr));
    group->SmartReset();
    manager.AddLODGroup(*group, Vector3f::zero, 1.0f);
    // The relative height at distance D is 1 / (D * k), so the table can give D * k directly: 1.5
    // means a height of 0.667, above 0.6 and thus level 0, while 1.7 means 0.588 and level 1.
    const float k = 2.0f * std::tan(float(M_PI) / 6);
    struct Case
    {
        float distanceTimesK;
        float bias;
        int maxLevel;
        // One bit per level: 1, 2 and 4 stand for levels 0, 1 and 2, and 0 means culled.
        uint8_t mask;
    } cases[] = {
        {1.5f, 1, 0, 1}, {1.7f, 1, 0, 2}, {3.2f, 1, 0, 2}, {3.4f, 1, 0, 4}, {9.9f, 1, 0, 4}, {10.1f, 1, 0, 0},
        {1.5f, 1, 1, 2},   // the maximum level skips level 0
        {3.2f, 2, 0, 1},   // bias 2 doubles every switch distance
        {19.9f, 2, 0, 4},
    };
    for (const Case& c : cases)
    {
        manager.lodBias = c.bias;
        manager.maximumLODLevel = c.maxLevel;
        LODGroupManager::CameraParameters camera;
        camera.worldPosition = Vector3f(0, 0, c.distanceTimesK / k);
        camera.fieldOfView = 60;
        uint8_t masks[2];
        float fades[2];
        manager.ComputeCameraLODs(camera, masks, fades);
        EXPECT_EQ(masks[1], c.mask) << c.distanceTimesK << " bias " << c.bias;
        EXPECT_EQ(masks[0], 0);
    }
    // A transition band crossfades two levels.
    group->SetScreenRelativeTransitionHeight(0.1f);
    // The manager has to be told of the changed height. The band now ends at 1/0.6 = 1.667 and is
    // 1/0.5 - 1/0.6 = 0.333 wide, so at 1.6 levels 0 and 1 are both set and the fade is 0.067 /
    // 0.333 = 0.2.
    manager.UpdateLODGroup(1, *group, Vector3f::zero, 1.0f);
    manager.lodBias = 1;
    manager.maximumLODLevel = 0;
    LODGroupManager::CameraParameters camera;
    camera.worldPosition = Vector3f(0, 0, 1.6f / k);
    uint8_t masks[2];
    float fades[2];
    manager.ComputeCameraLODs(camera, masks, fades);
    EXPECT_EQ(masks[1], 3);
    EXPECT_NEAR(fades[1], (1 / 0.6f - 1.6f) / (1 / 0.5f - 1 / 0.6f), 1e-3f);
    // The group outlives the local manager, so it is taken out while the manager still exists.
    manager.RemoveLODGroup(*group);
}
} // namespace
