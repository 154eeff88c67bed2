// corlith_tour: the player on the tour's data, headless at 320 x 240, playing one level of the tour and
// keeping named frames of it. The modules start from the player's own list; the game clock steps
// 1/30 s a frame (the capture frame rate), the engine's generator is seeded when the level is shown and
// the wall clock runs from a fixed date by the game clock, so that every run draws the same frames. It
// must sit beside a Data folder with the built-in resources, as the player does.
//   corlith_tour <data folder> <user folder> <level> <frames folder> <name>=<frame> ...
//   corlith_tour <data folder> <user folder> <level> time <frames> <width> <height> [window | baseline]
//   corlith_tour <data folder> <user folder> <level> serve
//   corlith_tour <data folder> <user folder> <level> join <port> <frames folder> <name>=<step> ...
// (any with -threadedRendering last, which runs the device on a render thread as the player's switch does)
// The level is loaded at the start (0 is the first, in mainData); its frames are counted from the frame
// that shows it, and frame N is written to <frames folder>/<name>.png, one line "frame <name>" each.
// "time" runs that many of the level's frames at that size instead and prints one line "time ..." of
// their median, 99th percentile and longest (ms), the rasteriser threads' share of the process's
// processor time over them, that time a frame (ms), and when they began and ended (the system's
// monotonic clock in seconds, for a profile of those frames alone); with "window" the frames are shown
// in a window of the display DISPLAY names, as the player shows them. With "baseline" every second
// frame's GL calls are recorded (that frame is left out of the timing), then issued again at once by
// nothing but GL, on the engine's own programs, buffers and textures, and timed: a second line
// "baseline ..." gives those replays' median, 99th percentile, longest and processor time a frame, the
// calls a recording has, the calls it could not keep, and the replays that left a GL error; the engine's
// line then counts only its own frames (ZANTH_DESCRIBE_BASELINE=1 also prints a recording's calls by
// function and how many bytes of the replays' pictures differ from the frames'). Exit code 3 when the level never
// loads or a frame cannot be written.
// "serve" hosts the level for one guest on 127.0.0.1: it prints "serving on port <port>" (a free port),
// loads the level once the guest has joined and runs until the guest has left. "join" joins that port,
// loads the level once it has joined and keeps the frame in which the level's cube first shows each
// step named (the network level's guest draws each step its host takes); exit code 3 also when the
// other side never comes or the steps never arrive (a minute each). The movie the data has beside the
// legacy level ("Screen.mp4") is the player's first camera, as the player's -movieCamera makes it.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Classes/AppController.h"
#include "Classes/PlayerModules/PlayerModules.h"
#include "Classes/ShellRunLoop.h"
#include "Classes/Tests/PlaySessionMeasure.h"
#include "Game/Tour/TourBehaviours.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFrameRecorder.h"
#include "Platform/EGL/GLFunctions.h"
#include "Platform/VideoKit/VideoKit.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "Foundation/Utilities/AppFolders.h"
#include "Foundation/Utilities/CommandLine.h"
#include "Foundation/Utilities/FilePreferenceStore.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PreloadOperations.h"
#include "Runtime/Player/Screenshots.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/ApplicationBindings.h"

