/*
 * Checks spatial queries, pose interpolation, root motion, world rebuilding and joints. Query
 * tests place static boxes at known coordinates so that the expected fractions and distances can
 * be worked out by hand, and vary one filter or setting at a time. The interpolation test sets the
 * clock itself, since frame time and fixed steps must be controlled separately. Joint tests set a
 * joint up and then look at the Box2D joint behind it or at how far apart the bodies end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Colliders2D.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/RootMotion2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestEnvironment.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// Stands for no limit, both as a ray's distance and as either end of the depth range.
constexpr float kInf = std::numeric_limits<float>::infinity();

class Physics2DQueries : public Physics2DTest
{
public:
    // A box without a body, so it is static and stays exactly where the expected numbers need it.
    BoxCollider2D& Wall(const char* name, const Vector3f& position, const Vector2f& size = Vector2f(1, 1))
    {
        return AddBox(MakeObject(name, position), size);
    }
};

class Physics2DJoints : public Physics2DTest
{
public:
    // The circle is small, with radius 0.25, so bodies placed one unit apart do not touch and only
    // the joint acts between them.
    Rigidbody2D& Body(const char* name, const Vector3f& position)
    {
        GameObject& object = MakeObject(name, position);
        Rigidbody2D& body = AddBody(object);
        AddCircle(object, 0.25f);
        return body;
    }
    // Measures between the Box2D bodies and not the Transforms, so interpolation cannot affect the
    // result.
    float Distance(const Rigidbody2D& a, const Rigidbody2D& b)
    {
        return (a.GetBody()->GetPosition() - b.GetBody()->GetPosition()).Length();
    }
};
} // namespace

// Casts along one row of shapes: a box from -0.5 to 0.5, another from 4.5 to 5.5, and an L whose
// left side is at 9.
TEST_F(Physics2DQueries, RaycastTable)
{
    BoxCollider2D& box = Wall("box", Vector3f(0, 0, 0));
    Wall("far", Vector3f(5, 0, 0));
    PolygonCollider2D& poly = Add<PolygonCollider2D>(MakeObject("poly", Vector3f(10, 0, 0)));
    Polygon2D l;
    // An L with its inner corner at (0, 0). Box2D polygons are convex, so the shape has to be
    // split into at least two fixtures, which the hit count below relies on.
    const Vector2f lPoints[] = {{-1, -1}, {2, -1}, {2, 0}, {0, 0}, {0, 2}, {-1, 2}};
    l.SetPathCount(1);
    l.SetPath(0, lPoints, 6);
    poly.SetPaths(l);
    ASSERT_GE(poly.GetFixtureCount(), 2);

    RaycastHit2D hits[8];
    // From inside the box: the box first, at fraction 0, its normal back along the ray.
    int count = Raycast2D(Vector2f(0, 0), Vector2f(1, 0), 20.0f, -1, -kInf, kInf, hits, 8);
    // One hit per collider, nearest first.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(hits[0].collider, &box);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].normal, Vector2f(-1, 0));
    // The second box's near face is at 5 - 0.5 = 4.5, and 4.5 of a 20 unit ray is a fraction of
    // 0.225.
    EXPECT_NEAR(hits[1].fraction, 4.5f / 20.0f, 1e-5f);
    EXPECT_NEAR(hits[1].distance, 4.5f, 1e-4f);
    // A ray has no width, so the centroid of the hit is the hit point itself.
    EXPECT_EQ(hits[1].centroid, hits[1].point);
    // The ray crosses two fixtures of the L: one hit, at the smaller fraction.
    EXPECT_EQ(hits[2].collider, &poly);
    EXPECT_NEAR(hits[2].point.x, 9.0f, 1e-4f);
    for (int i = 0; i < count; ++i)
        EXPECT_LE(hits[i].fraction, 1.0f);

    // Without start-in-colliders the box is met where the ray leaves it... from outside only: not at all.
    settings->m_RaycastsStartInColliders = false;
    count = Raycast2D(Vector2f(0, 0), Vector2f(1, 0), 20.0f, -1, -kInf, kInf, hits, 8);
    // Only the collider that holds the start is dropped; the two farther ones are still found.
    EXPECT_EQ(count, 2);
    EXPECT_NE(hits[0].collider, &box);
    // The casts that follow start from the default again, including one from inside the box that
    // expects a hit.
    settings->m_RaycastsStartInColliders = true;

    // An infinite distance reports fractions as distances travelled.
    count = Raycast2D(Vector2f(-3, 0), Vector2f(2, 0), kInf, -1, -kInf, kInf, hits, 8);
    ASSERT_EQ(count, 3);
    // From -3 the faces at -0.5 and 4.5 are 2.5 and 7.5 away. The direction has length 2, so these
    // numbers also show that it is normalised before use.
    EXPECT_NEAR(hits[0].fraction, 2.5f, 1e-3f);
    EXPECT_NEAR(hits[1].fraction, 7.5f, 1e-3f);

    // The nearest hit alone (the managed Raycast) agrees with the full cast.
    RaycastHit2D nearest;
    // Room for a single hit must yield the nearest one, not whichever fixture Box2D happens to
    // visit first.
    ASSERT_EQ(Raycast2D(Vector2f(-3, 0), Vector2f(1, 0), 20.0f, -1, -kInf, kInf, &nearest, 1), 1);
    EXPECT_EQ(nearest.collider, &box);
    EXPECT_NEAR(nearest.distance, 2.5f, 1e-4f);
    // At height 0.5 this start lies above the foot of the L, which ends at 0, and so outside it.
    // The ray going left first meets the upright arm at x = 10.
    ASSERT_EQ(Raycast2D(Vector2f(12, 0.5f), Vector2f(-1, 0), 20.0f, -1, -kInf, kInf, &nearest, 1), 1);
    EXPECT_EQ(nearest.collider, &poly);
    ASSERT_EQ(Raycast2D(Vector2f(0, 0), Vector2f(1, 0), 20.0f, -1, -kInf, kInf, &nearest, 1), 1);
    EXPECT_EQ(nearest.fraction, 0.0f);

    // A zero-length ray reports only what holds its start.
    count = Raycast2D(Vector2f(0, 0), Vector2f(1, 0), 0.0f, -1, -kInf, kInf, hits, 8);
    EXPECT_EQ(count, 1);
    // With no length there is no direction to turn back along, so the normal is zero, unlike the
    // start inside the box above.
    EXPECT_EQ(hits[0].normal, Vector2f(0, 0));
    // An array with room for nothing gives a count of 0 even though the ray crosses colliders.
    EXPECT_EQ(Raycast2D(Vector2f(0, 0), Vector2f(1, 0), 20.0f, -1, -kInf, kInf, hits, 0), 0);

    // Layer mask and depth filter.
    box.GetGameObject().SetLayer(3);
    // The mask has every bit except 3, so the box is skipped and the two shapes behind it remain.
    count = Raycast2D(Vector2f(-3, 0), Vector2f(1, 0), 20.0f, ~(1 << 3), -kInf, kInf, hits, 8);
    EXPECT_EQ(count, 2);
    box.GetGameObject().SetLayer(0);
    box.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, 4));
    // The limits 1 and -1 are put in order first. The box at depth 4 falls outside, while the two
    // shapes at depth 0 stay inside; taken literally, the range would hold nothing.
    count = Raycast2D(Vector2f(-3, 0), Vector2f(1, 0), 20.0f, -1, 1.0f, -1.0f, hits, 8); // reversed range
    EXPECT_EQ(count, 2);
}

// Point queries return colliders by rising z. The boxes are created in the order 5, -1, 2, so
// creation order cannot pass for the sorted result.
TEST_F(Physics2DQueries, PointQueriesSortByDepthAndTriggersHide)
{
    BoxCollider2D& at5 = Wall("at5", Vector3f(0, 0, 5));
    BoxCollider2D& atMinus1 = Wall("at-1", Vector3f(0, 0, -1));
    BoxCollider2D& at2 = Wall("at2", Vector3f(0, 0, 2));
    std::vector<Collider2D*> found;
    ASSERT_EQ(OverlapPointAll2D(Vector2f(0.1f, 0.1f), -1, -kInf, kInf, found), 3);
    EXPECT_EQ(found, (std::vector<Collider2D*>{&atMinus1, &at2, &at5}));

    at2.SetIsTrigger(true);
    // The setting hides triggers from point queries as well as from rays, which both halves below
    // check.
    settings->m_RaycastsHitTriggers = false;
    EXPECT_EQ(OverlapPointAll2D(Vector2f(0.1f, 0.1f), -1, -kInf, kInf, found), 2);
    std::vector<RaycastHit2D> hits;
    RaycastAll2D(Vector2f(-5, 0.1f), Vector2f(1, 0), 10.0f, -1, -kInf, kInf, hits);
    EXPECT_EQ(hits.size(), 2u);
    for (const RaycastHit2D& hit : hits)
        EXPECT_NE(hit.collider, &at2);
}

// Each collider is treated as a flat shape on the plane of its own z, and a 3D ray is tested where
// it crosses that plane.
TEST_F(Physics2DQueries, CameraRaysMeetCollidersOnTheirOwnPlanes)
{
    BoxCollider2D& front = Wall("front", Vector3f(0, 0, 1));
    BoxCollider2D& back = Wall("back", Vector3f(0.8f, 0, 3));
    std::vector<RaycastHit2D> hits;
    // Straight down the z axis through both.
    ASSERT_EQ(GetRayIntersectionAll2D(Vector3f(0.4f, 0, -10), Vector3f(0, 0, 1), kInf, -1, hits), 2);
    EXPECT_EQ(hits[0].collider, &front);
    EXPECT_EQ(hits[1].collider, &back);
    // The distance runs along the 3D ray, from z = -10 to the plane at z = 1.
    EXPECT_NEAR(hits[0].distance, 11.0f, 1e-3f);
    // A slanted ray reaches the back box's plane beside it.
    hits.clear();
    // The ray crosses z = 1 at x = -0.22, inside the front box, and z = 3 at x = -0.26, left of
    // the back box, which begins at 0.3.
    EXPECT_EQ(GetRayIntersectionAll2D(Vector3f(0, 0, -10), Vector3f(-0.02f, 0, 1), kInf, -1, hits), 1);
    // Parallel to the plane: nothing.
    EXPECT_EQ(GetRayIntersectionAll2D(Vector3f(-5, 0, 1), Vector3f(1, 0, 0), 20.0f, -1, hits), 0);
    RaycastHit2D one[1];
    EXPECT_EQ(GetRayIntersection2D(Vector3f(0.4f, 0, -10), Vector3f(0, 0, 1), kInf, -1, one, 1), 1);
    EXPECT_EQ(one[0].collider, &front);
}

// Between fixed steps the Transform shows a pose worked out for the frame time, while the Box2D
// body keeps the simulated one.
TEST_F(Physics2DQueries, InterpolatedPosesOverFrames)
{
    GameObject& ball = MakeObject("ball", Vector3f(0, 10, 0));
    Rigidbody2D& body = AddBody(ball);
    body.SetInterpolation(Rigidbody2D::kInterpolate);
    Physics2DManager& manager = *GetPhysics2DManager();
    // Before a step has captured the previous pose, interpolation leaves the transform alone.
    manager.Interpolate();
    EXPECT_EQ(ball.GetTransform().GetPosition().y, 10.0f);

    time->SetTime(0.0);
    // Two steps are needed so that the previous and current poses both come from the simulation
    // and differ. The time manager's clock stays at 0 meanwhile.
    manager.FixedUpdate();
    manager.FixedUpdate();
    // Must be read before Interpolate runs, while the Transform still holds the simulated pose.
    const float current = ball.GetTransform().GetPosition().y;
    const float previous = body.GetPoseRecord().previous.position.y;
    ASSERT_LT(current, previous);
    ASSERT_EQ(manager.GetInterpolationCount(), 1);
    // The frame at the last fixed step shows the previous pose; halfway shows the midpoint.
    struct Case
    {
        double frameTime;
        float expected;
    };
    // With a step of 0.02, a frame at 0.01 is half way. The frame at 0.05 lies beyond the step and
    // is held at the current pose instead of running on.
    const Case cases[] = {{0.0, previous}, {0.01, (previous + current) * 0.5f}, {0.05, current}};
    for (const Case& c : cases)
    {
        time->SetTime(c.frameTime);
        manager.Interpolate();
        EXPECT_NEAR(ball.GetTransform().GetPosition().y, c.expected, 1e-5f) << c.frameTime;
    }
    // The interpolated transform does not teleport the body.
    EXPECT_NEAR(body.GetBody()->GetPosition().y, current, 1e-5f);

    // Extrapolation runs ahead along the body's velocity by the time since the last step.
    body.SetInterpolation(Rigidbody2D::kExtrapolate);
    // Stepping again in the new mode gives a fresh pose and velocity to run ahead from.
    manager.FixedUpdate();
    manager.FixedUpdate();
    const float now = ball.GetTransform().GetPosition().y;
    const float velocity = body.GetVelocity().y;
    time->SetTime(0.01);
    manager.Interpolate();
    // The velocity points down, so 0.01 seconds later the shown pose is a little below the
    // simulated one.
    EXPECT_NEAR(ball.GetTransform().GetPosition().y, now + velocity * 0.01f, 1e-5f);
}

// Delivers an animator's movement as a message and expects the body to take it at once, without a
// step.
TEST_F(Physics2DQueries, RootMotionMovesAKinematicBody)
{
    GameObject& walker = MakeObject("walker", Vector3f(1, 2, 0));
    Rigidbody2D& body = AddBody(walker);
    body.SetIsKinematic(true);
    AnimatorRootMotion motion;
    // The z part has no counterpart in a 2D body; only x and y are checked, 1 + 0.5 and 2 - 0.25.
    motion.deltaPosition = Vector3f(0.5f, -0.25f, 3);
    MessageData data;
    // The record travels as an untyped pointer under the message's internal parameter type. It
    // lives on this stack frame, so it has to be handled within the call.
    data.SetObject(reinterpret_cast<Object*>(&motion), kMessageParamInternal2);
    walker.SendMessageAny(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.handled);
    EXPECT_NEAR(body.GetBody()->GetPosition().x, 1.5f, 1e-6f);
    EXPECT_NEAR(body.GetBody()->GetPosition().y, 1.75f, 1e-6f);
    // Handled once: a second delivery of the same record does nothing.
    walker.SendMessageAny(kOnAnimatorMoveBuiltin, data);
    EXPECT_NEAR(body.GetBody()->GetPosition().x, 1.5f, 1e-6f);
}

// Poses are written from the top of the hierarchy downwards, because moving a parent's Transform
// carries its children along. The second half feeds in an invalid pose.
TEST_F(Physics2DQueries, DeepBodiesWriteAfterShallowOnesAndBadPosesReset)
{
    GameObject* parent = &MakeObject("root");
    for (int i = 0; i < 70; ++i)
        parent = &MakeObject("link", Vector3f(0, 0, 0), parent);
    Rigidbody2D& deep = AddBody(*parent);
    Rigidbody2D& shallow = AddBody(MakeObject("shallow"));
    std::vector<Rigidbody2D*> order;
    GetPhysics2DManager()->ForEachBodyInWriteOrder([&](Rigidbody2D& body) { order.push_back(&body); });
    // The deep body was added first, so coming second shows that depth decides and not the order
    // of creation.
    EXPECT_EQ(order, (std::vector<Rigidbody2D*>{&shallow, &deep}));

    // The position is not a number, and the velocity is set so that a reset of the pose alone
    // would not be enough.
    shallow.GetBody()->SetTransform(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 0), 0);
    shallow.GetBody()->SetLinearVelocity(b2Vec2(3, 3));
    Step();
    // Only x is compared, since gravity acts on y during the step.
    EXPECT_EQ(shallow.GetGameObject().GetTransform().GetPosition().x, 0.0f);
    EXPECT_EQ(shallow.GetBody()->GetLinearVelocity().x, 0.0f);
}

// Unloading a level replaces the physics world only when no collider is left in it.
TEST_F(Physics2DQueries, LevelChangeRebuildsAnEmptyWorldWithTheSettingsGravity)
{
    b2World* before = GetPhysics2DWorld();
    // Writing the field directly does not pass the value to the running world, so finding it there
    // later shows that the new world read the settings.
    settings->m_Gravity = Vector2f(1, -2);
    {
        // Still holds a ground fixture: kept.
        BoxCollider2D& wall = Wall("wall", Vector3f(0, 0, 0));
        GlobalCallbacks::Get().levelUnloaded.Invoke();
        EXPECT_EQ(GetPhysics2DWorld(), before);
        DestroyObjectImmediate(&wall.GetGameObject());
    }
    GlobalCallbacks::Get().levelUnloaded.Invoke();
    // Only existence and contents are checked, because a new world could be given the old one's
    // address.
    ASSERT_NE(GetPhysics2DWorld(), nullptr);
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().x, 1.0f);
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, -2.0f);
    // The one body left is the ground that static colliders without a body of their own hang on.
    EXPECT_EQ(GetPhysics2DWorld()->GetBodyCount(), 1);
    // The setter changes the settings and the running world together, so the unusual gravity does
    // not stay in it.
    settings->SetGravity(Vector2f(0, -9.81f));
}

// Connecting a joint to its own body must remove the joint and log one warning.
TEST_F(Physics2DJoints, SelfConnectionWarnsAndCreatesNothing)
{
    Rigidbody2D& body = Body("loner", Vector3f(0, 0, 0));
    HingeJoint2D& hinge = Add<HingeJoint2D>(body.GetGameObject());
    EXPECT_NE(hinge.GetJoint(), nullptr); // to the world
    // Capture begins after the first joint exists, so only the self connection can supply the
    // expected entry.
    LogCapture log;
    hinge.SetConnectedBody(&body);
    EXPECT_EQ(hinge.GetJoint(), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Cannot create 2D joint on 'loner' as it connects to itself.\n");
}

// The angle between the bodies when the joint was first made is its zero. It has to outlast a
// joint that is removed and made again, or the limits would shift.
TEST_F(Physics2DJoints, HingeLimitsSwapAndTheReferenceAngleSurvivesRebuilds)
{
    Rigidbody2D& a = Body("a", Vector3f(0, 0, 0));
    Rigidbody2D& b = Body("b", Vector3f(1, 0, 0));
    HingeJoint2D& hinge = Add<HingeJoint2D>(a.GetGameObject());
    hinge.m_UseLimits = true;
    // The limits are given in degrees and the wrong way round. The Box2D joint must hold them in
    // radians with the lower one first.
    hinge.m_AngleLimits.m_LowerAngle = 90;
    hinge.m_AngleLimits.m_UpperAngle = -90;
    hinge.SetConnectedBody(&b);
    auto* joint = static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    ASSERT_NE(joint, nullptr);
    EXPECT_NEAR(joint->GetLowerLimit(), -3.14159265f / 2, 1e-5f);
    EXPECT_NEAR(joint->GetUpperLimit(), 3.14159265f / 2, 1e-5f);
    EXPECT_NEAR(joint->GetReferenceAngle(), 0.0f, 1e-6f);

    // Disabled, both bodies turned, enabled again: the saved angle holds, not the new difference.
    hinge.SetEnabled(false);
    // Turning b while no joint holds it makes a newly measured angle 0.7, so a result of 0 can
    // only come from the saved one.
    b.GetBody()->SetTransform(b.GetBody()->GetPosition(), 0.7f);
    hinge.SetEnabled(true);
    ASSERT_NE(hinge.GetJoint(), nullptr);
    EXPECT_NEAR(static_cast<b2RevoluteJoint*>(hinge.GetJoint())->GetReferenceAngle(), 0.0f, 1e-6f);
    // An inactive spell keeps it too; a rebuild that forgets (removal, destruction) takes the new difference.
    a.GetGameObject().SetActive(false);
    a.GetGameObject().SetActive(true);
    ASSERT_NE(hinge.GetJoint(), nullptr);
    EXPECT_NEAR(static_cast<b2RevoluteJoint*>(hinge.GetJoint())->GetReferenceAngle(), 0.0f, 1e-6f);
    // Passing true drops the saved angle, so the joint now measures 0.7 - 0.
    hinge.Rebuild(true);
    ASSERT_NE(hinge.GetJoint(), nullptr);
    EXPECT_NEAR(static_cast<b2RevoluteJoint*>(hinge.GetJoint())->GetReferenceAngle(), 0.7f, 1e-5f);
}

// The same joint class is run as a rope, which limits only the greatest distance, and as a rod,
// which fixes it.
TEST_F(Physics2DJoints, RopeLetsBodiesCloserAndDistanceHolds)
{
    for (bool rope : {true, false})
    {
        SCOPED_TRACE(rope ? "rope" : "distance");
        Rigidbody2D& anchor = Body("anchor", Vector3f(0, 0, 0));
        // A kinematic anchor cannot be pulled along, so all change in distance comes from the
        // weight.
        anchor.SetIsKinematic(true);
        Rigidbody2D& weight = Body("weight", Vector3f(2, 0, 0));
        weight.SetGravityScale(0.0f);
        DistanceJoint2D& joint = Add<DistanceJoint2D>(weight.GetGameObject());
        joint.m_Distance = 2.0f;
        joint.m_MaxDistanceOnly = rope;
        joint.SetConnectedBody(&anchor);
        // Towards the anchor at 5 for 10 steps of 0.02 is one unit. The rope lets the weight come
        // in to about 1, while the rod keeps it at 2.
        weight.SetVelocity(Vector2f(-5, 0));
        Step(10);
        if (rope)
            EXPECT_LT(Distance(anchor, weight), 1.5f);
        else
            EXPECT_NEAR(Distance(anchor, weight), 2.0f, 0.05f);
        // Pulled away, both hold at the distance.
        weight.SetVelocity(Vector2f(20, 0));
        Step(20);
        EXPECT_NEAR(Distance(anchor, weight), 2.0f, 0.1f);
        TearDown();
        SetUp();
    }
}

// A hinge can hang on the world, but a wheel joint is made only once another body is connected.
TEST_F(Physics2DJoints, WheelsNeedAConnectedBodyAndAnchorsScale)
{
    Rigidbody2D& car = Body("car", Vector3f(0, 0, 0));
    WheelJoint2D& wheel = Add<WheelJoint2D>(car.GetGameObject());
    EXPECT_EQ(wheel.GetJoint(), nullptr);
    Rigidbody2D& tyre = Body("tyre", Vector3f(1, -1, 0));
    wheel.SetConnectedBody(&tyre);
    EXPECT_NE(wheel.GetJoint(), nullptr);

    GameObject& big = MakeObject("big", Vector3f(0, 5, 0));
    big.GetTransform().SetLocalScale(Vector3f(2, 2, 1));
    AddBody(big);
    HingeJoint2D& hinge = Add<HingeJoint2D>(big);
    hinge.SetAnchor(Vector2f(1, 0));
    // Fetched after SetAnchor, because a change to the component may replace the Box2D joint.
    auto* joint = static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    ASSERT_NE(joint, nullptr);
    // Box2D bodies have no scale, so the anchor at 1 must reach the joint already multiplied by
    // the Transform's 2.
    EXPECT_NEAR(joint->GetLocalAnchorA().x, 2.0f, 1e-6f);
    EXPECT_NEAR(joint->GetLocalAnchorA().y, 0.0f, 1e-6f);
}
