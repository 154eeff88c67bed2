#pragma once

// UI events are delivered by interface: a component handles pointer-down by implementing
// IPointerDownHandler (registered with Implements<IPointerDownHandler>() and a method OnPointerDown
// taking the record). ExecuteEvents finds the handlers on a game object, or the nearest one up the
// hierarchy, and calls them; a handler's exception is logged and the others still run. EventTrigger
// forwards every event to the callbacks configured per event type.

#include <cstdint>

#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/ZanthEvents.h"

namespace ZanthEngine::EventSystems
{
// The events, in the order of the handler table (also the trigger ids' table below).
enum class EventId : int32_t
{
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Drop,
    Scroll,
    UpdateSelected,
    Select,
    Deselect,
    Move,
    Submit,
    Cancel,
    Count
};

struct IEventSystemHandler : System::Object {};
struct IPointerEnterHandler : System::Object {};
struct IPointerExitHandler : System::Object {};
struct IPointerDownHandler : System::Object {};
struct IPointerUpHandler : System::Object {};
struct IPointerClickHandler : System::Object {};
struct IInitializePotentialDragHandler : System::Object {};
struct IBeginDragHandler : System::Object {};
struct IDragHandler : System::Object {};
struct IEndDragHandler : System::Object {};
struct IDropHandler : System::Object {};
struct IScrollHandler : System::Object {};
struct IUpdateSelectedHandler : System::Object {};
struct ISelectHandler : System::Object {};
struct IDeselectHandler : System::Object {};
struct IMoveHandler : System::Object {};
struct ISubmitHandler : System::Object {};
struct ICancelHandler : System::Object {};

// One event function: the handler interface, its method and the record class it takes.
struct EventFunction
{
    EventId id;
};

struct ExecuteEvents
{
    static constexpr EventFunction pointerEnterHandler{EventId::PointerEnter};
    static constexpr EventFunction pointerExitHandler{EventId::PointerExit};
    static constexpr EventFunction pointerDownHandler{EventId::PointerDown};
    static constexpr EventFunction pointerUpHandler{EventId::PointerUp};
    static constexpr EventFunction pointerClickHandler{EventId::PointerClick};
    static constexpr EventFunction initializePotentialDrag{EventId::InitializePotentialDrag};
    static constexpr EventFunction beginDragHandler{EventId::BeginDrag};
    static constexpr EventFunction dragHandler{EventId::Drag};
    static constexpr EventFunction endDragHandler{EventId::EndDrag};
    static constexpr EventFunction dropHandler{EventId::Drop};
    static constexpr EventFunction scrollHandler{EventId::Scroll};
    static constexpr EventFunction updateSelectedHandler{EventId::UpdateSelected};
    static constexpr EventFunction selectHandler{EventId::Select};
    static constexpr EventFunction deselectHandler{EventId::Deselect};
    static constexpr EventFunction moveHandler{EventId::Move};
    static constexpr EventFunction submitHandler{EventId::Submit};
    static constexpr EventFunction cancelHandler{EventId::Cancel};

    // The handler interface of an event.
    static Script::Class* HandlerClass(EventFunction f);

    // Calls every handler of the event on target (collected before the first runs); true when there
    // was at least one.
    static bool Execute(GameObject* target, BaseEventData* eventData, EventFunction f);
    // The nearest object from root upwards that handled the event, or null.
    static GameObject* ExecuteHierarchy(GameObject* root, BaseEventData* eventData, EventFunction f);
    static GameObject* GetEventHandler(GameObject* root, EventFunction f);
    static bool CanHandleEvent(GameObject* go, EventFunction f);
    // Appends the components of go that receive the event; ArgumentException for a null list.
    static void GetEventList(GameObject* go, ObjectList* results, EventFunction f);
    static bool ShouldSendToComponent(Component* component, EventFunction f);
    static void GetEventChain(GameObject* root, ObjectList* eventChain);
    // The record as the class; ArgumentException when it is not one.
    static BaseEventData* ValidateEventData(BaseEventData* data, const Script::Class* recordClass);
};

enum EventTriggerType : int32_t
{
    kTriggerPointerEnter = 0,
    kTriggerPointerExit = 1,
    kTriggerPointerDown = 2,
    kTriggerPointerUp = 3,
    kTriggerPointerClick = 4,
    kTriggerDrag = 5,
    kTriggerDrop = 6,
    kTriggerScroll = 7,
    kTriggerUpdateSelected = 8,
    kTriggerSelect = 9,
    kTriggerDeselect = 10,
    kTriggerMove = 11,
    kTriggerInitializePotentialDrag = 12,
    kTriggerBeginDrag = 13,
    kTriggerEndDrag = 14,
    kTriggerSubmit = 15,
    kTriggerCancel = 16,
};

// ZanthEvent<BaseEventData>.
struct TriggerEvent : Events::ZanthEventObject
{
    void Ctor() { Events::ZanthEventObject::Ctor(); }
};

struct EventTrigger : ScriptBehaviour
{
    struct Entry : System::Object
    {
        int32_t eventID;
        TriggerEvent* callback;

        void Ctor();
        static Entry* New(int32_t eventID);
    };
    typedef System::Collections::Generic::List<Entry*> EntryList;

    EntryList* delegates;

    void Execute(int32_t id, BaseEventData* eventData);
    void OnPointerEnter(PointerEventData* e) { Execute(kTriggerPointerEnter, e); }
    void OnPointerExit(PointerEventData* e) { Execute(kTriggerPointerExit, e); }
    void OnDrag(PointerEventData* e) { Execute(kTriggerDrag, e); }
    void OnDrop(PointerEventData* e) { Execute(kTriggerDrop, e); }
    void OnPointerDown(PointerEventData* e) { Execute(kTriggerPointerDown, e); }
    void OnPointerUp(PointerEventData* e) { Execute(kTriggerPointerUp, e); }
    void OnPointerClick(PointerEventData* e) { Execute(kTriggerPointerClick, e); }
    void OnSelect(BaseEventData* e) { Execute(kTriggerSelect, e); }
    void OnDeselect(BaseEventData* e) { Execute(kTriggerDeselect, e); }
    void OnScroll(PointerEventData* e) { Execute(kTriggerScroll, e); }
    void OnMove(AxisEventData* e) { Execute(kTriggerMove, e); }
    void OnUpdateSelected(BaseEventData* e) { Execute(kTriggerUpdateSelected, e); }
    void OnInitializePotentialDrag(PointerEventData* e) { Execute(kTriggerInitializePotentialDrag, e); }
    void OnBeginDrag(PointerEventData* e) { Execute(kTriggerBeginDrag, e); }
    void OnEndDrag(PointerEventData* e) { Execute(kTriggerEndDrag, e); }
    void OnSubmit(BaseEventData* e) { Execute(kTriggerSubmit, e); }
    void OnCancel(BaseEventData* e) { Execute(kTriggerCancel, e); }
};

void RegisterExecuteEventsClasses(Script::Image* image);
} // namespace ZanthEngine::EventSystems
