#include "ScriptApi/IMGUI/GUIContentApi.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/GUIStateObjects.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/TextureApi.h"
#include "Runtime/Math/Rect.h"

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
