#pragma once

// The managed GUIContent (text, image, tooltip; the native GUI reads the three fields in this order) and
// the GUIUtility members the controls and the text editor share.

#include <cstdint>

#include "Platform/ScriptRuntime/Object.h"

namespace System
{
struct String;
struct Type;
} // namespace System
namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct Texture;
struct GUISkin;

struct GUIContent : System::Object
{
    System::String* m_Text;
    Texture* m_Image;
    System::String* m_Tooltip;

    static GUIContent* s_None;
    // Shared scratch contents of Temp, overwritten by the next call.
    static GUIContent* s_Text;
    static GUIContent* s_Image;
    static GUIContent* s_TextImage;

    void Ctor();
    void Ctor(System::String* text);
    void Ctor(GUIContent* src);
    static GUIContent* Temp(System::String* t);
    static GUIContent* Temp(Texture* i);
    // Keeps no strings or textures alive between passes.
    static void ClearStaticCache();
    System::String* get_text() { return m_Text; }
    void set_text(System::String* value) { m_Text = value; }
    Texture* get_image() { return m_Image; }
    void set_image(Texture* value) { m_Image = value; }
    System::String* get_tooltip() { return m_Tooltip; }
    void set_tooltip(System::String* value) { m_Tooltip = value; }
    // The shared empty content; callers must not change it.
    static GUIContent* get_none();
};

struct Rect;

struct GUIUtility : System::Object
{
    static int32_t GetControlID(int32_t hint, int32_t focus);
    static int32_t GetControlID(int32_t hint, int32_t focus, Rect position);
    static int32_t GetControlID(int32_t focus) { return GetControlID(0, focus); }
    static int32_t GetControlID(int32_t focus, Rect position);
    static int32_t get_hotControl();
    static void set_hotControl(int32_t value);
    static bool get_mouseUsed();
    static void set_mouseUsed(bool value);
    static System::Object* GetStateObject(System::Type* t, int32_t controlID);
    static int32_t get_keyboardControl();
    static void set_keyboardControl(int32_t value);
    static System::String* get_systemCopyBuffer();
    static void set_systemCopyBuffer(System::String* value);
    static GUISkin* GetDefaultSkin();
};

void RegisterGUIContentClasses(Script::Image* image);
} // namespace ZanthEngine
