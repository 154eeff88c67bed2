// What the server's own sources share: the server's state (Impl), the WebSocket session's common
// part and the small helpers of both. Private to the server; its users see BackendServer.h.
#pragma once

#include "Tools/BackendServer/BackendServer.h"
#include "Game/Wire/BackendProtocol.h"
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
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/error.hpp>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Zanth
{
namespace beast = boost::beast;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using BackendJson::Value;
namespace P = Corlith::BackendProtocol;
using AnswerMode = BackendServer::AnswerMode;

namespace ServerParts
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

std::string UtcNowText();
std::string PercentDecode(std::string_view text);
std::string PercentEncode(std::string_view text);
std::map<std::string, std::string> ParseQuery(std::string_view target);
bool EndsWith(std::string_view text, std::string_view suffix);
Value ErrorObject(std::string_view key, std::string_view text);
std::string LooseString(std::string_view text, std::string_view key);
Value Challenge();
} // namespace ServerParts
using namespace ServerParts;

class SessionBase;
class HttpSession;

class BackendServer::Impl : public InboxListener, public OnlinePlayers
{
public:
    explicit Impl(Options o) : options(std::move(o))
    {
        customEvents.SetClock(options.clock);
        customEvents.SetLog([this](const std::string& line) { Log(line); });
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
    // The store work of the sessions and the file port, and the password work, in fair turns between
    // clients (remote addresses), no client holding every thread.
    FairWork fairWork{FairWork::ShareOf(options.workers)};
    static constexpr int HashingThreads = 2;
    FairWork fairHashing{FairWork::ShareOf(HashingThreads)};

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

    mutable std::mutex logMutex;
    mutable std::mutex eventMutex;
    mutable std::condition_variable eventSignal;
    std::uint64_t events = 0;

    // The network thread and the workers both log: the sink gets one line at a time.
    void Log(const std::string& line) const
    {
        std::lock_guard lock(logMutex);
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

    // Runs work on a thread of pool in its client's fair turn of turns, then done(result) back on the
    // network thread.
    template <class Work, class Done>
    void FairlyOn(net::thread_pool& pool, FairWork& turns, const std::string& client, Work work, Done done)
    {
        turns.Add(client, [this, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            net::post(ioc, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
        });
        net::post(pool, [&turns] { turns.Run(); });
    }
    // The same on a worker, the store's threads.
    template <class Work, class Done>
    void FairlyOffThread(const std::string& client, Work work, Done done)
    {
        FairlyOn(*workers, fairWork, client, std::move(work), std::move(done));
    }

    bool Online(std::string_view userId) const override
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
    void DropFileSessions();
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
        {
            m_queue.clear(); // ended while the write was under way: the rest is not sent
            return;
        }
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
            challenge.Set(P::kError, Value("refused"));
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
        challenge.Set(P::kNonce, Value(m_nonce));
        Send(BackendJson::Write(challenge));
    }

    void Finish(const std::string& why)
    {
        if (m_closed)
            return;
        m_closed = true;
        // A write under way still reads its frame: that one goes when the write ends.
        m_queue.erase(m_writing && !m_queue.empty() ? std::next(m_queue.begin()) : m_queue.begin(), m_queue.end());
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
    // The request is shared, not copied, by the work and its answer. Null when the network thread has
    // not read it: the worker does, from text, keeping a maze to store as its text when mazeAsText.
    void HandleRequest(const std::string& name, std::shared_ptr<const Value> request,
                       std::shared_ptr<const std::string> text, const std::string& userName, bool mazeAsText = false);
    std::shared_ptr<const Value> ReadHere(std::shared_ptr<const Value> request, const std::string& text);
    // The answer's frame (any thread); then sent, or held, on the network thread.
    static std::string Framed(const std::string& name, const Value& request, Value answer);
    void Deliver(AnswerMode mode, std::string frame);
    // Worker threads: from a copy of the identity.
    Value Answer(const std::string& name, const Value& request, Identity& who);
    // The ways in, and the requests of a logged-in player.
    Value Register(const Value& request, Identity& who);
    Value LogIn(const Value& request, Identity& who);
    Value LogInDevice(const Value& request, Identity& who);
    Value Downloadable(const Value& request);
    Value AccountDetails(const ServerStore::Player& player);
    Value UploadUrl(const Value& request, const ServerStore::Player& player);
    Value Uploaded(const Value& request);
    Value ListMessages(const Value& request, const ServerStore::Player& player);
    Value ChangeUserDetails(const Value& request, const ServerStore::Player& player, Identity& who);
    Value Authenticated(const ServerStore::Player& player, P::RequestType type, bool newPlayer, Identity& who);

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

// Starts a WebSocket session on an accepted connection and enters it in impl.sessions. Each stream's
// code is compiled in a source of its own (PlainSession.cpp, TlsSession.cpp).
void StartPlainSession(BackendServer::Impl& impl, std::uint64_t id, std::string address, tcp::socket socket);
void StartTlsSession(BackendServer::Impl& impl, std::uint64_t id, std::string address, tcp::socket socket,
                     ssl::context& context);
} // namespace Zanth
