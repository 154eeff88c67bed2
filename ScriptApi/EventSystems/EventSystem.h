/*
 * Declares script objects as plain C++ structs whose members are registered by offset and name, so
 * fields and signatures here have to agree with the registration code. None of the methods is a
 * C++ virtual: a direct call runs exactly the body declared here, while the Virtuals functions run
 * the override of the object's class. Event records point back to their EventSystem, which in turn
 * holds the modules, the selection and a cached record.
 */
#pragma once

// The retained UI's input hub (ZanthEngine.EventSystems): the current event system ticks its input
// modules and lets the active one process, keeps the selection and sorts the hits of every registered
// raycaster; the event records that travel with UI events; the raycaster registry; UIBehaviour, the
// base of every UI component.

#include <cstdint>

#include "Platform/ScriptRuntime/List.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
struct Camera;
}

namespace ZanthEngine::EventSystems
{
// Untyped on purpose of sharing: modules and raycasters are both kept in this list type, and
// readers cast the items back.
typedef System::Collections::Generic::List<System::Object*> ObjectList;

struct EventSystem;
struct BaseInputModule;
struct BaseRaycaster;

// AxisEventData stores these as int32_t. Zero is a real direction, so "no move" has to be set
// explicitly.
enum MoveDirection : int32_t
{
    kMoveLeft = 0,
    kMoveUp = 1,
    kMoveRight = 2,
    kMoveDown = 3,
    kMoveNone = 4,
};
enum InputButton : int32_t
{
    kButtonLeft = 0,
    kButtonRight = 1,
    kButtonMiddle = 2,
};
enum FramePressState : int32_t
{
    kPressed = 0,
    kReleased = 1,
    kPressedAndReleased = 2,
    kNotChanged = 3,
};

// The empty bodies are defaults that derived classes replace through script registration. A
// derived struct that declares the same name only hides the base method in C++.
struct UIBehaviour : ScriptBehaviour
{
    void Awake() {}
    void OnEnable() {}
    void Start() {}
    void OnDisable() {}
    void OnDestroy() {}
    // Enabled, and its game object active in the hierarchy.
    bool IsActive();
    void OnRectTransformDimensionsChange() {}
    void OnBeforeTransformParentChanged() {}
    void OnTransformParentChanged() {}
    void OnDidApplyAnimationProperties() {}
    void OnCanvasGroupChanged() {}
    void OnCanvasHierarchyChanged() {}
    // Its native side is gone.
    bool IsDestroyed() { return Object::op_Equality(this, nullptr); }
};

struct BaseEventData : System::Object
{
    EventSystem* m_EventSystem;
    // Set by Use and cleared by Reset. The cached records are reset before reuse, so a flag from
    // an earlier event does not carry over.
    bool m_Used;

    void Ctor(EventSystem* eventSystem) { m_EventSystem = eventSystem; }
    static BaseEventData* New(EventSystem* eventSystem);
    void Reset() { m_Used = false; }
    void Use() { m_Used = true; }
    bool get_used() { return m_Used; }
    BaseInputModule* get_currentInputModule();
    GameObject* get_selectedObject();
    void set_selectedObject(GameObject* value);
};

struct AxisEventData : BaseEventData
{
    Vector2 moveVector;
    int32_t moveDir;

    static AxisEventData* New(EventSystem* eventSystem);
};

// A value type, copied whole when it is read from a list or sorted, so changing a copy leaves the
// list as it was. The sorting fields are filled by the raycaster and compared by
// EventSystem::RaycastComparer.
struct RaycastResult
{
    GameObject* m_GameObject;
    BaseRaycaster* module;
    float distance;
    // Last key in the sort; the smaller index comes first.
    float index;
    int32_t depth;
    int32_t sortingLayer;
    int32_t sortingOrder;
    Vector3 worldPosition;
    Vector3 worldNormal;

