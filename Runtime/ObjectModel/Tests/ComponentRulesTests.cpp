/*
 * Tests the rules for adding and removing components: what a class requires, what it conflicts
 * with, whether it may appear twice, and the texts given on refusal. The plan for a request is
 * computed apart from its execution, so Plan can show the class ids and their order without
 * producing a component. AddRecorder can give a recorder another class id, such as Rigidbody, so
 * the rules treat it as that class while its events go to SceneLog. Further tests cover hierarchy
 * searches and the order in which destruction proceeds.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Tests/SceneTestSetup.h"

namespace
{
using Log = std::vector<std::string>;
using Ids = std::vector<int>;

Ids ToIds(const ComponentClassSet& set) { return Ids(set.begin(), set.end()); }

// Keeps the order of the list, since the order in which components get added is part of what is
// tested.
Ids Planned(const ComponentPlanList& list)
{
    Ids ids;
    for (const ComponentPlanEntry& entry : list)
        ids.push_back(entry.classID);
    return ids;
}

class ComponentRulesTest : public SceneTest
{
protected:
    // The request's plan, or the refusal in error.
    Ids Plan(GameObject& gameObject, int classID, EngineString* error = nullptr)
    {
        // Both lists start empty for each request. A successful plan holds at least the requested
        // class, so an empty result here means a refusal.
        ComponentPlanList add(kMemTempAlloc);
        ComponentPlanList visiting(kMemTempAlloc);
        if (!CollectComponentsToAdd(gameObject, classID, nullptr, add, visiting, error))
            return {};
        return Planned(add);
    }
    // A game object without a transform, which the rules otherwise prevent. The component is
    // detached first and then deleted with Object::DestroyObject, because DestroyObjectImmediate
    // refuses a transform unless forced.
    GameObject& Bare(const char* name)
    {
        GameObject& gameObject = MakeObject(name);
        Component* transform = gameObject.GetTransformComponent();
        gameObject.RemoveComponentAtIndex(0);
        Object::DestroyObject(transform);
        return gameObject;
    }
};

TEST_F(ComponentRulesTest, TablesExpandRulesToDerivedClasses)
{
    const int transform = ClassID(Transform);
    EXPECT_EQ(ToIds(FindRequiredComponents(ClassID(BoxCollider))), Ids{transform});
    // The sets name base classes such as Collider2D and not each class below them, so whoever uses
    // a set has to test by derivation, not by equal ids.
    EXPECT_EQ(ToIds(FindConflictingComponents(ClassID(BoxCollider))),
              (Ids{ClassID(Rigidbody2D), ClassID(Collider2D), ClassID(Joint2D)}));
    EXPECT_EQ(ToIds(FindConflictingComponents(ClassID(EdgeCollider2D))),
              (Ids{ClassID(Rigidbody), ClassID(Collider), ClassID(Joint), ClassID(ConstantForce)}));
    EXPECT_EQ(ToIds(FindRequiredComponents(ClassID(SkinnedMeshRenderer))), Ids{transform});
    EXPECT_EQ(ToIds(FindConflictingComponents(ClassID(MeshRenderer))), Ids{ClassID(SpriteRenderer)});
    // MeshRenderer's conflict with SpriteRenderer is its own and does not extend to
    // SkinnedMeshRenderer.
    EXPECT_TRUE(FindConflictingComponents(ClassID(SkinnedMeshRenderer)).empty());
    EXPECT_EQ(ToIds(FindRequiredComponents(ClassID(TextMesh))), (Ids{transform, ClassID(MeshRenderer)}));
    EXPECT_TRUE(FindRequiredComponents(transform).empty());
    EXPECT_EQ(ToIds(FindRequiredComponents(ClassID(HingeJoint))), Ids{ClassID(Rigidbody)});
    EXPECT_TRUE(IsClassAllowedMultiple(ClassID(BoxCollider)));
    // Permission to appear twice belongs to the concrete collider; the base class Collider does
    // not have it.
    EXPECT_FALSE(IsClassAllowedMultiple(ClassID(Collider)));
    EXPECT_FALSE(IsClassAllowedMultiple(ClassID(Rigidbody)));
    EXPECT_TRUE(IsClassAllowedMultiple(ClassID(WheelJoint2D)));
    EXPECT_TRUE(FindRequiredComponents(ClassID(Skybox)).empty());
}

TEST_F(ComponentRulesTest, RequirementsArePlannedBeforeTheRequestedComponent)
{
    GameObject& withTransform = MakeObject("Hinge");
    // The transform is already there and is left out of the plan; the missing Rigidbody comes
    // before the joint that needs it.
    EXPECT_EQ(Plan(withTransform, ClassID(HingeJoint)), (Ids{ClassID(Rigidbody), ClassID(HingeJoint)}));
    EXPECT_EQ(Plan(withTransform, ClassID(MeshRenderer)), Ids{ClassID(MeshRenderer)});

    GameObject& bare = Bare("Bare");
    // With nothing present, the whole chain is planned, each class once and each after what it
    // requires.
    EXPECT_EQ(Plan(bare, ClassID(TextMesh)), (Ids{ClassID(Transform), ClassID(MeshRenderer), ClassID(TextMesh)}));
}

TEST_F(ComponentRulesTest, RefusalTexts)
{
    GameObject& g = MakeObject("Crate");
    AddRecorder(g, "box", ClassID(BoxCollider));
    AddRecorder(g, "body", ClassID(Rigidbody));
    // One case per kind of refusal: conflict, duplicate, abstract class, not a component, and a
    // requirement that several classes could meet, where the user must choose.
    struct Case
    {
        int classID;
        const char* text;
    } cases[] = {
        {ClassID(BoxCollider2D), "Can't add component 'BoxCollider2D' to Crate because it conflicts with the existing "
                                 "'BoxCollider' derived component!"},
        {ClassID(Rigidbody), "Can't add component 'Rigidbody' to Crate because such a component is already added to "
                             "the game object!"},
        {ClassID(Renderer), "Cannot add component of type 'Renderer' because it is abstract. Add component of type "
                            "that is derived from 'Renderer' instead."},
        {ClassID(Material), "Can't add component because 'Material' is not derived from Component."},
        {ClassID(AudioLowPassFilter), "Adding component failed. Add required component of type 'AudioListener' or "
                                      "'AudioSource' to the game object 'Crate' first."},
    };
    for (const Case& c : cases)
    {
        EngineString error;
        EXPECT_EQ(AddComponent(g, c.classID, nullptr, &error), nullptr);
        EXPECT_EQ(error, c.text);
    }
    // The transform and the two recorders: a refused request must not leave part of its work on
    // the game object.
    EXPECT_EQ(g.GetComponentCount(), 3);
    // A second BoxCollider is allowed; it cannot be produced here (the class has no factory yet).
    EngineString error;
    // Planning passes and producing fails, which shows that the rules and the factory are separate
    // steps with their own messages.
    EXPECT_EQ(Plan(g, ClassID(BoxCollider), &error), Ids{ClassID(BoxCollider)});
    EXPECT_EQ(AddComponent(g, ClassID(BoxCollider), nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component because the component 'BoxCollider' can't be produced.");

    // A 2D joint where a 3D joint exists.
    GameObject& joint = MakeObject("Joint");
    AddRecorder(joint, "hinge", ClassID(HingeJoint));
    // The existing component is a HingeJoint, while the rule speaks of the base class; the text
    // names the actual class found.
    EXPECT_EQ(Plan(joint, ClassID(HingeJoint2D), &error), Ids{});
    EXPECT_EQ(error, "Can't add component 'HingeJoint2D' to Joint because it conflicts with the existing "
                     "'HingeJoint' derived component!");
}

TEST_F(ComponentRulesTest, AddingByNameAndCreatingGameObjects)
{
    GameObject& g = MakeObject("Named");
    // The namespace prefix is dropped before the lookup, so both spellings reach the same class
    // and the messages show the bare name.
    for (const char* name : {"Transform", "ZanthEngine.Transform"})
    {
        EngineString error;
        EXPECT_EQ(AddComponentByName(g, name, &error), nullptr);
        EXPECT_EQ(error, "Can't add component 'Transform' to Named because such a component is already added to the "
                         "game object!");
    }
    EngineString error;
    EXPECT_EQ(AddComponentByName(g, "ZanthEngine.NoSuchThing", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'NoSuchThing' doesn't exist!");
    EXPECT_EQ(AddComponentByName(g, "Material", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'Material' is not derived from Component.");

    GameObject& made = CreateGameObjectWithName(nullptr);
    // Not made by MakeObject, so the test enters it in the fixture's list itself.
    m_Made.push_back(made.GetInstanceID());
    EXPECT_STREQ(made.GetName(), "New Game Object");
    ASSERT_EQ(made.GetComponentCount(), 1);
    EXPECT_EQ(made.GetComponentClassIDAtIndex(0), ClassID(Transform));
    EXPECT_TRUE(made.IsActive());
    EXPECT_EQ(made.GetTransform().GetLocalScale(), Vector3f::one);

    LogCapture capture;
    // The component names are a variable argument list that must end with nullptr. The second
    // Transform is refused and logged, but the game object is still returned with the first.
    GameObject& partial = CreateGameObject("Partial", "Transform", "Transform", nullptr);
    m_Made.push_back(partial.GetInstanceID());
    EXPECT_EQ(partial.GetComponentCount(), 1);
    EXPECT_TRUE(capture.Contains("because such a component is already added"));
}

TEST_F(ComponentRulesTest, AddingATransformToABareObjectRestoresIt)
{
    GameObject& bare = Bare("Bare");
    bare.Activate();
    EngineString error;
    Component* added = AddComponent(bare, ClassID(Transform), nullptr, &error);
    ASSERT_NE(added, nullptr) << error;
    EXPECT_EQ(bare.GetComponentIndex(added), 0);
    EXPECT_EQ(added->GetGameObjectPtr(), &bare);
}

TEST_F(ComponentRulesTest, DestroyRefusals)
{
    GameObject& g = MakeObject("Main Camera");
    g.Activate();
    LogCapture capture;

    // Without the force argument a transform can't be removed. The refusal goes to the log and the
    // component stays.
    DestroyObjectImmediate(g.GetTransformComponent());
    EXPECT_TRUE(capture.Contains("Can't destroy Transform component of 'Main Camera'. If you want to destroy the game "
                                 "object, please call 'Destroy' on the game object instead. Destroying the transform "
                                 "component is not allowed."));
    EXPECT_NE(g.GetTransformComponent(), nullptr);

    SceneRecorder& body = AddRecorder(g, "body", ClassID(Rigidbody));
    AddRecorder(g, "hinge", ClassID(HingeJoint));
    // HingeJoint requires a Rigidbody and this is the only one, so removing it would break the
    // joint's requirement.
    DestroyObjectImmediate(&body);
    EXPECT_TRUE(capture.Contains("Can't remove Rigidbody because HingeJoint depends on it"));
    EXPECT_EQ(g.GetComponentIndex(&body), 1);

    SetDisableImmediateDestruction(true);
    // Force overrides the transform and dependency rules but not this switch.
    DestroyObjectImmediate(&body, true);
    EXPECT_TRUE(capture.Contains("Destroying components immediately is not permitted during physics trigger/contact, "
                                 "animation event callbacks or OnValidate. You must use Destroy instead."));
    DestroyObjectImmediate(&g);
    EXPECT_TRUE(capture.Contains("Destroying GameObjects immediately is not permitted during physics "
                                 "trigger/contact, animation event callbacks or OnValidate. You must use Destroy "
                                 "instead."));
    // The switch is set through a free function and belongs to no object here, so leaving it on
    // would carry the ban into later tests.
    SetDisableImmediateDestruction(false);

    // With a second body the first may go: it leaves its lists with mode 2 before destruction.
    AddRecorder(g, "body2", ClassID(Rigidbody));
    SceneLog().clear();
    // body2 now meets the joint's requirement, so the same call that was refused above goes
    // through. Transform, hinge and body2 are the 3 that remain.
    DestroyObjectImmediate(&body);
    EXPECT_EQ(SceneLog(), (Log{"deactivate:body:2", "destroy:body", "deleted:body"}));
    EXPECT_EQ(g.GetComponentCount(), 3);

    // The transform goes with force; the game object then has none.
    DestroyObjectImmediate(g.GetTransformComponent(), true);
    EXPECT_EQ(g.GetTransformComponent(), nullptr);
}

TEST_F(ComponentRulesTest, ForcedTransformDestructionLeavesNoDanglingLinks)
{
    GameObject& father = MakeObject("father");
    GameObject& middle = MakeChild(father, "middle");
    GameObject& child = MakeChild(middle, "child");
    middle.GetTransform().SetLocalPosition(Vector3f(0, 3, 0));
    child.GetTransform().SetLocalPosition(Vector3f(1, 0, 0));
    // (0,3,0) + (1,0,0) gives (1,3,0), saved before the middle transform disappears.
    Vector3f world = child.GetTransform().GetPosition();

    DestroyObjectImmediate(middle.GetTransformComponent(), true);
    EXPECT_EQ(middle.GetTransformComponent(), nullptr);
    // Both directions have to be unlinked: the father drops its child entry, and the child loses
    // its parent pointer. The child becomes a root and does not move up to the father.
    EXPECT_EQ(father.GetTransform().GetChildCount(), 0);
    EXPECT_EQ(child.GetTransform().GetParent(), nullptr);
    // Its local position has to take in what the lost parent contributed, or the child would jump
    // to (1,0,0).
    EXPECT_EQ(child.GetTransform().GetPosition(), world);
}

TEST_F(ComponentRulesTest, FindersWalkTheHierarchy)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeChild(root, "child");
    GameObject& hidden = MakeChild(child, "hidden", false);
    SceneRecorder& rootBody = AddRecorder(root, "root.body", ClassID(Rigidbody));
    SceneRecorder& childPlain = AddRecorder(child, "child.plain");
    SceneRecorder& hiddenPlain = AddRecorder(hidden, "hidden.plain");
    SceneRecorder& camera = AddRecorder(child, "camera", ClassID(Camera));
    root.Activate();

    // The search climbs two levels, from hidden through child to root.
    EXPECT_EQ(FindComponentInParents(hidden, ClassID(Rigidbody)), &rootBody);
    EXPECT_EQ(FindComponentInParents(root, ClassID(Camera)), nullptr);
    DynamicArray<Component*> found(kMemTempAlloc);
    CollectComponentsInChildren(root, false, CLASS_SceneRecorder, found);
    // The inactive game object is skipped, and the recorders added as Rigidbody and Camera do not
    // match, since the search goes by class id and not by C++ type.
    EXPECT_EQ(std::vector<Component*>(found.begin(), found.end()), std::vector<Component*>{&childPlain});
    found.clear();
    CollectComponentsInChildren(root, true, ClassID(Behaviour), found);
    // Behaviour is a base of SceneRecorder and Camera but not of Rigidbody, so root.body is
    // missing. A game object's components come in their own order, before those of its children.
    EXPECT_EQ(std::vector<Component*>(found.begin(), found.end()),
              (std::vector<Component*>{&childPlain, &camera, &hiddenPlain}));
    found.clear();
    CollectComponentsOfExactClassInChildren(root, CLASS_SceneRecorder, found);
    // Takes no flag for inactive objects and includes them: child.plain and hidden.plain.
    EXPECT_EQ(found.size(), 2u);

    child.SetTag(5);
    EXPECT_EQ(FindMainCamera(), &camera);
    // The tag stays the same, so the null result below is due to the camera being disabled.
    camera.SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), nullptr);

    SceneLog().clear();
    MessageData data;
    SendMessageToEveryone(kOnLayersChanged, data);
    EXPECT_EQ(SceneLog(), Log{"layers:child.plain"}); // the inactive game object hears nothing
}

TEST_F(ComponentRulesTest, DestroyingAHierarchyGoesChildrenFirstAndTheGameObjectLast)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeChild(root, "child");
    GameObject& grand = MakeChild(child, "grand");
    GameObject& sibling = MakeChild(root, "sibling");
    root.Activate();
    AddRecorder(root, "root.r");
    AddRecorder(child, "child.r");
    AddRecorder(grand, "grand.r");
    AddRecorder(sibling, "sibling.r");
    // Copied up front, because the references are invalid once the hierarchy is destroyed.
    InstanceID ids[] = {root.GetInstanceID(), child.GetInstanceID(), grand.GetInstanceID(), sibling.GetInstanceID()};
    SceneLog().clear();

    DestroyObjectImmediate(&root);
    // Three passes over the whole hierarchy, each finished before the next starts. Deactivation
    // goes children first, the destroy notice goes parent first, and deletion goes children first
    // again, so a component's memory goes only after all of them have had their notice.
    Log expected = {"deactivate:grand.r:3", "deactivate:child.r:3", "deactivate:sibling.r:3", "deactivate:root.r:3",
                    "destroy:root.r",       "destroy:child.r",      "destroy:grand.r",        "destroy:sibling.r",
                    "deleted:grand.r",      "deleted:child.r",      "deleted:sibling.r",      "deleted:root.r"};
    EXPECT_EQ(SceneLog(), expected);
    for (InstanceID id : ids)
        EXPECT_EQ(Object::IDToPointerNoLock(id), nullptr);
}

TEST_F(ComponentRulesTest, DestroyingTwiceAndDuringActivationIsRefused)
{
    GameObject& root = MakeObject("root");
    SceneRecorder& recorder = AddRecorder(root, "r");
    // Runs inside root.Deactivate, so the destroy call arrives while the game object is changing
    // state. Going through would delete the list that Deactivate is still working on.
    recorder.onDeactivate = [](SceneRecorder& self) { DestroyObjectImmediate(&self.GetGameObject()); };
    root.Activate();
    LogCapture capture;
    root.Deactivate(0);
    EXPECT_TRUE(capture.Contains("Cannot destroy GameObject while it is being activated or deactivated."));
    recorder.onDeactivate = [](SceneRecorder& self) { DestroyObjectImmediate(&self); };
    // The object must be active again, or the second Deactivate would not reach the new callback.
    root.Activate();
    root.Deactivate(0);
    EXPECT_TRUE(capture.Contains("Cannot destroy Component while GameObject is being activated or deactivated."));
    EXPECT_EQ(root.GetComponentIndex(&recorder), 1);
    // Cleared so that a later deactivation of this object does not try to destroy the component
    // from inside the callback again.
    recorder.onDeactivate = nullptr;
}
} // namespace
