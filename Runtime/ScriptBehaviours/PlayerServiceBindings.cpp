#include "Runtime/ScriptBehaviours/PlayerServiceBindings.h"

#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/InternalCalls.h"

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
} // namespace

void RegisterPlayerServiceBindings()
{
    RegisterTimeBindings();
}
