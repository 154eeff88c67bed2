/*
 * Runs bodies, colliders, materials and constant forces through the real physics kit and compares
 * the outcome with values worked out by hand. The fixture supplies the managers and helpers to
 * make objects and advance fixed steps of 0.02 s. Most expectations are read back from the
 * transform, the body or the kit shape, so they cover the path from component to kit and back.
 * Tests that need exact velocities switch gravity off first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestEnvironment.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

namespace PhysicsBodyTests
{
using Body = PhysicsTest;

// The unit box has its centre half a unit above the floor when it rests, hence 0.5.
TEST_F(Body, ABoxDroppedOntoAStaticBoxRestsAtItsHeightSleepsAndItsTransformFollows)
{
    MakeFloor();
    GameObject& box = MakeObject("box", Vector3f(0.3f, 3, 0));
    Rigidbody& body = AddBody(box);
    AddBox(box);
    // 25 steps are half a second: long enough to start falling, too short to arrive.
    Step(25);
    const float falling = box.GetTransform().GetPosition().y;
    EXPECT_LT(falling, 3.0f);
    EXPECT_GT(falling, 0.5f);
    // Another six seconds leave time to land, settle and fall asleep.
    Step(300);
    EXPECT_NEAR(box.GetTransform().GetPosition().y, 0.5f, 0.02f);
    EXPECT_NEAR(box.GetTransform().GetPosition().x, 0.3f, 0.01f);
    EXPECT_TRUE(body.IsSleeping());
}

TEST_F(Body, AChildColliderBecomesAShapeOfTheParentsBodyAtItsRelativePose)
{
    GameObject& parent = MakeObject("parent", Vector3f(1, 5, 0));
    Rigidbody& body = AddBody(parent);
    GameObject& child = MakeObject("child", Vector3f(3, 5, 0), &parent);
    BoxCollider& box = AddBox(child);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), &body);
    // Positions are given in world space, so the child at x = 3 under a parent at x = 1 sits at 2
    // in the body's space.
    EXPECT_NEAR(box.GetShape()->GetLocalPose().position.x, 2.0f, 1e-5f);
    // A body added from code to the collider's own game object takes the collider at once.
    Rigidbody& own = AddBody(child);
    EXPECT_EQ(box.GetAttachedRigidbody(), &own);
    ASSERT_NE(box.GetShape(), nullptr);
    // Checks the kit side too: the shape must have moved to the new body's actor, not just the
    // component's reference.
    EXPECT_EQ(&box.GetShape()->GetActor(), own.GetActor());
}

TEST_F(Body, InterpolatedPosesLieBetweenFixedStepsAndATeleportSkipsOne)
{
    manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& box = MakeObject("box");
    Rigidbody& body = AddBody(box);
    AddBox(box);
    body.SetInterpolation(Rigidbody::kInterpolate);
    body.SetVelocity(Vector3f(1, 0, 0));
    double now = 0;
    std::vector<float> drawn;
    std::vector<float> stepped;
    for (int frame = 0; frame < 12; ++frame)
    {
        // Frames of 0.016 s against steps of 0.02 s, so some frames run no step and the drawn pose
        // has to come from blending.
        now += 0.016;
        time->SetTime(now);
        bool first = true;
        while (time->StepFixedTime())
        {
            // Poses are reset once in a frame, ahead of its first step, and not at all in frames
            // without a step.
            if (first)
                manager->ResetInterpolatedPoses();
            first = false;
            manager->FixedUpdate();
            stepped.push_back(body.GetPosition().x);
        }
        manager->Interpolate();
        drawn.push_back(box.GetTransform().GetPosition().x);
    }
    // Twelve frames cover 0.192 s, which holds about nine steps; at least eight must have run.
    ASSERT_GE(stepped.size(), 8u);
    // Each drawn pose lies between the last two simulated ones, never beyond the newest.
    for (size_t i = 3; i < drawn.size(); ++i)
    {
        EXPECT_LE(drawn[i], body.GetPosition().x + 1e-5f);
        // The body moves along +x at constant speed, so a drawn pose that goes backwards would be
        // a blending error.
        EXPECT_GE(drawn[i], drawn[i - 1] - 1e-5f);
    }
    const float before = box.GetTransform().GetPosition().x;
    EXPECT_LT(before, body.GetPosition().x) << "interpolation trails the simulation";
    // A script teleport: the next interpolation leaves the body where it was put.
    box.GetTransform().SetPosition(Vector3f(10, 0, 0));
    // A step between the two teleports gives the interpolation fresh poses to blend; the second
    // teleport must still win and the object must stay at exactly 20.
    manager->FixedUpdate();
    box.GetTransform().SetPosition(Vector3f(20, 0, 0));
    time->SetTime(now + 0.016);
    manager->Interpolate();
    EXPECT_FLOAT_EQ(box.GetTransform().GetPosition().x, 20.0f);
}

TEST_F(Body, TheManagersSettingsRoundTripThroughTheKitWithTheirClamps)
{
    // The iteration count is clamped to 1 to 100: 0 comes back as 1, 500 as 100, and 7 unchanged.
    struct Case
    {
        float bounce, sleep;
        int iterations, expectedIterations;
    } cases[] = {{2.0f, 0.15f, 0, 1}, {0.5f, 1.0f, 500, 100}, {1.0f, 0.3f, 7, 7}};
    for (const Case& c : cases)
    {
        manager->SetBounceThreshold(c.bounce);
        manager->SetSleepVelocity(c.sleep);
        manager->m_SolverIterationCount = c.iterations;
        manager->m_LayerCollisionMatrix[5] &= ~(1u << 3);
        const std::vector<uint8_t> bytes = WriteObjectBytes(*manager);
        // The kit holds the bounce threshold as a negative number and the sleep velocity squared:
        // 2 appears as -2 and 0.15 as 0.0225.
        EXPECT_FLOAT_EQ(GetPhysicsSDK()->GetParameter(PhysicsKit::kParamBounceThreshold), -c.bounce);
        EXPECT_NEAR(GetPhysicsSDK()->GetParameter(PhysicsKit::kParamSleepLinearVelocitySquared), c.sleep * c.sleep, 1e-6f);

        PhysicsManager* read = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
        // Puts a different threshold in place before reading, so a match below must come from the
        // bytes and not from a value left in the kit.
        manager->SetBounceThreshold(9);
        ReadObjectBytes(*read, bytes.data(), bytes.size());
        EXPECT_NEAR(read->GetBounceThreshold(), c.bounce, 1e-6f);
        EXPECT_NEAR(read->GetSleepVelocity(), c.sleep, 1e-5f);
        EXPECT_EQ(read->m_SolverIterationCount, c.expectedIterations);
        // One 32-bit row for each of the 32 layers must survive the round trip.
        EXPECT_EQ(read->m_LayerCollisionMatrix.size(), 32u);
        Object::DestroyObject(read);
    }
}

TEST_F(Body, OnlyTheUpperTriangleOfTheLayerMatrixDecidesAndAClearedBitStopsCollisions)
{
    manager->m_LayerCollisionMatrix[5] &= ~(1u << 3); // lower triangle: ignored
    manager->m_LayerCollisionMatrix[3] &= ~(1u << 6); // upper triangle: layers 3 and 6 pass
    manager->ApplyLayerCollisionMatrix();
    auto drop = [&](const char* name, float x, int floorLayer, int boxLayer) {
        // The floor's centre at -0.5 puts its top at 0, so a box that collides comes to rest at
        // 0.5.
        GameObject& floor = MakeObject(name, Vector3f(x, -0.5f, 0));
        floor.SetLayer(floorLayer);
        AddBox(floor);
        GameObject& box = MakeObject(name, Vector3f(x, 1, 0));
        box.SetLayer(boxLayer);
        AddBody(box);
        AddBox(box);
        return &box;
    };
    // Layers 3 and 5 are decided by row 3, bit 5, which is still set; the bit cleared in row 5 has
    // no say. The pair 3 and 6 has its deciding bit cleared, so that box falls through.
    GameObject* collides = drop("a", 0, 3, 5);
    GameObject* passes = drop("b", 10, 3, 6);
    Step(60);
    EXPECT_NEAR(collides->GetTransform().GetPosition().y, 0.5f, 0.05f);
    EXPECT_LT(passes->GetTransform().GetPosition().y, -1.0f);
    // Cleared while the box rests on its floor: at once it keeps no contact and falls through.
    manager->m_LayerCollisionMatrix[3] &= ~(1u << 5);
    manager->ApplyLayerCollisionMatrix();
    // The box may be asleep on its floor by now, and a sleeping body would not start to fall.
    collides->QueryComponent<Rigidbody>()->WakeUp();
    Step(60);
    EXPECT_LT(collides->GetTransform().GetPosition().y, -1.0f);
}

TEST_F(Body, ConstantForcePushesBodiesButNotKinematicOnesAndComplainsWithoutABody)
{
    manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& pushed = MakeObject("pushed");
    AddBody(pushed);
    AddBox(pushed);
    Add<ConstantForce>(pushed).m_Force = Vector3f(2, 0, 0);
    GameObject& held = MakeObject("held", Vector3f(0, 10, 0));
    AddBody(held).SetIsKinematic(true);
    Add<ConstantForce>(held).m_Force = Vector3f(2, 0, 0);
    GameObject& lonely = MakeObject("lonely", Vector3f(0, 20, 0));
    // Attached without the rule that would add the body it needs, as a stored scene can have it.
    auto& orphan = *static_cast<ConstantForce*>(AddComponentUnchecked(lonely, ClassID(ConstantForce), nullptr, nullptr));
    // Starts capturing before the loop, so the complaints of all ten rounds are counted.
    LogCapture log;
    for (int i = 0; i < 10; ++i)
    {
        // The forces are run by hand once before each step, the one without a body included.
        for (ConstantForce* force : {pushed.QueryComponent<ConstantForce>(), held.QueryComponent<ConstantForce>(), &orphan})
            force->FixedUpdate();
        Step();
    }
    // Force 2 on the default mass of 1 for ten steps of 0.02 s gives 2 * 0.2 = 0.4.
    EXPECT_NEAR(pushed.QueryComponent<Rigidbody>()->GetVelocity().x, 2.0f * 10 * 0.02f, 1e-3f);
    EXPECT_EQ(held.QueryComponent<Rigidbody>()->GetVelocity().x, 0.0f);
    // One message for each call: the complaint is repeated, not given once.
    EXPECT_EQ(log.CountContaining("ConstantForce requires a Rigidbody component, but non is present."), 10u);
}

TEST_F(Body, MaterialsClampBouncinessAndSwitchAnisotropyByTheDirectionsLength)
{
    // Bounciness is clamped to 0 to 1. A direction of length 0.05 or 0 leaves anisotropy off, one
    // of length 2 switches it on.
    struct Case
    {
        float bounciness, restitution;
        Vector3f direction;
        bool anisotropic;
    } cases[] = {{1.5f, 1.0f, Vector3f(0, 0.05f, 0), false}, {-0.2f, 0.0f, Vector3f(0, 2, 0), true}, {0.3f, 0.3f, Vector3f(0, 0, 0), false}};
    for (const Case& c : cases)
    {
        auto* material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial), 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->bounciness = c.bounciness;
        material->frictionDirection2 = c.direction;
        // Setting the fields does not reach the kit by itself; this call hands them over and gives
        // the material its index.
        material->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        // Index 0 is the scene's default material, so a material of its own must get a higher one.
        ASSERT_GT(material->GetMaterialIndex(), 0);
        PhysicsKit::KitMaterial* kit = GetMainPhysicsScene()->GetMaterialFromIndex(uint16_t(material->GetMaterialIndex()));
        PhysicsKit::KitMaterialDesc desc;
        kit->SaveToDesc(desc);
        EXPECT_FLOAT_EQ(desc.restitution, c.restitution);
        EXPECT_EQ((desc.flags & PhysicsKit::kMaterialAnisotropic) != 0, c.anisotropic);
        if (c.anisotropic) {
            // The direction went in with length 2 and must come out as a unit vector.
            EXPECT_FLOAT_EQ(desc.dirOfAnisotropy.y, 1.0f);
        }
        Object::DestroyObject(material);
    }
}

TEST_F(Body, ABouncyMaterialBouncesAndTheDefaultMaterialFollowsItsAsset)
{
    auto* bouncy = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial), 0, kMemBaseObject, kCreateObjectDefault));
    bouncy->Reset();
    bouncy->bounciness = 1.0f;
    bouncy->bounceCombine = 3; // the larger of the two
    bouncy->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    MakeFloor();
    GameObject& ball = MakeObject("ball", Vector3f(0, 2, 0));
    AddBody(ball);
    Add<SphereCollider>(ball).SetMaterial(bouncy);
    float lowest = 10, highestAfter = 0;
    bool bounced = false;
    for (int i = 0; i < 150; ++i)
    {
        Step();
        const float y = ball.GetTransform().GetPosition().y;
        lowest = std::min(lowest, y);
        // An upward speed above 1 can only come from the bounce, since the ball starts at rest and
        // falls.
        if (ball.QueryComponent<Rigidbody>()->GetVelocity().y > 1.0f)
            bounced = true;
        if (bounced)
            highestAfter = std::max(highestAfter, y);
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(highestAfter, 1.0f);
    manager->m_DefaultMaterial = bouncy;
    // The default lives at material index 0, so the asset's bounciness must show up there.
    manager->ApplyDefaultMaterial();
    PhysicsKit::KitMaterialDesc zero;
    GetMainPhysicsScene()->GetMaterialFromIndex(0)->SaveToDesc(zero);
    EXPECT_FLOAT_EQ(zero.restitution, 1.0f);
    // The default is cleared and applied again before the material is destroyed, so the manager no
    // longer refers to it.
    manager->m_DefaultMaterial = PPtr<PhysicMaterial>();
    manager->ApplyDefaultMaterial();
    ball.GetTransform().SetPosition(Vector3f(0, 5, 0));
    Step();
    Object::DestroyObject(bouncy);
}

TEST_F(Body, ShapeSizesFollowTheWorldScaleWithTheirMinimums)
{
    GameObject& sphere = MakeObject("sphere");
    sphere.GetTransform().SetLocalScale(Vector3f(1, 3, -2));
    SphereCollider& s = Add<SphereCollider>(sphere);
    s.SetRadius(1);
    // The radius takes the largest absolute scale, here 3 out of 1, 3 and 2.
    EXPECT_FLOAT_EQ(s.GetShape()->GetRadius(), 3.0f);
    GameObject& capsule = MakeObject("capsule", Vector3f(5, 0, 0));
    CapsuleCollider& c = Add<CapsuleCollider>(capsule);
    c.SetRadius(1);
    c.SetHeight(1);
    EXPECT_FLOAT_EQ(c.GetShape()->GetRadius(), 1.0f);
    // Height 1 less two caps of radius 1 would be -1, so the minimum is used.
    EXPECT_FLOAT_EQ(c.GetShape()->GetHeight(), 1e-5f);
    GameObject& box = MakeObject("box", Vector3f(10, 0, 0));
    box.GetTransform().SetLocalScale(Vector3f(-2, 1, 1));
    BoxCollider& b = AddBox(box);
    // A unit box at x scale -2 is 2 wide, so its half extent is 1: the sign is dropped.
    EXPECT_FLOAT_EQ(b.GetShape()->GetBoxHalfExtents().x, 1.0f);
    GameObject& ray = MakeObject("ray", Vector3f(15, 0, 0));
    RaycastCollider& r = Add<RaycastCollider>(ray);
    EXPECT_FLOAT_EQ(r.GetShape()->GetRadius(), 1e-5f);
    r.SetIsTrigger(true);
    // Rebuilt so that the shape takes the trigger's larger radius of 0.05 in place of 1e-5.
    r.ReCreate();
    EXPECT_FLOAT_EQ(r.GetShape()->GetRadius(), 0.05f);
}

TEST_F(Body, DeactivationParksTheBodyWithItsVelocityAndDisablingAColliderReleasesItsShape)
{
    manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& box = MakeObject("box");
    Rigidbody& body = AddBody(box);
    BoxCollider& collider = AddBox(box);
    body.SetVelocity(Vector3f(3, 0, 0));
    // Moves the body to the inactive scene, while the collider on the inactive object has no shape
    // at all.
    box.SetActive(false);
    EXPECT_FALSE(body.IsInMainScene());
    EXPECT_EQ(collider.GetShape(), nullptr);
    box.SetActive(true);
    EXPECT_TRUE(body.IsInMainScene());
    // The velocity has passed through two actor changes, saved and restored by CreateActor on
    // each.
    EXPECT_NEAR(body.GetVelocity().x, 3.0f, 1e-4f);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetAttachedRigidbody(), &body);
    collider.SetEnabled(false);
    EXPECT_EQ(collider.GetShape(), nullptr);
    collider.SetEnabled(true);
    EXPECT_NE(collider.GetShape(), nullptr);
    // 0x81 has just bits 0 and 7, both outside the mask 0x7E, so nothing is left.
    body.SetConstraints(0x81);
    EXPECT_EQ(body.m_Constraints, 0);
}
// A torque on a body that has not stepped yet meets the inertia of its present shape, mass and rotation.
TEST_F(Body, ATorqueBeforeTheFirstStepUsesTheBodysPresentInertia)
{
    manager->SetGravity(Vector3f(0, 0, 0));
    struct Case
    {
        const char* what;
        Vector3f size;
        float mass, degreesAboutZ;
        int mode;
        // Torque 1 divided by the inertia. The unit cube has (1 + 1) / 12 = 1/6, hence 6; twice
        // the mass halves it; the long box has (1 + 9) / 12, hence 1.2. Turned a quarter, it has
        // (4 + 9) / 12, hence 12/13. A force acts for one step, hence 6 * 0.02.
        float spin; // about y, rad/s
    };
    // A box's inertia about y is m (x^2 + z^2) / 12; turned a quarter about z, its x axis stands along y.
    for (const Case& c : {Case{"impulse on a unit cube", Vector3f(1, 1, 1), 1, 0, 1, 6.0f},
                          Case{"impulse after a mass change", Vector3f(1, 1, 1), 2, 0, 1, 3.0f},
                          Case{"impulse on a long box", Vector3f(1, 2, 3), 1, 0, 1, 1.2f},
                          Case{"impulse after a rotation", Vector3f(1, 2, 3), 1, 90, 1, 12.0f / 13.0f},
                          Case{"force over one step", Vector3f(1, 1, 1), 1, 0, 0, 6.0f * 0.02f}})
    {
        GameObject& box = MakeObject(c.what);
        Rigidbody& body = AddBody(box);
        AddBox(box, c.size);
        // The default angular drag of 0.05 would slow the spin in the case that takes a step.
        body.SetAngularDrag(0);
        if (c.mass != 1)
            body.SetMass(c.mass);
        if (c.degreesAboutZ != 0)
        {
            // A quaternion takes half the angle: 90 degrees gives pi / 4, so sine and cosine are
            // both about 0.707.
            const float h = c.degreesAboutZ / 360.0f * 3.1415927f;
            body.SetRotation(Quaternionf(0, 0, std::sin(h), std::cos(h)));
        }
        body.AddTorque(Vector3f(0, 1, 0), c.mode);
        // An impulse changes the spin at once, but a force needs a step to act over.
        if (c.mode == 0)
            Step(1);
        EXPECT_NEAR(body.GetAngularVelocity().y, c.spin, 1e-4f) << c.what;
        // Removed before the next case, so boxes do not pile up in one place and touch each other.
        DestroyObjectImmediate(&box);
    }
}

} // namespace PhysicsBodyTests
