/*
 * Drives UI input through script objects whose overrides may live on the script side, so calls to
 * overridable members go through the Virtuals helpers and not through plain C++ calls. Enabled
 * raycasters add themselves to one shared list, and RaycastAll walks that list, gathers hits and
 * sorts them front to back. Input modules make their EventSystem rebuild its module list as they
 * are enabled or disabled; Update then picks one module from the list and lets it process. Modules
 * report hover changes and selection through ExecuteEvents, passing reusable event records.
 * RegisterEventSystemClasses has to run before the rest, since the helpers look classes and
 * methods up by name.
 */
#include "ScriptApi/EventSystems/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/RenderingApi.h"

namespace ZanthEngine::EventSystems
{
// Null until GetRaycasters is first called, so no script object is allocated during C++ static
// initialisation.
ObjectList* RaycasterManager::s_Raycasters = nullptr;
EventSystem* EventSystem::s_Current = nullptr;

namespace
{
// Finds the method by its registered name. The strings passed in must match the names used in
// RegisterEventSystemClasses, so a rename has to be made in both places.
const Script::Method* VirtualOf(const Script::Class* klass, const char* name)
{
    return Script::FindMethod(klass, name, -1);
}

// The cast is unchecked: the list stores plain System::Object pointers, so the caller must know
// what was put in. Module lists are filled by GetComponents<BaseInputModule>, and the raycaster
// list only through AddRaycaster.
template<class T>
T* ItemAs(ObjectList* list, int32_t index)
{
    return reinterpret_cast<T*>(list->get_Item(index));
}
} // namespace

// ----- the overrides --------------------------------------------------------------------------------

namespace Virtuals
{
// The function-local static runs the lookup once, on the first call of each helper, and keeps the
// result for later calls. The method is looked up on the base class; CallVirtual then gets the
// object itself, which selects the override. The closing (void)0 lets a use end in a semicolon
// like a statement.
#define ZANTH_EVENTSYSTEM_VIRTUAL(klass, name)                                             \
    static const Script::Method* s_Method = VirtualOf(Script::ClassOf<klass>(), name); \
    (void)0
void Raycast(BaseRaycaster* raycaster, PointerEventData* eventData, RaycastResultList* list)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(BaseRaycaster, "Raycast");
    Script::CallVirtual<void>(raycaster, s_Method, eventData, list);
}
Camera* EventCamera(BaseRaycaster* raycaster)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(BaseRaycaster, "get_eventCamera");
    return Script::CallVirtual<Camera*>(raycaster, s_Method);
}
int32_t SortOrderPriority(BaseRaycaster* raycaster)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(BaseRaycaster, "get_sortOrderPriority");
    return Script::CallVirtual<int32_t>(raycaster, s_Method);
}
int32_t RenderOrderPriority(BaseRaycaster* raycaster)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(BaseRaycaster, "get_renderOrderPriority");
    return Script::CallVirtual<int32_t>(raycaster, s_Method);
}
void Process(BaseInputModule* module)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(BaseInputModule, "Process");
    Script::CallVirtual<void>(module, s_Method);
}
bool IsPointerOverGameObject(BaseInputModule* module, int32_t pointerId)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(BaseInputModule, "IsPointerOverGameObject");
    return Script::CallVirtual<bool>(module, s_Method, pointerId);
}
bool ShouldActivateModule(BaseInputModule* module)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(BaseInputModule, "ShouldActivateModule");
    return Script::CallVirtual<bool>(module, s_Method);
}
void ActivateModule(BaseInputModule* module)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(BaseInputModule, "ActivateModule");
    Script::CallVirtual<void>(module, s_Method);
}
void DeactivateModule(BaseInputModule* module)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(BaseInputModule, "DeactivateModule");
    Script::CallVirtual<void>(module, s_Method);
}
void UpdateModule(BaseInputModule* module)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(BaseInputModule, "UpdateModule");
    Script::CallVirtual<void>(module, s_Method);
}
bool IsModuleSupported(BaseInputModule* module)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(BaseInputModule, "IsModuleSupported");
    return Script::CallVirtual<bool>(module, s_Method);
}
// Takes any UIBehaviour, so raycasters and input modules share this helper. A direct
// behaviour->IsActive() in C++ would run the base version and miss an override.
bool IsActive(UIBehaviour* behaviour)
{
    ZANTH_EVENTSYSTEM_VIRTUAL(UIBehaviour, "IsActive");
    return Script::CallVirtual<bool>(behaviour, s_Method);
}
#undef ZANTH_EVENTSYSTEM_VIRTUAL
} // namespace Virtuals

// ----- UIBehaviour and the records ------------------------------------------------------------------

bool UIBehaviour::IsActive()
{
    // Enabled alone is not enough: a component stays enabled while a parent object is switched
    // off, and must then count as inactive.
    return get_enabled() && get_gameObject()->get_activeInHierarchy();
}