    GameObject* get_gameObject() const { return m_GameObject; }
    void set_gameObject(GameObject* value) { m_GameObject = value; }
    bool get_isValid() const;
    void Clear();
};
typedef System::Collections::Generic::List<RaycastResult> RaycastResultList;

// Holds the state of one pointer. The two raycast results serve different moments:
// get_enterEventCamera takes its camera from pointerCurrentRaycast, get_pressEventCamera from
// pointerPressRaycast.
struct PointerEventData : BaseEventData
{
    // Write through set_pointerPress; a direct write would leave lastPress out of date.
    GameObject* m_PointerPress;
    GameObject* pointerEnter;
    GameObject* lastPress;
    GameObject* rawPointerPress;
    GameObject* pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    bool eligibleForClick;
    int32_t pointerId;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector3 worldPosition;
    Vector3 worldNormal;
    float clickTime;
    int32_t clickCount;
    Vector2 scrollDelta;
    bool useDragThreshold;
    bool dragging;
    int32_t button;

    void Ctor(EventSystem* eventSystem);
    static PointerEventData* New(EventSystem* eventSystem);
    GameObject* get_pointerPress() { return m_PointerPress; }
    // A new value moves the old one to lastPress.
    void set_pointerPress(GameObject* value);
    Camera* get_enterEventCamera();
    Camera* get_pressEventCamera();
    // Squared length against zero: a delta of (0.5, 0) gives 0.25 and counts as movement. The drag
    // threshold plays no part here.
    bool IsPointerMoving() { return delta.x * delta.x + delta.y * delta.y > 0.0f; }
    bool IsScrolling() { return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0.0f; }
    System::String* ToString();
};

// The base of every raycaster; registers with RaycasterManager while enabled.
struct BaseRaycaster : UIBehaviour
{
    void OnEnable();
    void OnDisable();
    // Appends this raycaster's hits under eventData's position (virtual).
    void Raycast(PointerEventData* eventData, RaycastResultList* resultAppendList);
    Camera* get_eventCamera();
    int32_t get_priority() { return 0; }
    // The lowest value, so a raycaster that overrides this with any larger number sorts first; 0
    // already beats it. Two defaults tie and leave the choice to later keys.
    int32_t get_sortOrderPriority() { return INT32_MIN; }
    int32_t get_renderOrderPriority() { return INT32_MIN; }
};

// Process-wide registry. BaseRaycaster adds itself in OnEnable and removes itself in OnDisable; an
// override that skips the base calls must do this itself to be found by RaycastAll.
struct RaycasterManager
{
    static ObjectList* s_Raycasters;

    static void AddRaycaster(BaseRaycaster* raycaster);
    static void RemoveRaycasters(BaseRaycaster* raycaster);
    static ObjectList* GetRaycasters();
};

// Several may exist, but only the one in s_Current does work in Update.
struct EventSystem : UIBehaviour
{
    // Holds the active modules found on this game object, in priority order; rebuilt by
    // UpdateModules.
    ObjectList* m_SystemInputModules;
    // Null until Update picks a module, and again after OnDisable.
    BaseInputModule* m_CurrentInputModule;
    GameObject* m_FirstSelected;
    bool m_sendNavigationEvents;
    // The constructor sets 5; the value is in pixels, as the accessor names say.
    int32_t m_DragThreshold;
    GameObject* m_CurrentSelected;
    // True while SetSelectedGameObject runs its handlers. Code that may run inside a handler can
    // check get_alreadySelecting before it tries to select.
    bool m_SelectionGuard;
    BaseEventData* m_DummyData;

    static EventSystem* s_Current;

    void Ctor();
    static EventSystem* get_current() { return s_Current; }
    static void set_current(EventSystem* value) { s_Current = value; }
    bool get_sendNavigationEvents() { return m_sendNavigationEvents; }
    void set_sendNavigationEvents(bool value) { m_sendNavigationEvents = value; }
    int32_t get_pixelDragThreshold() { return m_DragThreshold; }
    void set_pixelDragThreshold(int32_t value) { m_DragThreshold = value; }
    BaseInputModule* get_currentInputModule() { return m_CurrentInputModule; }
    GameObject* get_firstSelectedGameObject() { return m_FirstSelected; }
    void set_firstSelectedGameObject(GameObject* value) { m_FirstSelected = value; }
    GameObject* get_currentSelectedGameObject() { return m_CurrentSelected; }
    // Returns null in all cases; the previous selection is not stored.
    GameObject* get_lastSelectedGameObject() { return nullptr; }
    bool get_alreadySelecting() { return m_SelectionGuard; }
    BaseEventData* get_baseEventDataCache();

