#pragma once

// The set of styles the immediate-mode controls use: twenty built-in styles, custom styles found by
// name (letter case ignored), the skin's font and the text-editing settings; the current skin.

#include <cstdint>

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct Font;
struct GUIStyle;

struct GUISettings : System::Object
{
    bool m_DoubleClickSelectsWord;
    bool m_TripleClickSelectsLine;
    Color m_CursorColor;
    float m_CursorFlashSpeed;
    Color m_SelectionColor;

    void Ctor();
};

// The built-in style fields in the skin's stored order.
#define ZANTH_SKIN_STYLES(X)                                                                                \
    X(m_box, box) X(m_button, button) X(m_toggle, toggle) X(m_label, label) X(m_textField, textField)       \
    X(m_textArea, textArea) X(m_window, window) X(m_horizontalSlider, horizontalSlider)                     \
    X(m_horizontalSliderThumb, horizontalSliderThumb) X(m_verticalSlider, verticalSlider)                   \
    X(m_verticalSliderThumb, verticalSliderThumb) X(m_horizontalScrollbar, horizontalScrollbar)             \
    X(m_horizontalScrollbarThumb, horizontalScrollbarThumb)                                                 \
    X(m_horizontalScrollbarLeftButton, horizontalScrollbarLeftButton)                                       \
    X(m_horizontalScrollbarRightButton, horizontalScrollbarRightButton) X(m_verticalScrollbar, verticalScrollbar) \
    X(m_verticalScrollbarThumb, verticalScrollbarThumb) X(m_verticalScrollbarUpButton, verticalScrollbarUpButton) \
    X(m_verticalScrollbarDownButton, verticalScrollbarDownButton) X(m_ScrollView, scrollView)

struct GUISkin : ScriptableObject
{
    typedef System::Collections::Generic::Dictionary<System::String*, GUIStyle*> StyleTable;
    struct SkinChangedDelegate : System::MulticastDelegate
    {
    };

    Font* m_Font;
#define ZANTH_SKIN_FIELD(field, property) GUIStyle* field;
    ZANTH_SKIN_STYLES(ZANTH_SKIN_FIELD)
#undef ZANTH_SKIN_FIELD
    System::Array* m_CustomStyles; // GUIStyle[]
    GUISettings* m_Settings;
    StyleTable* styles; // keys folded to lower case; built on demand

    static GUISkin* current;
    static SkinChangedDelegate* m_SkinChanged;
    static GUIStyle* ms_Error;

    void Ctor();
    void OnEnable();
    Font* get_font() { return m_Font; }
    void set_font(Font* value);
#define ZANTH_SKIN_ACCESSORS(field, property)                                                             \
    GUIStyle* get_##property() { return field; }                                                          \
    void set_##property(GUIStyle* value)                                                                  \
    {                                                                                                     \
        field = value;                                                                                    \
        Apply();                                                                                          \
    }
    ZANTH_SKIN_STYLES(ZANTH_SKIN_ACCESSORS)
#undef ZANTH_SKIN_ACCESSORS
    System::Array* get_customStyles() { return m_CustomStyles; }
    void set_customStyles(System::Array* value);
    GUISettings* get_settings() { return m_Settings; }
    static GUIStyle* get_error();
    void Apply();
    void BuildStyleCache();
    // Null when there is no style of that name (or the skin is gone, which is logged).
    GUIStyle* FindStyle(System::String* styleName);
    // Never null: an unknown name warns and gives the error style.
    GUIStyle* GetStyle(System::String* styleName);
    GUIStyle* GetStyle(const char* styleName);
    void MakeCurrent();
    // Every registered style, once per key.
    Script::Generator GetEnumerator();
};

void RegisterGUISkinClasses(Script::Image* image);
} // namespace ZanthEngine