// Allocation and construction are separate steps: Script::New makes the object and Ctor stores the
// event system. The two other New functions follow the same pattern.
BaseEventData* BaseEventData::New(EventSystem* eventSystem)
{
    BaseEventData* data = Script::New<BaseEventData>();
    data->Ctor(eventSystem);
    return data;
}

// The record keeps no module of its own; it asks its event system at the time of the call. A
// record made without an event system throws here, as it does in the two selection accessors.
BaseInputModule* BaseEventData::get_currentInputModule()
{
    Script::ThrowIfNull(m_EventSystem);
    return m_EventSystem->get_currentInputModule();
}

GameObject* BaseEventData::get_selectedObject()
{
    Script::ThrowIfNull(m_EventSystem);
    return m_EventSystem->get_currentSelectedGameObject();
}

void BaseEventData::set_selectedObject(GameObject* value)
{
    Script::ThrowIfNull(m_EventSystem);
    // Passes this record along, so the deselect and select handlers receive the event that caused
    // the change and not the shared cached one.
    m_EventSystem->SetSelectedGameObject(value, this);
}

AxisEventData* AxisEventData::New(EventSystem* eventSystem)
{
    AxisEventData* data = Script::New<AxisEventData>();
    data->Ctor(eventSystem);
    // Set explicitly because zero means kMoveLeft; a fresh record must not look like a move to the
    // left.
    data->moveDir = kMoveNone;
    return data;
}

// A hit needs both the object and the raycaster that found it. This is a raw pointer test, so it
// does not ask whether the object has been destroyed.
bool RaycastResult::get_isValid() const
{
    return module != nullptr && m_GameObject != nullptr;
}

void RaycastResult::Clear()
{
    *this = RaycastResult{};
    // Resetting the fields is followed by an upward normal, so a cleared result still carries a
    // unit-length direction.
    worldNormal = Vector3(0, 1, 0);
}

// Hides the base Ctor, so it has to call it for the event system to be stored. The id -1 is the
// one IsPointerOverGameObject() uses when called without an argument.
void PointerEventData::Ctor(EventSystem* eventSystem)
{
    BaseEventData::Ctor(eventSystem);
    eligibleForClick = false;
    pointerId = -1;
    clickTime = 0.0f;
    clickCount = 0;
    useDragThreshold = true;
    dragging = false;
    button = kButtonLeft;
}

PointerEventData* PointerEventData::New(EventSystem* eventSystem)
{
    PointerEventData* data = Script::New<PointerEventData>();
    data->Ctor(eventSystem);
    return data;
}

// Setting the same object again returns early; otherwise lastPress would be overwritten with the
// current press. Example: with A pressed, setting null gives lastPress A; setting B after that
// gives lastPress null, because the value being replaced is then null.
void PointerEventData::set_pointerPress(GameObject* value)
{
    if (m_PointerPress == value)
        return;
    lastPress = m_PointerPress;
    m_PointerPress = value;
}

// The camera belongs to the raycaster that produced the hit, so without a module there is none. A
// raycaster that does not override get_eventCamera also yields null.
Camera* PointerEventData::get_enterEventCamera()
{
    return pointerCurrentRaycast.module != nullptr ? Virtuals::EventCamera(pointerCurrentRaycast.module) : nullptr;
}

Camera* PointerEventData::get_pressEventCamera()
{
    return pointerPressRaycast.module != nullptr ? Virtuals::EventCamera(pointerPressRaycast.module) : nullptr;
}

namespace
{
EngineString NameOf(GameObject* gameObject)
{
    // The engine's equality operator also reports a destroyed object as equal to null, so get_name
    // is not reached for one.
    if (Object::op_Equality(gameObject, nullptr))
        return "Null";
    return Script::ToUTF8(gameObject->get_name());
}
} // namespace

System::String* PointerEventData::ToString()
{
    char text[1024];
    // The NameOf temporaries live until the end of this full expression, which keeps their c_str
    // pointers valid during the call. Long object names are cut at the buffer's end, and snprintf
    // still terminates the text.
    snprintf(text, sizeof(text),
             "<b>Position</b>: (%.1f, %.1f)\n<b>delta</b>: (%.1f, %.1f)\n<b>eligibleForClick</b>: %s\n"
             "<b>pointerEnter</b>: %s\n<b>pointerPress</b>: %s\n<b>lastPointerPress</b>: %s\n"
             "<b>pointerDrag</b>: %s\n<b>Use Drag Threshold</b>: %s\n",
             position.x, position.y, delta.x, delta.y, eligibleForClick ? "True" : "False",
             NameOf(pointerEnter).c_str(), NameOf(m_PointerPress).c_str(), NameOf(lastPress).c_str(),
             NameOf(pointerDrag).c_str(), useDragThreshold ? "True" : "False");
    return Script::NewString(text);
}

// ----- raycasters -----------------------------------------------------------------------------------

void BaseRaycaster::OnEnable()
{
    RaycasterManager::AddRaycaster(this);
}

void BaseRaycaster::OnDisable()
{
    RaycasterManager::RemoveRaycasters(this);
}

void BaseRaycaster::Raycast(PointerEventData*, RaycastResultList*) {}

