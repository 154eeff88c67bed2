/*
 * Drives GemStackCredentialStore against a real folder and checks both what it returns and what it
 * leaves on disk. Each test works under its own temporary root, which the fixture clears before
 * and after. The tests write through the store, then read back through the same or a second store,
 * or go round it to read, damage or swap the files themselves. Failing reads are expected to give
 * an absent value, while failing writes throw std::runtime_error.
 */
#include "Game/Backend/GemStackCredentialStore.h"
#include "Foundation/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

class CredentialStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps runs at the same time apart, and the test name keeps the tests of
        // one run apart.
        root = fs::temp_directory_path() / ("credentials-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run may have left a folder behind under the same process id. The root is only
        // removed here, not made, so the store has to create the whole path to its folder itself.
        fs::remove_all(root);
        folder = (root / "Library" / "Credentials").string();
    }
    void TearDown() override { fs::remove_all(root); }

    // Every byte the store keeps on disk, as one text.
    std::string AllBytes() const
    {
        // The iterator throws when the root does not exist, so something must have been written
        // before this is called.
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
            {
                std::ifstream f(entry.path(), std::ios::binary);
                std::stringstream s;
                s << f.rdbuf();
                all += s.str();
            }
        return all;
    }
    std::vector<fs::path> ValueFiles() const
    {
        // Picking by extension leaves out store.key, which lies in the same folder. The order of a
        // directory listing is unspecified, so callers must not take the position of a file as its
        // key.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".value")
                files.push_back(entry.path());
        return files;
    }

    fs::path root;
    std::string folder;
};

TEST_F(CredentialStoreTest, ValuesRoundTripAcrossStoresWithoutClearTextOnDiskAndOwnerOnly)
{
    const std::string token = "tok-4f9c2a-very-secret";
    {
        // The first store is gone before the second one opens, so the values read below can only
        // have come from disk.
        GemStackCredentialStore store(folder);
        EXPECT_EQ(store.Read("GemStackAuthToken"), std::nullopt);
        store.Write("GemStackAuthToken", "first");
        store.Write("GemStackAuthToken", token);
        // An empty value is still a value: it must read back as an empty text, while a key that
        // was not written reads as nullopt.
        store.Write("Other", "");
    }
    GemStackCredentialStore reopened(folder);
    EXPECT_EQ(reopened.Read("GemStackAuthToken"), token);
    EXPECT_EQ(reopened.Read("Other"), "");

    std::string disk = AllBytes();
    EXPECT_EQ(disk.find(token), std::string::npos);
    EXPECT_EQ(disk.find("first"), std::string::npos);
    EXPECT_EQ(disk.find("GemStackAuthToken"), std::string::npos) << "file names and contents do not name the key";

    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits that stat puts in the same field. A folder needs the
    // owner's execute bit to be entered, hence 0700 here and 0600 for the files below, store.key
    // included.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const auto& entry : fs::directory_iterator(folder))
    {
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
    }
}

TEST_F(CredentialStoreTest, DamagedMovedOrForeignValuesAreReportedAndAbsent)
{
    GemStackCredentialStore store(folder);
    store.Write("A", "alpha");
    ASSERT_EQ(ValueFiles().size(), 1u);
    // Taken while A's file is the only one, since nothing else tells which file belongs to which
    // key. After the second write, the path that differs from this one is B's.
    fs::path a = ValueFiles()[0];
    store.Write("B", "beta");
    fs::path b;
    for (const fs::path& p : ValueFiles())
        if (p != a)
            b = p;

    // A's sealed bytes under B's name do not open: each value is bound to its key.
    fs::copy_file(a, b, fs::copy_options::overwrite_existing);
    {
        // The capture lives only in this block, so the count covers this one read: one damaged
        // value gives one report.
        LogCapture log;
        EXPECT_EQ(store.Read("B"), std::nullopt);
        EXPECT_EQ(log.Count(), 1u);
    }
    // One flipped byte, or a cut file.
    std::string bytes;
    {
        std::ifstream f(a, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), {});
    }
    // Both variants start from the intact bytes, so the damage does not add up. The first keeps 10
    // bytes; the second swaps the byte at index 20 for itself with the lowest bit flipped, which
    // needs a file longer than 20 bytes.
    for (std::string damaged : {bytes.substr(0, 10), std::string(bytes).replace(20, 1, 1, char(bytes[20] ^ 1))})
    {
        // The unnamed stream closes at the end of this statement, so the damaged bytes are on disk
        // before the read.
        std::ofstream(a, std::ios::binary | std::ios::trunc) << damaged;
        LogCapture log;
        EXPECT_EQ(store.Read("A"), std::nullopt);
    }
    // Another store key (another machine's folder) opens nothing; writing again recovers.
    std::ofstream(fs::path(folder) / "store.key", std::ios::binary | std::ios::trunc) << "short";
    {
        LogCapture log;
        EXPECT_EQ(store.Read("A"), std::nullopt);
        // A's file still carries the flipped byte from the loop and the key file is now five bytes
        // long, so this write has to recover from both.
        store.Write("A", "again");
    }
    EXPECT_EQ(store.Read("A"), "again");
}

TEST_F(CredentialStoreTest, AFolderThatCannotBeMadeFailsTheWrite)
{
    fs::create_directories(root);
    // A plain file named Library makes it impossible to create Library/Credentials, even for the
    // superuser, whom permissions would not stop.
    std::ofstream(root / "Library") << "a file where the folder should be";
    // Built outside EXPECT_THROW: a folder that cannot be made must not fail the constructor, only
    // the write.
    GemStackCredentialStore store(folder);
    EXPECT_THROW(store.Write("A", "alpha"), std::runtime_error);
    EXPECT_THROW(GemStackCredentialStore("").Write("A", "alpha"), std::runtime_error);
}

// On a full disk (a small memory file system, filled; mounting needs the superuser) the failed write
// names its file and the reason, and leaves no half-written file.
TEST_F(CredentialStoreTest, AWriteOntoAFullDiskNamesTheFileAndTheReason)
{
    fs::create_directories(root);
    // The user check comes first, so an ordinary user skips the test without a mount being tried.
    if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=64k tmpfs " + root.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no memory file system can be mounted here";
    GemStackCredentialStore store(folder);
    // Written while there is still room, so the folder exists already and there is an older value
    // that the failed write must not harm.
    store.Write("A", "alpha");
    // dd copies until the device is full and so ends with an error, which is why its result is not
    // looked at.
    std::system(("dd if=/dev/zero of=" + root.string() + "/fill bs=1k 2>/dev/null").c_str());
    std::string what;
    try
    {
        store.Write("B", std::string(8000, 'b'));
    }
    catch (const std::runtime_error& e)
    {
        what = e.what();
    }
    // From the mount to the umount, results are only gathered in locals. A fatal assertion in
    // between would return early and leave the file system mounted.
    bool halfFiles = false;
    for (const auto& entry : fs::directory_iterator(folder))
        halfFiles = halfFiles || entry.path().extension() == ".tmp";
    const std::optional<std::string> kept = store.Read("A");
    // Must come before TearDown, because remove_all cannot delete a folder that is still a mount
    // point.
    std::system(("umount " + root.string()).c_str());
    EXPECT_NE(what.find("the credential store could not write a value " + folder + "/"), std::string::npos) << what;
    EXPECT_NE(what.find(": No space left on device"), std::string::npos) << what;
    EXPECT_FALSE(halfFiles);
    EXPECT_EQ(kept, "alpha");
}
} // namespace
