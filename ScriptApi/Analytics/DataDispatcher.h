#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ScriptApi/Analytics/Transport.h"

namespace ZanthEngine::Analytics
{
class IApplication;
class ISystem;
class SessionConfig;
struct UploadAccount;

// What the dispatcher uploads: blocks of the delivered session's events.
class IDataProducer
{
public:
    virtual ~IDataProducer() = default;
    virtual int64_t GetTotalNumbOfEvents() = 0;
    virtual bool ShouldWaitForGroupedData() = 0;
    virtual std::optional<std::string> GetDataBlock(int64_t requested, int32_t& count, int32_t& highPriority) = 0;
    virtual void OnDataBlockConsumed(int32_t count, int32_t highPriority) = 0;
};

class IDataDispatcher
{
public:
    virtual ~IDataDispatcher() = default;
    virtual void Start() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void DispatchNow() = 0;
    virtual void AllowDispatch() = 0;
};

// The upload loop: wakes by the back-off table, posts one block at a time and lets the producer drop
// it once the server took it.
class DataDispatcher : public IDataDispatcher
{
public:
    DataDispatcher(ISystem& system, IApplication& application, ICoroutineManager& coroutines, SessionConfig& config,
                   IDataProducer& producer, IRest& rest, bool allowDispatch);
    ~DataDispatcher() override;

    void Start() override;
    void Pause() override;
    void Resume() override;
    void DispatchNow() override;
    void AllowDispatch() override;

    // The steps of the loop, open to tests.
    int64_t GetAndDispatchDataBlock();
    int64_t CalculateRequestSize(int64_t count);
    int64_t CalculateDispacherWaitTimeout() const;
    void RestResultCallback(IWWW& www);

    bool get_DispatchNowFlag() const { return m_DispatchNow; }
    bool get_AllowDispatchFlag() const { return m_AllowDispatch; }
    int32_t get_NetworkFailureRetryCount() const { return m_NetworkFailureRetryCount; }
    int64_t get_TimeoutForGrouping() const { return m_TimeoutForGrouping; }
    int32_t get_NumbOfEventDispatched() const { return m_NumbOfEventDispatched; }
    const RestParams& get_RestParams() const { return m_RestParams; }
    const std::shared_ptr<Coroutine>& get_DispatchTask() const { return m_DispatchTask; }

private:
    Script::Generator PerformDataDispatch();
    void DispatchData(const std::string& body, const UploadAccount& account);

    ISystem& m_System;
    IApplication& m_Application;
    ICoroutineManager& m_CoroutineManager;
    SessionConfig& m_SessionConfig;
    IDataProducer& m_DataProducer;
    IRest& m_Rest;
    std::shared_ptr<Coroutine> m_DispatchTask;
    RestParams m_RestParams;
    int64_t m_TimeoutForGrouping = 0;
    int32_t m_NumbOfEventDispatched = 0;
    int32_t m_NumbOfHighPriority = 0;
    int32_t m_NetworkFailureRetryCount = 0;
    bool m_DispatchNow = false;
    bool m_AllowDispatch = false;
    std::string m_DispatcherState;
    // Set at destruction: a loop still held by the engine ends at its next step.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
} // namespace ZanthEngine::Analytics
