#pragma once

// What the player and the platform layer ask of the input, GUI and screen modules outside the frame's
// phases. Each module installs its part at start-up; the defaults do nothing, so callers never test for null.

#include <cstdint>
#include <string>

struct InputEvent;

// Input devices, the on-screen keyboard and touches, and the quit flag of the input manager.
class IInput
{
public:
    virtual ~IInput() = default;
    virtual void ResetInputAxes() {}
    // The flag the input manager raises at the end of a frame in which the axes must reset.
    virtual bool GetEndOfFrameFlag() { return false; }
    virtual void HideKeyboard() {}
    virtual void ShutdownTouchInput() {}
    // Set when the player quits, cleared by a script that cancels. Without an input module the
    // default keeps the flag itself.
    virtual bool GetQuitFlag() { return m_QuitFlag; }
    virtual void SetQuitFlag(bool quit) { m_QuitFlag = quit; }

    // The platform layer's writes: a key or button change by key code (mouse button b is 323 + b), a
    // joystick axis, the simulated mouse in screen pixels with y from the bottom, the frame's deltas.
    virtual void SetKeyState(int code, bool down) { (void)code, (void)down; }
    virtual void SetJoystickAxis(int slot, int axis, float value) { (void)slot, (void)axis, (void)value; }
    virtual void SetMousePosition(float x, float y) { (void)x, (void)y; }
    virtual void SetMouseDelta(float x, float y) { (void)x, (void)y; }
    virtual void SetMouseScrollDelta(float x, float y) { (void)x, (void)y; }
    // Whether the platform layer derives the mouse from touches (on while no input module says otherwise).
    virtual bool GetSimulateMouseWithTouches() { return true; }
    virtual bool GetKey(int code) { (void)code; return false; }
    // The key code of a key name, 0 when unknown.
    virtual int StringToKey(const char* name) { (void)name; return 0; }

private:
    bool m_QuitFlag = false;
};

// The immediate-mode GUI.
class IGUI
{
public:
    virtual ~IGUI() = default;
    virtual void CreateGUIManager() {}
    virtual void ReleaseGUIManager() {}
    // The GUI used the mouse this frame.
    virtual bool MouseUsed() { return false; }
    // The scripts' mouse messages ("DoSendMouseEvents"), told whether the GUI used the mouse.
    virtual void SendMouseEvents(bool mouseUsedByGUI) { (void)mouseUsedByGUI; }
    // A script behaviour's own GUI state: made on first use (null: none), freed with the behaviour, made
    // current for its OnGUI (the previous one is returned for restoring; after an exception in OnGUI the
    // clip stack is emptied without its balance checks).
    virtual void* CreateGUIState() { return nullptr; }
    virtual void DestroyGUIState(void* state) { (void)state; }
    virtual void* BeginGUIState(void* state)
    {
        (void)state;
        return nullptr;
    }
    virtual void EndGUIState(void* previous, bool afterException) { (void)previous, (void)afterException; }
    // The type of the event being handled (12: used).
    virtual int GetCurrentEventType() { return 0; }
    // Queues a copy of a GUI input event for the frame's GUI passes (an Ignore event is dropped).
    virtual void QueueEvent(const InputEvent& event) { (void)event; }
    // Runs the repaint pass (the screenshot capture renders it into its frame).
    virtual void Repaint() {}
};

// One touch of the current input frame, as the platform layer's touch table holds it.
struct TouchRecord
{
    int32_t fingerId = 0;
    float position[2] = {0, 0};
    float rawPosition[2] = {0, 0};
    float positionDelta[2] = {0, 0};
    float timeDelta = 0;
    int32_t tapCount = 0;
    int32_t phase = 0; // Began 0, Moved 1, Stationary 2, Ended 3, Canceled 4
};

// How a script asks for the on-screen keyboard: its type (0..7) and four flags, each 0 or 1.
struct KeyboardArguments
{
    uint32_t keyboardType = 0;
    uint32_t autocorrection = 0;
    uint32_t multiline = 0;
    uint32_t secure = 0;
    uint32_t alert = 0;
};

// A display's colour or depth buffer as scripts see it: only the native pointer is filled.
struct DisplayBufferRecord
{
    int32_t renderTextureInstanceID = 0;
    void* bufferPtr = nullptr;
};

// The platform layer's touch table and on-screen keyboard. The defaults: no touches, no keyboard.
class ITouchInput
{
public:
    virtual ~ITouchInput() = default;
    virtual int GetTouchCount() { return 0; }
    // False when the touch cannot be read.
    virtual bool GetTouch(int index, TouchRecord& touch) { (void)index, (void)touch; return false; }
    // The one keyboard: type 0..7 and the four flags, shown with the text and placeholder (UTF-8).
    virtual void KeyboardShow(int type, bool autocorrection, bool multiline, bool secure, bool alert,
                              const char* text, const char* placeholder)
    {
        (void)type, (void)autocorrection, (void)multiline, (void)secure, (void)alert, (void)text, (void)placeholder;
    }
    virtual void KeyboardHide() {}
    virtual std::string KeyboardGetText() { return std::string(); }
    virtual void KeyboardSetText(const char* text) { (void)text; }
    virtual bool KeyboardIsActive() { return false; }
    virtual bool KeyboardIsDone() { return false; }
    virtual bool KeyboardWasCanceled() { return false; }
    virtual void KeyboardSetInputHidden(bool hidden) { (void)hidden; }
};

// The screen manager and the cursor.
class IScreen
{
public:
    virtual ~IScreen() = default;
    virtual void CreateScreenManager() {}
    virtual void ReleaseScreenManager() {}
    virtual bool IsMouseInsideScreen() { return false; }
    virtual void SetCursorInsideWindow(bool inside) { (void)inside; }
    virtual void ReleaseCursorLock() {}
    virtual void ShowCursor(bool show) { (void)show; }
};

// The installed parts, or do-nothing ones; Set with null puts the do-nothing part back.
IInput& GetIInput();
void SetIInput(IInput* input);
IGUI& GetIGUI();
void SetIGUI(IGUI* gui);
IScreen& GetIScreen();
void SetIScreen(IScreen* screen);
ITouchInput& GetITouchInput();
void SetITouchInput(ITouchInput* touches);

// The quit flag through the installed input part.
inline bool GetInputQuitFlag() { return GetIInput().GetQuitFlag(); }
inline void SetInputQuitFlag(bool quit) { GetIInput().SetQuitFlag(quit); }
