/*
 * Turns left-button presses, motion and releases of the window into touch events, and passes key
 * presses to the on-screen keyboard while that is active. OnWindowInput keeps the state of one
 * gesture: a press fixes its start point, its view and whether a mirrored finger takes part, and
 * Send builds each phase from that state until the release clears it.
 */
#include "Runtime/PlatformLayer/WindowTouches.h"

#include "Foundation/Threads/SystemTime.h"
#include "Runtime/PlatformLayer/OnScreenKeyboard.h"

namespace
{
// The identities of the two fingers a pointer makes.
const char kFirstFinger = 'a';
// The addresses of these two constants serve as the identities, not their values, so they must
// remain two separate objects.
const char kSecondFinger = 'b';
const uint32_t kControlMask = 4;
} // namespace

WindowTouchSource::WindowTouchSource()
{
    m_Main.id = &m_Main;
    m_Bar.id = &m_Bar;
}

const TouchView& WindowTouchSource::GetMainView()
{
    // Read anew at each call, and OnWindowInput calls this first, so the bar test and the touch
    // positions follow a resized window.
    m_Main.width = float(GetMainSurfaceWidth());
    m_Main.height = float(GetMainSurfaceHeight());
    m_Bar.width = m_Main.width;
    m_Bar.height = OnScreenKeyboardModel::kBarHeight;
    return m_Main;
}

void WindowTouchSource::Send(int phase, float x, float y)
{
    PlatformTouch touches[2];
    const void* all[2] = {&kFirstFinger, &kSecondFinger};
    const double now = GetTimeSinceStartup();
    const int count = m_Mirrored ? 2 : 1;
    for (int i = 0; i < count; ++i)
    {
        PlatformTouch& touch = touches[i];
        touch.identity = all[i];
        touch.view = m_PressView;
        touch.phase = phase;
        touch.tapCount = 1;
        touch.timestamp = now;
        // The second finger is the pointer reflected through the press point: pressed at 100 and
        // moved to 130, it sits at 70.
        const float mx = i == 0 ? x : 2 * m_Press[0] - x;
        const float my = i == 0 ? y : 2 * m_Press[1] - y;
        const float px = i == 0 ? m_Last[0] : 2 * m_Press[0] - m_Last[0];
        const float py = i == 0 ? m_Last[1] : 2 * m_Press[1] - m_Last[1];
        // A view's touch is measured in its own points: the bar's from its top.
        const float top = m_PressView == &m_Bar ? m_Main.height - m_Bar.height : 0;
        touch.location[0] = mx;
        touch.location[1] = my - top;
        touch.previousLocation[0] = phase == kTouchBegan ? mx : px;
        touch.previousLocation[1] = (phase == kTouchBegan ? my : py) - top;
    }
    ProcessTouchEvents(touches, count, all, count);
    // Updated only after the touches are built, since the next Send takes its previous positions
    // from here.
    m_Last[0] = x;
    m_Last[1] = y;
}

void WindowTouchSource::OnWindowInput(const WindowInputEvent& event)
{
    GetMainView();
    switch (event.kind)
    {
    case WindowInputEvent::kKeyDown:
        if (GetOnScreenKeyboard().IsActive() && event.character != 0)
            GetOnScreenKeyboard().Type(event.character);
        else if (GetOnScreenKeyboard().IsActive() && event.keysym == 0xff1b) // Escape
            GetOnScreenKeyboard().Type(27);
        break;
    case WindowInputEvent::kButtonDown:
        // Further presses are ignored while the button is down, so a gesture's start point and
        // view cannot change midway.
        if (event.button != 1 || m_Down)
            break;
        m_Down = true;
        m_Mirrored = (event.modifiers & kControlMask) != 0;
        m_Press[0] = m_Last[0] = event.x;
        m_Press[1] = m_Last[1] = event.y;
        m_PressView = GetOnScreenKeyboard().IsBarShown() && event.y >= m_Main.height - m_Bar.height ? &m_Bar : &m_Main;
        Send(kTouchBegan, event.x, event.y);
        break;
    case WindowInputEvent::kMotion:
        if (m_Down)
            Send(kTouchMoved, event.x, event.y);
        break;
    case WindowInputEvent::kButtonUp:
        if (event.button != 1 || !m_Down)
            break;
        // Sent before the flags are cleared; otherwise a mirrored second finger would never get
        // its end.
        Send(kTouchEnded, event.x, event.y);
        m_Down = false;
        m_Mirrored = false;
        break;
    default:
        break;
    }
}
