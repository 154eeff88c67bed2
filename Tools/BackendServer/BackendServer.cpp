#include "Tools/BackendServer/BackendServer.h"
#include "Game/Wire/AnalyticsTexts.h"
#include "Game/Wire/AnalyticsWire.h"

#include "Tools/BackendServer/BackendProtocol.h"
#include "Tools/BackendServer/FairWork.h"
#include "Tools/BackendServer/Inbound.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/LoginThrottle.h"
#include "Tools/BackendServer/Multipart.h"
#include "Tools/BackendServer/PushFixtures.h"
#include "Tools/BackendServer/ServerCrypto.h"
#include "Tools/BackendServer/ServerEvents.h"
#include "Tools/BackendServer/ServerRequests.h"
#include "Tools/BackendServer/ServerStore.h"
#include "Tools/BackendServer/ServerTexts.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <array>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <future>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

namespace Zanth
{
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using BackendJson::Value;
namespace P = BackendProtocol;
using AnswerMode = BackendServer::AnswerMode;

std::string HandshakeHmac(std::string_view secret, std::string_view nonce)
{
    return BackendCrypto::HmacBase64(secret, nonce);
}

namespace
{
constexpr std::size_t MaxFrameBytes = 1 << 20;
// HTTP bodies are capped by what the request is, before they are read.
constexpr std::size_t MaxUploadBytes = 8 << 20;
constexpr std::size_t MaxAnalyticsBytes = 4 << 20;
constexpr std::size_t MaxOtherHttpBytes = 64 << 10;
// Password guesses: a connection is closed after this many failed logins (LoginThrottle slows the
// rest).
constexpr int MaxLoginFailuresPerConnection = 5;
// Frames a connection may have waiting for their answer before the server stops reading it.
constexpr std::size_t MaxQueuedFrames = 16;
// How long accepting rests after the process ran out of descriptors.
constexpr auto AcceptRest = std::chrono::milliseconds(100);

std::string UtcNowText()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(millis));
    return buffer;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            const int hi = HexDigit(text[i + 1]);
            const int lo = HexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0)
            {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}

std::string PercentEncode(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~')
            out += c;
        else
        {
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out;
}

std::map<std::string, std::string> ParseQuery(std::string_view target)
{
    std::map<std::string, std::string> query;
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos)
        return query;
    std::string_view rest = target.substr(question + 1);
    while (!rest.empty())
    {
        const std::size_t amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        const std::size_t equals = item.find('=');
        query[PercentDecode(item.substr(0, equals))] =
            equals == std::string_view::npos ? std::string() : PercentDecode(item.substr(equals + 1));
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return query;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

Value ErrorObject(std::string_view key, std::string_view text)
{
    Value error = Value::MakeObject();
    error.Set(key, Value(text));
    return error;
}

// The string value of key in a frame that is not readable JSON, when it is plainly there (no escapes).
std::string LooseString(std::string_view text, std::string_view key)
{
    const std::string quoted = "\"" + std::string(key) + "\"";
    std::size_t at = text.find(quoted);
    if (at == std::string_view::npos)
        return {};
    at += quoted.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == ':' || text[at] == '\t'))
        ++at;
    if (at >= text.size() || text[at] != '"')
        return {};
    const std::size_t end = text.find('"', at + 1);
    if (end == std::string_view::npos || end - at - 1 > 256)
        return {};
    const std::string_view value = text.substr(at + 1, end - at - 1);
    if (value.find('\\') != std::string_view::npos)
        return {};
    return std::string(value);
}

Value Challenge()
{
    Value message = Value::MakeObject();
    message.Set(P::Type, Value(P::HandshakeChallenge));
    return message;
}
} // namespace

class SessionBase;
class HttpSession;

class BackendServer::Impl : public InboxListener
{
public:
    explicit Impl(Options o) : options(std::move(o))
    {
        customEvents.SetClock(options.clock);
        analyticsConfig = options.analyticsConfig;
        analyticsEtag = options.analyticsEtag;
    }

    // Declared first so that it goes last: handlers it still holds refer to the members below.
    net::io_context ioc{1};
    Options options;
    std::optional<ssl::context> sslContext;
    std::optional<tcp::acceptor> acceptor;
    std::optional<tcp::acceptor> fileAcceptor;
    std::optional<net::steady_timer> acceptRest;
    std::optional<net::steady_timer> fileAcceptRest;
    std::thread thread;
    std::thread::id ioThread;
    std::atomic<bool> running{false};
    std::atomic<std::uint16_t> port{0};
    std::atomic<std::uint16_t> filePort{0};
    ServerStore store;
    ServerEvents customEvents;
    LoginThrottle loginThrottle;
    // The store and password hashing run here, never on the network thread; password work has its
    // own few threads so that a flood of guesses does not hold up everything else.
    std::optional<net::thread_pool> workers;
    std::optional<net::thread_pool> hashers;
    // The sessions' store work, in fair turns between clients (remote addresses).
    FairWork fairWork;

    // Network thread only.
    std::map<std::uint64_t, std::shared_ptr<SessionBase>> sessions;
    std::vector<std::pair<std::weak_ptr<SessionBase>, std::string>> held;
    std::vector<std::function<void()>> heldFiles;
    std::set<std::shared_ptr<HttpSession>> httpSessions;
    std::uint64_t nextConnection = 1;
    std::map<std::string, std::size_t> openByAddress;
    bool outOfDescriptors = false; // logged once until an accept succeeds again

    // Controls and records, under mutex.
    mutable std::mutex mutex;
    std::multiset<std::string> onlineUsers;                           // of established sessions
    std::map<std::string, std::pair<std::int64_t, std::size_t>> newAccounts; // address -> (hour start, made)
    // Analytics bytes stored this hour, by address and by device.
    std::map<std::string, std::pair<std::int64_t, std::size_t>> analyticsByAddress, analyticsByDevice;
    bool refuseHandshakes = false;
    bool refuseUpgrades = false;
    AnswerMode generalMode = AnswerMode::Answer;
    std::map<std::string, AnswerMode> typeModes;
    std::map<std::string, Responder> responders;
    std::string redirectAfterHandshake;
    AnswerMode fileMode = AnswerMode::Answer;
    AnalyticsMode analyticsMode = AnalyticsMode::Answer;
    std::string analyticsConfig;
    std::string analyticsEtag;
    std::vector<AnalyticsRequest> analyticsRequests;
    std::size_t analyticsDropped = 0; // trimmed from the front of analyticsRequests
    std::deque<Frame> frames;
    std::uint64_t frameCount = 0;
    std::size_t recordedBytes = 0;
    std::map<std::uint64_t, Connection> connections;
    std::deque<Upload> uploads;
    std::vector<std::string> failures;
    std::vector<std::string> fileRequests;
    std::set<std::string> seenIds;
    std::vector<std::string> repeatedIds;
    std::size_t heldCount = 0;

    mutable std::mutex eventMutex;
    mutable std::condition_variable eventSignal;
    std::uint64_t events = 0;

    void Log(const std::string& line) const
    {
        if (options.log)
            options.log(line);
        else
            std::cerr << "backend-server: " << line << '\n';
    }

    void Notify()
    {
        {
            std::lock_guard lock(eventMutex);
            ++events;
        }
        eventSignal.notify_all();
    }

