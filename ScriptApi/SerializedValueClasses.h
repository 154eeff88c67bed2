#pragma once

// The managed classes that script field serialization recognises beyond the attributes and the layer
// mask (ScriptApi/Attributes.h, EngineObjects.h): the serialization callback interface and the thin handles of
// the engine values AnimationCurve, RectOffset and GUIStyle (Gradient is in TextureApi.h) (each owns the native value
// behind its m_Ptr: made by its constructor, freed by its finalizer).

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/Object.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/EngineObjects.h"

namespace Script
{
struct Image;
}
class AnimationCurve;
struct RectOffset;
struct GUIStyle;

namespace ZanthEngine
{
struct ISerializationCallbackReceiver : System::Object
{
};

template<class Native>
struct NativeValueHandle : System::Object
{
    Native* m_Ptr;
    void Ctor();
    void Cleanup();
};

// Its native curve is made by Init (keys given or none) and freed by Cleanup.
struct AnimationCurve : NativeValueHandle<::AnimationCurve>
{
    void Ctor() { Init(nullptr); }
    void Ctor(System::Array* keys) { Init(keys); }
    void Init(System::Array* keys);
    void Cleanup();
    void Finalize() { Cleanup(); }
};
struct Rect;
struct GUIStyle;

// Four integer offsets of a rectangle's sides. One made by a script owns its record; one handed out by
// a style points into the style's record, keeps the style alive and never frees it.
struct RectOffset : NativeValueHandle<::RectOffset>
{
    GUIStyle* m_SourceStyle;

    void Ctor() { NativeValueHandle::Ctor(); }
    void Ctor(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void Ctor(GUIStyle* sourceStyle, void* source);
    void Finalize()
    {
        if (m_SourceStyle == nullptr)
            Cleanup();
    }

    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    Rect Add(Rect rect);
    Rect Remove(Rect rect);
    System::String* ToString();
};
struct Vector2;
struct GUIContent;
struct GUIStyleState;
struct Font;
struct Color;

// The managed face of one native style record, which it always owns. The offset wrappers are made on
// first use and kept; the measuring members belong to the immediate-mode GUI (ScriptApi/IMGUI).
struct GUIStyle : NativeValueHandle<::GUIStyle>
{
    GUIStyleState* m_Normal;
    GUIStyleState* m_Hover;
    GUIStyleState* m_Active;
    GUIStyleState* m_Focused;
    GUIStyleState* m_OnNormal;
    GUIStyleState* m_OnHover;
    GUIStyleState* m_OnActive;
    GUIStyleState* m_OnFocused;
    RectOffset* m_Border;
    RectOffset* m_Padding;
    RectOffset* m_Margin;
    RectOffset* m_Overflow;
    Font* m_FontInternal; // keeps the font's managed object alive while the record names it

    static GUIStyle* s_None;
    static bool showKeyboardFocus;

    void Finalize() { Cleanup(); }

    static GUIStyle* get_none();
    RectOffset* get_border();
    RectOffset* get_padding();
    RectOffset* get_margin();
    void set_margin(RectOffset* value);
    float get_lineHeight();
    System::String* get_name();
    void set_name(System::String* value);
    int32_t get_imagePosition();
    void set_alignment(int32_t value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    float get_fixedWidth();
    float get_fixedHeight();
    void set_fixedHeight(float value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    void set_fontSize(int32_t value);
    void set_fontStyle(int32_t value);
    // No fixed height, word wrap on and not image-only: the layout measures it at its width.
    bool get_isHeightDependantOnWidth();
    Vector2 CalcSize(GUIContent* content);
    float CalcHeight(GUIContent* content, float width);
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex);

    GUIStyleState* get_normal();
    GUIStyleState* get_hover();
    GUIStyleState* get_active();
    GUIStyleState* get_focused();
    GUIStyleState* get_onNormal();
    GUIStyleState* get_onHover();
    GUIStyleState* get_onActive();
    GUIStyleState* get_onFocused();
    void set_contentOffset(Vector2 value);
    void set_font(Font* value);
    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, int32_t controlID);
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool on);
    void CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth);
    static void SetDefaultFont(Font* font);
    void CreateObjectReferences();
    System::String* ToString();
    // The current skin's style of that name; the skin's error style when there is no current skin.
    static GUIStyle* op_Implicit(System::String* str);
};

void RegisterSerializedValueClasses(Script::Image* image);
void RegisterAnimationCurveInternalCalls();
} // namespace ZanthEngine
