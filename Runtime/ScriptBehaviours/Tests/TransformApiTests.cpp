/*
 * Exercises transforms and game objects through the managed API: parenting, rotation, translation,
 * lookup by path or index, and enumeration of children. Each test builds its hierarchy with the
 * fixture's Make, which records instance ids, and TearDown destroys whatever is still alive. Poses
 * are compared with a small tolerance because they come out of float arithmetic.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/EngineObjects.h"

// Inside the engine API's namespace: its names win over the engine's own.
namespace ZanthEngine
{
namespace
{
class TransformApiTest : public ::testing::Test
{
protected:
    ScriptWorld world;
    // Instance ids and not pointers: an object may be gone before TearDown, and an id can then be
    // looked up again where a pointer would dangle.
    std::vector<int> made;

    Transform* Make(const char* name, Transform* parent = nullptr)
    {
        GameObject* gameObject = GameObject::New(name);
        made.push_back(gameObject->GetInstanceID());
        Transform* transform = gameObject->get_transform();
        // Passing false keeps the new object's local values, so it starts out in its parent's
        // space and not at its former world pose.
        if (parent != nullptr)
            transform->SetParent(parent, false);
        return transform;
    }
    void TearDown() override
    {
        // Destroying a parent takes its children along, so a later id may find nothing and is
        // skipped. The leading :: selects the engine's native Object, since plain Object means the
        // managed class in this namespace.
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
};

// A failure is reported at the lines in here and not at the caller's, so the printed values have
// to tell which check it was.
void ExpectNear(Vector3 actual, Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(TransformApiTest, ParentingKeepsTheWorldPoseOrTheLocalValuesAsAsked)
{
    Transform* parent = Make("parent");
    parent->set_position(Vector3(10, 0, 0));
    parent->set_localScale(Vector3(2, 2, 2));
    Transform* child = Make("child");
    child->set_position(Vector3(12, 0, 0));

    // Keeps the world pose and recomputes the local one: position (12 - 10) / 2 = 1, scale 1 / 2 =
    // 0.5.
    child->set_parent(parent);
    ExpectNear(child->get_position(), Vector3(12, 0, 0));
    ExpectNear(child->get_localPosition(), Vector3(1, 0, 0));
    ExpectNear(child->get_lossyScale(), Vector3(1, 1, 1));
    ExpectNear(child->get_localScale(), Vector3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(child->get_parent(), parent);

    child->SetParent(nullptr, false);
    EXPECT_EQ(child->get_parent(), nullptr);
    ExpectNear(child->get_position(), Vector3(1, 0, 0)); // the local values stay
    // Local x = 1 is now read in the parent's space again: 10 + 2 * 1 = 12.
    child->SetParent(parent, false);
    ExpectNear(child->get_position(), Vector3(12, 0, 0));
    // The request is ignored without an exception and the former parent stays.
    child->SetParent(child);
    EXPECT_EQ(child->get_parent(), parent) << "a transform is never its own parent";

    ExpectNear(parent->TransformPoint(Vector3(1, 0, 0)), Vector3(12, 0, 0));
    ExpectNear(parent->InverseTransformPoint(Vector3(12, 0, 0)), Vector3(1, 0, 0));
    Matrix4x4 toLocal = parent->get_worldToLocalMatrix();
    ExpectNear(toLocal.MultiplyPoint3x4(Vector3(12, 0, 0)), Vector3(1, 0, 0));
}

TEST_F(TransformApiTest, RotateTranslateAndDirectionsFollowTheirSpace)
{
    Transform* parent = Make("tilted");
    // A quarter turn about z carries the parent's x axis onto world y; the expected values below
    // rest on this.
    parent->set_rotation(Quaternion::Euler(0, 0, 90));
    Transform* child = Make("turned", parent);
    child->Rotate(Vector3(0, 90, 0));
    // About its own up axis: its forward turns to its parent's right, which the tilt maps to world up.
    ExpectNear(child->get_forward(), Vector3(0, 1, 0));
    Transform* other = Make("world", parent);
    // The tilt about z leaves forward at (0, 0, 1), and a quarter turn about the world's up axis
    // then takes it to (1, 0, 0). The same angles in the child's own space gave (0, 1, 0) above.
    other->Rotate(Vector3(0, 90, 0), kSpaceWorld);
    ExpectNear(other->get_forward(), Vector3(1, 0, 0));

    ExpectNear(parent->TransformDirection(Vector3(1, 0, 0)), Vector3(0, 1, 0));
    // Without a space argument the step follows the object's own axes, so local x moves it along
    // world y. The later call with kSpaceWorld adds to world x instead.
    parent->Translate(Vector3(1, 0, 0));
    ExpectNear(parent->get_position(), Vector3(0, 1, 0));
    parent->Translate(1, 0, 0, kSpaceWorld);
    ExpectNear(parent->get_position(), Vector3(1, 1, 0));
    // Cleared first, so that the final check proves the scale change alone raises the flag.
    parent->set_hasChanged(false);
    EXPECT_FALSE(parent->get_hasChanged());
    parent->set_localScale(Vector3(3, 3, 3));
    EXPECT_TRUE(parent->get_hasChanged());
}

TEST_F(TransformApiTest, FindChildrenByPathIndexAndEnumeration)
{
    Transform* root = Make("Root");
    Transform* arm = Make("Arm", root);
    Transform* hand = Make("Hand", arm);
    Transform* leg = Make("Leg", root);
    EXPECT_EQ(root->Find("Arm/Hand"), hand);
    // Each ".." climbs one level: from Hand to Arm, then to Root, and from there down to Leg.
    EXPECT_EQ(hand->Find("../../Leg"), leg);
    EXPECT_EQ(root->Find("Hand"), nullptr) << "names are one level at a time";
    EXPECT_EQ(GameObject::Find(Script::NewString("Root/Arm"))->get_transform(), arm);
    arm->get_gameObject()->SetActive(false);
    EXPECT_EQ(GameObject::Find(Script::NewString("Root/Arm")), nullptr) << "only active objects";

    // An assertion that ends the test, since the index checks below depend on exactly two
    // children.
    ASSERT_EQ(root->get_childCount(), 2);
    EXPECT_EQ(root->GetChild(1), leg);
    // The nearest invalid indices on either side of the valid range 0 to 1.
    for (int32_t index : {-1, 2})
    {
        try
        {
            root->GetChild(index);
            ADD_FAILURE() << index;
        }
        catch (System::Exception* exception)
        {
            EXPECT_STREQ(exception->klass->name, "ZanthException");
            EXPECT_EQ(Script::ToUTF8(exception->get_Message()), "Transform child out of bounds");
        }
    }
    // Also sets the order for the enumeration below: Leg first, then Arm.
    leg->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), leg);

    // The enumerator reads the child count on every step: removing a child while iterating ends sooner.
    System::Collections::IEnumerator* children = root->GetEnumerator();
    std::vector<System::Object*> seen;
    while (children->MoveNext())
    {
        // Leg is seen at index 0 while the count is 2. Detaching Arm lowers the count to 1, so the
        // next MoveNext finds no index 1 and the loop ends with Leg alone.
        seen.push_back(children->get_Current());
        if (seen.size() == 1)
            arm->SetParent(nullptr);
    }
    EXPECT_EQ(seen, (std::vector<System::Object*>{leg}));
    // Reset goes back to before the first child, and Leg is still there to be found.
    children->Reset();
    EXPECT_TRUE(children->MoveNext());
}
} // namespace
} // namespace ZanthEngine
