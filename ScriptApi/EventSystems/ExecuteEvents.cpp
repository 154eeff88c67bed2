/*
 * Delivers UI events to the components of game objects: an event id selects a row of a static
 * handler table, the target's components are filtered by that row's interface, and the row's
 * method is called on each match. Dispatch up the hierarchy repeats this for each parent until one
 * has a handler. Work lists come from a shared pool, so a handler can start another dispatch.
 * EventTrigger sits at the receiving end and passes events on to its configured callbacks. The
 * registration at the end supplies the interfaces and method names that the table looks up, so it
 * has to run before the first dispatch.
 */
#include "ScriptApi/EventSystems/ExecuteEvents.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"

namespace ZanthEngine::EventSystems
{
namespace
{
// One table row. The class columns are functions rather than class pointers, so the classes are
// asked for at dispatch and not while the static table is being set up, before registration.
struct HandlerInfo
{
    Script::Class* (*handlerClass)();
    const char* method;
    Script::Class* (*recordClass)(); // null: the record passes unchanged
    // Filled by CallHandler on the first call of this event and kept for the later ones.
    const Script::Method* resolved;
};

template<class T>
Script::Class* ClassOfT()
{
    return Script::ClassOf<T>();
}

// The row index is the EventId value, so both must keep the same order: Scroll is 10 and OnScroll
// stands in the eleventh row. An id added without a row leaves a zeroed row at the end, and a
// dispatch would then call its null handlerClass.
HandlerInfo s_Handlers[int(EventId::Count)] = {
    {&ClassOfT<IPointerEnterHandler>, "OnPointerEnter", &ClassOfT<PointerEventData>, nullptr},
    {&ClassOfT<IPointerExitHandler>, "OnPointerExit", &ClassOfT<PointerEventData>, nullptr},
    {&ClassOfT<IPointerDownHandler>, "OnPointerDown", &ClassOfT<PointerEventData>, nullptr},
    {&ClassOfT<IPointerUpHandler>, "OnPointerUp", &ClassOfT<PointerEventData>, nullptr},
    {&ClassOfT<IPointerClickHandler>, "OnPointerClick", &ClassOfT<PointerEventData>, nullptr},
    {&ClassOfT<IInitializePotentialDragHandler>, "OnInitializePotentialDrag", &ClassOfT<PointerEventData>, nullptr},
    {&ClassOfT<IBeginDragHandler>, "OnBeginDrag", &ClassOfT<PointerEventData>, nullptr},
    {&ClassOfT<IDragHandler>, "OnDrag", &ClassOfT<PointerEventData>, nullptr},
    {&ClassOfT<IEndDragHandler>, "OnEndDrag", &ClassOfT<PointerEventData>, nullptr},
    {&ClassOfT<IDropHandler>, "OnDrop", &ClassOfT<PointerEventData>, nullptr},
    {&ClassOfT<IScrollHandler>, "OnScroll", &ClassOfT<PointerEventData>, nullptr},
    {&ClassOfT<IUpdateSelectedHandler>, "OnUpdateSelected", nullptr, nullptr},
    {&ClassOfT<ISelectHandler>, "OnSelect", nullptr, nullptr},
    {&ClassOfT<IDeselectHandler>, "OnDeselect", nullptr, nullptr},
    {&ClassOfT<IMoveHandler>, "OnMove", &ClassOfT<AxisEventData>, nullptr},
    {&ClassOfT<ISubmitHandler>, "OnSubmit", nullptr, nullptr},
    {&ClassOfT<ICancelHandler>, "OnCancel", nullptr, nullptr},
};

// The id is not range-checked; EventId::Count itself would index one past the last row.
HandlerInfo& InfoOf(EventFunction f)
{
    return s_Handlers[int(f.id)];
}

// The handler lists and the transform chain are reused: dispatch allocates nothing once warm. A
// handler may dispatch again, so lists are taken from a stack of spares rather than shared.
ObjectList* s_HandlerListPool = nullptr; // a List<object> of spare List<object>
ObjectList* s_InternalTransformList = nullptr;
ObjectList* s_ComponentList = nullptr;

// Takes the last spare, so removing it shifts nothing. From an empty pool, Execute makes list A
// for handlers and GetEventList makes B for components; B is back before a handler runs. A nested
// dispatch then uses B for its handlers and makes C for its components, so the pool grows only
// with the nesting depth.
ObjectList* TakeList()
{
    if (s_HandlerListPool == nullptr)
        s_HandlerListPool = Script::New<ObjectList>();
    const int32_t count = s_HandlerListPool->get_Count();
    if (count == 0)
        return Script::New<ObjectList>();
    auto* list = reinterpret_cast<ObjectList*>(s_HandlerListPool->get_Item(count - 1));
    s_HandlerListPool->RemoveAt(count - 1);
    return list;
}

void GiveList(ObjectList* list)
{
    // Emptied before it goes back, so the next taker starts with no entries and a waiting spare
    // does not go on listing old components.
    list->Clear();
    s_HandlerListPool->Add(list);
}

// Holds a spare for one scope. The destructor also runs when an exception unwinds the scope, so
// the list returns to the pool on that path too. A copy would hand the same list back twice, so
// use it only as a plain local.
struct PooledList
{
    ObjectList* list = TakeList();
    ~PooledList() { GiveList(list); }
};

void CallHandler(System::Object* handler, BaseEventData* eventData, HandlerInfo& info)
{
    // Looked up on the interface by name with one parameter; the virtual call below then reaches
    // the handler's own implementation.
    if (info.resolved == nullptr)
        info.resolved = Script::FindMethod(info.handlerClass(), info.method, 1);
    // The implementation takes its argument as this record type, so a wrong one has to be stopped
    // before the call: a plain BaseEventData sent to OnMove ends here with an ArgumentException.
    if (info.recordClass != nullptr)
        eventData = ExecuteEvents::ValidateEventData(eventData, info.recordClass());
    Script::CallVirtual<void>(handler, info.resolved, eventData);
}
} // namespace

// Hands registration the addresses of the file's static lists, so that the script class's static
// fields and the C++ variables are the same storage.
struct ExecuteEventsStatics
{
    static ObjectList** Pool() { return &s_HandlerListPool; }
    static ObjectList** Chain() { return &s_InternalTransformList; }
    static ObjectList** Components() { return &s_ComponentList; }
};

Script::Class* ExecuteEvents::HandlerClass(EventFunction f)
{
    return InfoOf(f).handlerClass();
}

BaseEventData* ExecuteEvents::ValidateEventData(BaseEventData* data, const Script::Class* recordClass)
{
    if (!Script::IsInstance(data, recordClass))
    {
        // A missing record has no klass to read, so its name in the message stays at the initial
        // text.
        char actual[256] = "null", expected[256];
        if (data != nullptr)
            Script::AppendFullName(data->klass, actual, sizeof(actual));
        Script::AppendFullName(recordClass, expected, sizeof(expected));
        Script::ThrowNew(Script::ClassOf<System::ArgumentException>(), "Invalid type: %s passed to event expecting %s",
                         actual, expected);
    }
    return data;
}

// A Behaviour must also be enabled and active to receive events. A component that is no Behaviour
// has no such switch and passes on its interface alone.
bool ExecuteEvents::ShouldSendToComponent(Component* component, EventFunction f)
{
    if (!Script::IsInstance(component, HandlerClass(f)))
        return false;
    if (auto* behaviour = Script::As<Behaviour>(component))
        return behaviour->get_enabled() && behaviour->get_isActiveAndEnabled();
    return true;
}

void ExecuteEvents::GetEventList(GameObject* go, ObjectList* results, EventFunction f)
{
    if (results == nullptr)
        Script::ThrowNew<System::ArgumentException>("List for event handlers ('results') must not be null.");
    // A null or inactive object adds nothing and is no error, which lets Execute and
    // CanHandleEvent take a null target without a check of their own.
    if (Object::op_Equality(go, nullptr) || !go->get_activeInHierarchy())
        return;
    if (s_ComponentList == nullptr)
        s_ComponentList = Script::New<ObjectList>();
    // Taken from the spares too: a component query never runs a handler, but stay safe if one nests.
    PooledList components;
    go->GetComponents<Component>(components.list);
    for (int32_t i = 0; i < components.list->get_Count(); ++i)
    {
        auto* component = reinterpret_cast<Component*>(components.list->get_Item(i));
        if (ShouldSendToComponent(component, f))
            results->Add(component);
    }
}

bool ExecuteEvents::Execute(GameObject* target, BaseEventData* eventData, EventFunction f)
{
    PooledList handlers;
    GetEventList(target, handlers.list, f);
    HandlerInfo& info = InfoOf(f);
    const int32_t count = handlers.list->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        System::Object* handler = handlers.list->get_Item(i);
        // GetEventList has already filtered by this interface, so a mismatch is not expected here.
        // It is logged and skipped, yet still counts towards the result.
        if (!Script::IsInstance(handler, info.handlerClass()))
        {
            char type[256];
            Script::AppendFullName(handler->klass, type, sizeof(type));
            EngineString message = EngineString("Type ") + info.handlerClass()->name + " expected " + type + " received.";
            Debug::LogException(Script::NewException<System::InvalidCastException>(message.c_str()));
            continue;
        }
        // The try stands inside the loop so that one failure costs one handler. It also covers the
        // record check in CallHandler: a record of the wrong type is logged once per handler
        // instead of reaching the caller.
        try
        {
            CallHandler(handler, eventData, info);
        }
        catch (System::Exception* exception)
        {
            Debug::LogException(exception);
        }
    }
    // Says that handlers were found, not that they succeeded. A handler whose exception was logged
    // still counts, and so ends the walk in ExecuteHierarchy.
    return count > 0;
}

