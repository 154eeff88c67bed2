/*
 * Hooks the graphics device into the engine's module list, with a start-up and a shut-down step
 * and one entry of per-frame work.
 */
#include "Runtime/GfxDevice/GfxDeviceModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"

namespace
{
void StartupGfxDevice()
{
    InitShaderSystemGlobals();
}

void ShutdownGfxDevice()
{
    // The shader globals outlive the device, so they still exist while it is torn down.
    DestroyGfxDevice();
    CleanupShaderSystemGlobals();
}

// A device that counts its frames itself (it resets when it presents) is left alone.
void ResetDeviceFrameStats()
{
    // The test for a device comes first because this step may run when none exists.
    if (HasGfxDevice() && !GetGfxDevice().HandlesFrameStatsReset())
        GetGfxDevice().ResetFrameStats();
}

const FrameWork kGfxDeviceFrameWork[] = {{FramePhase::kDeviceFrameStats, &ResetDeviceFrameStats}};
}

const EngineModule kGfxDeviceModule = {.name = "GfxDevice", .startup = &StartupGfxDevice,
                                       .shutdown = &ShutdownGfxDevice, .frameWork = kGfxDeviceFrameWork};