    // Runs fn on the network thread and waits for it (at once when the server is not running or
    // when called there).
    void RunOnIo(const std::function<void()>& fn)
    {
        if (!running || std::this_thread::get_id() == ioThread)
        {
            fn();
            return;
        }
        // The posted work owns the promise: the waiter may return while set_value is still unwinding.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        net::post(ioc, [&fn, done] {
            fn();
            done->set_value();
        });
        finished.wait();
    }

    // Runs work on a worker, then done(result) back on the network thread.
    template <class Work, class Done>
    void OffThread(net::thread_pool& pool, Work work, Done done)
    {
        net::post(pool, [this, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            net::post(ioc, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
        });
    }

    // Runs work on a worker in its client's fair turn, then done(result) back on the network thread.
    template <class Work, class Done>
    void FairlyOffThread(const std::string& client, Work work, Done done)
    {
        fairWork.Add(client, [this, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            net::post(ioc, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
        });
        net::post(*workers, [this] { fairWork.Run(); });
    }

    bool Online(std::string_view userId) const
    {
        std::lock_guard lock(mutex);
        return onlineUsers.count(std::string(userId)) > 0;
    }

    AnswerMode ModeFor(const std::string& type)
    {
        std::lock_guard lock(mutex);
        const auto it = typeModes.find(type);
        return it != typeModes.end() ? it->second : generalMode;
    }

    std::string FileBase() const { return "http://127.0.0.1:" + std::to_string(filePort.load()); }

    bool Recording() const { return options.record; }
    // Adds bytes to a key's count of the current hour; false (nothing added) past limit.
    bool WithinHour(std::map<std::string, std::pair<std::int64_t, std::size_t>>& table, const std::string& key,
                    std::size_t amount, std::size_t limit, bool add = true)
    {
        const std::int64_t now = Now();
        if (table.size() > 100000)
            std::erase_if(table, [now](const auto& item) { return now - item.second.first >= 3600; });
        auto& [hourStart, used] = table[key];
        if (now - hourStart >= 3600 || now < hourStart)
            hourStart = now, used = 0;
        if (used + amount > limit)
            return false;
        if (add)
            used += amount;
        return true;
    }
    // Counts an upload of bytes from address for device; false (nothing counted) past either's share.
    bool AdmitAnalytics(const std::string& address, const std::string& device, std::size_t bytes)
    {
        std::lock_guard lock(mutex);
        if (!WithinHour(analyticsByAddress, address, bytes, options.analyticsBytesPerAddress, false) ||
            !WithinHour(analyticsByDevice, device, bytes, options.analyticsBytesPerDevice, false))
            return false;
        WithinHour(analyticsByAddress, address, bytes, options.analyticsBytesPerAddress);
        WithinHour(analyticsByDevice, device, bytes, options.analyticsBytesPerDevice);
        return true;
    }
    // Counts a new account of address; false (nothing counted) past its hour's share.
    bool AdmitNewAccount(const std::string& address)
    {
        const std::int64_t now = Now();
        std::lock_guard lock(mutex);
        if (newAccounts.size() > 100000)
            std::erase_if(newAccounts, [now](const auto& item) { return now - item.second.first >= 3600; });
        auto& [hourStart, made] = newAccounts[address];
        if (now - hourStart >= 3600 || now < hourStart)
            hourStart = now, made = 0;
        if (made >= options.maxNewAccountsPerAddress)
            return false;
        ++made;
        return true;
    }
    std::int64_t Now() const { return options.clock ? options.clock() : std::int64_t(std::time(nullptr)); }
    // Tokens issued at or before this no longer open a session.
    std::int64_t TokensNotBefore() const { return Now() - std::int64_t(options.tokenLifetime.count()); }
    // Drops the oldest records past the limit; under mutex.
    void TrimRecords()
    {
        while (recordedBytes > options.recordLimit && !frames.empty())
        {
            recordedBytes -= std::min(recordedBytes, frames.front().text.size());
            frames.pop_front();
        }
        while (recordedBytes > options.recordLimit && !uploads.empty())
        {
            recordedBytes -= std::min(recordedBytes, uploads.front().bytes.size() + uploads.front().body.size());
            uploads.pop_front();
        }
        while (recordedBytes > options.recordLimit && !analyticsRequests.empty())
        {
            recordedBytes -= std::min(recordedBytes, analyticsRequests.front().body.size());
            analyticsRequests.erase(analyticsRequests.begin());
            ++analyticsDropped;
        }
    }

    // Counts a new connection of address; false (and nothing counted) past the per-address limit.
    bool Admit(const std::string& address)
    {
        std::size_t& open = openByAddress[address];
        if (open >= options.maxConnectionsPerAddress)
        {
            if (open == options.maxConnectionsPerAddress)
                Log("connections of " + address + " refused past maxConnectionsPerAddress (" +
                    std::to_string(options.maxConnectionsPerAddress) + ")");
            return false;
        }
        ++open;
        return true;
    }
    void Release(const std::string& address)
    {
        const auto it = openByAddress.find(address);
        if (it != openByAddress.end() && --it->second == 0)
            openByAddress.erase(it);
    }

    // A new message in a player's inbox: each of their sessions here is told, and its inbox reloads.
    void InboxChanged(std::int64_t player) override
    {
        net::post(ioc, [this, player] { PushInbox(player); });
    }
    void PushInbox(std::int64_t player);

    void AcceptOn(tcp::acceptor& on, net::steady_timer& rest, void (Impl::*serve)(tcp::socket, std::string));
    void Serve(tcp::socket socket, std::string address);
    void ServeFiles(tcp::socket socket, std::string address);
    void Shutdown();
};

// ---------------------------------------------------------------- WebSocket sessions

class SessionBase : public std::enable_shared_from_this<SessionBase>
{
public:
    SessionBase(BackendServer::Impl& impl, std::uint64_t id, std::string address)
        : m_impl(impl), m_address(std::move(address)), m_deadline(impl.ioc), m_id(id)
    {
    }
    virtual ~SessionBase() = default;

    std::uint64_t Id() const { return m_id; }
    bool Established() const { return m_established; }
    const std::string& UserId() const { return m_who.userId; }
    std::int64_t Player() const { return m_who.player; }

    // Queues one frame.
    void Send(std::string text, bool binary = false)
    {
        if (m_closed)
            return;
        m_queue.emplace_back(std::move(text), binary);
        if (!m_writing)
            WriteNext();
    }
    // A normal close after the frames already queued.
    void Close()
    {
        if (m_closed)
            return;
        m_closeAfterWrites = true;
        if (!m_writing)
            WriteNext();
    }
    // The socket goes at once, without a close frame.
    virtual void Drop() = 0;

protected:
    virtual void AsyncWrite(const std::string& text, bool binary) = 0;
    virtual void AsyncClose() = 0;

    void WriteNext()
    {
        if (m_closed)
            return;
        if (m_queue.empty())
        {
            if (m_closeAfterWrites && !m_closing)
            {
                m_closing = true;
                AsyncClose();
            }
            return;
        }
        m_writing = true;
        AsyncWrite(m_queue.front().first, m_queue.front().second);
    }

    void OnWritten(beast::error_code ec)
    {
        m_writing = false;
        if (m_closed)
            return; // dropped while the write was under way; the queue is gone
        if (ec)
        {
            Finish("write failed: " + ec.message());
            return;
        }
        m_queue.pop_front();
        WriteNext();
    }

    // Closes the connection unless its handshake has succeeded by the deadline.
    void StartHandshakeDeadline()
    {
        m_deadline.expires_after(m_impl.options.handshakeTimeout);
        m_deadline.async_wait([weak = weak_from_this()](beast::error_code ec) {
            std::shared_ptr<SessionBase> self = weak.lock();
            if (ec || !self || self->m_closed || self->m_established)
                return;
            self->m_impl.Log("connection " + std::to_string(self->m_id) + ": no handshake in time");
            self->Drop();
        });
    }

    void Opened(const std::string& target)
    {
        bool refuse = false;
        {
            std::lock_guard lock(m_impl.mutex);
            if (m_impl.Recording())
            {
                BackendServer::Connection& record = m_impl.connections[m_id];
                record.id = m_id;
                record.target = target;
                record.query = ParseQuery(target);
                record.open = true;
            }
            refuse = m_impl.refuseHandshakes;
        }
        m_impl.Notify();
        Value challenge = Challenge();
        if (refuse)
        {
            challenge.Set(P::Error, Value("refused"));
            {
                std::lock_guard lock(m_impl.mutex);
                if (m_impl.Recording())
                    m_impl.failures.push_back("refused");
            }
            Send(BackendJson::Write(challenge));
            Close();
            return;
        }
        m_nonce = BackendCrypto::RandomBase64(24);
        challenge.Set(P::Nonce, Value(m_nonce));
        Send(BackendJson::Write(challenge));
    }

    void Finish(const std::string& why)
    {
        if (m_closed)
            return;
        m_closed = true;
        m_queue.clear();
        m_deadline.cancel();
        m_impl.Release(m_address);
        {
            std::lock_guard lock(m_impl.mutex);
            const auto it = m_impl.connections.find(m_id);
            if (it != m_impl.connections.end())
                it->second.open = false;
            if (m_established && !m_who.userId.empty())
                if (const auto online = m_impl.onlineUsers.find(m_who.userId); online != m_impl.onlineUsers.end())
                    m_impl.onlineUsers.erase(online);
        }
        m_impl.Log("connection " + std::to_string(m_id) + " ended: " + why);
        auto self = shared_from_this();
        m_impl.sessions.erase(m_id);
        m_impl.Notify();
    }

    // Queues a frame; frames are handled one at a time, in order.
    void Received(std::string text, bool binary)
    {
        m_inbox.emplace_back(std::move(text), binary);
        Pump();
    }
    // Whether the read loop may take the next frame now.
    bool ReadMore()
    {
        m_readPaused = m_inbox.size() >= MaxQueuedFrames;
        return !m_closed && !m_readPaused;
    }
    virtual void ResumeRead() = 0;

    BackendServer::Impl& m_impl;
    std::string m_address;
    net::steady_timer m_deadline;
    bool m_closed = false;

private:
    // Who the session is: changed only on the network thread, from a copy a worker filled.
    struct Identity
    {
        std::int64_t player = 0;
        std::string userId;
        std::string token; // the session's login, revoked when the session ends
        int failedLogins = 0;
        SessionMemory memory; // of the player logged in
    };

    void Pump();
    // Done with one frame: the next one, and reading again.
    void Next();
    void Handle(std::string text, bool binary);
    void SetIdentity(Identity who);
    // Answers a frame that is no request the server can read with the protocol's error.
    void AnswerUnreadable(std::string_view text, const std::string& why);
    void HandleHandshake(const Value& reply);
    void FailHandshake(const std::string& reason);
    // The request is shared, not copied, by the work and its answer: a maze in it is a large tree.
    void HandleRequest(const std::string& name, std::shared_ptr<const Value> request, const std::string& text);
    void Finished(const std::string& name, const Value& request, AnswerMode mode, Value answer);
    // Worker threads: from a copy of the identity.
    Value Answer(const std::string& name, const Value& request, Identity& who);
    Value Authenticated(const ServerStore::Player& player, std::string_view responseType, bool newPlayer, Identity& who);

    std::uint64_t m_id;
    std::deque<std::pair<std::string, bool>> m_queue;
    bool m_writing = false;
    bool m_closeAfterWrites = false;
    bool m_closing = false;
    bool m_established = false;
    bool m_handshakeDone = false;
    std::string m_nonce;
    std::string m_sessionId;
    Identity m_who;
    std::deque<std::pair<std::string, bool>> m_inbox;
    bool m_busy = false; // a frame is with a worker
    bool m_readPaused = false;
};

template <class Stream>
class Session final : public SessionBase
{
public:
    template <class... Args>
    Session(BackendServer::Impl& impl, std::uint64_t id, std::string address, Args&&... args)
        : SessionBase(impl, id, std::move(address)), m_ws(std::forward<Args>(args)...)
    {
    }

    void Start()
    {
        // The whole way to an established session (TLS, upgrade, handshake) has one deadline.
        StartHandshakeDeadline();
        beast::get_lowest_layer(m_ws).expires_after(m_impl.options.handshakeTimeout);
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>)
            ReadUpgrade();
        else
            m_ws.next_layer().async_handshake(ssl::stream_base::server,
                                              [self = Self()](beast::error_code ec) {
                                                  if (ec)
                                                      return self->Finish("TLS handshake failed: " + ec.message());
                                                  self->ReadUpgrade();
                                              });
    }

    void Drop() override
    {
        if (m_closed)
            return;
        beast::error_code ignored;
        beast::get_lowest_layer(m_ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(m_ws).socket().close(ignored);
        Finish("dropped");
    }

private:
    std::shared_ptr<Session> Self() { return std::static_pointer_cast<Session>(shared_from_this()); }

    void ReadUpgrade()
    {
        http::async_read(m_ws.next_layer(), m_buffer, m_request, [self = Self()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->Finish("no upgrade request: " + ec.message());
            self->OnUpgrade();
        });
    }

    void OnUpgrade()
    {
        bool refuse = false;
        {
            std::lock_guard lock(m_impl.mutex);
            refuse = m_impl.refuseUpgrades;
        }
        if (refuse || !websocket::is_upgrade(m_request))
        {
            m_refusal = std::make_shared<http::response<http::string_body>>(
                refuse ? http::status::forbidden : http::status::bad_request, m_request.version());
            m_refusal->set(http::field::content_type, "text/plain");
            m_refusal->body() = refuse ? "refused\n" : "WebSocket upgrade expected\n";
            m_refusal->keep_alive(false);
            m_refusal->prepare_payload();
            http::async_write(m_ws.next_layer(), *m_refusal, [self = Self()](beast::error_code, std::size_t) {
                self->Drop();
            });
            return;
        }
        beast::get_lowest_layer(m_ws).expires_never();
        m_ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        m_ws.read_message_max(MaxFrameBytes);
        m_ws.async_accept(m_request, [self = Self()](beast::error_code ec) {
            if (ec)
                return self->Finish("upgrade failed: " + ec.message());
            self->Opened(std::string(self->m_request.target()));
            self->Read();
        });
    }

    void Read()
    {
        m_ws.async_read(m_buffer, [self = Self()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->Finish(ec == websocket::error::closed ? "closed by the peer" : ec.message());
            std::string text = beast::buffers_to_string(self->m_buffer.data());
            self->m_buffer.consume(self->m_buffer.size());
            self->Received(std::move(text), !self->m_ws.got_text());
            if (self->ReadMore())
                self->Read();
        });
    }

    void ResumeRead() override { Read(); }

    void AsyncWrite(const std::string& text, bool binary) override
    {
        m_ws.text(!binary);
        m_ws.async_write(net::buffer(text), [self = Self()](beast::error_code ec, std::size_t) { self->OnWritten(ec); });
    }

    void AsyncClose() override
    {
        m_ws.async_close(websocket::close_code::normal, [self = Self()](beast::error_code) {
            // The read loop ends with `closed` once the peer answers.
        });
    }

    // false: no per-message compression (no client asks for it), so its templates are never compiled.
    websocket::stream<Stream, false> m_ws;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    std::shared_ptr<http::response<http::string_body>> m_refusal;
};

void SessionBase::Pump()
{
    while (!m_busy && !m_closed && !m_inbox.empty())
    {
        auto [text, binary] = std::move(m_inbox.front());
        m_inbox.pop_front();
        Handle(std::move(text), binary);
    }
    if (m_readPaused && ReadMore())
        ResumeRead();
}

void SessionBase::Next()
{
    m_busy = false;
    m_impl.Notify();
    Pump();
}

void SessionBase::SetIdentity(Identity who)
{
    std::lock_guard lock(m_impl.mutex);
    if (const auto it = m_impl.connections.find(m_id); it != m_impl.connections.end())
        it->second.userId = who.userId;
    if (m_established && who.userId != m_who.userId)
    {
        if (!m_who.userId.empty())
            if (const auto online = m_impl.onlineUsers.find(m_who.userId); online != m_impl.onlineUsers.end())
                m_impl.onlineUsers.erase(online);
        if (!who.userId.empty())
            m_impl.onlineUsers.insert(who.userId);
    }
    m_who = std::move(who);
}

void SessionBase::Handle(std::string text, bool binary)
{
    std::string error;
    std::optional<Value> parsed = binary ? std::nullopt : BackendJson::Parse(text, &error);
    std::string type, requestId;
    if (parsed && parsed->IsObject())
    {
        type = parsed->GetString(P::Type);
        requestId = parsed->GetString(P::RequestId);
    }
    if (m_impl.Recording())
    {
        BackendServer::Frame frame;
        frame.connection = m_id;
        frame.binary = binary;
        frame.type = type;
        frame.requestId = requestId;
        frame.text = text;
        std::lock_guard lock(m_impl.mutex);
        frame.sequence = ++m_impl.frameCount;
        m_impl.recordedBytes += frame.text.size();
        m_impl.frames.push_back(std::move(frame));
        if (!requestId.empty() && !m_impl.seenIds.insert(requestId).second)
            m_impl.repeatedIds.push_back(requestId);
        m_impl.TrimRecords();
    }
    const bool isObject = parsed && parsed->IsObject();
    const bool isRequest = isObject && type.starts_with(P::TypePrefix) && type != P::HandshakeClass;
    if (!m_handshakeDone)
    {
        // Before the handshake only its reply may come: anything else ends the connection.
        if (!isObject)
            FailHandshake(binary ? "binary frame before the handshake" : "unreadable frame before the handshake");
        else if (isRequest)
            FailHandshake("request before the handshake");
        else
            HandleHandshake(*parsed);
        m_impl.Notify();
        return;
    }
    if (isRequest)
        HandleRequest(type.substr(P::TypePrefix.size()), std::make_shared<const Value>(std::move(*parsed)), text);
    else
        AnswerUnreadable(text, binary ? "binary frame" : !parsed ? error : !isObject ? "not an object" : "not a request");
    m_impl.Notify();
}

void SessionBase::AnswerUnreadable(std::string_view text, const std::string& why)
{
    m_impl.Log("connection " + std::to_string(m_id) + ": frame refused (" + why + ")");
    const std::string type = LooseString(text, P::Type);
    std::optional<std::string_view> known;
    if (type.starts_with(P::TypePrefix))
        known = ResponseTypeOf(std::string_view(type).substr(P::TypePrefix.size()));
    Value answer = Value::MakeObject();
    answer.Set(P::Type, Value(known ? std::string(*known) : std::string("ErrorResponse")));
    answer.Set(P::Error, ErrorObject("frame", why));
    if (const std::string id = LooseString(text, P::RequestId); !id.empty())
        answer.Set(P::RequestId, Value(id));
    Send(BackendJson::Write(answer));
}

void SessionBase::FailHandshake(const std::string& reason)
{
    m_handshakeDone = true;
    {
        std::lock_guard lock(m_impl.mutex);
        if (m_impl.Recording())
            m_impl.failures.push_back(reason);
    }
    m_impl.Log("connection " + std::to_string(m_id) + ": handshake refused (" + reason + ")");
    Value challenge = Challenge();
    challenge.Set(P::Error, Value(reason));
    Send(BackendJson::Write(challenge));
    Close();
}

void SessionBase::HandleHandshake(const Value& reply)
{
    if (const std::string reason = Inbound::CheckHandshakeReply(reply, m_impl.options.secret, m_nonce); !reason.empty())
        return FailHandshake(reason);

    m_handshakeDone = true;
    m_busy = true;
    struct Resumed
    {
        std::string sessionId;
        std::optional<ServerStore::Player> player;
    };
    const std::string sessionId = reply.GetString(P::SessionId);
    const std::string token = reply.GetString(P::AuthToken);
    const std::int64_t notBefore = m_impl.TokensNotBefore();
    ServerStore& store = m_impl.store;
    m_impl.FairlyOffThread(
        m_address,
        [&store, sessionId, token, notBefore] {
            Resumed resumed;
            resumed.sessionId = !sessionId.empty() && store.SessionKnown(sessionId) ? sessionId : BackendCrypto::RandomHex(16);
            resumed.player = store.PlayerByToken(token, notBefore);
            store.RememberSession(resumed.sessionId, resumed.player ? resumed.player->id : 0);
            return resumed;
        },
        [self = shared_from_this(), token](Resumed resumed) {
            if (self->m_closed)
                return;
            self->m_established = true;
            self->m_sessionId = resumed.sessionId;
            Value done = Challenge();
            done.Set(P::SessionId, Value(self->m_sessionId));
            Identity who;
            if (resumed.player)
            {
                who.player = resumed.player->id;
                who.userId = resumed.player->userId;
                who.token = token;
                done.Set(P::AuthToken, Value(token));
            }
            self->SetIdentity(std::move(who));
            self->m_deadline.cancel();
            std::string redirect;
            {
                std::lock_guard lock(self->m_impl.mutex);
                if (const auto it = self->m_impl.connections.find(self->m_id); it != self->m_impl.connections.end())
                {
                    it->second.established = true;
                    it->second.sessionId = self->m_sessionId;
                }
                redirect = self->m_impl.redirectAfterHandshake;
            }
            self->Send(BackendJson::Write(done));
            if (!redirect.empty())
            {
                Value message = Value::MakeObject();
                message.Set(P::ConnectUrl, Value(redirect));
                self->Send(BackendJson::Write(message));
            }
            self->Next();
        });
}

// Requests that check or set a password: their own threads.
static bool HashesPassword(std::string_view name)
{
    return name == "RegistrationRequest" || name == "AuthenticationRequest" || name == "ChangeUserDetailsRequest";
}

void SessionBase::HandleRequest(const std::string& name, std::shared_ptr<const Value> request, const std::string& text)
{
    const AnswerMode mode = m_impl.ModeFor(name);
    if (mode == AnswerMode::Ignore)
        return;
    if (mode == AnswerMode::Drop)
    {
        Drop();
        return;
    }
    BackendServer::Responder responder;
    {
        std::lock_guard lock(m_impl.mutex);
        const auto it = m_impl.responders.find(name);
        if (it != m_impl.responders.end())
            responder = it->second;
    }
    if (responder)
    {
        BackendServer::Request view{m_id, name, request->GetString(P::RequestId), text, m_who.userId};
        std::optional<Value> custom = BackendJson::Parse(responder(view));
        return Finished(name, *request, mode, custom && custom->IsObject() ? std::move(*custom) : Value::MakeObject());
    }
    if (!m_established)
    {
        Value answer = Value::MakeObject();
        answer.Set(P::Error, ErrorObject("session", "not established"));
        return Finished(name, *request, mode, std::move(answer));
    }
    m_busy = true;
    auto dispatch = [self = shared_from_this(), name, request, mode] {
        auto work = [self, name, request, who = self->m_who]() mutable {
            Value answer = self->Answer(name, *request, who);
            return std::make_pair(std::move(answer), std::move(who));
        };
        auto done = [self, name, request, mode](std::pair<Value, Identity> result) {
            if (self->m_closed)
                return;
            self->SetIdentity(std::move(result.second));
            self->Finished(name, *request, mode, std::move(result.first));
            self->Next();
        };
        if (HashesPassword(name))
            self->m_impl.OffThread(*self->m_impl.hashers, std::move(work), std::move(done));
        else
            self->m_impl.FairlyOffThread(self->m_address, std::move(work), std::move(done));
    };
    // A slowed login waits on a timer of the network thread, holding no password thread.
    const std::chrono::milliseconds wait = name == "AuthenticationRequest"
                                               ? m_impl.loginThrottle.Wait(m_address, request->GetString(P::UserName), m_impl.Now())
                                               : std::chrono::milliseconds(0);
    if (wait.count() <= 0)
        return dispatch();
    auto timer = std::make_shared<net::steady_timer>(m_impl.ioc, wait);
    timer->async_wait([timer, weak = weak_from_this(), dispatch](beast::error_code ec) {
        std::shared_ptr<SessionBase> self = weak.lock();
        if (ec || !self || self->m_closed)
            return;
        dispatch();
    });
}

void SessionBase::Finished(const std::string& name, const Value& request, AnswerMode mode, Value answer)
{
    // type first, as the server's own answers carry it; requestId last.
    if (!answer.Find(P::Type))
    {
        Value ordered = Value::MakeObject();
        const std::optional<std::string_view> known = ResponseTypeOf(name);
        const std::string responseType = known                     ? std::string(*known)
                                         : EndsWith(name, "Request") ? name.substr(0, name.size() - 7) + std::string(P::ResponseSuffix)
                                                                     : name + std::string(P::ResponseSuffix);
        ordered.Set(P::Type, Value(responseType));
        for (Value::Member& member : answer.TakeMembers())
            ordered.AppendMember(std::move(member.first), std::move(member.second));
        answer = std::move(ordered);
    }
    if (const Value* id = request.Find(P::RequestId))
        answer.Set(P::RequestId, *id);
    std::string out = BackendJson::Write(answer);
    if (mode == AnswerMode::Hold)
    {
        m_impl.held.emplace_back(weak_from_this(), std::move(out));
        std::lock_guard lock(m_impl.mutex);
        m_impl.heldCount = m_impl.held.size() + m_impl.heldFiles.size();
        return;
    }
    Send(std::move(out));
    if (m_who.failedLogins >= MaxLoginFailuresPerConnection)
    {
        m_impl.Log("connection " + std::to_string(m_id) + ": closed after " + std::to_string(m_who.failedLogins) +
                   " failed logins");
        Close();
    }
}

Value SessionBase::Authenticated(const ServerStore::Player& player, std::string_view responseType, bool newPlayer,
                                 Identity& who)
{
    who.player = player.id;
    who.userId = player.userId;
    who.memory = {};
    Value answer = Value::MakeObject();
    answer.Set(P::Type, Value(responseType));
    who.token = m_impl.store.IssueToken(player.id, m_impl.Now());
    answer.Set(P::AuthToken, Value(who.token));
    answer.Set(P::DisplayName, Value(player.displayName));
    answer.Set(P::NewPlayer, Value(newPlayer));
    answer.Set(P::UserId, Value(player.userId));
    return answer;
}

Value SessionBase::Answer(const std::string& name, const Value& request, Identity& who)
{
    ServerStore& store = m_impl.store;
    Value answer = Value::MakeObject();
    auto fail = [&](std::string_view key, std::string_view text) {
        answer.Set(P::Error, ErrorObject(key, text));
        return answer;
    };
    if (!ResponseTypeOf(name))
        return fail(P::Type, "unknown request");
    // This server cannot check a social network's access token, so it never logs in with one.
    if (name == "FacebookConnectRequest" || name == "TwitterConnectRequest")
        return fail("accessToken", "cannot be verified by this server");

    if (name == "RegistrationRequest")
    {
        const std::string userName = request.GetString(P::UserName);
        const std::string password = request.GetString(P::Password);
        if (userName.empty())
            return fail(P::UserName, "required");
        if (password.empty())
            return fail(P::Password, "required");
        if (const std::string problem =
                ServerTexts::Problem(request.GetString(P::DisplayName), Corlith::MazeLimits::kMaxDisplayNameLength);
            !problem.empty())
            return fail(P::DisplayName, problem);
        if (!m_impl.AdmitNewAccount(m_address))
            return fail(P::UserName, "too many new accounts from this address");
        std::optional<ServerStore::Player> player =
            store.CreatePlayer(userName, password, request.GetString(P::DisplayName), {});
        if (!player)
            return fail(P::UserName, "taken");
        return Authenticated(*player, "RegistrationResponse", true, who);
    }
    if (name == "AuthenticationRequest")
    {
        const std::string userName = request.GetString(P::UserName);
        std::optional<ServerStore::Player> player = store.PlayerByUserName(userName);
        // An unknown name is checked against no account, which costs the same hash as a wrong password.
        if (!store.CheckPassword(player ? player->id : 0, request.GetString(P::Password)))
        {
            m_impl.loginThrottle.Failed(m_address, userName, m_impl.Now());
            ++who.failedLogins;
            return fail("details", "unrecognised");
        }
        m_impl.loginThrottle.Succeeded(m_address, userName);
        return Authenticated(*player, "AuthenticationResponse", false, who);
    }
    if (name == "DeviceAuthenticationRequest")
    {
        const std::string deviceId = request.GetString(P::DeviceId);
        if (deviceId.empty())
            return fail(P::DeviceId, "required");
        bool created = false;
        std::optional<ServerStore::Player> player = store.PlayerByDevice(deviceId);
        if (!player)
        {
            if (!m_impl.AdmitNewAccount(m_address))
            {
                m_impl.Log("new accounts of " + m_address + " refused past maxNewAccountsPerAddress");
                return fail(P::DeviceId, "too many new accounts from this address");
            }
            player = store.CreatePlayer({}, {}, {}, deviceId);
            created = true;
        }
        if (!player)
            return fail(P::DeviceId, "unusable");
        return Authenticated(*player, "AuthenticationResponse", created, who);
    }
    if (name == "EndSessionRequest")
    {
        if (!who.token.empty())
            store.RevokeToken(who.token);
        who = Identity{0, {}, {}, who.failedLogins, {}};
        return answer;
    }
    if (name == "GetDownloadableRequest")
    {
        const std::string shortCode = request.GetString(P::ShortCode);
        std::optional<ServerStore::File> file = store.Downloadable(shortCode);
        if (!file || !m_impl.options.fileServer)
            return fail(P::ShortCode, "invalid");
        answer.Set(P::LastModified, Value(file->modified));
        answer.Set(P::ShortCode, Value(shortCode));
        answer.Set(P::Size, Value(std::int64_t(file->bytes.size())));
        answer.Set(P::Url, Value(m_impl.FileBase() + "/files/" + PercentEncode(shortCode)));
        return answer;
    }

    // Everything below belongs to an authenticated player.
    std::optional<ServerStore::Player> player = who.player ? store.PlayerById(who.player) : std::nullopt;
    if (!player)
        return fail("authentication", "required");

    if (name == "AccountDetailsRequest")
    {
        answer.Set("achievements", Value::MakeArray());
        answer.Set(P::DisplayName, Value(player->displayName));
        answer.Set("externalIds", Value::MakeObject());
        if (std::optional<Value> data = BackendJson::Parse(player->scriptData); data && data->IsObject())
            answer.Set(P::ScriptData, std::move(*data));
        answer.Set(P::UserId, Value(player->userId));
        answer.Set("virtualGoods", Value::MakeObject());
        return answer;
    }
    if (name == "ChangeUserDetailsRequest")
    {
        const Value* displayName = request.Find(P::DisplayName);
        if (displayName && !displayName->IsString())
            displayName = nullptr;
        // Every viewer's list shows the name under a button of its own: checked before anything changes.
        if (displayName)
            if (const std::string problem = ServerTexts::Problem(displayName->AsString(), Corlith::MazeLimits::kMaxDisplayNameLength);
                !problem.empty())
                return fail(P::DisplayName, problem);
        if (const Value* newPassword = request.Find(P::NewPassword); newPassword && newPassword->IsString())
        {
            if (!store.CheckPassword(player->id, request.GetString(P::OldPassword)) && !player->userName.empty())
                return fail(P::OldPassword, "incorrect");
            store.SetPassword(player->id, newPassword->AsString(), who.token);
        }
        if (displayName)
            store.SetDisplayName(player->id, displayName->AsString());
        return answer;
    }
    if (name == "GetUploadUrlRequest")
    {
        if (!m_impl.options.fileServer)
            return fail("upload", "unavailable");
        const Value* data = request.Find(P::UploadData);
        const std::string slot = store.CreateUploadSlot(player->id, data ? BackendJson::Write(*data) : "{}");
        answer.Set(P::Url, Value(m_impl.FileBase() + "/upload/" + slot));
        return answer;
    }
    if (name == "GetUploadedRequest")
    {
        const std::string uploadId = request.GetString(P::UploadId);
        std::optional<ServerStore::File> file = store.Upload(uploadId);
        if (!file)
            return fail(P::UploadId, "invalid");
        answer.Set(P::Size, Value(std::int64_t(file->bytes.size())));
        answer.Set(P::Url, Value(m_impl.FileBase() + "/uploads/" + PercentEncode(uploadId)));
        return answer;
    }
    if (name == "ListMessageRequest")
    {
        const std::int64_t count = request.GetInteger(P::EntryCount, 50, 0, 200);
        const std::int64_t offset = request.GetInteger(P::Offset, 0, 0, std::numeric_limits<std::int32_t>::max());
        Value list = Value::MakeArray();
        for (const std::string& text : store.Messages(player->id, offset, count))
            if (std::optional<Value> message = BackendJson::Parse(text))
                list.Append(std::move(*message));
        answer.Set(P::MessageList, std::move(list));
        return answer;
    }
    if (name == "DismissMessageRequest")
    {
        if (!store.DismissMessage(player->id, request.GetString(P::MessageId)))
            return fail(P::MessageId, "invalid");
        return answer;
    }
    PlayerRequestContext context{store, *player, m_impl.customEvents,
                                 [this](std::string_view userId) { return m_impl.Online(userId); }, &who.memory};
    return AnswerPlayerRequest(name, request, context);
}

// ---------------------------------------------------------------- HTTP file endpoint

class HttpSession : public std::enable_shared_from_this<HttpSession>
{
public:
    HttpSession(BackendServer::Impl& impl, tcp::socket socket, std::string address)
        : m_impl(impl), m_stream(std::move(socket)), m_address(std::move(address))
    {
    }

    void Start() { Read(); }

    void Drop()
    {
        if (m_dropped)
            return;
        m_dropped = true;
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.socket().close(ignored);
        m_impl.Release(m_address);
        m_impl.httpSessions.erase(shared_from_this());
    }

private:
    using Response = http::response<http::string_body>;
    using AnalyticsRequest = BackendServer::AnalyticsRequest;
    using AnalyticsMode = BackendServer::AnalyticsMode;

    // The header first: the body's cap, and whether it is wanted at all, follow from it.
    void Read()
    {
        m_parser.emplace();
        m_parser->header_limit(16 << 10);
        // The parser would judge a declared length by its limit while still reading the header.
        m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        // One deadline for the whole header, as for the WebSocket upgrade: a byte at a time keeps
        // nothing open longer.
        m_stream.expires_after(m_impl.options.handshakeTimeout);
        http::async_read_header(m_stream, m_buffer, *m_parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->Drop();
            self->ReadBody();
        });
    }

    void ReadBody()
    {
        const auto& header = m_parser->get();
        const std::string_view target(header.target().data(), header.target().size());
        if (header.method() == http::verb::post && target.starts_with("/upload/"))
        {
            // An upload needs a slot its player asked for; without one the body is not read.
            const std::string slot = PercentDecode(target.substr(0, target.find('?')).substr(8));
            ServerStore& store = m_impl.store;
            m_impl.OffThread(
                *m_impl.workers, [&store, slot] { return store.UploadSlotKnown(slot); },
                [self = shared_from_this()](bool known) {
                    if (self->m_dropped)
                        return;
                    if (!known)
                        return self->Refuse(http::status::not_found, R"({"error":"unknown upload url"})");
                    self->ReadBodyWithin(MaxUploadBytes);
                });
            return;
        }
        ReadBodyWithin(target.starts_with(ZanthEngine::Analytics::Texts::kServerEventsPath) ? MaxAnalyticsBytes
                                                                                              : MaxOtherHttpBytes);
    }

    void ReadBodyWithin(std::size_t limit)
    {
        if (const auto declared = m_parser->content_length(); declared && *declared > limit)
            return Refuse(http::status::payload_too_large, R"({"error":"body too large"})");
        m_parser->body_limit(limit);
        http::async_read(m_stream, m_buffer, *m_parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec == http::error::body_limit)
                return self->Refuse(http::status::payload_too_large, R"({"error":"body too large"})");
            if (ec)
                return self->Drop();
            self->Handle(self->m_parser->release());
        });
    }

    // Answers and closes: the rest of the request is never read.
    void Refuse(http::status status, std::string body)
    {
        m_impl.Log("http request refused: " + std::string(http::obsolete_reason(status)));
        Response response(status, m_parser->get().version());
        response.set(http::field::content_type, "application/json");
        response.keep_alive(false);
        response.body() = std::move(body);
        response.prepare_payload();
        Write(std::move(response));
    }

    static bool IsAnalytics(const http::request<http::string_body>& request)
    {
        namespace T = ZanthEngine::Analytics::Texts;
        const std::string_view target(request.target().data(), request.target().size());
        return target.starts_with(T::kServerConfigPath) || target.starts_with(T::kServerEventsPath);
    }

    void HandleAnalytics(http::request<http::string_body> request)
    {
        AnalyticsRequest seen;
        seen.method = std::string(request.method_string());
        seen.target = std::string(request.target());
        for (const auto& field : request)
        {
            std::string name(field.name_string());
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            seen.headers[name] = std::string(field.value());
        }
        seen.body = request.body();
        AnalyticsMode mode;
        std::size_t index;
        {
            std::lock_guard lock(m_impl.mutex);
            mode = m_impl.analyticsMode;
            index = m_impl.analyticsDropped + m_impl.analyticsRequests.size();
            if (m_impl.Recording())
            {
                m_impl.recordedBytes += seen.body.size();
                m_impl.analyticsRequests.push_back(seen);
                m_impl.TrimRecords();
            }
        }
        m_impl.Notify();
        if (mode == AnalyticsMode::Stall)
        {
            m_stream.expires_never();
            return;
        }
        if (mode == AnalyticsMode::Fail)
            return Answered(index, Reply(request, http::status::internal_server_error, "application/json",
                                         R"({"error":"internal server error"})"));
        m_impl.OffThread(
            *m_impl.workers,
            [self = shared_from_this(), request = std::move(request), seen = std::move(seen)] {
                return self->ServeAnalytics(request, seen);
            },
            [self = shared_from_this(), index](Response response) {
                if (!self->m_dropped)
                    self->Answered(index, std::move(response));
            });
    }

    void Answered(std::size_t index, Response response)
    {
        {
            std::lock_guard lock(m_impl.mutex);
            if (index >= m_impl.analyticsDropped && index - m_impl.analyticsDropped < m_impl.analyticsRequests.size())
                m_impl.analyticsRequests[index - m_impl.analyticsDropped].status = int(response.result_int());
        }
        Write(std::move(response));
        m_impl.Notify();
    }

    bool KnownUploader(const std::string& account, const std::string& time, const std::string& digest,
                       const std::string& signature)
    {
        if (account.empty() || signature.empty())
            return false;
        bool known = false;
        // Every key is tried, so the time taken says nothing of which one matched.
        for (const std::string& key : m_impl.store.UploadKeysOf(account, m_impl.TokensNotBefore()))
            known = BackendCrypto::SameText(ZanthEngine::Analytics::UploadSignature(key, time, digest), signature) || known;
        return known;
    }

    Response ServeAnalytics(const http::request<http::string_body>& request, const AnalyticsRequest& seen)
    {
        namespace T = ZanthEngine::Analytics::Texts;
        auto header = [&](std::string name) {
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            const auto it = seen.headers.find(name);
            return it != seen.headers.end() ? it->second : std::string();
        };
        if (request.method() == http::verb::get && seen.target.starts_with(T::kServerConfigPath))
        {
            std::string config, etag;
            {
                std::lock_guard lock(m_impl.mutex);
                config = m_impl.analyticsConfig;
                etag = m_impl.analyticsEtag;
            }
            if (config.empty())
                return Reply(request, http::status::not_found, "application/json", R"({"error":"no configuration"})");
            const bool match = !etag.empty() && header(T::kHeaderIfNoneMatch) == etag;
            Response response = Reply(request, match ? http::status::not_modified : http::status::ok, "application/json",
                                      match ? std::string() : config);
            if (!etag.empty())
                response.set(http::field::etag, etag);
            response.prepare_payload();
            return response;
        }
        if (request.method() != http::verb::post || !seen.target.starts_with(T::kServerEventsPath))
            return Reply(request, http::status::not_found, "application/json", R"({"error":"not found"})");
        auto bad = [&](const char* why) {
            m_impl.Log(std::string("analytics upload refused: ") + why);
            Value error = Value::MakeObject();
            error.Set(P::Error, Value(why));
            return Reply(request, http::status::bad_request, "application/json", BackendJson::Write(error));
        };
        const std::string digest = header(T::kHeaderDigest);
        if (digest != ZanthEngine::Analytics::Md5Hex(request.body()))
            return bad("digest does not match the body");
        // Only an account this server knows stores anything: the upload is signed with the key of one
        // of its tokens (the token's hash, what the store keeps of it).
        const std::string account = header(T::kHeaderPlayer);
        if (!KnownUploader(account, header(T::kHeaderTime), digest, header(T::kHeaderSignature)))
        {
            m_impl.Log("analytics upload of " + m_address + " refused: no known account signed it");
            return Reply(request, http::status::unauthorized, "application/json", R"({"error":"unknown account"})");
        }
        std::string why;
        std::optional<std::vector<Inbound::AnalyticsUploadEvent>> events = Inbound::ReadAnalyticsUpload(request.body(), &why);
        if (!events)
            return bad(why.c_str());
        // What one address and one account store an hour is bounded.
        if (!m_impl.AdmitAnalytics(m_address, account, request.body().size()))
        {
            m_impl.Log("analytics upload of " + m_address + " refused past its hour's share");
            return Reply(request, http::status::too_many_requests, "application/json",
                         R"({"error":"too many analytics bytes this hour"})");
        }
        for (const Inbound::AnalyticsUploadEvent& event : *events)
            m_impl.store.AddAnalyticsEvent({event.appId, event.userId, event.sessionId, event.platform,
                                            header(T::kHeaderState), event.type, event.json});
        return Reply(request, http::status::ok, "application/json",
                     R"({"accepted":)" + std::to_string(events->size()) + "}");
    }

    void Handle(http::request<http::string_body> request)
    {
        if (IsAnalytics(request))
            return HandleAnalytics(std::move(request));
        const std::string line = std::string(request.method_string()) + " " + std::string(request.target());
        AnswerMode mode;
        {
            std::lock_guard lock(m_impl.mutex);
            if (m_impl.Recording())
                m_impl.fileRequests.push_back(line);
            mode = m_impl.fileMode;
        }
        m_impl.Notify();
        if (mode == AnswerMode::Drop)
            return Drop();
        if (mode == AnswerMode::Ignore)
        {
            m_stream.expires_never();
            return; // kept open until the server stops
        }
        auto respond = [self = shared_from_this(), request = std::move(request)] {
            self->m_impl.OffThread(
                *self->m_impl.workers, [self, request] { return self->Serve(request); },
                [self](Response response) {
                    if (!self->m_dropped)
                        self->Write(std::move(response));
                });
        };
        if (mode == AnswerMode::Hold)
        {
            m_stream.expires_never();
            m_impl.heldFiles.push_back(std::move(respond));
            {
                std::lock_guard lock(m_impl.mutex);
                m_impl.heldCount = m_impl.held.size() + m_impl.heldFiles.size();
            }
            m_impl.Notify();
            return;
        }
        respond();
    }

    static Response Reply(const http::request<http::string_body>& request, http::status status, std::string contentType,
                          std::string body)
    {
        Response response(status, request.version());
        response.set(http::field::content_type, contentType);
        response.keep_alive(request.keep_alive());
        response.body() = std::move(body);
        response.prepare_payload();
        return response;
    }

    Response Serve(const http::request<http::string_body>& request)
    {
        const std::string target(request.target().substr(0, request.target().find('?')));
        auto notFound = [&] { return Reply(request, http::status::not_found, "application/json", R"({"error":"not found"})"); };
        if (request.method() == http::verb::get && target.starts_with("/files/"))
        {
            std::optional<ServerStore::File> file = m_impl.store.Downloadable(PercentDecode(target.substr(7)));
            return file ? Reply(request, http::status::ok, "application/octet-stream", std::move(file->bytes)) : notFound();
        }
        if (request.method() == http::verb::get && target.starts_with("/uploads/"))
        {
            std::optional<ServerStore::File> file = m_impl.store.Upload(PercentDecode(target.substr(9)));
            return file ? Reply(request, http::status::ok,
                                file->contentType.empty() ? "application/octet-stream" : file->contentType,
                                std::move(file->bytes))
                        : notFound();
        }
        if (request.method() == http::verb::post && target.starts_with("/upload/"))
            return ServeUpload(request, target.substr(8));
        return notFound();
    }

    Response ServeUpload(const http::request<http::string_body>& request, const std::string& slot)
    {
        auto bad = [&](const char* why) {
            m_impl.Log(std::string("upload refused: ") + why);
            Value error = Value::MakeObject();
            error.Set(P::Error, Value(why));
            return Reply(request, http::status::bad_request, "application/json", BackendJson::Write(error));
        };
        const std::string contentType(request[http::field::content_type]);
        const std::string boundary = Multipart::BoundaryOf(contentType);
        if (boundary.empty())
            return bad("not multipart/form-data");
        std::optional<std::vector<Multipart::Part>> parts = Multipart::Parse(request.body(), boundary);
        if (!parts)
            return bad("malformed multipart body");
        const Multipart::Part* filePart = nullptr;
        for (const Multipart::Part& part : *parts)
            if (part.name == P::FileFieldName)
                filePart = &part;
        if (!filePart)
            return bad("no file part");
        // The name goes back in JSON answers, which must stay UTF-8.
        if (!Corlith::MazeLimits::IsValidUtf8(filePart->fileName))
            return bad("file name not UTF-8");
        std::optional<std::int64_t> player = m_impl.store.TakeUploadSlot(slot);
        if (!player)
            return Reply(request, http::status::not_found, "application/json", R"({"error":"unknown upload url"})");
        ServerStore::File file;
        file.bytes = filePart->data;
        file.name = filePart->fileName;
        file.contentType = filePart->contentType;
        file.modified = UtcNowText();
        file.player = *player;
        const std::string uploadId = m_impl.store.StoreUpload(*player, file);
        if (m_impl.Recording())
        {
            std::lock_guard lock(m_impl.mutex);
            m_impl.recordedBytes += filePart->data.size() + request.body().size();
            m_impl.uploads.push_back({uploadId, filePart->name, filePart->fileName, filePart->contentType,
                                      filePart->data, contentType, request.body()});
            m_impl.TrimRecords();
        }
        m_impl.Notify();
        Value reply = Value::MakeObject();
        reply.Set(P::UploadId, Value(uploadId));
        reply.Set(P::FileName, Value(file.name));
        reply.Set(P::Size, Value(std::int64_t(file.bytes.size())));
        return Reply(request, http::status::ok, "application/json", BackendJson::Write(reply));
    }

    void Write(Response response)
    {
        auto shared = std::make_shared<Response>(std::move(response));
        m_stream.expires_after(std::chrono::seconds(60));
        http::async_write(m_stream, *shared, [self = shared_from_this(), shared](beast::error_code ec, std::size_t) {
            if (ec)
                return self->Drop();
            if (!shared->keep_alive())
                return self->Linger();
            self->Read();
        });
    }

    // Closing with unread bytes would reset the connection and could take the answer with it: the
    // sending side closes, what still comes is read and thrown away for a bounded time.
    void Linger()
    {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_stream.expires_after(std::chrono::seconds(2));
        Discard();
    }
    void Discard()
    {
        m_stream.async_read_some(net::buffer(m_discard), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->Drop();
            self->Discard();
        });
    }

    BackendServer::Impl& m_impl;
    beast::tcp_stream m_stream;
    std::string m_address;
    bool m_dropped = false;
    std::array<char, 4096> m_discard{};
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
};