// Lists the transforms from root upwards, replacing the old content. For a button inside a panel
// inside a canvas the list is button, panel, canvas; for a null root it is left empty.
void ExecuteEvents::GetEventChain(GameObject* root, ObjectList* eventChain)
{
    eventChain->Clear();
    if (root == nullptr)
        return;
    for (Transform* t = root->get_transform(); t != nullptr; t = t->get_parent())
        eventChain->Add(t);
}

GameObject* ExecuteEvents::ExecuteHierarchy(GameObject* root, BaseEventData* eventData, EventFunction f)
{
    if (s_InternalTransformList == nullptr)
        s_InternalTransformList = Script::New<ObjectList>();
    GetEventChain(root, s_InternalTransformList);
    for (int32_t i = 0; i < s_InternalTransformList->get_Count(); ++i)
    {
        auto* transform = reinterpret_cast<Transform*>(s_InternalTransformList->get_Item(i));
        GameObject* gameObject = transform->get_gameObject();
        // The walk ends at the first object with a handler, so a handler that dispatches again can
        // refill the shared chain without this loop reading it afterwards.
        if (Execute(gameObject, eventData, f))
            return gameObject;
    }
    return nullptr;
}

// Applies the same filter as Execute without calling anything, so an object whose only handler is
// disabled answers false.
bool ExecuteEvents::CanHandleEvent(GameObject* go, EventFunction f)
{
    PooledList handlers;
    GetEventList(go, handlers.list, f);
    return handlers.list->get_Count() != 0;
}

