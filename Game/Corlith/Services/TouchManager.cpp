/*
 * Polls the engine's touches once a frame and passes them to a TouchDelegate as gestures. Update
 * sorts each touch by phase into TouchDown, TouchDrag and TouchUp, which keep the position and
 * summed movement of touches 0 and 1 and derive pinches, swipes and taps from them. The order
 * down, drag, up matters: the down clears the sums, the drags add to them and the up judges the
 * tap by them.
 */
#include "Game/Corlith/Services/TouchManager.h"

#include <cmath>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/InputApi.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
// The name and parameter count must match an operation registered for TouchDelegate below; the
// lookup is by text, so the compiler cannot check it.
const Script::Method* DelegateMethod(const char* name, int count)
{
    return Script::FindMethod(Script::ClassOf<TouchDelegate>(), name, count);
}

ZE::Vector2 Normalized(ZE::Vector2 v)
{
    v.Normalize();
    return v;
}
} // namespace

void TouchDelegate::CallTouchDown(ZE::Vector2 position)
{
    // Looked up on the first call and kept, as the name is fixed; the other fixed-name calls do
    // the same.
    static const Script::Method* method = DelegateMethod("TouchDown", 1);
    Script::CallVirtual<void>(this, method, position);
}
void TouchDelegate::CallTouchUp(ZE::Vector2 position)
{
    static const Script::Method* method = DelegateMethod("TouchUp", 1);
    Script::CallVirtual<void>(this, method, position);
}
void TouchDelegate::CallTap(ZE::Vector2 position)
{
    static const Script::Method* method = DelegateMethod("Tap", 1);
    Script::CallVirtual<void>(this, method, position);
}
void TouchDelegate::CallDrag(ZE::Vector2 absolute, ZE::Vector2 delta)
{
    static const Script::Method* method = DelegateMethod("Drag", 2);
    Script::CallVirtual<void>(this, method, absolute, delta);
}
void TouchDelegate::CallPinch(float amount)
{
    static const Script::Method* method = DelegateMethod("Pinch", 1);
    Script::CallVirtual<void>(this, method, amount);
}
void TouchDelegate::CallSwipe(const char* which)
{
    // The name differs from call to call, so the method is looked up each time; a static kept here
    // would repeat the first swipe's direction.
    Script::CallVirtual<void>(this, DelegateMethod(which, 0));
}

void TouchManager::Update()
{
    // Tried again each frame until one is found, so a delegate added to the object later is still
    // picked up.
    if (touchDelegate == nullptr)
        touchDelegate = GetComponent<TouchDelegate>();
    if (touchDelegate == nullptr)
        return; // nobody to tell: the touches are not counted either
    const int32_t count = ZE::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const ZE::Touch touch = ZE::Input::GetTouch(i);
        ZE::EventSystems::EventSystem* events = ZE::EventSystems::EventSystem::get_current();
        if (events == nullptr)
            Script::ThrowNew<System::NullReferenceException>("Object reference not set to an instance of an object");
        // A stroke is judged by where it starts and ends, however its events fall into frames: a
        // touch that begins (or ends) in a frame in which it also moved brings that move along.
        const ZE::Vector2 delta = touch.get_deltaPosition();
        const bool moved = delta.x != 0 || delta.y != 0;
        // The UI test guards only the start of a touch, so a stroke that began beside the UI is
        // still delivered when the finger slides over a button.
        if (!events->IsPointerOverGameObject(touch.get_fingerId()) || allowUI)
            if (touch.get_phase() == ZE::TouchPhase::Began)
            {
                // With a position of (105, 50) and a delta of (5, 0) the touch goes down at (100,
                // 50) and is then dragged by (5, 0) to (105, 50). The down must come first because
                // it clears the sums the drag adds to.
                TouchDown(i, touch.get_position() - delta);
                ++touches;
                if (moved)
                    TouchDrag(i, touch.get_position(), delta);
            }
        if (touch.get_phase() == ZE::TouchPhase::Moved && touches > 0)
            TouchDrag(i, touch.get_position(), delta);
        if ((touch.get_phase() == ZE::TouchPhase::Ended || touch.get_phase() == ZE::TouchPhase::Canceled) &&
            touches >= 1)
        {
            // The last move goes out before the up, so that TouchUp judges the whole stroke. A
            // flick of 30 units made entirely in the final frame becomes a swipe; without this its
            // sum would be 0 and it would pass for a tap.
            if (moved)
                TouchDrag(i, touch.get_position(), delta);
            TouchUp(i, touch.get_position());
            --touches;
        }
    }
}

