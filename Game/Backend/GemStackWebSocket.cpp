/*
 * Runs one WebSocket connection on its own thread around a Boost.Asio io_context. Open posts Start
 * and launches the thread; from there each completion handler begins the next step: resolve,
 * connect, TLS handshake for wss, upgrade, then a loop of reads. Send, Close and Shutdown post
 * their work to that loop, so the stream, the write queue and the finished flag need no lock.
 * postMutex orders those posts against Open and Shutdown, and the atomics carry what other threads
 * may read.
 */
#include "Game/Backend/GemStackWebSocket.h"
#include "Game/Backend/GemStackStream.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/websocket/error.hpp>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

const char* GemStackWebSocketStateName(GemStackWebSocketState state)
{
    switch (state)
    {
    case GemStackWebSocketState::Connecting: return "Connecting";
    case GemStackWebSocketState::Open: return "Open";
    case GemStackWebSocketState::Closing: return "Closing";
    case GemStackWebSocketState::Closed: return "Closed";
    default: return "None";
    }
}

namespace
{
// Guards g_trusted, which callers may change while a socket's thread reads it in MakeTlsContext.
std::mutex g_trustMutex;
std::vector<std::string> g_trusted;

struct ParsedUrl
{
    bool tls = false;
    std::string host;
    std::string port;
    std::string target;
};

std::optional<ParsedUrl> ParseUrl(const std::string& url)
{
    ParsedUrl p;
    std::string rest;
    if (url.rfind("wss://", 0) == 0)
    {
        p.tls = true;
        rest = url.substr(6);
    }
    else if (url.rfind("ws://", 0) == 0)
        rest = url.substr(5);
    else
        return std::nullopt;
    // The authority ends at the first slash or question mark. A request target has to begin with a
    // slash, so host?x=1 gets the target "/?x=1".
    std::size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    p.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (!p.target.empty() && p.target[0] == '?')
        p.target = "/" + p.target;
    if (authority.empty() || authority.find('@') != std::string::npos)
        return std::nullopt;
    // An IPv6 literal has colons of its own, so its port is looked for only behind the bracket:
    // "[::1]:9000" gives host "::1" and port "9000".
    if (authority[0] == '[')
    {
        std::size_t close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        p.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':')
            p.port = authority.substr(close + 2);
    }
    else
    {
        std::size_t colon = authority.rfind(':');
        p.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            p.port = authority.substr(colon + 1);
    }
    if (p.port.empty())
        p.port = p.tls ? "443" : "80";
    if (p.host.empty())
        return std::nullopt;
    return p;
}

// Each wss connection gets a new context, so adding or clearing certificates affects only
// connections whose Start runs later. The options leave TLS 1.2 as the lowest version.
std::shared_ptr<ssl::context> MakeTlsContext()
{
    auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
    ctx->set_default_verify_paths();
    ctx->set_verify_mode(ssl::verify_peer);
    ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    std::lock_guard lock(g_trustMutex);
    for (const std::string& pem : g_trusted)
    {
        // With an error code the call does not throw: a certificate that cannot be loaded is
        // passed over and the connection goes on with the others.
        boost::system::error_code ec;
        ctx->add_certificate_authority(asio::buffer(pem), ec);
    }
    return ctx;
}
} // namespace

void GemStackWebSocket::AddTrustedCertificate(const std::string& pem)
{
    std::lock_guard lock(g_trustMutex);
    g_trusted.push_back(pem);
}

void GemStackWebSocket::ClearTrustedCertificates()
{
    std::lock_guard lock(g_trustMutex);
    g_trusted.clear();
}

// The connection's whole state, held by shared_ptr because the handlers capture shared_from_this:
// it outlives the GemStackWebSocket for as long as a handler is pending. Members are destroyed in
// reverse order, so ioc must stay declared before the resolver and the stream that use it.
struct GemStackWebSocket::Impl : std::enable_shared_from_this<GemStackWebSocket::Impl>
{
    std::string url;
    std::function<void(const std::string&)> onMessage;
    std::function<void()> onClose;
    std::function<void()> onOpen;
    std::function<void(const std::string&)> onError;

    asio::io_context ioc;
    // Keeps ioc.run() from returning while no operation is pending. Fail and Closed reset it,
    // which lets the loop run out and the thread end.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    // Open and Shutdown own the thread; Send and Close, which any thread may call, look only at the flags.
    std::mutex postMutex;
    bool opened = false;
    std::thread thread;
    // The default value equals no running thread, so IsSocketThread is false until the thread has
    // stored its id.
    std::atomic<std::thread::id> threadId{};
    std::atomic<int> state{int(GemStackWebSocketState::None)};
    std::atomic<bool> silenced{false}; // set by the destructor: no more callbacks
    std::atomic<bool> refused{false};  // nothing listens at the address

