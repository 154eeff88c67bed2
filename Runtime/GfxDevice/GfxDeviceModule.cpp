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

const EngineModule kGfxDeviceModule = {
    "GfxDevice", nullptr, nullptr, &StartupGfxDevice, &ShutdownGfxDevice, nullptr, 0,
};