Camera* BaseRaycaster::get_eventCamera()
{
    return nullptr;
}

// Adding a raycaster twice has no effect. A duplicate entry would make RaycastAll cast it twice
// and report each hit double, and would outlive a single Remove.
void RaycasterManager::AddRaycaster(BaseRaycaster* raycaster)
{
    ObjectList* list = GetRaycasters();
    if (!list->Contains(raycaster))
        list->Add(raycaster);
}

void RaycasterManager::RemoveRaycasters(BaseRaycaster* raycaster)
{
    GetRaycasters()->Remove(raycaster);
}

// Creates the list on demand, so the order in which raycasters and event systems are enabled does
// not matter. The result is the live list and not a copy.
ObjectList* RaycasterManager::GetRaycasters()
{
    if (s_Raycasters == nullptr)
        s_Raycasters = Script::New<ObjectList>();
    return s_Raycasters;
}

// ----- the event system -----------------------------------------------------------------------------

void EventSystem::Ctor()
{
    m_SystemInputModules = Script::New<ObjectList>();
    m_sendNavigationEvents = true;
    m_DragThreshold = 5;
}

// One record per event system, made on first use and handed to each selection change that comes
// without an event of its own. Handlers get the same object each time, so its contents are not a
// lasting snapshot.
BaseEventData* EventSystem::get_baseEventDataCache()
{
    if (m_DummyData == nullptr)
        m_DummyData = BaseEventData::New(this);
    return m_DummyData;
}

void EventSystem::UpdateModules()
{
    if (m_SystemInputModules == nullptr)
        m_SystemInputModules = Script::New<ObjectList>();
    // Emptied first so modules found by an earlier call do not linger. The order GetComponents
    // gives is kept, and Update treats it as priority.
    m_SystemInputModules->Clear();
    get_gameObject()->GetComponents<BaseInputModule>(m_SystemInputModules);
    // Walks backwards because RemoveAt shifts later items down. With three modules, removing index
    // 1 moves index 2 into its place, and that one has already been checked; a forward loop would
    // skip it.
    for (int32_t i = m_SystemInputModules->get_Count() - 1; i >= 0; --i)
    {
        auto* module = ItemAs<BaseInputModule>(m_SystemInputModules, i);
        if (Object::op_Equality(module, nullptr) || !Virtuals::IsActive(module))
            m_SystemInputModules->RemoveAt(i);
    }
}

// Sends deselect to the old object, then select to the new one. A handler may itself try to select
// something, and the guard refuses such a nested change, which would otherwise interleave two
// selections and leave the handlers with a mixed order of events.
void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* pointer)
{
    // A nested call returns before the Release object below exists, so it does not clear the guard
    // that the outer call still holds.
    if (m_SelectionGuard)
    {
        EngineString message = "Attempting to select " + NameOf(selected) +
                               " while already selecting an object: the selection is being changed.";
        Debug::LogError(Script::NewString(message.c_str()), this);
        return;
    }
    m_SelectionGuard = true;
    // Clears the guard on each way out from here: the early return for an unchanged selection, the
    // normal end, and a C++ exception unwinding out of a handler. A guard left set would block
    // later selections.
    struct Release
    {
        bool& guard;
        ~Release() { guard = false; }
    } release{m_SelectionGuard};
    if (selected == m_CurrentSelected)
        return;
    // Order matters: while deselect handlers run, m_CurrentSelected still names the old object,
    // and when select handlers run it already names the new one.
    ExecuteEvents::Execute(m_CurrentSelected, pointer, ExecuteEvents::deselectHandler);
    m_CurrentSelected = selected;
    ExecuteEvents::Execute(m_CurrentSelected, pointer, ExecuteEvents::selectHandler);
}

namespace
{
// Call only with differing values, since equal ones would give 1. It compares and does not
// subtract because priorities may be INT32_MIN: 1 minus INT32_MIN overflows a 32-bit integer.
int32_t CompareGreaterFirst(int32_t lhs, int32_t rhs)
{
    return lhs > rhs ? -1 : 1;
}
} // namespace

