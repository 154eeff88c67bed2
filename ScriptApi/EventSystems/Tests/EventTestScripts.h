#pragma once

// Script classes of the event system's tests, in the image "Tests.dll"; they log what reaches them
// into ScriptLog() as "<game object>:<what>".

#include <vector>

#include "ScriptApi/EventSystems/ExecuteEvents.h"

namespace EventTests
{
// Pointer, selection and drag handlers.
struct Recorder : ZanthEngine::ScriptBehaviour
{
    void OnPointerEnter(ZanthEngine::EventSystems::PointerEventData*);
    void OnPointerExit(ZanthEngine::EventSystems::PointerEventData*);
    void OnPointerDown(ZanthEngine::EventSystems::PointerEventData*);
    void OnPointerUp(ZanthEngine::EventSystems::PointerEventData*);
    void OnPointerClick(ZanthEngine::EventSystems::PointerEventData*);
    void OnSelect(ZanthEngine::EventSystems::BaseEventData*);
    void OnDeselect(ZanthEngine::EventSystems::BaseEventData*);
    // When set, a deselect selects this object (a nested selection).
    static ZanthEngine::GameObject* s_SelectOnDeselect;
};

// A click handler only; throws when its object is named "Thrower".
struct Clicker : ZanthEngine::ScriptBehaviour
{
    void OnPointerClick(ZanthEngine::EventSystems::PointerEventData*);
};

// The targets of stored and runtime event calls.
struct Listener : ZanthEngine::ScriptBehaviour
{
    void OnVoid();
    void OnInt(int32_t value);
    void OnFloat(float value);
    void OnText(System::String* value);
    void OnObject(ZanthEngine::Object* value);
    void OnAny(System::Object* value);
    void OnData(ZanthEngine::EventSystems::BaseEventData* data);
    void Throw();
    void AddAnother();
    static ZanthEngine::Events::ZanthEvent* s_Event; // AddAnother adds OnVoid to it
};

// An input module whose answers the test sets.
struct ScriptedModule : ZanthEngine::EventSystems::BaseInputModule
{
    bool m_Supported;
    bool m_Wants;
    void Awake() { m_Supported = true; }
    void UpdateModule();
    bool IsModuleSupported() { return m_Supported; }
    bool ShouldActivateModule() { return m_Wants; }
    void ActivateModule();
    void DeactivateModule();
    void Process();
};

// A raycaster with a camera the test gives and fixed priorities.
struct FixedRaycaster : ZanthEngine::EventSystems::BaseRaycaster
{
    ZanthEngine::Camera* m_Camera;
    int32_t m_SortOrder;
    int32_t m_RenderOrder;
    void Awake();
    ZanthEngine::Camera* get_eventCamera() { return m_Camera; }
    int32_t get_sortOrderPriority() { return m_SortOrder; }
    int32_t get_renderOrderPriority() { return m_RenderOrder; }
};

// Drag and drop handlers.
struct Dragger : ZanthEngine::ScriptBehaviour
{
    void OnInitializePotentialDrag(ZanthEngine::EventSystems::PointerEventData*);
    void OnBeginDrag(ZanthEngine::EventSystems::PointerEventData*);
    void OnDrag(ZanthEngine::EventSystems::PointerEventData*);
    void OnEndDrag(ZanthEngine::EventSystems::PointerEventData*);
};
struct Dropper : ZanthEngine::ScriptBehaviour
{
    void OnDrop(ZanthEngine::EventSystems::PointerEventData*);
};

// Hits the objects of its table whose screen rectangle holds the pointer, in table order.
struct RectRaycaster : ZanthEngine::EventSystems::BaseRaycaster
{
    struct Area
    {
        ZanthEngine::GameObject* target;
        float left, bottom, right, top;
    };
    static std::vector<Area> s_Areas;
    void Raycast(ZanthEngine::EventSystems::PointerEventData* eventData,
                 ZanthEngine::EventSystems::RaycastResultList* resultAppendList);
};

// Move and submit handlers.
struct Navigator : ZanthEngine::ScriptBehaviour
{
    void OnMove(ZanthEngine::EventSystems::AxisEventData*);
    void OnSubmit(ZanthEngine::EventSystems::BaseEventData*);
};

// Logs the mouse messages it receives.
struct MouseReceiver : ZanthEngine::ScriptBehaviour
{
    void OnMousePress();
    void OnMouseDrag();
    void OnMouseClick();
    void OnMouseRelease();
    void OnMouseLeave();
    void OnMouseEnter();
    void OnMouseStay();
};

Script::Class* RecorderClass();
void RegisterEventTestScripts();
} // namespace EventTests
