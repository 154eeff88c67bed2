/*
 * Remembers each window a script declares and runs its function around the behaviours' pass.
 * DoWindow stores the rectangle, title, script handles, colours and matrix; BeginWindows hands an
 * input event to at most one window before the behaviours run, and EndWindows paints or lays out
 * the whole list after them. Each window run overwrites shared GUI values, so both callers save
 * and restore them. List order is z-order, which hit tests depend on, so changes to it are
 * followed by SortIfNeeded.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>

#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
ScriptingGCHandle NewHandle(ScriptingObjectPtr object) { return object != nullptr ? ScriptingGCHandleNew(object) : 0; }

// Zeroing through the reference allows repeated release: DoWindow, EndWindows and the destructor
// all free these handles, and a later call finds 0.
void FreeHandle(ScriptingGCHandle& handle)
{
    if (handle != 0)
        ScriptingGCHandleFree(handle);
    handle = 0;
}

ScriptingObjectPtr Target(ScriptingGCHandle handle) { return handle != 0 ? ScriptingGCHandleGetTarget(handle) : nullptr; }

// The GUI values a window pass changes, put back afterwards.
struct SavedGUIValues
{
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    int32_t enabled;

    explicit SavedGUIValues(GUIState& state)
        : matrix(state.clip.GetMatrix()), color(state.color), backgroundColor(state.backgroundColor),
          contentColor(state.contentColor), enabled(state.enabled)
    {
    }
    void Restore(GUIState& state) const
    {
        if (state.clip.GetCount() > 0)
            state.clip.SetMatrix(state.GetEvent(), matrix);
        state.color = color;
        state.backgroundColor = backgroundColor;
        state.contentColor = contentColor;
        state.enabled = enabled;
    }
};
} // namespace

void GUIWindow::ReleaseScriptReferences()
{
    FreeHandle(m_Delegate);
    FreeHandle(m_Skin);
    FreeHandle(m_Style);
}

// Carries the mouse back into the space m_Rect was declared in. Under a matrix that scales by 2, a
// mouse at (100, 60) is tested as (50, 30). If the matrix has no inverse, the unmapped position is
// used.
bool GUIWindow::ContainsMouse(const GUIState& state) const
{
    Matrix4x4f inverse;
    Vector2f mouse = state.clip.GetAbsoluteMousePosition();
    if (Matrix4x4f::Invert_Full(m_Matrix, inverse))
    {
        const Vector3f p = inverse.MultiplyPoint3(Vector3f(mouse.x, mouse.y, 0));
        mouse = Vector2f(p.x, p.y);
    }
    return m_Rect.Contains(mouse.x, mouse.y);
}

void GUIWindow::OnGUI(GUIState& state, GUIWindowState& windows)
{
    InputEvent& event = state.GetEvent();
    state.color = m_Color;
    state.backgroundColor = m_BackgroundColor;
    state.contentColor = m_ContentColor;
    state.enabled = m_Enabled;
    if (state.clip.GetCount() > 0)
        state.clip.SetMatrix(event, m_Matrix);
    windows.m_CurrentWindow = this;
    const bool focused = windows.GetFocusedWindowID() == m_ID;
    // Read after the matrix is set and before the clip is pushed: both calls are given the event,
    // and m_Rect is in coordinates outside the clip.
    const bool mouseInside = m_Rect.Contains(event.mousePosition[0], event.mousePosition[1]);
    if (event.type == kEventRepaint && mouseInside)
        state.mouseUsed = 1;
    const int32_t keptShowKeyboard = state.showKeyboardControl;
    state.showKeyboardControl = focused && keptShowKeyboard;

    if (event.type == kEventRepaint)
        if (const ::GUIStyle* style = GetNativeGUIStyle(Target(m_Style)))
            DrawGUIStyle(*style, state, m_Rect, m_Title, mouseInside, false, focused, false);

    state.clip.Push(event, m_Rect, Vector2f(0, 0), Vector2f(0, 0), false);
    IDList* previousList = state.currentIDList;
    state.BeginObjectGUI(&m_IDList);
    state.showKeyboardControl = focused;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (common.callWindowDelegate != nullptr)
    {
        ScriptingInvocation call(common.callWindowDelegate);
        // The exception is offered to endGUIFromException first, and only a false answer, or the
        // lack of that method, sends it to the log. Either way the clip and id list are unwound
        // below.
        call.logException = false;
        call.arguments.AddObject(Target(m_Delegate));
        call.arguments.AddInt(m_ID);
        call.arguments.AddObject(Target(m_Skin));
        call.arguments.AddInt(m_ForceRect ? 1 : 0);
        call.arguments.AddFloat(m_Rect.width);
        call.arguments.AddFloat(m_Rect.height);
        call.arguments.AddObject(Target(m_Style));
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        if (exception != nullptr)
        {
            bool handled = false;
            if (common.endGUIFromException != nullptr)
            {
                ScriptingInvocation end(common.endGUIFromException);
                end.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
                handled = CallScriptingInvocationReturningBool(end);
            }
            if (!handled)
                LogScriptingException(exception, 0, "");
        }
    }
    state.EndObjectGUI();
    state.currentIDList = previousList;
    state.clip.Pop(event);
    windows.m_CurrentWindow = nullptr;
    state.showKeyboardControl = keptShowKeyboard;
}

GUIWindowState::~GUIWindowState()
{
    for (GUIWindow* window : m_Windows)
        delete window;
}

GUIWindow* GUIWindowState::FindWindow(int id) const
{
    for (GUIWindow* window : m_Windows)
        if (window->m_ID == id)
            return window;
    return nullptr;
}

GUIWindow* GUIWindowState::FindWindowUnderMouse(const GUIState& state) const
{
    for (GUIWindow* window : m_Windows)
        if (window->ContainsMouse(state))
            return window;
    return nullptr;
}

void GUIWindowState::SortIfNeeded()
{
    if (!m_OrderChanged)
        return;
    // New and clicked windows have depth -1, so they sort to the front. With depths 0, 1, 2 and
    // the last one clicked, the order becomes -1, 0, 1, renumbered 0, 1, 2. Stability keeps
    // several new windows in declaration order.
    std::stable_sort(m_Windows.begin(), m_Windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->m_Depth < b->m_Depth; });
    for (size_t i = 0; i < m_Windows.size(); ++i)
        m_Windows[i]->m_Depth = int32_t(i);
    m_OrderChanged = false;
}

void GUIWindowState::ReleaseScriptReferences()
{
    for (GUIWindow* window : m_Windows)
        window->ReleaseScriptReferences();
}

Rectf GUIWindowState::DoWindow(GUIState& state, int id, const Rectf& rect, ScriptingObjectPtr function,
                               const GUIContent& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect)
{
    if (state.windowState == nullptr)
        state.windowState = new GUIWindowState;
    GUIWindowState& windows = *state.windowState;
    GUIWindow* window = windows.FindWindow(id);
    if (window == nullptr)
    {
        window = new GUIWindow;
        window->m_ID = id;
        windows.m_Windows.push_back(window);
        windows.m_OrderChanged = true;
    }
    // A move wins over one declaration. If a drag moved the window to x = 30 while the script
    // passes x = 10, this call answers 30; a script that ignores the answer and passes 10 again
    // pulls the window back.
    if (window->m_Moved)
        window->m_Moved = false;
    else
        window->m_Rect = rect;
    window->m_Title = title;
    // The old handles must be freed before the fields are overwritten, or nothing could free them
    // afterwards.
    window->ReleaseScriptReferences();
    window->m_Delegate = NewHandle(function);
    window->m_Skin = NewHandle(skin);
    window->m_Style = NewHandle(style);
    window->m_Used = true;
    // The function runs later, from BeginWindows or EndWindows, when these values may have
    // changed, so those in force now are kept.
    window->m_Enabled = state.enabled != 0;
    window->m_Color = state.color;
    window->m_BackgroundColor = state.backgroundColor;
    window->m_ContentColor = state.contentColor;
    window->m_Matrix = state.clip.GetMatrix();
    window->m_ForceRect = forceRect;
    return window->m_Rect;
}

void GUIWindowState::MoveWindow(GUIState& state, int id, const Rectf& rect)
{
    GUIWindow* window = state.windowState != nullptr ? state.windowState->FindWindow(id) : nullptr;
    if (window != nullptr && !(window->m_Rect == rect))
    {
        window->m_Rect = rect;
        window->m_Moved = true;
    }
}

Rectf GUIWindowState::GetWindowRect(GUIState& state, int id)
{
    GUIWindow* window = state.windowState != nullptr ? state.windowState->FindWindow(id) : nullptr;
    return window != nullptr ? window->m_Rect : Rectf(0, 0, 0, 0);
}

void GUIWindowState::BeginWindows(GUIState& state, bool pushClip)
{
    GUIWindowState* windows = state.windowState;
    if (windows == nullptr)
        return;
    InputEvent& event = state.GetEvent();
    const SavedGUIValues saved(state);
    if (pushClip)
        state.clip.BeginOnGUI(event);
    windows->SortIfNeeded();
    GUIWindow* target = nullptr;
    switch (event.type)
    {
    case kEventMouseDown:
        // Focus is dropped first, so a click outside the windows leaves none focused.
        windows->m_FocusedWindow = -1;
        target = windows->FindWindowUnderMouse(state);
        if (target != nullptr)
        {
            target->m_Depth = -1;
            windows->m_FocusedWindow = target->m_ID;
            windows->m_OrderChanged = true;
            windows->SortIfNeeded();
        }
        break;
    case kEventMouseUp:
    case kEventMouseMove:
    case kEventMouseDrag:
        // While a control holds the mouse, events stay with the focused window, so a drag that
        // leaves its rectangle or crosses another window is not cut off.
        target = state.controlState->hotControl != 0 ? windows->GetFocusedWindow() : windows->FindWindowUnderMouse(state);
        break;
    case kEventScrollWheel:
    case kEventDragUpdated:
    case kEventDragPerform:
    case kEventDragExited:
        target = windows->FindWindowUnderMouse(state);
        break;
    case kEventRepaint:
        // The behaviours' pass comes next; its controls must not show hover beneath a window
        // covering the mouse.
        state.controlState->hoverAllowed = windows->FindWindowUnderMouse(state) == nullptr;
        break;
    case kEventLayout:
        // DoWindow sets the mark again during the behaviours' pass, and EndWindows deletes the
        // windows that are still unmarked.
        for (GUIWindow* window : windows->m_Windows)
            window->m_Used = false;
        break;
    default:
        target = windows->GetFocusedWindow();
        break;
    }
    // A window whose handles were released and that was not declared since has no function to
    // call.
    if (target != nullptr && target->m_Delegate != 0)
        target->OnGUI(state, *windows);
    saved.Restore(state);
    if (pushClip)
        state.clip.EndOnGUI(event);
}

void GUIWindowState::EndWindows(GUIState& state)
{
    GUIWindowState* windows = state.windowState;
    if (windows == nullptr)
        return;
    InputEvent& event = state.GetEvent();
    const SavedGUIValues saved(state);
    if (event.type == kEventRepaint)
    {
        GUIWindow* underMouse = windows->FindWindowUnderMouse(state);
        // A copy: a window function may declare or move windows.
        const std::vector<GUIWindow*> backToFront(windows->m_Windows.rbegin(), windows->m_Windows.rend());
        for (GUIWindow* window : backToFront)
        {
            state.controlState->hoverAllowed = window == underMouse;
            window->OnGUI(state, *windows);
        }
        state.controlState->hoverAllowed = true;
    }
    else if (event.type == kEventLayout)
    {
        // Walking down from the end keeps the indices valid: erasing entry 3 shifts only entries
        // already checked.
        for (size_t i = windows->m_Windows.size(); i-- > 0;)
        {
            GUIWindow* window = windows->m_Windows[i];
            if (!window->m_Used)
            {
                windows->m_Windows.erase(windows->m_Windows.begin() + long(i));
                delete window;
                windows->m_OrderChanged = true;
            }
        }
        // The id of a deleted window must not stay focused, or a later window declared with that
        // id would start out focused.
        if (windows->FindWindow(windows->m_FocusedWindow) == nullptr)
            windows->m_FocusedWindow = -1;
        windows->SortIfNeeded();
        const std::vector<GUIWindow*> inOrder = windows->m_Windows;
        for (GUIWindow* window : inOrder)
            window->OnGUI(state, *windows);
    }
    saved.Restore(state);
    // Handles survive a layout pass because BeginWindows needs the function for the next event,
    // before scripts declare the window again. After other events they are freed, so the windows
    // stop keeping script objects alive.
    if (event.type != kEventLayout)
        windows->ReleaseScriptReferences();
}