// Goes through the keys from the most to the least significant and stops at the first difference.
// Raycaster-wide keys come first, then the keys of the single hit. Larger wins for camera depth,
// priorities, sortingLayer, sortingOrder and depth; smaller wins for distance and index. Example:
// same module and layer, sortingOrder 5 against 2 gives -1, so the hit with 5 comes first whatever
// the distances are.
int32_t EventSystem::RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs)
{
    // Two hits from one raycaster would tie on each key in this block, so the virtual calls are
    // skipped for them.
    if (lhs.module != rhs.module)
    {
        Camera* lhsCamera = lhs.module != nullptr ? Virtuals::EventCamera(lhs.module) : nullptr;
        Camera* rhsCamera = rhs.module != nullptr ? Virtuals::EventCamera(rhs.module) : nullptr;
        // Depth is compared only when both sides have a camera; otherwise the priorities below
        // decide. Example: depth 0 against depth 1 returns 1, which puts the camera with the
        // higher depth first.
        if (Object::op_Inequality(lhsCamera, nullptr) && Object::op_Inequality(rhsCamera, nullptr))
        {
            const float lhsDepth = lhsCamera->get_depth();
            const float rhsDepth = rhsCamera->get_depth();
            if (lhsDepth != rhsDepth)
                return lhsDepth < rhsDepth ? 1 : -1;
        }
        // A hit without a module gets the lowest priority, the same value BaseRaycaster returns by
        // default, so it ties with raycasters that do not override the priority.
        const int32_t lhsSort = lhs.module != nullptr ? Virtuals::SortOrderPriority(lhs.module) : INT32_MIN;
        const int32_t rhsSort = rhs.module != nullptr ? Virtuals::SortOrderPriority(rhs.module) : INT32_MIN;
        if (lhsSort != rhsSort)
            return CompareGreaterFirst(lhsSort, rhsSort);
        const int32_t lhsRender = lhs.module != nullptr ? Virtuals::RenderOrderPriority(lhs.module) : INT32_MIN;
        const int32_t rhsRender = rhs.module != nullptr ? Virtuals::RenderOrderPriority(rhs.module) : INT32_MIN;
        if (lhsRender != rhsRender)
            return CompareGreaterFirst(lhsRender, rhsRender);
    }
    if (lhs.sortingLayer != rhs.sortingLayer)
        return CompareGreaterFirst(lhs.sortingLayer, rhs.sortingLayer);
    if (lhs.sortingOrder != rhs.sortingOrder)
        return CompareGreaterFirst(lhs.sortingOrder, rhs.sortingOrder);
    if (lhs.depth != rhs.depth)
        return CompareGreaterFirst(lhs.depth, rhs.depth);
    // Reached only when all the integer keys tie; the nearer hit then wins.
    if (lhs.distance != rhs.distance)
        return lhs.distance < rhs.distance ? -1 : 1;
    // The last tie-breaker is the index stored in the hit, smaller first. If that ties too, 0 is
    // returned and the stable sort keeps the order in which the hits were appended.
    if (lhs.index != rhs.index)
        return lhs.index < rhs.index ? -1 : 1;
    return 0;
}

// The list belongs to the caller and is emptied first, so it can be reused from frame to frame.
// Afterwards its first entry is the frontmost hit, which is what FindFirstRaycast relies on.
// Inactive and destroyed raycasters are passed over.
void EventSystem::RaycastAll(PointerEventData* eventData, RaycastResultList* raycastResults)
{
    Script::ThrowIfNull(raycastResults);
    raycastResults->Clear();
    ObjectList* raycasters = RaycasterManager::GetRaycasters();
    // The count is read again on each pass because a raycaster's override is script code that may
    // enable or disable raycasters, which changes this list.
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        auto* raycaster = ItemAs<BaseRaycaster>(raycasters, i);
        if (Object::op_Equality(raycaster, nullptr) || !Virtuals::IsActive(raycaster))
            continue;
        Virtuals::Raycast(raycaster, eventData, raycastResults);
    }
    // The camera-depth step applies only when both hits have cameras, so the order need not be
    // transitive: a stable merge sort with in-bounds indices keeps every hit whatever the comparer says.
    const int32_t count = raycastResults->get_Count();
    if (count < 2)
        return;
    // Sorts a copy and writes it back into the list's backing array. Only the first count elements
    // are touched, since the array may be larger than the number of items in use.
    RaycastResult* items = raycastResults->_items->Elements<RaycastResult>();
    std::vector<RaycastResult> sorted(items, items + count);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RaycastResult& a, const RaycastResult& b) { return RaycastComparer(a, b) < 0; });
    std::copy(sorted.begin(), sorted.end(), items);
}

// The active module answers, because it tracks the pointers; with no live module there is nothing
// to ask and the answer is false.
bool EventSystem::IsPointerOverGameObject(int32_t pointerId)
{
    if (Object::op_Equality(m_CurrentInputModule, nullptr))
        return false;
    return Virtuals::IsPointerOverGameObject(m_CurrentInputModule, pointerId);
}

System::String* EventSystem::ToString()
{
    EngineString text = "<b>Selected:</b>" + NameOf(m_CurrentSelected) + "\n\n\n";
    if (Object::op_Inequality(m_CurrentInputModule, nullptr))
    {
        // Looked up on the module's own runtime class, unlike the Virtuals helpers, and so not
        // cached: the class can differ between calls. A null text adds an empty string.
        const Script::Method* toString = Script::FindMethod(m_CurrentInputModule->klass, "ToString", 0);
        auto* moduleText = toString ? Script::CallVirtual<System::String*>(m_CurrentInputModule, toString) : nullptr;
        text += moduleText ? Script::ToUTF8(moduleText) : EngineString();
    }
    else
        text += "No module";
    return Script::NewString(text.c_str());
}

void EventSystem::OnEnable()
{
    // The first enabled system takes the slot. One enabled later stays idle, since Update returns
    // at once for a system that is not current.
    if (s_Current == nullptr)
        s_Current = this;
}

