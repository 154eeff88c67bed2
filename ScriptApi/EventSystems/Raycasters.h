#pragma once

// The physics raycasters: 3D colliders along the event camera's ray (nearest first) and 2D colliders
// under the pointer (with their sprites' sorting). Both sit on a camera's game object or fall back to
// the main camera.

#include "ScriptApi/EventSystems/EventSystem.h"

namespace ZanthEngine::EventSystems
{
struct PhysicsRaycaster : BaseRaycaster
{
    Camera* m_EventCamera;
    int32_t m_EventMask; // a LayerMask

    void Ctor() { m_EventMask = -1; }
    Camera* get_eventCamera();
    int32_t get_depth();
    int32_t get_finalEventMask();
    int32_t get_eventMask() { return m_EventMask; }
    void set_eventMask(int32_t value) { m_EventMask = value; }
    void Raycast(PointerEventData* eventData, RaycastResultList* resultAppendList);
};

struct Physics2DRaycaster : PhysicsRaycaster
{
    void Raycast(PointerEventData* eventData, RaycastResultList* resultAppendList);
};

void RegisterRaycasterClasses(Script::Image* image);
} // namespace ZanthEngine::EventSystems
