#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "Foundation/Testing/BenchmarkRun.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"

// Headless frames of the sample through the shell (run loop, display link on the virtual clock, the
// display surface and its present) against the engine's PlayerLoop in a plain loop presenting to a bare
// frame buffer (goal: the shell within 1.1x); the shell's frames again on the OpenGL ES 2 device. Each iteration is one run of the player as a child
// process; its own frame time is the time reported.
namespace
{
const int kFrames = BenchmarkAmount(300, 30);

struct SampleData
{
    TemporaryFolder folder;
    std::string data;
    bool built = false;
    SampleData()
    {
        data = folder.Path("Data");
        built = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + data).exitCode == 0;
    }
};

SampleData& Sample()
{
    static SampleData sample;
    return sample;
}

// The mean frame time the run printed, in milliseconds; negative when it did not run.
double FrameMilliseconds(const std::string& command)
{
    ChildRun run = RunCommand(command);
    const size_t at = run.output.find("Frame time: ");
    if (run.exitCode != 0 || at == std::string::npos)
        return -1;
    return std::atof(run.output.c_str() + at + 12);
}

void RunFrames(benchmark::State& state, const std::string& command)
{
    if (!Sample().built)
    {
        state.SkipWithError("the sample data could not be built");
        return;
    }
    for (auto _ : state)
    {
        const double ms = FrameMilliseconds(command);
        if (ms < 0)
        {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void ShellFrames(benchmark::State& state)
{
    RunFrames(state, "env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 " + std::string(ZANTH_CORLITH) + " " + Sample().data +
                         " -userdata " + Sample().folder.Path("user") + " -batchmode -width 160 -height 120" +
                         " -captureFramerate 30 -frames " + std::to_string(kFrames));
}
BENCHMARK(ShellFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));

// The same frames through the OpenGL ES 2 device (goal: within 1.2x of ShellFrames, the OpenGL ES 3 device).
void ShellFramesOpenGLES2(benchmark::State& state)
{
    RunFrames(state, "env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 " + std::string(ZANTH_CORLITH) + " " + Sample().data +
                         " -userdata " + Sample().folder.Path("user") + " -batchmode -width 160 -height 120" +
                         " -captureFramerate 30 -renderingAPI 2 -frames " + std::to_string(kFrames));
}
BENCHMARK(ShellFramesOpenGLES2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));

void PlainLoopFrames(benchmark::State& state)
{
    RunFrames(state, "env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 " + std::string(ZANTH_PLAINLOOP) + " " + Sample().data +
                         " " + std::to_string(kFrames));
}
BENCHMARK(PlainLoopFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
} // namespace
