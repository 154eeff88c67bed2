#include "ScriptApi/IMGUI/GUIPassApi.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/IMGUI/GUIStyleApi.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/InputApi.h"

namespace ZanthEngine
{
Event* Event::s_Current = nullptr;
Event* Event::s_MasterEvent = nullptr;

void Event::set_current(Event* value)
{
    // Null falls back to the master event, so the GUI state never points at nothing.
    Event* event = value != nullptr ? value : s_MasterEvent;
    s_Current = event;
    Internal_SetNativeEvent(event != nullptr ? event->m_Ptr : nullptr);
}

void Event::Internal_MakeMasterEventCurrent()
{
    if (s_MasterEvent == nullptr)
    {
        s_MasterEvent = Script::New<Event>();
        s_MasterEvent->Ctor();
    }
    s_Current = s_MasterEvent;
    Internal_SetNativeEvent(s_MasterEvent->m_Ptr);
}

namespace GUIPass
{
int32_t s_SkinMode = 0;
int32_t s_OriginalID = 0;

namespace
{
void SetChanged(bool value) { ZANTH_INTERNAL_CALL(void (*)(bool), "ZanthEngine.GUI::set_changed", value); }

bool IsExitGUI(System::Exception* exception)
{
    return Script::As<ExitGUIException>(exception) != nullptr;
}
} // namespace

int32_t Internal_GetGUIDepth() { ZANTH_INTERNAL_CALL(int32_t (*)(), "ZanthEngine.GUIUtility::Internal_GetGUIDepth"); }
void Internal_ExitGUI() { ZANTH_INTERNAL_CALL(void (*)(), "ZanthEngine.GUIUtility::Internal_ExitGUI"); }

void CheckOnGUI()
{
    if (Internal_GetGUIDepth() <= 0)
        Script::ThrowNew<System::ArgumentException>("You can only call GUI functions from inside OnGUI.");
}

void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t)
{
    s_SkinMode = skinMode;
    s_OriginalID = instanceID;
    SetChanged(false);
}

void EndGUI(int32_t)
{
    Internal_ExitGUI();
}

bool EndGUIFromException(System::Exception* exception)
{
    if (exception == nullptr)
        return false;
    if (!IsExitGUI(exception) && !IsExitGUI(exception->get_InnerException()))
        return false;
    Internal_ExitGUI();
    return true;
}
} // namespace GUIPass

void RegisterGUIPassMembers(Script::Image* image)
{
    Script::RegisterClass<ExitGUIException>(image, [](Script::ClassBuilder<ExitGUIException>& c) {
        c.Name("ZanthEngine", "ExitGUIException").Parent<System::Exception>().Sealed();
    });
    Script::ClassBuilder<GUIUtility> utility(Script::ClassSlot<GUIUtility>::value);
    utility.StaticField("s_SkinMode", &GUIPass::s_SkinMode, Script::kFieldPrivate);
    utility.StaticField("s_OriginalID", &GUIPass::s_OriginalID, Script::kFieldPrivate);
    utility.Method<&GUIPass::BeginGUI>("BeginGUI");
    utility.Method<&GUIPass::EndGUI>("EndGUI");
    utility.Method<&GUIPass::EndGUIFromException>("EndGUIFromException");
    utility.Method<&GUIPass::CheckOnGUI>("CheckOnGUI");
    utility.Method<&GUIPass::Internal_GetGUIDepth>("Internal_GetGUIDepth");
    utility.Method<&GUIPass::Internal_ExitGUI>("Internal_ExitGUI");

    Script::ClassBuilder<Event> event(Script::ClassSlot<Event>::value);
    event.StaticField("s_Current", &Event::s_Current, Script::kFieldPrivate);
    event.StaticField("s_MasterEvent", &Event::s_MasterEvent, Script::kFieldPrivate);
    event.Method<&Event::get_current>("get_current");
    event.Method<&Event::set_current>("set_current");
    event.Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent");
    RegisterAddedStatics(utility.GetClass());
    RegisterAddedStatics(event.GetClass());
}
} // namespace ZanthEngine