// ---------------------------------------------------------------- server

// Only closing the acceptor ends accepting. Out of descriptors, the pending connection stays queued
// and would be reported again at once, so accepting rests a moment; any other failure is one
// connection's and the next is accepted at once.
void BackendServer::Impl::AcceptOn(tcp::acceptor& on, net::steady_timer& rest,
                                   void (Impl::*serve)(tcp::socket, std::string))
{
    on.async_accept(ioc, [this, &on, &rest, serve](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !on.is_open())
            return;
        if (ec == net::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
            ec == net::error::no_buffer_space || ec == net::error::no_memory)
        {
            if (!outOfDescriptors)
                Log("accepting paused: " + ec.message() + " (the process's descriptor limit)");
            outOfDescriptors = true;
            rest.expires_after(AcceptRest);
            rest.async_wait([this, &on, &rest, serve](beast::error_code waited) {
                if (!waited)
                    AcceptOn(on, rest, serve);
            });
            return;
        }
        if (!ec)
        {
            if (outOfDescriptors)
                Log("accepting again");
            outOfDescriptors = false;
            beast::error_code failed;
            const tcp::endpoint remote = socket.remote_endpoint(failed);
            std::string address = failed ? std::string() : remote.address().to_string();
            if (!failed && Admit(address))
                (this->*serve)(std::move(socket), std::move(address));
        }
        AcceptOn(on, rest, serve);
    });
}

