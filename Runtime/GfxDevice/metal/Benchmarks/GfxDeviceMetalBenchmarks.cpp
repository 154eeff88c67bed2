/*
 * Times an immediate-mode quad drawn through GfxDeviceMetal with call recording switched on. A
 * process-wide fixture supplies the shell, the device and 256x256 colour and depth surfaces, and
 * keeps a frame open for the benchmark to draw into. The timed loop closes that frame at
 * intervals, which commits its command buffer, clears the recorded calls and opens the next frame.
 * After the loop the last frame is closed and outstanding completions are drained before
 * validation errors are read.
 */
#include <benchmark/benchmark.h>

#include <cstring>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Platform/Metal/MetalRecording.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GfxMetalModule.h"
#include "Runtime/GfxDevice/metal/MetalShellEntries.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"

// One draw call of a quad through the Metal device's immediate mode and the recording layer (each call
// recorded as a line), to set beside the OpenGL ES 3 device's draw through the GL call trace
// (GfxDeviceGLES30Benchmarks.cpp, BM_DeviceImmediateQuadTraced).

namespace
{
class BenchmarkShell : public IShell
{
public:
    std::shared_ptr<MTLDevice> GetMetalDevice() override { return device; }
    const NSBundle* GetMetalBundle() override { return &MTLFrameworkBundle(); }
    std::shared_ptr<MTLCommandQueue> GetMainDisplayMetalCommandQueue() override { return queue; }
    void InitMainDisplayRendering(int& width, int& height) override { width = height = 256; }

    // Declared ahead of queue because members initialise in declaration order and the queue is
    // made from this device.
    MTLRef<MTLDevice> device = MTLCreateSystemDefaultDevice();
    MTLRef<MTLCommandQueue> queue = device->newCommandQueue();
};

struct MetalBench
{
    BenchmarkShell shell;
    GfxDeviceMetal* device = nullptr;
    void* color = nullptr;
    void* depth = nullptr;
    uint32_t frame = 0;

    // The shell and the surface size are registered before the device is created, and recording
    // starts only after both surfaces exist. The constructor leaves frame 1 open, so a caller may
    // draw at once.
    MetalBench()
    {
        EnsureEngineMemoryInitialized();
        static const EngineModule* const kModules[] = {&kGfxDeviceModule, &kGfxMetalModule};
        if (!AreEngineModulesStarted())
            StartEngineModules(kModules, 2);
        SetIShell(&shell);
        SetGfxSurfaceSize(256, 256);
        LogCapture quiet;
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
        SetGfxDevice(device);
        auto texture = [&](MTLPixelFormat format) {
            auto d = MTLNew<MTLTextureDescriptor>(MTLFrameworkBundle().classNamed("MTLTextureDescriptor"));
            d->setPixelFormat(format), d->setWidth(256), d->setHeight(256);
            return shell.device->newTextureWithDescriptor(d);
        };
        const int description[4] = {256, 256, 1, 1};
        color = ZanthCreateMetalColorSurface(nullptr, texture(MTLPixelFormatBGRA8Unorm), nullptr, description);
        depth = ZanthCreateMetalDepthSurface(nullptr, texture(MTLPixelFormatDepth32Float),
                                             texture(MTLPixelFormatStencil8), description);
        MetalSetRecording(*shell.device, true);
        StartFrame();
    }
    void StartFrame() { ZanthPrepareMetalFrame(color, depth, ++frame); }
    // The shell's teardown, and the next frame.
    void EndFrame()
    {
        device->PresentFrame();
        MTLRef<MTLCommandBuffer> buffer = ZanthTeardownMetalFrame();
        // Copied before StartFrame increments the counter, so the handler, which can run later,
        // reports the frame that was committed. Metal requires the handler to be added before
        // commit.
        const uint32_t id = frame;
        if (buffer)
        {
            buffer->addCompletedHandler([id](MTLCommandBuffer&) { ZanthMetalFrameCompleted(id); });
            buffer->commit();
        }
        MetalClearRecordedCalls(*shell.device);
        StartFrame();
    }
};

MetalBench& Bench()
{
    // Allocated once and never deleted, so the shell pointer given to SetIShell stays valid until
    // the process ends.
    static MetalBench* bench = new MetalBench();
    return *bench;
}

void BM_MetalDeviceImmediateQuadRecorded(benchmark::State& state)
{
    MetalBench& bench = Bench();
    GfxDeviceMetal& device = *bench.device;
    // The library may call this function several times on the same device, so each run begins by
    // invalidating its state.
    device.InvalidateState();
    TextureCombinersHandle none = device.CreateTextureCombiners(0, nullptr, nullptr, false, false);
    device.SetTextureCombinersThreadable(none, nullptr, nullptr);
    // An 8x8-pixel square of a 256x256 target, as the OpenGL ES benchmark draws.
    const float size = 8.0f / 128.0f;
    // Clip space spans 2 units over 256 pixels, so a pixel is 1/128 and 8 pixels are 0.0625: the
    // square runs from -1 to -0.9375 on both axes.
    const float corners[4][2] = {{-1, -1}, {-1, -1 + size}, {-1 + size, -1 + size}, {-1 + size, -1}};
    int draws = 0;
    for (auto _ : state)
    {
        // Each 64th draw ends a frame as a present would.
        if (++draws % 64 == 0)
            bench.EndFrame();
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateColor(1, 0.5f, 0.25f, 1);
        for (const auto& corner : corners)
            device.ImmediateVertex(corner[0], corner[1], 0);
        device.ImmediateEnd();
    }
    bench.EndFrame();
    MetalDrainCompletions(*bench.shell.device);
    if (!MetalValidationErrors(*bench.shell.device).empty())
        state.SkipWithError(MetalValidationErrors(*bench.shell.device).front().c_str());
    device.DeleteTextureCombiners(none);
    state.counters["draws"] = benchmark::Counter(double(MetalDrawCount(*bench.shell.device)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MetalDeviceImmediateQuadRecorded);
} // namespace
