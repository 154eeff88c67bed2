#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Classes/PlayerLog.h"
#include "Foundation/Testing/TemporaryFolder.h"

// What the terminal and the log file get of the engine's entries: the file every line as written, the
// terminal a warning's or an error's own text, without the script's stack trace or the source place.
namespace
{
// Gives every entry a script's stack trace ending in its source place, as the script manager does.
struct ScriptStackTrace : ILogPreprocess
{
    void Preprocess(const char*, EngineString&, EngineString& consoleStackTrace, int, EngineString& file, int& line, int,
                    int) override
    {
        consoleStackTrace = "Corlith.InitLogic:Update()\nGemStackZanth:Update()\n[";
        consoleStackTrace += file;
        consoleStackTrace += " line " + std::to_string(line) + "]\n";
    }
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ReadAll(FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (size_t count; (count = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        text.append(buffer, count);
    return text;
}

// The entries of a run without a server and with damaged preferences, through the player's log.
struct Logged
{
    std::string terminal, file;
};

Logged LogARun(bool everything)
{
    TemporaryFolder folder;
    PlayerLog log;
    std::string error;
    EXPECT_TRUE(log.Open(folder.Path("Logs/corlith.log"), error)) << error;
    log.ShowEverything(everything);
    FILE* terminal = std::tmpfile();
    log.SetTerminal(terminal);
    ScriptStackTrace trace;
    IConsolePrint& previousConsole = GetIConsolePrint();
    ILogPreprocess& previousPreprocess = GetILogPreprocess();
    SetIConsolePrint(&log);
    SetILogPreprocess(&trace);
    LogMessage("The login failed.", 0, "Game/Corlith/Screens/InitLogic.cpp", 68, kLogModeError);
    LogMessage("The preferences were damaged: the player is told.", 0, "Game/Corlith/Screens/InitLogic.cpp", 400,
               kLogModeScriptWarning);
    LogMessage("A report of two lines.\nIts second line.", 0, "Runtime/AssetFiles/DataFileFault.cpp", 59, kLogModeError);
    LogMessage("A system call failed.", 28, "Foundation/Files/File.cpp", 12, kLogModeAssetWarning);
    LogMessage("An engine line no user needs.", 0, "Runtime/Player/PlayerLoop.cpp", 9, kLogModeLog);
    PrintForUser("Ran 3 frames of level 5 (Init)\n");
    SetILogPreprocess(&previousPreprocess);
    SetIConsolePrint(&previousConsole);
    Logged logged{ReadAll(terminal), ReadAll(folder.Path("Logs/corlith.log"))};
    std::fclose(terminal);
    return logged;
}

TEST(PlayerLog, TheTerminalShowsAnEntrysOwnTextAndTheFileKeepsItsStackTraceAndPlace)
{
    const Logged logged = LogARun(false);
    EXPECT_EQ(logged.terminal, "The login failed.\n"
                               "The preferences were damaged: the player is told.\n"
                               "A report of two lines.\nIts second line.\n"
                               "A system call failed.\n"
                               "Ran 3 frames of level 5 (Init)\n");
    for (const char* kept : {"GemStackZanth:Update()", "[Game/Corlith/Screens/InitLogic.cpp line 68]",
                             "[Game/Corlith/Screens/InitLogic.cpp line 400]", "(Filename: Runtime/AssetFiles/DataFileFault.cpp Line: 59)",
                             "(Error: 28 Filename: Foundation/Files/File.cpp Line: 12)", "An engine line no user needs.",
                             "Ran 3 frames of level 5 (Init)"})
        EXPECT_NE(logged.file.find(kept), std::string::npos) << kept << "\n" << logged.file;
}

// Asked for every line (-logFile -), the terminal gets the entries as the file does.
TEST(PlayerLog, EveryLineOnTheTerminalKeepsTheStackTraces)
{
    const Logged logged = LogARun(true);
    EXPECT_NE(logged.terminal.find("[Game/Corlith/Screens/InitLogic.cpp line 68]"), std::string::npos) << logged.terminal;
    EXPECT_NE(logged.terminal.find("An engine line no user needs."), std::string::npos) << logged.terminal;
}
} // namespace
