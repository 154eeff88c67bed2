// Process entry of the player: set up the process, start the engine on the data folder, open the
// rendering context, run frames, clean up.
//   corlith [dataFolder] [-batchmode] [-automated] [-frames N] [-userdata folder] [-width W] [-height H]
//           [-screenshot file.png] [-captureFramerate N] [-untilLevel NAME] [-threadedRendering]
// In batch mode or without a display it renders headless and runs its frames (1 by default); with a
// display it opens a window and runs until the window is closed or its frames are done. With
// -captureFramerate the game clock advances 1/N seconds a frame whatever the real time, so that a run
// of frames is the same every time.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Classes/AppController.h"
#include "Classes/CrashHandler.h"
#include "Classes/PlayerArguments.h"
#include "Classes/PlayerLog.h"
#include "Platform/VideoKit/VideoKit.h"
#include "Classes/PlayerModules/PlayerModules.h"
#include "Classes/UserFolder.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Strings/StringUtility.h"
#include "Foundation/Threads/SystemTime.h"
#include "Foundation/Utilities/AppFolders.h"
#include "Foundation/Utilities/CommandLine.h"
#include "Foundation/Utilities/FilePreferenceStore.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Screenshots.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// The path against the process's working folder (empty stays empty).
EngineString AbsolutePath(const EngineString& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char workingFolder[4096];
    return getcwd(workingFolder, sizeof(workingFolder)) != nullptr ? AppendPathName(workingFolder, path) : path;
}

// Asked to stop by SIGINT or SIGTERM: the frame loop ends and the normal shut-down runs.
volatile std::sig_atomic_t gStopSignal = 0;

void OnStopSignal(int signal)
{
    gStopSignal = signal;
    RequestAppStop();
}

void InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The screenshot's folder must exist and be writable before any frame runs.
bool CheckScreenshotFolder(const EngineString& path)
{
    if (path.empty())
        return true;
    const EngineString folder = DeleteLastPathNameComponent(path);
    if (access(folder.empty() ? "/" : folder.c_str(), W_OK) != 0)
    {
        PrintForUser("The screenshot could not be written to %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void PrintFrameTimes(const AppFrameTimes& times, int frames)
{
    if (frames <= 0 || times.frameNanoseconds == 0)
        return;
    const double frameMs = double(times.frameNanoseconds) / 1e6 / frames;
    const double renderingShare = 100.0 * double(times.renderingNanoseconds) / double(times.frameNanoseconds);
    PrintForUser("Frame time: %.3f ms (%.1f frames per second), rendering %.1f%% of the frame\n", frameMs,
                 1000.0 / frameMs, renderingShare);
    if (times.firstDrawnFrame >= 0)
        PrintForUser("Start-up to the first screen drawn: %.1f ms (frame %d)\n", double(times.startupNanoseconds) / 1e6,
                     times.firstDrawnFrame);
    else
        PrintForUser("No frame showed more than one colour\n");
    if (times.longestFrame >= 0)
        PrintForUser("Longest frame: %.1f ms (frame %d)\n", double(times.longestFrameNanoseconds) / 1e6,
                     times.longestFrame);
}

bool WriteKeptFrame(const ZanthAppController& controller, const EngineString& path)
{
    int width = 0, height = 0;
    const std::vector<uint8_t>& pixels = controller.GetKeptFrame(width, height);
    if (pixels.empty() || !WriteScreenshotPNG(path, pixels.data(), width, height))
    {
        PrintForUser("The screenshot could not be written to %s\n", path.c_str());
        return false;
    }
    PrintForUser("Wrote the screenshot (%dx%d) to %s\n", width, height, path.c_str());
    return true;
}

void PrintLoadedLevel()
{
    int gameObjects = Object::FindObjectsOfType(ClassID(GameObject), nullptr, false);
    int objects = Object::FindObjectsOfType(ClassID(Object), nullptr, false);
    PrintConsole("Loaded level %d (%s): %d game objects, %d objects\n", GetLoadedLevel(), GetLoadedLevelName().c_str(),
                 gameObjects, objects);
}

// Everything between the process set-up and shut-down, so that its strings are gone before the heaps.
int RunPlayer(const PlayerArguments& arguments, uint64_t startTime, PlayerLog& log)
{
    if (!arguments.userFolder.empty())
        SetApplicationFolderRoot(AbsolutePath(arguments.userFolder.c_str()).c_str());
    // Before anything is written: a folder the player cannot write, or one another player holds, ends the
    // start (two players on one folder would save over each other's mazes).
    UserFolderLock userFolder;
    std::string refused;
    if (!userFolder.Take(GetApplicationFolderRoot().c_str(), refused))
    {
        PrintConsole("%s\n", refused.c_str());
        return 1;
    }
    // From here the engine's lines go to the log file, and the terminal keeps what a user needs.
    if (arguments.logFile == "-")
        log.ShowEverything(true);
    else
    {
        const std::string path = arguments.logFile.empty() ? PlayerLogPath(GetApplicationFolderRoot().c_str())
                                                           : std::string(AbsolutePath(arguments.logFile.c_str()).c_str());
        std::string reason;
        if (!log.Open(path, reason))
        {
            PrintConsole("The log file %s cannot be written (%s): the terminal shows every line instead\n", path.c_str(),
                         reason.c_str());
            log.ShowEverything(true);
        }
    }
    SetIConsolePrint(&log);
    // The player's preferences persist in the user folder; the player's clean-up writes them.
    struct InstalledPreferences
    {
        FilePreferenceStore store{FilePreferenceStore::DefaultPath()};
        InstalledPreferences() { SetIPreferenceStore(&store); }
        ~InstalledPreferences() { SetIPreferenceStore(nullptr); }
    } preferences;

    // Taken from the working folder before the engine moves to the data folder.
    EngineString screenshot = AbsolutePath(arguments.screenshot.c_str());
    if (!CheckScreenshotFolder(screenshot))
        return 1;
    // The shell's present draws through the engine, so a render thread hands the device back for it.
    // The shell's Metal surfaces hand the device its textures directly, not through a device client.
    if (arguments.threadedRendering && arguments.renderingAPI == 4)
        PrintForUser("Metal renders on the main thread: -threadedRendering is not used with it\n");
    else if (arguments.threadedRendering)
        SetGfxDeviceCreationFlags(kGfxCreateThreaded | kGfxCreatePresentOnMainThread);
    // A movie as a camera, named by whoever runs the player (a test); none by default.
    if (!arguments.movieCamera.empty())
        VideoKit::AddMovieCamera("Movie Camera", AbsolutePath(arguments.movieCamera.c_str()).c_str(), false);
    AppLaunchSettings launch;
    launch.dataFolder = arguments.dataFolder.empty() ? GetAppDataPath() : AbsolutePath(arguments.dataFolder.c_str());
    launch.applicationFolder = GetApplicationBundlePath();
    if (arguments.width > 0)
        launch.width = arguments.width;
    if (arguments.height > 0)
        launch.height = arguments.height;
    // Batch mode keeps it headless; so does a display that cannot be opened (the context falls back).
    launch.window = !IsBatchMode();
    launch.frames = arguments.frames;
    launch.screens = arguments.screens;
    launch.renderingAPI = arguments.renderingAPI;
    launch.recordMetalCalls = AbsolutePath(arguments.recordMetalCalls.c_str());
    launch.keepLastFrame = !screenshot.empty();
    launch.startTime = startTime;
    launch.untilLevel = arguments.untilLevel.c_str();
    const int captureFramerate = arguments.captureFramerate;
    launch.levelLoaded = [captureFramerate] {
        PrintLoadedLevel();
        // After the first level: its load resets the clock, and with it the capture rate.
        if (captureFramerate > 0)
            GetTimeManager().SetCaptureFrameRate(captureFramerate);
    };
    ZanthAppController* running = nullptr;
    bool written = true;
    bool reached = true;
    launch.runEnded = [&] {
        const int frames = running->GetFramesRun();
        PrintForUser("Ran %d frames of level %d (%s)\n", frames, GetLoadedLevel(), GetLoadedLevelName().c_str());
        PrintFrameTimes(running->GetFrameTimes(), frames);
        written = screenshot.empty() || WriteKeptFrame(*running, screenshot);
        if (!arguments.untilLevel.empty())
        {
            reached = running->ReachedUntilLevel();
            if (reached)
                PrintForUser("Level %s was shown three seconds after it loaded, at frame %d\n",
                             GetLoadedLevelName().c_str(), frames);
            else
                PrintForUser("The run ended after %d frames before a level of %s was shown\n", frames,
                             arguments.untilLevel.c_str());
        }
    };
    ZanthAppController controller(std::move(launch));
    running = &controller;
    const int exitCode = controller.Run();
    return exitCode != 0 ? exitCode : (written && reached ? 0 : 1);
}

// The engine's own look-ups read the same switches: "--name" is handed on as "-name".
const char* const* NormalisedArguments(int argc, char** argv)
{
    static std::vector<std::string> texts;
    static std::vector<const char*> pointers;
    for (int i = 0; i < argc; ++i)
        texts.emplace_back(argv[i][0] == '-' && argv[i][1] == '-' && argv[i][2] != '\0' ? argv[i] + 1 : argv[i]);
    for (const std::string& text : texts)
        pointers.push_back(text.c_str());
    pointers.push_back(nullptr);
    return pointers.data();
}
} // namespace

int main(int argc, char** argv)
{
    InstallUncaughtExceptionHandler();
    const uint64_t startTime = GetAbsoluteTime();
    PlayerArguments arguments;
    std::string error;
    const PlayerArgumentsResult parsed = ParsePlayerArguments(argc, argv, arguments, error);
    // Before a refusal too: an unknown switch is often why a later word is refused.
    for (const std::string& warning : arguments.warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());
    switch (parsed)
    {
    case PlayerArgumentsResult::kHelp:
        std::fputs(PlayerUsage(), stdout);
        return 0;
    case PlayerArgumentsResult::kError:
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    case PlayerArgumentsResult::kRun:
        break;
    }
    InstallStopSignals();
    PlayerLog log;
    log.MirrorToStandardError(InstallConsoleMirror());
    if (!PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount))
        return 1;
    SetupArgv(argc, NormalisedArguments(argc, argv));
    int exitCode = RunPlayer(arguments, startTime, log);
    PlayerShutdownProcess();
    // The device went with the modules; its context and window go last.
    ShutdownApplicationGraphics();
    SetIConsolePrint(nullptr);
    // Stopped by a signal: the run ended cleanly, and the exit code still says how it was stopped.
    return gStopSignal != 0 ? 128 + int(gStopSignal) : exitCode;
}
