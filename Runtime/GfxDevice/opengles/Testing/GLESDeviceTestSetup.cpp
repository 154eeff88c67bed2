/*
 * Gives tests an OpenGL ES 3 and an OpenGL ES 2 device that live side by side on one context. Each
 * device is made once, and a copy of the global capability and extension records is kept for it.
 * Switching devices copies the matching records back into the globals, so the current device and
 * the globals have to change together through UseGLESTestDevice. The fixtures do that before a
 * test and then bring the device to a known drawing state.
 */
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

namespace
{
// What each device's detection filled: the two devices share one context but not one record.
struct DetectedGLESTestState
{
    GraphicsCaps caps;
    GLExtensionEntryPoints extensions;
    void Save()
    {
        caps = gGraphicsCaps;
        extensions = gGLExtensions;
    }
    void Restore() const
    {
        gGraphicsCaps = caps;
        gGLExtensions = extensions;
    }
};
DetectedGLESTestState gGLES30TestState;
DetectedGLESTestState gGLES20TestState;
} // namespace

GfxDeviceGLES30* EnsureGLES30Device()
{
    // The initializer runs once, so a failure is remembered as null and not tried again.
    static GfxDeviceGLES30* device = [] {
        if (!EnsureTestGLContext())
            return static_cast<GfxDeviceGLES30*>(nullptr);
        // The device's own tests start the two modules; a higher test environment lists them itself.
        static const EngineModule* const kModules[] = {&kGfxDeviceModule, &kGfxOpenGLESModule};
        if (!AreEngineModulesStarted())
            StartEngineModules(kModules, 2);
        // Selected before the device is made, because the cast at the end relies on getting an
        // OpenGL ES 3 device.
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        LogCapture quiet;
        if (!InitializeGfxDevice())
            return static_cast<GfxDeviceGLES30*>(nullptr);
        gGLES30TestState.Save();
        return static_cast<GfxDeviceGLES30*>(&GetGfxDevice());
    }();
    return device;
}

GfxDeviceGLES20* EnsureGLES20Device()
{
    static GfxDeviceGLES20* device = [] {
        if (!EnsureGLES30Device())
            return static_cast<GfxDeviceGLES20*>(nullptr);
        LogCapture quiet;
        auto* made = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
        // Creating the device has just overwritten the globals, so they are saved for OpenGL ES 2
        // first and then put back for OpenGL ES 3. In the other order the OpenGL ES 2 copy would
        // hold the wrong records.
        gGLES20TestState.Save();
        gGLES30TestState.Restore();
        return made;
    }();
    return device;
}

GfxDeviceGLES* UseGLESTestDevice(int api)
{
    GfxDeviceGLES* device = nullptr;
    // Any value other than 2 selects the OpenGL ES 3 device.
    if (api == 2)
    {
        device = EnsureGLES20Device();
        if (device)
            gGLES20TestState.Restore();
    }
    else
    {
        device = EnsureGLES30Device();
        if (device)
            gGLES30TestState.Restore();
    }
    if (!device)
        return nullptr;
    SetGfxDevice(device);
    // The devices share one context, so bindings left by the other one are still in force and are
    // reset here.
    gGL.glBindVertexArray(0);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
    return device;
}

void PrepareGLESTestDevice(GfxDeviceGLES& device)
{
    // UseGLESTestDevice has just changed bindings with direct GL calls, so the device's idea of
    // the state is dropped before anything is set through it.
    device.InvalidateState();
    device.SetGlslProgram(nullptr, nullptr, nullptr);
    device.SetViewport(0, 0, kTestWidth, kTestHeight);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    device.DisableFog();
    GfxRasterState noCulling;
    noCulling.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(noCulling));
    // Whatever an earlier test left in GL: opaque writes.
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
}

void GLES30DeviceTest::SetUp()
{
    device = static_cast<GfxDeviceGLES30*>(UseGLESTestDevice(3));
    // A fatal failure leaves SetUp here, so a null device is not prepared and the test body does
    // not run.
    ASSERT_NE(device, nullptr);
    PrepareGLESTestDevice(*device);
}

void GLES20DeviceTest::SetUp()
{
    device = static_cast<GfxDeviceGLES20*>(UseGLESTestDevice(2));
    ASSERT_NE(device, nullptr);
    PrepareGLESTestDevice(*device);
}

void GLES20DeviceTest::TearDown()
{
    UseGLESTestDevice(3);
}

void DrawFullScreenQuad(GfxDeviceGLES& device, float z)
{
    // The corners run clockwise with y up, and each texture coordinate is set before the vertex it
    // belongs to: (-1, -1) gets (0, 0) and (1, 1) gets (1, 1).
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateTexCoordAll(0, 0, 0);
    device.ImmediateVertex(-1, -1, z);
    device.ImmediateTexCoordAll(0, 1, 0);
    device.ImmediateVertex(-1, 1, z);
    device.ImmediateTexCoordAll(1, 1, 0);
    device.ImmediateVertex(1, 1, z);
    device.ImmediateTexCoordAll(1, 0, 0);
    device.ImmediateVertex(1, -1, z);
    device.ImmediateEnd();
}

void DrawFullScreenTriangles(GfxDeviceGLES& device, float z)
{
    device.ImmediateBegin(kPrimitiveTriangles);
    // Both triangles run counter-clockwise, opposite to DrawFullScreenQuad, which matters once a
    // test turns culling on. No texture coordinates are set.
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners)
        device.ImmediateVertex(corner[0], corner[1], z);
    device.ImmediateEnd();
}
