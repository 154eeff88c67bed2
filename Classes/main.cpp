// Process entry of the player: set up the process, start the engine on the data folder, open the
// rendering context, run frames, clean up.
//   corlith [dataFolder] [-batchmode] [-automated] [-frames N] [-userdata folder] [-width W] [-height H]
//           [-screenshot file.png] [-captureFramerate N]
// In batch mode or without a display it renders headless and runs its frames (1 by default); with a
// display it opens a window and runs until the window is closed or its frames are done. With
// -captureFramerate the game clock advances 1/N seconds a frame whatever the real time, so that a run
// of frames is the same every time.
#include <cstdlib>
#include <unistd.h>

#include "Classes/AppController.h"
#include "Classes/PlayerModules.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Strings/PathUtility.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/SystemTime.h"
#include "Runtime/Foundation/Utilities/AppFolders.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/FilePreferenceStore.h"
#include "Runtime/Foundation/Utilities/PlatformServices.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Screenshots.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// The switches that take the next argument as their value (matched like the command line's own
// look-up, ignoring case); every other switch stands alone.
bool SwitchTakesValue(const char* argument)
{
    for (const char* name : {"-frames", "-userdata", "-width", "-height", "-screenshot", "-captureFramerate"})
        if (StrICmp(argument, name) == 0)
            return true;
    return false;
}

// The path against the process's working folder (empty stays empty).
EngineString AbsolutePath(const EngineString& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char workingFolder[4096];
    return getcwd(workingFolder, sizeof(workingFolder)) != nullptr ? AppendPathName(workingFolder, path) : path;
}

// The first argument that is neither a switch nor a switch's value, made absolute: the engine's file
// layer takes relative paths from the data folder once it is the current directory.
EngineString DataFolderArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i][0] == '-')
        {
            if (SwitchTakesValue(argv[i]))
                ++i;
            continue;
        }
        return AbsolutePath(argv[i]);
    }
    return GetAppDataPath();
}

// A positive number from the command line (a size or a rate: what names it in the message), else the
// fallback.
int PositiveArgument(const char* name, int fallback, const char* what = "size")
{
    EngineString text = GetFirstValueForArgument(name);
    if (text.empty())
        return fallback;
    int value = std::atoi(text.c_str());
    if (value <= 0 || value > 16384)
    {
        PrintConsole("Ignoring -%s %s: the %s must be between 1 and 16384\n", name, text.c_str(), what);
        return fallback;
    }
    return value;
}

void PrintFrameTimes(int frames)
{
    const AppFrameTimes& times = GetAppFrameTimes();
    if (frames <= 0 || times.frameNanoseconds == 0)
        return;
    const double frameMs = double(times.frameNanoseconds) / 1e6 / frames;
    const double renderingShare = 100.0 * double(times.renderingNanoseconds) / double(times.frameNanoseconds);
    PrintConsole("Frame time: %.3f ms (%.1f frames per second), rendering %.1f%% of the frame\n", frameMs,
                 1000.0 / frameMs, renderingShare);
    PrintConsole("Start-up to the first presented frame: %.1f ms\n", double(times.startupNanoseconds) / 1e6);
}

bool WriteKeptFrame(const EngineString& path)
{
    int width = 0, height = 0;
    const std::vector<uint8_t>& pixels = GetKeptFrame(width, height);
    if (pixels.empty() || !WriteScreenshotPNG(path, pixels.data(), width, height))
    {
        PrintConsole("The screenshot could not be written to %s\n", path.c_str());
        return false;
    }
    PrintConsole("Wrote the screenshot (%dx%d) to %s\n", width, height, path.c_str());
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
int RunPlayer(int argc, char** argv)
{
    EngineString userFolder = GetFirstValueForArgument("userdata");
    if (!userFolder.empty())
        SetApplicationFolderRoot(userFolder);
    // The player's preferences persist in the user folder; the player's clean-up writes them.
    struct InstalledPreferences
    {
        FilePreferenceStore store{FilePreferenceStore::DefaultPath()};
        InstalledPreferences() { PlayerPrefs::SetStore(&store); }
        ~InstalledPreferences() { PlayerPrefs::SetStore(nullptr); }
    } preferences;

    // Taken from the working folder before the engine moves to the data folder.
    EngineString screenshot = AbsolutePath(GetFirstValueForArgument("screenshot"));
    if (!PlayerInitEngineNoGraphics(DataFolderArgument(argc, argv), GetApplicationBundlePath()))
        return 1;
    AppGraphicsSettings graphics;
    graphics.width = PositiveArgument("width", graphics.width);
    graphics.height = PositiveArgument("height", graphics.height);
    graphics.window = !IsBatchMode();
    if (!InitApplicationGraphics(graphics))
        return 1;
    PlayerLoadFirstLevel();
    PrintLoadedLevel();
    // After the first level: its load resets the clock, and with it the capture rate.
    const int captureRate = PositiveArgument("captureFramerate", 0, "frame rate");
    if (captureRate > 0)
        GetTimeManager().SetCaptureFrameRate(captureRate);

    // Headless runs stop after their frames; a window runs until it is closed unless a count is given.
    EngineString frameText = GetFirstValueForArgument("frames");
    int frames = frameText.empty() ? (IsRunningInWindow() ? -1 : 1) : std::atoi(frameText.c_str());
    if (frames < 0 && !IsRunningInWindow())
    {
        // Nothing would end a headless run.
        PrintConsole("Ignoring -frames %s: a headless run needs a count of frames\n", frameText.c_str());
        frames = 1;
    }
    // A script's quit ends the run after its frame, as the shell would.
    int frame = RunAppFrames(frames, !screenshot.empty());
    PrintConsole("Ran %d frames of level %d (%s)\n", frame, GetLoadedLevel(), GetLoadedLevelName().c_str());
    PrintFrameTimes(frame);
    bool written = screenshot.empty() || WriteKeptFrame(screenshot);
    PlayerCleanup(true, true);
    return written ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    SetAppStartTime(GetAbsoluteTime());
    if (!PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount))
        return 1;
    SetupArgv(argc, argv);
    int exitCode = RunPlayer(argc, argv);
    PlayerShutdownProcess();
    // The device went with the modules; its context and window go last.
    ShutdownApplicationGraphics();
    return exitCode;
}
