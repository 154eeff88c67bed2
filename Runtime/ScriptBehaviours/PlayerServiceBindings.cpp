#include "Runtime/ScriptBehaviours/PlayerServiceBindings.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Threads/MainThread.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
template<class F>
void Register(const char* name, F* function)
{
    RegisterInternalCall(name, reinterpret_cast<const void*>(function));
}

float Time_GetTime() { return float(GetTimeManager().GetCurTime()); }
float Time_GetTimeSinceLevelLoad() { return float(GetTimeManager().GetTimeSinceLevelLoad()); }
float Time_GetDeltaTime() { return GetTimeManager().GetDeltaTime(); }
float Time_GetUnscaledTime() { return float(GetTimeManager().GetRealtimeSinceStartupSampled()); }
float Time_GetUnscaledDeltaTime() { return float(GetTimeManager().GetUnscaledDeltaTime()); }
float Time_GetTimeScale() { return GetTimeManager().GetTimeScale(); }
void Time_SetTimeScale(float scale) { GetTimeManager().SetTimeScale(scale); }

void RegisterTimeBindings()
{
    Register("ZanthEngine.Time::get_time", &Time_GetTime);
    Register("ZanthEngine.Time::get_timeSinceLevelLoad", &Time_GetTimeSinceLevelLoad);
    Register("ZanthEngine.Time::get_deltaTime", &Time_GetDeltaTime);
    Register("ZanthEngine.Time::get_unscaledTime", &Time_GetUnscaledTime);
    Register("ZanthEngine.Time::get_unscaledDeltaTime", &Time_GetUnscaledDeltaTime);
    Register("ZanthEngine.Time::get_timeScale", &Time_GetTimeScale);
    Register("ZanthEngine.Time::set_timeScale", &Time_SetTimeScale);
}

bool Debug_GetIsDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->isDebugBuild;
}

void ForwardLogToScripts(const char* message, const char* stackTrace, LogType type)
{
    if (GetScriptClassManagerPtr() == nullptr)
        return;
    ScriptingMethodPtr method = GetCommonScriptingClasses().callLogCallback;
    if (method == nullptr)
        return;
    // Any other thread attaches for the length of the call; without a free slot it cannot call scripts.
    bool attached = false;
    if (!CurrentThreadIsMainThread())
    {
        if (AttachCurrentThreadToScripting(GetScriptingDomain()) == 0)
            return;
        attached = true;
    }
    ScriptingInvocation invocation(method);
    invocation.arguments.AddString(message);
    invocation.arguments.AddString(stackTrace);
    invocation.arguments.AddInt(int32_t(type));
    CallScriptingInvocation(invocation);
    if (attached)
        DetachCurrentThreadFromScripting();
}

void Application_SetLogCallbackDefined(bool defined, bool threaded)
{
    SetLogCallback(defined ? &ForwardLogToScripts : nullptr, threaded);
}
} // namespace

void RegisterPlayerServiceBindings()
{
    RegisterTimeBindings();
    Register("ZanthEngine.Debug::get_isDebugBuild", &Debug_GetIsDebugBuild);
    Register("ZanthEngine.Application::SetLogCallbackDefined", &Application_SetLogCallbackDefined);
}
