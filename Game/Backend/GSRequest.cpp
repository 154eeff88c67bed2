#include "Game/Backend/GSRequest.h"

#include <ctime>

#include "Game/Backend/GS.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/IGSPlatform.h"

#include <chrono>
#include <string>

namespace BP = Corlith::BackendProtocol;

namespace
{
std::atomic<std::size_t> g_requestsInFlight{0};
} // namespace

namespace GSTicks
{
std::int64_t Now()
{
    using namespace std::chrono;
    return duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t FromNow(int seconds)
{
    return Now() + std::int64_t(seconds) * 10000000;
}

std::int64_t WallClockSinceYearOne()
{
    // Local wall-clock time: the UTC ticks moved by the zone's offset at this moment.
    using namespace std::chrono;
    constexpr std::int64_t kYearOneToUnixEpoch = 621355968000000000LL;
    const system_clock::time_point now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    return kYearOneToUnixEpoch + std::int64_t(local.tm_gmtoff) * 10000000 +
           duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(now.time_since_epoch()).count();
}
} // namespace GSTicks

std::shared_ptr<GSRequest> GSRequest::Create(std::string_view requestType)
{
    std::shared_ptr<GSRequest> r(new GSRequest());
    r->Add(BP::kType, GSValue(std::string(BP::kTypePrefix) + std::string(requestType)));
    return r;
}

std::shared_ptr<GSRequest> GSRequest::Create(const GSDict& data)
{
    std::shared_ptr<GSRequest> r(new GSRequest());
    r->m_data = GSData::FromDictionary(data).BaseData();
    return r;
}

GSRequest& GSRequest::AddString(std::string_view n, std::string v)
{
    GSRequestData::AddString(n, std::move(v));
    return *this;
}
GSRequest& GSRequest::AddNumber(std::string_view n, std::int64_t v)
{
    GSRequestData::AddNumber(n, v);
    return *this;
}
GSRequest& GSRequest::AddBoolean(std::string_view n, bool v)
{
    GSRequestData::AddBoolean(n, v);
    return *this;
}
GSRequest& GSRequest::AddDate(std::string_view n, GSDateTime d)
{
    GSRequestData::AddDate(n, d);
    return *this;
}
GSRequest& GSRequest::AddObject(std::string_view n, const GSData& c)
{
    GSRequestData::AddObject(n, c);
    return *this;
}
GSRequest& GSRequest::AddObjectList(std::string_view n, const std::vector<GSData>& c)
{
    GSRequestData::AddObjectList(n, c);
    return *this;
}
GSRequest& GSRequest::AddStringList(std::string_view n, const std::vector<std::string>& c)
{
    GSRequestData::AddStringList(n, c);
    return *this;
}

void GSRequest::Send(GSCallback callback, int timeoutSeconds)
{
    Send(std::move(callback), nullptr, timeoutSeconds);
}

void GSRequest::Send(GSCallback callback)
{
    Send(std::move(callback), nullptr, GS::RequestTimeoutSeconds());
}

void GSRequest::Send(GSCallback successCallback, GSCallback errorCallback)
{
    Send(std::move(successCallback), std::move(errorCallback), GS::RequestTimeoutSeconds());
}

void GSRequest::Send(GSCallback successCallback, GSCallback errorCallback, int timeoutSeconds)
{
    {
        std::lock_guard lock(m_mutex);
        m_callback = std::move(successCallback);
        m_errorCallback = std::move(errorCallback);
    }
    CancelTicks = GSTicks::FromNow(timeoutSeconds);
    WaitForResponseTicks = GSTicks::FromNow(GS::RequestTimeoutSeconds());
    if (std::shared_ptr<GS> gs = GS::Instance())
        gs->Send(shared_from_this());
}

GSObject GSRequest::Send()
{
    std::shared_ptr<GS> gs = GS::Instance();
    if (!gs)
        return GSObject::Null();
    int waitMs = GS::RequestTimeoutSeconds() * 1000 + 1000;
    gs->Send(shared_from_this());
    std::unique_lock lock(m_mutex);
    if (m_completeEvent.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return m_signalled; }))
        m_signalled = false; // auto-reset
    return m_response;
}

GSObject GSRequest::Response() const
{
    std::lock_guard lock(m_mutex);
    return m_response;
}

void GSRequest::EnterFlight()
{
    if (!m_inFlight.exchange(true))
        ++g_requestsInFlight;
}

void GSRequest::LeaveFlight()
{
    if (m_inFlight.exchange(false))
        --g_requestsInFlight;
}

std::size_t GSRequest::InFlightCount() { return g_requestsInFlight.load(); }

void GSRequest::Complete(GSObject response)
{
    // Leaves the flight on every road out, after the callbacks are posted.
    struct Leave
    {
        GSRequest& request;
        ~Leave() { request.LeaveFlight(); }
    } leave{*this};
    GSCallback callback, errorCallback, completer;
    {
        std::lock_guard lock(m_mutex);
        m_response = response;
        m_signalled = true;
        callback = m_callback;
        errorCallback = m_errorCallback;
        completer = m_completer;
    }
    m_completeEvent.notify_one();
    if (completer)
    {
        // A failing completer must not take the completing (socket or timer) thread down.
        try
        {
            completer(response);
        }
        catch (const std::exception& e)
        {
            if (auto p = GS::GSPlatform())
                p->DebugMsg(std::string("GS: a request completer failed: ") + e.what());
        }
    }
    // Both callbacks may be missing; an error callback alone still hears errors.
    if (!callback && !errorCallback)
        return;
    std::shared_ptr<IGSPlatform> platform = GS::GSPlatform();
    if (!platform)
        return;
    platform->ExecuteOnMainThread([response, callback, errorCallback, platform] {
        try
        {
            if (errorCallback && response.ContainsKey(BP::kError))
                errorCallback(response);
            else if (callback)
                callback(response);
        }
        catch (const std::exception& e)
        {
            platform->DebugMsg(e.what());
        }
        catch (...)
        {
            platform->DebugMsg("GS: a request callback failed");
        }
    });
}
