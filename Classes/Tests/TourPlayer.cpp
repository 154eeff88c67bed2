// corlith_tour: the player on the tour's data, headless at 320 x 240, playing one level of the tour and
// keeping named frames of it. The modules start from the player's own list; the game clock steps
// 1/30 s a frame (the capture frame rate), the engine's generator is seeded when the level is shown and
// the wall clock runs from a fixed date by the game clock, so that every run draws the same frames. It
// must sit beside a Data folder with the built-in resources, as the player does.
//   corlith_tour <data folder> <user folder> <level> <frames folder> <name>=<frame> ...
// The level is loaded at the start (0 is the first, in mainData); its frames are counted from the frame
// that shows it, and frame N is written to <frames folder>/<name>.png, one line "frame <name>" each.
// Exit code 3 when the level never loads or a frame cannot be written.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Classes/AppController.h"
#include "Classes/PlayerModules/PlayerModules.h"
#include "Classes/ShellRunLoop.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "Foundation/Utilities/AppFolders.h"
#include "Foundation/Utilities/CommandLine.h"
#include "Foundation/Utilities/FilePreferenceStore.h"
#include "Foundation/Utilities/PlatformServices.h"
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

int PlayLevel(ZanthAppController& controller, int level, const std::string& folder, const std::vector<Shot>& shots)
{
    int frames = 0;
    TourClock clock(frames);
    System::SetIWallClock(&clock);
    auto frame = [&] {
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
    std::vector<Shot> shots;
    for (int i = 5; i < argc; ++i)
    {
        const char* equals = std::strchr(argv[i], '=');
        const int frame = equals != nullptr ? std::atoi(equals + 1) : 0;
        if (equals == nullptr || equals == argv[i] || frame <= 0)
            break;
        shots.push_back({std::string(argv[i], size_t(equals - argv[i])), frame});
    }
    const int level = argc > 3 ? std::atoi(argv[3]) : -1;
    if (argc < 6 || int(shots.size()) != argc - 5 || level < 0)
    {
        std::fprintf(stderr, "usage: corlith_tour <data folder> <user folder> <level> <frames folder> <name>=<frame> ...\n");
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
    launch.width = kWidth;
    launch.height = kHeight;
    launch.frames = -1;
    launch.keepLastFrame = true;
    launch.levelLoaded = [] { GetTimeManager().SetCaptureFrameRate(kFramesPerSecond); };
    int exitCode = 1;
    {
        ZanthAppController controller(std::move(launch));
        if (controller.DidFinishLaunching())
        {
            controller.StartZanth();
            exitCode = PlayLevel(controller, level, argv[4], shots);
            controller.WillTerminate();
        }
    }
    PlayerPrefs::SetStore(nullptr);
    PlayerShutdownProcess();
    ShutdownApplicationGraphics();
    return exitCode;
}
