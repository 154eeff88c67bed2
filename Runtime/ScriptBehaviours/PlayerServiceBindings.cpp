#include "Runtime/ScriptBehaviours/PlayerServiceBindings.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <thread>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Utilities/AppFolders.h"
#include "Foundation/Threads/MainThread.h"
#include "Runtime/ModuleInterfaces/PlatformInterface.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PreloadOperations.h"
#include "Runtime/Player/RuntimePlatform.h"
#include "Runtime/Player/Screenshots.h"
#include "Runtime/Player/UserAuthorization.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{

float Time_GetTime() { return float(GetTimeManager().GetCurTime()); }
float Time_GetTimeSinceLevelLoad() { return float(GetTimeManager().GetTimeSinceLevelLoad()); }
float Time_GetDeltaTime() { return GetTimeManager().GetDeltaTime(); }
float Time_GetUnscaledTime() { return float(GetTimeManager().GetRealtimeSinceStartupSampled()); }
float Time_GetUnscaledDeltaTime() { return float(GetTimeManager().GetUnscaledDeltaTime()); }
float Time_GetTimeScale() { return GetTimeManager().GetTimeScale(); }
void Time_SetTimeScale(float scale) { GetTimeManager().SetTimeScale(scale); }

void RegisterTimeBindings()
{
    RegisterInternalCall("ZanthEngine.Time::get_time", &Time_GetTime);
    RegisterInternalCall("ZanthEngine.Time::get_timeSinceLevelLoad", &Time_GetTimeSinceLevelLoad);
    RegisterInternalCall("ZanthEngine.Time::get_deltaTime", &Time_GetDeltaTime);
    RegisterInternalCall("ZanthEngine.Time::get_unscaledTime", &Time_GetUnscaledTime);
    RegisterInternalCall("ZanthEngine.Time::get_unscaledDeltaTime", &Time_GetUnscaledDeltaTime);
    RegisterInternalCall("ZanthEngine.Time::get_timeScale", &Time_GetTimeScale);
    RegisterInternalCall("ZanthEngine.Time::set_timeScale", &Time_SetTimeScale);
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

ScriptingStringPtr NewString(const EngineString& s) { return ScriptingStringNewLength(s.data(), int(s.size())); }

int32_t Application_GetLoadedLevel() { return GetLoadedLevel(); }
ScriptingStringPtr Application_GetLoadedLevelName() { return NewString(GetLoadedLevelName()); }
int32_t Application_GetLevelCount() { return GetLevelCount(); }

ScriptingObjectPtr Application_LoadLevelAsync(ScriptingStringPtr levelName, int32_t index, bool additive,
                                              bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation =
        LoadLevelAsync(ScriptingStringToUTF8(levelName), index, additive, mustCompleteNextFrame);
    if (operation == nullptr)
        return nullptr;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingObjectPtr wrapper = common.asyncOperation != nullptr ? ScriptingObjectNew(common.asyncOperation) : nullptr;
    if (wrapper == nullptr || common.asyncOperationPtr < 0)
    {
        static_cast<AsyncOperation*>(operation)->Release();
        return nullptr;
    }
    // The wrapper takes the creation reference; its finalizer gives it back.
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + common.asyncOperationPtr) =
        static_cast<AsyncOperation*>(operation);
    return wrapper;
}

bool Application_GetIsPlaying() { return true; }
bool Application_GetIsEditor() { return false; }
bool Application_GetIsWebPlayer() { return IsWebPlayerPlatform(GetRuntimePlatform()); }
int32_t Application_GetPlatform() { return GetRuntimePlatform(); }

void Application_CaptureScreenshot(ScriptingStringPtr filename, int32_t superSize)
{
    QueueScreenshot(ScriptingStringToUTF8(filename), superSize);
}

ScriptingStringPtr Application_GetDataPath() { return NewString(GetAppDataPath()); }
ScriptingStringPtr Application_GetPersistentDataPath() { return NewString(GetPersistentDataPath()); }
ScriptingStringPtr Application_GetZanthVersion() { return ScriptingStringNew("1.0.0"); }

void Application_OpenURL(ScriptingStringPtr url) { GetIPlatform().OpenURL(ScriptingStringToUTF8(url).c_str()); }

int32_t Application_GetInternetReachability()
{
    // Any running interface other than loopback with an address counts as a local network.
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    int32_t reachability = 0;
    for (struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
        if (entry->ifa_addr != nullptr && (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING) &&
            !(entry->ifa_flags & IFF_LOOPBACK) &&
            (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6))
            reachability = 2;
    freeifaddrs(list);
    return reachability;
}

void Application_ReplyToUserAuthorizationRequest(bool reply, bool remember)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(reply ? 1 : 0, remember ? 1 : 0);
}

int32_t Application_GetUserAuthorizationRequestMode()
{
    return int32_t(GetUserAuthorizationManager().GetRequestedMode());
}

void RegisterApplicationBindings()
{
    RegisterInternalCall("ZanthEngine.Application::get_loadedLevel", &Application_GetLoadedLevel);
    RegisterInternalCall("ZanthEngine.Application::get_loadedLevelName", &Application_GetLoadedLevelName);
    RegisterInternalCall("ZanthEngine.Application::get_levelCount", &Application_GetLevelCount);
    RegisterInternalCall("ZanthEngine.Application::LoadLevelAsync", &Application_LoadLevelAsync);
    RegisterInternalCall("ZanthEngine.Application::get_isPlaying", &Application_GetIsPlaying);
    RegisterInternalCall("ZanthEngine.Application::get_isEditor", &Application_GetIsEditor);
    RegisterInternalCall("ZanthEngine.Application::get_isWebPlayer", &Application_GetIsWebPlayer);
    RegisterInternalCall("ZanthEngine.Application::get_platform", &Application_GetPlatform);
    RegisterInternalCall("ZanthEngine.Application::CaptureScreenshot", &Application_CaptureScreenshot);
    RegisterInternalCall("ZanthEngine.Application::get_dataPath", &Application_GetDataPath);
    RegisterInternalCall("ZanthEngine.Application::get_persistentDataPath", &Application_GetPersistentDataPath);
    RegisterInternalCall("ZanthEngine.Application::get_zanthVersion", &Application_GetZanthVersion);
    RegisterInternalCall("ZanthEngine.Application::OpenURL", &Application_OpenURL);
    RegisterInternalCall("ZanthEngine.Application::get_internetReachability", &Application_GetInternetReachability);
    RegisterInternalCall("ZanthEngine.Application::ReplyToUserAuthorizationRequest", &Application_ReplyToUserAuthorizationRequest);
    RegisterInternalCall("ZanthEngine.Application::GetUserAuthorizationRequestMode_Internal",
                         &Application_GetUserAuthorizationRequestMode);
}

void Application_SetLogCallbackDefined(bool defined, bool threaded)
{
    SetLogCallback(defined ? &ForwardLogToScripts : nullptr, threaded);
}
} // namespace

void RegisterPlayerServiceBindings()
{
    RegisterTimeBindings();
    RegisterApplicationBindings();
    RegisterInternalCall("ZanthEngine.Debug::get_isDebugBuild", &Debug_GetIsDebugBuild);
    RegisterInternalCall("ZanthEngine.Application::SetLogCallbackDefined", &Application_SetLogCallbackDefined);
}