    ParsedUrl parsed;
    // Declared before stream, so that the context is destroyed after the stream made from it.
    std::shared_ptr<ssl::context> tls;
    tcp::resolver resolver{ioc};
    std::unique_ptr<GemStackStream> stream; // plain or TLS, made by Start
    // The front text is the one being written; it leaves the queue only when its write completes.
    std::deque<std::string> writes;
    bool finished = false; // closed or failed: reported once

    // Ends the connection with an error. The state is Closed and the socket shut before onError
    // runs, so the callback sees the final state. Shutting the socket makes pending operations
    // complete with errors; their calls to Fail stop at the finished check.
    void Fail(const std::string& message)
    {
        if (finished)
            return;
        finished = true;
        state = int(GemStackWebSocketState::Closed);
        if (stream)
            stream->CloseSocket();
        if (!silenced && onError)
            onError(message);
        work.reset();
    }

    // Ends the connection in an orderly way. Both the close handler in DoClose and the closed
    // error in Read can lead here, and only the first one reports.
    void Closed()
    {
        if (finished)
            return;
        finished = true;
        state = int(GemStackWebSocketState::Closed);
        if (!silenced && onClose)
            onClose();
        work.reset();
    }

    void Start()
    {
        auto p = ParseUrl(url);
        if (!p)
            return Fail("invalid socket address");
        parsed = *p;
        if (parsed.tls)
        {
            tls = MakeTlsContext();
            stream = MakeGemStackTlsStream(ioc, *tls);
        }
        else
            stream = MakeGemStackPlainStream(ioc);
        resolver.async_resolve(parsed.host, parsed.port,
                               [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                                   if (ec)
                                       return self->Fail(ec.message());
                                   self->Connect(results);
                               });
    }

    void Connect(const tcp::resolver::results_type& results)
    {
        stream->Connect(results, [self = shared_from_this()](beast::error_code ec) {
            if (ec)
            {
                // Stored before Fail, so that onError can already ask Refused.
                self->refused = ec == asio::error::connection_refused;
                return self->Fail(ec.message());
            }
            if (self->parsed.tls)
                self->TlsHandshake();
            else
                self->WsHandshake();
        });
    }

    void TlsHandshake()
    {
        const bool started = stream->TlsHandshake(parsed.host, [self = shared_from_this()](beast::error_code ec) {
            if (ec)
                return self->Fail(ec.message());
            self->WsHandshake();
        });
        // On false no handler will follow, so the failure has to be reported here.
        if (!started)
            Fail("cannot set the TLS server name");
    }

    void WsHandshake()
    {
        std::string host = parsed.host;
        // The port is named only when it is not the scheme's default: 443 is left out for wss but
        // written for ws.
        if (!((parsed.tls && parsed.port == "443") || (!parsed.tls && parsed.port == "80")))
            host += ":" + parsed.port;
        stream->WebSocketHandshake(host, parsed.target, [self = shared_from_this()](beast::error_code ec) {
            if (ec)
                return self->Fail(ec.message());
            // The state is set before onOpen, so a Send made in that callback, which is posted and
            // runs after this handler, finds the socket open. Reading starts after onOpen, so no
            // message can come before it.
            self->state = int(GemStackWebSocketState::Open);
            if (!self->silenced && self->onOpen)
                self->onOpen();
            self->Read();
            self->FlushWrites();
        });
    }

    void Read()
    {
        stream->Read([self = shared_from_this()](beast::error_code ec, std::string message, bool text) {
            // The peer's close handshake ends in onClose; a connection lost without one takes the
            // branch below and ends in onError.
            if (ec == websocket::error::closed)
                return self->Closed();
            if (ec)
                return self->Fail(ec.message());
            // Binary frames are dropped. The next read starts only after the callback returns, so
            // messages arrive in order and one at a time.
            if (text && !self->silenced && self->onMessage)
                self->onMessage(message);
            if (!self->finished)
                self->Read();
        });
    }

    void QueueWrite(std::string text)
    {
        // A text that comes while still connecting is not kept for later: Fail ends the whole
        // connection attempt.
        if (state != int(GemStackWebSocketState::Open) || finished)
            return Fail("send on a socket that is not open");
        writes.push_back(std::move(text));
        // Beast allows one write at a time. A size of 1 means none was under way; otherwise the
        // running write's handler sends this text in its turn.
        if (writes.size() == 1)
            FlushWrites();
    }

