#pragma once

// The native state every OnGUI call works against: the current event, the GUI colours and flags,
// keyboard and hot control, the control-id lists that keep ids stable between the layout and the event
// pass and drive tab focus, and the filters that decide which event type a control sees. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/Math/Color.h"

struct InputEvent;
class GUIWindowState;

// ZanthEngine.FocusType.
enum GUIFocusType
{
    kFocusNative = 0,
    kFocusKeyboard = 1,
    kFocusPassive = 2,
};

// The GUI event types (ZanthEngine.EventType).
enum GUIEventType
{
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventMouseMove = 2,
    kEventMouseDrag = 3,
    kEventKeyDown = 4,
    kEventKeyUp = 5,
    kEventScrollWheel = 6,
    kEventRepaint = 7,
    kEventLayout = 8,
    kEventDragUpdated = 9,
    kEventDragPerform = 10,
    kEventIgnore = 11,
    kEventUsed = 12,
    kEventValidateCommand = 13,
    kEventExecuteCommand = 14,
    kEventDragExited = 15,
    kEventContextClick = 16,
};

// The control ids of one behaviour or window, matched by hint in asking order from pass to pass.
struct IDList
{
    struct Entry
    {
        int32_t hint;
        int32_t id;
        bool isKeyboard;
    };

    int32_t focusState = 1; // 1 the focused control not seen yet this pass, 2 just seen, 3 past it
    int32_t firstKeyboardControl = -1;
    int32_t lastKeyboardControl = -1;
    int32_t previousKeyboardControl = -1;
    int32_t nextKeyboardControl = -1;
    int32_t hasKeyboardFocus = 0;
    std::vector<Entry> entries;
    int32_t position = 0;

    // The start of a pass: the entries stay, the focus bookkeeping starts again.
    void BeginPass();
};

// One per process.
struct GUIControlState
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0;
    bool hoverAllowed = true;
};

// What the GUI manager keeps between passes.
struct GUIKeyboardState
{
    int32_t keyboardControl = 0;
    int32_t showKeyboardControl = 1;
    GUIWindowState* windowState = nullptr; // owned

    GUIKeyboardState() = default;
    ~GUIKeyboardState();
    GUIKeyboardState(const GUIKeyboardState&) = delete;
    GUIKeyboardState& operator=(const GUIKeyboardState&) = delete;
};

struct GUIState
{
    int32_t keyboardControl = 0;
    GUIWindowState* windowState = nullptr;
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t showKeyboardControl = 1;
    IDList* currentIDList = nullptr;
    GUIClipStack clip;
    int32_t mouseUsed = 0;
    GUIControlState* controlState = nullptr;
    InputEvent* currentEvent = nullptr;
    int32_t onGUIDepth = 0;

    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // Makes the managed master event current, then copies the event into the current record.
    void SetEvent(const InputEvent& event);
    // Points the state at another event record (the managed master event's); null keeps the state's own.
    void SetCurrentEvent(InputEvent* event);
    InputEvent& GetEvent() { return *currentEvent; }

    // A behaviour's or window's pass; answers the new depth.
    int BeginObjectGUI(IDList* list);
    void EndObjectGUI();

    // Stable ids by hint within a pass; -1 during a used event; a fresh id outside any pass.
    int GetControlID(int hint, int focusType);

    // Moves the keyboard control, the show flag and the window state in and out of a kept record.
    void LoadKeyboardState(GUIKeyboardState& state);
    void SaveKeyboardState(GUIKeyboardState& state);

    // The colours and flags of a new behaviour pass.
    void ResetPerPassValues();

private:
    InputEvent* m_OwnEvent;
};

// The process's GUI state; created by InitGUIState, null before and after.
GUIState& GetGUIState();
GUIState* GetGUIStatePtr();
void InitGUIState();
void CleanupGUIState();
// Survives the GUI state.
GUIControlState& GetGUIControlState();

// Sets the state's keyboard control from the focus bookkeeping of the lists (forward or backward).
void CycleKeyboardFocus(GUIState& state, const std::vector<IDList*>& lists, bool forward);

// The type a control sees of the event: GetType for any control, GetTypeForControl for one id.
int GetEventTypeForGUI(const GUIState& state, const InputEvent& event);
int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int controlID);