void BackendServer::Impl::Serve(tcp::socket socket, std::string address)
{
    const std::uint64_t id = nextConnection++;
    // Answers go out at once: without this, small answers wait on delayed acknowledgements.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    if (sslContext)
    {
        auto session = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
            *this, id, std::move(address), std::move(socket), *sslContext);
        sessions[id] = session;
        session->Start();
    }
    else
    {
        auto session = std::make_shared<Session<beast::tcp_stream>>(*this, id, std::move(address), std::move(socket));
        sessions[id] = session;
        session->Start();
    }
}

void BackendServer::Impl::PushInbox(std::int64_t player)
{
    Value message = Value::MakeObject();
    message.Set(P::Type, Value("scriptMessage"));
    message.Set(P::MessageId, Value(BackendCrypto::RandomHex(12)));
    message.Set("notification", Value(false));
    message.Set("summary", Value("inbox"));
    message.Set("data", Value::MakeObject());
    message.Set("extCode", Value("inbox"));
    const std::string text = BackendJson::Write(message);
    for (const auto& [id, session] : sessions)
        if (session->Established() && session->Player() == player)
            session->Send(text);
}

void BackendServer::Impl::ServeFiles(tcp::socket socket, std::string address)
{
    // As for the WebSocket connections: small answers go out at once.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto session = std::make_shared<HttpSession>(*this, std::move(socket), std::move(address));
    httpSessions.insert(session);
    session->Start();
}

