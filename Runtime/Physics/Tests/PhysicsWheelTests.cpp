/*
 * Drives wheel colliders through the real physics step and through their setters, and compares the
 * results with figures worked out by hand. The first test builds a car of one body and four child
 * wheels, lets it settle on a floor, then pushes it along and sideways. The second covers a wheel
 * with no body, the lower limit on mass, and sizes under a scaled transform.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestEnvironment.h"
#include "Runtime/Physics/WheelCollider.h"

namespace PhysicsWheelTests
{
using Wheels = PhysicsTest;

TEST_F(Wheels, AWheeledBodySettlesToItsSuspensionsCompressionAndRollsFreely)
{
    MakeFloor();
    GameObject& car = MakeObject("car", Vector3f(0, 1.2f, 0));
    // The body has to exist before the wheels are added: a wheel builds its shape only when it
    // finds a rigidbody on its object or an ancestor.
    Rigidbody& body = AddBody(car);
    AddBox(car, Vector3f(2, 0.4f, 4));
    body.SetMass(4);
    const float spring = 200, travel = 0.5f, radius = 0.3f;
    std::vector<WheelCollider*> wheels;
    for (float x : {-1.0f, 1.0f})
        for (float z : {-1.5f, 1.5f})
        {
            GameObject& wheel = MakeObject("wheel", Vector3f(x, 0.8f, z), &car);
            WheelCollider& collider = Add<WheelCollider>(wheel);
            collider.Reset();
            collider.SetRadius(radius);
            collider.SetSuspensionDistance(travel);
            collider.SetSuspensionSpring(JointSpring{spring, 15, 0});
            ASSERT_NE(collider.GetShape(), nullptr);
            // A nonzero index, checked below, proves that the wheel did not end up with
            // CreateShape's fallback of 0.
            EXPECT_EQ(collider.GetShape()->GetMaterialIndex(), manager->GetFrictionlessMaterialIndex());
            EXPECT_NE(manager->GetFrictionlessMaterialIndex(), 0);
            wheels.push_back(&collider);
        }
    // 300 steps of 0.02 s give the dampers 6 s to bring the car to rest.
    Step(300);
    // Each wheel carries a quarter of the weight: k x = m g / 4.
    const float expected = 4 * 9.81f / (4 * spring);
    // The expected compression is 39.24 / 800 = 0.04905, which puts the car at y = 0.4 + 0.3 + 0.5
    // - 0.04905 = 1.15095.
    for (WheelCollider* wheel : wheels)
    {
        float compression = 0;
        ASSERT_TRUE(wheel->GetGroundCompression(compression));
        EXPECT_NEAR(compression, expected, 0.005f);
    }
    // The body rests on its wheels: their centres a radius plus the uncompressed travel above the floor.
    EXPECT_NEAR(car.GetTransform().GetPosition().y, 0.4f + radius + travel - expected, 0.01f);

    // Pushed along, free tyres roll; pushed sideways, the lateral curve holds the body.
    body.SetVelocity(Vector3f(0, 0, 3));
    Step(10);
    EXPECT_GT(body.GetVelocity().z, 2.5f);
    body.SetVelocity(Vector3f(3, 0, 0));
    Step(10);
    EXPECT_LT(std::fabs(body.GetVelocity().x), 1.0f);
}

TEST_F(Wheels, AWheelWithoutABodySaysSoAndMassesStayPositive)
{
    GameObject& loose = MakeObject("loose");
    LogCapture log;
    WheelCollider& wheel = Add<WheelCollider>(loose);
    EXPECT_EQ(wheel.GetShape(), nullptr);
    EXPECT_GE(log.CountContaining("WheelCollider requires an attached Rigidbody to function."), 1u);
    wheel.SetMass(0);
    EXPECT_FLOAT_EQ(wheel.m_Mass, 1e-5f);

    GameObject& scaled = MakeObject("scaled");
    scaled.GetTransform().SetLocalScale(Vector3f(3, 2, 3));
    AddBody(scaled);
    WheelCollider& big = Add<WheelCollider>(scaled);
    big.SetRadius(0.5f);
    big.SetSuspensionDistance(0.1f);
    // The y scale of 2 turns a radius of 0.5 into 1.0 and a travel of 0.1 into 0.2; the x and z
    // scale of 3 would show up as 1.5.
    EXPECT_FLOAT_EQ(big.GetKitRadius(), 1.0f);
    EXPECT_FLOAT_EQ(big.GetShape()->GetRadius(), 1.0f);
    EXPECT_FLOAT_EQ(big.GetShape()->GetSuspensionTravel(), 0.2f) << "only the y scale counts";
    // Zero is raised to 1e-5 first, so the inverse is 1 / 1e-5 = 100000 and not infinity.
    big.SetMass(0);
    EXPECT_FLOAT_EQ(big.GetShape()->GetInverseWheelMass(), 100000.0f);
}
} // namespace PhysicsWheelTests
