/*
 * Activates, deactivates, tags, queries and wakes small object trees and checks which component
 * callbacks run and in what order. The recorder components append a text line for each callback to
 * one shared scene log, and the tests compare that log with a literal list. Most of them therefore
 * follow the same path: build the tree, clear the log so set-up noise is gone, act once, then
 * filter by a callback prefix and compare. The later tests cover the load queue, which sorts
 * objects into buckets by class and wakes them without any activation.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/SceneHooks.h"
#include "Runtime/ObjectModel/Tests/SceneTestSetup.h"

namespace
{
using Log = std::vector<std::string>;

// Keeps the lines that start with the prefix, in log order. A reverse search limited to position 0
// can match only at the start of a line, so it works as a starts-with test and does not scan the
// rest.
Log Filter(const char* prefix)
{
    Log out;
    for (const std::string& line : SceneLog())
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// The scripts' execution order as the recorders give it.
class RecorderExecutionOrder : public ISceneScripting
{
public:
    // The cast is unchecked, so each behaviour that reaches this hook must be a SceneRecorder.
    int GetExecutionOrder(Object* behaviour) override { return static_cast<SceneRecorder*>(behaviour)->order; }
};
RecorderExecutionOrder gRecorderExecutionOrder;

class GameObjectTest : public SceneTest
{
};

TEST_F(GameObjectTest, ActivationWakesByClassBucketAndDeactivationGoesChildrenFirst)
{
    // Installed before the tree is activated, because the orders 5 and -10 given below are needed
    // when the scripts are sorted for waking.
    SetISceneScripting(&gRecorderExecutionOrder);

    GameObject& root = MakeObject("root");
    GameObject& child = MakeChild(root, "child");
    GameObject& grand = MakeChild(child, "grand");
    AddRecorder(root, "root.plain");
    AddRecorder(root, "root.script5", ClassID(ScriptBehaviour)).order = 5;
    AddRecorder(root, "root.body", ClassID(Rigidbody));
    AddRecorder(child, "child.canvas", ClassID(Canvas));
    AddRecorder(child, "child.plain");
    AddRecorder(child, "child.animator", ClassID(Animator));
    AddRecorder(child, "child.script-10", ClassID(ScriptBehaviour)).order = -10;
    AddRecorder(grand, "grand.plain");
    AddRecorder(grand, "grand.body2d", ClassID(Rigidbody2D));
    SceneRecorder& firstZero = AddRecorder(grand, "grand.scriptA0", ClassID(ScriptBehaviour));
    SceneRecorder& secondZero = AddRecorder(grand, "grand.scriptB0", ClassID(ScriptBehaviour));
    // The expected order of the two scripts without an explicit order rests on this, so the test
    // stops here if it does not hold.
    ASSERT_GT(firstZero.GetInstanceID(), secondZero.GetInstanceID()); // run-time ids count down
    SceneLog().clear();

    root.Activate();
    // Rigid bodies (deepest first), canvases, other components (deepest children's first, each list in
    // order), animators, then script behaviours by execution order, equal orders by higher id first.
    Log expected = {"awake:grand.body2d:8", "awake:root.body:8",      "awake:child.canvas:8",
                    "awake:grand.plain:8",  "awake:child.plain:8",    "awake:root.plain:8",
                    "awake:child.animator:8", "awake:child.script-10:8", "awake:grand.scriptA0:8",
                    "awake:grand.scriptB0:8", "awake:root.script5:8"};
    // Scripts ignore depth: child's -10 comes first, then the two zeros of grand, then root's 5.
    // The filter drops other callbacks, so only the waking order is compared.
    EXPECT_EQ(Filter("awake:"), expected);
    EXPECT_TRUE(grand.IsActive());

    SceneLog().clear();
    // No class buckets apply on the way down. Each object's components go in the order they were
    // added, which is why root.body comes last here although it woke second.
    root.Deactivate(0);
    Log deactivations = {"deactivate:grand.plain:0",  "deactivate:grand.body2d:0", "deactivate:grand.scriptA0:0",
                         "deactivate:grand.scriptB0:0", "deactivate:child.canvas:0", "deactivate:child.plain:0",
                         "deactivate:child.animator:0", "deactivate:child.script-10:0", "deactivate:root.plain:0",
                         "deactivate:root.script5:0",   "deactivate:root.body:0"};
    EXPECT_EQ(Filter("deactivate:"), deactivations);
    EXPECT_FALSE(grand.IsActive());
    // Deactivating the root leaves the own flag of its descendants alone. An object is active only
    // while its own flag and those of its ancestors are set.
    EXPECT_TRUE(grand.IsSelfActive());
}

TEST_F(GameObjectTest, ChildActivatedUnderInactiveParentWakesWithTheParent)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeChild(root, "child", false);
    AddRecorder(child, "child");
    SceneLog().clear();

    // This sets only the child's own flag. The root is still inactive, so nothing may wake yet.
    child.SetActive(true);
    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_FALSE(child.IsActive());
    EXPECT_TRUE(Filter("awake:").empty());

    root.SetActive(true);
    // Comparing the whole list also proves that the child wakes once and not again for its earlier
    // SetActive call.
    EXPECT_EQ(Filter("awake:"), Log{"awake:child:8"});
    EXPECT_TRUE(child.IsActive());
    EXPECT_TRUE(child.GetActiveListNode().IsInList());
}

TEST_F(GameObjectTest, ActivatingFromInsideDeactivationIsRefused)
{
    GameObject& root = MakeObject("root");
    SceneRecorder& recorder = AddRecorder(root, "r");
    root.Activate();
    // The callback re-enters its own object while Deactivate is still walking the components,
    // which is the case that must be refused.
    recorder.onDeactivate = [](SceneRecorder& self) { self.GetGameObject().Activate(); };
    SceneLog().clear();

    LogCapture capture;
    root.Deactivate(0);
    EXPECT_EQ(capture.CountContaining("GameObject is already being activated or deactivated."), 1u);
    EXPECT_TRUE(Filter("awake:").empty());
    // The own flag is still set because Deactivate does not clear it. The refused call changed
    // nothing, so the deactivation ran to its end and the recorder left its manager.
    EXPECT_TRUE(root.IsSelfActive());
    EXPECT_FALSE(root.IsActive());
    EXPECT_FALSE(recorder.IsAddedToManager());
}

TEST_F(GameObjectTest, LayerRangeAndLayerMessage)
{
    GameObject& root = MakeObject("root");
    AddRecorder(root, "r");
    SceneLog().clear();
    {
        LogCapture capture;
        // 32 is the first value past the range. The refused call must leave layer 0 in place and
        // send no layer message.
        root.SetLayer(32);
        EXPECT_TRUE(capture.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    }
    EXPECT_EQ(root.GetLayer(), 0u);
    EXPECT_TRUE(Filter("layers:").empty());
    root.SetLayer(31);
    EXPECT_EQ(root.GetLayer(), 31u);
    EXPECT_EQ(Filter("layers:"), Log{"layers:r"});
}

TEST_F(GameObjectTest, MessageMaskFollowsComponentsUntilDestructionStarts)
{
    GameObject& root = MakeObject("root");
    EXPECT_EQ(root.GetSupportedMessages(), 0u);
    EXPECT_FALSE(root.GetTransform().GetWantsChangedMessage());
    SceneRecorder& recorder = AddRecorder(root, "r");
    // With only its transform the object had mask 0, so the whole value 8 comes from the recorder.
    // The transform's wants-changed flag is raised by the same addition.
    EXPECT_EQ(root.GetSupportedMessages(), 8u);
    EXPECT_TRUE(root.GetTransform().GetWantsChangedMessage());
    EXPECT_TRUE(root.WillHandleMessage(kOnTransformChanged));
    EXPECT_FALSE(root.WillHandleMessage(kOnBecameVisible));

    root.WillDestroyGameObject();
    EXPECT_EQ(Filter("destroy:"), Log{"destroy:r"});
    // Removing a component only detaches it. The recorder is still readable afterwards, has no
    // owner, and must be destroyed by the test itself.
    root.RemoveComponentAtIndex(root.GetComponentIndex(&recorder));
    EXPECT_EQ(root.GetSupportedMessages(), 0u);
    EXPECT_EQ(recorder.GetGameObjectPtr(), nullptr);
    Object::DestroyObject(&recorder);
}

TEST_F(GameObjectTest, ComponentQueriesAndNames)
{
    GameObject& root = MakeObject("Main");
    SceneRecorder& body = AddRecorder(root, "body", ClassID(Rigidbody));
    SceneRecorder& plain = AddRecorder(root, "plain");
    EXPECT_EQ(root.GetComponentCount(), 3);
    // The transform counts as a component and sits at index 0, so body is 1 and plain is 2.
    EXPECT_EQ(root.GetComponentIndex(&plain), 2);
    EXPECT_EQ(root.FindComponentExactClassID(ClassID(Rigidbody)), &body);
    // The body comes earlier in the list but is skipped, as its class does not derive from
    // Behaviour.
    EXPECT_EQ(root.FindComponentDerivedFrom(ClassID(Behaviour)), &plain);
    EXPECT_EQ(root.CountDerivedComponents(ClassID(Component)), 3);
    // A 2D collider clashes with the 3D rigid body already on the object, and the query returns
    // the component that stands in the way.
    EXPECT_EQ(root.FindConflictingComponent(ClassID(BoxCollider2D)), &body);
    EXPECT_EQ(root.FindConflictingComponent(ClassID(Camera)), nullptr);
    EXPECT_STREQ(plain.GetName(), "Main");
    // A component has no name of its own: reading and writing go through to its game object.
    plain.SetName("Renamed");
    EXPECT_STREQ(root.GetName(), "Renamed");
    EXPECT_EQ(GetObjectDisplayName(&root.GetTransform()), "Renamed (ZanthEngine.Transform)");
    EXPECT_EQ(GetObjectDisplayName(nullptr), "null");
}

TEST_F(GameObjectTest, LazyReferencesResolveOnceByInstanceID)
{
    GameObject& root = MakeObject("root");
    LazyPtr<GameObject> lazy;
    lazy.SetInstanceID(root.GetInstanceID());
    EXPECT_TRUE(lazy.IsMarked());
    EXPECT_EQ(lazy.GetInstanceID(), root.GetInstanceID());
    // The first Get turns the stored id into a pointer and clears the mark that says the id is
    // still unresolved.
    EXPECT_EQ(lazy.Get(), &root);
    EXPECT_FALSE(lazy.IsMarked());

    LazyPtr<Transform> wrongClass;
    wrongClass.SetInstanceID(root.GetInstanceID());
    // The id belongs to a live object of another class. The class check yields null instead of a
    // wrongly typed pointer.
    EXPECT_EQ(wrongClass.Get(), nullptr);
    EXPECT_TRUE(wrongClass.IsNull());
}

TEST_F(GameObjectTest, ActiveListsHoldActiveObjectsByTag)
{
    GameObject& tagged = MakeObject("tagged");
    GameObject& plain = MakeObject("plain");
    tagged.SetTag(5);
    tagged.Activate();
    plain.Activate();
    DynamicArray<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTag(5, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], &tagged);
    // Leaving the active state also unlinks the object from the active list, so later searches
    // cannot meet it.
    plain.Deactivate(0);
    EXPECT_FALSE(plain.GetActiveListNode().IsInList());
}
} // namespace

namespace
{
TEST(AwakeFromLoadQueueBuckets, ClassesAreFiledByExplicitIdThenComponentThenManager)
{
    // This test has no fixture, so it starts the object model itself before asking about classes.
    StartObjectModelForTests();
    // Classes with a bucket of their own win over the general rule: Rigidbody, Canvas and Animator
    // are components too, yet get 2, 3 and 5, while Transform and MeshRenderer fall through to 4.
    struct Case
    {
        int classID;
        int bucket;
    } cases[] = {
        {ClassID(TimeManager), 0},  {ClassID(Material), 1},      {CLASS_TestObjectA, 1},   {ClassID(Rigidbody), 2},
        {ClassID(Rigidbody2D), 2},  {ClassID(Canvas), 3},        {ClassID(GameObject), 4}, {ClassID(Transform), 4},
        {ClassID(MeshRenderer), 4}, {ClassID(Animator), 5},      {ClassID(TerrainData), 6}, {ClassID(ScriptBehaviour), 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AwakeFromLoadQueue::DetermineBucket(c.classID), c.bucket) << c.classID;
}

TEST_F(GameObjectTest, QueueWakesEachBucketByAscendingInstanceID)
{
    GameObject& root = MakeObject("root");
    SceneRecorder& first = AddRecorder(root, "first");
    SceneRecorder& second = AddRecorder(root, "second"); // a lower run-time id than first
    SceneLog().clear();
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Added in creation order, which is descending id order, so the expected result shows that the
    // queue sorts and does not just replay its input.
    queue.Add(first);
    queue.Add(second);
    EXPECT_TRUE(queue.IsInQueue(second));
    queue.AwakeFromLoad(kAwakeFromLoadQueue);
    // The whole log is compared, so waking through the queue must cause no other callback. The
    // root was never activated, and its components wake all the same.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"awake:second:3", "awake:first:3"}));
}
} // namespace