void TouchManager::TouchDown(int32_t index, ZE::Vector2 position)
{
    touchDelegate->CallTouchDown(position);
    if (index == 0)
    {
        // Only touch 0 re-arms the swipe, as the swipe test reads only that touch's sum.
        swipedOnThisTouch = false;
        cumDelta0 = ZE::Vector2(0, 0);
        position0 = position;
    }
    else if (index == 1)
    {
        cumDelta1 = ZE::Vector2(0, 0);
        position1 = position;
    }
}

void TouchManager::TouchDrag(int32_t index, ZE::Vector2 position, ZE::Vector2 delta)
{
    // The position is moved before the pinch is worked out, so the pinch direction runs between
    // the latest places.
    if (index == 0)
        position0 = position0 + delta;
    else if (index == 1)
        position1 = position1 + delta;
    if (ZE::Input::get_touchCount() >= 2)
    {
        // The dot product keeps only the part of the move along the line between the two touches,
        // positive when they part. With touch 0 now at (100, 0) and touch 1 at (0, 0), a delta of
        // (5, 3) pinches by 5 and (-5, 3) by -5.
        if (index == 0)
            touchDelegate->CallPinch(ZE::Vector2::Dot(Normalized(position0 - position1), delta));
        else if (index == 1)
            touchDelegate->CallPinch(ZE::Vector2::Dot(Normalized(position1 - position0), delta));
    }
    if (index == 0)
        cumDelta0 = cumDelta0 + delta;
    else if (index == 1)
        cumDelta1 = cumDelta1 + delta;
    if (!swipedOnThisTouch)
    {
        // The sum must exceed 10, and sideways is tested before up and down, so a sum of (12, 30)
        // is a SwipeRight.
        const char* swipe = cumDelta0.x > kSwipeDistance    ? "SwipeRight"
                            : cumDelta0.x < -kSwipeDistance ? "SwipeLeft"
                            : cumDelta0.y > kSwipeDistance  ? "SwipeUp"
                            : cumDelta0.y < -kSwipeDistance ? "SwipeDown"
                                                            : nullptr;
        if (swipe != nullptr)
        {
            touchDelegate->CallSwipe(swipe);
            // Stays set until touch 0 goes down again, so one long stroke gives one swipe.
            swipedOnThisTouch = true;
        }
    }
    touchDelegate->CallDrag(position, delta);
}

void TouchManager::TouchUp(int32_t index, ZE::Vector2 position)
{
    touchDelegate->CallTouchUp(position);
    if (index == 0)
    {
        // Net travel decides, not the length of the path. At the default threshold of 10 a sum of
        // (3, 4) has length 5 and is a tap, while (6, 8) has length 10 and is not. A finger that
        // wanders off and comes back can still tap.
        if (cumDelta0.get_magnitude() < tapThreshold)
            touchDelegate->CallTap(position0);
        cumDelta0 = ZE::Vector2(0, 0);
    }
    else if (index == 1)
    {
        if (cumDelta1.get_magnitude() < tapThreshold)
            touchDelegate->CallTap(position1);
        cumDelta1 = ZE::Vector2(0, 0);
    }
    else
        touchDelegate->CallTap(position);
}

ZANTH_REGISTER(TouchDelegate)
{
    c.Name("Corlith", "TouchDelegate").Parent<ZE::ScriptBehaviour>().Abstract();
    ZANTH_VIRTUAL(TouchDown);
    ZANTH_VIRTUAL(TouchUp);
    ZANTH_VIRTUAL(Tap);
    ZANTH_VIRTUAL(Drag);
    ZANTH_VIRTUAL(Pinch);
    ZANTH_VIRTUAL(SwipeLeft);
    ZANTH_VIRTUAL(SwipeRight);
    ZANTH_VIRTUAL(SwipeUp);
    ZANTH_VIRTUAL(SwipeDown);
}

ZANTH_REGISTER(TouchManager)
{
    c.Name("Corlith", "TouchManager").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(touchDelegate);
    ZANTH_FIELD(allowUI);
    ZANTH_FIELD(tapThreshold);
    ZANTH_PRIVATE_FIELD(swipedOnThisTouch);
    ZANTH_FIELD(cumDelta0);
    ZANTH_FIELD(cumDelta1);
    ZANTH_PRIVATE_FIELD(position0);
    ZANTH_PRIVATE_FIELD(position1);
    ZANTH_PRIVATE_FIELD(touches);
    ZANTH_PRIVATE_FIELD(mouseDown);
    ZANTH_PRIVATE_FIELD(previousMousePosition);
    ZANTH_METHOD_AS(".ctor", &TouchManager::Ctor);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(TouchDown);
    ZANTH_METHOD(TouchDrag);
    ZANTH_METHOD(TouchUp);
}

void RegisterTouchClasses(Script::Image* image)
{
    Script::RegisterClass<TouchDelegate>(image);
    Script::RegisterClass<TouchManager>(image);
}
} // namespace Corlith
