#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "Foundation/Testing/BenchmarkRun.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"

// Each level of the engine tour headless at 1280 x 720, pinned to two cores, against the sample's two
// levels through the same program in the same run (goal: every level at 60 frames a second, the
// engine's own work under a quarter of the frame). Each iteration is one run of the tour program as a
// child process timing the level's frames from its start; the median frame is the time reported, with
// the 99th percentile, the longest frame and the share of the processor time Mesa's rasteriser threads
// took (the rest, the engine's own work and the driver's, is "engineShare").
namespace
{
struct TourData
{
    TemporaryFolder folder;
    std::string tour;
    std::string sample;
    bool built = false;

    TourData()
    {
        // Each data folder beside its own copy of the program: the built-in resources are read from there.
        auto laidOut = [&](const std::string& app) {
            return RunCommand("mkdir -p " + app + " && (ln " + ZANTH_TOUR + " " + app + "/corlith_tour || cp " + ZANTH_TOUR +
                              " " + app + "/corlith_tour)")
                       .exitCode == 0;
        };
        tour = folder.Path("tour") + "/Data";
        sample = folder.Path("sample") + "/Data";
        built = laidOut(folder.Path("tour")) && laidOut(folder.Path("sample")) &&
                RunCommand(std::string(ZANTH_DATABUILDER) + " --tour " + tour).exitCode == 0 &&
                RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + sample).exitCode == 0;
    }
};

TourData& Data()
{
    static TourData data;
    return data;
}

double Field(const std::string& line, const char* name)
{
    const std::size_t at = line.find(std::string(" ") + name + " ");
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + std::char_traits<char>::length(name) + 2);
}

// The level's frames, as many as it runs before its director moves on.
void RunLevel(benchmark::State& state, const std::string& data, int level, int frames)
{
    if (!Data().built)
    {
        state.SkipWithError("the data could not be built");
        return;
    }
    const std::string program = data.substr(0, data.size() - 4) + "corlith_tour";
    const int counted = BenchmarkAmount(frames, 5);
    double p99 = 0, longest = 0, rasteriser = 0;
    for (auto _ : state)
    {
        const ChildRun run = RunCommand("taskset -c 0,1 env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 " + program + " " + data + " " +
                                        Data().folder.Path("user") + " " + std::to_string(level) + " time " +
                                        std::to_string(counted) + " 1280 720");
        const std::size_t at = run.output.find("time level ");
        if (run.exitCode != 0 || at == std::string::npos)
        {
            state.SkipWithError("the run failed");
            return;
        }
        const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
        state.SetIterationTime(Field(line, "median") / 1000.0);
        p99 = std::max(p99, Field(line, "p99"));
        longest = std::max(longest, Field(line, "longest"));
        rasteriser += Field(line, "rasteriser") / 100.0;
    }
    state.counters["p99Ms"] = p99;
    state.counters["longestMs"] = longest;
    state.counters["mesaShare"] = rasteriser / double(state.iterations());
    state.counters["engineShare"] = 1.0 - rasteriser / double(state.iterations());
}

// The tour's levels run 120 frames; the sample's menu loads the maze after 30.
void TourTerrain(benchmark::State& state) { RunLevel(state, Data().tour, 0, 110); }
void TourCharacter(benchmark::State& state) { RunLevel(state, Data().tour, 1, 110); }
void TourPhysics(benchmark::State& state) { RunLevel(state, Data().tour, 2, 110); }
void TourLegacy(benchmark::State& state) { RunLevel(state, Data().tour, 3, 110); }
void TourProcedural(benchmark::State& state) { RunLevel(state, Data().tour, 4, 110); }
void TourEffects(benchmark::State& state) { RunLevel(state, Data().tour, 5, 110); }
// Played alone: the level is its own host.
void TourNetwork(benchmark::State& state) { RunLevel(state, Data().tour, 6, 110); }
// Forward for its first 60 frames, deferred after.
void TourLights(benchmark::State& state) { RunLevel(state, Data().tour, 7, 110); }
void SampleMenu(benchmark::State& state) { RunLevel(state, Data().sample, 0, 25); }
void SampleMaze(benchmark::State& state) { RunLevel(state, Data().sample, 1, 110); }
BENCHMARK(TourTerrain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
BENCHMARK(TourCharacter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
BENCHMARK(TourPhysics)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
BENCHMARK(TourLegacy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
BENCHMARK(TourProcedural)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
BENCHMARK(TourEffects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
BENCHMARK(TourNetwork)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
BENCHMARK(TourLights)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
BENCHMARK(SampleMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
BENCHMARK(SampleMaze)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
} // namespace
