/*
 * Checks component queries and message delivery on native game objects that carry managed test
 * scripts. Queries take a managed type and return script instances or wrappers, as one object, an
 * array or a filled list. Messages go out by name or as built-in messages with typed data; scripts
 * write what they received to the shared script log, while failures go to the console that
 * LogCapture records. The log is cleared before a step whose exact content is compared, since
 * entries of earlier steps would otherwise count.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ScriptBehaviours/ComponentQueries.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"

namespace
{
typedef std::vector<std::string> Log;
// Elements are plain objects, so a list can be filled with arbitrary entries before a query
// overwrites them.
typedef System::Collections::Generic::List<System::Object*> ObjectList;

class QueryTest : public ::testing::Test
{
protected:
    ScriptWorld world;
    static System::Type* TypeOf(Script::Class* klass) { return Script::TypeOf(klass); }
};

// A script is found by its own class, its script base class and the engine classes above it. An
// unrelated class gives null, and a null type raises.
TEST_F(QueryTest, GetComponentFindsScriptsByTheirBaseClassAndEngineClassesByDerivation)
{
    GameObject& object = world.MakeObject("q", Script::ClassOf<Tests::DerivedScript>(), false);
    ScriptBehaviour* behaviour = object.QueryComponent<ScriptBehaviour>();
    ScriptingObjectPtr instance = behaviour->GetInstance();
    EXPECT_EQ(GetComponentByType(object, TypeOf(Script::ClassOf<Tests::BaseScript>())), instance)
        << "inactive objects are searched too";
    EXPECT_EQ(GetComponentByType(object, TypeOf(Script::ClassOf<ZanthEngine::Behaviour>())), instance);
    EXPECT_EQ(GetComponentByType(object, TypeOf(Script::ClassOf<Tests::LifeCycle>())), nullptr);
    EXPECT_THROW(GetComponentByType(object, nullptr), System::Exception*);

    // Behind the first script another of its base class: the first match in component order wins.
    world.AddScript(object, Script::ClassOf<Tests::BaseScript>());
    // The new script matches BaseScript exactly, yet the derived one added earlier still wins:
    // order counts, not closeness of the match.
    EXPECT_EQ(GetComponentByType(object, TypeOf(Script::ClassOf<Tests::BaseScript>())), instance);
    EXPECT_EQ(GetComponentByType(object, TypeOf(Script::ClassOf<Tests::DerivedScript>())), instance);
    // The Transform comes before the scripts and is a Component too, so it is the first match.
    EXPECT_EQ(GetComponentByType(object, TypeOf(Script::ClassOf<ZanthEngine::Component>())),
              ObjectToScriptingObject(&object.GetTransform()));
}

// The objects form a chain root, child, hidden, the last one inactive, with one matching script on
// each.
TEST_F(QueryTest, ComponentListsWalkChildrenOrParentsAndSkipInactiveObjectsWhenAsked)
{
    GameObject& root = world.MakeObject("root", Script::ClassOf<Tests::BaseScript>());
    GameObject& child = world.MakeObject("child", Script::ClassOf<Tests::DerivedScript>());
    GameObject& hidden = world.MakeObject("hidden", Script::ClassOf<Tests::DerivedScript>(), false);
    child.GetTransform().SetParent(&root.GetTransform());
    hidden.GetTransform().SetParent(&child.GetTransform());
    System::Type* base = TypeOf(Script::ClassOf<Tests::BaseScript>());
    // Copies the array's elements into a vector, so that content and order can be compared in one
    // expectation.
    auto idsOf = [](System::Array* array) {
        std::vector<ScriptingObjectPtr> out;
        for (int i = 0; i < array->get_Length(); ++i)
            out.push_back(array->Elements<ScriptingObjectPtr>()[i]);
        return out;
    };
    ScriptingObjectPtr r = root.QueryComponent<ScriptBehaviour>()->GetInstance();
    ScriptingObjectPtr c = child.QueryComponent<ScriptBehaviour>()->GetInstance();
    ScriptingObjectPtr h = hidden.QueryComponent<ScriptBehaviour>()->GetInstance();
    // The last flag turns the walk from children to parents, and the one before it lets inactive
    // objects in. Downwards the order is root, child, hidden; upwards from hidden it is reversed.
    EXPECT_EQ(idsOf(GetComponentsByType(root, base, true, true, true, false)), (std::vector<ScriptingObjectPtr>{r, c, h}));
    EXPECT_EQ(idsOf(GetComponentsByType(root, base, true, true, false, false)), (std::vector<ScriptingObjectPtr>{r, c}));
    EXPECT_EQ(idsOf(GetComponentsByType(hidden, base, true, true, true, true)), (std::vector<ScriptingObjectPtr>{h, c, r}));
    // The object asked is itself inactive, so nothing matches. The result is an empty array, not
    // null.
    EXPECT_EQ(GetComponentsByType(hidden, base, true, false, false, false)->get_Length(), 0);
    System::Array* asComponents = GetComponentsByType(root, base, false, false, true, false);
    // With the first flag false the array is typed as Component instead of the class searched for.
    EXPECT_EQ(asComponents->klass->elementClass, Script::ClassOf<ZanthEngine::Component>());

    // A list whose item array is long enough keeps it and has the surplus cleared.
    ObjectList* list = Script::New<ObjectList>();
    list->Ctor(4);
    System::Array* items = list->_items;
    // Fills all four slots with the list itself, so that slots that are not cleared can be
    // recognised.
    for (int i = 0; i < 4; ++i)
        list->Add(list);
    GetComponentsForList(root, base, base, true, false, false, list);
    EXPECT_EQ(list->_items, items);
    // Root and child match while the inactive object is left out. The count drops from 4 to 2, and
    // slots 2 and 3 must be null so that they do not keep old objects reachable.
    EXPECT_EQ(list->get_Count(), 2);
    EXPECT_EQ(items->Elements<ScriptingObjectPtr>()[1], c);
    EXPECT_EQ(items->Elements<ScriptingObjectPtr>()[2], nullptr);
    EXPECT_EQ(items->Elements<ScriptingObjectPtr>()[3], nullptr);
    EXPECT_THROW(GetComponentsForList(root, base, base, true, false, false, nullptr), System::Exception*);
}

// The flag is driven as a float: 0.0005 switches the behaviour off and -0.5 switches it on, so a
// negative value counts as enabled too.
TEST_F(QueryTest, TheEnabledFlagBindingEnablesAboveAThousandth)
{
    GameObject& object = world.MakeObject("bound", Script::ClassOf<Tests::LifeCycle>());
    ScriptBehaviour& behaviour = *object.QueryComponent<ScriptBehaviour>();
    ScriptBehaviourBindingSetValue(behaviour, 0.0005f);
    EXPECT_FALSE(behaviour.GetEnabled());
    EXPECT_EQ(ScriptBehaviourBindingGetValue(behaviour), 0.0f);
    ScriptBehaviourBindingSetValue(behaviour, -0.5f);
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_TRUE(ScriptBehaviourBindingGenerate("m_Enabled", false));
    EXPECT_FALSE(ScriptBehaviourBindingGenerate("m_Enabled", true));
}

// The return value says whether a receiver was found, not whether the call succeeded.
TEST_F(QueryTest, SendMessageConvertsItsArgumentAndSkipsInactiveReceivers)
{
    LogCapture capture;
    GameObject& object = world.MakeObject("m", Script::ClassOf<Tests::Receiver>());
    ScriptLog().clear();
    float value = 2.75f;
    EXPECT_TRUE(SendScriptingMessage(object, "Take", Script::Box(value)));
    int32_t whole = 7;
    EXPECT_TRUE(SendScriptingMessage(object, "Take", Script::Box(whole)));
    // Truncation goes towards zero, so -3.9 becomes -3 and not -4. The earlier 2.75 becomes 2.
    EXPECT_TRUE(SendScriptingMessage(object, "Take", Script::Box(double(-3.9))));
    EXPECT_FALSE(SendScriptingMessage(object, "Missing", nullptr));
    EXPECT_EQ(ScriptLog(), (Log{"m:Take 2", "m:Take 7", "m:Take -3"})) << "a float to an int parameter truncates";
    EXPECT_EQ(capture.Count(), 0u);

    // The method exists but needs two arguments. The send still returns true, and the failure is
    // reported on the console.
    EXPECT_TRUE(SendScriptingMessage(object, "TwoArguments", Script::Box(whole)));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "Failed to call function TwoArguments of class Receiver\nCalling function "
                                            "TwoArguments with 1 parameter but the function requires 2.");

    object.SetActive(false);
    ScriptLog().clear();
    EXPECT_FALSE(SendScriptingMessage(object, "Take", Script::Box(whole)));
    EXPECT_TRUE(ScriptLog().empty());
}

// Covers the repeat timing, a method that cannot be called without an argument, a rate that is too
// small, and a rate of 0.
TEST_F(QueryTest, InvokeRepeatingCallsByNameOnItsRateAndRefusesABadRate)
{
    GameObject& object = world.MakeObject("rep", Script::ClassOf<Tests::Receiver>());
    auto* script = reinterpret_cast<Tests::Receiver*>(object.QueryComponent<ScriptBehaviour>()->GetInstance());
    script->InvokeRepeating("Tick", 0.03f, 0.04f);
    script->InvokeRepeating("Take", 0.0f, 0.02f); // takes a parameter: never called
    for (int i = 0; i < 6; ++i)
        world.Frame();
    Log ticks = ScriptLogOf("rep:Tick");
    // Calls fall due at 0.03, 0.07 and 0.11. The next one, at 0.15, lies beyond the six frames.
    EXPECT_EQ(std::count(ticks.begin(), ticks.end(), "rep:Tick"), 3);
    EXPECT_EQ(ScriptLogOf("rep:Take").size(), 6u) << "only frame markers";
    // Ends the repeating calls, which would otherwise add ticks to the count for the rate of 0.
    script->CancelInvoke();
    // A tiny positive rate is refused with an exception, whereas exactly 0 is accepted and means a
    // single call.
    EXPECT_THROW(script->InvokeRepeating("Tick", 0.0f, 0.000001f), System::Exception*);
    ScriptLog().clear();
    script->InvokeRepeating("Tick", 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
        world.Frame();
    // Three frame markers and one tick make four entries.
    EXPECT_EQ(ScriptLogOf("rep:Tick").size(), 4u) << "a rate of 0 calls once";
}

// Turns non-null collision data into a plain object, so that a script receives a parameter without
// a real collision.
class StandInCollisions : public ICollisionScripting
{
public:
    System::Object* ConvertCollisionToScripting(void* data) override
    {
        return data != nullptr ? Script::New<Tests::PlainObject>() : nullptr;
    }
};

// Sends two built-in messages to a disabled script, then checks the parameter type of a third on
// the enabled one.
TEST_F(QueryTest, BuiltInMessagesReachDisabledBehavioursOnlyWhenTheirOptionsAllow)
{
    LogCapture capture;
    StandInCollisions collisions;
    // Keeps the implementation that was installed, as it is global and must be put back at the
    // end.
    ICollisionScripting& installed = GetICollisionScripting();
    SetICollisionScripting(&collisions);
    GameObject& object = world.MakeObject("msg", Script::ClassOf<Tests::MessageScript>());
    ScriptBehaviour* behaviour = object.QueryComponent<ScriptBehaviour>();
    EXPECT_EQ(behaviour->CalculateSupportedMessages(), 0x2u | 0x10u) << "OnCollisionExit without OnCollisionStay";
    behaviour->SetEnabled(false);
    ScriptLog().clear();
    MessageData collision;
    collision.SetObject(&object, kMessageParamCollision);
    object.SendMessageAny(kOnCollisionExit, collision);
    MessageData none;
    object.SendMessageAny(kOnWillRenderObject, none);
    // While disabled, the script gets the collision message but not OnWillRenderObject.
    EXPECT_EQ(ScriptLog(), (Log{"msg:OnCollisionExit with collision"}));

    behaviour->SetEnabled(true);
    ScriptLog().clear();
    MessageData hit;
    hit.type = kMessageParamScriptObject;
    hit.scriptObject = Script::New<Tests::PlainObject>();
    object.SendMessageAny(kOnControllerColliderHit, hit);
    // The same message now carries the script itself, which is not the parameter class the method
    // expects. The call is dropped with a console entry, so the log holds a single hit.
    hit.scriptObject = reinterpret_cast<System::Object*>(behaviour->GetInstance());
    object.SendMessageAny(kOnControllerColliderHit, hit);
    EXPECT_EQ(ScriptLog(), (Log{"msg:hit"}));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entries()[0].message,
              "OnControllerColliderHit couldn't be called because the expected parameter PlainObject doesn't match "
              "MessageScript.");
    SetICollisionScripting(&installed);
}
// A message that reached nobody on an object reaches what takes it later: a script changed to one
// that takes it, a class's handler switched back on, a script added.
TEST_F(QueryTest, AMessageThatReachedNobodyReachesWhatTakesItLater)
{
    MessageData none;
    // Clears the log, sends once and returns the entries, so each result belongs to its own send.
    auto send = [&none](GameObject& object) {
        ScriptLog().clear();
        object.SendMessageAny(kOnWillRenderObject, none);
        return ScriptLog();
    };
    GameObject& object = world.MakeObject("later", Script::ClassOf<Tests::LifeCycle>());
    EXPECT_EQ(send(object), Log{});
    // The repeat covers a send made after the object is already known to have no receiver. That
    // knowledge must not outlast the class change that follows.
    EXPECT_EQ(send(object), Log{});
    object.QueryComponent<ScriptBehaviour>()->SetScriptClass(Script::ClassOf<Tests::MessageScript>(), nullptr);
    EXPECT_EQ(send(object), (Log{"later:OnWillRenderObject"}));

    MessageHandler& handler = GetMessageHandler();
    // The bit belongs to the class and the message, not to this object, so it is switched back on
    // before the test goes on.
    handler.SetMessageCallbackBit(ClassID(ScriptBehaviour), kOnWillRenderObject.messageID, false);
    EXPECT_EQ(send(object), Log{});
    handler.SetMessageCallbackBit(ClassID(ScriptBehaviour), kOnWillRenderObject.messageID, true);
    EXPECT_EQ(send(object), (Log{"later:OnWillRenderObject"}));

    GameObject& added = world.MakeObject("added", Script::ClassOf<Tests::LifeCycle>());
    EXPECT_EQ(send(added), Log{});
    // The first script still does not take the message, so the entry can come only from the added
    // one.
    world.AddScript(added, Script::ClassOf<Tests::MessageScript>());
    EXPECT_EQ(send(added), (Log{"added:OnWillRenderObject"}));
}
} // namespace
