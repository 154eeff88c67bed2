// The immediate-mode GUI's members of the managed GUIStyle: the shared empty style, the lazily made
// offset wrappers and the measuring calls (all on the native record behind m_Ptr).

#include <cmath>
#include <set>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Color.h"
#include "Runtime/IMGUI/GUIBindings.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUIStyleApi.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/Vectors.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/TextApi.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "Platform/ScriptRuntime/String.h"

namespace ZanthEngine
{
namespace
{
// These numbers go straight to the native calls that fetch and assign offsets, so they must keep
// their values.
enum OffsetIndex
{
    kBorder = 0,
    kMargin = 1,
    kPadding = 2,
};

// The macro makes the native call and also returns its result, which is why this function and
// those like it have no return statement.
void* OffsetPtr(GUIStyle* style, int32_t index)
{
    ZANTH_INTERNAL_CALL(void* (*)(GUIStyle*, int32_t), "ZanthEngine.GUIStyle::GetRectOffsetPtr", style, index);
}

// Makes the wrapper on first use and stores it in the style's own member through the reference, so
// later reads give the same object. The wrapper points at the style's native record, so it shows
// the style's current offsets.
RectOffset* CachedOffset(GUIStyle* style, RectOffset*& cache, int32_t index)
{
    if (cache == nullptr)
    {
        void* record = OffsetPtr(style, index);
        RectOffset* wrapper = Script::New<RectOffset>();
        wrapper->Ctor(style, record);
        // Stored after Ctor has run, so the cache never holds a wrapper without its record.
        cache = wrapper;
    }
    return cache;
}

// Takes the native record of the source offset, not its managed wrapper.
void AssignOffset(GUIStyle* style, int32_t index, void* source)
{
    ZANTH_INTERNAL_CALL(void (*)(GUIStyle*, int32_t, void*), "ZanthEngine.GUIStyle::AssignRectOffset", style, index,
                        source);
}

float LineHeightOf(void* record)
{
    ZANTH_INTERNAL_CALL(float (*)(void*), "ZanthEngine.GUIStyle::Internal_GetLineHeight", record);
}

// Works on the native record, unlike the calls here that take the managed style. The answer comes
// back through the reference.
void CalcSizeOf(void* record, GUIContent* content, Vector2& result)
{
    ZANTH_INTERNAL_CALL(void (*)(void*, GUIContent*, Vector2&), "ZanthEngine.GUIStyle::Internal_CalcSize", record,
                        content, result);
}

float CalcHeightOf(void* record, GUIContent* content, float width)
{
    ZANTH_INTERNAL_CALL(float (*)(void*, GUIContent*, float), "ZanthEngine.GUIStyle::Internal_CalcHeight", record,
                        content, width);
}

// The rect and the result travel by reference, so the caller must pass variables that last for the
// whole call.
void CursorPixelPositionOf(void* record, Rect& position, GUIContent* content, int32_t index, Vector2& result)
{
    ZANTH_INTERNAL_CALL(void (*)(void*, Rect&, GUIContent*, int32_t, Vector2&),
                        "ZanthEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition", record, position,
                        content, index, result);
}
// The index selects one of the eight looks, numbered 0 to 7 by the getters from get_normal to
// get_onFocused.
void* StatePtr(GUIStyle* style, int32_t index)
{
    ZANTH_INTERNAL_CALL(void* (*)(GUIStyle*, int32_t), "ZanthEngine.GUIStyle::GetStyleStatePtr", style, index);
}

// Works like CachedOffset, but the wrapper's Ctor also reads the background texture, so the first
// access costs one more native call.
GUIStyleState* CachedState(GUIStyle* style, GUIStyleState*& cache, int32_t index)
{
    if (cache == nullptr)
    {
        void* record = StatePtr(style, index);
        GUIStyleState* wrapper = Script::New<GUIStyleState>();
        wrapper->Ctor(style, record);
        cache = wrapper;
    }
    return cache;
}

typedef GUIStyleDrawArguments DrawArguments;

// The caller has already worked out the hover, active, on and focus flags and packs them with the
// record and rect into one block.
void DrawWithFlags(GUIContent* content, DrawArguments& arguments)
{
    ZANTH_INTERNAL_CALL(void (*)(GUIContent*, DrawArguments&), "ZanthEngine.GUIStyle::Internal_Draw", content,
                        arguments);
}

// Passes a control id in place of hover, active and focus flags; "on" is the one flag the caller
// still supplies.
void DrawForControl(void* record, Rect& position, GUIContent* content, int32_t controlID, bool on)
{
    ZANTH_INTERNAL_CALL(void (*)(void*, Rect&, GUIContent*, int32_t, bool),
                        "ZanthEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", record, position, content, controlID, on);
}

void MinMaxWidthOf(void* record, GUIContent* content, float& minWidth, float& maxWidth)
{
    ZANTH_INTERNAL_CALL(void (*)(void*, GUIContent*, float&, float&), "ZanthEngine.GUIStyle::Internal_CalcMinMaxWidth",
                        record, content, minWidth, maxWidth);
}

// Takes the managed style itself, so the record behind it must exist before this is called.
void SetContentOffsetOf(GUIStyle* style, Vector2& value)
{
    ZANTH_INTERNAL_CALL(void (*)(GUIStyle*, Vector2&), "ZanthEngine.GUIStyle::INTERNAL_set_contentOffset", style, value);
}

void SetFontOf(GUIStyle* style, Font* font)
{
    ZANTH_INTERNAL_CALL(void (*)(GUIStyle*, Font*), "ZanthEngine.GUIStyle::SetFontInternal", style, font);
}

Font* FontOf(GUIStyle* style)
{
    ZANTH_INTERNAL_CALL(Font* (*)(GUIStyle*), "ZanthEngine.GUIStyle::GetFontInternal", style);
}

void SetDefaultFontOf(Font* font)
{
    ZANTH_INTERNAL_CALL(void (*)(Font*), "ZanthEngine.GUIStyle::SetDefaultFont", font);
}

// Pairs with StateCleanup: the default Ctor calls this one and Finalize calls the other for the
// same kind of object.
void StateInit(GUIStyleState* self)
{
    ZANTH_INTERNAL_CALL(void (*)(GUIStyleState*), "ZanthEngine.GUIStyleState::Init", self);
}

void StateCleanup(GUIStyleState* self)
{
    ZANTH_INTERNAL_CALL(void (*)(GUIStyleState*), "ZanthEngine.GUIStyleState::Cleanup", self);
}

void StateSetBackground(GUIStyleState* self, Texture2D* texture)
{
    ZANTH_INTERNAL_CALL(void (*)(GUIStyleState*, Texture2D*), "ZanthEngine.GUIStyleState::SetBackgroundInternal", self,
                        texture);
}

// The result is typed as a plain object, so RefreshAssetReference casts it to a texture.
System::Object* StateGetBackground(GUIStyleState* self)
{
    ZANTH_INTERNAL_CALL(System::Object* (*)(GUIStyleState*), "ZanthEngine.GUIStyleState::GetBackgroundInternal", self);
}

void StateSetTextColor(GUIStyleState* self, Color& color)
{
    ZANTH_INTERNAL_CALL(void (*)(GUIStyleState*, Color&), "ZanthEngine.GUIStyleState::INTERNAL_set_textColor", self,
                        color);
}
} // namespace

// ----- GUIStyleState ------------------------------------------------------------------------------------

void GUIStyleState::Ctor() { StateInit(this); }

// Wraps a record that belongs to sourceStyle. Keeping the style in m_SourceStyle also tells
// Finalize that this object does not own the record.
void GUIStyleState::Ctor(GUIStyle* sourceStyle, void* source)
{
    m_SourceStyle = sourceStyle;
    m_Ptr = static_cast<::GUIStyleState*>(source);
    // Comes after m_Ptr is set, because reading the background needs the record.
    RefreshAssetReference();
}

// A null source style means that the record was made by the default Ctor and must be released
// here. Otherwise the record is part of a style, and cleaning it up would break that style.
void GUIStyleState::Finalize()
{
    if (m_SourceStyle == nullptr)
        StateCleanup(this);
}

void GUIStyleState::set_background(Texture2D* value)
{
    // The native record and the managed reference are set together. Changing one alone would leave
    // them pointing at different textures until RefreshAssetReference runs.
    StateSetBackground(this, value);
    m_BackgroundInternal = value;
}

void GUIStyleState::set_textColor(Color value) { StateSetTextColor(this, value); }

void GUIStyleState::RefreshAssetReference() { m_BackgroundInternal = Script::As<Texture2D>(StateGetBackground(this)); }

// ----- GUIStyle -----------------------------------------------------------------------------------------

bool GUIStyle::showKeyboardFocus = true;

// Made on first use and then shared. The scroll view code compares against this very object to
// recognise a bar without a style, so it must stay a single instance, and a change to it reaches
// all code that uses it.
GUIStyle* GUIStyle::get_none()
{
    if (s_None == nullptr)
    {
        GUIStyle* style = Script::New<GUIStyle>();
        style->Ctor();
        s_None = style;
    }
    return s_None;
}

// The three getters return live wrappers, so code that edits the returned offset edits this style.
RectOffset* GUIStyle::get_border() { return CachedOffset(this, m_Border, kBorder); }
RectOffset* GUIStyle::get_padding() { return CachedOffset(this, m_Padding, kPadding); }
RectOffset* GUIStyle::get_margin() { return CachedOffset(this, m_Margin, kMargin); }

// Hands the native side the record of value and leaves the cached wrapper alone. A later
// get_margin therefore returns the style's own wrapper, never the object passed in.
void GUIStyle::set_margin(RectOffset* value)
{
    // Checked first because m_Ptr is read from value on the next line.
    Script::ThrowIfNull(value);
    AssignOffset(this, kMargin, value->m_Ptr);
}

// A native height of 16.5 becomes 17, where rounding halves to even would give 16.
float GUIStyle::get_lineHeight()
{
    // Halves away from zero.
    return std::round(LineHeightOf(m_Ptr));
}

// The members listed below have no body here. Each is bound to the native method of the same name
// under this class name, so the spelling and the parameter list must match.
ZANTH_MANAGED_CLASS_NAME(GUIStyle, "ZanthEngine.GUIStyle");
ZANTH_NATIVE_BY_NAME(GUIStyle, get_name, ());
ZANTH_NATIVE_BY_NAME(GUIStyle, set_name, (System::String*));
ZANTH_NATIVE_BY_NAME(GUIStyle, get_imagePosition, ());
ZANTH_NATIVE_BY_NAME(GUIStyle, set_alignment, (int32_t));
ZANTH_NATIVE_BY_NAME(GUIStyle, get_wordWrap, ());
ZANTH_NATIVE_BY_NAME(GUIStyle, set_wordWrap, (bool));
ZANTH_NATIVE_BY_NAME(GUIStyle, get_fixedWidth, ());
ZANTH_NATIVE_BY_NAME(GUIStyle, get_fixedHeight, ());
ZANTH_NATIVE_BY_NAME(GUIStyle, set_fixedHeight, (float));
ZANTH_NATIVE_BY_NAME(GUIStyle, get_stretchWidth, ());
ZANTH_NATIVE_BY_NAME(GUIStyle, set_stretchWidth, (bool));
ZANTH_NATIVE_BY_NAME(GUIStyle, get_stretchHeight, ());
ZANTH_NATIVE_BY_NAME(GUIStyle, set_stretchHeight, (bool));
ZANTH_NATIVE_BY_NAME(GUIStyle, set_fontSize, (int32_t));
ZANTH_NATIVE_BY_NAME(GUIStyle, set_fontStyle, (int32_t));

// Height depends on width just when the text can wrap: no fixed height is set, where 0 stands for
// none, word wrap is on, and the style does not show the image alone, in which case there is no
// text to break.
bool GUIStyle::get_isHeightDependantOnWidth()
{
    const int32_t kImageOnly = 2;
    return get_fixedHeight() == 0 && get_wordWrap() && get_imagePosition() != kImageOnly;
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    // Starts at zero and is filled in by the native call.
    Vector2 result(0, 0);
    CalcSizeOf(m_Ptr, content, result);
    return result;
}

float GUIStyle::CalcHeight(GUIContent* content, float width) { return CalcHeightOf(m_Ptr, content, width); }

// position is a copy owned by this call, so passing it on by reference cannot change the caller's
// rect.
Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
{
    Vector2 result(0, 0);
    CursorPixelPositionOf(m_Ptr, position, content, cursorStringIndex, result);
    return result;
}

// The index order is fixed by the native side: 0 to 3 are the plain looks and 4 to 7 the same
// looks for "on". Each "on" index is the plain one plus 4, so hover is 1 and onHover is 5.
GUIStyleState* GUIStyle::get_normal() { return CachedState(this, m_Normal, 0); }
GUIStyleState* GUIStyle::get_hover() { return CachedState(this, m_Hover, 1); }
GUIStyleState* GUIStyle::get_active() { return CachedState(this, m_Active, 2); }
GUIStyleState* GUIStyle::get_focused() { return CachedState(this, m_Focused, 3); }
GUIStyleState* GUIStyle::get_onNormal() { return CachedState(this, m_OnNormal, 4); }
GUIStyleState* GUIStyle::get_onHover() { return CachedState(this, m_OnHover, 5); }
GUIStyleState* GUIStyle::get_onActive() { return CachedState(this, m_OnActive, 6); }
GUIStyleState* GUIStyle::get_onFocused() { return CachedState(this, m_OnFocused, 7); }

void GUIStyle::set_contentOffset(Vector2 value) { SetContentOffsetOf(this, value); }

// Sets the native font and the managed reference together, the same pair that
// CreateObjectReferences brings back in step from the native side.
void GUIStyle::set_font(Font* value)
{
    SetFontOf(this, value);
    m_FontInternal = value;
}

// Draws just the style's own look by passing the shared empty content.
void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Draw(position, GUIContent::get_none(), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // The fields are filled by position, so the order must match the struct. The flags become 0 or
    // 1, and the rect is rebuilt as the native type.
    DrawArguments arguments{m_Ptr, Rectf(position.get_x(), position.get_y(), position.get_width(), position.get_height()), isHover ? 1 : 0, isActive ? 1 : 0, on ? 1 : 0, hasKeyboardFocus ? 1 : 0};
    DrawWithFlags(content, arguments);
}

// Sliders and their thumbs are drawn through this form, with "on" set to false.
void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID) { Draw(position, content, controlID, false); }

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    // Missing content is logged and the call returns, so one bad control does not stop the rest of
    // the GUI pass.
    if (content == nullptr)
    {
        Debug::LogError(Script::NewString("GUIStyle.Draw was given no content; nothing is drawn."));
        return;
    }
    DrawForControl(m_Ptr, position, content, controlID, on);
}

