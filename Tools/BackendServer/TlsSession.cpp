// The WebSocket session over TLS, up to an established session; its frames are compiled in
// TlsSessionFrames.cpp, as the TLS stream's code alone takes long to compile.
#include "Tools/BackendServer/WebSocketSession.h"

#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace Zanth
{
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

extern template void Session<TlsStream>::Read();
extern template void Session<TlsStream>::AsyncWrite(const std::string& text, bool binary);
extern template void Session<TlsStream>::AsyncClose();

void StartTlsSession(BackendServer::Impl& impl, std::uint64_t id, std::string address, tcp::socket socket,
                     ssl::context& context)
{
    auto session = std::make_shared<Session<TlsStream>>(impl, id, std::move(address), std::move(socket), context);
    impl.sessions[id] = session;
    session->Start();
}
} // namespace Zanth
