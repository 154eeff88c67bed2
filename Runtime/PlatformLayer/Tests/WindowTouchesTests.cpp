/*
 * Drives a real X window with synthetic pointer and key events and checks the touches made from
 * them. The engine opens a 64x48 window on a private Xvfb server, and a second connection sends
 * events through XTest. After sending, a step waits until the window has delivered the expected
 * number of events and then publishes one frame, so the result does not depend on timing. The
 * frames are collected first and compared after everything has been torn down.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/PlatformLayer/OnScreenKeyboard.h"
#include "Runtime/PlatformLayer/TouchInput.h"
#include "Runtime/PlatformLayer/Tests/PlatformTestEnvironment.h"

// Last: Xlib defines short macro names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
// Counts the window's events, so the test knows when the X server's events have come through.
class CountingWindowListener : public IWindowInputListener
{
public:
    void OnWindowInput(const WindowInputEvent&) override { ++count; }
    int count = 0;
};

// Runs the input phase, which publishes the touches, and returns copies, since the next frame
// changes the table.
std::vector<TouchRecord> PublishedTouches()
{
    RunFramePhase(FramePhase::kInput);
    std::vector<TouchRecord> touches;
    for (uint32_t i = 0; i < GetTouchCount(); ++i)
    {
        TouchRecord touch;
        GetTouch(i, touch);
        touches.push_back(touch);
    }
    return touches;
}
} // namespace

TEST(WindowTouches, PressDragAndReleaseOnXvfbAndAMirroredSecondFingerWithControl)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    // Has to be set before the window is created, because Xlib takes the server's name from this
    // variable.
    setenv("DISPLAY", server.Display().c_str(), 1);
    StartPlatformEngineForTests();
    SetTestScreenSize(64, 48);
    PlatformInputRecorders recorders;
    CountingWindowListener counter;
    AddWindowInputListener(&counter);

    EGLContextSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.window = true;
    const bool created = CreateMainEGLContext(settings) && GetMainEGLSurfaceKind() == EGLSurfaceKind::kWindow;
    // A connection of its own makes the test an ordinary second client. If no window was created
    // it stays null, and the whole exchange is skipped.
    Display* tester = created ? XOpenDisplay(server.Display().c_str()) : nullptr;
    std::vector<std::vector<TouchRecord>> frames;
    bool keyHeld = false;
    if (tester != nullptr)
    {
        const Window window = Window(GetMainWindowHandle());
        // The window comes on screen with its first frame.
        PresentMainSurface();
        XWindowAttributes attributes{};
        // Waits at most about 2.5 seconds (500 tries of 5 ms). The X server refuses the input
        // focus for a window that is not viewable, and the Control key needs that focus.
        for (int tries = 0; tries < 500; ++tries)
        {
            XGetWindowAttributes(tester, window, &attributes);
            if (attributes.map_state == IsViewable)
                break;
            ProcessMainWindowEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        XSetInputFocus(tester, window, RevertToParent, CurrentTime);
        // Sends the events, waits until the window has delivered that many, then publishes a frame.
        auto step = [&](int events, auto send) {
            // The target is relative to the events counted so far, so events from mapping the
            // window or from earlier steps do not matter.
            const int target = counter.count + events;
            send();
            // Flushes the requests and returns once the server has processed them; the loop then
            // waits for the window's side.
            XSync(tester, False);
            for (int tries = 0; tries < 500 && counter.count < target; ++tries)
            {
                ProcessMainWindowEvents();
                if (counter.count < target)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            frames.push_back(PublishedTouches());
        };
        const int screen = DefaultScreen(tester);
        int x = 0, y = 0;
        Window child;
        // XTest moves the pointer in root window coordinates, so the window's origin has to be
        // added to its own positions.
        XTranslateCoordinates(tester, window, DefaultRootWindow(tester), 0, 0, &x, &y, &child);
        XTestFakeMotionEvent(tester, screen, x + 10, y + 12, CurrentTime);
        step(2, [&] { XTestFakeButtonEvent(tester, 1, True, CurrentTime); }); // the motion, the press
        // Read right after the press, since the later steps release the button again.
        keyHeld = recorders.input.Key(323);
        step(1, [&] { XTestFakeMotionEvent(tester, screen, x + 20, y + 12, CurrentTime); });
        step(1, [&] { XTestFakeButtonEvent(tester, 1, False, CurrentTime); });
        // Four events: Control down, press, motion, Control up. Control is released before the
        // button, yet the second finger stays until the button goes up, as the last frame shows.
        step(4, [&] {
            XTestFakeKeyEvent(tester, XKeysymToKeycode(tester, XK_Control_L), True, CurrentTime);
            XTestFakeButtonEvent(tester, 1, True, CurrentTime);
            XTestFakeMotionEvent(tester, screen, x + 34, y + 22, CurrentTime);
            XTestFakeKeyEvent(tester, XKeysymToKeycode(tester, XK_Control_L), False, CurrentTime);
        });
        step(1, [&] { XTestFakeButtonEvent(tester, 1, False, CurrentTime); });
        XCloseDisplay(tester);
    }
    // All cleanup comes before the assertions. A failing ASSERT returns at once and would leave
    // the listener list pointing to a local object.
    RemoveWindowInputListener(&counter);
    DestroyMainEGLContext();
    unsetenv("DISPLAY");
    ASSERT_TRUE(created) << "no window context under Xvfb: " << GetEGLFailureReason();
    ASSERT_EQ(5u, frames.size());

    ASSERT_EQ(1u, frames[0].size());
    EXPECT_EQ(kTouchBegan, frames[0][0].phase);
    EXPECT_FLOAT_EQ(10, frames[0][0].position[0]);
    // The press is 12 below the window's top, so y is 48 - 12 = 36 from the bottom.
    EXPECT_FLOAT_EQ(48 - 12, frames[0][0].position[1]);
    EXPECT_TRUE(keyHeld);
    ASSERT_EQ(1u, frames[1].size());
    EXPECT_EQ(kTouchMoved, frames[1][0].phase);
    EXPECT_FLOAT_EQ(10, frames[1][0].positionDelta[0]);
    ASSERT_EQ(1u, frames[2].size());
    EXPECT_EQ(kTouchEnded, frames[2][0].phase);

    // Ctrl+press at (20, 12), dragged to (34, 22): the second finger mirrors it about the press.
    ASSERT_EQ(2u, frames[3].size());
    EXPECT_EQ(kTouchBegan, frames[3][0].phase);
    // Press and drag fell into one frame, so the phase is still Began while the position is
    // already that of the drag.
    EXPECT_FLOAT_EQ(34, frames[3][0].position[0]);
    EXPECT_FLOAT_EQ(48 - 22, frames[3][0].position[1]);
    // Mirrored about the press: 2 * 20 - 34 = 6, and 2 * 12 - 22 = 2 from the top.
    EXPECT_FLOAT_EQ(6, frames[3][1].position[0]);
    EXPECT_FLOAT_EQ(48 - 2, frames[3][1].position[1]);
    EXPECT_FLOAT_EQ(20, recorders.input.mouse[0]); // the mouse at their midpoint, the press
    ASSERT_EQ(2u, frames[4].size());
    // The single button release ends both fingers, and with them both simulated mouse buttons.
    EXPECT_EQ(kTouchEnded, frames[4][0].phase);
    EXPECT_EQ(kTouchEnded, frames[4][1].phase);
    EXPECT_FALSE(recorders.input.Key(323));
    EXPECT_FALSE(recorders.input.Key(324));
}
