/*
 * Runs input events through the GUI behaviours, first in a layout pass and then in an event or
 * repaint pass. DoGUIEvent is the hub: ProcessQueuedEvents feeds it from the queue, and Repaint
 * with a copy of the last event. It moves the keyboard and window state into the shared GUIState,
 * lets the layout pass fill m_PassEntries for the pass that follows, and moves the state back
 * before it returns. InitGUIManager has to run before the instance is used.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/UserAuthorization.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviourLists.h"

namespace
{
GUIManager* gGUIManager = nullptr;
GUIEventQueue* gGUIEventQueue = nullptr;

// Passes carry ids rather than pointers, and each use looks the behaviour up again, since script
// code runs in between; callers treat null as nothing to do.
ScriptBehaviour* Resolve(InstanceID id) { return ObjectCast<ScriptBehaviour>(Object::IDToPointerNoLock(id)); }

bool DoBehaviourGUI(InstanceID id, int layoutType)
{
    ScriptBehaviour* behaviour = Resolve(id);
    return behaviour != nullptr && behaviour->DoGUI(layoutType, 0);
}

IDList* BehaviourIDList(InstanceID id)
{
    ScriptBehaviour* behaviour = Resolve(id);
    return behaviour != nullptr ? static_cast<IDList*>(behaviour->GetGUIIDList()) : nullptr;
}

struct GatherState
{
    std::vector<InstanceID>* collected;
    bool used;
};

// The behaviours with automatic layout, or the authorization dialog alone. Those without are called
// at once, in every pass, and get the event before (and paint under) the layout behaviours; returns
// whether one of them used it.
bool CollectGUIBehaviours(ScriptBehaviour* dialog, std::vector<InstanceID>& collected)
{
    if (dialog != nullptr)
    {
        collected.push_back(dialog->GetInstanceID());
        return false;
    }
    GatherState gather{&collected, false};
    ForEachGUIBehaviour(
        [](ScriptBehaviour& behaviour, void* data) {
            GatherState& g = *static_cast<GatherState*>(data);
            if (behaviour.GetUseGUILayout())
                g.collected->push_back(behaviour.GetInstanceID());
            else if (!g.used)
                g.used = behaviour.DoGUI(0, 0);
        },
        &gather);
    return gather.used;
}
} // namespace

void GUIEventQueue::QueueEvent(const InputEvent& event)
{
    if (event.type == kEventIgnore)
        return;
    m_Events.push_back(event);
}

bool GUIEventQueue::GetNextEvent(InputEvent& event)
{
    if (m_Events.empty())
        return false;
    event = m_Events.front();
    m_Events.pop_front();
    return true;
}

// Before InitGUIManager and after CleanupGUIManager callers get a static fallback queue. Events
// put there do not move to the real one, so a reference must not be held across either call.
GUIEventQueue& GetGUIManager()
{
    static GUIEventQueue unused;
    return gGUIEventQueue != nullptr ? *gGUIEventQueue : unused;
}

void GUIManager::InitGUIManager()
{
    if (gGUIManager != nullptr)
        return;
    gGUIEventQueue = new GUIEventQueue;
    gGUIManager = new GUIManager;
    InitGUIState();
}

void GUIManager::CleanupGUIManager()
{
    if (gGUIManager == nullptr)
        return;
    CleanupGUIState();
    delete gGUIManager;
    gGUIManager = nullptr;
    delete gGUIEventQueue;
    gGUIEventQueue = nullptr;
}

GUIManager* GUIManager::Instance() { return gGUIManager; }

void GUIManager::ProcessQueuedEvents()
{
    GUIEventQueue& queue = GetGUIManager();
    // Taken before the loop, because used events leave the queue and mouse moves are skipped. With
    // an empty queue the event of an earlier frame stays.
    if (queue.GetCount() > 0)
        m_LastEvent = queue.GetEvent(queue.GetCount() - 1);
    // Indices in rising order, removed from the back so that the rest stay valid: for {1, 3},
    // taking out 1 first would shift 3 to 2.
    std::vector<int> used;
    for (int i = 0; i < queue.GetCount(); ++i)
    {
        InputEvent event = queue.GetEvent(i);
        // Mouse moves never reach OnGUI; the last one still places the repaint's mouse.
        if (event.type == kEventMouseMove)
            continue;
        DoGUIEvent(event, true);
        if (event.type == kEventUsed)
            used.push_back(i);
    }
    // Later readers of the queue see only what the GUI did not use.
    for (size_t i = used.size(); i-- > 0;)
        queue.RemoveEvent(used[i]);
}

void GUIManager::Repaint()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetInputResetFlag(false);
    InputEvent event = m_LastEvent;
    event.type = kEventRepaint;
    DoGUIEvent(event, false);
}

void GUIManager::DoGUIEvent(InputEvent& event, bool frameEvent)
{
    GUIState& state = GetGUIState();
    state.SetEvent(event);
    state.LoadKeyboardState(m_KeyboardState);
    // Bound after SetEvent, which can switch the state to another event record.
    InputEvent& current = state.GetEvent();

    ScriptBehaviour* dialog = ObjectCast<ScriptBehaviour>(GetUserAuthorizationManager().GetAuthorizationDialog());
    if (dialog == nullptr && CountGUIBehaviours() == 0)
    {
        m_MouseUsed = false;
        // LoadKeyboardState moved the window state out of m_KeyboardState; leaving without this
        // save would lose the windows at the next load.
        state.SaveKeyboardState(m_KeyboardState);
        return;
    }
    const int type = current.type;
    int tabDirection = 0;
    if (type == kEventKeyDown && (current.character == 9 || current.character == 25))
        tabDirection = (current.modifiers & 1) ? -1 : 1;

    std::vector<InstanceID> collected;
    collected.reserve(size_t(CountGUIBehaviours()) + 1);
    bool used = CollectGUIBehaviours(dialog, collected);
    RunLayoutPass(state, current, collected);
    if (frameEvent)
        used = RunEventPass(state, current, type, used);
    else
        RunRepaintPass(state, current);
    // Needs the finished event pass, whose key-down handling fills the focus bookkeeping of the id
    // lists, and must precede SaveKeyboardState, which takes the window state away.
    if (tabDirection != 0 && !used && current.type != kEventUsed && !m_PassEntries.empty())
        CycleFocus(state, tabDirection > 0);

    state.SaveKeyboardState(m_KeyboardState);
    if (m_KeyboardState.windowState != nullptr)
        m_KeyboardState.windowState->ReleaseScriptReferences();
    m_MouseUsed = state.mouseUsed != 0;
    event.type = current.type;
}

void GUIManager::RunLayoutPass(GUIState& state, InputEvent& current, const std::vector<InstanceID>& collected)
{
    // Emptied even when nothing was collected: entries of an earlier event would run again.
    m_PassEntries.clear();
    if (collected.empty())
        return;
    m_PassEntries.reserve(collected.size());
    // The passes share one event record, so the real type is put back for the next one.
    const int typeBefore = current.type;
    current.type = kEventLayout;
    GUIWindowState::BeginWindows(state, true);
    for (InstanceID id : collected)
    {
        DoBehaviourGUI(id, 1);
        m_PassEntries.push_back({id});
    }
    state.clip.BeginOnGUI(current);
    GUIWindowState::EndWindows(state);
    state.clip.EndOnGUI(current);
    current.type = typeBefore;
}

// A true value passed in from the behaviours without layout does not stop the loop; it just counts
// towards the answer.
bool GUIManager::RunEventPass(GUIState& state, const InputEvent& current, int type, bool used)
{
    state.mouseUsed = m_MouseUsed;
    GUIWindowState::BeginWindows(state, true);
    bool windowsClosed = false;
    for (const PassEntry& entry : m_PassEntries)
    {
        const bool entryUsed = DoBehaviourGUI(entry.target, 1);
        // EndWindows runs once, after the first behaviour, even if that one used the event. For A,
        // B, C the order is A, windows, B, C.
        if (!windowsClosed)
        {
            GUIWindowState::EndWindows(state);
            windowsClosed = true;
        }
        if (entryUsed)
        {
            used = true;
            break;
        }
    }
    // A window can use the event during EndWindows, which returns nothing here; the changed type
    // reveals it.
    used = used || current.type == kEventUsed;
    if (type == kEventMouseDown && !used)
        state.keyboardControl = 0;
    if (type == kEventMouseDown || type == kEventMouseUp)
        state.mouseUsed = state.mouseUsed || used;
    return used;
}

void GUIManager::RunRepaintPass(GUIState& state, InputEvent& current)
{
    state.mouseUsed = 0;
    m_MouseUsed = false;
    GUIWindowState::BeginWindows(state, true);
    // The reverse of the event order: A, B, C are painted C, B, A, so that A, the first to get
    // events, lies on top.
    for (size_t i = m_PassEntries.size(); i-- > 0;)
        DoBehaviourGUI(m_PassEntries[i].target, 1);
    state.clip.BeginOnGUI(current);
    GUIWindowState::EndWindows(state);
    state.clip.EndOnGUI(current);
}

void GUIManager::CycleFocus(GUIState& state, bool forward) const
{
    // A focused window keeps the tab key within its own controls; without one, the behaviours of
    // the layout pass are cycled in their event order.
    std::vector<IDList*> lists;
    GUIWindow* focusedWindow = state.windowState != nullptr ? state.windowState->GetFocusedWindow() : nullptr;
    if (focusedWindow != nullptr)
        lists.push_back(&focusedWindow->m_IDList);
    else
        for (const PassEntry& entry : m_PassEntries)
            if (IDList* list = BehaviourIDList(entry.target))
                lists.push_back(list);
    if (!lists.empty())
        CycleKeyboardFocus(state, lists, forward);
}
