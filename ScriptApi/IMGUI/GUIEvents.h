#pragma once

#include <cmath>
#include <cstdint>

#include "ScriptApi/InputApi.h"

// What the immediate-mode GUI's controls read of the current event, shared by its sources.
namespace ZanthEngine::GUIEvents
{
constexpr int32_t kEventMouseDown = 0, kEventMouseUp = 1, kEventMouseDrag = 3, kEventKeyDown = 4, kEventScrollWheel = 6,
                  kEventRepaint = 7, kEventLayout = 8, kEventUsed = 12;

inline Event* Current() { return Event::get_current(); }

inline Vector2 MousePositionOf(Event* event)
{
    Vector2 mouse(0, 0);
    event->Internal_GetMousePosition(mouse);
    return mouse;
}

inline float RoundAway(float value) { return std::round(value); }
} // namespace ZanthEngine::GUIEvents
