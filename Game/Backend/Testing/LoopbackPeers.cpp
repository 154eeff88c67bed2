// The Beast side of the backend's loopback peers, in one translation unit so that its templates are
// compiled once for the tests and benchmarks alike.

#include "Game/Backend/Testing/BenchPeers.h"
#include "Game/Backend/Testing/StandInServer.h"
#include "Game/Backend/Testing/TlsServer.h"

#include "Game/Backend/GSData.h"
#include "Game/Backend/GSJson.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct StandInServer::Impl
{
    // false, here and below: no per-message compression, as in the client.
    using WS = boost::beast::websocket::stream<tcp::socket, false>;

    explicit Impl(std::string secret)
        : m_secret(std::move(secret)), m_acceptor(m_ioc, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0))
    {
        Accept();
        m_thread = std::thread([this] { m_ioc.run(); });
    }
    ~Impl()
    {
        boost::asio::post(m_ioc, [this] {
            boost::beast::error_code ec;
            m_acceptor.close(ec);
            for (auto& s : m_sessions)
                s->ws.next_layer().close(ec);
            m_ioc.stop();
        });
        m_thread.join();
    }

    std::string Url() const { return "ws://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()) + "/"; }

    void HoldAnswers(bool hold) { Run([this, hold] { m_hold = hold; }); }
    // Writes the held answers in arrival order.
    void ReleaseHeld()
    {
        Run([this] {
            for (auto& [s, text] : m_held)
                Write(s, text);
            m_held.clear();
        });
    }
    // Closes every socket without a close frame.
    void DropConnections()
    {
        Run([this] {
            boost::beast::error_code ec;
            for (auto& s : m_sessions)
                s->ws.next_layer().close(ec);
        });
    }
    // To every established session.
    void Push(const std::string& json)
    {
        Run([this, json] {
            for (auto& s : m_sessions)
                if (s->established)
                    Write(s, json);
        });
    }
    void SendRaw(const std::string& text, bool binary = false)
    {
        Run([this, text, binary] {
            for (auto& s : m_sessions)
                Write(s, text, binary);
        });
    }

    std::vector<Frame> Received()
    {
        std::lock_guard l(m_mutex);
        return m_frames;
    }
    std::vector<std::string> HandshakeFailures()
    {
        std::lock_guard l(m_mutex);
        return m_failures;
    }
    std::size_t EstablishedSessions()
    {
        std::lock_guard l(m_mutex);
        return m_established;
    }
    std::vector<std::string> RepeatedRequestIds()
    {
        std::lock_guard l(m_mutex);
        return m_repeated;
    }
    bool WaitFor(const std::function<bool()>& condition)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::unique_lock l(m_mutex);
        while (!condition_unlocked(l, condition))
            if (m_cv.wait_until(l, end) == std::cv_status::timeout)
                return condition_unlocked(l, condition);
        return true;
    }

    struct Session
    {
        explicit Session(tcp::socket s) : ws(std::move(s)) {}
        WS ws;
        boost::beast::flat_buffer buffer;
        std::deque<std::pair<std::string, bool>> writes;
        std::string nonce;
        bool established = false;
        int id = 0;
    };
    using SessionPtr = std::shared_ptr<Session>;

    static bool condition_unlocked(std::unique_lock<std::mutex>& l, const std::function<bool()>& c)
    {
        l.unlock();
        bool r = c();
        l.lock();
        return r;
    }

    void Run(std::function<void()> f)
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        boost::asio::post(m_ioc, [&] {
            f();
            std::lock_guard l(m);
            done = true;
            cv.notify_one();
        });
        std::unique_lock l(m);
        cv.wait(l, [&] { return done; });
    }

    void Notify()
    {
        std::lock_guard l(m_mutex);
        m_cv.notify_all();
    }

    void Accept()
    {
        m_acceptor.async_accept([this](boost::beast::error_code ec, tcp::socket socket) {
            if (ec)
                return;
            auto s = std::make_shared<Session>(std::move(socket));
            s->id = ++m_nextId;
            m_sessions.push_back(s);
            s->ws.async_accept(
                [this, s](boost::beast::error_code accepted) {
                    if (accepted)
                        return;
                    s->ws.text(true);
                    s->nonce = "nonce-" + std::to_string(s->id);
                    Write(s, R"({"type":"HandshakeChallenge","nonce":")" + s->nonce + "\"}");
                    Read(s);
                });
            Accept();
        });
    }

    void Read(const SessionPtr& s)
    {
        s->ws.async_read(s->buffer, [this, s](boost::beast::error_code ec, std::size_t) {
            if (ec)
            {
                Notify();
                return;
            }
            std::string text = boost::beast::buffers_to_string(s->buffer.data());
            s->buffer.consume(s->buffer.size());
            OnFrame(s, text);
            Read(s);
        });
    }

    void Write(const SessionPtr& s, std::string text, bool binary = false)
    {
        s->writes.emplace_back(std::move(text), binary);
        if (s->writes.size() == 1)
            Flush(s);
    }

    void Flush(const SessionPtr& s)
    {
        if (s->writes.empty())
            return;
        s->ws.binary(s->writes.front().second);
        s->ws.async_write(boost::asio::buffer(s->writes.front().first), [this, s](boost::beast::error_code ec, std::size_t) {
            if (ec)
                return;
            s->writes.pop_front();
            Flush(s);
        });
    }

    std::string Hmac(const std::string& nonce) const
    {
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        HMAC(EVP_sha256(), m_secret.data(), int(m_secret.size()), reinterpret_cast<const unsigned char*>(nonce.data()),
             nonce.size(), mac, &len);
        std::string out(64, '\0');
        out.resize(std::size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), mac, int(len))));
        return out;
    }

    void OnFrame(const SessionPtr& s, const std::string& text)
    {
        GSObject o = GSObject::Null();
        try
        {
            o = GSObject::FromJson(text);
        }
        catch (...)
        {
        }
        Frame f{s->id, o.Type() ? *o.Type() : "", o.GetString("requestId") ? *o.GetString("requestId") : "", text};
        {
            std::lock_guard l(m_mutex);
            if (!f.requestId.empty() && !m_ids.insert(f.requestId).second)
                m_repeated.push_back(f.requestId);
            m_frames.push_back(f);
        }
        if (f.type == ".HandshakeReply")
        {
            std::vector<std::string> keys;
            for (const auto& e : *o.BaseData())
                keys.push_back(e.first);
            std::vector<std::string> expected = {"type", "hmac", "deviceOS", "platform", "deviceId"};
            if (o.ContainsKey("authToken"))
                expected.push_back("authToken");
            if (o.ContainsKey("sessionId"))
                expected.push_back("sessionId");
            std::string failure = keys != expected ? "key order"
                                  : (o.GetString("hmac") && *o.GetString("hmac") == Hmac(s->nonce)) ? ""
                                                                                                   : "hmac";
            if (!failure.empty())
            {
                {
                    std::lock_guard l(m_mutex);
                    m_failures.push_back(failure);
                }
                Write(s, R"({"type":"HandshakeChallenge","error":"refused"})");
            }
            else
            {
                s->established = true;
                {
                    std::lock_guard l(m_mutex);
                    ++m_established;
                }
                Write(s, R"({"type":"HandshakeChallenge","sessionId":"session-)" + std::to_string(s->id) + "\"}");
            }
            Notify();
            return;
        }
        if (f.type.size() > 8 && f.type.compare(f.type.size() - 7, 7, "Request") == 0)
        {
            std::string name = f.type.substr(1, f.type.size() - 8);
            std::string answer = R"({"type":")" + name + R"(Response")";
            if (name.rfind("Fail", 0) == 0)
                answer += R"(,"error":{"reason":"asked to fail"})";
            if (name == "Auth")
                answer += R"(,"authToken":"token-)" + std::to_string(s->id) + "\"";
            answer += R"(,"requestId":")" + f.requestId + "\"}";
            if (m_hold)
                m_held.emplace_back(s, answer);
            else
                Write(s, answer);
        }
        Notify();
    }

    std::string m_secret;
    boost::asio::io_context m_ioc;
    tcp::acceptor m_acceptor;
    std::thread m_thread;
    std::vector<SessionPtr> m_sessions;
    std::vector<std::pair<SessionPtr, std::string>> m_held;
    bool m_hold = false;
    int m_nextId = 0;

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Frame> m_frames;
    std::vector<std::string> m_failures;
    std::set<std::string> m_ids;
    std::vector<std::string> m_repeated;
    std::size_t m_established = 0;
};

