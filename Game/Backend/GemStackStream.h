#pragma once

// The stream under a GemStackWebSocket, plain or over TLS. Private to the socket's sources: each
// stream's code is compiled in sources of its own (GemStackPlainStream.cpp, GemStackTlsStream.cpp) so
// that no unit compiles both. Its callbacks run on the stream's strand.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <functional>
#include <memory>
#include <string>

namespace boost::asio::ssl
{
class context;
}

class GemStackStream
{
public:
    using Done = std::function<void(boost::system::error_code)>;
    // ec, the message's text, whether it came as a text frame.
    using Received = std::function<void(boost::system::error_code, std::string, bool)>;

    virtual ~GemStackStream() = default;

    // Connects to one of the endpoints within 15 s; small frames then go out at once.
    virtual void Connect(const boost::asio::ip::tcp::resolver::results_type& endpoints, Done done) = 0;
    // TLS only: the TLS handshake, with host for SNI and the certificate's host check; false (and no
    // call of done) when the name cannot be set.
    virtual bool TlsHandshake(const std::string& host, Done done) = 0;
    // The upgrade to WebSocket for host (with its port when not the default) and target.
    virtual void WebSocketHandshake(const std::string& host, const std::string& target, Done done) = 0;
    virtual void Read(Received done) = 0;
    // Writes one text frame; text lives until done is called.
    virtual void Write(const std::string& text, Done done) = 0;
    virtual void Close(Done done) = 0;
    // Closes the socket at once.
    virtual void CloseSocket() = 0;
};

std::unique_ptr<GemStackStream> MakeGemStackPlainStream(boost::asio::io_context& ioc);
// tls outlives the stream.
std::unique_ptr<GemStackStream> MakeGemStackTlsStream(boost::asio::io_context& ioc, boost::asio::ssl::context& tls);
