/*
 * Start-up registers the makers of the OpenGL ES 3 and ES 2 devices and hands over a builder that
 * forwards to CreateGlslGpuProgramGLES; shutdown withdraws the three in the reverse order.
 */
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

namespace
{
class GlslProgramBuilderGLES : public IGpuProgramBuilder
{
public:
    GpuProgram* Build(const EngineString& text, CreateGpuProgramOutput& output) override
    {
        return CreateGlslGpuProgramGLES(text, output);
    }
};
// Start-up hands out this object's address and shutdown replaces it with null, so it has to stay
// alive for the whole time between them.
GlslProgramBuilderGLES gGlslProgramBuilderGLES;

void StartupGfxGLES()
{
    RegisterGfxDeviceMaker(kGfxRendererOpenGLES30, &CreateGfxDeviceGLES30);
    RegisterGfxDeviceMaker(kGfxRendererOpenGLES20, &CreateGfxDeviceGLES20);
    SetIGlslProgramBuilder(&gGlslProgramBuilderGLES);
}

void ShutdownGfxGLES()
{
    SetIGlslProgramBuilder(nullptr);
    RegisterGfxDeviceMaker(kGfxRendererOpenGLES20, nullptr);
    RegisterGfxDeviceMaker(kGfxRendererOpenGLES30, nullptr);
}
} // namespace

const EngineModule kGfxOpenGLESModule = {.name = "GfxDevice.opengles", .startup = &StartupGfxGLES, .shutdown = &ShutdownGfxGLES};
