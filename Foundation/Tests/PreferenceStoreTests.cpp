/*
 * Exercises a preference store that keeps its entries in a text file: values must survive
 * reopening, a damaged file, a killed process and a full disk. Some steps use the global
 * PlayerPrefs calls, which reach the store that InstalledStore registers, while others use a
 * FilePreferenceStore directly. The usual path is to set values, call Sync, then open another
 * store on the same path and read back what reached the disk.
 */
#include <gtest/gtest.h>

#include "Foundation/Files/File.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/FilePreferenceStore.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Registers its store for as long as it lives. Two of these must not overlap, because the first
// one destroyed clears the pointer the other still needs.
struct InstalledStore
{
    explicit InstalledStore(const std::string& path) : store(path) { SetIPreferenceStore(&store); }
    // The body runs before the store member is destroyed, so the global pointer never refers to a
    // dead store.
    ~InstalledStore() { SetIPreferenceStore(nullptr); }
    FilePreferenceStore store;
};
} // namespace

TEST(PreferenceStore, ValuesSurviveARestartOfTheStore)
{
    TemporaryFolder folder;
    std::string path = folder.Path() + "/Library/Preferences/preferences.txt";
    // The explicit length of 17 keeps the text after the zero byte; built from the bare literal,
    // the string would end at 11 characters.
    const std::string awkward("line\nbreak \0 zero", 17);
    {
        // The inner scope destroys this store before the next one opens the same file, so later
        // reads cannot come from its memory.
        InstalledStore s(path);
        EXPECT_TRUE(PlayerPrefs::SetInt("level", -7));
        EXPECT_TRUE(PlayerPrefs::SetString("name", awkward));
        EXPECT_TRUE(PlayerPrefs::SetString("user@mail", "x"));
        EXPECT_TRUE(PlayerPrefs::SetInt("gone", 1));
        PlayerPrefs::DeleteKey("gone");
        PlayerPrefs::Sync();
    }
    InstalledStore s(path);
    EXPECT_EQ(-7, PlayerPrefs::GetInt("level"));
    // Pointer and size together carry the embedded zero byte into the comparison.
    EXPECT_EQ(awkward, std::string(PlayerPrefs::GetString("name").c_str(), PlayerPrefs::GetString("name").size()));
    // "@" is kept as "_": both spellings name one entry.
    EXPECT_TRUE(s.store.HasKey("user_mail"));
    EXPECT_EQ("x", std::string(PlayerPrefs::GetString("user_mail").c_str()));
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));

    // A key holding the other kind answers the default.
    EXPECT_EQ(0, PlayerPrefs::GetInt("name"));
    EXPECT_EQ(5, PlayerPrefs::GetInt("name", 5));
    EXPECT_EQ("d", std::string(PlayerPrefs::GetString("level", "d").c_str()));

    PlayerPrefs::DeleteAll();
    PlayerPrefs::Sync();
    // Reads the file afresh, which shows that the deletion was written and not just applied in
    // memory.
    FilePreferenceStore reopened(path);
    EXPECT_FALSE(reopened.HasKey("level"));
}

TEST(PreferenceStore, DamagedFileKeepsEntriesBeforeTheDamage)
{
    TemporaryFolder folder;
    std::string path = folder.Path() + "/prefs.txt";
    // Each text starts with a good entry that reads back as a = 3, then breaks at the entry for b.
    const char* cases[] = {
        "ZanthPreferences 1\ni 1 3\na\ns 1 999999999\nb",   // length past the end
        "ZanthPreferences 1\ni 1 3\na\ni 1 99999999999\nb\n", // int out of range
        "ZanthPreferences 1\ni 1 3\na\nx 1 1\nb\n",         // unknown kind
    };
    for (const char* text : cases)
    {
        ASSERT_TRUE(WriteBytesToFile(text, strlen(text), path));
        // Capturing starts before the store opens, so messages logged while loading are caught.
        LogCapture log;
        FilePreferenceStore store(path);
        int32_t value = 0;
        EXPECT_TRUE(store.GetInt("a", value)) << text;
        EXPECT_EQ(3, value);
        EXPECT_FALSE(store.HasKey("b")) << text;
        EXPECT_TRUE(log.Contains("damaged")) << text;
        // Taking the notice clears it: the first call answers true, the second false.
        EXPECT_TRUE(store.TakeDamageNotice()) << text;
        EXPECT_FALSE(store.TakeDamageNotice()) << "said once";
    }
    const char* whole = "ZanthPreferences 1\ni 1 3\na\n";
    ASSERT_TRUE(WriteBytesToFile(whole, strlen(whole), path));
    // An intact file raises no notice, so the notice depends on damage and not on loading.
    EXPECT_FALSE(FilePreferenceStore(path).TakeDamageNotice());
    const char* foreign = "not a preferences file";
    ASSERT_TRUE(WriteBytesToFile(foreign, strlen(foreign), path));
    LogCapture log;
    FilePreferenceStore store(path);
    EXPECT_FALSE(store.HasKey("not"));
    EXPECT_TRUE(log.Contains("damaged"));
}

