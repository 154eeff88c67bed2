#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// A camera's culling output that saw exactly these dynamic nodes.
struct SeenBy
{
    explicit SeenBy(const std::vector<const Renderer*>& renderers)
    {
        for (const Renderer* renderer : renderers)
            indices.push_back(renderer->GetSceneHandle() - GetScene().GetStaticCount());
        output.visible[kDynamicRenderers].indices = indices.data();
        output.visible[kDynamicRenderers].count = int32_t(indices.size());
    }
    std::vector<int32_t> indices;
    CullingOutput output;
};

// Every renderer in the scene sits at the handle it stores.
void ExpectHandlesInStep()
{
    Scene& scene = GetScene();
    for (int i = 0; i < scene.GetNodeCount(); ++i)
    {
        if (auto* renderer = static_cast<Renderer*>(scene.GetNode(i).renderer))
        {
            EXPECT_EQ(renderer->GetSceneHandle(), i);
        }
    }
}

class SceneRegistry : public CameraTest
{
};

TEST_F(SceneRegistry, RenderersJoinAtTheFramesEndAndLeaveAtOnce)
{
    Scene& scene = GetScene();
    GameObject& gameObject = MakeObject("late", Vector3f(3, 0, 0));
    gameObject.SetLayer(5);
    AddRecorder(gameObject, "late");
    auto& renderer = *static_cast<TestRenderer*>(AddComponent(gameObject, CLASS_TestRenderer, nullptr, nullptr));
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_TRUE(renderer.IsQueuedForSceneUpdate());

    Renderer::UpdatePendingRenderers();
    ASSERT_TRUE(renderer.IsInScene());
    EXPECT_EQ(scene.GetNode(renderer.GetSceneHandle()).layer, 5);
    EXPECT_EQ(scene.GetBounds(renderer.GetSceneHandle()).m_Center, Vector3f(3, 0, 0));

    scene.MarkVisible(SeenBy({&renderer}).output);
    EXPECT_EQ(Log(), std::vector<std::string>{"late:OnBecameVisible"});
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_EQ(Log().back(), "late:OnBecameInvisible");

    // Toggling within a frame leaves it out and unqueued.
    renderer.SetEnabled(true);
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsQueuedForSceneUpdate());
    Renderer::UpdatePendingRenderers();
    EXPECT_FALSE(renderer.IsInScene());
}

TEST_F(SceneRegistry, RemovingMovesTheLastNodeAndItsBoundsIntoTheSlot)
{
    std::vector<TestRenderer*> renderers;
    for (int i = 0; i < 5; ++i)
        renderers.push_back(&MakeRenderer("r", Vector3f(float(i), 0, 0)));
    SceneHandle freed = renderers[1]->GetSceneHandle();
    renderers[1]->SetEnabled(false);
    EXPECT_EQ(renderers[4]->GetSceneHandle(), freed);
    EXPECT_EQ(GetScene().GetBounds(freed).m_Center, Vector3f(4, 0, 0));
    ExpectHandlesInStep();

    LogCapture log;
    EXPECT_EQ(GetScene().RemoveRenderer(-1), nullptr);
    EXPECT_EQ(GetScene().RemoveRenderer(GetScene().GetNodeCount()), nullptr);
    EXPECT_EQ(log.CountContaining("Invalid SceneHandle"), 2);
}

TEST_F(SceneRegistry, RemovalsWhileRefusingWaitAndLaterOnesQueueBehindThem)
{
    Scene& scene = GetScene();
    std::vector<TestRenderer*> renderers;
    for (int i = 0; i < 5; ++i)
        renderers.push_back(&MakeRenderer("r"));
    int before = scene.GetNodeCount();
    SceneHandle last = renderers[4]->GetSceneHandle();

    scene.AdjustRefuseChanges(true);
    renderers[4]->SetEnabled(false);
    EXPECT_TRUE(scene.GetNode(last).disabled);
    // The node no longer reaches the renderer, which may be destroyed before the removal is applied.
    EXPECT_EQ(scene.GetNode(last).renderer, nullptr);
    EXPECT_EQ(scene.AddRenderer(*renderers[0]), kInvalidSceneHandle);
    scene.AdjustRefuseChanges(false);

    // Removed at once, this one would move the queued node into its slot.
    renderers[1]->SetEnabled(false);
    EXPECT_EQ(scene.GetNodeCount(), before);
    scene.EndCameraRender();

    EXPECT_EQ(scene.GetNodeCount(), before - 2);
    ExpectHandlesInStep();
    for (int i : {0, 2, 3})
        EXPECT_TRUE(renderers[i]->IsInScene());
    for (int i = 0; i < scene.GetNodeCount(); ++i)
        EXPECT_FALSE(scene.GetNode(i).disabled);
}

