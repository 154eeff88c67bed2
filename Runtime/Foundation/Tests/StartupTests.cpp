/*
 * Checks the services used while the application starts: the startup and shutdown callback table,
 * command line switches, preferences, the copy buffer and the application folders. The callback
 * tests record names in g_Calls and compare the whole sequence, so order, omissions and repeats
 * all show. The state under test is process-wide, so tests clear it or put it back when done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/File.h"
#include "Runtime/Foundation/Testing/LogCapture.h"
#include "Runtime/Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Foundation/Utilities/AppFolders.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/PlatformServices.h"
#include "Runtime/Foundation/Utilities/Preferences.h"
#include "Runtime/Foundation/Utilities/StartupCallbacks.h"

namespace
{
std::vector<std::string> g_Calls;

// Each N makes a separate function with a plain address, which the table can store, and the
// recorded name tells which one ran.
template<int N> void Start() { g_Calls.push_back("start" + std::to_string(N)); }
template<int N> void Stop() { g_Calls.push_back("stop" + std::to_string(N)); }
// Its order of -100 is below all others in the test, so running last shows that entries added
// during the run are not sorted in.
void StartAndRegisterLate()
{
    g_Calls.push_back("start-late-registrar");
    RegisterStartupShutdownCallbacks(&Start<9>, &Stop<9>, -100);
}

// Each test works on a table of its own.
class StartupCallbacksTest : public ::testing::Test
{
protected:
    // Clearing on both sides keeps entries registered elsewhere out of the test, and the test's
    // own entries out of whatever runs next.
    void SetUp() override
    {
        ClearStartupShutdownCallbacks();
        g_Calls.clear();
    }
    void TearDown() override { ClearStartupShutdownCallbacks(); }
};

TEST_F(StartupCallbacksTest, StartupRunsSortedAndShutdownInExactReverse)
{
    // Sorted by order, the entries are 2 (-3), 3 and 4 (both 0), 1 (5) and the late registrar (7).
    // A null function is skipped without losing the entry's place: 3 has no start, yet its stop
    // runs after stop4, because 3 was registered before 4 at the same order.
    RegisterStartupShutdownCallbacks(&Start<1>, &Stop<1>, 5);
    RegisterStartupShutdownCallbacks(&Start<2>, nullptr, -3);
    RegisterStartupShutdownCallbacks(nullptr, &Stop<3>, 0);
    RegisterStartupShutdownCallbacks(&Start<4>, &Stop<4>, 0);
    RegisterStartupShutdownCallbacks(&StartAndRegisterLate, nullptr, 7);
    ExecuteStartupCallbacks();
    // The entry added during the run is appended after the sort and still runs.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"start2", "start4", "start1", "start-late-registrar", "start9"}));
    g_Calls.clear();
    ExecuteShutdownCallbacks();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"stop9", "stop1", "stop4", "stop3"}));
}

TEST_F(StartupCallbacksTest, ManyEqualOrdersKeepEveryEntry)
{
    // Above 16 entries the sort leaves insertion sort; every entry must still run once, in order.
    const StartupShutdownCallback byOrder[] = {&Start<0>, &Start<1>, &Start<2>, &Start<3>, &Start<4>,
                                               &Start<5>, &Start<6>, &Start<7>, &Start<8>, &Start<9>};
    // Orders 0 to 3 come five times each and 5 to 9 once, 25 entries in all. The function is
    // picked by its order, so entries of equal order record the same name and the result does not
    // depend on how the sort arranges them.
    const int orders[] = {3, 1, 2, 0, 3, 1, 2, 0, 3, 1, 2, 0, 3, 1, 2, 0, 3, 1, 2, 0, 9, 8, 7, 6, 5};
    for (int order : orders)
        RegisterStartupShutdownCallbacks(byOrder[order], nullptr, order);
    ExecuteStartupCallbacks();
    EXPECT_EQ(GetStartupShutdownCallbackCount(), int(std::size(orders)));
    std::vector<std::string> expected;
    std::vector<int> sorted(std::begin(orders), std::end(orders));
    std::sort(sorted.begin(), sorted.end());
    for (int order : sorted)
        expected.push_back("start" + std::to_string(order));
    EXPECT_EQ(g_Calls, expected);
}

TEST_F(StartupCallbacksTest, TableHoldsFortyEntries)
{
    LogCapture capture;
    // Filling the table to its limit must log nothing; only the entry after that is dropped, with
    // a message that names the limit.
    for (int i = 0; i < kMaxStartupShutdownCallbacks; ++i)
        RegisterStartupShutdownCallbacks(&Start<0>, nullptr, 0);
    EXPECT_EQ(capture.Count(), 0u);
    RegisterStartupShutdownCallbacks(&Start<1>, nullptr, 0);
    EXPECT_EQ(GetStartupShutdownCallbackCount(), 40);
    EXPECT_TRUE(capture.Contains("40"));
    ExecuteStartupCallbacks();
    EXPECT_EQ(g_Calls.size(), 40u);
}

TEST(CommandLine, SwitchesAndValues)
{
    // "-x" is followed directly by another switch, so it is present but has no values. Names match
    // in any case: "-BatchMode" is found as "batchmode".
    const char* argv[] = {"app", "-BatchMode", "-fmoddebuglevel", "3", "-x", "-list", "a", "b", "-list", "c"};
    SetupArgv(int(std::size(argv)), argv);
    EXPECT_TRUE(HasArgument("batchmode"));
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsAutomated());
    // Either batch mode or "-automated" alone ends an interactive session; the second command line
    // below checks the latter.
    EXPECT_FALSE(IsInteractiveSession());
    EXPECT_FALSE(HasArgument("fmodprofiler"));
    EXPECT_FALSE(HasArgument("app")); // only "-" + name matches

    DynamicArray<EngineString> values = GetValuesForArgument("FMODDEBUGLEVEL");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], "3");
    EXPECT_EQ(GetFirstValueForArgument("fmoddebuglevel"), "3");
    EXPECT_TRUE(GetValuesForArgument("x").empty());
    EXPECT_TRUE(GetFirstValueForArgument("missing").empty());
    // A switch given twice: the values after its first occurrence only.
    values = GetValuesForArgument("list");
    ASSERT_EQ(values.size(), 2u);
    // "c" follows the second "-list" and is left out.
    EXPECT_EQ(values[1], "b");

    const char* automated[] = {"app", "-automated"};
    SetupArgv(2, automated);
    EXPECT_FALSE(IsInteractiveSession());
    const char* plain[] = {"app"};
    SetupArgv(1, plain);
    EXPECT_TRUE(IsInteractiveSession());
    // An empty command line replaces the earlier one, so no switch of this test stays set for
    // later ones.
    SetupArgv(0, nullptr);
    EXPECT_FALSE(HasArgument("batchmode"));
}

TEST(Preferences, YesNoValuesAndCopyBuffer)
{
    // "maybe" is neither yes nor no, so the default passed in comes back; asking with both
    // defaults tells this from a fixed answer.
    SetStringPreference("zanth.test.flag", "maybe");
    EXPECT_TRUE(GetBoolPreference("zanth.test.flag", true));
    EXPECT_FALSE(GetBoolPreference("zanth.test.flag", false));
    SetStringPreference("zanth.test.flag", "no");
    EXPECT_FALSE(GetBoolPreference("zanth.test.flag", true));
    SetBoolPreference("zanth.test.flag", true);
    EXPECT_EQ(GetStringPreference("zanth.test.flag"), "yes");
    EXPECT_TRUE(GetStringPreference("zanth.test.absent").empty());
    EXPECT_TRUE(GetBoolPreference("zanth.test.absent", true));

    // Holds only while nothing has filled the buffer earlier, which is why the test empties it
    // again at its end.
    EXPECT_TRUE(GetCopyBuffer().empty());
    // The escaped bytes form one multi-byte UTF-8 character, which must come back unchanged.
    SetCopyBuffer("copied \xE2\x82\xAC");
    EXPECT_EQ(GetCopyBuffer(), "copied \xE2\x82\xAC");
    SetCopyBuffer("");
}

TEST(AppFolders, FoldersAreCreatedUnderTheRoot)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string& pattern = folder.Path();
    // Neither "nested" nor "root" exists yet, so asking for a path has to create the missing
    // parents as well.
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
    // The root itself is now a plain file, so no folder can be made below it and the path comes
    // back empty.
    ASSERT_TRUE(WriteBytesToFile("x", 1, pattern + "/blocked"));
    EXPECT_TRUE(GetPersistentDataPath().empty());

    EngineString bundle = GetApplicationBundlePath();
    SetApplicationBundlePath("/opt/corlith");
    EXPECT_EQ(GetAppDataPath(), "/opt/corlith/Data");
    SetApplicationBundlePath(bundle);

    // The temporary folder is deleted when the test ends, so the root must not keep pointing into
    // it.
    SetApplicationFolderRoot("");
}
}