StandInServer::StandInServer(std::string secret) : m_impl(std::make_unique<Impl>(std::move(secret))) {}
StandInServer::~StandInServer() = default;
std::string StandInServer::Url() const { return m_impl->Url(); }
void StandInServer::HoldAnswers(bool hold) { m_impl->HoldAnswers(hold); }
void StandInServer::ReleaseHeld() { m_impl->ReleaseHeld(); }
void StandInServer::DropConnections() { m_impl->DropConnections(); }
void StandInServer::Push(const std::string& json) { m_impl->Push(json); }
void StandInServer::SendRaw(const std::string& text, bool binary) { m_impl->SendRaw(text, binary); }
std::vector<StandInServer::Frame> StandInServer::Received() { return m_impl->Received(); }
std::vector<std::string> StandInServer::HandshakeFailures() { return m_impl->HandshakeFailures(); }
std::size_t StandInServer::EstablishedSessions() { return m_impl->EstablishedSessions(); }
std::vector<std::string> StandInServer::RepeatedRequestIds() { return m_impl->RepeatedRequestIds(); }
bool StandInServer::WaitFor(const std::function<bool()>& condition) { return m_impl->WaitFor(condition); }

struct TlsServer::Impl
{
    Impl(const std::string& certificatePem, const std::string& keyPem)
        : m_ctx(ssl::context::tls_server), m_acceptor(m_ioc, {asio::ip::make_address("127.0.0.1"), 0})
    {
        m_ctx.use_certificate_chain(asio::buffer(certificatePem));
        m_ctx.use_private_key(asio::buffer(keyPem), ssl::context::pem);
        Accept();
        m_thread = std::thread([this] { m_ioc.run(); });
    }
    ~Impl()
    {
        asio::post(m_ioc, [this] { m_ioc.stop(); });
        m_thread.join();
    }

