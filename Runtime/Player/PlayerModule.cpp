#include "Runtime/Player/PlayerModule.h"

#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
double DelayedCallTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

int DelayedCallFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}
} // namespace

void RegisterPlayerModule()
{
    SetCoreManagerClassCallbacks(ClassID(TimeManager), {&TimeManager::RegisterClass, nullptr, nullptr, nullptr});
    SetCoreManagerClassCallbacks(ClassID(QualitySettings), {&QualitySettings::RegisterClass, nullptr, nullptr, nullptr});
    SetCoreManagerClassCallbacks(ClassID(ResourceManager), {&ResourceManager::RegisterClass, nullptr, nullptr, nullptr});
    SetCoreManagerClassCallbacks(ClassID(BuildSettings), {&BuildSettings::RegisterClass, nullptr, nullptr, nullptr});
    SetCoreManagerClassCallbacks(ClassID(PlayerSettings), {&PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass,
                                                           &PlayerSettings::PostInitializeClass, nullptr});
    SetDelayedCallClock({&DelayedCallTime, &DelayedCallFrame});
    RegisterBuiltinResourceCallbacks();
}
