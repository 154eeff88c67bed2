/*
 * Exercises the script-side object API against the native objects behind it: construction,
 * component lookup, destruction, cloning, searching, layers and the binding between a managed
 * wrapper and its native object. Inside this namespace an unqualified GameObject or Transform is
 * the managed wrapper, while a leading :: names the native class; the ScriptingObject functions
 * lead from one to the other. The tests share a fixture that keeps a script world alive and
 * destroys, by instance ID, whatever a test has registered. Expected managed exceptions are turned
 * into text and compared as strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/EngineObjects.h"

// Inside the engine API's namespace: its names win over the engine's own.
namespace ZanthEngine
{
namespace
{
typedef std::vector<std::string> Log;

// "Class: message" of the managed exception the call raises, "" when it raises none.
template<class F>
std::string Raised(F call)
{
    // Managed exceptions are thrown as pointers, so they are caught as such. The class name comes
    // without its namespace, and an empty message leaves the separator standing, as in
    // "NullReferenceException: ".
    try
    {
        call();
    }
    catch (System::Exception* exception)
    {
        return std::string(exception->klass->name) + ": " + Script::ToUTF8(exception->get_Message()).c_str();
    }
    return "";
}

// Makes a managed string from a C literal, for calls that take System::String.
System::String* S(const char* text)
{
    return Script::NewString(text);
}

// Owns the script world and the list of objects to remove afterwards. googletest runs TearDown()
// before the members are destroyed, so the world still exists while the objects go.
class ObjectApiTest : public ::testing::Test
{
protected:
    ScriptWorld world;

    // Makes a game object and registers it for removal. Objects that a test obtains in another
    // way, such as clones, have to be added to m_Made by hand.
    GameObject* Made(const char* name)
    {
        GameObject* gameObject = GameObject::New(name);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    void TearDown() override
    {
        // Each ID is looked up just before its use, so an object that the test or an earlier turn
        // of this loop destroyed gives null and is skipped.
        for (int id : m_Made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    // Holds instance IDs and not pointers, because tests destroy some of these objects themselves
    // and a stored pointer would then dangle.
    std::vector<int> m_Made;
};

// Covers the default constructor, the one with a name and component types, and the latter with a
// null array.
TEST_F(ObjectApiTest, ConstructedGameObjectsAreNamedBoundAndGetTheirComponentsInOrder)
{
    GameObject* plain = Script::New<GameObject>();
    plain->Ctor();
    m_Made.push_back(plain->GetInstanceID());
    EXPECT_EQ(Script::ToUTF8(plain->get_name()), "New Game Object");
    ASSERT_NE(plain->get_transform(), nullptr);
    // Goes from wrapper to native object and back. Getting the same pointer shows that
    // construction bound this wrapper and that no second one is made on the way.
    EXPECT_EQ(ObjectToScriptingObject(ScriptingObjectToObject(plain)), plain) << "the constructed wrapper is the one";

    System::Array* types = Script::NewArray(Script::ClassOf<System::Type>(), 2);
    types->Elements<System::Type*>()[0] = Script::TypeOf<Tests::BaseScript>();
    types->Elements<System::Type*>()[1] = Script::TypeOf<Tests::LifeCycle>();
    GameObject* withScripts = Script::New<GameObject>();
    withScripts->Ctor(S("two"), types);
    m_Made.push_back(withScripts->GetInstanceID());
    ::GameObject& native = *ScriptingObjectTo<::GameObject>(withScripts);
    // Three components: the Transform at index 0, then the two scripts in the order of the type
    // array.
    ASSERT_EQ(native.GetComponentCount(), 3);
    EXPECT_EQ(ScriptingObjectGetClass(ObjectToScriptingObject(native.GetComponentPtrAtIndex(1))),
              Script::ClassOf<Tests::BaseScript>());
    EXPECT_EQ(ScriptingObjectGetClass(ObjectToScriptingObject(native.GetComponentPtrAtIndex(2))),
              Script::ClassOf<Tests::LifeCycle>());

    GameObject* refused = Script::New<GameObject>();
    // The constructor raises on the null array, but by then the native object exists. Its ID is
    // therefore registered after the failed call, or the object would outlive the test.
    EXPECT_EQ(Raised([&] { refused->Ctor(S("late"), nullptr); }), "NullReferenceException: ");
    m_Made.push_back(refused->GetInstanceID());
    EXPECT_TRUE(Object::op_Implicit(refused)) << "the game object exists before the array is read";
}

// A missing component is an ordinary null result; a null type or a component without a game object
// is an error that raises.
TEST_F(ObjectApiTest, GetComponentGivesNullOrRaisesAsTheReceiverAndTypeSay)
{
    GameObject* gameObject = Made("holder");
    EXPECT_EQ(gameObject->GetComponent<Tests::LifeCycle>(), nullptr);
    EXPECT_EQ(gameObject->GetComponent<Transform>(), gameObject->get_transform());
    // A Transform is no Behaviour, so this lookup finds nothing until a script is added. The same
    // call further down then returns that script, which shows that a lookup on a component
    // searches its whole game object.
    EXPECT_EQ(gameObject->get_transform()->GetComponent<Behaviour>(), nullptr);
    Tests::LifeCycle* script = gameObject->AddComponent<Tests::LifeCycle>();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(gameObject->get_transform()->GetComponent<Behaviour>(), script);
    EXPECT_EQ(Raised([&] { gameObject->get_transform()->GetComponent(nullptr); }), "ArgumentException: Type cannot be null.");

    // A component without a game object: its game object is null, everything else raises.
    ::Transform* loose = static_cast<::Transform*>(::Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    // No game object owns this transform, so it has to be registered for removal on its own.
    m_Made.push_back(loose->GetInstanceID());
    Transform* wrapper = reinterpret_cast<Transform*>(ObjectToScriptingObject(loose));
    EXPECT_EQ(wrapper->get_gameObject(), nullptr);
    EXPECT_EQ(Raised([&] { wrapper->get_transform(); }), "ZanthException: The component is not attached to any game object!");
    EXPECT_EQ(Raised([&] { wrapper->GetComponent<Transform>(); }),
              "ZanthException: The component is not attached to any game object!");
}

// Follows an object through Destroy: what changes at once, what waits for the frame, and what the
// wrapper still answers when its native object is gone.
TEST_F(ObjectApiTest, DestroyedObjectsEqualNullKeepTheirIdAndRaiseWithAnEmptyMessage)
{
    GameObject* gameObject = Made("doomed");
    Tests::LifeCycle* script = gameObject->AddComponent<Tests::LifeCycle>();
    GameObject* child = Made("child");
    Tests::LifeCycle* childScript = child->AddComponent<Tests::LifeCycle>();
    // The child is attached so that the effect of destroying the parent on the scripts below it
    // can be seen.
    child->get_transform()->SetParent(gameObject->get_transform());
    int32_t id = gameObject->GetInstanceID();

    Object::Destroy(gameObject);
    EXPECT_FALSE(script->get_enabled()) << "behaviours are switched off at once";
    EXPECT_FALSE(childScript->get_enabled()) << "and those of the direct children";
    EXPECT_TRUE(Object::op_Implicit(gameObject)) << "the destruction waits for the delayed calls";
    // Running a frame carries out the delayed calls, among them the destruction requested above.
    world.Frame();
    EXPECT_TRUE(Object::op_Equality(gameObject, nullptr));
    EXPECT_FALSE(Object::op_Implicit(gameObject));
    EXPECT_TRUE(gameObject->Equals(S("not an object"))) << "a dead object equals anything that is not one";
    // The ID was read while the object lived; the wrapper still returns it after the native side
    // is gone, whereas reading the name raises.
    EXPECT_EQ(gameObject->GetInstanceID(), id);
    EXPECT_EQ(Raised([&] { gameObject->get_name(); }), "NullReferenceException: ");
    EXPECT_EQ(Script::ToUTF8(gameObject->ToString()), "null");

    // A delayed destruction leaves the object and its behaviours alone until its time.
    GameObject* later = Made("later");
    Tests::LifeCycle* laterScript = later->AddComponent<Tests::LifeCycle>();
    // With a delay of 0.05 the object outlives the first frame. After four more, five in all, the
    // time has passed and it is gone.
    Object::Destroy(later, 0.05f);
    world.Frame();
    EXPECT_TRUE(Object::op_Implicit(later));
    EXPECT_TRUE(laterScript->get_enabled());
    for (int i = 0; i < 4; ++i)
        world.Frame();
    EXPECT_FALSE(Object::op_Implicit(later));

    // An object made with new by a script is bound to nothing.
    Object* unbound = Script::New<Object>();
    // Without a native object behind it, the wrapper compares equal to null and raises on access,
    // just as a destroyed one does.
    EXPECT_EQ(ScriptingObjectToObject(unbound), nullptr);
    EXPECT_TRUE(Object::op_Equality(unbound, nullptr));
    EXPECT_EQ(Raised([&] { unbound->set_name(S("x")); }), "NullReferenceException: ");
}

// Clones an object with a script and a child, once in place and once with a pose, then passes null
// to both overloads.
TEST_F(ObjectApiTest, InstantiateClonesTheHierarchyWithCloneNamesAndRefusesNull)
{
    GameObject* original = Made("Crate");
    original->AddComponent<Tests::LifeCycle>();
    Made("Lid")->get_transform()->SetParent(original->get_transform());
    GameObject* copy = Script::Cast<GameObject>(Object::Instantiate(original));
    ASSERT_NE(copy, nullptr);
    // Nothing registers a clone by itself, so each one is added for TearDown().
    m_Made.push_back(copy->GetInstanceID());
    EXPECT_EQ(Script::ToUTF8(copy->get_name()), "Crate(Clone)");
    EXPECT_NE(copy->GetComponent<Tests::LifeCycle>(), nullptr);
    ASSERT_EQ(copy->get_transform()->get_childCount(), 1);
    // The clone has a child of its own; sharing the child of the source would make these two
    // equal.
    EXPECT_NE(copy->get_transform()->GetChild(0), original->get_transform()->GetChild(0));

    // The quaternion is a quarter turn about the y axis: sin(45°) and cos(45°) are both about
    // 0.7071.
    GameObject* placed = Script::Cast<GameObject>(
        Object::Instantiate(original, Vector3(1, 2, 3), Quaternion(0, 0.70710677f, 0, 0.70710677f)));
    m_Made.push_back(placed->GetInstanceID());
    Vector3 at = placed->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    // The rotation is compared with a tolerance, as it may not come back bit for bit.
    EXPECT_NEAR(placed->get_transform()->get_rotation().y, 0.70710677f, 1e-5f);

    std::string plain = Raised([] { Object::Instantiate(nullptr); });
    std::string posed = Raised([] { Object::Instantiate(nullptr, Vector3(0, 0, 0), Quaternion(0, 0, 0, 1)); });
    // rfind with position 0 can match at the very start alone, so this tests for a prefix and
    // leaves the wording of the message open.
    EXPECT_EQ(plain.rfind("ArgumentException: ", 0), 0u);
    EXPECT_EQ(posed.rfind("ArgumentException: ", 0), 0u);
    EXPECT_NE(plain, posed) << "the two overloads say different things";
}

// References inside the cloned hierarchy must point at the clone's own objects, and references to
// anything else must stay as they are. This is checked for a typed list, a list of plain
// System::Object and an array.
TEST_F(ObjectApiTest, InstantiateRetargetsListsAndArraysOfReferencesToTheCopysOwnObjects)
{
    using System::Collections::Generic::List;
    GameObject* row = Made("Row");
    GameObject* outside = Made("Outside");
    // A, B and C become children 0, 1 and 2 of the row. The clone's children are later read by
    // these indices, so the order of creation matters.
    std::vector<GameObject*> cells;
    for (const char* name : {"A", "B", "C"})
    {
        cells.push_back(Made(name));
        cells.back()->get_transform()->SetParent(row->get_transform());
    }
    auto* script = Script::Cast<Tests::CellRow>(row->AddComponent(Script::TypeOf<Tests::CellRow>()));
    script->m_Cells = Script::New<List<Transform*>>();
    // The element type says nothing about engine objects, so retargeting here depends on what each
    // element actually is.
    script->m_Loose = Script::New<List<System::Object*>>();
    // Out of child order, with an outside reference among them.
    for (GameObject* each : {cells[2], cells[0], outside, cells[1]})
        script->m_Cells->Add(each->get_transform());
    for (GameObject* each : {cells[1], outside, cells[2]})
        script->m_Loose->Add(each);
    script->m_Marks = Script::NewArray(Script::ClassOf<GameObject>(), 3);
    // Index 1 is left unset on purpose, to see that a null element stays null in the clone.
    script->m_Marks->Elements<GameObject*>()[0] = cells[0];
    script->m_Marks->Elements<GameObject*>()[2] = outside;

    GameObject* copy = Script::Cast<GameObject>(Object::Instantiate(row));
    ASSERT_NE(copy, nullptr);
    m_Made.push_back(copy->GetInstanceID());
    auto* copied = copy->GetComponent<Tests::CellRow>();
    ASSERT_NE(copied, nullptr);
    Transform* root = copy->get_transform();
    // An assertion and not an expectation, since the GetChild calls below need all three children.
    ASSERT_EQ(root->get_childCount(), 3);
    Transform* a = root->GetChild(0);
    Transform* b = root->GetChild(1);
    Transform* c = root->GetChild(2);

    ASSERT_NE(copied->m_Cells, nullptr);
    ASSERT_NE(copied->m_Cells, script->m_Cells) << "the copy has a list of its own";
    ASSERT_EQ(copied->m_Cells->get_Count(), 4);
    // The source order was C, A, outside, B. The clone has to show c, a, outside, b: same
    // positions, with each inner reference swapped for its counterpart.
    EXPECT_EQ(copied->m_Cells->get_Item(0), c);
    EXPECT_EQ(copied->m_Cells->get_Item(1), a);
    EXPECT_EQ(copied->m_Cells->get_Item(2), outside->get_transform());
    EXPECT_EQ(copied->m_Cells->get_Item(3), b);

    ASSERT_NE(copied->m_Loose, nullptr);
    ASSERT_EQ(copied->m_Loose->get_Count(), 3);
    EXPECT_EQ(copied->m_Loose->get_Item(0), b->get_gameObject());
    // The outside object is not part of the clone, so the very same wrapper is expected.
    EXPECT_EQ(copied->m_Loose->get_Item(1), outside);
    EXPECT_EQ(copied->m_Loose->get_Item(2), c->get_gameObject());

    ASSERT_NE(copied->m_Marks, nullptr);
    ASSERT_EQ(copied->m_Marks->get_Length(), 3);
    EXPECT_EQ(copied->m_Marks->Elements<GameObject*>()[0], a->get_gameObject());
    EXPECT_EQ(copied->m_Marks->Elements<GameObject*>()[1], nullptr);
    EXPECT_EQ(copied->m_Marks->Elements<GameObject*>()[2], outside);

    // The original is left as it was.
    EXPECT_EQ(script->m_Cells->get_Item(0), cells[2]->get_transform());
    EXPECT_EQ(script->m_Loose->get_Item(0), cells[1]);
}

// Besides order and filtering, covers search by base class and the two refused types.
TEST_F(ObjectApiTest, FindObjectsOfTypeSortsByIdAndLeavesOutInactiveAndDontSaveObjects)
{
    // More wrappers than a stack buffer of 2000 bytes holds at one pointer each.
    std::vector<GameObject*> made;
    for (int i = 0; i < 300; ++i)
        made.push_back(Made("many"));
    made[10]->SetActive(false);
    ScriptingObjectToObject(made[20])->SetHideFlags(kDontSave);
    System::Array* found = Object::FindObjectsOfType(Script::TypeOf<GameObject>());
    ASSERT_NE(found, nullptr);
    // 300 made, less the inactive one and the one flagged kDontSave, leaves 298.
    EXPECT_EQ(found->get_Length(), 298);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < found->get_Length(); ++i)
        ids.push_back(found->Elements<GameObject*>()[i]->GetInstanceID());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), made[10]->GetInstanceID()), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), made[20]->GetInstanceID()), 0);
    // The search for a single object returns the one with the lowest ID, the first of the sorted
    // list.
    EXPECT_EQ(Object::FindObjectOfType(Script::TypeOf<GameObject>())->GetInstanceID(), ids.front());

    // Components of inactive game objects are left out; the element class is the type asked for.
    made[30]->AddComponent<Tests::DerivedScript>();
    made[10]->AddComponent<Tests::DerivedScript>();
    System::Array* scripts = Object::FindObjectsOfType(Script::TypeOf<Tests::BaseScript>());
    ASSERT_EQ(scripts->get_Length(), 1);
    EXPECT_EQ(scripts->klass->elementClass, Script::ClassOf<Tests::BaseScript>());

    // Opened after the valid searches, so that the entries counted below come from the two refused
    // ones.
    LogCapture capture;
    // A refused type gives null and a console message, unlike a search that raises or returns an
    // empty array.
    EXPECT_EQ(Object::FindObjectsOfType(nullptr), nullptr);
    EXPECT_EQ(Object::FindObjectsOfType(Script::TypeOf<Tests::PlainObject>()), nullptr);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entries()[0].message, "FindAllObjectsOfType: Invalid Type");
    EXPECT_EQ(capture.Entries()[1].message,
              "FindAllObjectsOfType: The type has to be derived from ZanthEngine.Object. Type is PlainObject.");
}

// Reads the list of kept objects directly, without loading a level.
TEST_F(ObjectApiTest, DontDestroyOnLoadKeepsTheObjectAndIgnoresNullOrDeadTargets)
{
    GameObject* kept = Made("kept");
    Object::DontDestroyOnLoad(kept);
    Object::DontDestroyOnLoad(nullptr);
    // Taken by reference, so later calls show up in it without fetching the list again.
    const DynamicArray<InstanceID>& list = GetLoadedLevelState().keptObjects;
    EXPECT_EQ(std::count(list.begin(), list.end(), kept->GetInstanceID()), 1);
    Object::DestroyImmediate(kept);
    // Measured after the destruction, so the comparison concerns just the second call, whose
    // target is already dead.
    size_t before = list.size();
    Object::DontDestroyOnLoad(kept);
    EXPECT_EQ(list.size(), before);
}

// Builds a mask from names, with one bit per layer number.
TEST_F(ObjectApiTest, LayerMaskGetMaskCountsLayerZeroAndSkipsUnknownNames)
{
    RegisterLayer(0, EngineString("Default"));
    RegisterLayer(9, EngineString("Walls"));
    System::Array* names = Script::NewArray(Script::ClassOf<System::String>(), 3);
    names->Elements<System::String*>()[0] = LayerMask::LayerToName(0);
    // An unknown name must add no bit and must not stop the names after it from counting.
    names->Elements<System::String*>()[1] = S("no such layer");
    names->Elements<System::String*>()[2] = S("Walls");
    int32_t ui = LayerMask::NameToLayer(S("Walls"));
    ASSERT_EQ(ui, 9);
    EXPECT_EQ(Script::ToUTF8(LayerMask::LayerToName(0)), "Default");
    // Layer 0 gives bit 1 and layer 9 gives 512, so the mask is 513.
    EXPECT_EQ(LayerMask::GetMask(names), int32_t(1 | (1u << ui)));
    // Converting an integer to a mask and back keeps every bit, including the sign.
    EXPECT_EQ(LayerMask::op_Implicit(LayerMask::op_Implicit(-5)), -5);
    LogCapture capture;
    // A mask of 32 bits has layers 0 to 31, so 32 is the first number out of range. It gives an
    // empty name and one console entry.
    EXPECT_EQ(Script::ToUTF8(LayerMask::LayerToName(32)), "");
    EXPECT_EQ(capture.Count(), 1u);
}

// The text is the object's name with the full class name in brackets. A script shows its own class
// and the name of the game object it sits on.
TEST_F(ObjectApiTest, ToStringNamesTheEngineClassOrTheScriptClass)
{
    GameObject* gameObject = Made("Hero");
    Tests::LifeCycle* script = gameObject->AddComponent<Tests::LifeCycle>();
    EXPECT_EQ(Script::ToUTF8(gameObject->ToString()), "Hero (ZanthEngine.GameObject)");
    EXPECT_EQ(Script::ToUTF8(script->ToString()), "Hero (Tests.LifeCycle)");
}

// ----- wrappers -------------------------------------------------------------------------------------

TEST_F(ObjectApiTest, OneWrapperStandsForAnObjectAlsoWhenTwoThreadsBindAtOnce)
{
    ::GameObject& native = CreateGameObject("bound", "Transform", nullptr);
    m_Made.push_back(native.GetInstanceID());
    ScriptingObjectPtr first = ObjectToScriptingObject(&native);
    // Asking again, by pointer or by instance ID, must give the wrapper of the first call and not
    // a new one.
    EXPECT_EQ(ObjectToScriptingObject(&native), first);
    EXPECT_EQ(InstanceIDToScriptingObject(native.GetInstanceID()), first);

    ::Transform& transform = native.GetTransform();
    // Two wrappers that are not bound yet compete for the same transform, one on each thread.
    ScriptingObjectPtr a = ScriptingObjectNew(Script::ClassOf<Transform>());
    ScriptingObjectPtr b = ScriptingObjectNew(Script::ClassOf<Transform>());
    ScriptingObjectPtr resultA = nullptr, resultB = nullptr;
    std::thread other([&] {
        // The new thread is attached to the script runtime before it touches managed objects and
        // detached before it ends.
        Script::Thread* thread = Script::AttachThread();
        resultB = ConnectScriptingWrapperToObject(b, &transform);
        Script::DetachThread(thread);
    });
    resultA = ConnectScriptingWrapperToObject(a, &transform);
    // resultB is written by the other thread, so it may be read only after the join.
    other.join();
    EXPECT_EQ(resultA, resultB);
    // Either thread may come first, so the test accepts both winners but demands that both calls
    // report the same one.
    EXPECT_TRUE(resultA == a || resultA == b);
    ScriptingObjectPtr loser = resultA == a ? b : a;
    // An instance ID of 0 means that the wrapper is bound to no object.
    EXPECT_EQ(ScriptingObjectGetInstanceID(loser), 0) << "the second wrapper stays unbound";
    EXPECT_EQ(ObjectToScriptingObject(&transform), resultA);

    // A script behaviour's wrapper is its script instance; without one it has none.
    ::ScriptBehaviour* bare = static_cast<::ScriptBehaviour*>(
        ::Object::Produce(ClassID(ScriptBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(bare->GetInstanceID());
    EXPECT_EQ(ObjectToScriptingObject(bare), nullptr);
}

// One conversion answers a wrong class with null, the other raises. The table then checks which
// native class ID stands for a managed class.
TEST_F(ObjectApiTest, ConversionsTestTheClassAndScriptClassesMapToScriptBehaviour)
{
    GameObject* gameObject = Made("typed");
    EXPECT_EQ(ScriptingObjectTo<::Transform>(gameObject), nullptr) << "a game object is no transform";
    EXPECT_EQ(Raised([&] { ScriptingObjectToTransformOrThrow(gameObject); }), "NullReferenceException: ");
    // This helper raises with the text "(null)", whereas the conversion above leaves the message
    // empty.
    EXPECT_EQ(Raised([] { ::RaiseIfNull<void>(nullptr); }), "NullReferenceException: (null)");

    struct Case
    {
        Script::Class* klass;
        int classID;
    };
    // Script classes and ScriptableObject types share the ScriptBehaviour ID, engine classes have
    // their own, and a class outside the engine hierarchy gives -1.
    for (const Case& c : {Case{Script::ClassOf<Tests::LifeCycle>(), ClassID(ScriptBehaviour)},
                          Case{Script::ClassOf<Tests::Settings>(), ClassID(ScriptBehaviour)},
                          Case{Script::ClassOf<ScriptableObject>(), ClassID(ScriptBehaviour)},
                          Case{Script::ClassOf<Transform>(), ClassID(Transform)},
                          Case{Script::ClassOf<Tests::AudioListener>(), ClassID(AudioListener)},
                          Case{Script::ClassOf<Tests::PlainObject>(), -1},
                          Case{Script::ClassOf<Object>(), ClassID(Object)}})
        EXPECT_EQ(GetClassIDForScriptingClass(c.klass), c.classID) << c.klass->name;
}
} // namespace
} // namespace ZanthEngine
