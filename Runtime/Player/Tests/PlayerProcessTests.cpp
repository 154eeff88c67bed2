#include <gtest/gtest.h>

#include <string>

#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"

// The whole player in a child process: start-up, first level, frames and shut-down (which must free
// everything: under the sanitizers a leak makes the exit code non-zero).
TEST(PlayerProcess, TheSampleDataStartsRunsItsFramesAndShutsDownCleanly)
{
    TemporaryFolder folder;
    std::string data = folder.Path("Data");
    ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + data);
    ASSERT_EQ(built.exitCode, 0) << built.output;

    ChildRun player = RunCommand(std::string(ZANTH_CORLITH) + " " + data + " -batchmode -frames 3 -logFile - -userdata " + folder.Path("user"));
    EXPECT_EQ(player.exitCode, 0) << player.output;
    EXPECT_NE(player.output.find("Initialize engine version: "), std::string::npos) << player.output;
    EXPECT_NE(player.output.find("Loaded level 0 (Menu): 14 game objects"), std::string::npos) << player.output;
    EXPECT_NE(player.output.find("Ran 3 frames of level 0 (Menu)"), std::string::npos) << player.output;

    // A data folder relative to the working folder.
    ChildRun relative = RunCommand("cd " + folder.Path("") + " && " + ZANTH_CORLITH + " Data -batchmode -frames 1 -userdata user");
    EXPECT_EQ(relative.exitCode, 0) << relative.output;
    EXPECT_NE(relative.output.find("Ran 1 frames of level 0 (Menu)"), std::string::npos) << relative.output;

    // Switches before the folder: only the switches that take a value take the next argument.
    for (const char* arguments : {" -batchmode Data -frames 2 -userdata user", " -automated -batchmode Data -frames 2 -userdata user",
                                  " -frames 2 -BATCHMODE Data -userdata user"})
    {
        ChildRun run = RunCommand("cd " + folder.Path("") + " && " + ZANTH_CORLITH + arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("Ran 2 frames of level 0 (Menu)"), std::string::npos) << arguments << "\n" << run.output;
    }
}

TEST(PlayerProcess, TheBuiltInShadersAreReadFromTheDataFolderBesideThePlayer)
{
    // A player laid out as it ships: <app>/corlith and its data in <app>/Data; a second copy of the
    // player in a folder without data.
    TemporaryFolder folder;
    const std::string app = folder.Path("app"), bare = folder.Path("bare");
    for (const std::string& to : {app, bare})
    {
        ChildRun laidOut = RunCommand("mkdir -p " + to + " && (ln " + ZANTH_CORLITH + " " + to + "/corlith || cp " +
                                      ZANTH_CORLITH + " " + to + "/corlith)");
        ASSERT_EQ(laidOut.exitCode, 0) << laidOut.output;
    }
    ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + app + "/Data");
    ASSERT_EQ(built.exitCode, 0) << built.output;

    const char* missing = "The resource Internal-ErrorShader.shader could not be loaded";
    const std::string arguments = " " + app + "/Data -batchmode -frames 1 -logFile - -userdata " + folder.Path("user");
    ChildRun player = RunCommand(app + "/corlith" + arguments);
    EXPECT_EQ(player.exitCode, 0) << player.output;
    EXPECT_NE(player.output.find("Ran 1 frames of level 0 (Menu)"), std::string::npos) << player.output;
    EXPECT_EQ(player.output.find(missing), std::string::npos) << player.output;

    // The same data read by the player in the other folder: no built-in resources beside it, which ends
    // the run with code 1.
    ChildRun elsewhere = RunCommand(bare + "/corlith" + arguments);
    EXPECT_EQ(elsewhere.exitCode, 1) << elsewhere.output;
    EXPECT_NE(elsewhere.output.find(missing), std::string::npos) << elsewhere.output;
    EXPECT_NE(elsewhere.output.find("The built-in resources file " + bare + "/Data/zanth default resources is missing"),
              std::string::npos)
        << elsewhere.output;
    const size_t first = elsewhere.output.find(missing);
    EXPECT_EQ(elsewhere.output.find(missing, first + 1), std::string::npos) << "each missing resource is said once";

    // A damaged file beside the player is named at start-up too.
    ChildRun damaged = RunCommand("mkdir -p " + bare + "/Data && head -c 100 \"" + app +
                                  "/Data/zanth default resources\" > \"" + bare + "/Data/zanth default resources\" && " +
                                  bare + "/corlith" + arguments);
    EXPECT_NE(damaged.output.find("The built-in resources file " + bare + "/Data/zanth default resources cannot be read"),
              std::string::npos)
        << damaged.output;
}

TEST(PlayerProcess, AFolderWithoutMainDataQuitsWithTheMessage)
{
    // a user folder of its own: the default one may be held by another player running beside it
    TemporaryFolder folder;
    ChildRun player = RunCommand(std::string(ZANTH_CORLITH) + " " + folder.Path("") + " -batchmode -logFile - -userdata " +
                                 folder.Path("user"));
    EXPECT_NE(player.exitCode, 0);
    EXPECT_NE(player.output.find("No mainData file was found, quitting player!"), std::string::npos) << player.output;
    EXPECT_EQ(player.output.find("Initialize engine version"), std::string::npos);
}
