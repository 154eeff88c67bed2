/*
 * Provides the fixture that runs Metal device tests against the host's Metal device through a
 * shell standing in for the platform layer. Setup installs the shell, creates a device over it and
 * clears what creation left behind. A test then pairs PrepareFrame with CommitFrame, and teardown
 * waits for outstanding work before checking validation errors and deleting the device.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/metal/Tests/MetalDeviceTestSetup.h"

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/metal/GfxMetalModule.h"
#include "Runtime/GfxDevice/metal/MetalShellEntries.h"

// The header declares device before queue, so the queue can be made from it here.
MetalTestShell::MetalTestShell() : device(MTLCreateSystemDefaultDevice()), queue(device->newCommandQueue()) {}

void MetalDeviceTest::SetUp()
{
    static const EngineModule* const kModules[] = {&kGfxDeviceModule, &kGfxMetalModule};
    if (!AreEngineModulesStarted())
        StartEngineModules(kModules, 2);
    SetIShell(&shell);
    SetGfxSurfaceSize(MetalTestShell::kWidth, MetalTestShell::kHeight);
    {
        LogCapture quiet;
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
    }
    // A fatal failure here skips the test body, but gtest still runs TearDown, hence its null
    // check on device.
    ASSERT_NE(device, nullptr);
    SetGfxDevice(device);
    MetalDrainCompletions(*shell.device);
    MetalClearValidationErrors(*shell.device);
    MetalClearRecordedCalls(*shell.device);
}

void MetalDeviceTest::TearDown()
{
    MetalDrainCompletions(*shell.device);
    MetalHoldCompletions(*shell.device, false);
    MetalSetRecording(*shell.device, false);
    // The streamed front() is evaluated only when the expectation fails, so an empty list is not
    // read.
    EXPECT_TRUE(MetalValidationErrors(*shell.device).empty()) << MetalValidationErrors(*shell.device).front();
    if (device)
    {
        device->DestroyShellSurface(backColor);
        device->DestroyShellSurface(backDepth);
    }
    SetGfxDevice(nullptr);
    delete device;
    SetIShell(nullptr);
}

void MetalDeviceTest::PrepareFrame()
{
    auto texture = [&](MTLPixelFormat format) {
        auto d = MTLNew<MTLTextureDescriptor>(MTLFrameworkBundle().classNamed("MTLTextureDescriptor"));
        d->setPixelFormat(format), d->setWidth(MetalTestShell::kWidth), d->setHeight(MetalTestShell::kHeight);
        return shell.device->newTextureWithDescriptor(d);
    };
    // The surfaces are wrapped once per test; later frames reuse them under a new id.
    if (!backColor)
    {
        backColor = device->WrapSurfaceTextures(nullptr, true, texture(MTLPixelFormatBGRA8Unorm), nullptr,
                                                MetalTestShell::kWidth, MetalTestShell::kHeight, 1);
        backDepth = device->WrapSurfaceTextures(nullptr, false, texture(MTLPixelFormatDepth32Float),
                                                texture(MTLPixelFormatStencil8), MetalTestShell::kWidth,
                                                MetalTestShell::kHeight, 1);
    }
    ZanthPrepareMetalFrame(backColor, backDepth, ++frameID);
}

void MetalDeviceTest::CommitFrame()
{
    MTLRef<MTLCommandBuffer> buffer = ZanthTeardownMetalFrame();
    if (!buffer)
        return;
    // The id is captured by value because frameID may advance before the handler runs, and Metal
    // requires handlers to be added before commit.
    const uint32_t id = frameID;
    buffer->addCompletedHandler([id](MTLCommandBuffer&) { ZanthMetalFrameCompleted(id); });
    buffer->commit();
}
