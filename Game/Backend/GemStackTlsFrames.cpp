// The frames of a GemStackWebSocket's TLS stream (the rest is in GemStackTlsStream.cpp).
#include "Game/Backend/GemStackStreamOf.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

using GemStackTlsLayer = boost::beast::ssl_stream<boost::beast::tcp_stream>;

template void GemStackStreamOf<GemStackTlsLayer>::Read(Received done);
template void GemStackStreamOf<GemStackTlsLayer>::Write(const std::string& text, Done done);
template void GemStackStreamOf<GemStackTlsLayer>::Close(Done done);
