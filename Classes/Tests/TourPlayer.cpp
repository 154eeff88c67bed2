// corlith_tour: the player on the tour's data, headless at 320 x 240, playing one level of the tour and
// keeping named frames of it. The modules start from the player's own list; the game clock steps
// 1/30 s a frame (the capture frame rate), the engine's generator is seeded when the level is shown and
// the wall clock runs from a fixed date by the game clock, so that every run draws the same frames. It
// must sit beside a Data folder with the built-in resources, as the player does.
//   corlith_tour <data folder> <user folder> <level> <frames folder> <name>=<frame> ...
//   corlith_tour <data folder> <user folder> <level> time <frames> <width> <height>
// (either with -threadedRendering last, which runs the device on a render thread as the player's switch does)
// The level is loaded at the start (0 is the first, in mainData); its frames are counted from the frame
// that shows it, and frame N is written to <frames folder>/<name>.png, one line "frame <name>" each.
// "time" runs that many of the level's frames at that size instead and prints one line "time ..." of
// their median, 99th percentile and longest (ms), the rasteriser threads' share of the process's
// processor time over them, that time a frame (ms), and when they began and ended (the system's
// monotonic clock in seconds, for a profile of those frames alone). Exit code 3 when the level never loads or a frame cannot be written.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/AppController.h"
#include "Classes/PlayerModules/PlayerModules.h"
#include "Classes/ShellRunLoop.h"
#include "Classes/Tests/PlaySessionMeasure.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "Foundation/Utilities/AppFolders.h"
#include "Foundation/Utilities/CommandLine.h"
#include "Foundation/Utilities/FilePreferenceStore.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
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

// The run's request: named frames into a folder, or a timed run of frames.
struct Request
{
    int level = -1;
    std::string folder;
    std::vector<Shot> shots;
    int timedFrames = 0;
    int width = kWidth;
    int height = kHeight;
};

double MonotonicSeconds(std::chrono::steady_clock::time_point at)
{
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

void TimeFrames(const std::function<bool()>& frame, int count)
{
    const auto first = std::chrono::steady_clock::now();
    std::vector<double> times;
    const PlaySessionMeasure::ProcessorTimes before = PlaySessionMeasure::ReadProcessorTimes();
    for (int i = 0; i < count; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!frame())
            break;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const PlaySessionMeasure::ProcessorTimes after = PlaySessionMeasure::ReadProcessorTimes();
    const uint64_t process = after.process - before.process;
    const PlaySessionMeasure::FrameStats stats = PlaySessionMeasure::Summarize(times);
    std::printf("time level %d (%s) frames %zu median %.2f p99 %.2f longest %.2f rasteriser %.0f%% cpu %.2f from %.6f until %.6f\n",
                GetLoadedLevel(), GetLoadedLevelName().c_str(), times.size(), stats.median, stats.p99, stats.longest,
                process > 0 ? 100.0 * double(after.rasteriser - before.rasteriser) / double(process) : 0.0,
                times.empty() ? 0.0 : double(process) / 1e6 / double(times.size()), MonotonicSeconds(first),
                MonotonicSeconds(std::chrono::steady_clock::now()));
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
    if (level != GetLoadedLevel())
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
    if (exitCode == 3)
        std::printf("level %d never loaded\n", level);
    // The level's first frame is frame 1.
    SeedScriptRandom(kSeed);
    if (exitCode == 0 && request.timedFrames > 0)
        TimeFrames(frame, request.timedFrames);
    int last = 0;
    for (const Shot& shot : shots)
        last = std::max(last, shot.frame);
    for (int shown = 1; exitCode == 0 && shown <= last; ++shown)
    {
        if (!frame())
            exitCode = 3;
        for (const Shot& shot : shots)
            if (exitCode == 0 && shot.frame == shown)
            {
                int width = 0, height = 0;
                const std::vector<uint8_t>& pixels = controller.GetKeptFrame(width, height);
                const std::string path = folder + "/" + shot.name + ".png";
                if (pixels.empty() || !WriteScreenshotPNG(path.c_str(), pixels.data(), width, height))
                    exitCode = 3;
                else
                    std::printf("frame %s of level %d (%s)\n", shot.name.c_str(), GetLoadedLevel(), GetLoadedLevelName().c_str());
            }
    }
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
    bool valid = argc >= 6 && request.level >= 0;
    if (valid && argc == 8 && std::strcmp(argv[4], "time") == 0)
    {
        request.timedFrames = std::atoi(argv[5]);
        request.width = std::atoi(argv[6]);
        request.height = std::atoi(argv[7]);
        valid = request.timedFrames > 0 && request.width > 0 && request.width <= 8192 && request.height > 0 &&
                request.height <= 8192;
    }
    else
    {
        request.folder = valid ? argv[4] : "";
        for (int i = 5; valid && i < argc; ++i)
        {
            const char* equals = std::strchr(argv[i], '=');
            const int frame = equals != nullptr ? std::atoi(equals + 1) : 0;
            valid = equals != nullptr && equals != argv[i] && frame > 0;
            if (valid)
                request.shots.push_back({std::string(argv[i], size_t(equals - argv[i])), frame});
        }
    }
    if (!valid)
    {
        std::fprintf(stderr, "usage: corlith_tour <data folder> <user folder> <level> <frames folder> <name>=<frame> ...\n"
                             "       corlith_tour <data folder> <user folder> <level> time <frames> <width> <height>\n"
                             "       (either with -threadedRendering last)\n");
        return 2;
    }
    if (!PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount))
        return 1;
    const char* const engineArguments[] = {argv[0], "-batchmode", nullptr};
    SetupArgv(2, engineArguments);
    SetApplicationFolderRoot(argv[2]);
    FilePreferenceStore preferences{FilePreferenceStore::DefaultPath()};
    PlayerPrefs::SetStore(&preferences);
    AppLaunchSettings launch;
    launch.dataFolder = argv[1];
    launch.applicationFolder = GetApplicationBundlePath();
    launch.width = request.width;
    launch.height = request.height;
    launch.frames = -1;
    launch.keepLastFrame = request.timedFrames == 0;
    launch.levelLoaded = [] { GetTimeManager().SetCaptureFrameRate(kFramesPerSecond); };
    int exitCode = 1;
    {
        ZanthAppController controller(std::move(launch));
        if (controller.DidFinishLaunching())
        {
            controller.StartZanth();
            exitCode = PlayLevel(controller, request);
            controller.WillTerminate();
        }
    }
    PlayerPrefs::SetStore(nullptr);
    PlayerShutdownProcess();
    ShutdownApplicationGraphics();
    return exitCode;
}
