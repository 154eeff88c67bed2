#include "Game/Backend/Testing/BenchPeers.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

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
    websocket::stream<tcp::socket> ws;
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
    websocket::stream<tcp::socket> ws;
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