void BackendServer::Impl::Shutdown()
{
    beast::error_code ignored;
    if (acceptor)
        acceptor->close(ignored);
    if (fileAcceptor)
        fileAcceptor->close(ignored);
    if (acceptRest)
        acceptRest->cancel();
    if (fileAcceptRest)
        fileAcceptRest->cancel();
    held.clear();
    heldFiles.clear();
    const auto open = sessions;
    for (const auto& [id, session] : open)
        session->Drop();
    const auto http = httpSessions;
    for (const auto& session : http)
        session->Drop();
    ioc.stop();
}

BackendServer::BackendServer(Options options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

BackendServer::~BackendServer()
{
    Stop();
}

bool BackendServer::Start(std::string* error)
{
    Impl& impl = *m_impl;
    auto failed = [&](const std::string& why) {
        if (error)
            *error = why;
        impl.Log(why);
        impl.acceptor.reset();
        impl.fileAcceptor.reset();
        return false;
    };
    if (impl.running)
        return failed("already running");
    std::string reason;
    if (!impl.store.Open(impl.options.databaseFile, &reason, impl.options.workers))
        return failed("database: " + reason);
    if (!impl.store.SetInboxListener(impl, &reason))
        return failed("database: cannot listen for messages: " + reason);
    impl.workers.emplace(std::size_t(std::max(1, impl.options.workers)));
    impl.hashers.emplace(2);
    try
    {
        if (impl.options.tls)
        {
            impl.sslContext.emplace(ssl::context::tls_server);
            impl.sslContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
            impl.sslContext->use_certificate_chain_file(impl.options.tls->certificateFile);
            impl.sslContext->use_private_key_file(impl.options.tls->keyFile, ssl::context::pem);
        }
        const auto address = net::ip::make_address(impl.options.bindAddress);
        impl.acceptor.emplace(impl.ioc, tcp::endpoint(address, impl.options.port));
        impl.port = impl.acceptor->local_endpoint().port();
        if (impl.options.fileServer)
        {
            impl.fileAcceptor.emplace(impl.ioc, tcp::endpoint(address, impl.options.filePort));
            impl.filePort = impl.fileAcceptor->local_endpoint().port();
        }
    }
    catch (const std::exception& e)
    {
        return failed(std::string("cannot listen: ") + e.what());
    }
    impl.ioc.restart();
    impl.acceptRest.emplace(impl.ioc);
    impl.AcceptOn(*impl.acceptor, *impl.acceptRest, &Impl::Serve);
    if (impl.fileAcceptor)
    {
        impl.fileAcceptRest.emplace(impl.ioc);
        impl.AcceptOn(*impl.fileAcceptor, *impl.fileAcceptRest, &Impl::ServeFiles);
    }
    impl.running = true;
    impl.thread = std::thread([&impl] { impl.ioc.run(); });
    impl.ioThread = impl.thread.get_id();
    impl.Log("listening on " + Url() + (impl.fileAcceptor ? ", files on " + FileUrl() : std::string()));
    return true;
}

void BackendServer::Stop()
{
    Impl& impl = *m_impl;
    if (!impl.running)
        return;
    net::post(impl.ioc, [&impl] { impl.Shutdown(); });
    impl.thread.join();
    // Work still under way finishes against the store; its answers go nowhere.
    impl.workers->join();
    impl.hashers->join();
    impl.running = false;
    impl.sessions.clear();
    impl.httpSessions.clear();
    {
        std::lock_guard lock(impl.mutex);
        for (auto& [id, connection] : impl.connections)
            connection.open = false;
        impl.heldCount = 0;
    }
    impl.Notify();
}

std::uint16_t BackendServer::Port() const { return m_impl->port; }
std::uint16_t BackendServer::FilePort() const { return m_impl->filePort; }

std::string BackendServer::Url() const
{
    return (m_impl->options.tls ? "wss://localhost:" : "ws://127.0.0.1:") + std::to_string(Port()) + "/";
}

std::string BackendServer::FileUrl() const { return m_impl->FileBase(); }

void BackendServer::RefuseHandshakes(bool refuse)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->refuseHandshakes = refuse;
}

