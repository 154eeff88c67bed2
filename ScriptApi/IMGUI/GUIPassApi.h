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

void RegisterGUIPassMembers(Script::Image* image);
} // namespace ZanthEngine