// Walks the parents directly instead of filling the shared chain, so a handler can call it during
// an ExecuteHierarchy. The result can be root itself.
GameObject* ExecuteEvents::GetEventHandler(GameObject* root, EventFunction f)
{
    if (root == nullptr)
        return nullptr;
    for (Transform* t = root->get_transform(); t != nullptr; t = t->get_parent())
        if (CanHandleEvent(t->get_gameObject(), f))
            return t->get_gameObject();
    return nullptr;
}

// ----- EventTrigger ---------------------------------------------------------------------------------

void EventTrigger::Entry::Ctor()
{
    eventID = kTriggerPointerClick;
    callback = Events::NewEvent<TriggerEvent>();
}

// Ctor has to run first: it sets the id to pointer click and creates the callback event, and the
// caller's id then replaces that default.
EventTrigger::Entry* EventTrigger::Entry::New(int32_t eventID)
{
    Entry* entry = Script::New<Entry>();
    entry->Ctor();
    entry->eventID = eventID;
    return entry;
}

// The id is an EventTriggerType, whose numbering differs from EventId: drag is 5 here but 7 in the
// handler table. Passing an EventId would run the wrong entries.
void EventTrigger::Execute(int32_t id, BaseEventData* eventData)
{
    if (delegates == nullptr)
        return;
    // Several entries may share an id, and they run in list order. The count is read again on each
    // pass, so entries appended by a callback are seen too. An exception that escapes Invoke
    // leaves the loop and skips the entries after it.
    for (int32_t i = 0; i < delegates->get_Count(); ++i)
    {
        Entry* entry = delegates->get_Item(i);
        if (entry != nullptr && entry->eventID == id && entry->callback != nullptr)
            entry->callback->Invoke(eventData);
    }
}

