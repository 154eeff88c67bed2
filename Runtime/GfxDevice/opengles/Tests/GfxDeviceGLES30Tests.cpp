/*
 * Creates an OpenGL ES 3 device under a log capture and checks the banner, the renderer it reports
 * and the capabilities its creation leaves in the globals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
TEST(GLES30DeviceCreation, LogsTheBannerWithTheDriverStrings)
{
    ASSERT_TRUE(EnsureTestGLContext());
    // The device of this binary is made once; a second one shows its creation here.
    LogCapture log;
    GfxDevice* device = CreateGfxDeviceGLES30();
    ASSERT_NE(device, nullptr);
    const std::string console = log.Console();
    EXPECT_NE(console.find("Creating OpenGL ES 3.0 graphics device\n"), std::string::npos);
    // The expected text is built from the live driver's own answer, so the test holds on any
    // driver. The query needs the context made current at the top.
    EXPECT_NE(console.find(std::string("Renderer: ") + reinterpret_cast<const char*>(gGL.glGetString(GL_RENDERER))),
              std::string::npos);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES30);
    // Read from the global table, so it has to be checked after the creation above has filled it.
    EXPECT_EQ(gGraphicsCaps.shaderCaps, 30);
    EXPECT_EQ(int(device->GetDefaultHDRRTFormat()), 2);
    delete device;
    // The shared device is asked for again once the second one is gone, so later tests find it
    // usable.
    ASSERT_NE(EnsureGLES30Device(), nullptr);
}

} // namespace
