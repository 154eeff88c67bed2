// The frames of RawClient's WebSocket connection over TLS (the rest is in TlsWebSocket.cpp).
#include "Tools/BackendServer/Testing/RawWebSocketOf.h"

#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace Zanth::Testing
{
template class RawWebSocketOf<beast::ssl_stream<beast::tcp_stream>>;
} // namespace Zanth::Testing
