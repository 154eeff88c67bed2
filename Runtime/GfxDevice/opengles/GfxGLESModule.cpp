/*
 * Registers the OpenGL ES 3 device maker and the GLSL program factory when the module starts, and
 * clears both with null in the reverse order at shutdown, through the callbacks held in
 * kGfxGLESModule.
 */
#include "Runtime/GfxDevice/opengles/GfxGLESModule.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

namespace
{
void StartupGfxGLES()
{
    RegisterGfxDeviceMaker(kGfxRendererOpenGLES30, &CreateGfxDeviceGLES30);
    SetGlslProgramFactory(&CreateGlslGpuProgramGLES);
}

void ShutdownGfxGLES()
{
    SetGlslProgramFactory(nullptr);
    RegisterGfxDeviceMaker(kGfxRendererOpenGLES30, nullptr);
}
} // namespace

const EngineModule kGfxGLESModule = {.name = "GfxGLES", .startup = &StartupGfxGLES, .shutdown = &ShutdownGfxGLES};
