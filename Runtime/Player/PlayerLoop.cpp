#include "Runtime/Player/PlayerLoop.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/SystemTime.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
bool gInPlayerLoop = false;
int gFrameCounter = 0;
PlayerFrameStats gFrameStats;
PlayerLoopCallbacks gCallbacks;

template<class F>
void Call(F* function)
{
    if (function != nullptr)
        function();
}

// Adds the time of the block to one field of the frame record.
class TimedScope
{
public:
    explicit TimedScope(uint64_t& field) : m_Field(field), m_Start(GetAbsoluteTime()) {}
    ~TimedScope() { m_Field += GetAbsoluteTime() - m_Start; }
    TimedScope(const TimedScope&) = delete;
    TimedScope& operator=(const TimedScope&) = delete;

private:
    uint64_t& m_Field;
    uint64_t m_Start;
};

// Without a device nothing is drawn, so the device-bound steps are skipped.
bool IsDeviceValid()
{
    const PlayerModuleHooks& hooks = GetPlayerModuleHooks();
    return hooks.isValidState != nullptr && hooks.isValidState();
}

void UpdateDelayedCalls(int mask, bool timed)
{
    if (!HasManagerInContext(ManagerContext::kDelayedCallManager))
        return;
    if (timed)
    {
        TimedScope scope(gFrameStats.delayedCalls);
        GetDelayedCallManager().Update(mask);
    }
    else
        GetDelayedCallManager().Update(mask);
}

void UpdateNetworkManager(int slot)
{
    if (Object* manager = GetGameManagerIfExists(slot))
        static_cast<GameManager*>(manager)->ManagerUpdate();
}

void RenderStep()
{
    const PlayerModuleHooks& hooks = GetPlayerModuleHooks();
    for (;;)
    {
        if (hooks.isInsideFrame == nullptr || !hooks.isInsideFrame())
            Call(hooks.beginFrame);
        if (IsDeviceValid())
            break;
        if (hooks.handleInvalidState == nullptr || !hooks.handleInvalidState())
        {
            LogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, "", 203,
                       kLogModeLog);
            return;
        }
    }
    Call(hooks.renderOffscreenCameras);
    Call(hooks.renderCameras);
    gCallbacks.Call(16);
    Call(hooks.guiRepaint);
}

void PresentStep()
{
    Call(GetPlayerModuleHooks().presentFrame);
    gFrameStats = PlayerFrameStats{};
}

// Clears the recursion guard on every way out.
struct LoopGuard
{
    ~LoopGuard() { gInPlayerLoop = false; }
};
} // namespace

PlayerLoopCallbacks& GetPlayerLoopCallbacks() { return gCallbacks; }
PlayerFrameStats& GetPlayerFrameStats() { return gFrameStats; }
int GetPlayerLoopFrameCounter() { return gFrameCounter; }

