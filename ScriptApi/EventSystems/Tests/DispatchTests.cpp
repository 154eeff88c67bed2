/*
 * Exercises event dispatch from end to end: handler lookup, triggers, selection, module choice,
 * pointer enter and exit, and the ordering of raycast hits. The test scripts append lines such as
 * "parent:click" to a shared script log, and most tests compare that whole log, so a missing,
 * extra or misplaced event fails them. Tests with several phases clear the log in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/EventSystems/Tests/EventTestScripts.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

namespace
{
using ZanthEngine::Camera;
using ZanthEngine::EventSystems::EventTrigger;
namespace Events = ZanthEngine::Events;
using namespace ZanthEngine::EventSystems;

// Gives each test a script world and destroys the game objects made through Make afterwards.
// Objects created any other way are not tracked.
struct DispatchFixture : testing::Test
{
    ScriptWorld world;
    // Instance ids rather than pointers, because an object may be gone before its turn in
    // TearDown; destroying a parent takes its children with it.
    std::vector<int> made;

    ZanthEngine::GameObject* Make(const char* name, ZanthEngine::GameObject* parent = nullptr)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New(name);
        made.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            gameObject->get_transform()->SetParent(parent->get_transform(), false);
        return gameObject;
    }
    template<class T>
    T* Add(ZanthEngine::GameObject* gameObject)
    {
        return Script::As<T>(gameObject->AddComponent(Script::TypeOf<T>()));
    }
    void TearDown() override
    {
        // The current event system is static state, so it is reset before the objects go and does
        // not carry over into the next test.
        EventSystem::set_current(nullptr);
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    // Returns a copy of the log. Tests can still write Events::MakeAction, because a name before
    // :: is looked up without regard to functions and finds the namespace alias.
    std::vector<std::string> Events() { return ScriptLog(); }
};

TEST_F(DispatchFixture, HierarchyReachesTheNearestHandlerOnly)
{
    ZanthEngine::GameObject* grandparent = Make("grandparent");
    ZanthEngine::GameObject* parent = Make("parent", grandparent);
    ZanthEngine::GameObject* child = Make("child", parent);
    Add<EventTests::Clicker>(grandparent);
    Add<EventTests::Clicker>(parent);
    PointerEventData* data = PointerEventData::New(nullptr);

    // The child has no handler, so the search climbs to the parent, runs it and returns it. The
    // grandparent's handler must stay silent, which the single log line proves.
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy(child, data, ExecuteEvents::pointerClickHandler), parent);
    EXPECT_EQ(Events(), (std::vector<std::string>{"parent:click"}));
    EXPECT_EQ(ExecuteEvents::GetEventHandler(child, ExecuteEvents::pointerClickHandler), parent);
    EXPECT_EQ(ExecuteEvents::GetEventHandler(nullptr, ExecuteEvents::pointerClickHandler), nullptr);
    // No object in the chain handles pointer down, so the search runs off the top and yields null.
    EXPECT_EQ(ExecuteEvents::GetEventHandler(child, ExecuteEvents::pointerDownHandler), nullptr);
}

TEST_F(DispatchFixture, DisabledHandlersAndInactiveTargetsReceiveNothing)
{
    ZanthEngine::GameObject* button = Make("button");
    auto* clicker = Add<EventTests::Clicker>(button);
    PointerEventData* data = PointerEventData::New(nullptr);
    clicker->set_enabled(false);
    EXPECT_FALSE(ExecuteEvents::Execute(button, data, ExecuteEvents::pointerClickHandler));
    // Enabled again so that the second refusal can come only from the inactive game object.
    clicker->set_enabled(true);
    button->SetActive(false);
    EXPECT_FALSE(ExecuteEvents::Execute(button, data, ExecuteEvents::pointerClickHandler));
    EXPECT_TRUE(Events().empty());
}

TEST_F(DispatchFixture, AThrowingHandlerIsLoggedAndTheNextStillRuns)
{
    ZanthEngine::GameObject* button = Make("Thrower");
    Add<EventTests::Clicker>(button);
    Add<EventTests::Recorder>(button);
    PointerEventData* data = PointerEventData::New(nullptr);
    LogCapture log;
    // The result stays true although a handler failed.
    EXPECT_TRUE(ExecuteEvents::Execute(button, data, ExecuteEvents::pointerClickHandler));
    // The lines come from the two components in the order they were added: Clicker first, then
    // Recorder, which shows that dispatch went on after the exception.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Thrower:click", "Thrower:click 0"}));
    EXPECT_TRUE(log.Contains("handler failed"));
}

TEST_F(DispatchFixture, AWrongRecordIsLoggedNotDelivered)
{
    ZanthEngine::GameObject* button = Make("button");
    Add<EventTests::Clicker>(button);
    LogCapture log;
    // The click handler needs a PointerEventData, but gets the base record. True here means that a
    // handler was found, not that it received the event; compare the disabled handler above, which
    // gives false.
    EXPECT_TRUE(ExecuteEvents::Execute(button, BaseEventData::New(nullptr), ExecuteEvents::pointerClickHandler));
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(log.Contains("Invalid type"));
}

TEST_F(DispatchFixture, EventTriggerRunsEveryEntryOfTheEventInListOrder)
{
    ZanthEngine::GameObject* target = Make("target");
    auto* trigger = Add<EventTrigger>(target);
    auto* listener = Add<EventTests::Listener>(target);
    trigger->delegates = Script::New<EventTrigger::EntryList>();
    EventTrigger::Entry* first = EventTrigger::Entry::New(kTriggerPointerClick);
    first->callback->AddListener(Events::MakeAction<Events::ZanthActionObject>(listener, "OnData"));
    // Placed between the two click entries to show that an entry for another event is skipped
    // without ending the walk. Its OnVoid callback must leave no line in the log.
    EventTrigger::Entry* other = EventTrigger::Entry::New(kTriggerPointerDown);
    other->callback->AddListener(Events::MakeAction<Events::ZanthActionObject>(listener, "OnVoid"));
    EventTrigger::Entry* second = EventTrigger::Entry::New(kTriggerPointerClick);
    second->callback->AddListener(Events::MakeAction<Events::ZanthActionObject>(listener, "OnAny"));
    trigger->delegates->Add(first);
    trigger->delegates->Add(other);
    trigger->delegates->Add(second);

    EXPECT_TRUE(ExecuteEvents::Execute(target, PointerEventData::New(nullptr), ExecuteEvents::pointerClickHandler));
    EXPECT_EQ(Events(), (std::vector<std::string>{"target:data", "target:any"}));
}

TEST_F(DispatchFixture, SelectionSendsDeselectThenSelectAndRefusesANestedChange)
{
    ZanthEngine::GameObject* systemObject = Make("system");
    auto* system = Add<EventSystem>(systemObject);
    ZanthEngine::GameObject* a = Make("a");
    ZanthEngine::GameObject* b = Make("b");
    ZanthEngine::GameObject* c = Make("c");
    Add<EventTests::Recorder>(a);
    Add<EventTests::Recorder>(b);
    Add<EventTests::Recorder>(c);
    system->SetSelectedGameObject(a);
    // Selecting the object that is already selected sends nothing, so the log holds one select and
    // no deselect.
    system->SetSelectedGameObject(a);
    EXPECT_EQ(Events(), (std::vector<std::string>{"a:select"}));

    ScriptLog().clear();
    // Makes the recorder on a try to select c while it is being deselected, that is, in the middle
    // of the change from a to b.
    EventTests::Recorder::s_SelectOnDeselect = c;
    LogCapture log;
    system->SetSelectedGameObject(b);
    // Static, so it would otherwise affect later deselections, in other tests as well.
    EventTests::Recorder::s_SelectOnDeselect = nullptr;
    // The nested request is dropped, not queued: c never gets a select, and the outer change still
    // ends on b.
    EXPECT_EQ(Events(), (std::vector<std::string>{"a:deselect", "b:select"}));
    EXPECT_EQ(system->get_currentSelectedGameObject(), b);
    EXPECT_TRUE(log.Contains("already selecting"));
    EXPECT_EQ(system->get_lastSelectedGameObject(), nullptr);
    // The guard must be released once the change is over, or every later selection would be
    // refused.
    EXPECT_FALSE(system->get_alreadySelecting());
}

TEST_F(DispatchFixture, TheFirstWillingModuleProcessesFromTheNextFrame)
{
    ZanthEngine::GameObject* systemObject = Make("system");
    auto* system = Add<EventSystem>(systemObject);
    auto* first = Add<EventTests::ScriptedModule>(systemObject);
    auto* second = Add<EventTests::ScriptedModule>(systemObject);
    EXPECT_EQ(EventSystem::get_current(), system);
    EXPECT_FALSE(system->IsPointerOverGameObject());
    // The first module is unsupported, so it is passed over although it comes earlier in the list.
    // It still ticks.
    first->m_Supported = false;
    second->m_Wants = true;

    ScriptLog().clear();
    system->Update();
    // Both modules tick before the choice is made. The frame that activates a module does not
    // process it; processing starts with the next Update.
    EXPECT_EQ(Events(), (std::vector<std::string>{"system:tick", "system:tick", "system:activate"}));
    EXPECT_EQ(system->get_currentInputModule(), second);
    ScriptLog().clear();
    second->m_Wants = false; // a current module keeps processing while no other wants to run
    system->Update();
    EXPECT_EQ(Events(), (std::vector<std::string>{"system:tick", "system:tick", "system:process"}));

    // Another event system does not replace the current one, and does nothing.
    ZanthEngine::GameObject* otherObject = Make("other");
    auto* other = Add<EventSystem>(otherObject);
    EXPECT_EQ(EventSystem::get_current(), system);
    ScriptLog().clear();
    other->Update();
    EXPECT_TRUE(Events().empty());
}

TEST_F(DispatchFixture, ExitAndEnterStopBelowTheCommonRoot)
{
    ZanthEngine::GameObject* systemObject = Make("system");
    Add<EventSystem>(systemObject);
    auto* module = Add<EventTests::ScriptedModule>(systemObject);
    ZanthEngine::GameObject* parent = Make("parent");
    ZanthEngine::GameObject* child = Make("child", parent);
    ZanthEngine::GameObject* sibling = Make("sibling", parent);
    Add<EventTests::Recorder>(parent);
    Add<EventTests::Recorder>(child);
    Add<EventTests::Recorder>(sibling);
    PointerEventData* data = PointerEventData::New(nullptr);
    // The same record is passed to all three calls because it carries the hover state from one to
    // the next. From nothing to child, enter runs from the innermost object up to the root.
    module->HandlePointerExitAndEnter(data, child);
    EXPECT_EQ(Events(), (std::vector<std::string>{"child:enter", "parent:enter"}));
    ScriptLog().clear();
    module->HandlePointerExitAndEnter(data, sibling);
    // The parent is common to child and sibling, so it gets neither exit nor enter.
    EXPECT_EQ(Events(), (std::vector<std::string>{"child:exit", "sibling:enter"}));
    ScriptLog().clear();
    module->HandlePointerExitAndEnter(data, nullptr);
    // With no new target there is no common root, and exit runs all the way up.
    EXPECT_EQ(Events(), (std::vector<std::string>{"sibling:exit", "parent:exit"}));
}

// Builds a hit with just the fields the comparer tests vary; it names no game object.
RaycastResult Hit(BaseRaycaster* module, int layer, int order, int depth, float distance, float index)
{
    RaycastResult hit{};
    hit.module = module;
    hit.sortingLayer = layer;
    hit.sortingOrder = order;
    hit.depth = depth;
    hit.distance = distance;
    hit.index = index;
    return hit;
}

TEST_F(DispatchFixture, HitsOrderByPrioritiesLayerOrderDepthDistanceAndIndex)
{
    ZanthEngine::GameObject* holder = Make("raycasters");
    auto* a = Add<EventTests::FixedRaycaster>(holder);
    auto* b = Add<EventTests::FixedRaycaster>(holder);
    // Lifts b above a in sort-order priority, the first criterion. All other cases use a on both
    // sides, so that this one ties.
    b->m_SortOrder = 1;
    struct Case
    {
        const char* what;
        RaycastResult first, second;
    };
    // In each case the first hit wins on the named criterion, ties on the earlier ones and is
    // equal or worse on the later ones. With layers 2 and 1, for example, the first still wins
    // despite order 0 against 9 and distance 9 against 1. A comparer that checks in another order
    // fails.
    const Case cases[] = {
        {"higher sort-order priority", Hit(b, 0, 0, 0, 9, 1), Hit(a, 5, 5, 5, 1, 0)},
        {"greater sorting layer", Hit(a, 2, 0, 0, 9, 1), Hit(a, 1, 9, 9, 1, 0)},
        {"greater sorting order", Hit(a, 0, 5, 0, 9, 1), Hit(a, 0, 3, 0, 1, 0)},
        {"greater depth", Hit(a, 0, 0, 4, 9, 1), Hit(a, 0, 0, 3, 1, 0)},
        {"smaller distance", Hit(a, 0, 0, 0, 1, 1), Hit(a, 0, 0, 0, 2, 0)},
        {"smaller index", Hit(a, 0, 0, 0, 1, 0), Hit(a, 0, 0, 0, 1, 1)},
    };
    for (const Case& c : cases)
    {
        // Negative means the first hit goes in front. Swapping the arguments must flip the sign,
        // and identical hits must give 0, as a sort needs a consistent order.
        EXPECT_LT(EventSystem::RaycastComparer(c.first, c.second), 0) << c.what;
        EXPECT_GT(EventSystem::RaycastComparer(c.second, c.first), 0) << c.what;
    }
    EXPECT_EQ(EventSystem::RaycastComparer(Hit(a, 0, 0, 0, 1, 1), Hit(a, 0, 0, 0, 1, 1)), 0);
}

TEST_F(DispatchFixture, ADisabledAndReenabledRaycasterMovesToTheEnd)
{
    ZanthEngine::GameObject* holder = Make("raycasters");
    auto* a = Add<EventTests::FixedRaycaster>(holder);
    auto* b = Add<EventTests::FixedRaycaster>(holder);
    ObjectList* list = RaycasterManager::GetRaycasters();
    // Asserted, since the indexed reads below need both entries. It also shows that no raycaster
    // is left over from another test.
    ASSERT_EQ(list->get_Count(), 2);
    // Disabling takes a out of the list and enabling appends it, so [a, b] becomes [b] and then
    // [b, a]. The list fetched earlier reflects this without being fetched again.
    a->set_enabled(false);
    a->set_enabled(true);
    EXPECT_EQ(list->get_Item(0), b);
    EXPECT_EQ(list->get_Item(1), a);
}
} // namespace
