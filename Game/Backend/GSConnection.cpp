/*
 * Runs one backend socket from address building to shutdown, and pairs each tracked request with
 * its answer. Creation opens the socket at once, and its callbacks lead back here and on to the
 * session, which is held weakly. A tracked request gets an id, enters the pending table and is
 * then written. It leaves the table through one of the three Take methods, which hand ownership to
 * the caller and complete nothing themselves. Once the stopped flag is set, the connect step
 * returns early, so the socket is not reopened.
 */
#include "Game/Backend/GSConnection.h"

#include "Game/Backend/GS.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/GSRequest.h"
#include "Game/Backend/GemStackUtil.h"
#include "Game/Backend/GemStackWebSocket.h"
#include "Game/Backend/IGSPlatform.h"

namespace BP = Corlith::BackendProtocol;

namespace
{
constexpr const char* kSentTracePrefix = "GS: sent: ";
constexpr const char* kSocketOpenedMessage = "GS: socket opened";
} // namespace

std::string GSConnection::BuildUrl(const std::string& baseUrl, const IGSPlatform& platform)
{
    return baseUrl + BP::kDeviceOSQuery + GemStackUtil::PercentEncode(platform.get_DeviceOS()) +
           BP::kDeviceIdQuery + GemStackUtil::PercentEncode(platform.get_DeviceId()) + BP::kSdkQuery +
           GemStackUtil::PercentEncode(platform.get_SDK());
}

// The socket starts only after the object is owned by a shared_ptr and its address is set, because
// the connect step needs both: weak_from_this would give an empty pointer inside the constructor.
std::shared_ptr<GSConnection> GSConnection::Create(const std::shared_ptr<GS>& gs, std::shared_ptr<IGSPlatform> platform,
                                                   const std::string& baseUrl)
{
    std::shared_ptr<GSConnection> c(new GSConnection());
    c->m_gs = gs;
    c->m_platform = std::move(platform);
    c->m_url = BuildUrl(baseUrl, *c->m_platform);
    c->EnsureConnected();
    return c;
}

GSConnection::~GSConnection() = default;

void GSConnection::EnsureConnected()
{
    if (m_stopped)
        return;
    std::lock_guard lock(m_lock);
    if (!m_socket)
    {
        // The callbacks hold the connection weakly because the connection owns the socket. A
        // strong capture would form a cycle that keeps both alive, and a callback arriving after
        // the connection has gone does nothing.
        std::weak_ptr<GSConnection> weak = weak_from_this();
        m_socket = std::make_unique<GemStackWebSocket>(
            m_url,
            [weak](const std::string& m) {
                if (auto self = weak.lock())
                    self->OnMessageReceived(m);
            },
            [weak] {
                if (auto self = weak.lock())
                    self->OnClosed();
            },
            [weak] {
                if (auto self = weak.lock())
                    self->OnOpened();
            },
            [weak](const std::string& e) {
                if (auto self = weak.lock())
                    self->OnError(e);
            });
    }
    // A socket that is already connecting or open is left alone, so calling this again starts no
    // second attempt.
    GemStackWebSocketState s = m_socket->State();
    if (s != GemStackWebSocketState::Connecting && s != GemStackWebSocketState::Open)
        m_socket->Open();
}

bool GSConnection::Refused() const { return m_socket && m_socket->Refused(); }

bool GSConnection::Ready() const
{
    return m_initialised && m_socket && m_socket->State() == GemStackWebSocketState::Open;
}

GemStackWebSocketState GSConnection::SocketState() const
{
    return m_socket ? m_socket->State() : GemStackWebSocketState::None;
}

bool GSConnection::IsSocketThread() const
{
    return m_socket && m_socket->IsSocketThread();
}

