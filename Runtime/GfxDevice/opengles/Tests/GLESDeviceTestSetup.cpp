/*
 * Creates the OpenGL ES 3 device on first use and brings it to a known state before each test.
 * SetUp leaves identity matrices and a cleared target, so the two drawing helpers can cover the
 * viewport with corners from -1 to 1.
 */
#include "Runtime/GfxDevice/opengles/Tests/GLESDeviceTestSetup.h"

#include "Runtime/Foundation/Testing/LogCapture.h"
#include "Runtime/Foundation/Utilities/EngineModules.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxGLESModule.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestContext.h"

GfxDeviceGLES30* EnsureGLES30Device()
{
    // Runs once per process. A failure is remembered too: later calls return null without trying
    // again.
    static GfxDeviceGLES30* device = [] {
        if (!EnsureTestGLContext())
            return static_cast<GfxDeviceGLES30*>(nullptr);
        // The device's own tests start the two modules; a higher test environment lists them itself.
        static const EngineModule* const kModules[] = {&kGfxDeviceModule, &kGfxGLESModule};
        if (!AreEngineModulesStarted())
            StartEngineModules(kModules, 2);
        // Must come before InitializeGfxDevice, which takes no argument, and is what the unchecked
        // cast below relies on.
        SetSelectedRenderingAPI(3);
        LogCapture quiet;
        if (!InitializeGfxDevice())
            return static_cast<GfxDeviceGLES30*>(nullptr);
        return static_cast<GfxDeviceGLES30*>(&GetGfxDevice());
    }();
    return device;
}

void GLES30DeviceTest::SetUp()
{
    device = EnsureGLES30Device();
    ASSERT_NE(device, nullptr);
    // Comes first, so the settings below are not skipped as equal to what an earlier test left.
    device->InvalidateState();
    device->SetGlslProgram(nullptr, nullptr, nullptr);
    device->SetViewport(0, 0, kTestWidth, kTestHeight);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->SetProjectionMatrix(identity);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);
    device->DisableFog();
    // The quad helper winds clockwise and the triangle helper counter-clockwise, so with culling
    // on one of them would vanish.
    GfxRasterState noCulling;
    noCulling.cullMode = kCullOff;
    device->SetRasterState(device->CreateRasterState(noCulling));
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
}

// Sets no colour, so the caller's current one applies. Texture coordinates precede the vertex that
// takes them.
void DrawFullScreenQuad(GfxDeviceGLES30& device, float z)
{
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

void DrawFullScreenTriangles(GfxDeviceGLES30& device, float z)
{
    device.ImmediateBegin(kPrimitiveTriangles);
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners)
        device.ImmediateVertex(corner[0], corner[1], z);
    device.ImmediateEnd();
}