bool PlayerLoop(bool batchMode, bool performRendering)
{
    if (gInPlayerLoop)
    {
        LogMessage("PlayerLoop called recursively!", 0, "", 101, kLogModeError);
        return true;
    }
    gInPlayerLoop = true;
    LoopGuard guard;

    const PlayerModuleHooks& hooks = GetPlayerModuleHooks();
    if (hooks.isValidState != nullptr && !hooks.isValidState())
    {
        if (hooks.handleInvalidState == nullptr || !hooks.handleInvalidState())
        {
            LogMessage("Skipped frame because GfxDevice is in invalid state (device lost)", 0, "", 110, kLogModeLog);
            return false;
        }
    }

    if (hooks.proceduralMaterialUpdate != nullptr)
        hooks.proceduralMaterialUpdate(false);
    if (!batchMode && hooks.setCursorInsideWindow != nullptr)
        hooks.setCursorInsideWindow(hooks.isMouseInsideScreen != nullptr && hooks.isMouseInsideScreen());

    TimeManager* time = GetTimeManagerPtr();
    if (time != nullptr)
        time->Update();
    Call(hooks.updateAllWebStreamLoaders);
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloading();
    if (performRendering)
        Call(hooks.notifyVisibilityChanges);
    if (hooks.garbageCollectRenderBuffers != nullptr)
        hooks.garbageCollectRenderBuffers(15);
    Call(hooks.cleanupOldTextLayouts);
    gCallbacks.Call(17);
    Call(hooks.processInput);
    UpdateDelayedCalls(kRunStartupFrame, true);
    if (time != nullptr && std::fabs(time->GetTimeScale()) < 0.000001f)
        gCallbacks.Call(6);
    Call(hooks.deliverPlatformEvents);

    // Fixed steps: as many as fit between the fixed clock and the frame clock.
    int step = 0;
    while (time != nullptr && time->StepFixedTime())
    {
        if (step == 0)
            gCallbacks.Call(8);
        if (IAudio* audio = GetIAudio())
            audio->FixedUpdate();
        {
            TimedScope scope(gFrameStats.fixedBehaviours);
            GetFixedBehaviourManager().Update();
        }
        {
            TimedScope scope(gFrameStats.animators);
            gCallbacks.Call(3);
            gCallbacks.Call(13);
        }
        {
            TimedScope scope(gFrameStats.fixedPhysics);
            gCallbacks.Call(4);
            gCallbacks.Call(10);
        }
        gCallbacks.Call(0);
        UpdateDelayedCalls(kRunFixedFrameRate, true);
        ++step;
    }
    gFrameStats.fixedSteps = step;
    gCallbacks.Call(5);
    gCallbacks.Call(9);

    bool endOfFrameFlag = hooks.getInputEndOfFrameFlag != nullptr && hooks.getInputEndOfFrameFlag();
    Call(hooks.doGUIEvents);
    BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && build->usesOnMouseEvents && hooks.sendMouseEvents != nullptr)
        hooks.sendMouseEvents(hooks.guiMouseUsed != nullptr && hooks.guiMouseUsed() ? 1 : 0, 1);
    gCallbacks.Call(11);

    {
        TimedScope scope(gFrameStats.behaviours);
        GetBehaviourManager().Update();
    }
    UpdateDelayedCalls(kRunDynamicFrameRate, true);
    {
        TimedScope scope(gFrameStats.animators);
        gCallbacks.Call(2);
        gCallbacks.Call(13);
        gCallbacks.Call(1);
    }
    UpdateNetworkManager(ManagerContext::kNetworkManager);
    UpdateNetworkManager(ManagerContext::kMasterServerInterface);
    Call(hooks.particleSystemBeginUpdateAll);
    {
        TimedScope scope(gFrameStats.behaviours);
        GetLateBehaviourManager().Update();
    }
    UpdateDelayedCalls(kRunDynamicFrameRate, true);
    if (IAudio* audio = GetIAudio())
        audio->Update();
    Call(hooks.updateAllParticleEmitters);
    if (performRendering && IsDeviceValid())
        gCallbacks.Call(7);
    Call(hooks.particleSystemEndUpdateAll);
    Call(hooks.finishFrameParticlesAndRenderers);
    {
        TimedScope scope(gFrameStats.skinning);
        if (performRendering && IsDeviceValid())
            Call(hooks.updateAllSkinnedMeshes);
    }
    Call(hooks.deliverQueuedMessages);
    GetUpdateManager().Update();
    if (performRendering && IsDeviceValid())
        if (IAudio* audio = GetIAudio())
            audio->UpdateVideoTextures();
    gCallbacks.Call(18);
    gCallbacks.Call(19);
    gCallbacks.Call(14);
    gCallbacks.Call(15);

    if (performRendering)
    {
        // The present step zeroes the record, so the rendering time is added before it.
        uint64_t start = GetAbsoluteTime();
        if (!batchMode)
            RenderStep();
        UpdateDelayedCalls(kEndOfFrame, false);
        gFrameStats.rendering += GetAbsoluteTime() - start;
        if (!batchMode)
        {
            Call(hooks.endFrame);
            PresentStep();
        }
    }

    Call(hooks.releaseFrameObjects);
    Call(hooks.applyPendingScreenChanges);
    Call(hooks.inputNewFrame);
    Call(hooks.clearGUIEvents);
    ++gFrameCounter;
    Call(hooks.releaseQueuedShaders);
    if (!endOfFrameFlag && hooks.getInputEndOfFrameFlag != nullptr && hooks.getInputEndOfFrameFlag())
        Call(hooks.resetInputAxes);
    GetMemoryManager().FrameMaintenance(false);
    Call(hooks.deliverPendingScriptCall);
    Call(hooks.resetFrameStats);
    return true;
}
