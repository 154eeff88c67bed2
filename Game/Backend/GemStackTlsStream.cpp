// The TLS (wss://) stream of a GemStackWebSocket, up to the upgrade; its frames are compiled in
// GemStackTlsFrames.cpp, as the TLS stream's code alone takes long to compile.
#include "Game/Backend/GemStackStreamOf.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>

using GemStackTlsLayer = boost::beast::ssl_stream<boost::beast::tcp_stream>;

extern template void GemStackStreamOf<GemStackTlsLayer>::Read(Received done);
extern template void GemStackStreamOf<GemStackTlsLayer>::Write(const std::string& text, Done done);
extern template void GemStackStreamOf<GemStackTlsLayer>::Close(Done done);

namespace
{
class TlsStream final : public GemStackStreamOf<GemStackTlsLayer>
{
public:
    using GemStackStreamOf::GemStackStreamOf;

    bool TlsHandshake(const std::string& host, Done done) override
    {
        namespace ssl = boost::asio::ssl;
        auto& stream = m_ws.next_layer();
        // Name for SNI and for the certificate's host check.
        if (!SSL_set_tlsext_host_name(stream.native_handle(), host.c_str()))
            return false;
        stream.set_verify_callback(ssl::host_name_verification(host));
        stream.async_handshake(ssl::stream_base::client, [done = std::move(done)](boost::beast::error_code ec) { done(ec); });
        return true;
    }
};
} // namespace

std::unique_ptr<GemStackStream> MakeGemStackTlsStream(boost::asio::io_context& ioc, boost::asio::ssl::context& tls)
{
    return std::make_unique<TlsStream>(ioc, tls);
}