// A request with CancelTicks at 0 skips the id and the table: it is written as it stands, and no
// answer or time-out can find it here.
void GSConnection::SendImmediate(const std::shared_ptr<GSRequest>& request)
{
    if (request->CancelTicks != 0)
    {
        // The id joins the clock ticks to a counter, so two requests written within the same tick
        // still differ, for example by ending in 0 and 1.
        std::string id = std::to_string(GSTicks::WallClockSinceYearOne()) + BP::kIdSeparator +
                         std::to_string(m_requestCounter++);
        request->AddString(BP::kRequestId, id);
        // The answer is awaited from the write, not from the send: time in the queue does not count.
        request->WaitForResponseTicks = GSTicks::FromNow(m_platform->get_RequestTimeoutSeconds());
        // The request enters the table before the write, since the answer arrives on the socket
        // thread and may come at once. The lock ends with this block, so it is not held during the
        // write.
        std::lock_guard lock(m_pendingLock);
        m_pendingRequests[id] = request;
    }
    // Serialised only now, so that the text includes the id added above.
    std::string json = request->JSON();
    // Only the traced copy is masked; the socket gets the full text.
    if (m_platform->get_ExtraDebug())
        m_platform->DebugMsg(kSentTracePrefix + GemStackUtil::MaskCredentials(json));
    m_socket->Send(json);
}

void GSConnection::Close()
{
    if (!m_socket)
        return;
    GemStackWebSocketState s = m_socket->State();
    if (s == GemStackWebSocketState::Connecting || s == GemStackWebSocketState::Open)
        m_socket->Close();
}

void GSConnection::Shutdown()
{
    // Set before the socket goes down, so that a connect attempt from here on returns early.
    m_stopped = true;
    if (m_socket)
        m_socket->Shutdown();
}

void GSConnection::PrintDetails()
{
    if (!GS::TraceMessages())
        return;
    m_platform->DebugMsg(std::string("GS: connection stopped=") + (m_stopped ? "true" : "false") +
                         " state=" + GemStackWebSocketStateName(SocketState()) +
                         " pending=" + std::to_string(PendingCount()));
}

std::size_t GSConnection::PendingCount() const
{
    std::lock_guard lock(m_pendingLock);
    return m_pendingRequests.size();
}

// Finding and removing happen under one lock, so when an answer and a time-out race for the same
// request, only one of them receives it. The other gets null or doesn't see it.
std::shared_ptr<GSRequest> GSConnection::TakePending(const std::string& id)
{
    std::lock_guard lock(m_pendingLock);
    auto it = m_pendingRequests.find(id);
    if (it == m_pendingRequests.end())
        return nullptr;
    std::shared_ptr<GSRequest> r = std::move(it->second);
    m_pendingRequests.erase(it);
    return r;
}

std::vector<std::shared_ptr<GSRequest>> GSConnection::TakeExpired(std::int64_t nowTicks)
{
    std::vector<std::shared_ptr<GSRequest>> out;
    std::lock_guard lock(m_pendingLock);
    for (auto it = m_pendingRequests.begin(); it != m_pendingRequests.end();)
    {
        // The comparison is strict: a deadline of 500 stays pending at 500 and is taken at 501.
        if (it->second->WaitForResponseTicks < nowTicks)
        {
            out.push_back(std::move(it->second));
            it = m_pendingRequests.erase(it);
        }
        else
            ++it;
    }
    return out;
}

std::vector<std::shared_ptr<GSRequest>> GSConnection::TakeAll()
{
    std::vector<std::shared_ptr<GSRequest>> out;
    std::lock_guard lock(m_pendingLock);
    // Moving the pointers out leaves null entries behind, which the clear below removes before the
    // lock is released.
    for (auto& [id, r] : m_pendingRequests)
        out.push_back(std::move(r));
    m_pendingRequests.clear();
    return out;
}

void GSConnection::OnOpened()
{
    if (m_platform->get_ExtraDebug())
        m_platform->DebugMsg(kSocketOpenedMessage);
}

// Only marks the connection. Requests still pending stay in the table until the session takes
// them.
void GSConnection::OnClosed()
{
    m_stopped = true;
}

void GSConnection::OnError(const std::string& errorMessage)
{
    // The session stops it under its list's lock: stopped before, it could be trimmed before the
    // session sees it failed as the current connection.
    if (auto gs = m_gs.lock())
        gs->WebSocketClient_OnError(errorMessage, shared_from_this());
    else
        m_stopped = true;
}

// Once the session has gone, the message is dropped.
void GSConnection::OnMessageReceived(const std::string& message)
{
    if (auto gs = m_gs.lock())
        gs->OnMessageReceived(message, shared_from_this());
}
