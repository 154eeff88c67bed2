/*
 * Drives the 2D physics script API against real engine objects and checks that results come back
 * as the right managed wrappers. The fixture starts the engine and a script manager once, builds
 * box colliders on their own game objects and destroys those objects after each test. The first
 * test casts rays while the scene gains bodies and a child and finally loses a collider, so its
 * steps depend on their order. The second fills in a collision report by hand and converts it for
 * either side, without running a simulation.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Classes/Tests/PlayerEngineOnce.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Colliders2D.h"
#include "Runtime/Physics2D/Collision2DReport.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/Physics2DBindings.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

class Physics2DApi : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartPlayerEngineOnce();
        // Wrappers need the script manager with the engine API's image, as mainData gives the player.
        if (GetManagerPtrFromContext(ManagerContext::kScriptClassManager) == nullptr)
        {
            // An existing manager is kept, so this runs only when the context has none. The
            // assembly name goes into the list and the manager into the context before
            // AwakeFromLoad runs.
            auto* manager = static_cast<ScriptClassManager*>(
                Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
            manager->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
            SetManagerPtrInContext(ManagerContext::kScriptClassManager, manager);
            LogCapture quiet;
            manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        }
    }
    void TearDown() override
    {
        // Instance IDs are kept instead of pointers: an object that is already gone is skipped by
        // the null check rather than reached through a stale pointer.
        for (int id : made)
            if (GameObject* gameObject = ObjectCast<GameObject>(Object::IDToPointerNoLock(id)))
                DestroyObjectImmediate(gameObject);
    }
    ::BoxCollider2D& Box(const char* name, const Vector3f& position)
    {
        GameObject& object = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
        object.GetTransform().SetPosition(position);
        made.push_back(object.GetInstanceID());
        return *static_cast<::BoxCollider2D*>(AddComponent(object, ClassID(BoxCollider2D), nullptr, nullptr));
    }
    std::vector<int> made;
};
} // namespace

TEST_F(Physics2DApi, RaycastsThroughTheInternalCalls)
{
    ::BoxCollider2D& near = Box("near", Vector3f(0, 0, 0));
    ::BoxCollider2D& far = Box("far", Vector3f(3, 0, 2));
    // Wrappers are compared by address below, which relies on a native object giving the same
    // wrapper on each lookup.
    auto* managedNear = static_cast<ZanthEngine::Collider2D*>(ObjectToScriptingObject(&near));

    // The ray runs along y = 0 from x = -5 and meets the near box's left face at x = -0.5, so the
    // distance is 4.5.
    ZanthEngine::RaycastHit2D hit = ZanthEngine::Physics2D::Raycast(ZanthEngine::Vector2(-5, 0), ZanthEngine::Vector2(1, 0), kInf, -1);
    EXPECT_EQ(hit.get_collider(), managedNear);
    EXPECT_NEAR(hit.get_fraction(), 4.5f, 1e-3f); // an unlimited ray reports distances
    EXPECT_EQ(hit.get_rigidbody(), nullptr);      // on the ground body
    EXPECT_EQ(hit.get_transform(), managedNear->get_transform());

    // Nothing hit: an all-zero record.
    ZanthEngine::RaycastHit2D miss = ZanthEngine::Physics2D::Raycast(ZanthEngine::Vector2(-5, 10), ZanthEngine::Vector2(1, 0), 10.0f, -1);
    EXPECT_EQ(miss.get_collider(), nullptr);
    EXPECT_EQ(miss.get_fraction(), 0.0f);
    EXPECT_EQ(miss.get_transform(), nullptr);

    // Hits come back nearest first, so index 1 is the far box. Its left face at x = 2.5 is 7.5
    // units away, well within the range of 20.
    System::Array* all = ZanthEngine::Physics2D::RaycastAll(ZanthEngine::Vector2(-5, 0), ZanthEngine::Vector2(1, 0), 20.0f, -1);
    ASSERT_EQ(all->get_Length(), 2);
    EXPECT_EQ(all->Elements<ZanthEngine::RaycastHit2D>()[1].get_collider(), ObjectToScriptingObject(&far));
    EXPECT_EQ(ZanthEngine::Physics2D::RaycastAll(ZanthEngine::Vector2(-5, 9), ZanthEngine::Vector2(1, 0), 20.0f, -1)->get_Length(), 0);

    // A camera ray through both: one-entry array, one hit, the nearer plane.
    System::Array* one = Script::NewArray<ZanthEngine::RaycastHit2D>(1);
    // The direction need not have unit length. The ray reaches the plane z = 0 after 10/12 of its
    // direction, at x = 0.2 + 0.25 = 0.45, just inside the near box's edge at 0.5.
    ZanthEngine::Ray ray(ZanthEngine::Vector3(0.2f, 0, -10), ZanthEngine::Vector3(0.3f, 0, 12));
    EXPECT_EQ(ZanthEngine::Physics2D::GetRayIntersectionNonAlloc(ray, one, kInf, -1), 1);
    EXPECT_EQ(one->Elements<ZanthEngine::RaycastHit2D>()[0].get_collider(), managedNear);
    // The array's length caps the number of hits, so an empty array gives 0 even though this ray
    // hits a box.
    EXPECT_EQ(ZanthEngine::Physics2D::GetRayIntersectionNonAlloc(ray, Script::NewArray<ZanthEngine::RaycastHit2D>(0), kInf, -1), 0);

    // A body on the collider's game object is its attached rigid body.
    ::Rigidbody2D* body = static_cast<::Rigidbody2D*>(AddComponent(near.GetGameObject(), ClassID(Rigidbody2D), nullptr, nullptr));
    EXPECT_EQ(managedNear->get_attachedRigidbody(), ObjectToScriptingObject(body));

    // A collider below a body on another game object: the hit's transform is the body's.
    GameObject& child = CreateGameObjectWithHideFlags("child", 1, 0, "Transform", nullptr);
    child.GetTransform().SetParent(&far.GetGameObject().GetTransform());
    // The position is set after parenting, so the child ends up 5 units above its parent. The cast
    // at y = 5 passes over the near and far boxes, which end at y = 0.5, and can meet only the
    // child's collider.
    child.GetTransform().SetPosition(Vector3f(3, 5, 2));
    AddComponent(child, ClassID(BoxCollider2D), nullptr, nullptr);
    // The body arrives after the child's collider, so a collider that already exists below it must
    // become attached to it too.
    AddComponent(far.GetGameObject(), ClassID(Rigidbody2D), nullptr, nullptr);
    ZanthEngine::RaycastHit2D childHit =
        ZanthEngine::Physics2D::Raycast(ZanthEngine::Vector2(-5, 5), ZanthEngine::Vector2(1, 0), 20.0f, -1);
    ASSERT_NE(childHit.get_collider(), nullptr);
    EXPECT_EQ(childHit.get_transform(), static_cast<ZanthEngine::Collider2D*>(ObjectToScriptingObject(&far))->get_transform());

    // A destroyed collider raises the null-reference error.
    auto* managedFar = static_cast<ZanthEngine::Collider2D*>(ObjectToScriptingObject(&far));
    DestroyObjectImmediate(&far);
    bool raised = false;
    try
    {
        // Script exceptions are thrown as pointers, so the handler has to catch a pointer.
        managedFar->get_attachedRigidbody();
    }
    catch (System::Exception*)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
}

TEST_F(Physics2DApi, CollisionObjectsSeeTheOtherSide)
{
    ::BoxCollider2D& a = Box("a", Vector3f(0, 0, 0));
    ::BoxCollider2D& b = Box("b", Vector3f(0.9f, 0, 0));
    // The report is stored from one fixed side, with normal (1, 0) and relative velocity (-2, 0).
    // Seen by A, both are negated, giving a normal x of -1 and a velocity x of 2, while the
    // contact points stay as they are.
    Collision2DReport report;
    report.colliderA = &a;
    report.colliderB = &b;
    report.pointCount = 2;
    report.normal = Vector2f(1, 0);
    report.points[0] = Vector2f(0.4f, 0.5f);
    report.points[1] = Vector2f(0.4f, -0.5f);
    report.relativeVelocity = Vector2f(-2, 0);
    // This flag picks the viewer: when true, the collision's collider is B and each contact's
    // otherCollider is A.
    report.reportingSideA = true;
    auto convert = [](Collision2DReport* data) { return GetICollision2DScripting().ConvertCollision2DToScripting(data); };
    auto* seenByA = static_cast<ZanthEngine::Collision2D*>(convert(&report));
    EXPECT_EQ(seenByA->get_collider(), ObjectToScriptingObject(&b));
    EXPECT_EQ(seenByA->get_relativeVelocity().x, 2.0f);
    ASSERT_EQ(seenByA->get_contacts()->get_Length(), 2);
    const ZanthEngine::ContactPoint2D& contact = seenByA->get_contacts()->Elements<ZanthEngine::ContactPoint2D>()[1];
    EXPECT_EQ(contact.get_point().y, -0.5f);
    EXPECT_EQ(contact.get_normal().x, -1.0f);
    EXPECT_EQ(contact.get_otherCollider(), ObjectToScriptingObject(&a));
    // Neither box has a rigid body, so the transform is that of the other collider itself.
    EXPECT_EQ(seenByA->get_transform(), static_cast<ZanthEngine::Collider2D*>(ObjectToScriptingObject(&b))->get_transform());
    // The same report is converted again with only the flag changed, so the collider seen must
    // switch from B to A.
    report.reportingSideA = false;
    EXPECT_EQ(static_cast<ZanthEngine::Collision2D*>(convert(&report))->get_collider(), ObjectToScriptingObject(&a));
}
