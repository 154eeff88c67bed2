// Round trips of a small request on loopback: the backend session (request ids, pending table,
// JSON both ways, completion) against a raw Beast WebSocket client talking to the same kind of
// server, both on this machine.

#include "Game/Backend/GS.h"
#include "Game/Backend/GSProtocol.h"
#include "Game/Backend/GSTypedRequest.h"
#include "Game/Backend/IGSPlatform.h"

#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace
{
constexpr const char* kSmallRequest = R"({"type":".EchoRequest","n":1,"requestId":"638000000000000000_1"})";

// A minimal server on its own thread: with `session` it speaks the session's handshake and answers
// every request by its id; without it, it echoes every frame.
class BenchServer
{
public:
    explicit BenchServer(bool session) : m_session(session), m_acceptor(m_ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        m_port = m_acceptor.local_endpoint().port();
        m_thread = std::thread([this] { Run(); });
    }
    ~BenchServer()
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
    std::string Url() const { return "ws://127.0.0.1:" + std::to_string(m_port) + "/"; }
    unsigned short Port() const { return m_port; }

private:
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
            websocket::stream<tcp::socket> ws(std::move(socket));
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

class BenchPlatform : public IGSPlatform
{
public:
    std::string url;
    std::string get_DeviceId() const override { return "bench"; }
    std::string get_DeviceOS() const override { return "Linux"; }
    std::string get_Platform() const override { return "LinuxPlayer"; }
    std::string get_SDK() const override { return ""; }
    std::string get_DeviceType() const override { return "Desktop"; }
    bool get_ExtraDebug() const override { return false; }
    std::string get_ServiceUrl() const override { return url; }
    std::string get_GemStackSecret() const override { return "secret"; }
    std::string get_AuthToken() const override { return GSProtocol::kUnsetToken; }
    void set_AuthToken(const std::string&) override {}
    int get_RequestTimeoutSeconds() const override { return 20; }
    void set_RequestTimeoutSeconds(int) override {}
    void DebugMsg(const std::string&) override {}
    void ExecuteOnMainThread(std::function<void()> action) override
    {
        {
            std::lock_guard l(m);
            actions.push_back(std::move(action));
        }
        cv.notify_one();
    }
    // Runs posted actions until `done`.
    void PumpUntil(const bool& done)
    {
        while (!done)
        {
            std::deque<std::function<void()>> batch;
            {
                std::unique_lock l(m);
                cv.wait(l, [&] { return !actions.empty(); });
                batch.swap(actions);
            }
            for (auto& a : batch)
                a();
        }
    }
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> actions;
};

void BM_RawBeastEchoRoundTrip(benchmark::State& state)
{
    BenchServer server(false);
    asio::io_context ioc;
    websocket::stream<tcp::socket> ws(ioc);
    ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.Port()));
    ws.handshake("127.0.0.1", "/");
    ws.text(true);
    beast::flat_buffer buffer;
    std::string message = kSmallRequest;
    for (auto _ : state)
    {
        ws.write(asio::buffer(message));
        ws.read(buffer);
        benchmark::DoNotOptimize(buffer.size());
        buffer.consume(buffer.size());
    }
    state.SetItemsProcessed(state.iterations());
    ws.close(websocket::close_code::normal);
}
BENCHMARK(BM_RawBeastEchoRoundTrip)->UseRealTime();

// The raw client again, but driven the way a game drives its socket: the caller posts the write to the
// socket's own thread and waits for the answer to be handed back. The difference to the direct raw
// loop is the cost of the two thread hops alone.
void BM_RawBeastEchoRoundTripFromAnotherThread(benchmark::State& state)
{
    BenchServer server(false);
    asio::io_context ioc;
    auto guard = asio::make_work_guard(ioc);
    websocket::stream<tcp::socket> ws(ioc);
    ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.Port()));
    ws.handshake("127.0.0.1", "/");
    ws.text(true);
    std::thread io([&] { ioc.run(); });
    beast::flat_buffer buffer;
    std::string message = kSmallRequest;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    for (auto _ : state)
    {
        done = false;
        asio::post(ioc, [&] {
            ws.async_write(asio::buffer(message), [&](beast::error_code, std::size_t) {
                ws.async_read(buffer, [&](beast::error_code, std::size_t) {
                    buffer.consume(buffer.size());
                    {
                        std::lock_guard l(m);
                        done = true;
                    }
                    cv.notify_one();
                });
            });
        });
        std::unique_lock l(m);
        cv.wait(l, [&] { return done; });
    }
    state.SetItemsProcessed(state.iterations());
    asio::post(ioc, [&] { ws.next_layer().close(); });
    guard.reset();
    io.join();
}
BENCHMARK(BM_RawBeastEchoRoundTripFromAnotherThread)->UseRealTime();

struct SessionFixture
{
    BenchServer server{true};
    std::shared_ptr<BenchPlatform> platform = std::make_shared<BenchPlatform>();
    SessionFixture()
    {
        platform->url = server.Url();
        GS::Initialise(platform);
        GS::Reconnect();
        while (!GS::Available())
            std::this_thread::yield(); // set up only, outside the measured loop
    }
    ~SessionFixture() { GS::ShutDown(); }
};

// The game's road: a callback send, the answer matched on the socket thread, the callback run by the
// main thread's queue.
void BM_SessionCallbackRoundTrip(benchmark::State& state)
{
    SessionFixture f;
    for (auto _ : state)
    {
        bool done = false;
        CustomRequest request("EchoRequest");
        request.AddNumber("n", 1);
        request.Send([&](CustomResponse) { done = true; });
        f.platform->PumpUntil(done);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SessionCallbackRoundTrip)->UseRealTime();

// The blocking send: no main-thread hop.
void BM_SessionBlockingRoundTrip(benchmark::State& state)
{
    SessionFixture f;
    for (auto _ : state)
    {
        CustomRequest request("EchoRequest");
        request.AddNumber("n", 1);
        CustomResponse r = request.Send();
        benchmark::DoNotOptimize(r.BaseData().IsNull());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SessionBlockingRoundTrip)->UseRealTime();
} // namespace
