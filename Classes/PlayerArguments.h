#pragma once

// The player's own command line, read strictly: every switch is known, a switch's value is the next
// argument even when it starts with '-', numbers are whole and in range. "--name" is read as "-name".

#include <string>
#include <utility>
#include <vector>

struct PlayerArguments
{
    std::string dataFolder; // empty: the default data folder
    std::string userFolder;
    std::string screenshot;
    std::string untilLevel; // empty: not given
    std::string movieCamera; // a movie shown as the first camera; empty: not given
    std::string recordMetalCalls; // the last frame's Metal calls are written here; empty: not given
    std::string logFile; // the log's file; "-": every line to the terminal; empty: the user folder's
    int frames = 0;         // 0: not given
    int width = 0;          // 0: not given
    int height = 0;
    int captureFramerate = 0;
    int renderingAPI = 0;   // 0: not given; 2 or 3 caps the interface as the setting "targetIOSGraphics" does; 4 asks for Metal
    // External screens beside the main one, width and height each (-screens WxH,WxH).
    std::vector<std::pair<int, int>> screens;
    bool batchMode = false;
    bool automated = false;
    bool threadedRendering = false; // the device runs on a render thread
    std::vector<std::string> warnings; // one line each, for switches that are not the player's
};

enum class PlayerArgumentsResult
{
    kRun,
    kHelp,
    kError
};

// Reads argv[1..argc-1]; on kError `error` says which switch and value were refused.
PlayerArgumentsResult ParsePlayerArguments(int argc, const char* const* argv, PlayerArguments& out,
                                           std::string& error);

// The usage text printed for -h and --help.
const char* PlayerUsage();