    using Stream = beast::websocket::stream<beast::ssl_stream<tcp::socket>, false>;
    void Accept()
    {
        m_acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec)
                return;
            auto s = std::make_shared<Stream>(std::move(socket), m_ctx);
            m_streams.push_back(s);
            s->next_layer().async_handshake(ssl::stream_base::server, [s](beast::error_code handshake) {
                if (!handshake)
                    s->async_accept([](beast::error_code) {});
            });
            Accept();
        });
    }
    asio::io_context m_ioc;
    ssl::context m_ctx;
    tcp::acceptor m_acceptor;
    std::vector<std::shared_ptr<Stream>> m_streams;
    std::thread m_thread;
};

TlsServer::TlsServer(const std::string& certificatePem, const std::string& keyPem)
    : m_impl(std::make_unique<Impl>(certificatePem, keyPem))
{
}
TlsServer::~TlsServer() = default;
std::string TlsServer::Url() const
{
    return "wss://localhost:" + std::to_string(m_impl->m_acceptor.local_endpoint().port()) + "/";
}

struct BenchServer::Impl
{
    explicit Impl(bool session) : m_session(session), m_acceptor(m_ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        m_port = m_acceptor.local_endpoint().port();
        m_thread = std::thread([this] { Run(); });
    }
    ~Impl()
    {
        m_stop = true;
        beast::error_code ec;
        // Wake the accept with a connection of our own.
        tcp::socket s(m_ioc);
        s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), m_port), ec);
        m_thread.join();
        for (auto& t : m_workers)
            t.join();
    }

    void Run()
    {
        while (!m_stop)
        {
            tcp::socket socket(m_ioc);
            beast::error_code ec;
            m_acceptor.accept(socket, ec);
            if (ec || m_stop)
                break;
            m_workers.emplace_back([this, s = std::move(socket)]() mutable { Serve(std::move(s)); });
        }
    }
    void Serve(tcp::socket socket)
    {
        try
        {
            websocket::stream<tcp::socket, false> ws(std::move(socket));
            ws.accept();
            ws.text(true);
            beast::flat_buffer buffer;
            if (m_session)
            {
                ws.write(asio::buffer(std::string(R"({"type":"HandshakeChallenge","nonce":"n"})")));
                ws.read(buffer);
                buffer.consume(buffer.size());
                ws.write(asio::buffer(std::string(R"({"type":"HandshakeChallenge","sessionId":"s"})")));
            }
            for (;;)
            {
                ws.read(buffer);
                std::string text = beast::buffers_to_string(buffer.data());
                buffer.consume(buffer.size());
                if (!m_session)
                {
                    ws.write(asio::buffer(text));
                    continue;
                }
                std::size_t at = text.find("\"requestId\":\"");
                std::string id = at == std::string::npos ? "" : text.substr(at + 13, text.find('"', at + 13) - at - 13);
                ws.write(asio::buffer(R"({"type":"EchoResponse","n":1,"requestId":")" + id + "\"}"));
            }
        }
        catch (...)
        {
        }
    }

    bool m_session;
    asio::io_context m_ioc;
    tcp::acceptor m_acceptor;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_workers;
};

