#include "Runtime/GfxDevice/GfxDeviceModule.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"

namespace
{
void StartupGfxDevice()
{
    InitShaderSystemGlobals();
}

void ShutdownGfxDevice()
{
    DestroyGfxDevice();
    CleanupShaderSystemGlobals();
}
}

const EngineModule kGfxDeviceModule = {.name = "GfxDevice", .startup = &StartupGfxDevice,
                                       .shutdown = &ShutdownGfxDevice};
