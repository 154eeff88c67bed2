/*
 * Runs a TLS WebSocket endpoint on loopback from one background thread. Construction loads the
 * certificate and key, queues the first accept and then starts the thread. Each accepted socket
 * goes through the TLS handshake and then the WebSocket accept, while the next TCP accept is
 * already pending. Destruction stops the io_context and joins the thread before the members are
 * destroyed.
 */
#include "Game/Backend/Testing/TlsServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

struct TlsServer::Impl
{
    Impl(const std::string& certificatePem, const std::string& keyPem)
        : m_ctx(ssl::context::tls_server), m_acceptor(m_ioc, {asio::ip::make_address("127.0.0.1"), 0})
    {
        m_ctx.use_certificate_chain(asio::buffer(certificatePem));
        m_ctx.use_private_key(asio::buffer(keyPem), ssl::context::pem);
        // Queued before the thread starts, because run() returns at once when the io_context has
        // no work.
        Accept();
        m_thread = std::thread([this] { m_ioc.run(); });
    }
    ~Impl()
    {
        asio::post(m_ioc, [this] { m_ioc.stop(); });
        m_thread.join();
    }

    using Stream = beast::websocket::stream<beast::ssl_stream<tcp::socket>>;
    void Accept()
    {
        m_acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec)
                return;
            auto s = std::make_shared<Stream>(std::move(socket), m_ctx);
            // Keeps the connection open: the last handler does not hold the stream, so without
            // this entry it would close.
            m_streams.push_back(s);
            s->next_layer().async_handshake(ssl::stream_base::server, [s](beast::error_code ec) {
                if (!ec)
                    s->async_accept([](beast::error_code) {});
            });
            Accept();
        });
    }
    // Declared first and so destroyed last, after the acceptor and streams that refer to it.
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
