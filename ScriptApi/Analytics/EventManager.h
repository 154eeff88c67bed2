/*
 * Declares the event store and the interface through which sessions are started and events put in.
 * One object serves two sides: callers that record events use IEventManager, while the upload loop
 * sees the same object as IDataProducer. Recording goes to the active pair of queue and record,
 * uploading reads the dispatch pair, and the private steps move sessions between memory, archive
 * and delivery.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ScriptApi/Analytics/DataDispatcher.h"
#include "ScriptApi/Analytics/EventStore.h"

namespace ZanthEngine::Analytics
{
class IApplication;
class SessionConfig;

class IEventManager
{
public:
    virtual ~IEventManager() = default;
    virtual void Start(const std::string& appId, const std::string& userId, int64_t sessionId) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool QueueEvent(const AnalyticsEvent& event) = 0;
    virtual bool IsReady() const = 0;
    virtual int64_t GetActiveSessionId() const = 0;
};

// The event store: the running session's queue in memory, mirrored to its archive, and the session
// being delivered (the oldest archive first, else the running one), served to the dispatcher a block
// at a time.
class EventManager : public IEventManager, public IDataProducer
{
public:
    EventManager(IApplication& application, SessionConfig& config, ArchiveManager& archives);

    void Start(const std::string& appId, const std::string& userId, int64_t sessionId) override;
    void Pause() override;
    void Resume() override;
    bool QueueEvent(const AnalyticsEvent& event) override;
    // False until Start has run; from then on the active queue is replaced or emptied but never
    // taken away.
    bool IsReady() const override { return m_ActiveSessionEventQueue != nullptr; }
    // Gives 0 before the first Start, so 0 should not be used as a real session number.
    int64_t GetActiveSessionId() const override { return m_ActiveGameSessionInfo ? m_ActiveGameSessionInfo->sessionId : 0; }

    int64_t GetTotalNumbOfEvents() override;
    bool ShouldWaitForGroupedData() override;
    std::optional<std::string> GetDataBlock(int64_t requested, int32_t& count, int32_t& highPriority) override;
    void OnDataBlockConsumed(int32_t count, int32_t highPriority) override;

    // Open to tests.
    std::optional<std::string> GetEventDataBlock(int32_t count, int32_t& highPriority);
    // Also true after a full running queue has been set aside for delivery, although that queue is
    // still served from memory.
    bool get_DispatchingFromArchivedQueue() const { return m_DispatchingFromArchivedQueue; }
    const GameSessionInfo* get_ActiveGameSessionInfo() const { return m_ActiveGameSessionInfo.get(); }
    const GameSessionInfo* get_DispatchGameSessionInfo() const { return m_DispatchGameSessionInfo.get(); }
    size_t get_ActiveCount() const { return m_ActiveSessionEventQueue ? m_ActiveSessionEventQueue->get_Count() : 0; }

private:
    void SetupDispatcherQueue();
    void SaveActiveSession();
    void PurgeActiveSession();
    void HandleActiveEventQueueSizeLimit();
    void SaveArchivedDispatchingSession();

    // Held by reference, so these three must outlive the store.
    IApplication& m_Application;
    SessionConfig& m_SessionConfig;
    ArchiveManager& m_ArchiveManager;
    // Shared ownership lets the active and dispatch pairs name the same objects, and lets delivery
    // keep the old pair when recording moves on to a new one.
    std::shared_ptr<SessionEventQueue> m_ActiveSessionEventQueue;
    std::shared_ptr<GameSessionInfo> m_ActiveGameSessionInfo;
    std::shared_ptr<SessionEventQueue> m_DispatchSessionEventQueue;
    std::shared_ptr<GameSessionInfo> m_DispatchGameSessionInfo;
    bool m_DispatchingFromArchivedQueue = false;
    // Tells whether the delivered session has lost events since it was chosen; without that, its
    // archive needs no settling at a pause.
    bool m_HasDataBeenDispatchedFromQueue = false;
};
} // namespace ZanthEngine::Analytics
