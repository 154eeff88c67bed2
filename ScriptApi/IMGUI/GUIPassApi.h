#pragma once

// What the engine calls by name around every OnGUI pass: the master event made current, then
// GUIUtility.BeginGUI, and EndGUI or, when OnGUI threw, EndGUIFromException.

#include <cstdint>

#include "Platform/ScriptRuntime/Exception.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
// The GUI event types (the numbers are the native event's).
enum class EventType : int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    DragUpdated = 9,
    DragPerform = 10,
    Ignore = 11,
    Used = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
    DragExited = 15,
    ContextClick = 16,
};

enum class EventModifiers : int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64,
};

// Ends a GUI pass without an error report.
struct ExitGUIException : System::Exception
{
};

// The pass members of GUIUtility (the class itself is GUIContentApi.h's).
namespace GUIPass
{
extern int32_t s_SkinMode;
extern int32_t s_OriginalID;
void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
void EndGUI(int32_t layoutType);
bool EndGUIFromException(System::Exception* exception);
// Throws ArgumentException outside an OnGUI pass.
void CheckOnGUI();
int32_t Internal_GetGUIDepth();
void Internal_ExitGUI();
} // namespace GUIPass

// The name of an event type ("Repaint"), "Unknown" outside the table.
const char* GUIEventTypeName(int32_t type);

void RegisterGUIPassMembers(Script::Image* image);
} // namespace ZanthEngine