    void FlushWrites()
    {
        // Once DoClose has set Closing, this check ends the chain and texts still queued are not
        // sent.
        if (writes.empty() || finished || state != int(GemStackWebSocketState::Open))
            return;
        stream->Write(writes.front(), [self = shared_from_this()](beast::error_code ec) {
            if (ec)
                return self->Fail(ec.message());
            self->writes.pop_front();
            self->FlushWrites();
        });
    }

    void DoClose()
    {
        if (finished)
            return;
        // Any state but Open takes the short way, Closing included: a second Close does not wait
        // for the peer's answer but shuts the socket and reports the end.
        int s = state;
        if (s != int(GemStackWebSocketState::Open))
        {
            // Still connecting: drop the attempt.
            resolver.cancel();
            if (stream)
                stream->CloseSocket();
            return Closed();
        }
        state = int(GemStackWebSocketState::Closing);
        stream->Close([self = shared_from_this()](beast::error_code) { self->Closed(); });
    }
};

GemStackWebSocket::GemStackWebSocket(std::string url, std::function<void(const std::string&)> onMessage,
                                     std::function<void()> onClose, std::function<void()> onOpen,
                                     std::function<void(const std::string&)> onError)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->url = std::move(url);
    m_impl->onMessage = std::move(onMessage);
    m_impl->onClose = std::move(onClose);
    m_impl->onOpen = std::move(onOpen);
    m_impl->onError = std::move(onError);
}

GemStackWebSocket::~GemStackWebSocket()
{
    Shutdown();
}

void GemStackWebSocket::Shutdown()
{
    {
        // Sends and closes posted before this run ahead of the stop (in the loop or in the poll below);
        // later ones are not posted at all.
        std::lock_guard lock(m_impl->postMutex);
        // After this exchange Open, Send and Close do nothing and no new callback starts. A second
        // call, such as the destructor's after an explicit Shutdown, returns here, as does a call
        // for a socket that was never opened.
        if (m_impl->silenced.exchange(true) || !m_impl->thread.joinable())
            return;
        asio::post(m_impl->ioc, [impl = m_impl] {
            impl->finished = true;
            impl->resolver.cancel();
            if (impl->stream)
                impl->stream->CloseSocket();
            impl->work.reset();
            impl->ioc.stop();
        });
    }
    if (IsSocketThread())
        m_impl->thread.detach(); // the loop ends after this callback returns; the thread keeps Impl alive
    else
    {
        m_impl->thread.join();
        // Handlers left after the loop ended hold the socket's state: run them (each sees the socket
        // finished and ends), so nothing keeps the state and its resolver thread alive.
        m_impl->ioc.restart();
        m_impl->ioc.poll();
    }
}

GemStackWebSocketState GemStackWebSocket::State() const
{
    // The atomic holds the enum's number; anything outside 0 to 3, such as the initial -1, reads
    // as None.
    int s = m_impl->state;
    return s >= 0 && s <= 3 ? GemStackWebSocketState(s) : GemStackWebSocketState::None;
}

void GemStackWebSocket::Open()
{
    std::lock_guard lock(m_impl->postMutex);
    if (m_impl->opened || m_impl->silenced)
        return; // one socket opens once
    m_impl->opened = true;
    m_impl->state = int(GemStackWebSocketState::Connecting);
    // The guard must exist before the thread runs the loop. Start is posted first, so a Send or
    // Close posted later finds it already run.
    m_impl->work.emplace(m_impl->ioc.get_executor());
    asio::post(m_impl->ioc, [impl = m_impl] { impl->Start(); });
    m_impl->thread = std::thread([impl = m_impl] {
        impl->threadId = std::this_thread::get_id();
        impl->ioc.run();
    });
}

void GemStackWebSocket::Close()
{
    try
    {
        std::lock_guard lock(m_impl->postMutex);
        if (!m_impl->opened || m_impl->silenced)
            return;
        // Posting can throw, for example when memory runs out; the catch-all keeps the promise
        // that Close does not.
        asio::post(m_impl->ioc, [impl = m_impl] { impl->DoClose(); });
    }
    catch (...)
    {
    }
}

void GemStackWebSocket::Send(const std::string& request)
{
    {
        std::lock_guard lock(m_impl->postMutex);
        if (m_impl->silenced)
            return;
        if (m_impl->opened)
        {
            asio::post(m_impl->ioc, [impl = m_impl, text = request]() mutable { impl->QueueWrite(std::move(text)); });
            return;
        }
    }
    // Before Open there is no socket thread, so onError runs on the caller's. The lock is already
    // released, which lets the callback use this socket again without a deadlock.
    if (m_impl->onError)
        m_impl->onError("send on a socket that is not open");
}

bool GemStackWebSocket::Refused() const { return m_impl->refused; }

bool GemStackWebSocket::IsSocketThread() const
{
    return m_impl->threadId.load() == std::this_thread::get_id();
}