    void UpdateModules();
    void SetSelectedGameObject(GameObject* selected, BaseEventData* pointer);
    // For changes without an event of their own; the handlers receive the shared cached record.
    void SetSelectedGameObject(GameObject* selected) { SetSelectedGameObject(selected, get_baseEventDataCache()); }
    void RaycastAll(PointerEventData* eventData, RaycastResultList* raycastResults);
    bool IsPointerOverGameObject(int32_t pointerId);
    bool IsPointerOverGameObject() { return IsPointerOverGameObject(-1); }
    // Negative puts lhs first.
    static int32_t RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs);
    System::String* ToString();

    void OnEnable();
    void OnDisable();
    void Update();

private:
    void TickModules();
    void ChangeEventModule(BaseInputModule* module);
};

// The common base of the input modules; the event system calls these through their overrides.
struct BaseInputModule : UIBehaviour
{
    // Reusable hit list, so a module need not allocate a new one for each raycast.
    RaycastResultList* m_RaycastResultCache;
    AxisEventData* m_AxisEventData;
    // Filled by OnEnable from the same game object. The record getters pass it on when they first
    // create a record, so they belong after OnEnable.
    EventSystem* m_EventSystem;
    BaseEventData* m_BaseEventData;

    void Ctor();
    EventSystem* get_eventSystem() { return m_EventSystem; }
    void OnEnable();
    void OnDisable();

    // Virtual: the event system calls the overrides.
    void Process() {}
    // Returns the module's own record, which the next call overwrites.
    AxisEventData* GetAxisEventData(float x, float y, float moveDeadZone);
    BaseEventData* GetBaseEventData();
    // The base tracks no pointers, so it reports none over an object; a pointer module overrides
    // this.
    bool IsPointerOverGameObject(int32_t) { return false; }
    bool ShouldActivateModule();
    void DeactivateModule() {}
    void ActivateModule() {}
    void UpdateModule() {}
    bool IsModuleSupported() { return true; }

    static RaycastResult FindFirstRaycast(RaycastResultList* candidates);
    // Uses a dead zone of 0.6, which means the squared input length must reach 0.36 to count as a
    // move.
    static int32_t DetermineMoveDirection(float x, float y) { return DetermineMoveDirection(x, y, 0.6f); }
    static int32_t DetermineMoveDirection(float x, float y, float deadZone);
    static GameObject* FindCommonRoot(GameObject* g1, GameObject* g2);
    void HandlePointerExitAndEnter(PointerEventData* currentPointerData, GameObject* newEnterTarget);
};

// The overrides the object's class runs (C++ callers of the virtual members).
namespace Virtuals
{
// The first argument is the object whose override runs, and the rest are passed on to it. C++ code
// should call these and not the members of the same name.
void Raycast(BaseRaycaster* raycaster, PointerEventData* eventData, RaycastResultList* list);
Camera* EventCamera(BaseRaycaster* raycaster);
int32_t SortOrderPriority(BaseRaycaster* raycaster);
int32_t RenderOrderPriority(BaseRaycaster* raycaster);
void Process(BaseInputModule* module);
bool IsPointerOverGameObject(BaseInputModule* module, int32_t pointerId);
bool ShouldActivateModule(BaseInputModule* module);
void ActivateModule(BaseInputModule* module);
void DeactivateModule(BaseInputModule* module);
void UpdateModule(BaseInputModule* module);
bool IsModuleSupported(BaseInputModule* module);
bool IsActive(UIBehaviour* behaviour);
} // namespace Virtuals

// Call once the classes used as parents and field types, such as ScriptBehaviour, are available,
// and before the Virtuals functions are used.
void RegisterEventSystemClasses(Script::Image* image);
} // namespace ZanthEngine::EventSystems
