/*
 * Keeps the running session's events in memory, saves them to numbered archives and hands out
 * blocks of one chosen session for upload. Two pairs of queue and record carry the work: the
 * active pair receives events, and the dispatch pair is delivered; they are the same objects while
 * the running session itself goes out. Start must come first, since events are refused until it
 * has made the active pair. Blocks are copied out and removed only once reported as consumed,
 * after which a drained archive gives way to the next.
 */
#include "ScriptApi/Analytics/EventManager.h"

#include <algorithm>

#include "ScriptApi/Analytics/Logger.h"
#include "ScriptApi/Analytics/PlatformWrapper.h"
#include "ScriptApi/Analytics/SessionConfig.h"
#include "ScriptApi/Analytics/UploadBody.h"

namespace ZanthEngine::Analytics
{
EventManager::EventManager(IApplication& application, SessionConfig& config, ArchiveManager& archives)
    : m_Application(application), m_SessionConfig(config), m_ArchiveManager(archives)
{
}

void EventManager::Start(const std::string& appId, const std::string& userId, int64_t sessionId)
{
    ZANTH_ANALYTICS_INFO("Analytics: event store starts session " + std::to_string(sessionId));
    m_ActiveGameSessionInfo = std::make_shared<GameSessionInfo>(
        GameSessionInfo::CreateGameSessionInfo(appId, userId, sessionId, m_Application.get_platformName()));
    m_ActiveGameSessionInfo->debugDevice = m_SessionConfig.m_DebugDevice;
    m_ActiveSessionEventQueue = std::make_shared<SessionEventQueue>();
    // Comes last because, with no archive waiting, the choice falls on the active pair made just
    // above.
    SetupDispatcherQueue();
}

void EventManager::SetupDispatcherQueue()
{
    // The flag speaks of the chosen session alone, so a new choice starts it afresh.
    m_HasDataBeenDispatchedFromQueue = false;
    if (std::optional<ArchivedSession> archive = m_ArchiveManager.GetFirstArchiveSession())
    {
        // The running session's own archive is delivered from memory, where its newest events are.
        if (m_ActiveGameSessionInfo && m_ActiveGameSessionInfo->archivedTime != 0 &&
            archive->record.archivedTime == m_ActiveGameSessionInfo->archivedTime)
        {
            m_DispatchSessionEventQueue = m_ActiveSessionEventQueue;
            m_DispatchGameSessionInfo = m_ActiveGameSessionInfo;
            m_DispatchingFromArchivedQueue = false;
            return;
        }
        m_DispatchGameSessionInfo = std::make_shared<GameSessionInfo>(std::move(archive->record));
        m_DispatchSessionEventQueue = std::move(archive->queue);
        m_DispatchingFromArchivedQueue = true;
        return;
    }
    m_DispatchSessionEventQueue = m_ActiveSessionEventQueue;
    m_DispatchGameSessionInfo = m_ActiveGameSessionInfo;
    m_DispatchingFromArchivedQueue = false;
}

bool EventManager::QueueEvent(const AnalyticsEvent& event)
{
    if (!m_ActiveSessionEventQueue)
        return false;
    // Tested before the event is added. With a limit of 1000, the 1001st event finds 1000 waiting,
    // has them saved and set aside, and then becomes the first of an emptied or new queue.
    if (int64_t(m_ActiveSessionEventQueue->get_Count()) >= m_SessionConfig.m_MaxNumbOfEventInQueue)
        HandleActiveEventQueueSizeLimit();
    std::optional<std::string> line = event.ToDataString();
    if (!line)
        return true; // an event that cannot be written is dropped (the writer logged why)
    m_ActiveSessionEventQueue->QueueEvent(std::move(*line));
    if (event.get_HighPriority())
    {
        // Raised before the save, so the archived record already counts this event.
        ++m_ActiveGameSessionInfo->countHighPriority;
        SaveActiveSession();
    }
    else if (event.get_CacheImmediately())
        SaveActiveSession();
    return true;
}

void EventManager::SaveActiveSession()
{
    if (!m_ActiveSessionEventQueue || m_ActiveSessionEventQueue->get_Count() == 0)
        return;
    // The number is drawn at the first save and kept, so later saves replace the same archive
    // instead of leaving the same events in several.
    if (m_ActiveGameSessionInfo->archivedTime == 0)
        m_ActiveGameSessionInfo->archivedTime = m_ArchiveManager.NewArchiveTime(EpochTime::CreateFromNow().UnixMilliseconds);
    ZANTH_ANALYTICS_INFO("Analytics: saving the running session as " +
                         std::to_string(m_ActiveGameSessionInfo->archivedTime));
    m_ArchiveManager.ArchiveSession(*m_ActiveGameSessionInfo, *m_ActiveSessionEventQueue);
}

// Empties the queue object in place, so a dispatch pair sharing it is emptied as well. Both
// callers save first; otherwise the waiting events would be lost.
void EventManager::PurgeActiveSession()
{
    if (!m_ActiveSessionEventQueue)
        return;
    m_ActiveSessionEventQueue->PurgeQueue();
    m_ActiveGameSessionInfo->ResetNonSessionData();
}

void EventManager::HandleActiveEventQueueSizeLimit()
{
    SaveActiveSession();
    if (m_DispatchingFromArchivedQueue)
    {
        // Delivery is busy with another session, so the events just saved can leave memory and
        // wait their turn as an archive.
        PurgeActiveSession();
        return;
    }
    // The running queue is the delivered one: delivery goes on from it as from an archive, and new
    // events start a fresh queue under a copy of the record.
    auto fresh = std::make_shared<GameSessionInfo>(*m_ActiveGameSessionInfo);
    fresh->ResetNonSessionData();
    m_ActiveGameSessionInfo = std::move(fresh);
    m_ActiveSessionEventQueue = std::make_shared<SessionEventQueue>();
    m_DispatchingFromArchivedQueue = true;
}

// The order matters: the running events are saved before they are purged, and the delivered
// archive is settled before the new choice clears the flag it depends on. Afterwards delivery
// starts again from the oldest archive on disk.
void EventManager::Pause()
{
    ZANTH_ANALYTICS_INFO("Analytics: event store pauses");
    if (m_ActiveSessionEventQueue)
    {
        SaveActiveSession();
        PurgeActiveSession();
    }
    SaveArchivedDispatchingSession();
    SetupDispatcherQueue();
}

void EventManager::SaveArchivedDispatchingSession()
{
    if (!m_DispatchingFromArchivedQueue || !m_HasDataBeenDispatchedFromQueue || !m_DispatchSessionEventQueue)
        return;
    // An archive without events would still be read as a valid session and chosen again as the
    // first, with nothing in it to send.
    if (m_DispatchSessionEventQueue->get_Count() == 0)
        m_ArchiveManager.DeleteArchiveSession(*m_DispatchGameSessionInfo);
    else
        m_ArchiveManager.ArchiveSession(*m_DispatchGameSessionInfo, *m_DispatchSessionEventQueue);
    m_DispatchSessionEventQueue.reset();
    m_DispatchGameSessionInfo.reset();
}

void EventManager::Resume()
{
    ZANTH_ANALYTICS_INFO("Analytics: event store resumes");
    SetupDispatcherQueue();
}

int64_t EventManager::GetTotalNumbOfEvents()
{
    return m_DispatchSessionEventQueue ? int64_t(m_DispatchSessionEventQueue->get_Count()) : 0;
}

// An archived session gains no more events, so waiting would bring nothing. A running one waits
// only while it holds no high-priority event.
bool EventManager::ShouldWaitForGroupedData()
{
    if (m_DispatchingFromArchivedQueue || !m_DispatchGameSessionInfo)
        return false;
    return m_DispatchGameSessionInfo->countHighPriority == 0;
}

std::optional<std::string> EventManager::GetDataBlock(int64_t requested, int32_t& count, int32_t& highPriority)
{
    // Never more than is waiting, never below zero: 30 waiting and 50 requested give 30, and a
    // negative request gives 0 and therefore no block.
    count = int32_t(std::min(GetTotalNumbOfEvents(), std::max<int64_t>(requested, 0)));
    return GetEventDataBlock(count, highPriority);
}

std::optional<std::string> EventManager::GetEventDataBlock(int32_t count, int32_t& highPriority)
{
    highPriority = 0;
    if (count <= 0 || !m_DispatchSessionEventQueue || !m_DispatchGameSessionInfo)
        return std::nullopt;
    // The lines are copied and stay queued, so a failed upload needs no putting back.
    std::optional<std::vector<std::string>> lines = m_DispatchSessionEventQueue->GetItems(size_t(count));
    if (!lines)
        return std::nullopt;
    int64_t high = 0;
    std::optional<std::string> body = WriteUploadBody(*m_DispatchGameSessionInfo, *lines, size_t(count), high);
    highPriority = int32_t(high);
    if (body)
        ZANTH_ANALYTICS_INFO("Analytics: block " + *body);
    return body;
}

void EventManager::OnDataBlockConsumed(int32_t count, int32_t highPriority)
{
    ZANTH_ANALYTICS_INFO("Analytics: " + std::to_string(count) + " events taken");
    m_HasDataBeenDispatchedFromQueue = true;
    if (!m_DispatchSessionEventQueue || !m_DispatchGameSessionInfo)
        return;
    // The comparison keeps the count from falling below zero, which would make the session look as
    // if it still had urgent events.
    if (highPriority > 0 && m_DispatchGameSessionInfo->countHighPriority >= highPriority)
        m_DispatchGameSessionInfo->countHighPriority -= highPriority;
    // Taking from the front matches the block sent, because new events join at the back. With 30
    // waiting, 20 sent and 5 added meanwhile, the 15 left are the ones not yet sent.
    m_DispatchSessionEventQueue->PurgeItems(size_t(std::max(count, 0)));
    if (m_DispatchSessionEventQueue->get_Count() != 0)
    {
        // The taken events leave the session's file too: a process ended before the next pause would
        // otherwise send them again from it.
        if (m_DispatchGameSessionInfo->archivedTime != 0)
            m_ArchiveManager.ArchiveSession(*m_DispatchGameSessionInfo, *m_DispatchSessionEventQueue);
        return;
    }
    m_ArchiveManager.DeleteArchiveSession(*m_DispatchGameSessionInfo);
    // A drained archive makes room for the next session. A drained running session stays chosen,
    // since its queue can still fill.
    if (m_DispatchingFromArchivedQueue)
    {
        m_DispatchSessionEventQueue.reset();
        m_DispatchGameSessionInfo.reset();
        SetupDispatcherQueue();
    }
}
} // namespace ZanthEngine::Analytics
