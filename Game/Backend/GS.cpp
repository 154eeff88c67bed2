#include "Game/Backend/GS.h"

#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GSConnection.h"
#include "Game/Backend/GSJson.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/GSRequest.h"
#include "Game/Backend/GSTypedResponse.h"
#include "Game/Backend/GemStackTimer.h"
#include "Game/Backend/GemStackUtil.h"
#include "Game/Backend/IGSPlatform.h"

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Utilities/DoorSlot.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace BP = Corlith::BackendProtocol;

namespace
{
constexpr const char* kReceivedTracePrefix = "GS: received: ";
constexpr const char* kSocketErrorPrefix = "GS: socket error: ";
constexpr const char* kHandshakeDoneMessage = "GS: session established";
constexpr const char* kConnectionRemovedMessage = "GS: connection removed";
constexpr const char* kSendTraceSuffix = " GS: sending";

DoorSlot<IGemStackAvailability> gAvailability;

// State shared by the whole process. The flags are atomics; the texts and the platform sit under
// one mutex, since the socket, timer and main threads all read and write them.
struct SessionStatics
{
    std::mutex mutex;
    std::shared_ptr<IGSPlatform> platform;
    std::string currentSocketUrl;
    std::optional<std::string> sessionId;

    std::mutex instanceMutex; // guards the creation and publication of the instance
    std::shared_ptr<GS> instance;

