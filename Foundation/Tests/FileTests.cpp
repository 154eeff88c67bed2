/*
 * Runs the file layer against a real temporary folder: whole-file helpers, the File class with its
 * tracked position, opening with retries, directory operations and name rules. Two replaceable
 * openers stand between File and fopen, one to make opens fail on demand and one to expose the
 * underlying stream. Openers and the current directory are process-wide, so the fixture sets them
 * back after each test. Captured log messages show which failures are reported and which stay
 * silent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "Foundation/Files/File.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"

namespace
{
// A fresh temporary folder that is also the current directory while the test runs.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Root = m_Folder.Path();
        m_PreviousDirectory = GetCurrentDirectory();
        SetCurrentDirectory(m_Root);
    }
    // Runs before the members are destroyed, so the current directory has left the temporary
    // folder by the time m_Folder goes away.
    void TearDown() override
    {
        SetIFileOpener(nullptr);
        SetCurrentDirectory(m_PreviousDirectory);
    }
    std::string Abs(const char* name) const { return m_Root + "/" + name; }

    TemporaryFolder m_Folder;
    std::string m_Root;
    EngineString m_PreviousDirectory;
};

int g_OpenAttempts = 0;
// The number of the first attempt that may open the file; 0 makes every attempt fail.
int g_SucceedOnAttempt = 0;
FILE* g_LastStream = nullptr;

// Counts attempts before deciding: with g_SucceedOnAttempt at 2 the first returns null and the
// second reaches fopen. Tests reset the counter themselves.
struct CountingOpener : IFileOpener
{
    FILE* Open(const char* path, const char* mode) override
    {
        ++g_OpenAttempts;
        if (g_SucceedOnAttempt == 0 || g_OpenAttempts < g_SucceedOnAttempt)
            return nullptr;
        return std::fopen(path, mode);
    }
} g_CountingOpener;

// Keeps the stream it hands out, so a test can move it without File knowing.
struct RememberingOpener : IFileOpener
{
    FILE* Open(const char* path, const char* mode) override
    {
        g_LastStream = std::fopen(path, mode);
        return g_LastStream;
    }
} g_RememberingOpener;

TEST_F(FileTest, WholeFileHelpersRoundTrip)
{
    const char text[] = "0123456789";
    ASSERT_TRUE(WriteBytesToFile(text, 10, "ten.bin"));
    // Written under a relative name and found under the absolute one, so relative names resolve
    // against the current directory.
    EXPECT_TRUE(IsFileCreated(Abs("ten.bin")));
    EXPECT_EQ(GetFileLength("ten.bin"), 10u);

    EngineString read;
    ASSERT_TRUE(ReadStringFromFile(&read, "ten.bin"));
    EXPECT_EQ(read, "0123456789");

    char buffer[20] = {};
    // The file has only 10 bytes; a request that cannot be filled completely is a failure, while 4
    // of 10 is fine.
    EXPECT_FALSE(ReadFromFile("ten.bin", buffer, 20));
    EXPECT_TRUE(ReadFromFile("ten.bin", buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "0123");

    // A missing file and an empty one both give length 0; only the read below tells them apart.
    EXPECT_EQ(GetFileLength("missing.bin"), 0u);
    EXPECT_FALSE(ReadStringFromFile(&read, "missing.bin"));
    // A directory opens as a stream but has no size to read.
    ASSERT_TRUE(CreateDirectory("folder"));
    EXPECT_FALSE(ReadStringFromFile(&read, "folder"));
    EXPECT_FALSE(ReadFromFile("folder", buffer, 1));

    ASSERT_TRUE(WriteBytesToFile("", 0, "empty.bin"));
    EXPECT_TRUE(ReadStringFromFile(&read, "empty.bin"));
    EXPECT_TRUE(read.empty());
}

TEST_F(FileTest, PositionedReadsAndWritesTrackThePosition)
{
    ASSERT_TRUE(WriteBytesToFile("abcdefghij", 10, "data.bin"));
    File file;
    ASSERT_TRUE(file.Open("data.bin", kReadWritePermission));
    EXPECT_EQ(file.GetPath(), "data.bin");
    EXPECT_TRUE(file.Write(4, "XY", 2));
    // The position is the write's offset plus its size, 4 + 2.
    EXPECT_EQ(file.GetPosition(), 6);

    char buffer[16] = {};
    // A C stream opened for both needs a seek or flush between writing and reading. Going from
    // position 6 back to 0 brings that seek.
    EXPECT_EQ(file.Read(0, buffer, 10), 10u);
    EXPECT_EQ(std::string(buffer, 10), "abcdXYghij");
    EXPECT_EQ(file.GetPosition(), 10);
    // At the end of the file a read returns what there is, which is nothing.
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    // Only two bytes remain from offset 8. A short read returns its count, unlike ReadFromFile,
    // which fails.
    EXPECT_EQ(file.Read(8, buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ij");
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.GetPath().empty());

    EngineString read;
    ASSERT_TRUE(ReadStringFromFile(&read, "data.bin"));
    EXPECT_EQ(read, "abcdXYghij");
}

// Shows that File compares the requested offset with its own tracked position and skips the seek
// when they agree.
TEST_F(FileTest, ConsecutivePositionedReadsDoNotSeek)
{
    ASSERT_TRUE(WriteBytesToFile("abcdefghij", 10, "data.bin"));
    SetIFileOpener(&g_RememberingOpener);
    File file;
    ASSERT_TRUE(file.Open("data.bin", kReadPermission));
    ASSERT_NE(g_LastStream, nullptr);
    char buffer[4] = {};
    ASSERT_EQ(file.Read(0, buffer, 2), 2u);
    // Move the stream behind the file's back: a read continuing at the tracked offset must not seek.
    std::fseek(g_LastStream, 6, SEEK_SET);
    // The tracked position is 2, but the stream now stands at 6. Getting "gh" proves there was no
    // seek; with one it would be "cd".
    ASSERT_EQ(file.Read(2, buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "gh");
    // A different offset seeks.
    ASSERT_EQ(file.Read(1, buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    file.Close();
}

TEST_F(FileTest, AppendStartsAtTheEnd)
{
    ASSERT_TRUE(WriteBytesToFile("abc", 3, "log.txt"));
    File file;
    ASSERT_TRUE(file.Open("log.txt", kAppendPermission));
    // The tracked position starts at the existing length, not at 0, so it stays right as writes
    // are appended.
    EXPECT_EQ(file.GetPosition(), 3);
    EXPECT_TRUE(file.Write("de", 2));
    EXPECT_EQ(file.GetPosition(), 5);
    file.Close();
    EngineString read;
    ASSERT_TRUE(ReadStringFromFile(&read, "log.txt"));
    EXPECT_EQ(read, "abcde");

    // Write mode truncates.
    ASSERT_TRUE(file.Open("log.txt", kWritePermission));
    file.Close();
    EXPECT_EQ(GetFileLength("log.txt"), 0u);
}

TEST_F(FileTest, FailingOpenRetriesOnlyWhenAsked)
{
    struct Case
    {
        int behaviour;
        int attempts;
        size_t logs;
    };
    // Retrying makes five attempts in all, yet a failure is logged once and not per attempt. The
    // silent flag removes that message without changing the number of attempts.
    const Case cases[] = {{kNormalBehavior, 1, 1}, {kSilentReturnOnOpenFail, 1, 0},
                          {kRetryOnOpenFail, 5, 1}, {kRetryOnOpenFail | kSilentReturnOnOpenFail, 5, 0}};
    SetIFileOpener(&g_CountingOpener);
    g_SucceedOnAttempt = 0;
    for (const Case& c : cases)
    {
        // A new capture for each case, so message counts start from zero.
        LogCapture capture;
        g_OpenAttempts = 0;
        File file;
        EXPECT_FALSE(file.Open("missing/file.bin", kReadPermission, c.behaviour));
        EXPECT_EQ(g_OpenAttempts, c.attempts) << c.behaviour;
        EXPECT_EQ(capture.Count(), c.logs) << c.behaviour;
        EXPECT_EQ(capture.CountContaining("Failed to open file at path: missing/file.bin"), c.logs);
        if (c.logs > 0)
        {
            EXPECT_EQ(capture.Entries()[0].type, kLogTypeError);
        }
    }
}

TEST_F(FileTest, RetriedOpenSucceedsOnALaterAttempt)
{
    ASSERT_TRUE(WriteBytesToFile("x", 1, "late.bin"));
    SetIFileOpener(&g_CountingOpener);
    g_OpenAttempts = 0;
    g_SucceedOnAttempt = 2;
    LogCapture capture;
    File file;
    EXPECT_TRUE(file.Open("late.bin", kReadPermission, kRetryOnOpenFail));
    EXPECT_EQ(g_OpenAttempts, 2);
    // The failed first attempt leaves no message, since the open as a whole succeeded.
    EXPECT_EQ(capture.Count(), 0u);
    file.Close();
}

TEST_F(FileTest, ReadAndWriteWithoutAStreamLog)
{
    LogCapture capture;
    File file;
    char buffer[4];
    // Both the plain and the positioned form must check for a stream, hence two messages of each
    // kind.
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.Read(0, buffer, 4), 0u);
    EXPECT_FALSE(file.Write("ab", 2));
    EXPECT_FALSE(file.Write(0, "ab", 2));
    EXPECT_EQ(capture.CountContaining("Reading failed because the file was not opened"), 2u);
    EXPECT_EQ(capture.CountContaining("Writing failed because the file was not opened"), 2u);
    // Writing to a stream opened for reading fails with the path in the message.
    ASSERT_TRUE(WriteBytesToFile("abc", 3, "ro.bin"));
    ASSERT_TRUE(file.Open("ro.bin", kReadPermission));
    EXPECT_FALSE(file.Write("z", 1));
    EXPECT_TRUE(capture.Contains("Writing to file ro.bin"));
    file.Close();
}

TEST_F(FileTest, DirectoriesAreCreatedListedAndDeletedRecursively)
{
    ASSERT_TRUE(CreateDirectory("tree"));
    EXPECT_TRUE(CreateDirectory("tree")); // already there
    EXPECT_TRUE(IsDirectoryCreated(Abs("tree")));
    ASSERT_TRUE(CreateDirectory("tree/sub"));
    for (const char* name : {"tree/a.txt", "tree/CVS", "tree/notes.TMP", "tree/backup~", "tree/.hidden", "tree/sub/deep.bin"})
        ASSERT_TRUE(WriteBytesToFile("x", 1, name)) << name;

    FileNameSet contents;
    ASSERT_TRUE(GetFolderContentsAtPath("tree", contents));
    // Names come back with the folder in front. Ignored names are left out, and the listing does
    // not descend: "tree/sub" appears but its deep.bin does not.
    EXPECT_EQ(contents, (FileNameSet{"tree/a.txt", "tree/sub"}));
    EXPECT_FALSE(GetFolderContentsAtPath("nowhere", contents));

    // A file in the way.
    EXPECT_FALSE(CreateDirectory("tree/a.txt"));
    EXPECT_TRUE(IsFileCreated("tree/a.txt"));

    EXPECT_TRUE(RenameFile("tree/a.txt", "tree/b.txt"));
    EXPECT_TRUE(IsFileCreated("tree/b.txt"));
    EXPECT_FALSE(RenameFile("tree/a.txt", "tree/c.txt"));

    // Deletion must also remove the files that listing skips, such as .hidden and CVS, or the
    // folder would not be empty and could not go.
    EXPECT_TRUE(DeleteFileOrDirectory("tree"));
    EXPECT_FALSE(IsDirectoryCreated("tree"));
    EXPECT_FALSE(DeleteFileOrDirectory("tree"));
}

TEST_F(FileTest, LockedFileIsInUse)
{
    ASSERT_TRUE(CreateDirectory("busy"));
    ASSERT_TRUE(WriteBytesToFile("x", 1, "busy/f.bin"));
    EXPECT_FALSE(IsFileOrDirectoryInUse("busy"));
    FILE* holder = std::fopen(Abs("busy/f.bin").c_str(), "rb");
    ASSERT_NE(holder, nullptr);
    // An flock lock belongs to the open stream's file description, so another open of the same
    // file conflicts even within this process. LOCK_NB makes a conflict fail at once instead of
    // waiting.
    ASSERT_EQ(flock(fileno(holder), LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(IsFileOrDirectoryInUse("busy/f.bin"));
    // A folder counts as in use when a file inside it is.
    EXPECT_TRUE(IsFileOrDirectoryInUse("busy"));
    // Closing the only descriptor releases the lock.
    std::fclose(holder);
    EXPECT_FALSE(IsFileOrDirectoryInUse("busy/f.bin"));
    EXPECT_FALSE(IsFileOrDirectoryInUse("nothing"));
}

TEST(FileNames, IgnoredNames)
{
    // Letter case does not matter, and "cvs" must be the whole name while ".tmp" must be the
    // ending: "cvsx", "a.tmpx" and "tmp" without a dot are kept. The empty name is ignored.
    const std::pair<const char*, bool> cases[] = {
        {"", true},        {"CVS", true},  {"cvs", true},   {"notes.TMP", true}, {"a.tmp", true},
        {".tmp", true},    {"backup~", true}, {".hidden", true}, {"tmp", false},  {"a.tmpx", false},
        {"cvsx", false},   {"file.txt", false},
    };
    for (const auto& [name, ignored] : cases)
        EXPECT_EQ(IsIgnoredFileName(name, std::strlen(name)), ignored) << name;
}

TEST(FileNames, AbsolutePathFromCurrentDirectory)
{
    // This test has no fixture, so it saves the directory and restores it itself.
    EngineString previous = GetCurrentDirectory();
    SetCurrentDirectory("/app");
    EXPECT_EQ(PathToAbsolutePath("Data/x"), "/app/Data/x");
    EXPECT_EQ(PathToAbsolutePath("/etc"), "/etc");
    // An empty path gives the directory itself, without a trailing slash.
    EXPECT_EQ(PathToAbsolutePath(""), "/app");
    EXPECT_EQ(OpenFileWithMode("/etc/hostname", 4), nullptr);
    SetCurrentDirectory(previous);
}
}
