#pragma once

// The WebSocket operations of RawClient over one stream type. Included only by the sources that
// instantiate it for their stream (PlainWebSocket.cpp, TlsWebSocket.cpp, TlsWebSocketFrames.cpp).
#include "Tools/BackendServer/Testing/RawClient.h"
#include "Tools/BackendServer/Testing/RawWebSocket.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace Zanth::Testing
{
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

template <class Stream>
class RawWebSocketOf : public RawWebSocket
{
public:
    boost::system::error_code Send(const std::string& text, bool binary) override;
    boost::system::error_code Read(std::string& text, bool& binary) override;
    void Close() override;

protected:
    // As the game's client does: a frame written in two parts (its header, then its payload) would
    // otherwise wait for the server's delayed acknowledgement of the first.
    static void NoDelay(tcp::socket& socket)
    {
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
    }

    // With a source address set, the socket is bound to it before connecting.
    static bool BindSource(tcp::socket& socket, const std::string& source, beast::error_code& ec)
    {
        if (source.empty())
            return true;
        socket.open(tcp::v4(), ec);
        if (!ec)
            socket.bind(tcp::endpoint(net::ip::make_address(source, ec), 0), ec);
        return !ec;
    }

    // Binds the made stream's socket to the source address, if any, and connects it to the local port.
    bool ConnectSocket(std::uint16_t port, const std::string& source, beast::error_code& ec)
    {
        tcp::socket& socket = beast::get_lowest_layer(*m_ws).socket();
        if (!BindSource(socket, source, ec))
            return false;
        tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
        Run([&](auto done) { beast::get_lowest_layer(*m_ws).async_connect(endpoint, done); }, ec);
        if (!ec)
            NoDelay(socket);
        return !ec;
    }

    // Runs one asynchronous operation to completion or to the limit.
    template <class Start>
    void Run(Start&& start, beast::error_code& ec)
    {
        bool finished = false;
        start([&](beast::error_code e) {
            ec = e;
            finished = true;
        });
        m_ioc.restart();
        m_ioc.run_for(OperationLimit);
        if (!finished)
        {
            ec = net::error::timed_out;
            if (m_ws)
                beast::get_lowest_layer(*m_ws).close();
            m_ioc.restart();
            m_ioc.run();
        }
    }

    net::io_context m_ioc;
    // false: no per-message compression, as in the server.
    std::unique_ptr<websocket::stream<Stream, false>> m_ws;
};

// The frames: out of the class, so that a source may leave them to another (extern template) and
// share out the compiler's work.
template <class Stream>
boost::system::error_code RawWebSocketOf<Stream>::Send(const std::string& text, bool binary)
{
    beast::error_code ec;
    if (m_ws)
    {
        m_ws->text(!binary);
        Run([&](auto done) { m_ws->async_write(net::buffer(text), [done](beast::error_code e, std::size_t) { done(e); }); }, ec);
    }
    return ec;
}

template <class Stream>
boost::system::error_code RawWebSocketOf<Stream>::Read(std::string& text, bool& binary)
{
    beast::error_code ec;
    beast::flat_buffer buffer;
    if (m_ws)
    {
        Run([&](auto done) { m_ws->async_read(buffer, [done](beast::error_code e, std::size_t) { done(e); }); }, ec);
        binary = !m_ws->got_text();
    }
    text = beast::buffers_to_string(buffer.data());
    return ec;
}

template <class Stream>
void RawWebSocketOf<Stream>::Close()
{
    beast::error_code ec;
    if (m_ws)
        Run([&](auto done) { m_ws->async_close(websocket::close_code::normal, done); }, ec);
}
} // namespace Zanth::Testing