void EventSystem::OnDisable()
{
    // The module is deactivated before the slot is released, so its override still sees this
    // system as the current one if it was. The slot is cleared only by its holder, so disabling a
    // second system does not disturb the active one.
    if (m_CurrentInputModule != nullptr)
    {
        Virtuals::DeactivateModule(m_CurrentInputModule);
        m_CurrentInputModule = nullptr;
    }
    if (s_Current == this)
        s_Current = nullptr;
}

// Updates the whole list, including modules that are not active, so that each can gather the state
// its ShouldActivateModule answer depends on. It reads the list without a null check, which is why
// Update creates the list first.
void EventSystem::TickModules()
{
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
    {
        auto* module = ItemAs<BaseInputModule>(m_SystemInputModules, i);
        if (Object::op_Inequality(module, nullptr))
            Virtuals::UpdateModule(module);
    }
}

// Deactivates the old module before activating the new one, so two are not active together. The
// field is assigned last: while both overrides run, get_currentInputModule still returns the old
// module. Passing the current module does nothing, so it is not restarted.
void EventSystem::ChangeEventModule(BaseInputModule* module)
{
    if (m_CurrentInputModule == module)
        return;
    if (Object::op_Inequality(m_CurrentInputModule, nullptr))
        Virtuals::DeactivateModule(m_CurrentInputModule);
    if (Object::op_Inequality(module, nullptr))
        Virtuals::ActivateModule(module);
    m_CurrentInputModule = module;
}

// Ticks all modules, chooses one, then processes it. A frame that switches modules does not call
// Process. Example: with modules A and B in the list and B current, A asking for activation
// deactivates B and activates A; A is first processed in the next Update, if it is still the
// choice.
void EventSystem::Update()
{
    if (s_Current != this)
        return;
    if (m_SystemInputModules == nullptr)
        m_SystemInputModules = Script::New<ObjectList>();
    TickModules();
    bool changedModule = false;
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
    {
        auto* module = ItemAs<BaseInputModule>(m_SystemInputModules, i);
        if (Object::op_Equality(module, nullptr))
            continue;
        // The first module in list order that is supported and wants activation wins. The break is
        // taken even if it is already current, so a later module cannot displace it. If none asks,
        // the current module simply stays.
        if (Virtuals::IsModuleSupported(module) && Virtuals::ShouldActivateModule(module))
        {
            if (m_CurrentInputModule != module)
            {
                ChangeEventModule(module);
                changedModule = true;
            }
            break;
        }
    }
    // Fallback when nothing is active and no module asked: take the first supported one. The
    // return leaves processing to the next Update.
    if (m_CurrentInputModule == nullptr)
    {
        for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
        {
            auto* module = ItemAs<BaseInputModule>(m_SystemInputModules, i);
            if (Object::op_Inequality(module, nullptr) && Virtuals::IsModuleSupported(module))
            {
                ChangeEventModule(module);
                changedModule = true;
                break;
            }
        }
        return;
    }
    if (!changedModule && m_CurrentInputModule != nullptr)
        Virtuals::Process(m_CurrentInputModule);
}

// ----- the input module base ------------------------------------------------------------------------

void BaseInputModule::Ctor()
{
    m_RaycastResultCache = Script::New<RaycastResultList>();
}

void BaseInputModule::OnEnable()
{
    // The constructor normally makes this list; the check covers an instance that reaches OnEnable
    // without one.
    if (m_RaycastResultCache == nullptr)
        m_RaycastResultCache = Script::New<RaycastResultList>();
    // The event system must sit on the same game object as the module; without it this throws. The
    // module has to register itself by this rebuild, because Update reads only the list that
    // UpdateModules fills.
    m_EventSystem = get_gameObject()->GetComponent<EventSystem>();
    Script::ThrowIfNull(m_EventSystem);
    m_EventSystem->UpdateModules();
}

// Rebuilds the list so that a module whose IsActive is now false drops out. It uses the event
// system stored by OnEnable and throws if there is none.
void BaseInputModule::OnDisable()
{
    Script::ThrowIfNull(m_EventSystem);
    m_EventSystem->UpdateModules();
}

// One record is reused for all calls, so a result must be used before the next call overwrites it.
// Reset clears only the used flag, which is why both move fields are written each time.
AxisEventData* BaseInputModule::GetAxisEventData(float x, float y, float moveDeadZone)
{
    if (m_AxisEventData == nullptr)
        m_AxisEventData = AxisEventData::New(m_EventSystem);
    m_AxisEventData->Reset();
    m_AxisEventData->moveVector = Vector2(x, y);
    m_AxisEventData->moveDir = DetermineMoveDirection(x, y, moveDeadZone);
    return m_AxisEventData;
}

BaseEventData* BaseInputModule::GetBaseEventData()
{
    if (m_BaseEventData == nullptr)
        m_BaseEventData = BaseEventData::New(m_EventSystem);
    m_BaseEventData->Reset();
    return m_BaseEventData;
}

bool BaseInputModule::ShouldActivateModule()
{
    return get_enabled() && get_gameObject()->get_activeInHierarchy();
}

