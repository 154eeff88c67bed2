#pragma once

// Immediate-mode windows: remembered from pass to pass while scripts declare them in their layout
// passes, kept in z-order with one focused window, handed the events meant for them, painted back to
// front and laid out; a window not declared in a layout pass is forgotten. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class GUIWindowState;

class GUIWindow
{
public:
    GUIWindow() { m_Matrix.SetIdentity(); }
    ~GUIWindow() { ReleaseScriptReferences(); }
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    // Runs the window's function: its frame (on Repaint), its clip and its control ids.
    void OnGUI(GUIState& state, GUIWindowState& windows);
    void ReleaseScriptReferences();
    // The window's rectangle contains the mouse, mapped through the window's GUI matrix.
    bool ContainsMouse(const GUIState& state) const;

    int32_t m_ID = 0;
    IDList m_IDList;
    Rectf m_Rect;
    int32_t m_Depth = -1;
    GUIContent m_Title;
    bool m_Used = false;
    bool m_Moved = false;
    bool m_ForceRect = false;
    ScriptingGCHandle m_Delegate = 0;
    ScriptingGCHandle m_Skin = 0;
    ScriptingGCHandle m_Style = 0;
    ColorRGBAf m_Color{1, 1, 1, 1};
    ColorRGBAf m_BackgroundColor{1, 1, 1, 1};
    ColorRGBAf m_ContentColor{1, 1, 1, 1};
    Matrix4x4f m_Matrix;
    bool m_Enabled = true;
};

class GUIWindowState
{
public:
    GUIWindowState() = default;
    ~GUIWindowState();
    GUIWindowState(const GUIWindowState&) = delete;
    GUIWindowState& operator=(const GUIWindowState&) = delete;

    // Declares a window (the window state made when absent); answers its rectangle, which a move made
    // since the last declaration wins over.
    static Rectf DoWindow(GUIState& state, int id, const Rectf& rect, ScriptingObjectPtr function,
                          const GUIContent& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect);
    static void MoveWindow(GUIState& state, int id, const Rectf& rect);
    // (0, 0, 0, 0) when no window has the id.
    static Rectf GetWindowRect(GUIState& state, int id);

    // Before and after the behaviours' pass; nothing without a window state.
    static void BeginWindows(GUIState& state, bool pushClip);
    static void EndWindows(GUIState& state);
    void ReleaseScriptReferences();

    GUIWindow* FindWindow(int id) const;
    // The front-most window under the mouse, null when none.
    GUIWindow* FindWindowUnderMouse(const GUIState& state) const;
    GUIWindow* GetFocusedWindow() const { return FindWindow(m_FocusedWindow); }
    int GetFocusedWindowID() const { return m_FocusedWindow; }
    const std::vector<GUIWindow*>& GetWindows() const { return m_Windows; }

    GUIWindow* m_CurrentWindow = nullptr;

private:
    void SortIfNeeded();

    std::vector<GUIWindow*> m_Windows; // front-most first
    int32_t m_FocusedWindow = -1;
    bool m_OrderChanged = false;
};
