#include "ScriptApi/IMGUI/GUIContentApi.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptApi/GUIStateObjects.h"
#include "ScriptApi/IMGUI/GUIPassApi.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/TextureApi.h"
#include "Runtime/Math/Rect.h"

namespace ZanthEngine
{
GUIContent* GUIContent::s_None = nullptr;
GUIContent* GUIContent::s_Text = nullptr;
GUIContent* GUIContent::s_Image = nullptr;
GUIContent* GUIContent::s_TextImage = nullptr;

namespace
{
GUIContent* NewContent()
{
    GUIContent* content = Script::New<GUIContent>();
    content->Ctor();
    return content;
}
} // namespace

void GUIContent::Ctor(GUIContent* src)
{
    Script::ThrowIfNull(src);
    m_Text = src->m_Text;
    m_Image = src->m_Image;
    m_Tooltip = src->m_Tooltip;
}

GUIContent* GUIContent::Temp(System::String* t)
{
    if (s_Text == nullptr)
        s_Text = NewContent();
    s_Text->m_Text = t;
    return s_Text;
}

GUIContent* GUIContent::Temp(Texture* i)
{
    if (s_Image == nullptr)
        s_Image = NewContent();
    s_Image->m_Image = i;
    return s_Image;
}

void GUIContent::ClearStaticCache()
{
    if (s_Text != nullptr)
        s_Text->m_Text = nullptr;
    if (s_Image != nullptr)
        s_Image->m_Image = nullptr;
    if (s_TextImage != nullptr)
    {
        s_TextImage->m_Text = nullptr;
        s_TextImage->m_Image = nullptr;
    }
}

void GUIContent::Ctor()
{
    m_Text = Script::EmptyString();
    m_Image = nullptr;
    m_Tooltip = Script::EmptyString();
}

void GUIContent::Ctor(System::String* text)
{
    Ctor();
    m_Text = text;
}

GUIContent* GUIContent::get_none()
{
    if (s_None == nullptr)
    {
        s_None = Script::New<GUIContent>();
        s_None->Ctor();
    }
    return s_None;
}

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(int32_t, int32_t), "ZanthEngine.GUIUtility::GetControlID", hint, focus);
}

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus, Rect position)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(int32_t, int32_t, Rect&),
                        "ZanthEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2", hint, focus, position);
}

int32_t GUIUtility::GetControlID(int32_t focus, Rect position) { return GetControlID(0, focus, position); }

int32_t GUIUtility::get_hotControl()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(), "ZanthEngine.GUIUtility::Internal_GetHotControl");
}

void GUIUtility::set_hotControl(int32_t value)
{
    ZANTH_INTERNAL_CALL(void (*)(int32_t), "ZanthEngine.GUIUtility::Internal_SetHotControl", value);
}

bool GUIUtility::get_mouseUsed() { ZANTH_INTERNAL_CALL(bool (*)(), "ZanthEngine.GUIUtility::get_mouseUsed"); }

void GUIUtility::set_mouseUsed(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(bool), "ZanthEngine.GUIUtility::set_mouseUsed", value);
}

System::Object* GUIUtility::GetStateObject(System::Type* t, int32_t controlID)
{
    return GUIStateObjects::GetStateObject(t, controlID);
}

int32_t GUIUtility::get_keyboardControl()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(), "ZanthEngine.GUIUtility::get_keyboardControl");
}

void GUIUtility::set_keyboardControl(int32_t value)
{
    ZANTH_INTERNAL_CALL(void (*)(int32_t), "ZanthEngine.GUIUtility::set_keyboardControl", value);
}

System::String* GUIUtility::get_systemCopyBuffer()
{
    ZANTH_INTERNAL_CALL(System::String* (*)(), "ZanthEngine.GUIUtility::get_systemCopyBuffer");
}

void GUIUtility::set_systemCopyBuffer(System::String* value)
{
    ZANTH_INTERNAL_CALL(void (*)(System::String*), "ZanthEngine.GUIUtility::set_systemCopyBuffer", value);
}

GUISkin* GUIUtility::GetDefaultSkin()
{
    ZANTH_INTERNAL_CALL(GUISkin* (*)(int32_t), "ZanthEngine.GUIUtility::Internal_GetDefaultSkin", GUIPass::s_SkinMode);
}

void RegisterGUIContentClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<GUIContent>(image, [](ClassBuilder<GUIContent>& c) {
        c.Name("ZanthEngine", "GUIContent").Serializable();
        c.Field("m_Text", &GUIContent::m_Text, Script::kFieldPrivate);
        c.Field("m_Image", &GUIContent::m_Image, Script::kFieldPrivate);
        c.Field("m_Tooltip", &GUIContent::m_Tooltip, Script::kFieldPrivate);
        c.StaticField("s_None", &GUIContent::s_None, Script::kFieldPrivate);
        c.StaticField("s_Text", &GUIContent::s_Text, Script::kFieldPrivate);
        c.StaticField("s_Image", &GUIContent::s_Image, Script::kFieldPrivate);
        c.StaticField("s_TextImage", &GUIContent::s_TextImage, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", static_cast<void (GUIContent::*)(GUIContent*)>(&GUIContent::Ctor));
        ZANTH_METHOD_AS("Temp", static_cast<GUIContent* (*)(System::String*)>(&GUIContent::Temp));
        ZANTH_METHOD_AS("Temp", static_cast<GUIContent* (*)(Texture*)>(&GUIContent::Temp));
        ZANTH_METHOD(ClearStaticCache);
        ZANTH_METHOD_AS(".ctor", static_cast<void (GUIContent::*)()>(&GUIContent::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (GUIContent::*)(System::String*)>(&GUIContent::Ctor));
        ZANTH_METHOD(get_text);
        ZANTH_METHOD(set_text);
        ZANTH_METHOD(get_image);
        ZANTH_METHOD(set_image);
        ZANTH_METHOD(get_tooltip);
        ZANTH_METHOD(set_tooltip);
        ZANTH_METHOD(get_none);
    });
    Script::RegisterClass<GUIUtility>(image, [](ClassBuilder<GUIUtility>& c) {
        c.Name("ZanthEngine", "GUIUtility");
        typedef GUIUtility U;
        ZANTH_METHOD_AS("GetControlID", static_cast<int32_t (*)(int32_t, int32_t)>(&U::GetControlID));
        ZANTH_METHOD_AS("GetControlID", static_cast<int32_t (*)(int32_t, int32_t, Rect)>(&U::GetControlID));
        ZANTH_METHOD_AS("GetControlID", static_cast<int32_t (*)(int32_t)>(&U::GetControlID));
        ZANTH_METHOD_AS("GetControlID", static_cast<int32_t (*)(int32_t, Rect)>(&U::GetControlID));
        ZANTH_METHOD(get_hotControl);
        ZANTH_METHOD(set_hotControl);
        ZANTH_METHOD(get_mouseUsed);
        ZANTH_METHOD(set_mouseUsed);
        ZANTH_METHOD(GetStateObject);
        ZANTH_METHOD(get_keyboardControl);
        ZANTH_METHOD(set_keyboardControl);
        ZANTH_METHOD(get_systemCopyBuffer);
        ZANTH_METHOD(set_systemCopyBuffer);
    });
}
} // namespace ZanthEngine
