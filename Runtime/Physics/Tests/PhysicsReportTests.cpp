/*
 * Drives the physics manager step by step and checks what it reports to touching or overlapping
 * objects: enter, stay and exit, delivered to scripts and to recorders. The tests build a small
 * scene with the fixture's helpers, advance it with Step or SkipFixedUpdate, then count lines in
 * the shared log. Scripts log under their object's name and recorders under their label, so the
 * two add up in one count when these match. Details of a collision come from ReadCollisions or
 * from a recorder's last collider.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestEnvironment.h"
#include "Runtime/Player/TimeManager.h"

namespace PhysicsReportTests
{
using Reports = PhysicsTest;

TEST_F(Reports, ScriptsHearEnterOnceStayOnlyWithAHandlerAndExitWhenLifted)
{
    MakeFloor();
    GameObject& quiet = MakeObject("quiet", Vector3f(0, 1, 0));
    AddBody(quiet);
    AddBox(quiet);
    AddScript(quiet, "EnterExit");
    GameObject& chatty = MakeObject("chatty", Vector3f(5, 1, 0));
    AddBody(chatty);
    AddBox(chatty);
    AddScript(chatty, "EnterStayExit");
    Step(100);
    EXPECT_EQ(Count("quiet:OnCollisionEnter"), 1);
    EXPECT_EQ(Count("quiet:OnCollisionStay"), 0);
    EXPECT_EQ(Count("chatty:OnCollisionEnter"), 1);
    // A lower bound, because the number of stays depends on how many of the 100 steps pass before
    // the box lands.
    EXPECT_GT(Count("chatty:OnCollisionStay"), 10);
    EXPECT_EQ(Count("quiet:OnCollisionExit"), 0);
    // A script lifts the body off the floor: one exit.
    quiet.GetTransform().SetPosition(Vector3f(0, 5, 0));
    Step(2);
    EXPECT_EQ(Count("quiet:OnCollisionExit"), 1);
}

// A box sliding onto the floor: each side's script reads the other side, the other's velocity minus its
// own, and the contact points with its own collider first and the normal pointing towards itself.
TEST_F(Reports, AScriptsCollisionNamesTheOtherSideItsVelocityAndTheContactPoints)
{
    GameObject& floor = MakeFloor();
    AddScript(floor, "CollisionReader");
    GameObject& box = MakeObject("box", Vector3f(0, 0.55f, 0));
    Rigidbody& body = AddBody(box);
    BoxCollider& boxCollider = AddBox(box);
    AddScript(box, "CollisionReader");
    body.SetVelocity(Vector3f(4, 0, 0));
    Step(10);
    ASSERT_EQ(Count("box:OnCollisionEnter"), 1);
    ASSERT_EQ(Count("floor:OnCollisionEnter"), 1);
    // The map's operator[] would create an empty entry for a missing name, so the counts are
    // asserted first. References into a std::map survive later insertions, so the second lookup
    // leaves the first one valid.
    const ReadCollision& seenByBox = ReadCollisions()["box"];
    const ReadCollision& seenByFloor = ReadCollisions()["floor"];
    // The reader logs before it looks at its argument, so the count alone does not show that a
    // collision object arrived.
    ASSERT_TRUE(seenByBox.given);
    ASSERT_TRUE(seenByFloor.given);
    Collider* floorCollider = floor.QueryComponent<Collider>();
    EXPECT_EQ(seenByBox.collider, floorCollider);
    EXPECT_EQ(seenByBox.rigidbody, nullptr) << "the floor has no body";
    EXPECT_EQ(seenByFloor.collider, &boxCollider);
    EXPECT_EQ(seenByFloor.rigidbody, &body);
    // The floor stands still: the box sees minus its own velocity, the floor the box's.
    ASSERT_GT(seenByBox.receiverVelocity.x, 1.0f) << "still sliding when it lands";
    // With the box at 4 and the floor at 0, the box reads 0 - 4 = -4 and the floor 4 - 0 = 4. The
    // floor has no body to take a velocity from, so both checks use the one recorded by the box.
    EXPECT_LT(Magnitude(seenByBox.relativeVelocity + seenByBox.receiverVelocity), 1e-4f);
    EXPECT_LT(Magnitude(seenByFloor.relativeVelocity - seenByBox.receiverVelocity), 1e-4f);
    // With no contacts the loop below would pass without checking anything.
    ASSERT_FALSE(seenByBox.contacts.empty());
    ASSERT_EQ(seenByFloor.contacts.size(), seenByBox.contacts.size());
    for (size_t i = 0; i < seenByBox.contacts.size(); ++i)
    {
        const ReadCollision::Contact &a = seenByBox.contacts[i], &b = seenByFloor.contacts[i];
        EXPECT_EQ(a.thisCollider, &boxCollider);
        EXPECT_EQ(a.otherCollider, floorCollider);
        EXPECT_EQ(b.thisCollider, floorCollider);
        EXPECT_EQ(b.otherCollider, &boxCollider);
        EXPECT_NEAR(a.point.y, 0.0f, 0.02f) << "on the floor's top";
        EXPECT_LT(std::abs(a.point.z), 0.51f) << "under the box";
        EXPECT_EQ(a.point, b.point);
        EXPECT_NEAR(a.normal.y, 1.0f, 1e-3f) << "from the floor up to the box";
        EXPECT_EQ(b.normal, -a.normal);
    }
}

TEST_F(Reports, ABodyAndAStaticColliderEachNameTheOtherAndTheContactingColliderOfSeveral)
{
    GameObject& floor = MakeFloor();
    PhysicsRecorder& floorRecorder = AddRecorder(floor, "floor");
    GameObject& body = MakeObject("body", Vector3f(0, 3, 0));
    AddBody(body);
    // The body's first collider is high above; only the second, lower one touches the floor.
    BoxCollider& high = AddBox(body);
    high.SetCenter(Vector3f(0, 5, 0));
    GameObject& foot = MakeObject("foot", Vector3f(0, 2, 0), &body);
    BoxCollider& low = AddBox(foot, Vector3f(4, 1, 4));
    PhysicsRecorder& bodyRecorder = AddRecorder(body, "body");
    Step(100);
    ASSERT_EQ(Count("body:OnCollisionEnter"), 1);
    EXPECT_EQ(Count("floor:OnCollisionEnter"), 1);
    EXPECT_EQ(bodyRecorder.lastCollisionCollider, floor.QueryComponent<Collider>());
    EXPECT_EQ(floorRecorder.lastCollisionCollider, &low) << "the contacting collider, not the body's first";
    EXPECT_NE(floorRecorder.lastCollisionCollider, &high);
    // Lifted off: the end report names the same colliders on each side.
    body.GetTransform().SetPosition(Vector3f(0, 6, 0));
    Step(2);
    EXPECT_EQ(Count("floor:OnCollisionExit"), 1);
    EXPECT_EQ(bodyRecorder.lastCollisionCollider, floor.QueryComponent<Collider>());
    // Recorders store the collider on exit as well as on enter, so after the exit counted above
    // this value comes from the end report.
    EXPECT_EQ(floorRecorder.lastCollisionCollider, &low);
}

TEST_F(Reports, ATriggerOnTheChildOfABodyReachesTheThreeReceivers)
{
    GameObject& wall = MakeObject("wall", Vector3f(0, 0, 0));
    BoxCollider& wallCollider = AddBox(wall, Vector3f(1, 1, 1));
    AddRecorder(wall, "wall");
    manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& body = MakeObject("body", Vector3f(-3, 0, 0));
    Rigidbody& rigidbody = AddBody(body);
    AddRecorder(body, "body");
    GameObject& sensor = MakeObject("sensor", Vector3f(-3, 0, 0), &body);
    BoxCollider& sensorCollider = AddBox(sensor, Vector3f(0.5f, 0.5f, 0.5f));
    sensorCollider.SetIsTrigger(true);
    PhysicsRecorder& sensorRecorder = AddRecorder(sensor, "sensor");
    AddScript(wall, "TriggerWatcher");
    // The sensor's front face starts at x = -2.75 and its back face at -3.25, while the wall spans
    // -0.5 to 0.5. At 5 units per second they overlap from 2.25 / 5 = 0.45 s to 3.75 / 5 = 0.75 s
    // of simulated time, and the step counts below are tied to this speed.
    rigidbody.SetVelocity(Vector3f(5, 0, 0));
    Step(30);
    EXPECT_EQ(Count("sensor:OnTriggerEnter"), 1);
    EXPECT_EQ(Count("wall:OnTriggerEnter"), 2) << "the recorder and the script";
    EXPECT_EQ(Count("body:OnTriggerEnter"), 1);
    EXPECT_EQ(Count("wall:OnTriggerEnter(null)"), 0) << "the script hears it with the collider";
    EXPECT_EQ(sensorRecorder.lastArgument, &wallCollider);
    EXPECT_NEAR(rigidbody.GetVelocity().x, 5.0f, 1e-3f) << "a trigger takes no contact response";
    Step(40);
    EXPECT_EQ(Count("sensor:OnTriggerExit"), 1);
}

TEST_F(Reports, WithTimeStoppedTheStillStepStillDeliversReports)
{
    GameObject& wall = MakeObject("wall");
    AddBox(wall).SetIsTrigger(true);
    AddRecorder(wall, "wall");
    GameObject& body = MakeObject("body", Vector3f(0.2f, 0, 0));
    Rigidbody& rigidbody = AddBody(body);
    rigidbody.SetUseGravity(false);
    AddBox(body);
    time->SetTimeScale(0);
    // Called here in place of Step. The boxes overlap from the start, so the first call reports
    // the enter and the second the stay, while the body keeps its x of 0.2.
    manager->SkipFixedUpdate();
    EXPECT_EQ(Count("wall:OnTriggerEnter"), 1);
    manager->SkipFixedUpdate();
    EXPECT_EQ(Count("wall:OnTriggerStay"), 1);
    EXPECT_FLOAT_EQ(body.GetTransform().GetPosition().x, 0.2f);
}

TEST_F(Reports, ImmediateDestructionIsRefusedDuringDeliverySoLaterRecordsStayValid)
{
    GameObject& floor = MakeFloor();
    Collider* floorCollider = floor.QueryComponent<Collider>();
    const int floorColliderID = floorCollider->GetInstanceID();
    for (float x : {0.0f, 3.0f})
    {
        GameObject& body = MakeObject("body", Vector3f(x, 0.6f, 0));
        AddBody(body);
        AddBox(body);
        PhysicsRecorder& recorder = AddRecorder(body, "body");
        // Both bodies run this on landing. Had the first call destroyed the floor's collider, the
        // second body's collision record would still point at it.
        recorder.react = [floorCollider] { DestroyObjectImmediate(floorCollider); };
    }
    LogCapture log;
    Step(10);
    EXPECT_EQ(Count("body:OnCollisionEnter"), 2);
    EXPECT_EQ(Object::IDToPointerNoLock(floorColliderID), floorCollider);
    EXPECT_GE(log.CountContaining("Destroying components immediately is not permitted"), 1u);
    // The refusal must end with the delivery: TearDown destroys its objects immediately too.
    EXPECT_FALSE(GetDisableImmediateDestruction());
}
} // namespace PhysicsReportTests
