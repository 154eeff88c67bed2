#pragma once

// Touch gestures: TouchManager turns each frame's touches into calls on one receiver, a
// TouchDelegate (down, up, tap, drag, pinch, four one-shot swipes). Touches that begin over UI are
// not delivered unless allowUI is set.

#include <cstdint>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace Corlith
{
// The base of every receiver; its operations are virtual in this order, and do nothing here.
struct TouchDelegate : ZanthEngine::ScriptBehaviour
{
    void TouchDown(ZanthEngine::Vector2) {}
    void TouchUp(ZanthEngine::Vector2) {}
    void Tap(ZanthEngine::Vector2) {}
    void Drag(ZanthEngine::Vector2, ZanthEngine::Vector2) {}
    void Pinch(float) {}
    void SwipeLeft() {}
    void SwipeRight() {}
    void SwipeUp() {}
    void SwipeDown() {}

    // Calls through the receiver's own overrides.
    void CallTouchDown(ZanthEngine::Vector2 position);
    void CallTouchUp(ZanthEngine::Vector2 position);
    void CallTap(ZanthEngine::Vector2 position);
    void CallDrag(ZanthEngine::Vector2 absolute, ZanthEngine::Vector2 delta);
    void CallPinch(float amount);
    void CallSwipe(const char* which);

    ZANTH_MANAGED_CLASS(TouchDelegate);
};

struct TouchManager : ZanthEngine::ScriptBehaviour
{
    static constexpr float kSwipeDistance = 10;

    // The receiver; when the scene leaves it empty, the touch delegate on this manager's own object.
    TouchDelegate* touchDelegate;
    bool allowUI;
    float tapThreshold;
    bool swipedOnThisTouch;
    ZanthEngine::Vector2 cumDelta0;
    ZanthEngine::Vector2 cumDelta1;
    ZanthEngine::Vector2 position0;
    ZanthEngine::Vector2 position1;
    int32_t touches;
    bool mouseDown;
    ZanthEngine::Vector2 previousMousePosition;

    void Ctor() { tapThreshold = 10; }
    void Update();
    void TouchDown(int32_t index, ZanthEngine::Vector2 position);
    void TouchDrag(int32_t index, ZanthEngine::Vector2 position, ZanthEngine::Vector2 delta);
    void TouchUp(int32_t index, ZanthEngine::Vector2 position);

    ZANTH_MANAGED_CLASS(TouchManager);
};

void RegisterTouchClasses(Script::Image* image);
} // namespace Corlith
