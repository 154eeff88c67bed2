#pragma once

// The main window's pointer as touches: the left button is one finger; with Ctrl held at the press a
// second finger follows, mirrored about the press point. A press on the keyboard's input bar belongs to
// the bar and makes no touch. Typed characters go to the on-screen keyboard while it is active.

#include "Platform/EGL/EGLDisplayContext.h"
#include "Runtime/PlatformLayer/TouchInput.h"

class WindowTouchSource : public IWindowInputListener
{
public:
    WindowTouchSource();
    void OnWindowInput(const WindowInputEvent& event) override;
    // The main view: the window, in window pixels (one point a pixel).
    const TouchView& GetMainView();
    const TouchView& GetBarView() const { return m_Bar; }

private:
    void Send(int phase, float x, float y);

    TouchView m_Main;
    TouchView m_Bar;
    const TouchView* m_PressView = nullptr;
    bool m_Down = false;
    bool m_Mirrored = false;
    float m_Press[2] = {0, 0};
    float m_Last[2] = {0, 0};
};
