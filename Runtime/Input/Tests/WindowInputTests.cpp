/*
 * Checks the way from a window event to the input manager's key states and to the queued GUI
 * events. The first tests convert keysyms and dispatch hand-made events; the last one sends key,
 * pointer and wheel input through an X server and drains it with the window's own event loop. A
 * recording GUI, installed after the manager is made and before any event is dispatched, collects
 * what is queued.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/Tests/InputTestEnvironment.h"
#include "Runtime/Input/WindowInput.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/Player/InputEvent.h"

// Last: Xlib defines short macro names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
// Keeps the GUI events the window's keys queue.
class RecordingWindowGUI : public IGUI
{
public:
    void QueueEvent(const InputEvent& event) override { events.push_back(event); }
    std::vector<InputEvent> events;
};

// Installs the recorder for a scope. The destructor clears the interface before the gui member
// goes away, also when an ASSERT leaves the test early. It sets null and not an earlier GUI, so
// two of these must not overlap.
struct InstalledRecordingGUI
{
    RecordingWindowGUI gui;
    InstalledRecordingGUI() { SetIGUI(&gui); }
    ~InstalledRecordingGUI() { SetIGUI(nullptr); }
};

WindowInputEvent KeyEvent(WindowInputEvent::Kind kind, uint32_t keysym, uint32_t character, uint32_t state)
{
    WindowInputEvent event;
    event.kind = kind;
    event.keysym = keysym;
    event.character = character;
    event.modifiers = state;
    event.x = 5;
    event.y = 7;
    return event;
}
} // namespace

TEST(WindowInput, KeysymsBecomeKeyCodes)
{
    // Several keysyms share one key: a and A, Tab and the ISO_Left_Tab that Shift makes of it,
    // keypad 0 and the Insert it gives without Num Lock. Latin-1 letters keep their code, as
    // udiaeresis with 252, and keysyms without a key code give 0.
    const struct
    {
        uint32_t keysym;
        int code;
    } rows[] = {{XK_a, 97},          {XK_A, 97},         {XK_z, 122},        {XK_0, 48},        {XK_space, 32},
                {XK_BackSpace, 8},   {XK_Tab, 9},        {XK_ISO_Left_Tab, 9}, {XK_Return, 13}, {XK_Escape, 27},
                {XK_Delete, 127},    {XK_KP_0, 256},     {XK_KP_9, 265},     {XK_KP_Insert, 256}, {XK_KP_Enter, 271},
                {XK_KP_Equal, 272},  {XK_Up, 273},       {XK_Down, 274},     {XK_Right, 275},   {XK_Left, 276},
                {XK_F1, 282},        {XK_F15, 296},      {XK_Num_Lock, 300}, {XK_Shift_R, 303}, {XK_Shift_L, 304},
                {XK_Control_L, 306}, {XK_Alt_L, 308},    {XK_Super_R, 312},  {XK_ISO_Level3_Shift, 313},
                {XK_udiaeresis, 252}, {XK_F16, 0},       {XK_Hyper_L, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(KeyCodeFromKeysym(row.keysym), row.code) << std::hex << row.keysym;
    // Five masks give five bits, 1 + 2 + 4 + 8 + 32 = 0x2f, and code 97 adds none. In the next two
    // checks no mask is set: the bit comes from the key itself, 0x10 for keypad 4 (260) and 0x40
    // for the up arrow (273).
    EXPECT_EQ(EventModifiersFromWindowState(ShiftMask | ControlMask | Mod1Mask | Mod4Mask | LockMask, 97), 0x2f);
    EXPECT_EQ(EventModifiersFromWindowState(0, 260), 0x10);
    EXPECT_EQ(EventModifiersFromWindowState(0, 273), 0x40);
}

TEST(WindowInput, KeysSetStatesAndQueueEventsWheelScrolls)
{
    InputManager& input = MakeInputManagerForTests();
    InstalledRecordingGUI recorder;
    DispatchWindowInput(KeyEvent(WindowInputEvent::kKeyDown, XK_a, 'A', ShiftMask));
    WindowInputEvent wheel;
    wheel.kind = WindowInputEvent::kButtonDown;
    // X reports the wheel as buttons: 4 is up, 5 is down.
    wheel.button = 5;
    wheel.x = 3;
    wheel.y = 4;
    DispatchWindowInput(wheel);
    wheel.kind = WindowInputEvent::kButtonUp;
    DispatchWindowInput(wheel);
    DispatchWindowInput(KeyEvent(WindowInputEvent::kKeyUp, XK_a, 'A', ShiftMask));

    // Both hold because no InputEndFrame has run between the events and the checks.
    EXPECT_TRUE(input.GetKeyDown(97));
    EXPECT_TRUE(input.GetKeyUp(97));
    // One step down is -1 for the manager but +1 in the GUI event below.
    EXPECT_EQ(input.GetMouseScrollDelta(), Vector2f(0, -1));
    const std::vector<InputEvent>& events = recorder.gui.events;
    // Key down (4), scroll (6) and key up (5): releasing the wheel button queues nothing.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, 4);
    // The code names the key, whatever Shift does; the character carries the typed capital.
    EXPECT_EQ(events[0].keyCode, 97);
    EXPECT_EQ(events[0].character, 'A');
    EXPECT_EQ(events[0].modifiers, 1);
    EXPECT_EQ(events[0].mousePosition[0], 5.0f);
    EXPECT_EQ(events[1].type, 6);
    EXPECT_EQ(events[1].delta[0], 0.0f);
    EXPECT_EQ(events[1].delta[1], 1.0f);
    EXPECT_EQ(events[2].type, 5);
}

TEST(WindowInput, KeysAndWheelFromXvfb)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    // Has to be set before the context is created, which opens the display it names.
    setenv("DISPLAY", server.Display().c_str(), 1);
    InputManager& input = MakeInputManagerForTests();
    InstalledRecordingGUI recorder;

    EGLContextSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.window = true;
    const bool created = CreateMainEGLContext(settings) && GetMainEGLSurfaceKind() == EGLSurfaceKind::kWindow;
    // A second connection acts as the user, apart from the one the window reads its events from.
    Display* tester = XOpenDisplay(server.Display().c_str());
    // No ASSERT inside this block: it would return at once and skip the clean-up below. That is
    // why the check of created waits until after it.
    if (created && tester != nullptr)
    {
        const Window window = Window(GetMainWindowHandle());
        // Keyboard focus and the pointer on the window once it shows.
        // The window comes on screen with its first frame.
        PresentMainSurface();
        XWindowAttributes attributes{};
        // Waits at most 500 * 5 ms = 2.5 s. The window must be viewable first, as XSetInputFocus
        // otherwise raises a BadMatch error.
        for (int tries = 0; tries < 500; ++tries)
        {
            XGetWindowAttributes(tester, window, &attributes);
            if (attributes.map_state == IsViewable)
                break;
            ProcessMainWindowEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        XSetInputFocus(tester, window, RevertToParent, CurrentTime);
        // Screen coordinates; the last checks expect the same 10 and 12 within the window, which
        // thus lies at the screen's corner.
        XTestFakeMotionEvent(tester, DefaultScreen(tester), 10, 12, CurrentTime);
        // XTest takes keycodes, so the keysym is translated through the server's keyboard map.
        auto key = [tester](KeySym keysym, bool press) {
            XTestFakeKeyEvent(tester, XKeysymToKeycode(tester, keysym), press ? True : False, CurrentTime);
        };
        // Never released, so that it is still held at the end. With Shift and Tab down and up and
        // one wheel step this makes six GUI events.
        key(XK_a, true);
        key(XK_Shift_L, true);
        key(XK_Tab, true);
        key(XK_Tab, false);
        key(XK_Shift_L, false);
        XTestFakeButtonEvent(tester, 4, True, CurrentTime);
        XTestFakeButtonEvent(tester, 4, False, CurrentTime);
        // Sends the buffered requests and waits until the server has handled them.
        XSync(tester, False);
        // Until the last event (the wheel) has come through the window's connection.
        for (int tries = 0; tries < 500 && recorder.gui.events.size() < 6; ++tries)
        {
            ProcessMainWindowEvents();
            if (recorder.gui.events.size() < 6)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (tester != nullptr)
        XCloseDisplay(tester);
    DestroyMainEGLContext();
    unsetenv("DISPLAY");
    ASSERT_TRUE(created) << "no window context under Xvfb: " << GetEGLFailureReason();

    // "a" is still held; Shift and Tab went down and up.
    EXPECT_TRUE(input.GetKey(97));
    EXPECT_TRUE(input.GetKeyDown(97));
    for (int code : {304, 9})
    {
        EXPECT_TRUE(input.GetKeyDown(code)) << code;
        EXPECT_TRUE(input.GetKeyUp(code)) << code;
    }
    // Button 4 is one step up: +1 here, -1 in the GUI event.
    EXPECT_EQ(input.GetMouseScrollDelta(), Vector2f(0, 1));

    const std::vector<InputEvent>& events = recorder.gui.events;
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].type, 4);
    EXPECT_EQ(events[0].keyCode, 97);
    EXPECT_EQ(events[0].character, 'a');
    EXPECT_EQ(events[1].keyCode, 304);
    EXPECT_EQ(events[2].type, 4);
    EXPECT_EQ(events[2].keyCode, 9);
    // Shift turns the keysym into ISO_Left_Tab, yet key code and character both remain a plain
    // tab, 9.
    EXPECT_EQ(events[2].character, 9);
    EXPECT_EQ(events[2].modifiers & 1, 1); // shift held
    EXPECT_EQ(events[3].type, 5);
    EXPECT_EQ(events[3].keyCode, 9);
    EXPECT_EQ(events[4].type, 5);
    EXPECT_EQ(events[4].keyCode, 304);
    EXPECT_EQ(events[5].type, 6);
    EXPECT_EQ(events[5].delta[1], -1.0f);
    EXPECT_FLOAT_EQ(events[5].mousePosition[0], 10.0f);
    EXPECT_FLOAT_EQ(events[5].mousePosition[1], 12.0f);
}