    std::atomic<bool> ready{false};
    std::atomic<bool> extraDebug{false};
    std::atomic<bool> error{false};
    std::atomic<bool> paused{false};
};

// Never destroyed: the engine's shut-down, and with it the session's, may run from an exit handler
// after the static destructors.
SessionStatics& S()
{
    static SessionStatics& s = *new SessionStatics();
    return s;
}

bool EndsWith(const std::string& s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Scheme(const std::string& url)
{
    std::size_t p = url.find("://");
    return p == std::string::npos ? std::string() : url.substr(0, p);
}

// Registered with the first session, so after the player's own exit handler and run before it: a
// session still there means the program is exiting without having shut the engine down. The player's
// handler still ends the session; this says that it had to.
void ReportSessionOpenAtExit()
{
    bool open = false;
    {
        std::lock_guard lock(S().instanceMutex);
        open = S().instance != nullptr;
    }
    if (open)
        ZANTH_LOG_ERROR("%s", "The process is exiting with the backend session open: the engine was not shut down "
                              "(PlayerShutdownProcess) before the exit, so the session is ended from an exit handler");
}

void PostTrace(const std::shared_ptr<IGSPlatform>& platform, std::string text)
{
    if (platform)
        platform->ExecuteOnMainThread([platform, text = std::move(text)] { platform->DebugMsg(text); });
}
} // namespace

// ---- static face -------------------------------------------------------------------------------

void GS::Initialise(std::shared_ptr<IGSPlatform> platform)
{
    {
        std::lock_guard lock(S().mutex);
        S().platform = platform;
        S().currentSocketUrl = platform ? platform->get_ServiceUrl() : std::string();
    }
    CreateInstance();
}

void GS::CreateInstance()
{
    static const bool reportRegistered = [] {
        std::atexit(&ReportSessionOpenAtExit);
        return true;
    }();
    (void)reportRegistered;
    std::lock_guard lock(S().instanceMutex);
    if (S().instance)
        return;
    std::shared_ptr<GS> gs(new GS());
    // The timer first: the connection's socket thread reads it once the handshake is done, which can
    // be before this thread has gone on.
    gs->m_timer = std::make_unique<GemStackTimer>(100, [raw = gs.get()] { raw->ProcessQueues(); });
    {
        std::lock_guard listLock(gs->m_connectionsLock);
        gs->m_connections.push_back(GSConnection::Create(gs, GSPlatform(), CurrentSocketUrl()));
    }
    S().instance = gs;
}

std::shared_ptr<GS> GS::Instance()
{
    std::lock_guard lock(S().instanceMutex);
    return S().instance;
}

std::shared_ptr<IGSPlatform> GS::GSPlatform()
{
    std::lock_guard lock(S().mutex);
    return S().platform;
}

void GS::BeginFrame()
{
    if (std::shared_ptr<IGSPlatform> p = GSPlatform())
        p->BeginFrame();
}

void GS::ForgetPlatform(const IGSPlatform* platform)
{
    std::lock_guard lock(S().mutex);
    if (S().platform.get() == platform)
        S().platform.reset();
}

std::string GS::CurrentSocketUrl()
{
    std::lock_guard lock(S().mutex);
    return S().currentSocketUrl;
}

bool GS::Available()
{
    return S().ready;
}

bool GS::Authenticated()
{
    if (!S().ready)
        return false;
    std::shared_ptr<IGSPlatform> p = GSPlatform();
    return p && p->get_AuthToken() != BP::kUnsetToken;
}

int GS::RequestTimeoutSeconds()
{
    std::shared_ptr<IGSPlatform> p = GSPlatform();
    return p ? p->get_RequestTimeoutSeconds() : 0;
}

bool GS::TraceMessages()
{
    return S().extraDebug;
}

void GS::SetTraceMessages(bool on)
{
    S().extraDebug = on;
}

IGemStackAvailability& GetIGemStackAvailability() { return gAvailability.Get(); }
void SetIGemStackAvailability(IGemStackAvailability* listener) { gAvailability.Set(listener); }

void GS::SetAvailability(bool avail)
{
    if (S().ready.exchange(avail) == avail)
        return;
    std::shared_ptr<IGSPlatform> p = GSPlatform();
    // Nothing is posted while nobody listens; the listener is read when the action runs.
    if (p && gAvailability.IsInstalled())
        p->ExecuteOnMainThread([avail] { GetIGemStackAvailability().OnGemStackAvailable(avail); });
}

void GS::Disconnect()
{
    S().paused = true;
    if (auto gs = Instance())
        gs->StopConnections();
}

void GS::Reconnect()
{
    S().paused = false;
    if (auto gs = Instance())
        gs->ConnectIfRequired();
    else if (GSPlatform())
        CreateInstance();
}

void GS::Reset()
{
    Disconnect();
    {
        std::lock_guard lock(S().mutex);
        S().sessionId.reset();
    }
    if (auto p = GSPlatform())
        p->set_AuthToken(BP::kUnsetToken);
    Reconnect();
}

void GS::NetworkChange(bool available)
{
    if (available)
        Disconnect();
    else
        Reconnect();
}

void GS::ShutDown()
{
    std::shared_ptr<GS> gs = Instance();
    if (!gs)
        return;
    // Only an established session has anything to end: without one the blocking send would wait
    // out its whole time-out for nothing.
    if (S().ready)
        EndSessionRequest().Send();
    // No timer run from here on: one could still be trimming connections, and joining their sockets,
    // after this returns.
    if (gs->m_timer)
        gs->m_timer->Quit();
    Disconnect();
    {
        std::lock_guard lock(S().instanceMutex);
        if (S().instance == gs)
            S().instance.reset();
    }
    gs->EndAll();
    // A socket thread may still be handling a message, which reaches the platform: the caller may free
    // the platform once this returns.
    gs->JoinSocketThreads();
}

GSObject GS::MakeTimeoutResponse(const GSRequest& request)
{
    GSObject response(BP::kClientTimeoutResponse);
    GSRequestData error;
    error.AddString(BP::kError, BP::kTimeout);
    response.Add(BP::kError, error.AsValue());
    const std::string* id = request.GetString(BP::kRequestId);
    response.Add(BP::kRequestId, id ? GSValue(*id) : GSValue());
    return response;
}

// ---- instance ----------------------------------------------------------------------------------

GS::~GS()
{
    m_timer.reset();
    std::vector<std::shared_ptr<GSConnection>> connections;
    {
        std::lock_guard lock(m_connectionsLock);
        connections.swap(m_connections);
    }
    // Released outside the lock: a socket thread may be waiting for it while its socket is joined.
    for (auto& c : connections)
        c->Close();
}

void GS::EndAll()
{
    // Nothing is lost at shut-down: queued requests complete with the time-out response on the main
    // thread, pending ones here.
    std::deque<std::shared_ptr<GSRequest>> queued;
    std::vector<std::shared_ptr<GSRequest>> pending;
    {
        std::lock_guard lock(m_connectionsLock);
        {
            std::lock_guard q(m_queueLock);
            queued.swap(m_sendQueue);
        }
        for (auto& c : m_connections)
        {
            auto all = c->TakeAll();
            pending.insert(pending.end(), all.begin(), all.end());
            c->Close();
        }
    }
    for (auto& r : queued)
        CancelQueued(r);
    for (auto& r : pending)
        r->Complete(MakeTimeoutResponse(*r));
}

void GS::JoinSocketThreads()
{
    // A socket thread past the pause check may still add a connection while the others are joined:
    // take the list again until it stays empty.
    for (;;)
    {
        std::vector<std::shared_ptr<GSConnection>> connections;
        {
            std::lock_guard lock(m_connectionsLock);
            connections.swap(m_connections);
        }
        if (connections.empty())
            return;
        for (auto& c : connections)
            c->Shutdown();
    }
}

void GS::Trace(const std::string& text)
{
    if (auto p = GSPlatform())
        p->DebugMsg(GemStackUtil::MaskCredentials(text));
}

void GS::Send(const std::shared_ptr<GSRequest>& request)
{
    request->EnterFlight();
    if (request->CancelTicks == 0)
        request->CancelTicks = GSTicks::FromNow(RequestTimeoutSeconds());
    request->WaitForResponseTicks = GSTicks::FromNow(RequestTimeoutSeconds());
    std::lock_guard lock(m_connectionsLock);
    if (m_connections.empty())
        NewConnection();
    if (!m_connections.empty() && m_connections[0]->Ready())
    {
        if (TraceMessages())
        {
            std::time_t t = std::time(nullptr);
            char buf[32];
            std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
            Trace(std::string(buf) + kSendTraceSuffix);
        }
        std::shared_ptr<GSConnection> current = m_connections[0];
        current->SendImmediate(request);
        return;
    }
    {
        std::lock_guard q(m_queueLock);
        m_sendQueue.push_back(request);
    }
    if (m_timer)
        m_timer->Trigger();
}

void GS::printConnections()
{
    if (!TraceMessages())
        return;
    std::lock_guard lock(m_connectionsLock);
    for (auto& c : m_connections)
        c->PrintDetails();
}

void GS::OnMessageReceived(const std::string& message, const std::shared_ptr<GSConnection>& connection)
{
    std::shared_ptr<IGSPlatform> platform = GSPlatform();
    if (!platform)
        return;
    bool trace = platform->get_ExtraDebug();
    if (trace)
        Trace(kReceivedTracePrefix + message);
    GSObject object = GSObject::Null();
    try
    {
        object = GSObject::FromJson(message);
    }
    catch (const std::exception& e)
    {
        Trace(std::string("GS: dropped a frame that is not JSON: ") + e.what());
        return;
    }
    if (object.IsNull())
    {
        Trace("GS: dropped a frame that is not a JSON object");
        return;
    }

    // A redirect or a new token is taken only from an established session on the current
    // connection, and a redirect only to the same scheme (never from wss down to ws).
    bool established = connection->Ready();
    bool current;
    {
        std::lock_guard lock(m_connectionsLock);
        current = !m_connections.empty() && m_connections[0] == connection;
    }
    if (const std::string* url = object.GetString(BP::kConnectUrl))
    {
        std::string base = CurrentSocketUrl();
        if (established && current && Scheme(*url) == Scheme(base) && !Scheme(*url).empty())
        {
            {
                std::lock_guard lock(S().mutex);
                S().currentSocketUrl = *url;
            }
            NewConnection();
        }
        else
            Trace("GS: ignored a redirect outside an established session or to another scheme");
    }
    // A token counts in any message but the handshake's challenge, with or without a type.
    if (object.ContainsKey(BP::kAuthToken) &&
        (!object.Type() || *object.Type() != BP::kHandshakeChallenge))
    {
        if (established)
            platform->ExecuteOnMainThread([platform, object] {
                if (const std::string* token = object.GetString(BP::kAuthToken))
                    platform->set_AuthToken(*token);
            });
        else
            Trace("GS: ignored a token outside an established session");
    }
    const std::string* type = object.Type();
    if (!type)
        return;
    if (*type == BP::kHandshakeChallenge)
        Handshake(object, connection);
    else
        ProcessReceivedItem(object, connection);
}

void GS::Handshake(const GSObject& message, const std::shared_ptr<GSConnection>& connection)
{
    std::shared_ptr<IGSPlatform> platform = GSPlatform();
    if (message.ContainsKey(BP::kError))
    {
        if (const std::string* e = message.GetString(BP::kError))
            Trace(*e);
        // Shut down on the main thread: here, on the socket's own thread, the shut-down would wait
        // for this very thread.
        platform->ExecuteOnMainThread([] { GS::ShutDown(); });
        return;
    }
    if (message.ContainsKey(BP::kNonce))
    {
        SendHandshake(message, connection);
        return;
    }
    if (const std::string* sessionId = message.GetString(BP::kSessionId))
    {
        {
            std::lock_guard lock(S().mutex);
            S().sessionId = *sessionId;
        }
        std::optional<std::string> token;
        if (const std::string* t = message.GetString(BP::kAuthToken))
            token = *t;
        platform->ExecuteOnMainThread(
            [platform, token] { platform->set_AuthToken(token ? *token : std::string(BP::kUnsetToken)); });
        if (platform->get_ExtraDebug())
            Trace(kHandshakeDoneMessage);
        connection->SetReady(true);
        SetAvailability(true);
        if (m_timer)
            m_timer->Trigger();
    }
}

void GS::SendHandshake(const GSObject& message, const std::shared_ptr<GSConnection>& connection)
{
    std::shared_ptr<IGSPlatform> platform = GSPlatform();
    const std::string* nonce = message.GetString(BP::kNonce);
    std::shared_ptr<GSRequest> reply = GSRequest::Create("");
    reply->Add(BP::kType, GSValue(BP::kHandshakeClass));
    reply->AddString(BP::kHmac, GemStackUtil::MakeHmac(nonce ? *nonce : "", platform->get_GemStackSecret()));
    reply->AddString(BP::kDeviceOS, platform->get_DeviceOS());
    reply->AddString(BP::kPlatform, platform->get_Platform());
    reply->AddString(BP::kDeviceId, platform->get_DeviceId());
    std::string token = platform->get_AuthToken();
    if (token != BP::kUnsetToken)
        reply->AddString(BP::kAuthToken, token);
    std::optional<std::string> sessionId;
    {
        std::lock_guard lock(S().mutex);
        sessionId = S().sessionId;
    }
    if (sessionId)
        reply->AddString(BP::kSessionId, *sessionId);
    connection->SendImmediate(reply);
}

void GS::ProcessReceivedItem(const GSObject& message, const std::shared_ptr<GSConnection>& connection)
{
    const std::string& type = *message.Type();
    if (EndsWith(type, BP::kResponseSuffix))
        ProcessReceivedResponse(message, connection);
    else if (EndsWith(type, BP::kMessageSuffix))
    {
        std::shared_ptr<IGSPlatform> platform = GSPlatform();
        platform->ExecuteOnMainThread([platform, message] {
            try
            {
                GSMessageHandler::HandleMessage(message);
            }
            catch (const std::exception& e)
            {
                platform->DebugMsg(e.what());
            }
            catch (...)
            {
                platform->DebugMsg("GS: a message handler failed");
            }
        });
    }
}

void GS::ProcessReceivedResponse(const GSObject& message, const std::shared_ptr<GSConnection>& connection)
{
    const std::string* id = message.GetString(BP::kRequestId);
    if (!id)
        return;
    // Taken out under the table's lock, completed outside it: a completer may take its time (file
    // transfers do) without holding up the table.
    if (std::shared_ptr<GSRequest> request = connection->TakePending(*id))
        request->Complete(message);
}

void GS::CancelQueued(const std::shared_ptr<GSRequest>& request)
{
    std::shared_ptr<IGSPlatform> platform = GSPlatform();
    GSObject response = MakeTimeoutResponse(*request);
    if (!platform)
    {
        request->LeaveFlight();
        return;
    }
    platform->ExecuteOnMainThread([platform, request, response] {
        try
        {
            request->Complete(response);
        }
        catch (const std::exception& e)
        {
            platform->DebugMsg(e.what());
        }
    });
    // Its time-out answer is posted: nothing more to wait for.
    request->LeaveFlight();
}

void GS::WebSocketClient_OnError(const std::string& errorMessage, const std::shared_ptr<GSConnection>& connection)
{
    std::vector<std::shared_ptr<GSRequest>> pending;
    std::deque<std::shared_ptr<GSRequest>> refused;
    {
        // Stopped, emptied and replaced under the list's lock: a stopped connection with nothing
        // pending is the timer's to trim, and one trimmed before the check below would be replaced
        // only by the housekeeping, a second later.
        std::lock_guard lock(m_connectionsLock);
        connection->Stop();
        // The failed socket is closed: no answer can arrive on it any more, so what it still awaits
        // (after a frame it could not read, such as text that is not UTF-8) times out now.
        pending = connection->TakeAll();
        if (!m_connections.empty() && m_connections[0] == connection)
        {
            // Nothing listens at the service's address: the queued requests would only wait out their
            // time, so they end now, as a time-out would end them (a server that answers slowly keeps
            // its time).
            if (connection->Refused())
            {
                std::lock_guard q(m_queueLock);
                refused.swap(m_sendQueue);
            }
            ReplaceFailed(errorMessage);
        }
    }
    // Completed outside the lock: a completer may take its time.
    for (const std::shared_ptr<GSRequest>& r : pending)
        r->Complete(MakeTimeoutResponse(*r));
    for (const std::shared_ptr<GSRequest>& request : refused)
        CancelQueued(request);
}

void GS::ReplaceFailed(const std::string& errorMessage)
{
    std::lock_guard lock(m_connectionsLock);
    SetAvailability(false);
    if (auto p = GSPlatform())
    {
        std::lock_guard s(S().mutex);
        S().currentSocketUrl = p->get_ServiceUrl();
    }
    if (S().error)
        return;
    if (TraceMessages())
        Trace(kSocketErrorPrefix + errorMessage);
    S().error = true;
    NewConnection();
}

void GS::NewConnection()
{
    if (S().paused)
        return;
    std::lock_guard lock(m_connectionsLock);
    StopConnections();
    m_connections.insert(m_connections.begin(), GSConnection::Create(shared_from_this(), GSPlatform(), CurrentSocketUrl()));
}

void GS::StopConnections()
{
    std::lock_guard lock(m_connectionsLock);
    for (auto& c : m_connections)
        c->Stop();
    SetAvailability(false);
    if (m_timer)
        m_timer->Trigger();
}

void GS::ConnectIfRequired()
{
    std::lock_guard lock(m_connectionsLock);
    if (m_connections.empty())
        NewConnection();
}

void GS::ProcessQueues()
{
    try
    {
        if (++m_runs >= 11)
        {
            ConnectIfRequired();
            printConnections();
            m_runs = 0;
        }
        TrimOldConnections();
        ProcessSendQueue();
        ProcessPendingQueue();
    }
    catch (const std::exception& e)
    {
        if (TraceMessages())
            PostTrace(GSPlatform(), e.what());
    }
}

void GS::TrimOldConnections()
{
    std::vector<std::shared_ptr<GSConnection>> removed;
    {
        std::lock_guard lock(m_connectionsLock);
        for (auto it = m_connections.begin(); it != m_connections.end();)
        {
            if ((*it)->Stopped() && (*it)->PendingCount() == 0)
            {
                (*it)->Close();
                if (TraceMessages())
                    Trace(kConnectionRemovedMessage);
                removed.push_back(std::move(*it));
                it = m_connections.erase(it);
            }
            else
                ++it;
        }
    }
    // The sockets' threads are joined here, outside the lock.
    removed.clear();
}

void GS::ProcessSendQueue()
{
    for (;;)
    {
        std::shared_ptr<GSRequest> expired;
        {
            std::lock_guard lock(m_connectionsLock);
            std::lock_guard q(m_queueLock);
            if (m_sendQueue.empty())
                return;
            std::shared_ptr<GSRequest> request = m_sendQueue.front();
            if (request->CancelTicks < GSTicks::Now())
            {
                m_sendQueue.pop_front();
                expired = request;
            }
            else
            {
                if (m_connections.empty() || !m_connections[0]->Ready())
                    return;
                std::shared_ptr<GSConnection> current = m_connections[0];
                current->SendImmediate(request);
                m_sendQueue.pop_front();
                continue;
            }
        }
        CancelQueued(expired);
    }
}

void GS::ProcessPendingQueue()
{
    std::vector<std::shared_ptr<GSRequest>> expired;
    std::int64_t now = GSTicks::Now();
    {
        std::lock_guard lock(m_connectionsLock);
        for (auto& c : m_connections)
        {
            auto e = c->TakeExpired(now);
            expired.insert(expired.end(), e.begin(), e.end());
        }
    }
    for (auto& r : expired)
        r->Complete(MakeTimeoutResponse(*r));
}

void GS::ForgetFirstFailure() { S().error = false; }

std::vector<std::shared_ptr<GSConnection>> GS::Connections()
{
    std::lock_guard lock(m_connectionsLock);
    return m_connections;
}