void GUIStyle::CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth)
{
    MinMaxWidthOf(m_Ptr, content, minWidth, maxWidth);
}

void GUIStyle::SetDefaultFont(Font* font) { SetDefaultFontOf(font); }

// Rereads the font and all eight backgrounds from the native record into the managed references.
// The getters make any wrapper that does not exist yet, so afterwards all eight are cached.
void GUIStyle::CreateObjectReferences()
{
    m_FontInternal = FontOf(this);
    for (GUIStyleState* state : {get_normal(), get_hover(), get_active(), get_focused(), get_onNormal(), get_onHover(),
                                 get_onActive(), get_onFocused()})
        state->RefreshAssetReference();
}

System::String* GUIStyle::ToString()
{
    std::string text = std::string("GUIStyle '") + Script::ToUTF8(get_name()).c_str() + "'";
    return Script::NewString(text.c_str());
}

// op_Implicit is the .NET name for an implicit conversion, so a script can pass a style name where
// a style is expected. Without a current skin it logs an error and returns the skin class's error
// style, so the caller still gets a style from that path.
GUIStyle* GUIStyle::op_Implicit(System::String* str)
{
    if (GUISkin::current == nullptr)
    {
        Debug::LogError(Script::NewString("There is no current GUI skin to find a style in."));
        return GUISkin::get_error();
    }
    return GUISkin::current->GetStyle(str);
}

