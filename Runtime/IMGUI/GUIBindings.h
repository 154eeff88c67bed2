#pragma once

// The native side of the internal calls the managed immediate-mode GUI classes (GUI, GUILayoutUtility,
// GUIUtility, GUIClip, GUIStyleState, RectOffset, GUIStyle) and Event make. Managed engine objects
// arrive as System::Object*, rectangles, vectors, colours and matrices by reference as their engine twins,
// style pointers (IntPtr) as void*.

#include <cstdint>

#include "Runtime/Math/Rect.h"

// The argument record of GUIStyle.Internal_Draw: the style pointer, the rectangle and four flags.
struct GUIStyleDrawArguments
{
    void* target;
    Rectf position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};

void RegisterGUIBindings();

// The native button of GUI.DoButton, for the current GUI state: true when it was clicked.
bool DoNativeButton(const Rectf& position, struct GUIContent& content, void* style);
