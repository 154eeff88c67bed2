// Writes the data folder: zanth_databuilder [--sample | --tour | --video] <folder>; give <player folder>/Data
// for the player to find the built-in resources written with it. It holds the game's content unless
// --sample asks for the sample alone, --tour for the engine tour's levels or --video for the camera
// screen's level and its movie camera (Camera.mp4, for -movieCamera); with the game's content,
// tutorial.json beside the folder holds the tutorial maze for the local backend server.
// Makes the game's character skins: zanth_databuilder skins <Originals> <Packed> <Unpacked> [--delete-first].
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Classes/AppInfo/AppInfo.h"
#include "Classes/PlayerModules/PlayerModules.h"
#include "Game/Corlith/Screens/SpriteProcessor.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Tools/DataBuilder/BundleInfo.h"
#include "Tools/DataBuilder/Corlith/CorlithData.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/LaunchPicture.h"
#include "Tools/DataBuilder/ReplacedFile.h"

namespace
{
int MakeSkins(int argc, char** argv)
{
    const bool deleteFirst = argc == 6 && std::strcmp(argv[5], "--delete-first") == 0;
    if ((argc != 5 && !deleteFirst) || argv[2][0] == '-' || argv[3][0] == '-' || argv[4][0] == '-')
    {
        PrintConsole("usage: zanth_databuilder skins <source folder> <output folder> <not-packed output folder> [--delete-first]\n");
        return 2;
    }
    PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount);
    InitializeEngineNoGraphics();
    InitializeEngineGraphics();
    const int handled = Corlith::SkinTool::RunAll({argv[2], argv[3], argv[4]}, deleteFirst);
    if (handled >= 0)
        PrintConsole("Made the skins of %d sprite files in %s\n", handled, argv[3]);
    CleanupEngine();
    PlayerShutdownProcess();
    return handled >= 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "skins") == 0)
        return MakeSkins(argc, argv);
    // One folder and nothing else: a switch it does not know (-h, --help, a typo) is never taken for the folder.
    const bool help = argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0);
    const bool sample = argc == 3 && std::strcmp(argv[1], "--sample") == 0;
    const bool tour = argc == 3 && std::strcmp(argv[1], "--tour") == 0;
    const bool video = argc == 3 && std::strcmp(argv[1], "--video") == 0;
    if ((argc != 2 && !sample && !tour && !video) || argv[argc - 1][0] == '-')
    {
        PrintConsole("usage: zanth_databuilder [--sample | --tour | --video] <data folder> (the player finds the "
                     "built-in resources in <player folder>/Data; --sample leaves the game's content out, --tour "
                     "writes the engine tour instead, --video the camera screen and its movie camera)\n");
        return help ? 0 : 2;
    }
    const char* folderArgument = argv[argc - 1];
    // The local server's HTTP port the analytics endpoints name (ZANTH_ANALYTICS_PORT, else the default).
    int analyticsPort = 0;
    if (const char* port = std::getenv("ZANTH_ANALYTICS_PORT"); port != nullptr && *port != '\0')
    {
        char* end = nullptr;
        const long value = std::strtol(port, &end, 10);
        if (*end != '\0' || value < 1 || value > 65535)
        {
            PrintConsole("ZANTH_ANALYTICS_PORT must be a port number from 1 to 65535, not %s\n", port);
            return 2;
        }
        analyticsPort = int(value);
    }
    // The folder and its missing parents are made first, so a failure names the reason once.
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(folderArgument), made);
    if (made)
    {
        PrintConsole("Could not make the data folder %s: %s\n", folderArgument, made.message().c_str());
        return 1;
    }
    PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount);
    InitializeEngineNoGraphics();
    InitializeEngineGraphics();
    bool written =
        BuildSampleData(folderArgument, sample ? DataContent::Sample
                                            : (tour ? DataContent::Tour : (video ? DataContent::Video : DataContent::Game)));
    if (written)
    {
        // The application's settings beside its Data folder.
        std::filesystem::path folder = std::filesystem::path(folderArgument).lexically_normal();
        if (!folder.has_filename())
            folder = folder.parent_path();
        written = ReplaceFileWith((folder.parent_path() / "Info.json").string(), SampleAppInfoJson()) &&
                  ReplaceFileWith((folder.parent_path() / "Info.plist").string(), SampleInfoPlist(analyticsPort));
        // The splash covers the start with the title instead of black (the sample ships none).
        if (!sample && !tour && !video && written)
            written = WriteLaunchPictures(folder.has_parent_path() ? folder.parent_path().string() : ".");
        // The tutorial maze for the local backend server to store (zanth-backend-server --tutorial).
        if (!sample && !tour && !video && written)
        {
            written = ReplaceFileWith((folder.parent_path() / "tutorial.json").string(), CorlithData::TutorialMazeJson());
        }
    }
    PrintConsole(written ? "Wrote the data to %s\n" : "Could not write the data to %s\n", folderArgument);
    CleanupEngine();
    PlayerShutdownProcess();
    return written ? 0 : 1;
}
