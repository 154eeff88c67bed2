#pragma once

// What the player asks of the input, GUI and screen modules outside the frame's phases. Each module
// installs its part at start-up; the defaults do nothing, so callers never test for null.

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
    // current for its OnGUI (the previous one is returned for restoring).
    virtual void* CreateGUIState() { return nullptr; }
    virtual void DestroyGUIState(void* state) { (void)state; }
    virtual void* BeginGUIState(void* state)
    {
        (void)state;
        return nullptr;
    }
    virtual void EndGUIState(void* previous) { (void)previous; }
    // The type of the event being handled (12: used).
    virtual int GetCurrentEventType() { return 0; }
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

// The quit flag through the installed input part.
inline bool GetInputQuitFlag() { return GetIInput().GetQuitFlag(); }
inline void SetInputQuitFlag(bool quit) { GetIInput().SetQuitFlag(quit); }