// Hands a class's static fields to the runtime once each. The addresses already seen are kept
// between calls, so calling this again for the same class adds just the new ones.
void RegisterAddedStatics(Script::Class* klass)
{
    static std::set<const void*> s_Registered;
    // The insert is the last test on purpose: an instance field or one without an address is
    // turned away before it can enter the set.
    for (Script::Field* field : klass->fields)
        if ((field->flags & Script::kFieldStatic) && field->staticAddress != nullptr &&
            s_Registered.insert(field->staticAddress).second)
            Script::RegisterStaticField(field);
}

// Must run after GUIStyle itself has been registered, because the builder for it below opens the
// existing class through its slot.
void AddGUIStyleMembers(Script::Image* image)
{
    Script::RegisterClass<GUIStyleState>(image, [](Script::ClassBuilder<GUIStyleState>& c) {
        c.Name("ZanthEngine", "GUIStyleState").Sealed().Serializable();
        ZANTH_PRIVATE_FIELD(m_Ptr);
        ZANTH_PRIVATE_FIELD(m_SourceStyle);
        ZANTH_PRIVATE_FIELD(m_BackgroundInternal);
        // Both constructors share the script name and are told apart by signature: this one makes
        // its own record, the next wraps the record of a style.
        ZANTH_METHOD_AS(".ctor", static_cast<void (GUIStyleState::*)()>(&GUIStyleState::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (GUIStyleState::*)(GUIStyle*, void*)>(&GUIStyleState::Ctor));
        ZANTH_METHOD(set_background);
        ZANTH_METHOD(set_textColor);
        ZANTH_METHOD(RefreshAssetReference);
        // Lets the runtime call Finalize when the object is collected, which is where a record of
        // its own is released.
        c.Finalizer<&GUIStyleState::Finalize>();
    });
    // The class itself is registered with the engine's value classes; the GUI adds its members.
    Script::ClassBuilder<GUIStyle> c(Script::ClassSlot<GUIStyle>::value);
    // The wrapper caches are registered as private fields, so the runtime knows about the objects
    // that CachedState and CachedOffset store in them.
    c.Field("m_Normal", &GUIStyle::m_Normal, Script::kFieldPrivate);
    c.Field("m_Hover", &GUIStyle::m_Hover, Script::kFieldPrivate);
    c.Field("m_Active", &GUIStyle::m_Active, Script::kFieldPrivate);
    c.Field("m_Focused", &GUIStyle::m_Focused, Script::kFieldPrivate);
    c.Field("m_OnNormal", &GUIStyle::m_OnNormal, Script::kFieldPrivate);
    c.Field("m_OnHover", &GUIStyle::m_OnHover, Script::kFieldPrivate);
    c.Field("m_OnActive", &GUIStyle::m_OnActive, Script::kFieldPrivate);
    c.Field("m_OnFocused", &GUIStyle::m_OnFocused, Script::kFieldPrivate);
    c.Field("m_Border", &GUIStyle::m_Border, Script::kFieldPrivate);
    c.Field("m_Padding", &GUIStyle::m_Padding, Script::kFieldPrivate);
    c.Field("m_Margin", &GUIStyle::m_Margin, Script::kFieldPrivate);
    c.Field("m_Overflow", &GUIStyle::m_Overflow, Script::kFieldPrivate);
    c.Field("m_FontInternal", &GUIStyle::m_FontInternal, Script::kFieldPrivate);
    // Registered as a static so that the runtime knows the shared empty style, which no instance
    // field refers to.
    c.StaticField("s_None", &GUIStyle::s_None, Script::kFieldPrivate);
    c.StaticField("showKeyboardFocus", &GUIStyle::showKeyboardFocus);
    ZANTH_METHOD(get_none);
    ZANTH_METHOD(get_normal);
    ZANTH_METHOD(get_hover);
    ZANTH_METHOD(get_active);
    ZANTH_METHOD(get_focused);
    ZANTH_METHOD(get_onNormal);
    ZANTH_METHOD(get_onHover);
    ZANTH_METHOD(get_onActive);
    ZANTH_METHOD(get_onFocused);
    ZANTH_METHOD(set_contentOffset);
    ZANTH_METHOD(set_font);
    typedef GUIStyle S;
    // The four Draw overloads need casts to be told apart. Two take ready-made flags and two take
    // a control id.
    ZANTH_METHOD_AS("Draw", static_cast<void (S::*)(Rect, bool, bool, bool, bool)>(&S::Draw));
    ZANTH_METHOD_AS("Draw", static_cast<void (S::*)(Rect, GUIContent*, bool, bool, bool, bool)>(&S::Draw));
    ZANTH_METHOD_AS("Draw", static_cast<void (S::*)(Rect, GUIContent*, int32_t)>(&S::Draw));
    ZANTH_METHOD_AS("Draw", static_cast<void (S::*)(Rect, GUIContent*, int32_t, bool)>(&S::Draw));
    ZANTH_METHOD(CalcMinMaxWidth);
    ZANTH_METHOD(SetDefaultFont);
    ZANTH_METHOD(CreateObjectReferences);
    ZANTH_METHOD(ToString);
    ZANTH_METHOD(op_Implicit);
    ZANTH_METHOD(get_border);
    ZANTH_METHOD(get_padding);
    ZANTH_METHOD(get_margin);
    ZANTH_METHOD(set_margin);
    ZANTH_METHOD(get_lineHeight);
    // Adds the members that were bound by name above, which are not listed one by one here.
    ZANTH_NATIVE_METHODS();
    ZANTH_METHOD(get_isHeightDependantOnWidth);
    ZANTH_METHOD(CalcSize);
    ZANTH_METHOD(CalcHeight);
    ZANTH_METHOD(GetCursorPixelPosition);
    // Comes last because it walks the class's field list, which must already contain the two
    // statics added above.
    RegisterAddedStatics(c.GetClass());
}
} // namespace ZanthEngine