// ----- registration ---------------------------------------------------------------------------------

namespace
{
template<class I, class R>
void Handler(Script::Image* image, const char* name, const char* method)
{
    static const char* s_Name;
    static const char* s_Method;
    s_Name = name;
    s_Method = method;
    Script::RegisterClass<I>(image, [](Script::ClassBuilder<I>& c) {
        c.Name("ZanthEngine.EventSystems", s_Name).Interface();
        c.template Implements<IEventSystemHandler>();
        c.template AbstractMethod<void(R*)>(s_Method);
    });
}
} // namespace

void RegisterExecuteEventsClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    // Registered first because each interface below names it in Implements.
    Script::RegisterClass<IEventSystemHandler>(image, [](ClassBuilder<IEventSystemHandler>& c) {
        c.Name("ZanthEngine.EventSystems", "IEventSystemHandler").Interface();
    });
    // Method name and record type must agree with the event's row in s_Handlers. CallHandler finds
    // the method by that name, and a null record class there goes with BaseEventData here.
    Handler<IPointerEnterHandler, PointerEventData>(image, "IPointerEnterHandler", "OnPointerEnter");
    Handler<IPointerExitHandler, PointerEventData>(image, "IPointerExitHandler", "OnPointerExit");
    Handler<IPointerDownHandler, PointerEventData>(image, "IPointerDownHandler", "OnPointerDown");
    Handler<IPointerUpHandler, PointerEventData>(image, "IPointerUpHandler", "OnPointerUp");
    Handler<IPointerClickHandler, PointerEventData>(image, "IPointerClickHandler", "OnPointerClick");
    Handler<IInitializePotentialDragHandler, PointerEventData>(image, "IInitializePotentialDragHandler",
                                                               "OnInitializePotentialDrag");
    Handler<IBeginDragHandler, PointerEventData>(image, "IBeginDragHandler", "OnBeginDrag");
    Handler<IDragHandler, PointerEventData>(image, "IDragHandler", "OnDrag");
    Handler<IEndDragHandler, PointerEventData>(image, "IEndDragHandler", "OnEndDrag");
    Handler<IDropHandler, PointerEventData>(image, "IDropHandler", "OnDrop");
    Handler<IScrollHandler, PointerEventData>(image, "IScrollHandler", "OnScroll");
    Handler<IUpdateSelectedHandler, BaseEventData>(image, "IUpdateSelectedHandler", "OnUpdateSelected");
    Handler<ISelectHandler, BaseEventData>(image, "ISelectHandler", "OnSelect");
    Handler<IDeselectHandler, BaseEventData>(image, "IDeselectHandler", "OnDeselect");
    Handler<IMoveHandler, AxisEventData>(image, "IMoveHandler", "OnMove");
    Handler<ISubmitHandler, BaseEventData>(image, "ISubmitHandler", "OnSubmit");
    Handler<ICancelHandler, BaseEventData>(image, "ICancelHandler", "OnCancel");

    Script::RegisterClass<ExecuteEventsStatics>(image, [](ClassBuilder<ExecuteEventsStatics>& c) {
        c.Name("ZanthEngine.EventSystems", "ExecuteEvents").Sealed();
        c.StaticField("s_HandlerListPool", ExecuteEventsStatics::Pool(), Script::kFieldPrivate);
        c.StaticField("s_InternalTransformList", ExecuteEventsStatics::Chain(), Script::kFieldPrivate);
        c.StaticField("s_ComponentList", ExecuteEventsStatics::Components(), Script::kFieldPrivate);
    });

    Script::RegisterClass<TriggerEvent>(image, [](ClassBuilder<TriggerEvent>& c) {
        c.Name("ZanthEngine.EventSystems", "EventTrigger/TriggerEvent").Parent<Events::ZanthEventObject>().Serializable();
        ZANTH_METHOD_AS(".ctor", &TriggerEvent::Ctor);
    });
    Script::RegisterClass<EventTrigger::Entry>(image, [](ClassBuilder<EventTrigger::Entry>& c) {
        c.Name("ZanthEngine.EventSystems", "EventTrigger/Entry").Serializable();
        ZANTH_FIELD(eventID);
        ZANTH_FIELD(callback);
        ZANTH_METHOD_AS(".ctor", &EventTrigger::Entry::Ctor);
    });
    // The list type of the delegates field, registered ahead of the class that has the field.
    Script::RegisterList<EventTrigger::Entry*>(image);
    Script::RegisterClass<EventTrigger>(image, [](ClassBuilder<EventTrigger>& c) {
        c.Name("ZanthEngine.EventSystems", "EventTrigger").Parent<ScriptBehaviour>();
        // With all 17 interfaces an active trigger passes the filter for every event, even one it
        // has no entry for. It therefore counts as a handler, and ExecuteHierarchy stops at its
        // object instead of going on to a parent.
        c.Implements<IPointerEnterHandler>().Implements<IPointerExitHandler>().Implements<IPointerDownHandler>();
        c.Implements<IPointerUpHandler>().Implements<IPointerClickHandler>().Implements<IInitializePotentialDragHandler>();
        c.Implements<IBeginDragHandler>().Implements<IDragHandler>().Implements<IEndDragHandler>();
        c.Implements<IDropHandler>().Implements<IScrollHandler>().Implements<IUpdateSelectedHandler>();
        c.Implements<ISelectHandler>().Implements<IDeselectHandler>().Implements<IMoveHandler>();
        c.Implements<ISubmitHandler>().Implements<ICancelHandler>();
        ZANTH_FIELD(delegates);
        ZANTH_VIRTUAL(OnPointerEnter);
        ZANTH_VIRTUAL(OnPointerExit);
        ZANTH_VIRTUAL(OnDrag);
        ZANTH_VIRTUAL(OnDrop);
        ZANTH_VIRTUAL(OnPointerDown);
        ZANTH_VIRTUAL(OnPointerUp);
        ZANTH_VIRTUAL(OnPointerClick);
        ZANTH_VIRTUAL(OnSelect);
        ZANTH_VIRTUAL(OnDeselect);
        ZANTH_VIRTUAL(OnScroll);
        ZANTH_VIRTUAL(OnMove);
        ZANTH_VIRTUAL(OnUpdateSelected);
        ZANTH_VIRTUAL(OnInitializePotentialDrag);
        ZANTH_VIRTUAL(OnBeginDrag);
        ZANTH_VIRTUAL(OnEndDrag);
        ZANTH_VIRTUAL(OnSubmit);
        ZANTH_VIRTUAL(OnCancel);
    });
}
} // namespace ZanthEngine::EventSystems
