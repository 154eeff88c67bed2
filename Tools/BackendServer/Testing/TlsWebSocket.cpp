// RawClient's WebSocket connection over TLS, up to the upgrade; its frames are compiled in
// TlsWebSocketFrames.cpp, as the TLS stream's code alone takes long to compile.
#include "Tools/BackendServer/Testing/RawWebSocketOf.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <optional>

namespace Zanth::Testing
{
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Without this declaration each use in this file would instantiate the base class's member
// functions here again; the one explicit instantiation is linked in instead.
extern template class RawWebSocketOf<TlsStream>;

namespace
{
namespace ssl = net::ssl;

class TlsWebSocket final : public RawWebSocketOf<TlsStream>
{
public:
    explicit TlsWebSocket(std::string caFile) : m_caFile(std::move(caFile)) {}

    boost::system::error_code Connect(std::uint16_t port, const std::string& target, const std::string& source) override
    {
        beast::error_code ec;
        // A new context for each connect. The authority file and the peer check go into it before
        // the stream is made, because an OpenSSL connection takes over its context's settings when
        // it is created.
        m_ssl.emplace(ssl::context::tls_client);
        m_ssl->load_verify_file(m_caFile, ec);
        if (ec)
            return ec;
        m_ssl->set_verify_mode(ssl::verify_peer);
        m_ws = std::make_unique<websocket::stream<TlsStream, false>>(m_ioc, *m_ssl);
        m_ws->next_layer().set_verify_callback(ssl::host_name_verification("localhost"));
        SSL_set_tlsext_host_name(m_ws->next_layer().native_handle(), "localhost");
        // Each step runs only if the one before left no error: TCP, then TLS, then the upgrade.
        // The certificate is checked during the TLS handshake, so an unknown authority ends here,
        // before any HTTP is sent.
        if (ConnectSocket(port, source, ec))
            Run([&](auto done) { m_ws->next_layer().async_handshake(ssl::stream_base::client, done); }, ec);
        if (!ec)
            Run([&](auto done) { m_ws->async_handshake("localhost", target, done); }, ec);
        return ec;
    }

private:
    std::string m_caFile;
    std::optional<ssl::context> m_ssl;
};
} // namespace

std::unique_ptr<RawWebSocket> MakeTlsWebSocket(const std::string& caFile) { return std::make_unique<TlsWebSocket>(caFile); }
} // namespace Zanth::Testing
