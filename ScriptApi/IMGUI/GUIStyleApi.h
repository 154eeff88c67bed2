#pragma once

#include "Platform/ScriptRuntime/Object.h"

struct GUIStyleState;

namespace Script
{
struct Class;
struct Image;
}

namespace ZanthEngine
{
struct Color;
struct GUIStyle;
struct Texture2D;

// One visual state of a style (background and text colour). One made by a script owns its record; one
// handed out by a style points into the style's record and never frees it.
struct GUIStyleState : System::Object
{
    ::GUIStyleState* m_Ptr;
    GUIStyle* m_SourceStyle;
    Texture2D* m_BackgroundInternal; // keeps the texture's managed object alive while the record names it

    void Ctor();
    void Ctor(GUIStyle* sourceStyle, void* source);
    void Finalize();
    void set_background(Texture2D* value);
    void set_textColor(Color value);
    void RefreshAssetReference();
};

// Makes the static fields added to a class after its registration roots of the collector (a class's own
// registration does that for the fields it had then).
void RegisterAddedStatics(Script::Class* klass);

// Adds the immediate-mode GUI's members to the already registered managed GUIStyle, and registers
// GUIStyleState.
void AddGUIStyleMembers(Script::Image* image);
} // namespace ZanthEngine
