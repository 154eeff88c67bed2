#pragma once

// The state objects of immediate-mode GUI controls, kept per control id for the whole run, the
// slider's state object, and the stack class the GUI layout keeps its open groups in.

#include <cstdint>

#include "Platform/ScriptRuntime/Collections.h"

namespace System
{
struct Type;
}

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct GUIStateObjects : System::Object
{
    // Never cleared: a control's state lives as long as the run.
    static System::Collections::Generic::Dictionary<int32_t, System::Object*>* s_StateCache;

    static void Cctor();
    // The object stored under the id when its exact type is t; otherwise a new t (parameterless
    // constructor) stored under the id in place of what was there.
    static System::Object* GetStateObject(System::Type* t, int32_t controlID);
};

struct SliderState : System::Object
{
    float dragStartPos;   // mouse coordinate along the track when the drag began
    float dragStartValue; // the value when the drag began
    bool isDragging;
};

void RegisterGUIStateObjects(Script::Image* image);
} // namespace ZanthEngine

namespace ZanthEngineInternal
{
struct GenericStack : System::Collections::Stack
{
};
} // namespace ZanthEngineInternal
