// Process entry of the player: set up the process, start the engine on the data folder, run frames,
// clean up.
//   corlith [dataFolder] [-batchmode] [-automated] [-frames N] [-userdata folder]
#include <cstdlib>
#include <unistd.h>

#include "Classes/PlayerModules.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Strings/PathUtility.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/AppFolders.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/FilePreferenceStore.h"
#include "Runtime/Foundation/Utilities/PlatformServices.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
// The switches that take the next argument as their value (matched like the command line's own
// look-up, ignoring case); every other switch stands alone.
bool SwitchTakesValue(const char* argument)
{
    for (const char* name : {"-frames", "-userdata"})
        if (StrICmp(argument, name) == 0)
            return true;
    return false;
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
        if (argv[i][0] == '/')
            return argv[i];
        char workingFolder[4096];
        return getcwd(workingFolder, sizeof(workingFolder)) != nullptr ? AppendPathName(workingFolder, argv[i])
                                                                       : EngineString(argv[i]);
    }
    return GetAppDataPath();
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

    // No window system yet: every run is headless and stops after its frames.
    EngineString frameText = GetFirstValueForArgument("frames");
    int frames = frameText.empty() ? 1 : std::atoi(frameText.c_str());
    if (!PlayerInitEngineNoGraphics(DataFolderArgument(argc, argv), GetApplicationBundlePath()) || !PlayerInitEngineGraphics())
        return 1;
    PlayerLoadFirstLevel();
    PrintLoadedLevel();

    // A script's quit ends the run after its frame, as the shell would.
    int frame = 0;
    while (frame < frames && !GetInputQuitFlag())
    {
        PlayerLoop(IsBatchMode(), true);
        ++frame;
    }
    PrintConsole("Ran %d frames of level %d (%s)\n", frame, GetLoadedLevel(), GetLoadedLevelName().c_str());
    PlayerCleanup(true, true);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount);
    SetupArgv(argc, argv);
    int exitCode = RunPlayer(argc, argv);
    PlayerShutdownProcess();
    return exitCode;
}
