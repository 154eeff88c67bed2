/*
 * Runs a coroutine that uploads queued analytics events in blocks, with one block in flight at a
 * time. A wake-up that finds sending wanted checks for events, network and account, settles a
 * block size, takes the block from the producer, signs it and posts it. The answer arrives through
 * a callback, which has the producer drop the events or, on failure, moves the retry count that
 * picks the next wait. The in-flight event count ties both halves together: while it is above zero
 * no other block is built, and the callback clears it.
 */
#include "ScriptApi/Analytics/DataDispatcher.h"

#include <algorithm>

#include "Game/Wire/AnalyticsTexts.h"
#include "Game/Wire/AnalyticsWire.h"
#include "ScriptApi/Analytics/Events.h"
#include "ScriptApi/Analytics/Logger.h"
#include "ScriptApi/Analytics/PlatformWrapper.h"
#include "ScriptApi/Analytics/SessionConfig.h"
#include "ScriptApi/Analytics/UploadCredential.h"

namespace ZanthEngine::Analytics
{
DataDispatcher::DataDispatcher(ISystem& system, IApplication& application, ICoroutineManager& coroutines,
                               SessionConfig& config, IDataProducer& producer, IRest& rest, bool allowDispatch)
    : m_System(system), m_Application(application), m_CoroutineManager(coroutines), m_SessionConfig(config),
      m_DataProducer(producer), m_Rest(rest), m_DispatchNow(allowDispatch), m_AllowDispatch(allowDispatch)
{
    m_RestParams.verb = RestVerb::Post;
    // The loop's frame holds its own copy of the flag, so locking can still succeed after this
    // object is gone. That is why the callback tests the value as well as the pointer before it
    // touches a member.
    std::weak_ptr<bool> alive = m_Alive;
    m_RestParams.resultCallback = [this, alive](IWWW& www) {
        if (std::shared_ptr<bool> live = alive.lock(); live && *live)
            RestResultCallback(www);
    };
    if (!m_DispatchTask)
        m_DispatchTask = m_CoroutineManager.StartCoroutine(PerformDataDispatch());
}

DataDispatcher::~DataDispatcher()
{
    *m_Alive = false;
    if (m_DispatchTask)
        m_DispatchTask->Stop();
}

void DataDispatcher::Start()
{
    ZANTH_ANALYTICS_INFO("Analytics: dispatcher starts");
    m_DispatcherState = Texts::kStateStarted;
    m_DispatchTask->Start();
}

void DataDispatcher::Pause()
{
    ZANTH_ANALYTICS_INFO("Analytics: dispatcher pauses with " + std::to_string(m_NumbOfEventDispatched) + " in flight");
    // Set before the last block is built, so that block's state header already says paused.
    m_DispatcherState = Texts::kStatePaused;
    m_DispatchTask->Pause();
    if (m_NumbOfEventDispatched == 0 && m_AllowDispatch)
    {
        const int64_t requested = GetAndDispatchDataBlock();
        ZANTH_ANALYTICS_INFO("Analytics: last block at pause, " + std::to_string(requested) + " events");
    }
}

void DataDispatcher::Resume()
{
    ZANTH_ANALYTICS_INFO("Analytics: dispatcher resumes");
    m_DispatchTask->Start();
    DispatchNow();
}

// Also clears the retry count, so the next wait comes from the front of the table and a loop that
// gave up after failures gets its full number of tries again.
void DataDispatcher::DispatchNow()
{
    if (!m_AllowDispatch)
        return;
    m_DispatchNow = true;
    m_NetworkFailureRetryCount = 0;
}

// Lifts the gate and no more: a dispatcher built with dispatch forbidden still sends nothing from
// its loop until DispatchNow is called afterwards.
void DataDispatcher::AllowDispatch() { m_AllowDispatch = true; }

Script::Generator DataDispatcher::PerformDataDispatch()
{
    std::shared_ptr<bool> alive = m_Alive;
    co_yield m_CoroutineManager.newWaitForSeconds(CalculateDispacherWaitTimeout());
    for (;;)
    {
        // Tested right after each wake-up in the loop, before any member is read, since the object
        // may have been destroyed during the wait.
        if (!*alive)
            co_return;
        if (m_DispatchNow)
        {
            GetAndDispatchDataBlock();
            if (m_NumbOfEventDispatched == 0)
            {
                // Nothing could go: idle until something asks again. This second size computation counts
                // a wake-up spent waiting for a group twice. Events held for want of an account keep the
                // loop asking, so they go once a player has logged in.
                const int64_t waiting = m_DataProducer.GetTotalNumbOfEvents();
                if (waiting == 0 || !m_Application.get_isNetworkReachable() ||
                    (GetIUploadCredential().Account() && CalculateRequestSize(waiting) == 0))
                    m_DispatchNow = false;
            }
        }
        co_yield m_CoroutineManager.newWaitForSeconds(CalculateDispacherWaitTimeout());
    }
}

// The retry count is the index, held to the last entry. With waits of 5, 10 and 30 seconds, no
// failure gives 5, one gives 10, and two or more give 30.
int64_t DataDispatcher::CalculateDispacherWaitTimeout() const
{
    const std::vector<int64_t>& table = m_SessionConfig.m_DispatcherWaitTimeInSeconds;
    if (table.empty())
        return 1; // the configuration never leaves it empty; a wait of some kind keeps the loop going
    const size_t index = std::min(size_t(std::max(m_NetworkFailureRetryCount, 0)), table.size() - 1);
    return table[index];
}

int64_t DataDispatcher::GetAndDispatchDataBlock()
{
    if (m_NumbOfEventDispatched >= 1)
        return 0;
    // The size comes last among the tests because computing it may advance the grouping counter; a
    // wake-up without events, network or account must not use up that allowance.
    const int64_t waiting = m_DataProducer.GetTotalNumbOfEvents();
    if (waiting == 0 || !m_Application.get_isNetworkReachable())
        return 0;
    // Without an account the server would refuse the block: it waits, and the loop keeps asking.
    std::optional<UploadAccount> account = GetIUploadCredential().Account();
    if (!account)
        return 0;
    const int64_t size = CalculateRequestSize(waiting);
    if (size <= 0)
        return size;
    std::optional<std::string> body = m_DataProducer.GetDataBlock(size, m_NumbOfEventDispatched, m_NumbOfHighPriority);
    if (!body)
    {
        // The producer may have written the count before it failed. Left above zero, it would read
        // as a block in flight, and no answer would ever come to clear it.
        m_NumbOfEventDispatched = 0;
        m_NumbOfHighPriority = 0;
        return 0;
    }
    m_TimeoutForGrouping = 0;
    DispatchData(*body, *account);
    return size;
}

// Large counts are cut to the group limit, middling ones go whole, and small ones are held back to
// gather company. With a limit of 50 and a threshold of 20, 120 events give 50 and 30 give 30.
// Five give 0 until the grouping counter reaches its maximum or the producer no longer wants to
// wait; then all five go. Each refusal raises the counter, so a call is not a mere query.
int64_t DataDispatcher::CalculateRequestSize(int64_t count)
{
    if (count >= m_SessionConfig.m_MaxNumbOfEventInGroup)
        return m_SessionConfig.m_MaxNumbOfEventInGroup;
    if (count >= m_SessionConfig.m_RequestNumbOfEvents)
        return count;
    if (count < 1)
    {
        m_TimeoutForGrouping = 0;
        return 0;
    }
    if (m_TimeoutForGrouping >= m_SessionConfig.m_MaxTimeoutForGrouping)
        return count;
    if (!m_DataProducer.ShouldWaitForGroupedData())
        return count;
    ++m_TimeoutForGrouping;
    return 0;
}

void DataDispatcher::DispatchData(const std::string& body, const UploadAccount& account)
{
    m_RestParams.url = m_SessionConfig.m_EventsEndPoint;
    if (m_SessionConfig.m_DebugDevice)
        m_RestParams.SetHeader(Texts::kHeaderDebugDevice, "true");
    m_RestParams.SetHeader(Texts::kHeaderState, m_DispatcherState);
    const std::string digest = m_System.Md5Hex(body);
    // One time string serves both the header and the signature; taking the clock twice could make
    // the two disagree.
    const std::string time = std::to_string(EpochTime::CreateFromNow().UnixMilliseconds);
    m_RestParams.SetHeader(Texts::kHeaderDigest, digest);
    m_RestParams.SetHeader(Texts::kHeaderTime, time);
    // The key stays here; the signature covers the time and the digest, so the body too.
    m_RestParams.SetHeader(Texts::kHeaderPlayer, account.player);
    m_RestParams.SetHeader(Texts::kHeaderSignature, UploadSignature(account.key, time, digest));
    m_RestParams.body = body;
    ZANTH_ANALYTICS_INFO("Analytics: upload\n" + m_RestParams.ToString());
    m_Rest.Execute(m_RestParams);
}

void DataDispatcher::RestResultCallback(IWWW& www)
{
    const int64_t tableLength = int64_t(m_SessionConfig.m_DispatcherWaitTimeInSeconds.size());
    if (std::optional<std::string> error = www.get_error())
    {
        ZANTH_ANALYTICS_INFO("Analytics: upload failed: " + *error + ", " + std::to_string(m_NumbOfEventDispatched) +
                             " events, " + std::to_string(m_NumbOfHighPriority) + " high, try " +
                             std::to_string(m_NetworkFailureRetryCount));
        // The count stops at the last index of the table. With three entries, two failures move it
        // to 1 and then 2, and the third leaves it there and ends the tries. The events stay with
        // the producer, so a later block takes them again.
        if (m_NetworkFailureRetryCount + 1 < tableLength)
            ++m_NetworkFailureRetryCount;
        else
            m_DispatchNow = false; // tries stop until the next DispatchNow
    }
    else
    {
        ZANTH_ANALYTICS_INFO("Analytics: upload taken, " + std::to_string(m_NumbOfEventDispatched) + " events");
        m_NetworkFailureRetryCount = 0;
        m_DataProducer.OnDataBlockConsumed(m_NumbOfEventDispatched, m_NumbOfHighPriority);
    }
    // Cleared last and on both paths: the producer needs the counts above, and the zero is what
    // lets the next block be built.
    m_NumbOfEventDispatched = 0;
    m_NumbOfHighPriority = 0;
}
} // namespace ZanthEngine::Analytics
