/*
 * Drives trail renderers frame by frame on a clock set by hand, and checks the points they keep,
 * the vertices and bounds they produce, their self-removal and what reading serialized data
 * resets. A frame sets the time, may move the object and then calls
 * Renderer::UpdatePendingRenderers, where a trail samples its object's position and drops points
 * that are too old. The first such call after MakeTrail lays the first point at the start
 * position, so the tests make it before they move anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"

namespace
{
// Adds a time manager and a delayed call manager to the base fixture. The fixture creates and
// destroys both; the manager context only points to them.
class TrailRendererTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        delayed = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
        // Puts the clock back to its start, so that a trail's first point gets time 0.
        time->ResetTime();
    }
    void TearDown() override
    {
        // The base teardown runs first, while both managers can still be reached. The context
        // pointers are then cleared before the managers are destroyed, so they never point to a
        // dead object.
        RenderersTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        Object::DestroyObject(delayed);
        Object::DestroyObject(time);
    }

    TrailRenderer& MakeTrail()
    {
        GameObject& gameObject = MakeObject("trail");
        return *static_cast<TrailRenderer*>(AddComponent(gameObject, ClassID(TrailRenderer), nullptr, nullptr));
    }
    // One frame at the time: the object moves to the position, then the end-of-frame renderer step.
    void Frame(TrailRenderer& trail, double seconds, const Vector3f& position)
    {
        // Time and position must both be set before the update, which reads them. The update
        // covers all pending renderers, not just this trail.
        time->SetTime(seconds);
        trail.GetGameObject().GetTransform().SetPosition(position);
        Renderer::UpdatePendingRenderers();
    }
    // A frame in which the object stays where it is.
    void Wait(double seconds)
    {
        time->SetTime(seconds);
        Renderer::UpdatePendingRenderers();
    }

    TimeManager* time = nullptr;
    DelayedCallManager* delayed = nullptr;
};
} // namespace

TEST_F(TrailRendererTest, PointsFollowTheObjectAndExpireAfterTheirTime)
{
    TrailRenderer& trail = MakeTrail();
    EXPECT_EQ(trail.m_Time, 5.0f);
    EXPECT_FLOAT_EQ(trail.m_MinVertexDistance, 0.1f);
    trail.m_MinVertexDistance = 0.5f;
    Renderer::UpdatePendingRenderers(); // the first point, at the start position, time 0
    ASSERT_EQ(trail.GetPoints().size(), 1u);

    Frame(trail, 10, Vector3f(1, 0, 0));
    Frame(trail, 11, Vector3f(1.5f, 0, 0)); // exactly the minimum distance: no point
    // This is 1 unit from the newest point at x = 1 but only 0.5 from the last frame's position.
    // It adds a point because the distance is measured from the newest point.
    Frame(trail, 12, Vector3f(2, 0, 0));
    // Time 0 expired at 10; newest first.
    EXPECT_EQ(trail.GetPoints(), (std::deque<Vector3f>{{2, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(trail.GetPointTimes(), (std::deque<float>{12, 10}));
    EXPECT_TRUE(trail.GetHadPoints());

    // The point of time 10 lives through 15 and goes in the first update after it.
    Wait(15);
    EXPECT_EQ(trail.GetPoints().size(), 2u);
    Wait(15.01);
    EXPECT_EQ(trail.GetPoints(), (std::deque<Vector3f>{{2, 0, 0}}));
    // The point of time 12 lives through 17, so by now none is left.
    Wait(17.5);
    EXPECT_TRUE(trail.GetPoints().empty());
    // Still queued for the next frame, so it keeps updating.
    EXPECT_TRUE(trail.IsQueuedForSceneUpdate());
}

TEST_F(TrailRendererTest, DrawsFromTheObjectBackToTheTailWithItsColours)
{
    TrailRenderer& trail = MakeTrail();
    Renderer::UpdatePendingRenderers();
    Frame(trail, 1, Vector3f(0, 2, 0));
    // Moved less than the minimum since the newest point: the head still sits on the object.
    Frame(trail, 1.5, Vector3f(0, 2.05f, 0));
    ASSERT_EQ(trail.GetPoints().size(), 2u);

    // The vertices are built relative to the current camera, so one has to be set before Render.
    GetRenderManager().SetCurrentCamera(&MakeCamera(Vector3f(0, 0, -10)));
    device.ClearCalls();
    trail.Render(0, MakeBindings(1));
    EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 1u);
    const std::vector<uint8_t> bytes = device.GetLastChunkVertices();
    // Two points give two vertices each, one on either edge of the strip: v[0] and v[1] at the
    // head, v[2] and v[3] at the tail.
    ASSERT_EQ(bytes.size(), 4 * sizeof(LineStripVertex));
    LineStripVertex v[4];
    std::memcpy(v, bytes.data(), sizeof(v));
    // The world matrix that Render left on the device takes the vertices back to world space,
    // where they can be compared with the object's positions.
    const Matrix4x4f cameraToWorld(device.GetWorldMatrix());
    for (LineStripVertex& vertex : v)
        vertex.vert = cameraToWorld.MultiplyPoint3(vertex.vert);
    // The mean of the two edges is the centre line, whatever the width. The head is at 2.05, where
    // the object is, not at 2, where the last point was laid.
    EXPECT_NEAR((v[0].vert.y + v[1].vert.y) * 0.5f, 2.05f, 1e-5f);
    EXPECT_NEAR((v[2].vert.y + v[3].vert.y) * 0.5f, 0.0f, 1e-5f);
    // Opaque white head, transparent tail.
    EXPECT_EQ(v[0].color, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(v[3].color.a, 0);

    // The bounds are the points widened by half the larger width.
    AABB bounds;
    trail.GetWorldAABB(bounds);
    // The trail spans y from 0 to 2.05, so its centre and half length are both 1.025; half of a
    // width of 1 adds 0.5 on each side.
    EXPECT_NEAR(bounds.m_Center.y, 1.025f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.y, 1.025f + 0.5f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.x, 0.5f, 1e-5f);
}

TEST_F(TrailRendererTest, StationaryTrailNeverDraws)
{
    TrailRenderer& trail = MakeTrail();
    Renderer::UpdatePendingRenderers();
    // Times 1 to 3 stay within the lifetime of 5, so the single point does not expire during the
    // test.
    for (double t = 1; t < 4; t += 1)
        Wait(t);
    EXPECT_EQ(trail.GetPoints().size(), 1u);
    EXPECT_FALSE(trail.GetHadPoints());
    device.ClearCalls();
    // One point has no stretch to span, so Render must return without touching the device.
    trail.Render(0, MakeBindings(1));
    EXPECT_TRUE(device.GetCalls().empty());
}

TEST_F(TrailRendererTest, AutodestructRemovesTheObjectOnceTheTrailDiedOut)
{
    TrailRenderer& keep = MakeTrail();
    TrailRenderer& vanish = MakeTrail();
    vanish.m_Autodestruct = true;
    // The IDs are taken now because the reference to the destroyed trail can no longer be used
    // afterwards.
    const InstanceID keepID = keep.GetGameObject().GetInstanceID();
    const InstanceID vanishID = vanish.GetGameObject().GetInstanceID();
    Renderer::UpdatePendingRenderers();
    // This updates both trails, but only the first has moved. The second update, still at time 1,
    // gives the other its point.
    Frame(keep, 1, Vector3f(1, 0, 0));
    vanish.GetGameObject().GetTransform().SetPosition(Vector3f(1, 0, 0));
    Renderer::UpdatePendingRenderers();
    ASSERT_TRUE(vanish.GetHadPoints());

    // At 20 the points of times 0 and 1 are long past their 5 seconds. The result is checked only
    // after the delayed calls have run. Both objects made the same move, so m_Autodestruct alone
    // sets them apart.
    Wait(20);
    delayed->Update(-1);
    EXPECT_EQ(Object::IDToPointerNoLock(vanishID), nullptr);
    EXPECT_NE(Object::IDToPointerNoLock(keepID), nullptr);
}

TEST_F(TrailRendererTest, ReadingATrailWithoutAutodestructForgetsItHadPoints)
{
    TrailRenderer& trail = MakeTrail();
    Renderer::UpdatePendingRenderers();
    Frame(trail, 1, Vector3f(3, 0, 0));
    ASSERT_TRUE(trail.GetHadPoints());
    trail.m_StartWidth = 0.25f;

    const std::vector<uint8_t> bytes = WriteObject(trail);
    TrailRenderer& copy = MakeTrail();
    Renderer::UpdatePendingRenderers();
    // The copy gets a trail of its own first, so a cleared flag after ReadObject must come from
    // the reading.
    Frame(copy, 2, Vector3f(0, 3, 0));
    ASSERT_TRUE(copy.GetHadPoints());
    ReadObject(copy, bytes);
    EXPECT_EQ(copy.m_StartWidth, 0.25f);
    EXPECT_EQ(copy.m_Colors.color[4], ColorRGBA32(255, 255, 255, 0));
    EXPECT_FALSE(copy.GetHadPoints());
}