void BackendServer::RefuseUpgrades(bool refuse)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->refuseUpgrades = refuse;
}

void BackendServer::SetAnswerMode(AnswerMode mode, std::string requestType)
{
    std::lock_guard lock(m_impl->mutex);
    if (requestType.empty())
        m_impl->generalMode = mode;
    else
        m_impl->typeModes[std::move(requestType)] = mode;
}

void BackendServer::ReleaseHeld()
{
    Impl& impl = *m_impl;
    impl.RunOnIo([&impl] {
        auto held = std::move(impl.held);
        auto files = std::move(impl.heldFiles);
        impl.held.clear();
        impl.heldFiles.clear();
        {
            std::lock_guard lock(impl.mutex);
            impl.heldCount = 0;
        }
        for (auto& [weak, text] : held)
            if (std::shared_ptr<SessionBase> session = weak.lock())
                session->Send(std::move(text));
        for (auto& respond : files)
            respond();
    });
}

void BackendServer::SetResponder(std::string requestType, Responder responder)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->responders[std::move(requestType)] = std::move(responder);
}

void BackendServer::DropConnections()
{
    Impl& impl = *m_impl;
    impl.RunOnIo([&impl] {
        const auto open = impl.sessions;
        for (const auto& [id, session] : open)
            session->Drop();
    });
}