// Returns the first entry that has an object, which is the frontmost hit if the list comes from
// RaycastAll. The entry is returned by value. With no match the result has neither object nor
// module, so get_isValid is false.
RaycastResult BaseInputModule::FindFirstRaycast(RaycastResultList* candidates)
{
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
    {
        RaycastResult result = candidates->get_Item(i);
        if (result.m_GameObject != nullptr)
            return result;
    }
    return RaycastResult{};
}

int32_t BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone)
{
    // Compares squared lengths, which avoids a square root. With a dead zone of 0.6, (0.5, 0.3)
    // gives 0.34, less than 0.36, so there is no move; (0.8, 0.5) gives 0.89 and goes right.
    if (x * x + y * y < deadZone * deadZone)
        return kMoveNone;
    // The larger axis decides, and a tie goes to the vertical one: (0.7, -0.7) yields kMoveDown.
    if (std::fabs(x) > std::fabs(y))
        return x > 0 ? kMoveRight : kMoveLeft;
    return y > 0 ? kMoveUp : kMoveDown;
}

// Finds the nearest object that is in both parent chains, each chain starting with the object
// itself. If g1 is an ancestor of g2, the answer is g1. Objects in separate hierarchies give null.
// The walk starts from g1 upwards, so the first match is the deepest one.
GameObject* BaseInputModule::FindCommonRoot(GameObject* g1, GameObject* g2)
{
    if (g1 == nullptr || g2 == nullptr)
        return nullptr;
    for (Transform* t1 = g1->get_transform(); t1 != nullptr; t1 = t1->get_parent())
        for (Transform* t2 = g2->get_transform(); t2 != nullptr; t2 = t2->get_parent())
            if (t1 == t2)
                return t1->get_gameObject();
    return nullptr;
}

// Sends exit up from the old target and enter up from the new one, both stopping below their
// common root, because the pointer has not left that root. Example: Panel holds A and B; moving
// from A to B sends exit to A and enter to B, and Panel hears nothing. Moving from A to Panel
// sends only the exit.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData* data, GameObject* newEnterTarget)
{
    if (data->pointerEnter == newEnterTarget)
        return;
    GameObject* root = FindCommonRoot(data->pointerEnter, newEnterTarget);
    if (Object::op_Inequality(data->pointerEnter, nullptr))
    {
        // With no common root, for example when the pointer moves onto nothing, stop is null and
        // the exit goes to the whole parent chain.
        Transform* stop = root != nullptr ? root->get_transform() : nullptr;
        for (Transform* t = data->pointerEnter->get_transform(); t != nullptr && t != stop; t = t->get_parent())
            ExecuteEvents::Execute(t->get_gameObject(), data, ExecuteEvents::pointerExitHandler);
    }
    if (Object::op_Inequality(newEnterTarget, nullptr))
    {
        for (Transform* t = newEnterTarget->get_transform(); t != nullptr; t = t->get_parent())
        {
            if (t->get_gameObject() == root)
                break;
            ExecuteEvents::Execute(t->get_gameObject(), data, ExecuteEvents::pointerEnterHandler);
        }
    }
    // Stored last, so handlers that read pointerEnter during both walks still see the old target.
    data->pointerEnter = newEnterTarget;
}

// ----- registration ---------------------------------------------------------------------------------

