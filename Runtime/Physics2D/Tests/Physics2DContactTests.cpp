/*
 * Sets up small scenes of box colliders, steps the simulation and compares the messages that
 * recorders wrote to one shared log. Contact changes are gathered while the world steps and become
 * messages only in the report that follows, so some cases run several bare world steps before a
 * single report to see how opposite changes combine. Other tests cover a callback that disables a
 * collider, sleeping bodies, and what either side of a collision is shown. Where one test needs
 * several scenes, it rebuilds the whole environment between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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
class Physics2DContacts : public Physics2DTest
{
public:
    // Steps of the bare world, without the report that a fixed step ends with.
    static void WorldStep() { GetPhysics2DWorld()->Step(0.02f, 8, 3); }
    // Turns whatever the preceding bare world steps gathered into messages. Several WorldStep
    // calls before one Report let a contact change more than once within one reporting period.
    static void Report() { GetCollisionListener2D().ReportContacts(); }
    static int Count(const std::string& entry) { return int(std::count(ContactLog().begin(), ContactLog().end(), entry)); }

    // Without a Rigidbody2D the box is static. The recorder's label is the object's name, so log
    // entries read like "b:OnTriggerEnter2D".
    GameObject& Static(const char* name, const Vector3f& position, bool trigger = false)
    {
        GameObject& object = MakeObject(name, position);
        AddBox(object).SetIsTrigger(trigger);
        AddRecorder(object, name);
        return object;
    }
    // Gravity is off, so the body stays where it was put unless a contact or the test moves it.
    // With kinematic left false the body is dynamic.
    GameObject& Moving(const char* name, const Vector3f& position, bool kinematic = false, bool trigger = false)
    {
        GameObject& object = MakeObject(name, position);
        Rigidbody2D& body = AddBody(object);
        body.SetIsKinematic(kinematic);
        body.SetGravityScale(0.0f);
        AddBox(object).SetIsTrigger(trigger);
        AddRecorder(object, name);
        return object;
    }
};

// One scene with its expected log. Both logs are sorted before they are compared, so the number of
// equal entries matters but their order does not.
struct ContactCase
{
    const char* name;
    std::function<void(Physics2DContacts&)> run;
    std::vector<std::string> expected; // the log after the run, in order
};
} // namespace

// Runs the table of scenes one after another, each in a fresh environment. An empty expected list
// means that not a single message may arrive.
TEST_F(Physics2DContacts, EdgeCasesOfThePairLifeCycle)
{
    // Returns a closure that builds the scene and runs one full step. It captures by value because
    // it runs long after this call's parameters are gone. The kinematicA flag has an effect only
    // when bodyA is true.
    auto unmoving = [](const char* a, bool triggerA, const char* b, bool triggerB, bool bodyA, bool kinematicA) {
        return [=](Physics2DContacts& t) {
            if (bodyA)
                t.Moving(a, Vector3f(0, 0, 0), kinematicA, triggerA);
            else
                t.Static(a, Vector3f(0, 0, 0), triggerA);
            // Unit boxes at 0 and 0.5 span -0.5 to 0.5 and 0 to 1, so they overlap from the start
            // and a missing message cannot be blamed on distance.
            t.Static(b, Vector3f(0.5f, 0, 0), triggerB);
            t.Step();
        };
    };
    const ContactCase cases[] = {
        {"two static colliders never touch", unmoving("a", false, "b", false, false, false), {}},
        // The library pairs fixtures only when one body is dynamic, before any filter: a trigger on a
        // static or kinematic body does not see a static collider.
        {"a static trigger over a static collider", unmoving("a", true, "b", false, false, false), {}},
        {"a kinematic body on a static collider makes no contact", unmoving("a", false, "b", false, true, true), {}},
        {"a kinematic trigger over a static collider", unmoving("a", true, "b", false, true, true), {}},
        {"a dynamic trigger over a static collider reports", unmoving("a", true, "b", false, true, false),
         {"a:OnTriggerEnter2D", "b:OnTriggerEnter2D"}},
        {"touching and leaving between two reports says nothing",
         [](Physics2DContacts& t) {
             GameObject& a = t.Moving("a", Vector3f(0, 0, 0));
             t.Static("b", Vector3f(0.5f, 0, 0));
             WorldStep();
             // At -5 the box spans -5.5 to -4.5, well clear of b, so the second world step ends a
             // contact whose enter has not been reported yet.
             a.GetTransform().SetPosition(Vector3f(-5, 0, 0));
             WorldStep();
             Report();
             // The unreported pair must also leave no record behind, not just no message.
             EXPECT_EQ(GetCollisionListener2D().GetRecordCount(), 0);
         },
         {}},
        {"parting and touching again before the report goes on as a stay",
         [](Physics2DContacts& t) {
             GameObject& a = t.Moving("a", Vector3f(0, 0, 0));
             t.Static("b", Vector3f(0.5f, 0, 0));
             // This full step reports the enter, and clearing the log afterwards leaves only what
             // the later changes produce.
             t.Step();
             ContactLog().clear();
             Rigidbody2D& body = *static_cast<Rigidbody2D*>(a.FindComponentExactClassID(ClassID(Rigidbody2D)));
             // Moves the Box2D body directly and leaves the Transform alone, so the contact
             // changes come only from the two world steps below.
             body.GetBody()->SetTransform(b2Vec2(-5, 0), 0);
             WorldStep(); // the contact ends: an exit waits for the report
             body.GetBody()->SetTransform(b2Vec2(0, 0), 0);
             WorldStep(); // and begins again before it
             Report();
         },
         {"a:OnCollisionStay2D", "b:OnCollisionStay2D"}},
        {"a collider moved by a script keeps its contact as a stay",
         [](Physics2DContacts& t) {
             t.Moving("a", Vector3f(0, 0, 0));
             GameObject& b = t.Static("b", Vector3f(0.5f, 0, 0));
             t.Step();
             ContactLog().clear();
             // A shift of only 0.1 keeps the boxes in touch. An exit followed by a new enter here
             // would mean that the move had thrown the contact away.
             b.GetTransform().SetPosition(Vector3f(0.6f, 0, 0));
             t.Step();
         },
         {"a:OnCollisionStay2D", "b:OnCollisionStay2D"}},
    };
    for (const ContactCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.run(*this);
        // Which side Box2D calls A decides the order of the two sides' messages.
        std::vector<std::string> log = ContactLog(), expected = c.expected;
        std::sort(log.begin(), log.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(log, expected);
        // The framework calls these only around the whole test, so each case does it by hand to
        // get empty scenes, default settings and a clear log. The last SetUp is matched by the
        // framework's own TearDown.
        TearDown();
        SetUp();
    }
}

// Disabling a collider inside the first enter message decides whether the second side still hears
// of the contact, depending on m_ChangeStopsCallbacks.
TEST_F(Physics2DContacts, ChangeStopsCallbacksEndsAReportWhoseColliderWentAway)
{
    for (bool stops : {true, false})
    {
        SCOPED_TRACE(stops ? "stops" : "goes on");
        settings->m_ChangeStopsCallbacks = stops;
        GameObject& a = Moving("a", Vector3f(0, 0, 0));
        GameObject& b = Static("b", Vector3f(0.5f, 0, 0));
        // Whichever side is told first disables its own collider.
        for (GameObject* object : {&a, &b})
        {
            auto* recorder = static_cast<ContactRecorder2D*>(object->FindComponentExactClassID(CLASS_ContactRecorder2D));
            auto* collider = static_cast<Collider2D*>(object->FindComponentDerivedFrom(ClassID(Collider2D)));
            recorder->react = [collider](const std::string& message) {
                // Receive adds its entry to the log before it calls react, so a size of 1 means
                // that this is the first message of the step. The second recorder sees 2 and
                // leaves its collider enabled.
                if (message == "OnCollisionEnter2D" && ContactLog().size() == 1)
                    collider->SetEnabled(false);
            };
        }
        Step();
        // Stopping leaves the first side's enter alone in the log; otherwise both enters are
        // there.
        EXPECT_EQ(ContactLog().size(), stops ? 1u : 2u);
        TearDown();
        SetUp();
    }
}

// Stacks two bodies on a static floor, lets them fall asleep and looks at the stays of one further
// step.
TEST_F(Physics2DContacts, StaysBetweenSleepingBodiesAreNotReported)
{
    GameObject& floor = MakeObject("floor");
    AddBox(floor, Vector2f(10, 1));
    AddRecorder(floor, "floor");
    GameObject& lower = MakeObject("lower", Vector3f(0, 1.0f, 0));
    Rigidbody2D& lowerBody = AddBody(lower);
    AddBox(lower);
    AddRecorder(lower, "lower");
    GameObject& upper = MakeObject("upper", Vector3f(0, 2.0f, 0));
    Rigidbody2D& upperBody = AddBody(upper);
    AddBox(upper);
    AddRecorder(upper, "upper");
    // The boxes start stacked face to face, at heights 0, 1 and 2, so the long run is there for
    // them to settle and fall asleep.
    Step(300);
    // If either body were still awake, the quiet pair checked below would prove nothing.
    ASSERT_TRUE(lowerBody.IsSleeping());
    ASSERT_TRUE(upperBody.IsSleeping());
    ContactLog().clear();
    Step();
    // The sleeping pair is quiet; the sleeping body on the static floor is still reported.
    std::vector<std::string> log = ContactLog();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"floor:OnCollisionStay2D", "lower:OnCollisionStay2D"}));
}

// Checks that one contact is presented to each receiver from its own side, whichever collider
// Box2D took as A.
TEST_F(Physics2DContacts, CollisionViewTurnsRoundForSideA)
{
    GameObject& floor = MakeObject("floor");
    AddBox(floor, Vector2f(10, 1));
    ContactRecorder2D& floorRecorder = AddRecorder(floor, "floor");
    GameObject& crate = MakeObject("crate", Vector3f(0, 1.2f, 0));
    Rigidbody2D& body = AddBody(crate);
    BoxCollider2D& crateBox = AddBox(crate);
    ContactRecorder2D& crateRecorder = AddRecorder(crate, "crate");
    // Stops at the first step that logs anything, so lastCollision on both recorders still
    // describes the enter. The crate's underside starts at 0.7 and the floor's top is at 0.5.
    for (int i = 0; i < 60 && ContactLog().empty(); ++i)
        Step();
    ASSERT_FALSE(ContactLog().empty());
    // Each side sees the other's body and collider; the normals point opposite ways.
    EXPECT_EQ(crateRecorder.lastCollision.rigidbody, nullptr);
    // In this view otherCollider is the receiver's own collider and collider is the one it met.
    // The same crateBox is therefore otherCollider for the crate and collider for the floor.
    EXPECT_EQ(crateRecorder.lastCollision.otherCollider, &crateBox);
    EXPECT_EQ(floorRecorder.lastCollision.rigidbody, &body);
    EXPECT_EQ(floorRecorder.lastCollision.collider, &crateBox);
    EXPECT_GT(crateRecorder.lastCollision.pointCount, 0);
    EXPECT_FLOAT_EQ(crateRecorder.lastCollision.normal.y, -floorRecorder.lastCollision.normal.y);
    // Flat faces meet, so the unit normal is vertical; which of the two sides gets the upward one
    // is left open.
    EXPECT_NEAR(std::fabs(crateRecorder.lastCollision.normal.y), 1.0f, 1e-4f);
}
