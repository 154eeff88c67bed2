/*
 * Checks on a real folder how sessions are archived and read back, and how the event queue hands
 * out its lines. The Archive helper claims a free archive time, fills a queue and saves both;
 * GetFirstArchiveSession then returns the archive with the lowest time, which stays first until it
 * is deleted. A second ArchiveManager over the same store plays a later run that knows just what
 * is on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "ScriptApi/Analytics/EventStore.h"

using namespace ZanthEngine::Analytics;

namespace
{
class AnalyticsEventStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep runs side by side apart; the folder is still
        // cleared first, as process ids are used again.
        m_Folder = std::filesystem::temp_directory_path() /
                   ("zanth-analytics-store-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Folder);
    }
    void TearDown() override
    {
        // With an error code these calls do not throw when the folder was not created or cannot be
        // changed.
        std::error_code error;
        std::filesystem::permissions(m_Folder, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(m_Folder, error);
    }

    // Returns the record with the time it really got, which can be later than the requested now.
    GameSessionInfo Archive(ArchiveManager& archives, int64_t sessionId, int64_t now, std::vector<std::string> lines)
    {
        GameSessionInfo record = GameSessionInfo::CreateGameSessionInfo("app", "user", sessionId, "LinuxPlayer");
        record.archivedTime = archives.NewArchiveTime(now);
        SessionEventQueue queue;
        for (std::string& line : lines)
            queue.QueueEvent(std::move(line));
        archives.ArchiveSession(record, queue);
        return record;
    }

    std::filesystem::path m_Folder;
};
} // namespace

TEST_F(AnalyticsEventStore, ArchivesComeBackOldestFirstAndSavesInOneMillisecondBothSurvive)
{
    FileStore cache(m_Folder.string());
    ArchiveManager earlierRun(cache);
    // Time 10 is taken through another manager, so the second one can learn of it from the disk
    // alone.
    Archive(earlierRun, 3, 10, {"{\"c\":1}"});
    ArchiveManager archives(cache);
    Archive(archives, 1, 9, {"{\"a\":1}", "{\"a\":2}"});
    GameSessionInfo second = Archive(archives, 2, 9, {"{\"b\":1}"});
    EXPECT_EQ(second.archivedTime, 11) << "9 is taken, and so is 10 on disk";
    std::filesystem::create_directory(m_Folder / "notes");

    std::vector<int64_t> delivered;
    while (std::optional<ArchivedSession> session = archives.GetFirstArchiveSession())
    {
        // A record without an archive time ends the loop instead of being deleted and counted as
        // delivered.
        if (session->record.archivedTime == 0)
            break;
        delivered.push_back(session->record.sessionId);
        if (session->record.sessionId == 1)
        {
            EXPECT_EQ(session->queue->GetItems(5), (std::vector<std::string>{"{\"a\":1}", "{\"a\":2}"}));
        }
        // Without this the next call would return the same archive and the loop would not advance.
        archives.DeleteArchiveSession(session->record);
    }
    // Archive times 9, 10, 11: numeric order, not the listing's; the folder that is no archive goes last
    // and, unreadable, is deleted.
    EXPECT_EQ(delivered, (std::vector<int64_t>{1, 3, 2}));
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "notes"));
}

TEST_F(AnalyticsEventStore, UnreadableArchivesAreDeletedAndAnUndeletableOneStopsTheScan)
{
    FileStore cache(m_Folder.string());
    ArchiveManager archives(cache);
    Archive(archives, 5, 100, {"{}"});
    // Folder 50 has events but no session record. It sorts before 100, so the scan must delete it
    // before it can reach session 5.
    std::filesystem::create_directories(m_Folder / "50");
    std::ofstream(m_Folder / "50" / "events_50") << "{}\n";
    std::optional<ArchivedSession> first = archives.GetFirstArchiveSession();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->record.sessionId, 5);
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "50"));

    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the owner of the machine";
    // Without write permission on "60" its subfolder cannot be removed, so the folder stays. The
    // scan then returns nothing, although the readable archive of time 100 is still there behind
    // it.
    std::filesystem::create_directories(m_Folder / "60" / "inner");
    std::filesystem::permissions(m_Folder / "60", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(archives.GetFirstArchiveSession());
    // TearDown changes the permissions of the top folder alone, so this one must be writable again
    // for its removal to work.
    std::filesystem::permissions(m_Folder / "60", std::filesystem::perms::owner_all);
}

TEST_F(AnalyticsEventStore, QueueTakesBlocksAndRestoresFromFile)
{
    FileStore cache(m_Folder.string());
    SessionEventQueue queue;
    EXPECT_EQ(queue.GetItems(3), std::nullopt);
    for (const char* line : {"1", "2", "3"})
        queue.QueueEvent(line);
    // GetItems leaves the lines in the queue; PurgeItems is what removes them from the front.
    EXPECT_EQ(queue.GetItems(2), (std::vector<std::string>{"1", "2"}));
    queue.PurgeItems(2);
    // Asking for more than there is gives what is left.
    EXPECT_EQ(queue.GetItems(9), (std::vector<std::string>{"3"}));
    queue.SaveToFile(cache, "lines");
    SessionEventQueue restored;
    ASSERT_TRUE(restored.RestoreFromFile(cache, "lines"));
    EXPECT_EQ(restored.get_Count(), 1u);
    EXPECT_FALSE(restored.RestoreFromFile(cache, "absent"));
    // A failed restore empties the queue: the line restored before is gone.
    EXPECT_EQ(restored.get_Count(), 0u);
}
