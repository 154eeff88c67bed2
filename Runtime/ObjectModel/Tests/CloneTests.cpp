/*
 * Tests copying of game objects and components, and destruction after a delay. The clone tests
 * build a small hierarchy, copy it with CloneObject or InstantiateObject and compare the copy with
 * its source. SceneLinker components carry a reference and a number, which show whether references
 * inside the copied hierarchy were redirected while outside ones stayed. Clones that belong to a
 * game object go through Track, which enters them in the fixture's m_Made.
 */
#include <gtest/gtest.h>

#include "Runtime/AssetFiles/CloneObject.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Tests/SceneTestSetup.h"

namespace
{
using Log = std::vector<std::string>;

// The reference is stored as an instance id, with 0 for no target. Cloning can therefore redirect
// it by exchanging ids.
SceneLinker& AddLinker(GameObject& gameObject, Object* target, int value)
{
    SceneLinker* linker = static_cast<SceneLinker*>(Object::Produce(CLASS_SceneLinker, 0, kMemBaseObject, kCreateObjectDefault));
    linker->m_Target = PPtr<Object>(target != nullptr ? target->GetInstanceID() : 0);
    linker->m_Value = value;
    gameObject.AddComponentInternal(linker);
    return *linker;
}

class CloneTest : public SceneTest
{
protected:
    // CloneObject returns the counterpart of what it was given, so the result may be a game object
    // or a component, and a component is traced to its owner. The clone must have a game object: a
    // detached one can't go through here and is destroyed by its own test.
    GameObject& Track(Object* clone)
    {
        GameObject* gameObject = DynamicCastToGameObject(clone);
        if (gameObject == nullptr)
            gameObject = static_cast<Component*>(clone)->GetGameObjectPtr();
        m_Made.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
};

TEST_F(CloneTest, HierarchyCloneRemapsInternalReferencesAndKeepsExternalOnes)
{
    GameObject& outside = MakeObject("outside");
    GameObject& root = MakeObject("Root");
    GameObject& child = MakeChild(root, "Child");
    root.GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    child.GetTransform().SetLocalPosition(Vector3f(0, 5, 0));
    SceneRecorder& childRecorder = AddRecorder(child, "child.r");
    // Switched off so that the copy can prove it took over the enabled flag.
    childRecorder.SetEnabled(false);
    // The two linkers cover both cases: this one points at a component inside the hierarchy, the
    // other at an object outside it.
    SceneLinker& inward = AddLinker(root, &childRecorder, 7);
    SceneLinker& outward = AddLinker(child, &outside, 9);
    root.Activate();
    // Drops the entries made by activating the source, so the first line read below comes from the
    // clone.
    SceneLog().clear();

    GameObject& clone = Track(CloneObject(root));
    EXPECT_STREQ(clone.GetName(), "Root(Clone)");
    ASSERT_EQ(clone.GetComponentCount(), root.GetComponentCount());
    Transform& cloneTransform = clone.GetTransform();
    EXPECT_EQ(cloneTransform.GetParent(), nullptr);
    EXPECT_EQ(cloneTransform.GetLocalPosition(), Vector3f(1, 2, 3));
    ASSERT_EQ(cloneTransform.GetChildCount(), 1);
    Transform& childClone = cloneTransform.GetChild(0);
    EXPECT_EQ(childClone.GetParent(), &cloneTransform);
    GameObject& childObjectClone = childClone.GetGameObject();
    EXPECT_STREQ(childObjectClone.GetName(), "Child"); // only the returned object gets the suffix
    EXPECT_NE(&childObjectClone, &child);
    EXPECT_TRUE(childObjectClone.IsActive());
    // The sum of both local positions, (1,2,3) + (0,5,0), as neither transform is rotated or
    // scaled. A child still tied to the old parent's data would show up here.
    EXPECT_EQ(childClone.GetPosition(), Vector3f(1, 7, 3));

    SceneLinker* inwardClone = clone.QueryComponent<SceneLinker>();
    SceneLinker* outwardClone = childObjectClone.QueryComponent<SceneLinker>();
    SceneRecorder* recorderClone = childObjectClone.QueryComponent<SceneRecorder>();
    ASSERT_TRUE(inwardClone && outwardClone && recorderClone);
    EXPECT_NE(inwardClone, &inward);
    EXPECT_EQ(inwardClone->m_Value, 7);
    EXPECT_EQ(inwardClone->m_Target.GetInstanceID(), recorderClone->GetInstanceID());
    EXPECT_EQ(outwardClone->m_Target.GetInstanceID(), outside.GetInstanceID());
    EXPECT_EQ(outward.m_Target.GetInstanceID(), outside.GetInstanceID());
    // Behaviour fields travel too (the test label does not: it is not serialized); clones wake with mode 4.
    EXPECT_FALSE(recorderClone->GetEnabled());
    EXPECT_FALSE(recorderClone->IsAddedToManager());
    EXPECT_EQ(SceneLog().front(), "awake::4");
}

TEST_F(CloneTest, ComponentOfAChildClonesThatSubtreeOnly)
{
    GameObject& root = MakeObject("Root");
    GameObject& child = MakeChild(root, "Child(Clone)");
    MakeChild(child, "Grand");
    SceneRecorder& recorder = AddRecorder(child, "child.r");

    // Copies the game object that owns the component together with its children, but nothing above
    // it, so the copy has no parent.
    Object* clone = CloneObject(recorder);
    GameObject& cloneObject = Track(clone);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetClassIDBits(), CLASS_SceneRecorder);
    // The suffix is appended even when the name already ends with it.
    EXPECT_STREQ(cloneObject.GetName(), "Child(Clone)(Clone)");
    EXPECT_EQ(cloneObject.GetTransform().GetParent(), nullptr);
    ASSERT_EQ(cloneObject.GetTransform().GetChildCount(), 1);
    EXPECT_STREQ(cloneObject.GetTransform().GetChild(0).GetGameObject().GetName(), "Grand");
}

TEST_F(CloneTest, InstantiatePlacesTheCloneInWorldSpace)
{
    GameObject& root = MakeObject("Root");
    root.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    Quaternionf rotation = EulerToQuaternion(Vector3f(0, 0.5f, 0));
    GameObject& clone = Track(InstantiateObject(root, Vector3f(4, 5, 6), rotation));
    EXPECT_EQ(clone.GetTransform().GetPosition(), Vector3f(4, 5, 6));
    // A quaternion and its negation describe the same rotation, so the dot product may be near 1
    // or -1; the absolute value accepts both.
    EXPECT_NEAR(std::fabs(Dot(clone.GetTransform().GetRotation(), rotation)), 1.0f, 1e-5f);
    // Only position and rotation are replaced; the scale stays that of the source.
    EXPECT_EQ(clone.GetTransform().GetLocalScale(), Vector3f(2, 2, 2));
}

TEST_F(CloneTest, DetachedObjectClonesAlone)
{
    SceneLinker* linker = static_cast<SceneLinker*>(Object::Produce(CLASS_SceneLinker, 0, kMemBaseObject, kCreateObjectDefault));
    linker->m_Value = 3;
    // The target is the linker itself, which makes it the only object in the copied set that a
    // reference can follow.
    linker->m_Target = PPtr<Object>(linker->GetInstanceID());
    Object* clone = CloneObject(*linker);
    ASSERT_NE(clone, nullptr);
    SceneLinker* linkerClone = static_cast<SceneLinker*>(clone);
    EXPECT_EQ(linkerClone->m_Value, 3);
    EXPECT_EQ(linkerClone->m_Target.GetInstanceID(), clone->GetInstanceID()); // a self reference follows the copy
    EXPECT_EQ(linkerClone->GetGameObjectPtr(), nullptr);
    DestroyObjectImmediate(clone);
    DestroyObjectImmediate(linker);
}

double gClock = 0;
double ClockNow() { return gClock; }
int ClockFrame() { return 1; }
class CloneTestClock : public IDelayedCallClock
{
public:
    double GetCurrentTime() override { return ClockNow(); }
    int GetFrameCount() override { return ClockFrame(); }
};
// Registered by address, so it lives at file scope and outlasts the test that installs it.
CloneTestClock gCloneTestClock;

TEST_F(CloneTest, DelayedDestructionWaitsForItsTime)
{
    gClock = 10;
    SetIDelayedCallClock(&gCloneTestClock);
    auto* manager = static_cast<DelayedCallManager*>(
        Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);

    GameObject& doomed = MakeObject("doomed");
    InstanceID id = doomed.GetInstanceID();
    // Called at time 10 with a delay of 0.5, so it is due at 10.5. The update at 10 must leave the
    // object alive and the one at 10.6 must destroy it.
    DestroyObjectDelayed(&doomed, 0.5f);
    manager->Update(3);
    EXPECT_NE(Object::IDToPointerNoLock(id), nullptr);
    gClock = 10.6;
    manager->Update(1);
    EXPECT_EQ(Object::IDToPointerNoLock(id), nullptr);

    Object::DestroyObject(manager);
    // The clock is installed globally, so it is taken out again for the tests that follow.
    SetIDelayedCallClock(nullptr);
}
} // namespace
