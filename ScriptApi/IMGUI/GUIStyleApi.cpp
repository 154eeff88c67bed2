// The immediate-mode GUI's members of the managed GUIStyle: the shared empty style, the lazily made
// offset wrappers and the measuring calls (all on the native record behind m_Ptr).

#include <cmath>
#include <set>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUIStyleApi.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
namespace
{
enum OffsetIndex
{
    kBorder = 0,
    kMargin = 1,
    kPadding = 2,
};

void* OffsetPtr(GUIStyle* style, int32_t index)
{
    ZANTH_INTERNAL_CALL(void* (*)(GUIStyle*, int32_t), "ZanthEngine.GUIStyle::GetRectOffsetPtr", style, index);
}

RectOffset* CachedOffset(GUIStyle* style, RectOffset*& cache, int32_t index)
{
    if (cache == nullptr)
    {
        void* record = OffsetPtr(style, index);
        RectOffset* wrapper = Script::New<RectOffset>();
        wrapper->Ctor(style, record);
        cache = wrapper;
    }
    return cache;
}

void AssignOffset(GUIStyle* style, int32_t index, void* source)
{
    ZANTH_INTERNAL_CALL(void (*)(GUIStyle*, int32_t, void*), "ZanthEngine.GUIStyle::AssignRectOffset", style, index,
                        source);
}

float LineHeightOf(void* record)
{
    ZANTH_INTERNAL_CALL(float (*)(void*), "ZanthEngine.GUIStyle::Internal_GetLineHeight", record);
}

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

void CursorPixelPositionOf(void* record, Rect& position, GUIContent* content, int32_t index, Vector2& result)
{
    ZANTH_INTERNAL_CALL(void (*)(void*, Rect&, GUIContent*, int32_t, Vector2&),
                        "ZanthEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition", record, position,
                        content, index, result);
}
} // namespace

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

RectOffset* GUIStyle::get_border() { return CachedOffset(this, m_Border, kBorder); }
RectOffset* GUIStyle::get_padding() { return CachedOffset(this, m_Padding, kPadding); }
RectOffset* GUIStyle::get_margin() { return CachedOffset(this, m_Margin, kMargin); }

void GUIStyle::set_margin(RectOffset* value)
{
    Script::ThrowIfNull(value);
    AssignOffset(this, kMargin, value->m_Ptr);
}

float GUIStyle::get_lineHeight()
{
    // Halves away from zero.
    return std::round(LineHeightOf(m_Ptr));
}

#define ZANTH_STYLE_GET(R, name)                                                                    \
    R GUIStyle::get_##name() { ZANTH_INTERNAL_CALL(R (*)(GUIStyle*), "ZanthEngine.GUIStyle::get_" #name, this); }
#define ZANTH_STYLE_SET(V, name)                                                                    \
    void GUIStyle::set_##name(V value)                                                              \
    {                                                                                               \
        ZANTH_INTERNAL_CALL(void (*)(GUIStyle*, V), "ZanthEngine.GUIStyle::set_" #name, this, value); \
    }
ZANTH_STYLE_GET(System::String*, name)
ZANTH_STYLE_SET(System::String*, name)
ZANTH_STYLE_GET(int32_t, imagePosition)
ZANTH_STYLE_SET(int32_t, alignment)
ZANTH_STYLE_GET(bool, wordWrap)
ZANTH_STYLE_SET(bool, wordWrap)
ZANTH_STYLE_GET(float, fixedWidth)
ZANTH_STYLE_GET(float, fixedHeight)
ZANTH_STYLE_SET(float, fixedHeight)
ZANTH_STYLE_GET(bool, stretchWidth)
ZANTH_STYLE_SET(bool, stretchWidth)
ZANTH_STYLE_GET(bool, stretchHeight)
ZANTH_STYLE_SET(bool, stretchHeight)
ZANTH_STYLE_SET(int32_t, fontSize)
ZANTH_STYLE_SET(int32_t, fontStyle)
#undef ZANTH_STYLE_GET
#undef ZANTH_STYLE_SET

bool GUIStyle::get_isHeightDependantOnWidth()
{
    const int32_t kImageOnly = 2;
    return get_fixedHeight() == 0 && get_wordWrap() && get_imagePosition() != kImageOnly;
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    Vector2 result(0, 0);
    CalcSizeOf(m_Ptr, content, result);
    return result;
}

float GUIStyle::CalcHeight(GUIContent* content, float width) { return CalcHeightOf(m_Ptr, content, width); }

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
{
    Vector2 result(0, 0);
    CursorPixelPositionOf(m_Ptr, position, content, cursorStringIndex, result);
    return result;
}

void RegisterAddedStatics(Script::Class* klass)
{
    static std::set<const void*> s_Registered;
    for (Script::Field* field : klass->fields)
        if ((field->flags & Script::kFieldStatic) && field->staticAddress != nullptr &&
            s_Registered.insert(field->staticAddress).second)
            Script::RegisterStaticField(field);
}

void AddGUIStyleMembers()
{
    // The class itself is registered with the engine's value classes; the GUI adds its members.
    Script::ClassBuilder<GUIStyle> c(Script::ClassSlot<GUIStyle>::value);
    c.Field("m_Border", &GUIStyle::m_Border, Script::kFieldPrivate);
    c.Field("m_Padding", &GUIStyle::m_Padding, Script::kFieldPrivate);
    c.Field("m_Margin", &GUIStyle::m_Margin, Script::kFieldPrivate);
    c.Field("m_Overflow", &GUIStyle::m_Overflow, Script::kFieldPrivate);
    c.StaticField("s_None", &GUIStyle::s_None, Script::kFieldPrivate);
    ZANTH_METHOD(get_none);
    ZANTH_METHOD(get_border);
    ZANTH_METHOD(get_padding);
    ZANTH_METHOD(get_margin);
    ZANTH_METHOD(set_margin);
    ZANTH_METHOD(get_lineHeight);
    ZANTH_METHOD(get_name);
    ZANTH_METHOD(set_name);
    ZANTH_METHOD(get_imagePosition);
    ZANTH_METHOD(set_alignment);
    ZANTH_METHOD(get_wordWrap);
    ZANTH_METHOD(set_wordWrap);
    ZANTH_METHOD(get_fixedWidth);
    ZANTH_METHOD(get_fixedHeight);
    ZANTH_METHOD(set_fixedHeight);
    ZANTH_METHOD(get_stretchWidth);
    ZANTH_METHOD(set_stretchWidth);
    ZANTH_METHOD(get_stretchHeight);
    ZANTH_METHOD(set_stretchHeight);
    ZANTH_METHOD(set_fontSize);
    ZANTH_METHOD(set_fontStyle);
    ZANTH_METHOD(get_isHeightDependantOnWidth);
    ZANTH_METHOD(CalcSize);
    ZANTH_METHOD(CalcHeight);
    ZANTH_METHOD(GetCursorPixelPosition);
    RegisterAddedStatics(c.GetClass());
}
} // namespace ZanthEngine
