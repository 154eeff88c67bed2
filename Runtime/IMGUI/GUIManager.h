#pragma once

// The driver of the immediate-mode GUI: the queue of input events the platform layer fills, and the
// passes that send each queued event through the OnGUI methods of the GUI behaviours (a layout pass,
// then the event) with the windows between them, and the repaint after the cameras. Keeps the keyboard
// focus and the windows between passes. Main thread only.

#include <deque>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Player/InputEvent.h"

class GUIEventQueue
{
public:
    // Appends a copy; an Ignore event is dropped.
    void QueueEvent(const InputEvent& event);
    // The front event, removed; false when empty.
    bool GetNextEvent(InputEvent& event);
    void Clear() { m_Events.clear(); }
    int GetCount() const { return int(m_Events.size()); }
    const InputEvent& GetEvent(int index) const { return m_Events[size_t(index)]; }
    void RemoveEvent(int index) { m_Events.erase(m_Events.begin() + index); }

private:
    std::deque<InputEvent> m_Events;
};

// The queue; it lives as long as the GUI manager.
GUIEventQueue& GetGUIManager();

class GUIManager
{
public:
    // Creates the manager, the queue and the GUI state once; cleans them up again.
    static void InitGUIManager();
    static void CleanupGUIManager();
    // Null before InitGUIManager and after CleanupGUIManager.
    static GUIManager* Instance();

    // The frame's queued events through every GUI behaviour; used events leave the queue.
    void ProcessQueuedEvents();
    // The repaint pass, built from the last event queued this frame.
    void Repaint();
    // One event through all GUI behaviours (a frame event, or the repaint); the type it ends with is
    // written back (12 when a control used it).
    void DoGUIEvent(InputEvent& event, bool frameEvent);

    bool GetMouseUsed() const { return m_MouseUsed; }
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    GUIKeyboardState& GetKeyboardState() { return m_KeyboardState; }

private:
    struct PassEntry
    {
        InstanceID target;
    };
    // The passes of one event: layout over the collected behaviours, then the event (a frame event in
    // order until one uses it, the repaint in reverse), then the tab key's focus cycle.
    void RunLayoutPass(GUIState& state, InputEvent& current, const std::vector<InstanceID>& collected);
    bool RunEventPass(GUIState& state, const InputEvent& current, int type, bool used);
    void RunRepaintPass(GUIState& state, InputEvent& current);
    void CycleFocus(GUIState& state, bool forward) const;

    bool m_MouseUsed = false;
    std::vector<PassEntry> m_PassEntries;
    InputEvent m_LastEvent;
    GUIKeyboardState m_KeyboardState;
};