namespace
{
constexpr int kWidth = 320, kHeight = 240, kFramesPerSecond = 30;
constexpr uint32_t kSeed = 97;
// 2026-01-01 00:00:00 UTC.
constexpr int64_t kEpochSeconds = 1767225600;
// Frames the level may take to load before the run gives up.
constexpr int kLoadFrames = 30;

class TourClock final : public System::IWallClock
{
public:
    explicit TourClock(const int& frames) : m_Frames(frames) {}
    int64_t UtcTicks() const override
    {
        using System::DateTime;
        return DateTime::kUnixEpochTicks + kEpochSeconds * DateTime::kTicksPerSecond +
               int64_t(m_Frames) * DateTime::kTicksPerSecond / kFramesPerSecond;
    }

private:
    const int& m_Frames;
};

struct Shot
{
    std::string name;
    int frame;
};

// How long a networked run waits for the other side, in wall-clock seconds: only a bound on a run
// that went wrong, never part of what it draws. Generous, since a loaded machine can take a minute to
// load the other side's level.
constexpr double kPeerWaitSeconds = 240.0;

enum class Peer
{
    kNone,
    kServe,
    kJoin,
};

// The run's request: named frames into a folder (named steps when joining), a timed run of frames or
// the host of a joining run.
struct Request
{
    int level = -1;
    std::string folder;
    std::vector<Shot> shots;
    int timedFrames = 0;
    int width = kWidth;
    int height = kHeight;
    bool window = false;
    bool baseline = false;
    Peer peer = Peer::kNone;
    int port = 0;
};

double MonotonicSeconds(std::chrono::steady_clock::time_point at)
{
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

// Runs frames until the condition holds, for at most the wait; false when a frame failed or time ran out.
bool RunUntil(const std::function<bool()>& frame, const std::function<bool()>& condition)
{
    const auto start = std::chrono::steady_clock::now();
    while (!condition())
    {
        if (!frame() || std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kPeerWaitSeconds)
            return false;
        // A frame of the waiting side costs the other side's processor nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool KeepFrame(ZanthAppController& controller, const std::string& folder, const Shot& shot)
{
    int width = 0, height = 0;
    const std::vector<uint8_t>& pixels = controller.GetKeptFrame(width, height);
    const std::string path = folder + "/" + shot.name + ".png";
    if (pixels.empty() || !WriteScreenshotPNG(path.c_str(), pixels.data(), width, height))
        return false;
    std::printf("frame %s of level %d (%s)\n", shot.name.c_str(), GetLoadedLevel(), GetLoadedLevelName().c_str());
    return true;
}

struct Measured
{
    std::vector<double> times;
    PlaySessionMeasure::ProcessorTimes used;
    // Processor time read round each piece of work, only where two kinds of work share the run.
    bool eachPiece = false;

    bool Run(const std::function<bool()>& work)
    {
        PlaySessionMeasure::ProcessorTimes before, after;
        if (eachPiece)
            before = PlaySessionMeasure::ReadProcessorTimes();
        const auto start = std::chrono::steady_clock::now();
        const bool done = work();
        const auto end = std::chrono::steady_clock::now();
        if (eachPiece)
            after = PlaySessionMeasure::ReadProcessorTimes();
        if (done)
        {
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            used.process += after.process - before.process;
            used.rasteriser += after.rasteriser - before.rasteriser;
        }
        return done;
    }
    double ProcessorMilliseconds() const { return times.empty() ? 0.0 : double(used.process) / 1e6 / double(times.size()); }
};

void TimeFrames(const std::function<bool()>& frame, int count, bool baseline)
{
    const auto first = std::chrono::steady_clock::now();
    Measured engine, replays;
    engine.eachPiece = replays.eachPiece = baseline;
    size_t failed = 0, recorded = 0, calls = 0, skipped = 0, differing = 0;
    std::string skippedNames, described;
    const bool describe = std::getenv("ZANTH_DESCRIBE_BASELINE") != nullptr;
    const PlaySessionMeasure::ProcessorTimes before = PlaySessionMeasure::ReadProcessorTimes();
    for (int i = 0; i < count; ++i)
    {
        if (!baseline || i % 2 == 0)
        {
            if (!engine.Run(frame))
                break;
            continue;
        }
        // A recording is replayed at once, while every object it names still holds what the frame drew
        // from: the level's buffers change as the camera moves on. The device forgets what it set before,
        // so that the frame sets every state it draws with and the replay starts from no other.
        GetGfxDevice().InvalidateState();
        GLFrameRecorder recorder;
        if (!frame())
            break;
        const GLFrameRecording recording = recorder.Stop();
        ++recorded;
        calls += recording.CallCount();
        skipped += recording.SkippedCount();
        for (const std::string& name : recording.SkippedNames())
            if (skippedNames.find(name) == std::string::npos)
                skippedNames += (skippedNames.empty() ? "" : ",") + name;
        if (describe)
        {
            // Whether the replay draws the recorded frame's picture, from a screen cleared to magenta.
            std::vector<uint8_t> drawn, replayed;
            ReadMainFramebuffer(drawn);
            gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
            gGL.glClearColor(1, 0, 1, 1);
            gGL.glClear(GL_COLOR_BUFFER_BIT);
            recording.Replay();
            ReadMainFramebuffer(replayed);
            for (size_t p = 0; p < std::min(drawn.size(), replayed.size()); ++p)
                differing += drawn[p] != replayed[p] ? 1 : 0;
            if (described.empty())
                described = recording.Describe();
        }
        replays.Run([&] {
            recording.Replay();
            return true;
        });
        bool error = false;
        while (gGL.glGetError() != GL_NO_ERROR)
            error = true;
        failed += error ? 1 : 0;
        // The replay left GL as the recorded frame did, not as the device last set it.
        GetGfxDevice().InvalidateState();
    }
    const PlaySessionMeasure::ProcessorTimes after = PlaySessionMeasure::ReadProcessorTimes();
    if (!baseline)
        engine.used = {after.process - before.process, after.rasteriser - before.rasteriser};
    const uint64_t process = engine.used.process;
    const PlaySessionMeasure::FrameStats stats = PlaySessionMeasure::Summarize(engine.times);
    std::printf("time level %d (%s) frames %zu median %.2f p99 %.2f longest %.2f rasteriser %.0f%% cpu %.2f from %.6f until %.6f\n",
                GetLoadedLevel(), GetLoadedLevelName().c_str(), engine.times.size(), stats.median, stats.p99, stats.longest,
                process > 0 ? 100.0 * double(engine.used.rasteriser) / double(process) : 0.0,
                engine.ProcessorMilliseconds(), MonotonicSeconds(first), MonotonicSeconds(std::chrono::steady_clock::now()));
    if (!baseline)
        return;
    if (describe)
        std::printf("%sthe replays of recorded frames differ from them in %zu bytes\n", described.c_str(), differing);
    const PlaySessionMeasure::FrameStats replayed = PlaySessionMeasure::Summarize(replays.times);
    const size_t made = std::max<size_t>(recorded, 1);
    std::printf("baseline level %d (%s) frames %zu median %.2f p99 %.2f longest %.2f cpu %.2f recordings %zu calls %zu "
                "skipped %zu in all (%s) errors %zu\n",
                GetLoadedLevel(), GetLoadedLevelName().c_str(), replays.times.size(), replayed.median, replayed.p99,
                replayed.longest, replays.ProcessorMilliseconds(), recorded, calls / made, skipped,
                skippedNames.empty() ? "none" : skippedNames.c_str(), failed);
}

int PlayLevel(ZanthAppController& controller, const Request& request)
{
    const int level = request.level;
    const std::vector<Shot>& shots = request.shots;
    const std::string& folder = request.folder;
    int frames = 0;
    TourClock clock(frames);
    System::SetIWallClock(&clock);
    std::function<bool()> frame = [&] {
        controller.RunFrame(false);
        ++frames;
        return !controller.GetRunLoop().IsStopped();
    };
    int exitCode = 0;
    NetworkManager* network = GetNetworkManagerPtr();
    if (request.peer != Peer::kNone && network == nullptr)
        exitCode = 3;
    if (exitCode == 0 && request.peer == Peer::kServe)
    {
        if (!network->InitializeServer(1, 0, "127.0.0.1"))
            exitCode = 3;
        else
        {
            std::printf("serving on port %d\n", int(network->GetPort()));
            std::fflush(stdout);
            if (!RunUntil(frame, [&] { return network->GetPlayerCount() > 0; }))
                exitCode = 3;
        }
    }
    if (exitCode == 0 && request.peer == Peer::kJoin)
    {
        if (network->Connect("127.0.0.1", uint16_t(request.port), "") != 0 ||
            !RunUntil(frame, [&] { return network->IsClient(); }))
            exitCode = 3;
        // The host's first state may come while the guest still loads the level: held until its view
        // exists, else the view would miss its initial state and ignore every delta after it.
        network->SetMessageQueueRunning(false);
    }
    if (exitCode == 3 && request.peer != Peer::kNone)
        std::printf("the other player never came\n");
    if (exitCode == 0 && level != GetLoadedLevel())
    {
        PreloadLevelOperation* load = LoadLevelAsync(EngineString(), level, false, true);
        if (load == nullptr)
            exitCode = 3;
        else
            load->Release();
        for (int i = 0; exitCode == 0 && GetLoadedLevel() != level; ++i)
            if (i == kLoadFrames || !frame())
                exitCode = 3;
    }
    if (exitCode == 3 && GetLoadedLevel() != level)
        std::printf("level %d never loaded\n", level);
    if (network != nullptr)
        network->SetMessageQueueRunning(true);
    // The level's first frame is frame 1.
    SeedScriptRandom(kSeed);
    if (exitCode == 0 && request.timedFrames > 0)
        TimeFrames(frame, request.timedFrames, request.baseline);
    if (exitCode == 0 && request.peer == Peer::kServe)
    {
        // The host steps as its guest draws; the run ends when the guest has left.
        if (!RunUntil(frame, [&] { return network->GetPlayerCount() == 0; }))
            exitCode = 3;
    }
    else if (exitCode == 0 && request.peer == Peer::kJoin)
    {
        // A step is kept in the frame that first shows it, whatever frame that is.
        size_t kept = 0;
        int shown = -1;
        if (!RunUntil(
                [&] {
                    if (!frame())
                        return false;
                    if (Tour::NetworkStepShown() == shown)
                        return true;
                    shown = Tour::NetworkStepShown();
                    for (const Shot& shot : shots)
                        if (shot.frame == shown)
                        {
                            if (!KeepFrame(controller, folder, shot))
                                return false;
                            ++kept;
                        }
                    return true;
                },
                [&] { return kept == shots.size(); }))
        {
            std::printf("the steps stopped at %d\n", shown);
            exitCode = 3;
        }
    }
    int last = 0;
    for (const Shot& shot : shots)
        last = std::max(last, shot.frame);
    for (int shown = 1; exitCode == 0 && request.peer == Peer::kNone && shown <= last; ++shown)
    {
        if (!frame())
            exitCode = 3;
        for (const Shot& shot : shots)
            if (exitCode == 0 && shot.frame == shown && !KeepFrame(controller, folder, shot))
                exitCode = 3;
    }
    if (request.peer == Peer::kJoin && network != nullptr)
        network->Disconnect(200);
    std::fflush(stdout);
    System::SetIWallClock(nullptr);
    return exitCode;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[argc - 1], "-threadedRendering") == 0)
    {
        SetGfxDeviceCreationFlags(kGfxCreateThreaded | kGfxCreatePresentOnMainThread);
        --argc;
    }
    Request request;
    request.level = argc > 3 ? std::atoi(argv[3]) : -1;
    bool valid = argc >= 5 && request.level >= 0;
    if (valid && (argc == 8 || argc == 9) && std::strcmp(argv[4], "time") == 0)
    {
        request.timedFrames = std::atoi(argv[5]);
        request.width = std::atoi(argv[6]);
        request.height = std::atoi(argv[7]);
        request.window = argc == 9 && std::strcmp(argv[8], "window") == 0;
        request.baseline = argc == 9 && std::strcmp(argv[8], "baseline") == 0;
        valid = request.timedFrames > 0 && request.width > 0 && request.width <= 8192 && request.height > 0 &&
                request.height <= 8192 && (argc == 8 || request.window || request.baseline);
    }
    else if (valid && argc == 5 && std::strcmp(argv[4], "serve") == 0)
        request.peer = Peer::kServe;
    else
    {
        int first = 5;
        if (valid && std::strcmp(argv[4], "join") == 0)
        {
            request.peer = Peer::kJoin;
            request.port = argc > 5 ? std::atoi(argv[5]) : 0;
            valid = argc >= 8 && request.port > 0 && request.port <= 65535;
            first = 7;
        }
        valid = valid && argc > first;
        request.folder = valid ? argv[first - 1] : "";
        for (int i = first; valid && i < argc; ++i)
        {
            const char* equals = std::strchr(argv[i], '=');
            const int frame = equals != nullptr ? std::atoi(equals + 1) : -1;
            // Steps count from 0, frames from 1.
            valid = equals != nullptr && equals != argv[i] && frame >= (request.peer == Peer::kJoin ? 0 : 1);
            if (valid)
                request.shots.push_back({std::string(argv[i], size_t(equals - argv[i])), frame});
        }
    }
    if (!valid)
    {
        std::fprintf(stderr, "usage: corlith_tour <data folder> <user folder> <level> <frames folder> <name>=<frame> ...\n"
                             "       corlith_tour <data folder> <user folder> <level> time <frames> <width> <height> [window | baseline]\n"
                             "       corlith_tour <data folder> <user folder> <level> serve\n"
                             "       corlith_tour <data folder> <user folder> <level> join <port> <frames folder> <name>=<step> ...\n"
                             "       (any with -threadedRendering last)\n");
        return 2;
    }
    if (!PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount))
        return 1;
    const std::filesystem::path movie = std::filesystem::absolute(std::filesystem::path(argv[1]) / "Screen.mp4");
    if (std::filesystem::exists(movie))
        VideoKit::AddMovieCamera("Movie Camera", movie.string(), false);
    const char* const engineArguments[] = {argv[0], "-batchmode", nullptr};
    SetupArgv(2, engineArguments);
    SetApplicationFolderRoot(argv[2]);
    int exitCode = 1;
    {
        // Gone before the process's shut-down, while the heaps its strings are in still run.
        FilePreferenceStore preferences{FilePreferenceStore::DefaultPath()};
        SetIPreferenceStore(&preferences);
        AppLaunchSettings launch;
        launch.dataFolder = argv[1];
        launch.applicationFolder = GetApplicationBundlePath();
        launch.width = request.width;
        launch.height = request.height;
        launch.window = request.window;
        launch.frames = -1;
        launch.keepLastFrame = request.timedFrames == 0;
        launch.levelLoaded = [] { GetTimeManager().SetCaptureFrameRate(kFramesPerSecond); };
        {
            ZanthAppController controller(std::move(launch));
            if (controller.DidFinishLaunching())
            {
                controller.StartZanth();
                exitCode = PlayLevel(controller, request);
                controller.WillTerminate();
            }
        }
        SetIPreferenceStore(nullptr);
    }
    PlayerShutdownProcess();
    ShutdownApplicationGraphics();
    return exitCode;
}
