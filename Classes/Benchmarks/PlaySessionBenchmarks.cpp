#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "Foundation/Testing/BenchmarkRun.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/GameEvents.h"

// The play session's frames (the game's data from its start, against the local server, every frame
// held for its answers) against the sample data's, both through the session program at 320 x 480 on
// the same headless context kind in the same run (goal: the session within 3x of the sample). Each
// iteration is one run of the program as a child process; its own mean frame time is the time
// reported, with the collections of the script heap a run and the longest pause of any.
namespace
{
const int kFrames = BenchmarkAmount(300, 30);

struct SessionData
{
    TemporaryFolder folder;
    std::unique_ptr<Zanth::BackendServer> server;
    std::string program;
    std::string game;
    std::string sample;
    bool built = false;

    SessionData()
    {
        Zanth::BackendServer::Options options;
        options.secret = "benchmark-secret";
        options.fileServer = false;
        options.log = [](const std::string&) {};
        server = std::make_unique<Zanth::BackendServer>(std::move(options));
        if (!server->Start())
            return;
        Zanth::GameServer::Install(*server, {});
        // Each data folder beside its own copy of the program: the built-in resources are read from there.
        const std::string gameApp = folder.Path("game"), sampleApp = folder.Path("sample");
        program = "corlith_playsession";
        game = gameApp + "/Data";
        sample = sampleApp + "/Data";
        const std::string link = " && (ln " + std::string(ZANTH_PLAYSESSION) + " {app}/" + program + " || cp " +
                                 ZANTH_PLAYSESSION + " {app}/" + program + ")";
        auto laidOut = [&](const std::string& app) {
            std::string command = "mkdir -p " + app + link;
            for (std::size_t at = command.find("{app}"); at != std::string::npos; at = command.find("{app}"))
                command.replace(at, 5, app);
            return RunCommand(command).exitCode == 0;
        };
        built = laidOut(gameApp) && laidOut(sampleApp) &&
                RunCommand("ZANTH_BACKEND_API_KEY=bench ZANTH_BACKEND_SECRET=benchmark-secret ZANTH_BACKEND_URL='" +
                           server->Url() + "{key}' " + ZANTH_DATABUILDER + " " + game)
                        .exitCode == 0 &&
                RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + sample).exitCode == 0;
        if (built)
            server->SeedMaze("tutorial", RunCommand("cat " + gameApp + "/tutorial.json").output);
    }
};

SessionData& Data()
{
    static SessionData data;
    return data;
}

void RunFrames(benchmark::State& state, const std::string& data, const char* user)
{
    if (!Data().built)
    {
        state.SkipWithError("the data could not be built");
        return;
    }
    const std::string program = data.substr(0, data.size() - 4) + Data().program;
    double collections = 0, longestPause = 0;
    for (auto _ : state)
    {
        // The debug log lists every collection of the script heap with its pause.
        const ChildRun run = RunCommand("env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 ZANTH_LOG_DEBUG=1 " + program + " " +
                                        data + " " + Data().folder.Path(user) + " frames " + std::to_string(kFrames));
        const std::size_t at = run.output.find("Frame time: ");
        if (run.exitCode != 0 || at == std::string::npos)
        {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(std::atof(run.output.c_str() + at + 12) / 1000.0);
        const std::string pause = "Script heap collection paused ";
        for (std::size_t p = run.output.find(pause); p != std::string::npos; p = run.output.find(pause, p + 1))
        {
            ++collections;
            longestPause = std::max(longestPause, std::atof(run.output.c_str() + p + pause.size()));
        }
    }
    state.counters["collections"] = collections / double(state.iterations());
    state.counters["longestPauseMs"] = longestPause;
}

void PlaySessionFrames(benchmark::State& state) { RunFrames(state, Data().game, "game-user"); }
BENCHMARK(PlaySessionFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));

void SampleSessionFrames(benchmark::State& state) { RunFrames(state, Data().sample, "sample-user"); }
BENCHMARK(SampleSessionFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
} // namespace
