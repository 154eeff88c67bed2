#include "ScriptApi/IMGUI/GUIContentApi.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/TextureApi.h"

namespace ZanthEngine
{
GUIContent* GUIContent::s_None = nullptr;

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

void RegisterGUIContentClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<GUIContent>(image, [](ClassBuilder<GUIContent>& c) {
        c.Name("ZanthEngine", "GUIContent").Serializable();
        c.Field("m_Text", &GUIContent::m_Text, Script::kFieldPrivate);
        c.Field("m_Image", &GUIContent::m_Image, Script::kFieldPrivate);
        c.Field("m_Tooltip", &GUIContent::m_Tooltip, Script::kFieldPrivate);
        c.StaticField("s_None", &GUIContent::s_None, Script::kFieldPrivate);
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
        ZANTH_METHOD(get_keyboardControl);
        ZANTH_METHOD(set_keyboardControl);
        ZANTH_METHOD(get_systemCopyBuffer);
        ZANTH_METHOD(set_systemCopyBuffer);
    });
}
} // namespace ZanthEngine
