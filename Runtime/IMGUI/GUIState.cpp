/*
 * Holds the state that GUI calls share and decides which control id and event type a control gets.
 * BeginObjectGUI selects an IDList, GetControlID hands out its ids and, on a key press, notes
 * where the keyboard focus lies, and CycleKeyboardFocus later reads those notes to move it.
 * LoadKeyboardState and SaveKeyboardState belong in pairs around this work, as they move the
 * window state instead of copying it. InitGUIState comes before GetGUIState, which does not check
 * for null.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
GUIState* gGUIState = nullptr;

bool IsMouseType(int type) { return type >= kEventMouseDown && type <= kEventMouseDrag; }
} // namespace

void IDList::BeginPass()
{
    position = 0;
    firstKeyboardControl = lastKeyboardControl = previousKeyboardControl = nextKeyboardControl = -1;
    hasKeyboardFocus = 0;
    focusState = 1;
}

// Defined here because the header just forward-declares GUIWindowState, and deleting an incomplete
// type could skip its destructor.
GUIKeyboardState::~GUIKeyboardState() { delete windowState; }

GUIState::GUIState() : controlState(&GetGUIControlState()), m_OwnEvent(new InputEvent)
{
    currentEvent = m_OwnEvent;
}

GUIState::~GUIState()
{
    delete windowState;
    delete m_OwnEvent;
}

void GUIState::SetEvent(const InputEvent& event)
{
    // The managed master event points the state at its own record first, so the copy lands there.
    if (ScriptingMethodPtr makeCurrent = GetCommonScriptingClasses().makeMasterEventCurrent)
    {
        ScriptingInvocation invocation(makeCurrent);
        CallScriptingInvocationChecked(invocation);
    }
    *currentEvent = event;
}

void GUIState::SetCurrentEvent(InputEvent* event) { currentEvent = event != nullptr ? event : m_OwnEvent; }

int GUIState::BeginObjectGUI(IDList* list)
{
    currentIDList = list;
    if (list != nullptr)
        list->BeginPass();
    return ++onGUIDepth;
}

void GUIState::EndObjectGUI()
{
    currentIDList = nullptr;
    --onGUIDepth;
}

void GUIState::ResetPerPassValues()
{
    // Opaque white is neutral, since drawing multiplies these tints.
    color = backgroundColor = contentColor = ColorRGBAf(1, 1, 1, 1);
    enabled = 1;
    changed = 0;
}

int GUIState::GetControlID(int hint, int focusType)
{
    if (currentIDList == nullptr)
        return controlState->nextControlID++;
    if (currentEvent->type == kEventUsed)
        return -1;
    IDList& list = *currentIDList;
    const bool isKeyboard = focusType == kFocusKeyboard || focusType > kFocusPassive;
    int id = 0;
    bool found = false;
    // Searching on from position keeps repeated hints apart: entries (7, id 1), (7, id 2), (9, id
    // 3) answer 7, 7, 9 with 1, 2, 3. If the second 7 is not asked for, 9 still gets 3.
    for (size_t i = size_t(list.position); i < list.entries.size(); ++i)
        if (list.entries[i].hint == hint)
        {
            list.position = int32_t(i + 1);
            id = list.entries[i].id;
            found = id != 0;
            break;
        }
    if (!found)
    {
        // The new entry goes to the end and position with it, so later requests in this pass miss
        // the older entries and get new ids too. With 7, 9 stored, asking for 8, 7, 9 adds three
        // entries.
        id = controlState->nextControlID++;
        list.entries.push_back({hint, id, isKeyboard});
        list.position = int32_t(list.entries.size());
    }
    // With controls 4, 5, 6 and the focus on 5, this notes first 4, previous 4, next 6, last 6. If
    // the focused control is not in the list, focusState stays 1 and previous ends as the last
    // control.
    if (currentEvent->type == kEventKeyDown && enabled && isKeyboard)
    {
        if (list.focusState == 1)
        {
            if (list.firstKeyboardControl == -1)
                list.firstKeyboardControl = id;
            if (id == keyboardControl)
            {
                list.focusState = 2;
                list.hasKeyboardFocus = 1;
            }
            else
                list.previousKeyboardControl = id;
        }
        else if (list.focusState == 2)
        {
            list.nextKeyboardControl = id;
            list.focusState = 3;
        }
        list.lastKeyboardControl = id;
    }
    return id;
}

void GUIState::LoadKeyboardState(GUIKeyboardState& state)
{
    keyboardControl = state.keyboardControl;
    showKeyboardControl = state.showKeyboardControl;
    // A second load without a save in between would delete the window state just moved here, as
    // the record then holds null.
    delete windowState;
    windowState = state.windowState;
    state.windowState = nullptr;
}

void GUIState::SaveKeyboardState(GUIKeyboardState& state)
{
    state.keyboardControl = keyboardControl;
    state.showKeyboardControl = showKeyboardControl;
    delete state.windowState;
    state.windowState = windowState;
    windowState = nullptr;
}

GUIState& GetGUIState() { return *gGUIState; }
GUIState* GetGUIStatePtr() { return gGUIState; }

void InitGUIState()
{
    if (gGUIState == nullptr)
        gGUIState = new GUIState;
}

void CleanupGUIState()
{
    delete gGUIState;
    gGUIState = nullptr;
}

// Numbering goes on when the GUI state is recreated, so ids still held in lists are not given out
// again.
GUIControlState& GetGUIControlState()
{
    static GUIControlState state;
    return state;
}

void CycleKeyboardFocus(GUIState& state, const std::vector<IDList*>& lists, bool forward)
{
    const int count = int(lists.size());
    int focused = -1;
    for (int i = 0; i < count; ++i)
        if (lists[size_t(i)]->hasKeyboardFocus)
        {
            focused = i;
            break;
        }
    // Stays 0 when no list has a keyboard control, which clears the focus.
    int result = 0;
    if (forward)
    {
        if (focused >= 0 && lists[size_t(focused)]->nextKeyboardControl != -1)
            result = lists[size_t(focused)]->nextKeyboardControl;
        else
        {
            // The lists after the focused one, wrapping; the focused list itself comes last.
            const int start = focused >= 0 ? focused + 1 : 0;
            for (int step = 0; step < count; ++step)
            {
                const IDList* list = lists[size_t((start + step) % count)];
                if (list->firstKeyboardControl != -1)
                {
                    result = list->firstKeyboardControl;
                    break;
                }
            }
        }
    }
    else
    {
        if (focused >= 0 && lists[size_t(focused)]->previousKeyboardControl != -1)
            result = lists[size_t(focused)]->previousKeyboardControl;
        else
        {
            const int start = focused >= 0 ? focused - 1 : count - 1;
            for (int step = 0; step < count; ++step)
            {
                // The remainder of a negative number is negative or zero, hence the added count:
                // with 3 lists and start -1, the steps visit 2, 1, 0.
                const IDList* list = lists[size_t(((start - step) % count + count) % count)];
                if (list->lastKeyboardControl != -1)
                {
                    result = list->lastKeyboardControl;
                    break;
                }
            }
        }
    }
    state.keyboardControl = result;
}

int GetEventTypeForGUI(const GUIState& state, const InputEvent& event)
{
    const int type = event.type;
    if (state.enabled)
    {
        // Moves, mouse drags, keys and the wheel pass even outside the clip; these four types do
        // not.
        if (!state.clip.IsMouseInClip() && (type == kEventMouseDown || type == kEventMouseUp ||
                                            type == kEventDragUpdated || type == kEventDragPerform))
            return kEventIgnore;
        return type;
    }
    if (type == kEventRepaint || type == kEventLayout || type == kEventUsed)
        return type;
    return kEventIgnore;
}

int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int controlID)
{
    const int hot = state.controlState->hotControl;
    if (hot == 0)
        return GetEventTypeForGUI(state, event);
    const int type = event.type;
    if (type > kEventScrollWheel)
        return type;
    if (!state.enabled)
        return kEventIgnore;
    const bool inClip = state.clip.IsMouseInClip();
    // The hot control gets the mouse outside the clip too, so that it sees the release that ends a
    // drag. With hot 5, a mouse-up outside the clip reaches 5 as it is, while 6 sees Ignore.
    if (IsMouseType(type))
        return inClip || controlID == hot ? type : kEventIgnore;
    // Keys and the wheel.
    return inClip || controlID == hot || controlID == state.keyboardControl ? type : kEventIgnore;
}