BenchServer::BenchServer(bool session) : m_impl(std::make_unique<Impl>(session)) {}
BenchServer::~BenchServer() = default;
std::string BenchServer::Url() const { return "ws://127.0.0.1:" + std::to_string(m_impl->m_port) + "/"; }
unsigned short BenchServer::Port() const { return m_impl->m_port; }

struct RawEchoClient::Impl
{
    explicit Impl(unsigned short port) : ws(ioc)
    {
        ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        ws.handshake("127.0.0.1", "/");
        ws.text(true);
    }
    asio::io_context ioc;
    websocket::stream<tcp::socket, false> ws;
    beast::flat_buffer buffer;
};

RawEchoClient::RawEchoClient(unsigned short port) : m_impl(std::make_unique<Impl>(port)) {}
RawEchoClient::~RawEchoClient() = default;
std::size_t RawEchoClient::RoundTrip(const std::string& message)
{
    m_impl->ws.write(asio::buffer(message));
    m_impl->ws.read(m_impl->buffer);
    std::size_t size = m_impl->buffer.size();
    m_impl->buffer.consume(size);
    return size;
}
void RawEchoClient::Close() { m_impl->ws.close(websocket::close_code::normal); }

struct ThreadedRawEchoClient::Impl
{
    explicit Impl(unsigned short port) : guard(asio::make_work_guard(ioc)), ws(ioc)
    {
        ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        ws.handshake("127.0.0.1", "/");
        ws.text(true);
        io = std::thread([this] { ioc.run(); });
    }
    ~Impl()
    {
        asio::post(ioc, [this] { ws.next_layer().close(); });
        guard.reset();
        io.join();
    }
    asio::io_context ioc;
    asio::executor_work_guard<asio::io_context::executor_type> guard;
    websocket::stream<tcp::socket, false> ws;
    std::thread io;
    beast::flat_buffer buffer;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
};

ThreadedRawEchoClient::ThreadedRawEchoClient(unsigned short port) : m_impl(std::make_unique<Impl>(port)) {}
ThreadedRawEchoClient::~ThreadedRawEchoClient() = default;
void ThreadedRawEchoClient::RoundTrip(const std::string& message)
{
    Impl& c = *m_impl;
    c.done = false;
    asio::post(c.ioc, [&] {
        c.ws.async_write(asio::buffer(message), [&](beast::error_code, std::size_t) {
            c.ws.async_read(c.buffer, [&](beast::error_code, std::size_t) {
                c.buffer.consume(c.buffer.size());
                {
                    std::lock_guard l(c.m);
                    c.done = true;
                }
                c.cv.notify_one();
            });
        });
    });
    std::unique_lock l(c.m);
    c.cv.wait(l, [&] { return c.done; });
}
