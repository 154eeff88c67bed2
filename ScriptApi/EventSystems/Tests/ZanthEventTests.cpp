/*
 * Runs events end to end and compares the lines that listener methods write to ScriptLog, such as
 * "one:int 7", in order. The fixture makes two listeners, "one" and "two", on game objects of
 * their own, and the name before the colon tells which one ran. Stored calls carry their target,
 * method name, mode and fixed argument, while listeners added by AddListener follow them. The
 * tests cover binding and skipping, the moment stored calls are turned into runnable ones, changes
 * and exceptions during an invocation, and argument checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/EventSystems/Tests/EventTestScripts.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

namespace
{
using ZanthEngine::Camera;
using ZanthEngine::EventSystems::EventTrigger;
namespace Events = ZanthEngine::Events;
using namespace ZanthEngine::Events;

struct ZanthEventFixture : testing::Test
{
    // As a member it is constructed before SetUp and destroyed after TearDown, so the objects are
    // made and destroyed while it exists.
    ScriptWorld world;
    // Ids instead of pointers: TearDown looks each one up and passes over those that no longer
    // resolve.
    std::vector<int> made;
    EventTests::Listener* listener = nullptr;
    EventTests::Listener* other = nullptr;

    void SetUp() override
    {
        listener = MakeListener("one");
        other = MakeListener("two");
    }
    // Records the game object's id and returns the component, so a test may destroy the listener
    // alone and TearDown still finds its game object.
    EventTests::Listener* MakeListener(const char* name)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New(name);
        made.push_back(gameObject->GetInstanceID());
        return Script::As<EventTests::Listener>(gameObject->AddComponent(Script::TypeOf<EventTests::Listener>()));
    }
    void TearDown() override
    {
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
};

// The runtime listener is added first and still logs last, which shows that the order comes from
// the kind of call and not from the time it was added.
TEST_F(ZanthEventFixture, StoredCallsRunInStoredOrderThenRuntimeListeners)
{
    ZanthEvent* event = ZanthEvent::New();
    event->AddListener(MakeAction<ZanthAction>(other, "OnVoid"));
    event->AddPersistentCall(listener, "OnInt", kModeInt)->m_Arguments->m_IntArgument = 7;
    event->AddPersistentCall(other, "OnText", kModeString)->m_Arguments->m_StringArgument = Script::NewString("hi");
    event->AddPersistentCall(listener, "OnFloat", kModeFloat)->m_Arguments->m_FloatArgument = 0.5f;
    event->AddPersistentCall(listener, "OnVoid", kModeVoid);
    event->AddPersistentCall(listener, "", kModeVoid);            // no method name: skipped
    event->AddPersistentCall(listener, "OnAny", kModeInt);        // an int never binds an object parameter
    // Target and method would bind here; the call state alone keeps it from running.
    event->AddPersistentCall(listener, "OnVoid", kModeVoid)->m_CallState = kCallStateOff;
    event->AddPersistentCall(listener, "OnVoid", 42);             // no such mode
    event->Invoke();
    // Four of the eight stored calls log a line, in the order they were added, and the runtime
    // listener's "two:void" closes the list.
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"one:int 7", "two:text hi", "one:float 0.500000", "one:void",
                                                      "two:void"}));
}

// Three stored calls differ in the argument and in the class name stored beside it: a match, a
// mismatch, and a name that resolves to no class.
TEST_F(ZanthEventFixture, ObjectArgumentsOfTheWrongClassArriveAsNull)
{
    ZanthEvent* event = ZanthEvent::New();
    PersistentCall* right = event->AddPersistentCall(listener, "OnObject", kModeObject);
    right->m_Arguments->m_ObjectArgument = other->get_gameObject();
    // The assembly-qualified name states the class the argument must have.
    right->m_Arguments->m_ObjectArgumentAssemblyTypeName =
        Script::NewString(Script::GetAssemblyQualifiedName(Script::ClassOf<ZanthEngine::GameObject>()).c_str());
    PersistentCall* wrong = event->AddPersistentCall(listener, "OnObject", kModeObject);
    wrong->m_Arguments->m_ObjectArgument = other; // a behaviour, not a game object
    wrong->m_Arguments->m_ObjectArgumentAssemblyTypeName = right->m_Arguments->m_ObjectArgumentAssemblyTypeName;
    PersistentCall* unnamed = event->AddPersistentCall(listener, "OnObject", kModeObject);
    unnamed->m_Arguments->m_ObjectArgument = other;
    // With no class to check against, the argument is passed on as it is, so the log shows "two"
    // and not null.
    unnamed->m_Arguments->m_ObjectArgumentAssemblyTypeName = Script::NewString("No.Such, Type");
    event->Invoke();
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"one:object two", "one:object null", "one:object two"}));
}

// The target dies after its call was stored but before the first Invoke, which prepares the calls
// and leaves this one out without an error.
TEST_F(ZanthEventFixture, DestroyedTargetsAreSkippedAtTheRebuild)
{
    ZanthEvent* event = ZanthEvent::New();
    event->AddPersistentCall(other, "OnVoid", kModeVoid);
    event->AddPersistentCall(listener, "OnVoid", kModeVoid);
    ZanthEngine::Object::DestroyImmediate(other);
    event->Invoke();
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"one:void"}));
}

// Three invocations trace the prepared calls: the first builds them for "one", the second reuses
// them despite the edit, and the third builds them again and reaches "two".
TEST_F(ZanthEventFixture, StoredCallsAreRebuiltOnlyAfterALoad)
{
    ZanthEvent* event = ZanthEvent::New();
    event->AddPersistentCall(listener, "OnVoid", kModeVoid);
    event->Invoke();
    event->m_PersistentCalls->m_Calls->get_Item(0)->m_Target = other; // changed in place: not seen yet
    event->Invoke();
    event->OnAfterDeserialize(); // as after its stored fields were read again
    event->Invoke();
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"one:void", "one:void", "two:void"}));
}

TEST_F(ZanthEventFixture, AListenerAddedDuringAnInvocationRunsFromTheNext)
{
    ZanthEvent* event = ZanthEvent::New();
    // AddAnother has no parameter for the event, so it finds the one to extend through this
    // static.
    EventTests::Listener::s_Event = event;
    event->AddListener(MakeAction<ZanthAction>(listener, "AddAnother"));
    event->Invoke();
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"one:add"}));
    ScriptLog().clear();
    // A newly made action removes the earlier one, so listeners are matched by target and method,
    // not by the identity of the delegate.
    event->RemoveListener(MakeAction<ZanthAction>(listener, "AddAnother"));
    event->Invoke();
    // AddAnother is gone, so the single line comes from the listener it added during the first
    // invocation.
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"one:void"}));
    // The static outlives the test; clearing it keeps this event from reaching the next one.
    EventTests::Listener::s_Event = nullptr;
}

// The exception leaves Invoke at the second listener, so "two" does not run in that round.
TEST_F(ZanthEventFixture, AThrowingListenerPropagatesAndLeavesNoStaleCalls)
{
    ZanthEvent* event = ZanthEvent::New();
    event->AddListener(MakeAction<ZanthAction>(listener, "OnVoid"));
    event->AddListener(MakeAction<ZanthAction>(listener, "Throw"));
    event->AddListener(MakeAction<ZanthAction>(other, "OnVoid"));
    EXPECT_THROW(event->Invoke(), System::Exception*);
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"one:void", "one:throw"}));
    // The list of calls being run must be empty even after an exception, or the next Invoke would
    // start with leftovers.
    EXPECT_EQ(event->m_Calls->m_ExecutingCalls->get_Count(), 0);
    ScriptLog().clear();
    event->RemoveListener(MakeAction<ZanthAction>(listener, "Throw"));
    event->Invoke();
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"one:void", "two:void"}));
}

// The class name of what the call threw, or "" when it threw nothing.
template<class F>
std::string ThrownClass(F call)
{
    try
    {
        call();
    }
    catch (System::Exception* exception)
    {
        // The object's own class, not the System::Exception it was caught as, so derived
        // exceptions can be told apart.
        return exception->klass->name;
    }
    return "";
}

TEST_F(ZanthEventFixture, CallsCheckTheirArgumentsBeforeAnyListenerRuns)
{
    // A call with one float parameter, made directly without an event, so that its argument array
    // can be wrong in count, type or value.
    BaseInvokableCall* call = InvokableCall::New(Script::ClassOf<InvokableCall1>(), Script::ClassOf<ZanthActionFloat>(),
                                                 listener, Script::FindMethod(listener->klass, "OnFloat", 1));
    System::Array* none = Script::NewArray(Script::ClassOf<System::Object>(), 0);
    System::Array* text = Script::NewArray(Script::ClassOf<System::Object>(), 1);
    text->Elements<System::Object*>()[0] = Script::NewString("x");
    // A new array of references holds nulls, and a null cannot be unboxed to the float parameter.
    System::Array* null = Script::NewArray(Script::ClassOf<System::Object>(), 1);
    EXPECT_EQ(ThrownClass([&] { call->Invoke(none); }), "ArgumentException");
    EXPECT_EQ(ThrownClass([&] { call->Invoke(text); }), "ArgumentException");
    EXPECT_EQ(ThrownClass([&] { call->Invoke(null); }), "NullReferenceException");
    EXPECT_TRUE(ScriptLog().empty());
    // A missing target is refused when the call is made, before there is anything to invoke.
    EXPECT_EQ(ThrownClass([&] {
                  InvokableCall::New(Script::ClassOf<InvokableCall>(), Script::ClassOf<ZanthAction>(), nullptr,
                                     Script::FindMethod(listener->klass, "OnVoid", 0));
              }),
              "ArgumentNullException");

    // The event-defined call receives the 1.5 given to Invoke, while the float-mode call keeps its
    // stored 2.0.
    ZanthEventFloat* typed = NewEvent<ZanthEventFloat>();
    typed->AddPersistentCall(listener, "OnFloat", kModeEventDefined);
    typed->AddPersistentCall(other, "OnFloat", kModeFloat)->m_Arguments->m_FloatArgument = 2.0f;
    typed->Invoke(1.5f);
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"one:float 1.500000", "two:float 2.000000"}));
}
} // namespace
