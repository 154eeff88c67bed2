/*
 * Plugs the Metal back end into the engine through a module record of two callbacks. Start-up
 * registers the device maker and the program builder, and shut-down clears both registrations
 * before it releases the texture-entry pool.
 */
#include "Runtime/GfxDevice/metal/GfxMetalModule.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

namespace
{
class MetalProgramBuilder : public IGpuProgramBuilder
{
public:
    GpuProgram* Build(const EngineString& text, CreateGpuProgramOutput& output) override
    {
        return CreateGpuProgramMetal(text, &output);
    }
};
// Start-up hands out this object's address, so it has to outlive the registration; as a
// namespace-scope object it does.
MetalProgramBuilder gMetalProgramBuilder;

void StartupGfxMetal()
{
    RegisterGfxDeviceMaker(kGfxRendererMetal, &CreateGfxDeviceMetal);
    SetIMetalProgramBuilder(&gMetalProgramBuilder);
}

void ShutdownGfxMetal()
{
    SetIMetalProgramBuilder(nullptr);
    RegisterGfxDeviceMaker(kGfxRendererMetal, nullptr);
    ReleaseMetalTextureEntryPool();
}
} // namespace

const EngineModule kGfxMetalModule = {.name = "GfxDevice.metal", .startup = &StartupGfxMetal, .shutdown = &ShutdownGfxMetal};
