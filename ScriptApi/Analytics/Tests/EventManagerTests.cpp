/*
 * Runs an EventManager over a real temporary folder and checks which events a block holds, when a
 * session is written to disk and when its archive goes. A test starts a session, queues events,
 * takes a block with GetDataBlock and then reports it with OnDataBlockConsumed, which is what
 * removes the events and moves delivery on to the next session. The store, archives and manager of
 * the fixture share one folder, so the number of its subfolders tells how many sessions are
 * archived.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScriptApi/Analytics/EventManager.h"
#include "ScriptApi/Analytics/Json.h"
#include "ScriptApi/Analytics/SessionConfig.h"
#include "ScriptApi/Analytics/Tests/AnalyticsTestSupport.h"

namespace AnalyticsEventManagerTests
{
using namespace ZanthEngine::Analytics;
namespace Texts = ZanthEngine::Analytics::Texts;

class AnalyticsEventManager : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration, which this list follows: the
    // store needs the folder's path, and the manager is handed the wrapper, the configuration and
    // the archives.
    AnalyticsEventManager()
        : m_Folder(AnalyticsTesting::TemporaryFolder("manager")), m_Cache(m_Folder.string()),
          m_Config("LinuxPlayer", m_Cache, "config"), m_Archives(m_Cache), m_Manager(m_Wrapper, m_Config, m_Archives)
    {
        EpochTime::SetClock(&AnalyticsTesting::FakeClock);
    }
    // This body runs before the members are destroyed, so the folder goes while the store and the
    // manager still exist.
    ~AnalyticsEventManager() override { std::filesystem::remove_all(m_Folder); }

    void Queue(int count, const char* name = "tap")
    {
        for (int i = 0; i < count; ++i)
            m_Manager.QueueEvent(CustomEvent(name));
    }
    // The event names of the block's Events array and its header, read back with the client's JSON.
    static std::vector<std::string> BlockNames(const std::string& body, ValueDictionary* header = nullptr)
    {
        Value parsed = Json::Deserialize(body);
        std::vector<std::string> names;
        const ValueDictionary* top = parsed.AsDictionary();
        // A body that is not a JSON object gives no names and leaves header as it was, so the
        // caller's check of the size or names fails instead of a null being read.
        if (top == nullptr)
            return names;
        if (header != nullptr && top->Find(Texts::kCommonHeader) && top->Find(Texts::kCommonHeader)->AsDictionary())
            *header = *top->Find(Texts::kCommonHeader)->AsDictionary();
        if (const Value* events = top->Find(Texts::kEvents); events && events->AsList())
            for (const Value& event : *events->AsList())
            {
                // An event without a name is listed as "?", which keeps the result as long as the
                // Events array and in its order.
                const Value* name = event.AsDictionary() ? event.AsDictionary()->Find(Texts::kCustomEventName) : nullptr;
                names.push_back(name && name->AsString() ? *name->AsString() : std::string("?"));
            }
        return names;
    }
    // Counts directories directly below the folder, as an archive is a directory of its own; plain
    // files there do not count.
    size_t ArchiveFolders() const
    {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }

    std::filesystem::path m_Folder;
    AnalyticsTesting::TestWrapper m_Wrapper;
    FileStore m_Cache;
    SessionConfig m_Config;
    ArchiveManager m_Archives;
    EventManager m_Manager;
};

TEST_F(AnalyticsEventManager, BlocksAreTheFirstEventsOfTheDeliveredSessionWithItsHeader)
{
    EXPECT_FALSE(m_Manager.QueueEvent(CustomEvent("early"))) << "no running session yet";
    m_Manager.Start("app", "user", 42);
    Queue(5);
    int32_t count = 0, high = 0;
    std::optional<std::string> body = m_Manager.GetDataBlock(30, count, high);
    ASSERT_TRUE(body);
    // Five and not six: the event refused before Start was not kept for later.
    EXPECT_EQ(count, 5);
    ValueDictionary header;
    EXPECT_EQ(BlockNames(*body, &header).size(), 5u);
    EXPECT_EQ(header.Find(Texts::kSessionId)->AsInteger() ? *header.Find(Texts::kSessionId)->AsInteger() : 0, 42);
    // The high-priority count belongs to the record saved on disk and is left out of the header
    // that is sent.
    EXPECT_FALSE(header.Contains(Texts::kCountHighPriority));
    EXPECT_FALSE(header.Contains(Texts::kDebugDevice)) << "only a debug device says so";
    // A request for no events gives no block at all, not a block with an empty list.
    EXPECT_EQ(m_Manager.GetEventDataBlock(0, high), std::nullopt);
    EXPECT_EQ(ArchiveFolders(), 0u) << "plain events cost no disk access";
}

TEST_F(AnalyticsEventManager, HighPriorityEventsAreCountedSavedAndConsumedOnlyWhenTheCountAllows)
{
    m_Manager.Start("app", "user", 1);
    EXPECT_TRUE(m_Manager.ShouldWaitForGroupedData());
    m_Manager.QueueEvent(AppStartEvent());
    Queue(1);
    EXPECT_FALSE(m_Manager.ShouldWaitForGroupedData()) << "a high-priority event goes at once";
    EXPECT_EQ(ArchiveFolders(), 1u) << "the running session was saved";
    int32_t count = 0, high = 0;
    ASSERT_TRUE(m_Manager.GetDataBlock(30, count, high));
    EXPECT_EQ(high, 1);
    // Two events are queued and one of them is counted as high priority. This call removes one
    // event, but 5 is more than the 1 counted, so the count stays 1. The next call removes the
    // second event and takes the count down, which empties the session.
    m_Manager.OnDataBlockConsumed(1, 5);
    EXPECT_EQ(m_Manager.get_ActiveGameSessionInfo()->countHighPriority, 1) << "more than counted: unchanged";
    m_Manager.OnDataBlockConsumed(1, 1);
    EXPECT_EQ(m_Manager.GetTotalNumbOfEvents(), 0);
    EXPECT_EQ(ArchiveFolders(), 0u) << "a fully delivered session's archive goes";
}

TEST_F(AnalyticsEventManager, TheQueueLimitTurnsTheDeliveredQueueIntoAnArchiveAndStartsAFreshOne)
{
    m_Manager.Start("app", "user", 7);
    // The first 300 events fill the queue. The 301st finds it full, so the 300 become the archived
    // queue being delivered and the new event is alone in a fresh active queue.
    Queue(300, "old");
    Queue(1, "new");
    EXPECT_TRUE(m_Manager.get_DispatchingFromArchivedQueue());
    EXPECT_EQ(m_Manager.get_ActiveCount(), 1u);
    // The total is that of the queue being delivered, so the one event in the active queue is not
    // part of it.
    EXPECT_EQ(m_Manager.GetTotalNumbOfEvents(), 300);
    EXPECT_EQ(ArchiveFolders(), 1u) << "the 300 were saved before the new queue began";
    EXPECT_EQ(m_Manager.get_DispatchGameSessionInfo()->sessionId, 7);
    EXPECT_NE(m_Manager.get_DispatchGameSessionInfo(), m_Manager.get_ActiveGameSessionInfo());
}

TEST_F(AnalyticsEventManager, ArchivesAreDeliveredOldestFirstThenTheRunningSession)
{
    // Writes an archive with a chosen time straight through the archive manager, without a running
    // session.
    auto archive = [&](int64_t sessionId, int64_t time, const char* name) {
        GameSessionInfo record = GameSessionInfo::CreateGameSessionInfo("app", "user", sessionId, "LinuxPlayer");
        record.archivedTime = time; // as an earlier run left them
        SessionEventQueue queue;
        queue.QueueEvent(*CustomEvent(name).ToDataString());
        m_Archives.ArchiveSession(record, queue);
    };
    // Saved newest first, so the delivery order checked below can come from the archive times and
    // not from the order of saving.
    archive(2, 2000, "second");
    archive(1, 1000, "first");
    // An archive holding only its events file is dropped when met.
    std::filesystem::create_directory(m_Folder / "500");
    // Time 500 sorts ahead of 1000 and 2000, so delivery meets this folder first and has to get
    // past it to reach "first".
    std::ofstream(m_Folder / "500" / (std::string(k_EventFilePrefix) + "500")) << "{}\n";

    m_Manager.Start("app", "user", 3);
    Queue(1, "running");
    std::vector<std::string> delivered;
    // Three sessions need three rounds; the guard of 5 turns a delivery that makes no progress
    // into a failed comparison instead of an endless loop.
    for (int guard = 0; guard < 5 && m_Manager.GetTotalNumbOfEvents() > 0; ++guard)
    {
        int32_t count = 0, high = 0;
        std::optional<std::string> body = m_Manager.GetDataBlock(30, count, high);
        ASSERT_TRUE(body);
        for (const std::string& name : BlockNames(*body))
            delivered.push_back(name);
        m_Manager.OnDataBlockConsumed(count, high);
    }
    EXPECT_EQ(delivered, (std::vector<std::string>{"first", "second", "running"}));
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "500"));
    EXPECT_EQ(ArchiveFolders(), 0u);
}

TEST_F(AnalyticsEventManager, APauseSavesTheRunningSessionAndARestOfAPartlyDeliveredArchive)
{
    m_Config.m_MaxNumbOfEventInGroup = 2;
    m_Manager.Start("app", "user", 9);
    // Three events and a block of two leave one behind, which both stores opened below must find.
    Queue(3, "a");
    m_Manager.Pause();
    ASSERT_EQ(ArchiveFolders(), 1u);
    EXPECT_TRUE(m_Manager.get_DispatchingFromArchivedQueue()) << "the saved session is delivered as an archive";
    int32_t count = 0, high = 0;
    ASSERT_TRUE(m_Manager.GetDataBlock(2, count, high));
    m_Manager.OnDataBlockConsumed(count, high);
    {
        // The taken block left the file at once: a run that ends now does not send it again.
        ArchiveManager nextRun(m_Cache);
        std::optional<ArchivedSession> left = nextRun.GetFirstArchiveSession();
        ASSERT_TRUE(left);
        EXPECT_EQ(left->queue->get_Count(), 1u);
    }
    // A second pause must neither lose the remaining event nor add it to the file again.
    m_Manager.Pause();
    // A new store (the next run) finds the one event left.
    ArchiveManager archives(m_Cache);
    std::optional<ArchivedSession> left = archives.GetFirstArchiveSession();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->queue->get_Count(), 1u);
    EXPECT_EQ(left->record.sessionId, 9);
}
} // namespace AnalyticsEventManagerTests
