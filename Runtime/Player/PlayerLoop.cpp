#include "Runtime/Player/PlayerLoop.h"

#include <cmath>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Threads/SystemTime.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Foundation/Utilities/FrameCosts.h"

namespace
{
bool gInPlayerLoop = false;
int gFrameCounter = 0;
PlayerFrameStats gFrameStats;
PlayerFrameStats gLastPresentedFrameStats;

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
bool IsDeviceValid() { return HasGfxDevice() && GetIGfxDevice().IsValidState(); }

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

// Nothing is drawn into an invalid device, so the device-bound phases wait for a valid one.
bool RendersOnValidDevice(bool performRendering) { return performRendering && IsDeviceValid(); }

// The frame's start: procedural materials, the cursor, the clocks, streaming and preloading, and the
// events of input and the platform layer.
void BeginFrameStep(bool batchMode, bool performRendering, TimeManager* time)
{
    RunFramePhase(FramePhase::kProceduralMaterials);
    if (!batchMode)
        RunFramePhase(FramePhase::kCursorInWindow);
    if (time != nullptr)
        time->Update();
    RunFramePhase(FramePhase::kStreamingUpdate);
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloading();
    if (performRendering)
        RunFramePhase(FramePhase::kVisibilityChanges);
    RunFramePhase(FramePhase::kRenderBufferCollection);
    RunFramePhase(FramePhase::kTextLayoutCleanup);
    RunFramePhase(FramePhase::kCanvasUpdate);
    RunFramePhase(FramePhase::kInput);
    UpdateDelayedCalls(kRunStartupFrame, true);
    if (time != nullptr && std::fabs(time->GetTimeScale()) < 0.000001f)
        RunFramePhase(FramePhase::kStillPhysics);
    RunFramePhase(FramePhase::kPlatformEvents);
}

void FixedStep()
{
    RunFramePhase(FramePhase::kFixedAudio);
    {
        TimedScope scope(gFrameStats.fixedBehaviours);
        GetFixedBehaviourManager().Update();
    }
    {
        TimedScope scope(gFrameStats.animators);
        RunFramePhase(FramePhase::kFixedAnimatorsFirstPass);
        RunFramePhase(FramePhase::kFixedLegacyAnimation);
    }
    {
        TimedScope scope(gFrameStats.fixedPhysics);
        RunFramePhase(FramePhase::kFixedPhysics);
        RunFramePhase(FramePhase::kFixedPhysics2D);
    }
    RunFramePhase(FramePhase::kFixedAnimatorsSecondPass);
    UpdateDelayedCalls(kRunFixedFrameRate, true);
}

// As many fixed steps as fit between the fixed clock and the frame clock, then the interpolation.
void FixedSteps(TimeManager* time)
{
    int step = 0;
    while (time != nullptr && time->StepFixedTime())
    {
        if (step == 0)
            RunFramePhase(FramePhase::kBeforeFixedSteps);
        FixedStep();
        ++step;
    }
    gFrameStats.fixedSteps = step;
    RunFramePhase(FramePhase::kPhysicsInterpolation);
    RunFramePhase(FramePhase::kPhysics2DWriteBack);
}

// The GUI's events, Update, the animators, LateUpdate and the work that follows it up to the canvases
// that are about to render.
void UpdateStep(bool performRendering)
{
    RunFramePhase(FramePhase::kGUIEvents);
    // Not a phase: the GUI is told whether it used the mouse, and only when the build asks for the
    // mouse events.
    BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && build->usesOnMouseEvents)
        GetIGUI().SendMouseEvents(GetIGUI().MouseUsed());
    RunFramePhase(FramePhase::kNavigation);
    {
        TimedScope scope(gFrameStats.behaviours);
        GetBehaviourManager().Update();
    }
    UpdateDelayedCalls(kRunDynamicFrameRate, true);
    {
        TimedScope scope(gFrameStats.animators);
        RunFramePhase(FramePhase::kAnimatorsFirstPass);
        RunFramePhase(FramePhase::kLegacyAnimation);
        RunFramePhase(FramePhase::kAnimatorsSecondPass);
    }
    RunFramePhase(FramePhase::kNetworkManager);
    RunFramePhase(FramePhase::kMasterServer);
    RunFramePhase(FramePhase::kParticlesBegin);
    {
        TimedScope scope(gFrameStats.behaviours);
        GetLateBehaviourManager().Update();
    }
    UpdateDelayedCalls(kRunDynamicFrameRate, true);
    RunFramePhase(FramePhase::kAudio);
    RunFramePhase(FramePhase::kParticleEmitters);
    if (RendersOnValidDevice(performRendering))
        RunFramePhase(FramePhase::kCloth);
    RunFramePhase(FramePhase::kParticlesEnd);
    RunFramePhase(FramePhase::kParticlesFinish);
    RunFramePhase(FramePhase::kRenderersFinish);
    {
        TimedScope scope(gFrameStats.skinning);
        if (RendersOnValidDevice(performRendering))
            RunFramePhase(FramePhase::kSkinning);
    }
    RunFramePhase(FramePhase::kQueuedMessages);
    GetUpdateManager().Update();
    if (RendersOnValidDevice(performRendering))
        RunFramePhase(FramePhase::kVideoTextures);
    RunFramePhase(FramePhase::kCameraCanvasesUpdate);
    {
        FrameCostScope cost(FrameCost::kCanvasLayout);
        RunFramePhase(FramePhase::kWillRenderCanvases);
    }
    RunFramePhase(FramePhase::kWorldSpaceCanvases);
    RunFramePhase(FramePhase::kCameraSpaceCanvases);
}

