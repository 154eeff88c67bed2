// The frames of an established WebSocket session over TLS (the rest is in TlsSession.cpp).
#include "Tools/BackendServer/WebSocketSession.h"

#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace Zanth
{
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

template void Session<TlsStream>::Read();
template void Session<TlsStream>::AsyncWrite(const std::string& text, bool binary);
template void Session<TlsStream>::AsyncClose();
} // namespace Zanth