void BackendServer::CloseConnections()
{
    Impl& impl = *m_impl;
    impl.RunOnIo([&impl] {
        for (const auto& [id, session] : impl.sessions)
            session->Close();
    });
}

void BackendServer::Redirect(const std::string& url)
{
    Value message = Value::MakeObject();
    message.Set(P::ConnectUrl, Value(url));
    Push(BackendJson::Write(message));
}

void BackendServer::RedirectAfterHandshake(const std::string& url)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->redirectAfterHandshake = url;
}

void BackendServer::SendRaw(const std::string& text, bool binary)
{
    Impl& impl = *m_impl;
    impl.RunOnIo([&] {
        for (const auto& [id, session] : impl.sessions)
            session->Send(text, binary);
    });
}

std::size_t BackendServer::Push(const std::string& json, const std::string& userId)
{
    Impl& impl = *m_impl;
    std::size_t count = 0;
    impl.RunOnIo([&] {
        for (const auto& [id, session] : impl.sessions)
        {
            if (!session->Established() || (!userId.empty() && session->UserId() != userId))
                continue;
            session->Send(json);
            ++count;
        }
    });
    return count;
}

void BackendServer::SetFileAnswerMode(AnswerMode mode)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->fileMode = mode;
}

void BackendServer::PutDownloadable(const std::string& shortCode, const std::string& bytes)
{
    Impl& impl = *m_impl;
    impl.store.PutDownloadable(shortCode, bytes, UtcNowText());
}