TEST_F(SceneRegistry, OneBecameVisiblePerFrameAndBecameInvisibleWhenNoCameraSawIt)
{
    Scene& scene = GetScene();
    TestRenderer& a = MakeRenderer("a");
    TestRenderer& b = MakeRenderer("b");
    // Frame 1: camera one sees a, camera two sees a and b.
    scene.MarkVisible(SeenBy({&a}).output);
    scene.MarkVisible(SeenBy({&a, &b}).output);
    EXPECT_EQ(Log(), (std::vector<std::string>{"a:OnBecameVisible", "b:OnBecameVisible"}));
    MessageLog().clear();
    // Frame 2: only a is seen; b turns invisible at the start of frame 3.
    scene.NotifyVisibilityChanges();
    scene.MarkVisible(SeenBy({&a}).output);
    EXPECT_TRUE(Log().empty());
    scene.NotifyVisibilityChanges();
    EXPECT_EQ(Log(), std::vector<std::string>{"b:OnBecameInvisible"});
    EXPECT_TRUE(a.IsVisibleInScene());
    EXPECT_FALSE(b.IsVisibleInScene());
}

// A camera that sees a whole run of nodes marks them in one pass of 16 at a time: the calls still come
// once each, in node order, for the nodes first seen, wherever they sit in the run.
TEST_F(SceneRegistry, ARunOfNodesSeenTogetherGetsItsCallsOnceInNodeOrder)
{
    Scene& scene = GetScene();
    std::vector<std::string> names;
    std::vector<const Renderer*> all;
    for (int i = 0; i < 40; ++i)
        names.push_back("r" + std::to_string(i));
    for (const std::string& name : names)
        all.push_back(&MakeRenderer(name.c_str()));
    auto calls = [&](const char* message, int from, int to, std::initializer_list<int> skipped) {
        std::vector<std::string> expected;
        for (int i = from; i < to; ++i)
            if (std::find(skipped.begin(), skipped.end(), i) == skipped.end())
                expected.push_back(names[size_t(i)] + ":" + message);
        return expected;
    };
    // Frame 1: one camera sees r5 and r20, another all forty.
    scene.MarkVisible(SeenBy({all[5], all[20]}).output);
    MessageLog().clear();
    scene.MarkVisible(SeenBy(all).output);
    EXPECT_EQ(Log(), calls("OnBecameVisible", 0, 40, {5, 20}));
    MessageLog().clear();
    // Frame 2: the first thirty only; the last ten turn invisible when frame 3 starts.
    scene.NotifyVisibilityChanges();
    scene.MarkVisible(SeenBy(std::vector<const Renderer*>(all.begin(), all.begin() + 30)).output);
    EXPECT_TRUE(Log().empty());
    scene.NotifyVisibilityChanges();
    EXPECT_EQ(Log(), calls("OnBecameInvisible", 30, 40, {}));
    MessageLog().clear();
    // Frame 3: all forty again, seen by two cameras.
    scene.MarkVisible(SeenBy(all).output);
    scene.MarkVisible(SeenBy(all).output);
    EXPECT_EQ(Log(), calls("OnBecameVisible", 30, 40, {}));
}

TEST_F(SceneRegistry, RenderersDisabledFromBecameVisibleLeaveAfterTheCamera)
{
    Scene& scene = GetScene();
    TestRenderer& keep = MakeRenderer("keep");
    TestRenderer& a = MakeRenderer("a");
    TestRenderer& b = MakeRenderer("b");
    GameObject& aObject = a.GetGameObject();
    aObject.QueryComponent<MessageRecorder>()->react = [&](const std::string& message) {
        if (message == "OnBecameVisible")
        {
            b.SetEnabled(false);
            a.SetEnabled(false);
        }
    };
    SceneHandle aHandle = a.GetSceneHandle(), bHandle = b.GetSceneHandle();
    scene.MarkVisible(SeenBy({&keep, &a, &b}).output);
    EXPECT_TRUE(scene.GetNode(aHandle).disabled);
    EXPECT_TRUE(scene.GetNode(bHandle).disabled);
    scene.EndCameraRender();
    EXPECT_EQ(scene.GetNodeCount(), 1);
    EXPECT_EQ(keep.GetSceneHandle(), 0);
    EXPECT_FALSE(scene.HasPendingRemovals());
}

TEST_F(SceneRegistry, MovedRenderersRefreshTheirBoundsOnceBeforeCulling)
{
    Scene& scene = GetScene();
    TestRenderer& renderer = MakeRenderer("moved");
    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(0, 7, 0));
    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(0, 8, 0));
    EXPECT_TRUE(scene.GetNode(renderer.GetSceneHandle()).dirtyAABB);
    scene.RecalculateDirtyBounds();
    EXPECT_EQ(scene.GetBounds(renderer.GetSceneHandle()).m_Center, Vector3f(0, 8, 0));
    EXPECT_FALSE(scene.GetNode(renderer.GetSceneHandle()).dirtyAABB);
}
} // namespace
