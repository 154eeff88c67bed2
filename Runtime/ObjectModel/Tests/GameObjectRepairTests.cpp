/*
 * Damages the component lists of game objects on purpose, runs CheckConsistency and checks what
 * the repair leaves behind. Each test first builds a sound object through the scene helpers, then
 * breaks one or more links with internal setters or by removing a list entry. The results are read
 * from the component list, the parent and child links and, where a repair reports itself, the
 * captured log.
 */
#include <gtest/gtest.h>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Tests/SceneTestSetup.h"

namespace
{
// A transform carrying the rect transform's class id (that class comes with the canvas).
class RectLikeTransform : public Transform
{
public:
    explicit RectLikeTransform(MemoryLabel label) : Transform(label) {}
    int GetClassID() const override { return ClassID(RectTransform); }
};

// Gives an object that already has a transform a second one. The list entry is made without waking
// the component, and the returned reference dangles once a repair destroys that transform.
template<class T>
T& MakeTransformKind(GameObject& gameObject)
{
    T* transform = ZANTH_NEW(T, kMemBaseObject)(kMemBaseObject);
    Object::AllocateAndAssignInstanceID(transform);
    transform->Reset();
    gameObject.AddComponentNoAwake(transform);
    return *transform;
}

class GameObjectRepairTest : public SceneTest
{
};

TEST_F(GameObjectRepairTest, MissingTransformIsAddedAtIndexZero)
{
    GameObject& g = MakeObject("g");
    // Fetched before the removal, since removing the entry does not destroy the component and the
    // list can no longer supply the pointer.
    Component* transform = g.GetTransformComponent();
    g.RemoveComponentAtIndex(0);
    Object::DestroyObject(transform);
    // The recorder now sits at index 0, so the new transform must go in front of it; appending
    // would leave it at index 1.
    AddRecorder(g, "r");
    LogCapture capture;
    g.CheckConsistency();
    EXPECT_TRUE(capture.Contains("Transform component could not be found on game object. Adding one!"));
    ASSERT_EQ(g.GetComponentCount(), 2);
    EXPECT_EQ(g.GetComponentClassIDAtIndex(0), ClassID(Transform));
}

TEST_F(GameObjectRepairTest, SecondTransformHandsOverItsChildrenAndIsDestroyed)
{
    GameObject& g = MakeObject("g");
    Transform& kept = g.GetTransform();
    Transform& extra = MakeTransformKind<Transform>(g);
    extra.SetLocalPosition(Vector3f(9, 9, 9));
    GameObject& child = MakeObject("child");
    // A parent link has two sides, the parent's child list and the child's parent pointer, so both
    // are set by hand.
    extra.GetChildrenInternal().push_back(LazyPtr<Transform>(&child.GetTransform()));
    child.GetTransform().SetParentInternal(&extra);
    // The repair destroys extra, so only its ID may be used afterwards.
    InstanceID extraID = extra.GetInstanceID();

    g.CheckConsistency();
    EXPECT_EQ(g.GetComponentCount(), 1);
    EXPECT_EQ(g.GetTransformComponent(), &kept);
    EXPECT_EQ(Object::IDToPointerNoLock(extraID), nullptr);
    EXPECT_EQ(kept.GetLocalPosition(), Vector3f(0, 0, 0)); // no copy between equal kinds
    ASSERT_EQ(kept.GetChildCount(), 1);
    EXPECT_EQ(child.GetTransform().GetParent(), &kept);
}

TEST_F(GameObjectRepairTest, RectTransformWinsAndTakesTheTransformsPlace)
{
    GameObject& father = MakeObject("father");
    GameObject& g = MakeChild(father, "g");
    Transform& plain = g.GetTransform();
    plain.SetLocalPosition(Vector3f(1, 2, 3));
    Transform& rect = MakeTransformKind<RectLikeTransform>(g);
    InstanceID plainID = plain.GetInstanceID();

    g.CheckConsistency();
    EXPECT_EQ(Object::IDToPointerNoLock(plainID), nullptr);
    ASSERT_EQ(g.GetComponentCount(), 1);
    EXPECT_EQ(g.GetComponentPtrAtIndex(0), &rect);
    EXPECT_EQ(rect.GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(rect.GetParent(), &father.GetTransform());
    EXPECT_EQ(father.GetTransform().GetChildPtr(0), &rect);
    // 11 is 8 + 2 + 1: these three bits must be set, while the mask lets others be pending too.
    EXPECT_EQ(rect.GetPendingChanges() & 11, 11);
}

TEST_F(GameObjectRepairTest, ListEntriesThatDoNotBelongAreDroppedOrFixed)
{
    GameObject& g = MakeObject("g");
    GameObject& other = MakeObject("other");
    SceneRecorder& foreign = AddRecorder(other, "foreign");
    SceneRecorder& orphan = AddRecorder(g, "orphan");
    orphan.SetGameObjectInternal(nullptr);
    // Now g lists a component whose own pointer names other.
    g.GetComponentContainerInternal().push_back(GameObject::ComponentPair{CLASS_SceneRecorder, LazyPtr<Component>(&foreign)});
    GameObject::ComponentPair missing{ClassID(Camera), LazyPtr<Component>()};
    missing.component.SetInstanceID(987654);
    g.GetComponentContainerInternal().push_back(missing);

    LogCapture capture;
    g.CheckConsistency();
    EXPECT_TRUE(capture.Contains("Component Camera could not be loaded when loading game object. Cleaning up!"));
    EXPECT_TRUE(capture.Contains("Failed to load component (SceneRecorder)! Removing it!"));
    EXPECT_TRUE(capture.Contains("Component (SceneRecorder) has a broken GameObject reference. Fixing!"));
    // Four entries went in: transform, orphan, foreign and missing. The last two are dropped.
    EXPECT_EQ(g.GetComponentCount(), 2);
    EXPECT_EQ(orphan.GetGameObjectPtr(), &g);
    EXPECT_EQ(foreign.GetGameObjectPtr(), &other);
    EXPECT_EQ(foreign.GetHideFlags(), 13);

    // A component whose game object does not list it is appended and woken like a new one.
    g.RemoveComponentAtIndex(1);
    // Makes the link one-sided: orphan names g, but g lists only its transform.
    orphan.SetGameObjectInternal(&g);
    SceneLog().clear();
    capture.Clear();
    orphan.CheckConsistency();
    EXPECT_TRUE(capture.Contains("CheckConsistency: GameObject does not reference component SceneRecorder. Fixing."));
    EXPECT_EQ(g.GetComponentIndex(&orphan), 1);
    EXPECT_EQ(SceneLog(), std::vector<std::string>{"awake:orphan:0"});
}
} // namespace
