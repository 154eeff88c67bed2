/*
 * Checks the basic behaviour of bodies, colliders and settings: falling and resting, the enter,
 * stay and exit sequence, mass, layers, gravity, and the correction of bad field values.
 * Simulation tests build objects through the fixture, step, and read the result from the
 * Transform, the message log or the Box2D body itself. Tests of stored values write the fields
 * directly, as loading would, and then call CheckConsistency, because a setter might correct the
 * value first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Colliders2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestEnvironment.h"

namespace
{
class Physics2DCore : public Physics2DTest
{
};
} // namespace

// A box dropped from height 3 must settle on the floor box without sliding sideways.
TEST_F(Physics2DCore, BoxDroppedOntoAStaticBoxComesToRest)
{
    GameObject& floor = MakeObject("floor", Vector3f(0, 0, 0));
    AddBox(floor);
    GameObject& crate = MakeObject("crate", Vector3f(0, 3, 0));
    Rigidbody2D& body = AddBody(crate);
    AddBox(crate);
    // The Box2D body must exist as soon as the components are added, before any step.
    ASSERT_NE(body.GetBody(), nullptr);
    Step(200);
    // Two half heights give 1.0. Box2D keeps a skin of 0.01 around each polygon and tolerates an
    // overlap of 0.005, so the crate rests at 1.0 + 0.02 - 0.005 = 1.015.
    EXPECT_NEAR(crate.GetTransform().GetPosition().y, 1.015f, 0.005f);
    EXPECT_NEAR(crate.GetTransform().GetPosition().x, 0.0f, 0.001f);
}

// Follows one contact through its life: a single enter, one stay per step, a single exit, then
// silence, with both sides told each time.
TEST_F(Physics2DCore, RestingBoxGetsEnterStayAndExitOnceEachWhenLifted)
{
    GameObject& floor = MakeObject("floor");
    AddBox(floor);
    AddRecorder(floor, "floor");
    GameObject& crate = MakeObject("crate", Vector3f(0, 1.2f, 0));
    AddBody(crate);
    AddBox(crate);
    AddRecorder(crate, "crate");

    auto count = [](const std::string& entry) { return std::count(ContactLog().begin(), ContactLog().end(), entry); };
    int steps = 0;
    // The step on which the crate lands is not fixed here; the limit of 100 keeps a missing
    // contact from looping forever.
    while (count("crate:OnCollisionEnter2D") == 0 && steps < 100)
    {
        Step();
        ++steps;
    }
    ASSERT_EQ(count("crate:OnCollisionEnter2D"), 1) << "no contact after " << steps << " steps";
    EXPECT_EQ(count("floor:OnCollisionEnter2D"), 1);
    ContactLog().clear();
    // Three steps with two receivers make six entries. The total is checked as well, so an extra
    // enter or exit would show up.
    Step(3);
    EXPECT_EQ(count("crate:OnCollisionStay2D"), 3);
    EXPECT_EQ(count("floor:OnCollisionStay2D"), 3);
    EXPECT_EQ(ContactLog().size(), 6u);

    // A script lifts the crate: the body follows its transform and the contact ends.
    ContactLog().clear();
    crate.GetTransform().SetPosition(Vector3f(0, 5, 0));
    // Exactly two entries are allowed, so the step that reports the exit must not report a stay
    // too.
    Step();
    EXPECT_EQ(ContactLog().size(), 2u);
    EXPECT_EQ(count("crate:OnCollisionExit2D"), 1);
    EXPECT_EQ(count("floor:OnCollisionExit2D"), 1);
    ContactLog().clear();
    Step();
    EXPECT_TRUE(ContactLog().empty());
    // Only two steps have passed since the lift to 5, so the crate has hardly fallen. A body still
    // at its old place would have pulled the Transform back down.
    EXPECT_GT(crate.GetTransform().GetPosition().y, 4.9f);
}

// The body's mass stays as set while solid colliders decide only how it is distributed; triggers
// count for neither.
TEST_F(Physics2DCore, MassFollowsTheBodyAndIgnoresTriggers)
{
    GameObject& solid = MakeObject("solid", Vector3f(0, 0, 0));
    Rigidbody2D& body = AddBody(solid);
    body.SetMass(2.0f);
    AddBox(solid);
    // The pointer is used to the end of the test, so the collider changes below must update this
    // body and not replace it.
    b2Body* b = body.GetBody();
    EXPECT_FLOAT_EQ(b->GetMass(), 2.0f);
    // A unit square has inertia m(1 + 1)/12, which is 2/6 for a mass of 2.
    EXPECT_NEAR(b->GetInertia(), 2.0f / 6.0f, 1e-5f);
    EXPECT_NEAR(b->GetLocalCenter().x, 0.0f, 1e-6f);

    // An off-centre trigger moves neither mass nor centroid.
    BoxCollider2D& trigger = AddBox(solid);
    trigger.SetCenter(Vector2f(3, 0));
    // Until this call the second box is solid and takes part in the distribution. Becoming a
    // trigger must make the body work out its mass again without it.
    trigger.SetIsTrigger(true);
    EXPECT_FLOAT_EQ(b->GetMass(), 2.0f);
    EXPECT_NEAR(b->GetLocalCenter().x, 0.0f, 1e-6f);
    EXPECT_NEAR(b->GetInertia(), 2.0f / 6.0f, 1e-5f);

    // An off-centre solid box moves the centroid: two unit boxes at 0 and 3 centre on 1.5.
    trigger.SetIsTrigger(false);
    // The solid area has doubled but the mass is still 2, so it is shared between the boxes and
    // not added up.
    EXPECT_FLOAT_EQ(b->GetMass(), 2.0f);
    EXPECT_NEAR(b->GetLocalCenter().x, 1.5f, 1e-5f);

    // A fixed angle has no rotational inertia (the library reports it about the origin).
    body.SetFixedAngle(true);
    // GetInertia adds mass times the squared distance of the centroid from the origin, here 2 x
    // 1.5 x 1.5 = 4.5. Taking that away leaves the inertia about the centroid, which must be zero.
    const b2Vec2 c = b->GetLocalCenter();
    EXPECT_NEAR(b->GetInertia() - b->GetMass() * b2Dot(c, c), 0.0f, 1e-5f);
}

// A body with no collider, or with only a trigger, has no solid shape to take mass from and must
// still use its own value.
TEST_F(Physics2DCore, BodiesWithoutSolidCollidersFallWithTheirOwnMass)
{
    GameObject& bare = MakeObject("bare", Vector3f(0, 0, 0));
    Rigidbody2D& bareBody = AddBody(bare);
    bareBody.SetMass(3.0f);
    GameObject& ghost = MakeObject("ghost", Vector3f(5, 0, 0));
    Rigidbody2D& ghostBody = AddBody(ghost);
    AddBox(ghost).SetIsTrigger(true);
    for (Rigidbody2D* body : {&bareBody, &ghostBody})
        EXPECT_FLOAT_EQ(body->GetBody()->GetMass(), body->GetMass());
    // No mass was set on this body, so this also fixes the default at 1.
    EXPECT_FLOAT_EQ(ghostBody.GetBody()->GetMass(), 1.0f);
    Step(10);
    EXPECT_LT(bare.GetTransform().GetPosition().y, -0.1f);
    EXPECT_LT(ghost.GetTransform().GetPosition().y, -0.1f);
    // The same free fall whatever the mass.
    EXPECT_NEAR(bare.GetTransform().GetPosition().y, ghost.GetTransform().GetPosition().y, 1e-5f);
}

// Fields are reached through member pointers, so one loop covers them all. Values out of range
// move to the nearest limit, and 0.25 for m_TimeToSleep is in range and must come through
// unchanged.
TEST_F(Physics2DCore, SettingsAreClampedByTheirCheck)
{
    struct Case
    {
        float Physics2DSettings::*field;
        float value, expected;
    };
    const Case cases[] = {
        {&Physics2DSettings::m_MinPenetrationForPenalty, 5.0f, 1.0f},
        {&Physics2DSettings::m_MinPenetrationForPenalty, 0.0f, 0.0001f},
        {&Physics2DSettings::m_VelocityThreshold, -3.0f, 0.0001f},
        {&Physics2DSettings::m_MaxTranslationSpeed, 5e7f, 1000000.0f},
        {&Physics2DSettings::m_TimeToSleep, 0.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        settings->*c.field = c.value;
        settings->CheckConsistency();
        EXPECT_FLOAT_EQ(settings->*c.field, c.expected) << c.value;
    }
    for (int iterations : {0, -5})
    {
        settings->m_VelocityIterations = settings->m_PositionIterations = iterations;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_VelocityIterations, 1);
        EXPECT_EQ(settings->m_PositionIterations, 1);
    }
    PhysicsMaterial2D material(kMemBaseObject);
    material.friction = -1.0f;
    material.bounciness = 2e5f;
    material.CheckConsistency();
    EXPECT_EQ(material.friction, 0.0f);
    EXPECT_EQ(material.bounciness, 100000.0f);
}

// Covers an invalid layer number, a single cleared bit in the matrix, and the effect of an ignored
// pair on the simulation.
TEST_F(Physics2DCore, LayerMatrixQueriesAndExclusions)
{
    {
        LogCapture log;
        // Layer 32 is one past the end: the answer is false, meaning not ignored, and exactly one
        // message is logged.
        EXPECT_FALSE(settings->GetIgnoreLayerCollision(32, 0));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31");
    }
    // A set bit means that the two layers collide. Clearing bit 31 of row 31 ignores only that
    // layer against itself, so 30 against 31 still collides.
    settings->m_LayerCollisionMatrix[31] &= ~(1u << 31);
    EXPECT_TRUE(settings->GetIgnoreLayerCollision(31, 31));
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(30, 31));

    // Excluded layers never touch: the ball falls through the floor without a record or message.
    settings->IgnoreLayerCollision(8, 9, true);
    GameObject& floor = MakeObject("floor");
    floor.SetLayer(8);
    AddBox(floor, Vector2f(10, 1));
    AddRecorder(floor, "floor");
    GameObject& ball = MakeObject("ball", Vector3f(0, 1, 0));
    ball.SetLayer(9);
    AddBody(ball);
    AddCircle(ball);
    Step(60);
    // The ball's lowest point starts at 0.5, level with the floor's top, so a working contact
    // would have held it near 1.
    EXPECT_LT(ball.GetTransform().GetPosition().y, -2.0f);
    EXPECT_TRUE(ContactLog().empty());
    EXPECT_EQ(GetCollisionListener2D().GetRecordCount(), 0);
}

// Data saved under the old field name is still read, because the conversion table maps that name
// to the present one.
TEST_F(Physics2DCore, OldFieldNameLoadsIntoChangeStopsCallbacks)
{
    const auto* renamed = FindNameConversion("Physics2DSettings", "m_DeleteStopsCallbacks");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->count("m_ChangeStopsCallbacks"), 1u);
}

// Zero gravity leaves sleepers alone, and other gravity wakes only a body whose gravity scale lets
// it feel the change.
TEST_F(Physics2DCore, GravityChangeWakesOnlyWhenNotZero)
{
    GameObject& a = MakeObject("a");
    Rigidbody2D& body = AddBody(a);
    GameObject& b = MakeObject("b", Vector3f(3, 0, 0));
    Rigidbody2D& floating = AddBody(b);
    floating.SetGravityScale(0.0f);
    // Both are put to sleep by hand, because no step has run that could have done it.
    body.GetBody()->SetAwake(false);
    floating.GetBody()->SetAwake(false);
    settings->SetGravity(Vector2f(0, 0));
    EXPECT_FALSE(body.GetBody()->IsAwake());
    settings->SetGravity(Vector2f(0, -1));
    EXPECT_TRUE(body.GetBody()->IsAwake());
    EXPECT_FALSE(floating.GetBody()->IsAwake());
    EXPECT_FLOAT_EQ(GetPhysics2DWorld()->GetGravity().y, -1.0f);
}

// Modes out of range fall back to a fixed value, not to the nearest one: 7 and 9 become 0, while
// the sleeping mode 5 becomes 1. The second half checks that turning kinematic drops all motion.
TEST_F(Physics2DCore, BodyFieldsLoadClampedAndKinematicStops)
{
    GameObject& object = MakeObject("body");
    Rigidbody2D& body = AddBody(object);
    body.m_Mass = 0.0f;
    body.m_Interpolate = 7;
    body.m_SleepingMode = 5;
    body.m_CollisionDetection = 9;
    body.CheckConsistency();
    EXPECT_EQ(body.m_Mass, 0.0001f);
    EXPECT_EQ(body.m_Interpolate, 0);
    EXPECT_EQ(body.m_SleepingMode, 1);
    EXPECT_EQ(body.m_CollisionDetection, 0);

    body.SetVelocity(Vector2f(3, 4));
    body.SetAngularVelocityDegrees(90);
    body.SetIsKinematic(true);
    // Both velocities were set while the body was dynamic, so the switch itself must clear them.
    EXPECT_EQ(body.GetVelocity(), Vector2f(0, 0));
    EXPECT_EQ(body.GetAngularVelocityDegrees(), 0.0f);
    const Vector3f before = object.GetTransform().GetPosition();
    Step(5);
    EXPECT_EQ(object.GetTransform().GetPosition(), before);
}

// With no renderer to take bounds from, a reset goes back to a unit box at the centre, and for an
// edge to two points starting at -0.5.
TEST_F(Physics2DCore, ResetFromBoundsWithoutARendererGivesTheDefaults)
{
    GameObject& object = MakeObject("bare");
    BoxCollider2D& box = AddBox(object);
    box.m_Size = Vector2f(7, 7);
    box.SmartReset();
    EXPECT_EQ(box.m_Size, Vector2f(1, 1));
    EXPECT_EQ(box.m_Center, Vector2f(0, 0));
    EdgeCollider2D& edge = Add<EdgeCollider2D>(MakeObject("edge"));
    edge.SmartReset();
    ASSERT_EQ(edge.GetPoints().size(), 2u);
    EXPECT_EQ(edge.GetPoints()[0], Vector2f(-0.5f, 0));
}