// One table: the event system's classes and their members, in registration order.
void RegisterEventSystemClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    const char* ns = "ZanthEngine.EventSystems";
    (void)ns;
    // Registered ahead of the records that carry these values.
    Script::RegisterClass<MoveDirection>(image, [](ClassBuilder<MoveDirection>& c) {
        c.Name("ZanthEngine.EventSystems", "MoveDirection");
    });
    // The slash in the name marks a type nested in PointerEventData.
    Script::RegisterClass<InputButton>(image, [](ClassBuilder<InputButton>& c) {
        c.Name("ZanthEngine.EventSystems", "PointerEventData/InputButton");
    });
    Script::RegisterClass<FramePressState>(image, [](ClassBuilder<FramePressState>& c) {
        c.Name("ZanthEngine.EventSystems", "PointerEventData/FramePressState");
    });
    // The virtual members listed here are what derived classes may override; IsActive must be
    // among them because Virtuals looks it up by that name.
    Script::RegisterClass<UIBehaviour>(image, [](ClassBuilder<UIBehaviour>& c) {
        c.Name("ZanthEngine.EventSystems", "UIBehaviour").Parent<ScriptBehaviour>().Abstract();
        ZANTH_VIRTUAL(Awake);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(Start);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(OnDestroy);
        ZANTH_VIRTUAL(IsActive);
        ZANTH_VIRTUAL(OnRectTransformDimensionsChange);
        ZANTH_VIRTUAL(OnBeforeTransformParentChanged);
        ZANTH_VIRTUAL(OnTransformParentChanged);
        ZANTH_VIRTUAL(OnDidApplyAnimationProperties);
        ZANTH_VIRTUAL(OnCanvasGroupChanged);
        ZANTH_VIRTUAL(OnCanvasHierarchyChanged);
        ZANTH_METHOD(IsDestroyed);
    });
    // The event system's type is needed by the records' fields: a shell first, filled below.
    Script::Class* eventSystemClass = nullptr;
    Script::RegisterClass<BaseEventData>(image, [](ClassBuilder<BaseEventData>& c) {
        c.Name("ZanthEngine.EventSystems", "BaseEventData");
        // EventSystem is not registered yet, so the field gets its base UIBehaviour as a
        // provisional type. Both the type and the offset are replaced at the end of this function.
        c.FieldOfClass("m_EventSystem", Script::ClassOf<UIBehaviour>(), 8, Script::kFieldPrivate);
        c.Field("m_Used", &BaseEventData::m_Used, Script::kFieldPrivate);
        ZANTH_METHOD(Reset);
        ZANTH_METHOD(Use);
        ZANTH_METHOD(get_used);
        ZANTH_METHOD(get_selectedObject);
        ZANTH_METHOD(set_selectedObject);
    });
    (void)eventSystemClass;
    Script::RegisterClass<AxisEventData>(image, [](ClassBuilder<AxisEventData>& c) {
        c.Name("ZanthEngine.EventSystems", "AxisEventData").Parent<BaseEventData>();
        ZANTH_FIELD(moveVector);
        ZANTH_FIELD(moveDir);
    });
    Script::RegisterClass<RaycastResult>(image, [](ClassBuilder<RaycastResult>& c) {
        c.Name("ZanthEngine.EventSystems", "RaycastResult");
        ZANTH_PRIVATE_FIELD(m_GameObject);
        // RaycastResult is a plain struct with no object header, so the header size is added to
        // the member offset; EventSystem's member below is taken without it. The type is
        // provisional until BaseRaycaster exists.
        c.FieldOfClass("module", Script::ClassOf<UIBehaviour>(), Script::Detail::OffsetOfMember(&RaycastResult::module) + Script::kObjectHeaderSize, Script::kFieldPublic);
        ZANTH_FIELD(distance);
        ZANTH_FIELD(index);
        ZANTH_FIELD(depth);
        ZANTH_FIELD(sortingLayer);
        ZANTH_FIELD(sortingOrder);
        ZANTH_FIELD(worldPosition);
        ZANTH_FIELD(worldNormal);
        ZANTH_METHOD(get_gameObject);
        ZANTH_METHOD(set_gameObject);
        ZANTH_METHOD(get_isValid);
        ZANTH_METHOD(Clear);
    });
    // The list type needs its element class, so it follows RaycastResult.
    Script::RegisterList<RaycastResult>(image);
    Script::RegisterClass<PointerEventData>(image, [](ClassBuilder<PointerEventData>& c) {
        c.Name("ZanthEngine.EventSystems", "PointerEventData").Parent<BaseEventData>();
        ZANTH_PRIVATE_FIELD(m_PointerPress);
        ZANTH_FIELD(pointerEnter);
        ZANTH_FIELD(lastPress);
        ZANTH_FIELD(rawPointerPress);
        ZANTH_FIELD(pointerDrag);
        ZANTH_FIELD(pointerCurrentRaycast);
        ZANTH_FIELD(pointerPressRaycast);
        ZANTH_FIELD(eligibleForClick);
        ZANTH_FIELD(pointerId);
        ZANTH_FIELD(position);
        ZANTH_FIELD(delta);
        ZANTH_FIELD(pressPosition);
        ZANTH_FIELD(worldPosition);
        ZANTH_FIELD(worldNormal);
        ZANTH_FIELD(clickTime);
        ZANTH_FIELD(clickCount);
        ZANTH_FIELD(scrollDelta);
        ZANTH_FIELD(useDragThreshold);
        ZANTH_FIELD(dragging);
        ZANTH_FIELD(button);
        ZANTH_METHOD(get_pointerPress);
        ZANTH_METHOD(set_pointerPress);
        ZANTH_METHOD(IsPointerMoving);
        ZANTH_METHOD(IsScrolling);
        c.Virtual<&PointerEventData::ToString>("ToString");
    });
    Script::RegisterClass<BaseRaycaster>(image, [](ClassBuilder<BaseRaycaster>& c) {
        c.Name("ZanthEngine.EventSystems", "BaseRaycaster").Parent<UIBehaviour>().Abstract();
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        c.Virtual<&BaseRaycaster::Raycast>("Raycast");
        c.Virtual<&BaseRaycaster::get_eventCamera>("get_eventCamera");
        c.Virtual<&BaseRaycaster::get_priority>("get_priority");
        c.Virtual<&BaseRaycaster::get_sortOrderPriority>("get_sortOrderPriority");
        c.Virtual<&BaseRaycaster::get_renderOrderPriority>("get_renderOrderPriority");
    });
    // BaseRaycaster is registered now, so the module field gets its real type. The field is found
    // by name; the string must stay the same as in the registration above.
    for (Script::Field* field : Script::ClassOf<RaycastResult>()->fields)
        if (strcmp(field->name, "module") == 0)
            field->type = Script::ClassOf<BaseRaycaster>();
    Script::RegisterClass<EventSystem>(image, [](ClassBuilder<EventSystem>& c) {
        c.Name("ZanthEngine.EventSystems", "EventSystem").Parent<UIBehaviour>();
        ZANTH_PRIVATE_FIELD(m_SystemInputModules);
        c.FieldOfClass("m_CurrentInputModule", Script::ClassOf<UIBehaviour>(),
                       Script::Detail::OffsetOfMember(&EventSystem::m_CurrentInputModule), Script::kFieldPrivate);
        // The three settings marked with SerializeField are configuration; the selection, guard
        // and cached record are runtime state and carry no such mark.
        ZANTH_PRIVATE_FIELD(m_FirstSelected).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_sendNavigationEvents).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_DragThreshold).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_CurrentSelected);
        ZANTH_PRIVATE_FIELD(m_SelectionGuard);
        ZANTH_PRIVATE_FIELD(m_DummyData);
        // Registered by address, so script code and C++ work with the same variable.
        c.StaticField("s_Current", &EventSystem::s_Current, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &EventSystem::Ctor);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_METHOD(Update);
        ZANTH_METHOD(UpdateModules);
        // The casts pick one C++ overload each; both are registered under the same script name and
        // differ in their parameters.
        c.Method<static_cast<void (EventSystem::*)(GameObject*, BaseEventData*)>(&EventSystem::SetSelectedGameObject)>(
            "SetSelectedGameObject");
        c.Method<static_cast<void (EventSystem::*)(GameObject*)>(&EventSystem::SetSelectedGameObject)>(
            "SetSelectedGameObject");
        c.Method<static_cast<bool (EventSystem::*)(int32_t)>(&EventSystem::IsPointerOverGameObject)>(
            "IsPointerOverGameObject");
        ZANTH_METHOD(RaycastAll);
        ZANTH_METHOD(get_current);
        ZANTH_METHOD(set_current);
        ZANTH_METHOD(get_currentSelectedGameObject);
        ZANTH_METHOD(get_lastSelectedGameObject);
        ZANTH_METHOD(get_pixelDragThreshold);
        ZANTH_METHOD(set_pixelDragThreshold);
        c.Virtual<&EventSystem::ToString>("ToString");
    });
    Script::RegisterClass<RaycasterManager>(image, [](ClassBuilder<RaycasterManager>& c) {
        c.Name("ZanthEngine.EventSystems", "RaycasterManager").Sealed();
        c.StaticField("s_Raycasters", &RaycasterManager::s_Raycasters, Script::kFieldPrivate);
        ZANTH_METHOD(AddRaycaster);
        ZANTH_METHOD(RemoveRaycasters);
        ZANTH_METHOD(GetRaycasters);
    });
    Script::RegisterClass<BaseInputModule>(image, [](ClassBuilder<BaseInputModule>& c) {
        c.Name("ZanthEngine.EventSystems", "BaseInputModule").Parent<UIBehaviour>().Abstract();
        ZANTH_PRIVATE_FIELD(m_RaycastResultCache);
        ZANTH_PRIVATE_FIELD(m_AxisEventData);
        ZANTH_PRIVATE_FIELD(m_EventSystem);
        ZANTH_PRIVATE_FIELD(m_BaseEventData);
        ZANTH_METHOD_AS(".ctor", &BaseInputModule::Ctor);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(Process);
        ZANTH_VIRTUAL(GetAxisEventData);
        ZANTH_VIRTUAL(GetBaseEventData);
        // The module members that Virtuals calls, from Process to IsModuleSupported, must stay
        // registered as virtual under these names, or the lookups behind the event system's calls
        // no longer match.
        ZANTH_VIRTUAL(IsPointerOverGameObject);
        ZANTH_VIRTUAL(ShouldActivateModule);
        ZANTH_VIRTUAL(DeactivateModule);
        ZANTH_VIRTUAL(ActivateModule);
        ZANTH_VIRTUAL(UpdateModule);
        ZANTH_VIRTUAL(IsModuleSupported);
        ZANTH_METHOD(HandlePointerExitAndEnter);
    });
    {
        // The fields that name the event system and the module are typed now that both exist.
        Script::Class* records = Script::ClassOf<BaseEventData>();
        // Runs last because it needs both EventSystem and BaseInputModule registered. Fields are
        // matched by name, and one that does not match would keep its provisional UIBehaviour
        // type.
        for (Script::Field* field : records->fields)
            if (strcmp(field->name, "m_EventSystem") == 0)
            {
                field->type = Script::ClassOf<EventSystem>();
                field->offset = Script::Detail::OffsetOfMember(&BaseEventData::m_EventSystem);
            }
        for (Script::Field* field : Script::ClassOf<EventSystem>()->fields)
            if (strcmp(field->name, "m_CurrentInputModule") == 0)
                field->type = Script::ClassOf<BaseInputModule>();
    }
}
} // namespace ZanthEngine::EventSystems