// Begins the device frame (recovering a lost device if it can) and renders the cameras, the overlay
// canvases and the GUI.
void RenderStep()
{
    IGfxDevice& device = GetIGfxDevice();
    for (;;)
    {
        if (!device.IsInsideFrame())
            device.BeginFrame();
        if (IsDeviceValid())
            break;
        if (!device.HandleInvalidState())
        {
            ZANTH_LOG_INFO("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }
    RunFramePhase(FramePhase::kOffscreenCameras);
    RunFramePhase(FramePhase::kCameras);
    RunFramePhase(FramePhase::kOverlayCanvases);
    RunFramePhase(FramePhase::kGUIRepaint);
}

// Renders, runs the end-of-frame delayed calls and presents; batch mode keeps only the delayed calls.
void RenderAndPresentStep(bool batchMode)
{
    // The present step zeroes the record, so the rendering time is added before it.
    uint64_t start = GetAbsoluteTime();
    if (!batchMode)
        RenderStep();
    UpdateDelayedCalls(kEndOfFrame, false);
    gFrameStats.rendering += GetAbsoluteTime() - start;
    if (batchMode)
        return;
    // The device frame is the loop's own bracket around the render phases (begun in RenderStep), not a
    // module's work: it ends and presents only in a rendering frame outside batch mode, timed here.
    const uint64_t presentStart = GetAbsoluteTime();
    GetIGfxDevice().EndFrame();
    GetIGfxDevice().PresentFrame();
    gFrameStats.presenting += GetAbsoluteTime() - presentStart;
    gLastPresentedFrameStats = gFrameStats;
    gFrameStats = PlayerFrameStats{};
}

// What follows the frame's rendering: frame objects and screen changes, input's and the GUI's next
// frame, shader release, the axes reset the input manager asked for, memory upkeep and a pending
// script call.
void EndFrameStep(bool endOfFrameFlag)
{
    RunFramePhase(FramePhase::kReleaseFrameObjects);
    RunFramePhase(FramePhase::kScreenChanges);
    RunFramePhase(FramePhase::kInputNewFrame);
    RunFramePhase(FramePhase::kGUIEventsClear);
    ++gFrameCounter;
    RunFramePhase(FramePhase::kShaderRelease);
    // Not a phase: the axes go back only when the input manager raised its flag during this frame (the
    // loop read it before the update).
    if (!endOfFrameFlag && GetIInput().GetEndOfFrameFlag())
        GetIInput().ResetInputAxes();
    GetMemoryManager().FrameMaintenance(false);
    RunFramePhase(FramePhase::kPendingScriptCall);
    RunFramePhase(FramePhase::kDeviceFrameStats);
}

// Clears the recursion guard on every way out.
struct LoopGuard
{
    ~LoopGuard() { gInPlayerLoop = false; }
};
} // namespace

PlayerFrameStats& GetPlayerFrameStats() { return gFrameStats; }
const PlayerFrameStats& GetLastPresentedFrameStats() { return gLastPresentedFrameStats; }
int GetPlayerLoopFrameCounter() { return gFrameCounter; }

bool PlayerLoop(bool batchMode, bool performRendering)
{
    if (gInPlayerLoop)
    {
        ZANTH_LOG_ERROR("PlayerLoop called recursively!");
        return true;
    }
    gInPlayerLoop = true;
    LoopGuard guard;

    // The interfaces are asked for at each use: a module may install or remove its own during the frame.
    if (HasGfxDevice() && !GetIGfxDevice().IsValidState())
    {
        if (!GetIGfxDevice().HandleInvalidState())
        {
            ZANTH_LOG_INFO("Skipped frame because GfxDevice is in invalid state (device lost)");
            return false;
        }
    }

    TimeManager* time = GetTimeManagerPtr();
    BeginFrameStep(batchMode, performRendering, time);
    FixedSteps(time);
    bool endOfFrameFlag = GetIInput().GetEndOfFrameFlag();
    UpdateStep(performRendering);
    if (performRendering)
        RenderAndPresentStep(batchMode);
    EndFrameStep(endOfFrameFlag);
    return true;
}