TEST(PreferenceStore, SavedValuesOutliveAKilledProcessAndAFailedSaveIsLogged)
{
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/Library/Preferences/preferences.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child saves and is killed at once: no clean-up of its own runs.
        InstalledStore store(path);
        // Only the three entries set before Sync can reach the parent; "after" is set later and
        // dies with the process.
        PlayerPrefs::SetInt("score", 12);
        PlayerPrefs::SetString("count", "12");
        PlayerPrefs::SetInt("saved@key", 1);
        PlayerPrefs::Sync();
        PlayerPrefs::SetInt("after", 1);
        raise(SIGKILL);
        // Keeps the child from returning into the test runner should the signal not end it; the
        // parent's WIFSIGNALED check would then fail.
        _exit(0);
    }
    int status = 0;
    // The parent waits for the child's end before opening the file, so the two never use it
    // together.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));

    InstalledStore s(path);
    EXPECT_EQ(12, PlayerPrefs::GetInt("score"));
    EXPECT_EQ(7, PlayerPrefs::GetInt("count", 7)); // a string stays a string
    EXPECT_EQ("12", std::string(PlayerPrefs::GetString("count").c_str()));
    EXPECT_TRUE(PlayerPrefs::HasKey("saved_key"));
    EXPECT_TRUE(PlayerPrefs::HasKey("saved@key"));
    EXPECT_FALSE(PlayerPrefs::HasKey("after"));

    // A folder where the file should go: the save fails and says so.
    FilePreferenceStore blocked(folder.Path() + "/Library");
    blocked.SetInt("x", 1);
    LogCapture log;
    blocked.Sync();
    EXPECT_TRUE(log.Contains("could not be written"));
}

// A save onto a full disk (a small memory file system, filled; mounting needs the superuser) keeps the
// file it had, and says which file and why.
TEST(PreferenceStore, ASaveOntoAFullDiskKeepsThePreviousFileAndSaysWhy)
{
    TemporaryFolder folder;
    const std::string disk = folder.Path() + "/disk";
    ASSERT_TRUE(CreateDirectory(disk));
    // The user check comes first, so mount is not even tried without superuser rights.
    if (geteuid() != 0 || std::system(("mount -t tmpfs -o size=64k tmpfs " + disk + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no memory file system can be mounted here";
    const std::string path = disk + "/preferences.txt";
    {
        FilePreferenceStore first(path);
        first.SetInt("kept", 1);
        first.Sync();
    }
    // dd runs until the disk is full and then fails, so its result is ignored.
    std::system(("dd if=/dev/zero of=" + disk + "/fill bs=1k 2>/dev/null").c_str());
    FilePreferenceStore store(path);
    store.SetString("large", EngineString(8000, 'x'));
    LogCapture log;
    store.Sync();
    // Results are only recorded until the disk is unmounted. An ASSERT here would return early and
    // leave it mounted.
    const bool said = log.Contains("The preferences could not be written to '" + path + "': No space left on device");
    int32_t kept = 0;
    const bool stillThere = FilePreferenceStore(path).GetInt("kept", kept);
    std::system(("umount " + disk).c_str());
    EXPECT_TRUE(said);
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(kept, 1);
}
