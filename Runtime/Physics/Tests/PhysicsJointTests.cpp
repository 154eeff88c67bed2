/*
 * Checks the joint components from two sides. Some tests step the simulation and measure where the
 * bodies end up, which covers limits, breaking, springs, drives and projection. The tests on
 * JointDescriptors put a recording scene in front of the real one and read the newest descriptor,
 * which covers unit conversion, swapped limits, flags and frames without a step. Setters such as
 * SetLimits reach the kit joint by themselves, while values written straight to a joint's fields
 * reach it at the next Create.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/Testing/RecordingScene.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestEnvironment.h"

using namespace PhysicsKit;

namespace PhysicsJointTests
{
using Joints = PhysicsTest;

// Radians in one degree: the components take degrees, the kit and the quaternion maths take
// radians.
constexpr float kDegree = 3.1415927f / 180.0f;

// A unit quaternion turned by a about z alone has z = sin(a/2) and w = cos(a/2), so atan2 gives
// half the angle: (0, 0, 0.5, 0.866) gives 60 degrees, about 1.047. It holds only while x and y
// stay near zero.
float AngleAboutZ(const Quaternionf& q) { return 2.0f * std::atan2(q.z, q.w); }

TEST_F(Joints, AHingeToTheWorldStaysWithinItsLimitsAndPastItsBreakForceSendsOneBreakAndGoes)
{
    manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& door = MakeObject("door", Vector3f(0, 0, 0));
    Rigidbody& body = AddBody(door);
    AddBox(door, Vector3f(1, 2, 0.2f));
    // The watcher must sit on the door itself, since its messages are counted under the object's
    // name, as "door:OnJointBreak".
    AddScript(door, "JointBreakWatcher");
    HingeJoint& hinge = Add<HingeJoint>(door);
    hinge.SetAxis(Vector3f(0, 1, 0));
    hinge.SetAnchor(Vector3f(-0.5f, 0, 0));
    JointLimits limits;
    limits.min = -30;
    limits.max = 30;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    // Pushed on its free edge, it turns about its hinge up to the limit and no further.
    float largest = 0;
    for (int i = 0; i < 150; ++i)
    {
        body.AddForce(Vector3f(0, 0, 20));
        Step();
        const Quaternionf q = door.GetTransform().GetRotation();
        // The same half-angle formula as AngleAboutZ, but about y, the hinge's axis. The sign is
        // dropped because only the size of the swing matters here.
        largest = std::max(largest, std::fabs(2.0f * std::atan2(q.y, q.w)));
    }
    // The lower bound shows that the door moved at all; the upper one leaves the solver 3 degrees
    // of overshoot past the limit of 30.
    EXPECT_GT(largest, 25 * kDegree);
    EXPECT_LT(largest, 33 * kDegree);
    // The door's centre is 0.5 from the anchor, so at 30 degrees its x is -0.5 + 0.5 * 0.866 =
    // -0.067. This needs the door to be still pressed against the limit when the loop ends, hence
    // a push before each step.
    EXPECT_NEAR(door.GetTransform().GetPosition().x, -0.5f + 0.5f * std::cos(largest), 0.05f) << "it turned about the hinge";
    EXPECT_EQ(Count("door:OnJointBreak"), 0);

    hinge.SetBreakForce(50);
    // The joint breaks somewhere in these steps and its component goes with it, so the hinge
    // reference must not be used from here on. The remaining steps have no joint left to break,
    // which keeps the count at one.
    for (int i = 0; i < 20; ++i)
    {
        body.AddForce(Vector3f(0, 0, 2000));
        Step();
    }
    EXPECT_EQ(Count("door:OnJointBreak"), 1);
    EXPECT_EQ(door.QueryComponent<HingeJoint>(), nullptr) << "a broken joint's component is destroyed";
    EXPECT_GT(door.GetTransform().GetPosition().z, 0.5f) << "free of the hinge, it flies off";
}

TEST_F(Joints, ASpringKeepsItsRangeAndAFixedJointHoldsThePose)
{
    GameObject& hanging = MakeObject("hanging", Vector3f(0, 5, 0));
    AddBody(hanging);
    AddBox(hanging, Vector3f(0.5f, 0.5f, 0.5f));
    SpringJoint& spring = Add<SpringJoint>(hanging);
    spring.SetMinDistance(0);
    spring.SetMaxDistance(1);
    ASSERT_NE(spring.GetKitJoint(), nullptr);

    GameObject& held = MakeObject("held", Vector3f(3, 5, 0));
    // Half-angle sine and cosine of 45 degrees about z. A tilted start tells a joint that holds
    // the pose from one that pulls the body back to no rotation.
    held.GetTransform().SetRotation(Quaternionf(0, 0, 0.38268343f, 0.92387953f));
    AddBody(held);
    AddBox(held);
    Add<FixedJoint>(held);
    // The pose is taken before the first step, so any drift under gravity shows up in the
    // comparison at the end.
    const Vector3f start = held.GetTransform().GetPosition();
    const float startAngle = AngleAboutZ(held.GetTransform().GetRotation());

    float farthest = 0;
    for (int i = 0; i < 150; ++i)
    {
        Step();
        // The largest distance over the whole run is kept, not the last one, because the body may
        // bounce back up from the end of its range.
        farthest = std::max(farthest, Magnitude(hanging.GetTransform().GetPosition() - Vector3f(0, 5, 0)));
    }
    EXPECT_GT(farthest, 0.9f) << "gravity pulls it to the end of its range";
    EXPECT_LT(farthest, 1.05f);
    EXPECT_LT(Magnitude(held.GetTransform().GetPosition() - start), 0.02f);
    EXPECT_NEAR(AngleAboutZ(held.GetTransform().GetRotation()), startAngle, 0.02f);
}

TEST_F(Joints, AngularPositionDrivesTurnTheBodyToTheTargetRotation)
{
    manager->SetGravity(Vector3f(0, 0, 0));
    // A quaternion holds half its angle, so 20 degrees here makes a turn of 40.
    const float s = std::sin(20 * kDegree), c = std::cos(20 * kDegree);
    struct Case
    {
        const char* name;
        int rotationDriveMode;
        Quaternionf target; // 40 degrees about one axis
    };
    // Mode 0 drives x with the twist drive and the other axes with the swing drive; mode 1 uses
    // the slerp drive for the whole rotation. All three drives get the same spring below, so the
    // mode and the target's axis alone decide which one does the work.
    const Case cases[] = {
        {"twist drive", 0, Quaternionf(s, 0, 0, c)},
        {"swing drive", 0, Quaternionf(0, 0, s, c)},
        {"slerp drive", 1, Quaternionf(0, s, 0, c)},
    };
    float x = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Each case moves 4 further along x so that the bodies never touch. The same x is the
        // expected position at the end of the case.
        GameObject& held = MakeObject(test.name, Vector3f(x += 4, 0, 0));
        AddBody(held);
        AddBox(held);
        ConfigurableJoint& joint = Add<ConfigurableJoint>(held);
        // Reset fills the fields with defaults, so it has to come before the fields are written;
        // after them it would undo the setup.
        joint.Reset();
        joint.m_XMotion = joint.m_YMotion = joint.m_ZMotion = 0;
        JointDrive drive;
        drive.mode = 1;
        drive.positionSpring = 200;
        drive.positionDamper = 20;
        joint.m_AngularXDrive = joint.m_AngularYZDrive = joint.m_SlerpDrive = drive;
        joint.m_RotationDriveMode = test.rotationDriveMode;
        joint.m_TargetRotation = test.target;
        joint.Create();
        ASSERT_NE(joint.GetKitJoint(), nullptr);
        for (int i = 0; i < 200; ++i)
            Step();
        // The target is the world's frame seen from the body's: the body turns the other way.
        const Quaternionf q = held.GetTransform().GetRotation();
        const Quaternionf want = Conjugate(test.target);
        // For unit quaternions the dot product is the cosine of half the angle between the two
        // rotations, so the 1.5 degrees below allow a real difference of 3. The absolute value is
        // needed because q and -q are the same rotation.
        const float dot = q.x * want.x + q.y * want.y + q.z * want.z + q.w * want.w;
        EXPECT_GT(std::fabs(dot), std::cos(1.5f * kDegree)) << q.x << " " << q.y << " " << q.z << " " << q.w;
        EXPECT_LT(Magnitude(held.GetTransform().GetPosition() - Vector3f(x, 0, 0)), 0.02f) << "its position is locked";
    }
}

// Limited linear motions share one distance: pushed along a diagonal, a body on three (or two) limited
// axes stops at the limit's radius, where a box of that half size would let it reach further.
TEST_F(Joints, LimitedLinearMotionsKeepTheBodyWithinASphereOfTheLimit)
{
    manager->SetGravity(Vector3f(0, 0, 0));
    struct Case
    {
        const char* name;
        // 0 locks the axis, 1 limits it and 2 leaves it free.
        int z;               // the z motion; x and y are limited
        Vector3f push;       // a force pushing the body along a diagonal
        float reach;         // the distance the body ends at
    };
    // With a radius of 1 the body stops at x = y = z = 0.577 on three axes, or x = y = 0.707 on
    // two. A box of half size 1 would let it get to 1.732 or 1.414, far outside the tolerance. The
    // case with z free has no push along z, because nothing would stop the body there and the
    // distance would keep growing.
    const Case cases[] = {
        {"sphere", 1, Vector3f(1, 1, 1), 1.0f},
        {"circle with z locked", 0, Vector3f(1, 1, 1), 1.0f},
        {"circle with z free", 2, Vector3f(1, 1, 0), 1.0f},
    };
    float x = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        GameObject& held = MakeObject(test.name, Vector3f(x += 5, 0, 0));
        Rigidbody& body = AddBody(held);
        AddBox(held, Vector3f(0.2f, 0.2f, 0.2f));
        ConfigurableJoint& joint = Add<ConfigurableJoint>(held);
        joint.Reset();
        joint.m_XMotion = joint.m_YMotion = 1;
        joint.m_ZMotion = test.z;
        // With rotation locked, the measured distance comes from the linear motions alone.
        joint.m_AngularXMotion = joint.m_AngularYMotion = joint.m_AngularZMotion = 0;
        joint.m_LinearLimit.limit = 1;
        joint.Create();
        ASSERT_NE(joint.GetKitJoint(), nullptr);
        float farthest = 0;
        for (int i = 0; i < 150; ++i)
        {
            body.AddForce(test.push * 20);
            Step();
            farthest = std::max(farthest, Magnitude(held.GetTransform().GetPosition() - Vector3f(x, 0, 0)));
        }
        EXPECT_GT(farthest, test.reach - 0.05f);
        EXPECT_LT(farthest, test.reach + 0.05f);
    }
}

// A body put far from where its joint holds it is brought back by the solver over many steps, unless the
// joint projects it: mode 1 at once for its position, mode 2 for its rotation too.
TEST_F(Joints, ProjectionPutsABodyBackOnceItsErrorPassesTheProjectionDistanceOrAngle)
{
    manager->SetGravity(Vector3f(0, 0, 0));
    struct Case
    {
        int mode;
        bool positionBack, rotationBack;
    };
    // Each mode adds one thing to the mode before it: none, then position, then rotation as well.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    float x = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mode);
        GameObject& held = MakeObject("held", Vector3f(x += 5, 0, 0));
        Rigidbody& body = AddBody(held);
        AddBox(held);
        ConfigurableJoint& joint = Add<ConfigurableJoint>(held);
        joint.Reset();
        joint.m_XMotion = joint.m_YMotion = joint.m_ZMotion = 0;
        joint.m_AngularXMotion = joint.m_AngularYMotion = joint.m_AngularZMotion = 0;
        joint.m_ProjectionMode = test.mode;
        joint.Create();
        ASSERT_NE(joint.GetKitJoint(), nullptr);
        Step();
        // A metre off and a sixth of a turn about z.
        body.SetPosition(Vector3f(x + 1, 0, 0));
        // sin and cos of 30 degrees, so the body is turned by 60 degrees.
        body.SetRotation(Quaternionf(0, 0, 0.5f, 0.8660254f));
        // One step only: given many, the solver would bring the body back by itself and the three
        // modes would look alike.
        Step();
        const float off = Magnitude(held.GetTransform().GetPosition() - Vector3f(x, 0, 0));
        const float angle = std::fabs(AngleAboutZ(held.GetTransform().GetRotation()));
        // The tight bounds, 0.1 and 5 degrees, equal the projection distance and angle that Reset
        // leaves in the joint, since projection need not go closer than those. The loose ones say
        // that from an error of 1 and 60 degrees the solver alone still leaves more than 0.3 and
        // 20 degrees after one step.
        if (test.positionBack)
            EXPECT_LT(off, 0.1f);
        else
            EXPECT_GT(off, 0.3f);
        if (test.rotationBack)
            EXPECT_LT(angle, 5 * kDegree);
        else
            EXPECT_GT(angle, 20 * kDegree);
    }
}

TEST_F(Joints, AJointWithoutABodyOnItsObjectSaysSoAndMakesNoKitJoint)
{
    GameObject& lone = MakeObject("lone");
    AddBox(lone);
    HingeJoint& hinge = Add<HingeJoint>(lone);
    // Adding a joint brings a body along; a body removed afterwards leaves the joint alone.
    hinge.ReleaseKitJoint();
    if (Rigidbody* body = lone.QueryComponent<Rigidbody>())
        DestroyObjectImmediate(body, true);
    ASSERT_EQ(lone.QueryComponent<Rigidbody>(), nullptr);
    // Capturing starts after the setup, so only what Create logs is counted.
    LogCapture log;
    hinge.Create();
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    EXPECT_GE(log.CountContaining("needs a Rigidbody"), 1u);
    // The scene must still step with a joint component in it that has no kit joint.
    Step();
}

// The descriptors the joints hand the kit, caught by a recording scene in front of the real one.
class JointDescriptors : public PhysicsTest
{
public:
    // The base set-up comes first because the recorder wraps the main scene, which has to exist by
    // then. Replacing the main scene returns the one it had, kept for TearDown.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        recorder = std::make_unique<RecordingScene>(*GetMainPhysicsScene());
        real = ReplaceMainPhysicsScene(recorder.get());
    }
    // The order matters: the base tears down while the recorder is still the main scene, then the
    // real scene goes back, and only then is the recorder destroyed, so the main scene never
    // points at a dead object.
    void TearDown() override
    {
        PhysicsTest::TearDown();
        ReplaceMainPhysicsScene(real);
        recorder.reset();
    }
    // The body is added here, before any joint, so that the joint finds it when it is created.
    GameObject& Bodied(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = MakeObject(name, position);
        AddBody(gameObject);
        AddBox(gameObject);
        return gameObject;
    }
    // Needs at least one recorded joint, as back() on an empty list is undefined. It is the newest
    // descriptor of any joint, so a test with two joints must read it before touching the other
    // one.
    const KitJointDesc& Last() const { return recorder->created.back(); }

    std::unique_ptr<RecordingScene> recorder;
    // Borrowed, not owned: it is only held to be put back.
    KitScene* real = nullptr;
};

TEST_F(JointDescriptors, InfiniteBreakLimitsBecomeTheLargestFloatAndAnglesRadians)
{
    GameObject& a = Bodied("a");
    HingeJoint& hinge = Add<HingeJoint>(a);
    ASSERT_FALSE(recorder->created.empty());
    EXPECT_EQ(Last().maxForce, 3.4028235e38f);
    EXPECT_EQ(Last().maxTorque, 3.4028235e38f);
    // The kit joint carries its component's address, which leads from a kit joint back to the
    // component.
    EXPECT_EQ(Last().userData, &hinge);

    JointLimits limits;
    // The limits are given the wrong way round on purpose. Minimum 10 with bounce 0.25 and maximum
    // -10 with bounce 0.75 must come out as low -10 with 0.75 and high 10 with 0.25; swapping the
    // angles alone would leave each bounce at the wrong end.
    limits.min = 10, limits.max = -10, limits.minBounce = 0.25f, limits.maxBounce = 0.75f;
    hinge.SetLimits(limits);
    EXPECT_FLOAT_EQ(Last().limitLow.value, -10 * kDegree);
    EXPECT_FLOAT_EQ(Last().limitLow.restitution, 0.75f) << "the triples swap whole";
    EXPECT_FLOAT_EQ(Last().limitHigh.value, 10 * kDegree);
    EXPECT_FLOAT_EQ(Last().limitHigh.restitution, 0.25f);
    EXPECT_EQ(Last().revoluteFlags, 0u) << "no use flag set";
    JointMotor motor;
    motor.targetVelocity = 90;
    hinge.SetMotor(motor);
    EXPECT_FLOAT_EQ(Last().motor.velTarget, 90 * kDegree) << "written even while unused";

    LogCapture log;
    // Only the minimum is out of range: -400 is clamped to -360, about -6.283 radians, and one
    // message is logged.
    limits.min = -400, limits.max = 20;
    hinge.SetLimits(limits);
    EXPECT_EQ(log.CountContaining("Joint limits for hinge joint out of bounds"), 1u);
    EXPECT_FLOAT_EQ(Last().limitLow.value, -360 * kDegree);
    hinge.SetUseLimits(true);
    hinge.SetUseSpring(true);
    // The two use flags add up, and the motor set earlier stays off because its own use flag was
    // never set.
    EXPECT_EQ(Last().revoluteFlags, kRevoluteLimitEnabled | kRevoluteSpringEnabled);
}

TEST_F(JointDescriptors, SpringDistancesGoSmallerFirstWhicheverFieldHoldsThem)
{
    SpringJoint& spring = Add<SpringJoint>(Bodied("a"));
    spring.Reset();
    spring.Create();
    EXPECT_EQ(Last().minDistance, 0.0f);
    EXPECT_EQ(Last().maxDistance, 0.5f);
    EXPECT_EQ(Last().spring.spring, 2.0f);
    EXPECT_FLOAT_EQ(Last().spring.damper, 0.2f);
    EXPECT_EQ(Last().distanceFlags, 7u);
    // The fields keep the order they were given, and only the descriptor is sorted. If the first
    // setter sorted the fields themselves, 2 and the default 0.5 would become 0.5 and 2, and the
    // second would then give 0.5 and 1 instead of 1 and 2.
    spring.SetMinDistance(2);
    spring.SetMaxDistance(1);
    EXPECT_EQ(Last().minDistance, 1.0f);
    EXPECT_EQ(Last().maxDistance, 2.0f);
    spring.Create();
    EXPECT_EQ(Last().minDistance, 1.0f) << "on every later Create of the live joint";
}

TEST_F(JointDescriptors, TwistLimitsSwapAndTheCharacterJointsDrivesNeverAct)
{
    CharacterJoint& character = Add<CharacterJoint>(Bodied("a"));
    SoftJointLimit low, high;
    // Each bounciness has to travel with its angle: the low end must get -30 together with 0.9.
    low.limit = 30, low.bounciness = 0.1f;
    high.limit = -30, high.bounciness = 0.9f;
    character.SetLowTwistLimit(low);
    character.SetHighTwistLimit(high);
    EXPECT_FLOAT_EQ(Last().twistLimitLow.value, -30 * kDegree);
    EXPECT_FLOAT_EQ(Last().twistLimitLow.restitution, 0.9f);
    EXPECT_FLOAT_EQ(Last().twistLimitHigh.value, 30 * kDegree);
    EXPECT_EQ(Last().xMotion, kMotionLocked);
    EXPECT_EQ(Last().twistMotion, kMotionLimited);
    EXPECT_EQ(Last().swingDrive.driveType, 0);
    EXPECT_EQ(Last().twistDrive.driveType, 0);
    EXPECT_EQ(Last().slerpDrive.driveType, 0);

    // Written to the fields directly, so CheckConsistency is what brings them into range: 200
    // comes down to 180 and -10 comes up to 0.
    character.m_LowTwistLimit.limit = 200;
    character.m_Swing1Limit.limit = -10;
    character.CheckConsistency();
    EXPECT_EQ(character.m_LowTwistLimit.limit, 180.0f);
    EXPECT_EQ(character.m_Swing1Limit.limit, 0.0f);

    ConfigurableJoint& configurable = Add<ConfigurableJoint>(Bodied("b", Vector3f(5, 0, 0)));
    configurable.Reset();
    configurable.Create();
    EXPECT_EQ(Last().xMotion, kMotionFree);
    EXPECT_EQ(Last().twistMotion, kMotionFree);
    EXPECT_EQ(Last().xDrive.forceLimit, 3.4028235e38f);
    EXPECT_FLOAT_EQ(Last().projectionDistance, 0.1f);
    EXPECT_FLOAT_EQ(Last().projectionAngle, 0.08726646f);
    // With the rotation drive mode at its default there is no flag; mode 1 further down adds the
    // slerp flag.
    EXPECT_EQ(Last().d6Flags, 0u);
    configurable.m_LowAngularXLimit.limit = 50;
    configurable.m_HighAngularXLimit.limit = -50;
    configurable.m_RotationDriveMode = 1;
    configurable.Create();
    EXPECT_FLOAT_EQ(Last().twistLimitLow.value, -50 * kDegree);
    EXPECT_FLOAT_EQ(Last().twistLimitHigh.value, 50 * kDegree);
    EXPECT_EQ(Last().d6Flags, kD6SlerpDrive);
}

TEST_F(JointDescriptors, SwappedBodiesKeepEachFrameWithItsBody)
{
    GameObject& own = Bodied("own", Vector3f(0, 0, 0));
    GameObject& other = Bodied("other", Vector3f(4, 0, 0));
    // A quarter turn about y, so that a frame worked out for the wrong body gives clearly
    // different numbers.
    other.GetTransform().SetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
    ConfigurableJoint& joint = Add<ConfigurableJoint>(own);
    joint.Reset();
    joint.m_SwapBodies = true;
    joint.SetConnectedBody(other.QueryComponent<Rigidbody>());
    joint.SetAnchor(Vector3f(1, 0, 0));
    joint.Create();
    const KitJointDesc& desc = Last();
    EXPECT_EQ(desc.actors[0], other.QueryComponent<Rigidbody>()->GetActor()) << "the connected body goes first";
    EXPECT_EQ(desc.actors[1], own.QueryComponent<Rigidbody>()->GetActor());
    // The own anchor (1, 0, 0) in the own frame; in the connected body's frame the same world point
    // (1, 0, 0) is 3 behind it, turned a quarter about y.
    EXPECT_NEAR(desc.localAnchor[1].x, 1, 1e-4f);
    EXPECT_NEAR(desc.localAnchor[0].x, 0, 1e-4f);
    EXPECT_NEAR(std::fabs(desc.localAnchor[0].z), 3, 1e-4f);
    EXPECT_NEAR(desc.localAxis[1].x, 1, 1e-4f);
    // A direction is turned like the anchor but not shifted: world x lies along the connected
    // body's z, with length 1 rather than 3.
    EXPECT_NEAR(std::fabs(desc.localAxis[0].z), 1, 1e-4f);
    EXPECT_NE(joint.GetKitJoint(), nullptr);

    // In world space the axes ignore the own rotation; the anchor still follows it.
    joint.m_ConfiguredInWorldSpace = true;
    joint.m_SwapBodies = false;
    joint.SetConnectedBody(nullptr);
    // A quarter turn about z carries the own anchor (1, 0, 0) to (0, 1, 0) in the world, while an
    // axis given in world space stays (1, 0, 0).
    own.GetTransform().SetRotation(Quaternionf(0, 0, 0.70710677f, 0.70710677f));
    // Dropping the live joint first makes Create build a new one from the changed settings.
    joint.ReleaseKitJoint();
    joint.Create();
    Vector3f anchor, axis, normal;
    joint.CalculateWorldFrame(anchor, axis, normal);
    EXPECT_NEAR(axis.x, 1, 1e-4f);
    EXPECT_NEAR(anchor.y, 1, 1e-4f);
}
} // namespace PhysicsJointTests
