/*
 * Checks the settings a program reads at start-up: command line switches, stored preferences, the
 * copy buffer and the application folders. These are process-wide, so each test first sets the
 * state it needs through calls such as SetupArgv or SetApplicationFolderRoot and then queries it.
 * The arguments, copy buffer, folder root and bundle path are reset before their test ends, so
 * that later tests do not inherit them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/Files/File.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/AppFolders.h"
#include "Foundation/Utilities/CommandLine.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Foundation/Utilities/Preferences.h"

namespace
{
TEST(CommandLine, SwitchesAndValues)
{
    const char* argv[] = {"app", "-BatchMode", "-audiodebuglevel", "3", "-x", "-list", "a", "b", "-list", "c"};
    SetupArgv(int(std::size(argv)), argv);
    // The switch was given as "-BatchMode": names match without regard to case.
    EXPECT_TRUE(HasArgument("batchmode"));
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsAutomated());
    // Batch mode alone ends the interactive session, although the run is not automated.
    EXPECT_FALSE(IsInteractiveSession());
    EXPECT_FALSE(HasArgument("audioprofiler"));
    EXPECT_FALSE(HasArgument("app")); // only "-" + name matches

    DynamicArray<EngineString> values = GetValuesForArgument("AUDIODEBUGLEVEL");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], "3");
    EXPECT_EQ(GetFirstValueForArgument("audiodebuglevel"), "3");
    // The next argument after "-x" is itself a switch, so "-x" has no values.
    EXPECT_TRUE(GetValuesForArgument("x").empty());
    EXPECT_TRUE(GetFirstValueForArgument("missing").empty());
    // A switch given twice: the values after its first occurrence only.
    values = GetValuesForArgument("list");
    // The values are "a" and "b"; the second "-list" ends the run, and its "c" is not added.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1], "b");

    const char* automated[] = {"app", "-automated"};
    SetupArgv(2, automated);
    EXPECT_FALSE(IsInteractiveSession());
    const char* plain[] = {"app"};
    SetupArgv(1, plain);
    EXPECT_TRUE(IsInteractiveSession());
    // A count of 0 with a null array is accepted and forgets the earlier arguments.
    SetupArgv(0, nullptr);
    EXPECT_FALSE(HasArgument("batchmode"));
}

TEST(Preferences, YesNoValuesAndCopyBuffer)
{
    SetStringPreference("zanth.test.flag", "maybe");
    // "maybe" is neither yes nor no, so the caller's default decides, here true and on the next
    // line false.
    EXPECT_TRUE(GetBoolPreference("zanth.test.flag", true));
    EXPECT_FALSE(GetBoolPreference("zanth.test.flag", false));
    SetStringPreference("zanth.test.flag", "no");
    EXPECT_FALSE(GetBoolPreference("zanth.test.flag", true));
    SetBoolPreference("zanth.test.flag", true);
    EXPECT_EQ(GetStringPreference("zanth.test.flag"), "yes");
    EXPECT_TRUE(GetStringPreference("zanth.test.absent").empty());
    EXPECT_TRUE(GetBoolPreference("zanth.test.absent", true));

    EXPECT_TRUE(GetCopyBuffer().empty());
    SetCopyBuffer("copied \xE2\x82\xAC");
    EXPECT_EQ(GetCopyBuffer(), "copied \xE2\x82\xAC");
    // Empties the buffer again, because the test expects it empty at its start and may be repeated
    // in one process.
    SetCopyBuffer("");
}

TEST(AppFolders, FoldersAreCreatedUnderTheRoot)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string& pattern = folder.Path();
    // Neither "nested" nor "root" exists yet, so asking for a path has to create the parents as
    // well.
    const std::string root = pattern + "/nested/root";
    SetApplicationFolderRoot(root);

    EngineString persistent = GetPersistentDataPath();
    EXPECT_EQ(persistent, (root + "/Documents").c_str());
    EXPECT_TRUE(IsDirectoryCreated(persistent));
    EngineString cache = GetTemporaryCachePath();
    EXPECT_EQ(cache, (root + "/Caches").c_str());
    EXPECT_TRUE(IsDirectoryCreated(cache));

    // A file where the folder should be: no path.
    SetApplicationFolderRoot(pattern + "/blocked");
    // With a plain file at the root, "Documents" cannot be created below it, and the getter
    // answers an empty path.
    ASSERT_TRUE(WriteBytesToFile("x", 1, pattern + "/blocked"));
    EXPECT_TRUE(GetPersistentDataPath().empty());

    // Remembered so that the real bundle path can be put back after the check.
    EngineString bundle = GetApplicationBundlePath();
    SetApplicationBundlePath("/opt/corlith");
    EXPECT_EQ(GetAppDataPath(), "/opt/corlith/Data");
    SetApplicationBundlePath(bundle);

    SetApplicationFolderRoot("");
}
}
