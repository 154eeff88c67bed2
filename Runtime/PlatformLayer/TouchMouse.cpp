/*
 * Derives a mouse from the published touches: the fingers down become buttons, the mean position
 * becomes the pointer, and GUI events follow from both. It has to run after the tables are
 * published and the input frame has advanced, because it reads them through the touch getters. The
 * state kept between frames lets it tell a change from a hold. Key states depend on the input
 * setting; position and GUI events do not.
 */
#include "Runtime/PlatformLayer/TouchMouse.h"

#include <cfloat>

#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/PlatformLayer/ScreenSize.h"
#include "Runtime/PlatformLayer/TouchInput.h"
#include "Runtime/Player/InputEvent.h"

namespace
{
uint32_t gPreviousActiveCount = 0;
float gLastMouse[2] = {0, 0};
float gMouse[2] = {0, 0};
float gMouseDelta[2] = {0, 0};
bool gPreviousButtons[2] = {false, false};
} // namespace

void SimulateMouseWithTouches()
{
    IInput& input = GetIInput();
    bool buttons[3] = {false, false, false};
    uint32_t active = 0;
    for (int b = 0; b < 3; ++b)
    {
        active = GetActiveTouchCount();
        buttons[b] = uint32_t(b) < active;
        if (input.GetSimulateMouseWithTouches())
        {
            // A key is released only if a finger held it last frame, so keys set from elsewhere
            // are left alone. Going from two fingers to one sets 323, clears 324 and does not
            // touch 325.
            if (buttons[b])
                input.SetKeyState(323 + b, true);
            else if (uint32_t(b) < gPreviousActiveCount)
                input.SetKeyState(323 + b, false);
        }
    }
    gPreviousActiveCount = active;

    const uint32_t count = GetTouchCount();
    float sum[2] = {0, 0};
    for (uint32_t i = 0; i < count; ++i)
    {
        TouchRecord touch;
        if (GetTouch(i, touch))
        {
            sum[0] += touch.position[0];
            sum[1] += touch.position[1];
        }
    }
    // Touches that ended this frame still count towards the centre, though not as buttons, so a
    // release happens where the finger lifted. Without touches the last position stays.
    if (count > 0)
    {
        const float reciprocal = 1.0f / float(count);
        gMouse[0] = sum[0] * reciprocal;
        gMouse[1] = sum[1] * reciprocal;
        // Measured from the last centre, whichever fingers made it: a finger at x 100 joined by
        // one at 300 gives a delta of 100.
        gMouseDelta[0] = gMouse[0] - gLastMouse[0];
        gMouseDelta[1] = gMouse[1] - gLastMouse[1];
        gLastMouse[0] = gMouse[0];
        gLastMouse[1] = gMouse[1];
        input.SetMousePosition(gMouse[0], gMouse[1]);
        input.SetMouseDelta(gMouseDelta[0], gMouseDelta[1]);
        input.SetMouseScrollDelta(0, 0);
    }
    else
    {
        // The input manager clears its deltas every frame; the last frame's are gone with it.
        gMouseDelta[0] = gMouseDelta[1] = 0;
    }
    SendMouseMoveEvent(buttons);
}

void SendMouseMoveEvent(const bool buttons[3])
{
    const double dx = gMouseDelta[0], dy = gMouseDelta[1];
    // Compares squared lengths, so movement up to 0.001 pixels queues nothing.
    if (dx * dx + dy * dy > 1e-6)
    {
        InputEvent event;
        FillMouseEventFromInput(event);
        event.type = 2;
        event.button = 0;
        // Type 3 needs the button down in the previous frame too; in the frame of the press the
        // event is still type 2. With both buttons held, button 1 wins.
        if (buttons[0] && gPreviousButtons[0])
            event.type = 3;
        if (buttons[1] && gPreviousButtons[1])
        {
            event.type = 3;
            event.button = 1;
        }
        GetIGUI().QueueEvent(event);
    }
    for (int b = 0; b < 2; ++b)
        if (buttons[b] != gPreviousButtons[b])
        {
            SendMouseButtonEvent(b, buttons[b]);
            gPreviousButtons[b] = buttons[b];
        }
}

void SendMouseButtonEvent(int button, bool down)
{
    InputEvent event;
    FillMouseEventFromInput(event);
    event.button = button;
    event.type = down ? 0 : 1;
    GetIGUI().QueueEvent(event);
    if (!down)
    {
        // A second up far away, so that no control keeps the released mouse as hovering.
        InputEvent away;
        away.type = 1;
        away.mousePosition[0] = away.mousePosition[1] = FLT_MAX;
        GetIGUI().QueueEvent(away);
    }
}

void FillMouseEventFromInput(InputEvent& event)
{
    event = InputEvent();
    event.mousePosition[0] = gMouse[0];
    // Flips y to count from the top: mouse y 300 on a 400 pixel high screen becomes 100.
    event.mousePosition[1] = float(GetScreenPixelSize().height) - gMouse[1];
    event.delta[0] = gMouseDelta[0];
    event.delta[1] = gMouseDelta[1];
    event.floatValue = 1.0f;
    event.clickCount = 1;
    const uint32_t active = GetActiveTouchCount();
    for (uint32_t i = 0; i < active; ++i)
    {
        TouchRecord touch;
        if (GetTouch(i, touch) && touch.tapCount > event.clickCount)
            event.clickCount = touch.tapCount;
    }
}

void ResetMouseSimulation()
{
    gPreviousActiveCount = 0;
    gLastMouse[0] = gLastMouse[1] = gMouse[0] = gMouse[1] = 0;
    gMouseDelta[0] = gMouseDelta[1] = 0;
    gPreviousButtons[0] = gPreviousButtons[1] = false;
}