void BackendServer::AddInboxMessage(const std::string& userId, const std::string& json)
{
    Impl& impl = *m_impl;
    [&] {
        std::optional<Value> message = BackendJson::Parse(json);
        if (!message || !message->IsObject())
            return impl.Log("inbox message refused: not a JSON object");
        std::optional<ServerStore::Player> player = impl.store.PlayerByUserId(userId);
        if (!player)
            return impl.Log("inbox message refused: unknown user id");
        std::string messageId = message->GetString(P::MessageId);
        if (messageId.empty())
        {
            messageId = BackendCrypto::RandomHex(12);
            message->Set(P::MessageId, Value(messageId));
        }
        impl.store.AddMessage(player->id, messageId, BackendJson::Write(*message));
    }();
}

bool BackendServer::SeedMaze(const std::string& mazeId, const std::string& json)
{
    std::optional<Value> maze = BackendJson::Parse(json);
    if (!maze || !maze->IsObject())
        return false;
    Impl& impl = *m_impl;
    bool stored = false;
    stored = impl.store.SeedMaze(mazeId, json, maze->GetString("title"));
    return stored;
}

void BackendServer::WithStore(const std::function<void(ServerStore&)>& fn)
{
    Impl& impl = *m_impl;
    fn(impl.store);
}

void BackendServer::SetEventHandler(std::string eventKey, EventHandler handler)
{
    m_impl->customEvents.Set(std::move(eventKey), std::move(handler));
}

bool BackendServer::AddGameFriends(const std::string& userId, const std::string& otherUserId)
{
    Impl& impl = *m_impl;
    bool done = false;
    [&] {
        std::optional<ServerStore::Player> a = impl.store.PlayerByUserId(userId);
        std::optional<ServerStore::Player> b = impl.store.PlayerByUserId(otherUserId);
        if (a && b && a->id != b->id)
        {
            impl.store.AddFriends(a->id, b->id);
            done = true;
        }
    }();
    return done;
}

bool BackendServer::SetAccountScriptData(const std::string& userId, const std::string& json)
{
    Impl& impl = *m_impl;
    bool done = false;
    [&] {
        std::optional<Value> data = BackendJson::Parse(json);
        std::optional<ServerStore::Player> player = impl.store.PlayerByUserId(userId);
        if (data && data->IsObject() && player)
            done = impl.store.SetScriptData(player->id, BackendJson::Write(*data));
    }();
    return done;
}

std::optional<std::string> BackendServer::PushTokenOf(const std::string& userId) const
{
    Impl& impl = *m_impl;
    std::optional<std::string> token;
    [&] {
        if (std::optional<ServerStore::Player> player = impl.store.PlayerByUserId(userId))
            if (std::optional<ServerStore::PushToken> t = impl.store.PushTokenOf(player->id))
                token = t->pushId;
    }();
    return token;
}

std::size_t BackendServer::PushFixture(std::string_view tag, const std::string& userId)
{
    for (const Zanth::PushFixture& fixture : PushFixtures())
        if (fixture.tag == tag)
            return Push(std::string(fixture.json), userId);
    return 0;
}

std::vector<std::string> BackendServer::PushFixtureTags()
{
    std::vector<std::string> tags;
    for (const Zanth::PushFixture& fixture : PushFixtures())
        tags.emplace_back(fixture.tag);
    return tags;
}

std::vector<BackendServer::Frame> BackendServer::Received() const
{
    std::lock_guard lock(m_impl->mutex);
    return {m_impl->frames.begin(), m_impl->frames.end()};
}

std::vector<BackendServer::Connection> BackendServer::Connections() const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<Connection> out;
    for (const auto& [id, connection] : m_impl->connections)
        out.push_back(connection);
    return out;
}

std::vector<BackendServer::Upload> BackendServer::Uploads() const
{
    std::lock_guard lock(m_impl->mutex);
    return {m_impl->uploads.begin(), m_impl->uploads.end()};
}

std::vector<std::string> BackendServer::HandshakeFailures() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->failures;
}

std::vector<std::string> BackendServer::RepeatedRequestIds() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->repeatedIds;
}

std::size_t BackendServer::EstablishedSessions() const
{
    std::lock_guard lock(m_impl->mutex);
    std::size_t count = 0;
    for (const auto& [id, connection] : m_impl->connections)
        count += connection.established ? 1 : 0;
    return count;
}

std::size_t BackendServer::HeldCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->heldCount;
}

std::vector<std::string> BackendServer::FileRequests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->fileRequests;
}

bool BackendServer::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(m_impl->eventMutex);
    for (;;)
    {
        const std::uint64_t seen = m_impl->events;
        lock.unlock();
        if (condition())
            return true;
        lock.lock();
        if (!m_impl->eventSignal.wait_until(lock, deadline, [&] { return m_impl->events != seen; }))
        {
            lock.unlock();
            return condition();
        }
    }
}

bool BackendServer::WaitForSessions(std::size_t count, std::chrono::milliseconds limit) const
{
    return WaitFor([&] { return EstablishedSessions() >= count; }, limit);
}

void BackendServer::SetAnalyticsMode(AnalyticsMode mode)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->analyticsMode = mode;
}

void BackendServer::SetAnalyticsConfig(const std::string& json, const std::string& etag)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->analyticsConfig = json;
    m_impl->analyticsEtag = etag;
}

std::string BackendServer::AnalyticsConfigEndPoint() const
{
    return m_impl->FileBase() + ZanthEngine::Analytics::Texts::kServerConfigPath;
}

std::string BackendServer::AnalyticsEventsEndPoint() const
{
    return m_impl->FileBase() + ZanthEngine::Analytics::Texts::kServerEventsPath;
}

std::vector<BackendServer::AnalyticsRequest> BackendServer::AnalyticsRequests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->analyticsRequests;
}

std::vector<ServerStore::AnalyticsEvent> BackendServer::AnalyticsEvents() const
{
    std::vector<ServerStore::AnalyticsEvent> events;
    events = m_impl->store.AnalyticsEvents();
    return events;
}
} // namespace Zanth
