/*
 * Measures the cost of drawing one small quad along four routes through the graphics device layer.
 * The direct and threaded runs each build a WorkerBench, the client run creates and deletes its
 * own device, and the recorded run needs no device at all. Each loop counts its draws and
 * periodically finishes or resets, so pending work stays bounded however many iterations the
 * library picks. That periodic work is inside the timed loop, so its cost is spread over the
 * draws.
 */
#include <benchmark/benchmark.h>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"

// One immediate-mode quad: called on the device directly, recorded as commands (the main thread's cost of
// a threaded draw), and sent through the ring to the render thread that draws it.

namespace
{
// A worker with its own OpenGL ES 3 device for one benchmark run: threaded, its render thread holds the
// context until the run ends and the context comes back to this thread.
struct WorkerBench
{
    CommandStreamBuffer queue;
    GfxDeviceWorker* worker = nullptr;

    // A failed startup leaves worker null, so callers must test it before using the device or
    // calling Finish.
    explicit WorkerBench(bool threaded)
    {
        EnsureEngineMemoryInitialized();
        static const EngineModule* const kModules[] = {&kGfxDeviceModule, &kGfxOpenGLESModule};
        // Module startup outlives a single run, so later benchmarks in the same process skip it.
        if (!AreEngineModulesStarted())
            StartEngineModules(kModules, 2);
        SetGfxSurfaceSize(256, 256);
        queue.Create(CommandStreamBuffer::kModeThreaded, kGfxDefaultQueueSize);
        worker = new GfxDeviceWorker(GfxDeviceWorker::kMaxCallDepth, &queue);
        LogCapture quiet;
        if (!worker->Startup(kGfxRendererOpenGLES30, threaded))
        {
            delete worker;
            worker = nullptr;
        }
    }
    ~WorkerBench()
    {
        if (worker == nullptr)
            return;
        if (worker->IsThreaded())
        {
            // The render thread has to be told to quit, and the command submitted, before the
            // wait; otherwise the wait would have nothing to answer it. Only after the reply is
            // the worker deleted, while the queue it points to still exists.
            WriteGfxCommand(queue, kGfxCmd_Quit);
            queue.WriteSubmitData();
            worker->WaitForReply();
        }
        delete worker;
    }
    void Finish()
    {
        WriteGfxCommand(queue, kGfxCmd_FinishRendering);
        queue.WriteSubmitData();
        worker->WaitForReply();
    }
};

const float kCorners[4][3] = {{-1, -1, 0}, {-1, -0.9f, 0}, {-0.9f, -0.9f, 0}, {-0.9f, -1, 0}};

// Writes Begin with its primitive type, four Vertex commands with three floats each, then End.
// Nothing is submitted here; the caller chooses the batch size.
void WriteQuad(CommandStreamBuffer& stream)
{
    WriteGfxCommand(stream, kGfxCmd_ImmediateBegin);
    WriteGfxValue<int32_t>(stream, kPrimitiveQuads);
    for (const auto& corner : kCorners)
    {
        WriteGfxCommand(stream, kGfxCmd_ImmediateVertex);
        WriteGfxValue(stream, GfxFloats<3>{{corner[0], corner[1], corner[2]}});
    }
    WriteGfxCommand(stream, kGfxCmd_ImmediateEnd);
}

void BM_ImmediateQuadDirect(benchmark::State& state)
{
    WorkerBench bench(false);
    if (!bench.worker)
        return state.SkipWithError("no OpenGL ES 3 device");
    GfxDevice& device = *bench.worker->GetDevice();
    int draws = 0;
    for (auto _ : state)
    {
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& corner : kCorners)
            device.ImmediateVertex(corner[0], corner[1], corner[2]);
        device.ImmediateEnd();
        if (++draws % 256 == 0)
            device.FinishRendering();
    }
    // Covers the remainder: after 300 iterations, 44 draws follow the last finish at 256.
    device.FinishRendering();
}

void BM_ImmediateQuadRecorded(benchmark::State& state)
{
    CommandStreamBuffer list;
    list.Create(CommandStreamBuffer::kModeGrowable, 1 << 20);
    int draws = 0;
    for (auto _ : state)
    {
        WriteQuad(list);
        // Keeps the list from growing with the iteration count. Values alone take 4 + 4 * 12 = 52
        // bytes a quad, so 4096 quads hold 212992 bytes plus their command codes.
        if (++draws % 4096 == 0)
            list.ResetGrowable();
    }
}

void BM_ImmediateQuadThreaded(benchmark::State& state)
{
    WorkerBench bench(true);
    if (!bench.worker)
        return state.SkipWithError("no OpenGL ES 3 device");
    int draws = 0;
    for (auto _ : state)
    {
        WriteQuad(bench.queue);
        // Submitting every 64 quads spreads the hand-over cost. As 256 is a multiple of 64, the
        // fourth batch is already submitted when Finish waits.
        if (++draws % 64 == 0)
            bench.queue.WriteSubmitData();
        if (draws % 256 == 0)
            bench.Finish();
    }
    // Also submits a partial batch: after 100 iterations, 36 quads are still unsubmitted.
    bench.Finish();
}

// The same quad called on the threaded client: what the main thread pays for a draw through the interface.
void BM_ImmediateQuadThroughTheClient(benchmark::State& state)
{
    EnsureEngineMemoryInitialized();
    static const EngineModule* const kModules[] = {&kGfxDeviceModule, &kGfxOpenGLESModule};
    if (!AreEngineModulesStarted())
        StartEngineModules(kModules, 2);
    SetGfxSurfaceSize(256, 256);
    GfxDevice* client = nullptr;
    {
        // The inner scope ends the capture before the timed loop starts.
        LogCapture quiet;
        client = CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxCreateThreaded);
    }
    if (client == nullptr)
        return state.SkipWithError("no OpenGL ES 3 device");
    int draws = 0;
    for (auto _ : state)
    {
        client->ImmediateBegin(kPrimitiveQuads);
        for (const auto& corner : kCorners)
            client->ImmediateVertex(corner[0], corner[1], corner[2]);
        client->ImmediateEnd();
        if (++draws % 256 == 0)
            client->FinishRendering();
    }
    client->FinishRendering();
    delete client;
}

// Wall-clock time is used where a device is involved, since the calling thread's CPU time would
// miss time spent waiting for another thread. Recording stays on one thread, so it keeps the
// default CPU time.
BENCHMARK(BM_ImmediateQuadDirect)->UseRealTime();
BENCHMARK(BM_ImmediateQuadThroughTheClient)->UseRealTime();
BENCHMARK(BM_ImmediateQuadRecorded);
BENCHMARK(BM_ImmediateQuadThreaded)->UseRealTime();
} // namespace
