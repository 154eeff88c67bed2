#pragma once

// The operations of a GemStackStream over one stream type. Included only by the sources that
// instantiate it for their stream (GemStackPlainStream.cpp, GemStackTlsStream.cpp, GemStackTlsFrames.cpp).
#include "Game/Backend/GemStackStream.h"

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

template <class Stream>
class GemStackStreamOf : public GemStackStream
{
public:
    template <class... Args>
    explicit GemStackStreamOf(boost::asio::io_context& ioc, Args&... args) : m_ws(boost::asio::make_strand(ioc), args...)
    {
    }

    void Connect(const boost::asio::ip::tcp::resolver::results_type& endpoints, Done done) override
    {
        namespace beast = boost::beast;
        beast::get_lowest_layer(m_ws).expires_after(std::chrono::seconds(15));
        beast::get_lowest_layer(m_ws).async_connect(
            endpoints, [this, done = std::move(done)](beast::error_code ec, boost::asio::ip::tcp::endpoint) {
                if (!ec)
                {
                    // Requests and answers are small frames: send each at once.
                    beast::error_code ignored;
                    beast::get_lowest_layer(m_ws).socket().set_option(boost::asio::ip::tcp::no_delay(true), ignored);
                }
                done(ec);
            });
    }

    void WebSocketHandshake(const std::string& host, const std::string& target, Done done) override
    {
        namespace beast = boost::beast;
        namespace websocket = beast::websocket;
        beast::get_lowest_layer(m_ws).expires_never();
        websocket::stream_base::timeout opt = websocket::stream_base::timeout::suggested(beast::role_type::client);
        opt.handshake_timeout = std::chrono::seconds(15);
        opt.idle_timeout = std::chrono::seconds(30);
        opt.keep_alive_pings = true;
        m_ws.set_option(opt);
        m_ws.read_message_max(16 * 1024 * 1024);
        m_ws.async_handshake(host, target, [done = std::move(done)](beast::error_code ec) { done(ec); });
    }

    void Read(Received done) override;
    void Write(const std::string& text, Done done) override;
    void Close(Done done) override;

    void CloseSocket() override
    {
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(m_ws).socket().close(ignored);
    }

protected:
    // false: no per-message compression (no server offers it), so its templates are never compiled.
    boost::beast::websocket::stream<Stream, false> m_ws;
    boost::beast::flat_buffer m_buffer;
};

// The frames: out of the class, so that a source may leave them to another (extern template) and
// share out the compiler's work.
template <class Stream>
void GemStackStreamOf<Stream>::Read(Received done)
{
    m_ws.async_read(m_buffer, [this, done = std::move(done)](boost::beast::error_code ec, std::size_t) {
        std::string message;
        bool text = false;
        if (!ec)
        {
            text = m_ws.got_text();
            message = boost::beast::buffers_to_string(m_buffer.data());
            m_buffer.consume(m_buffer.size());
        }
        done(ec, std::move(message), text);
    });
}

template <class Stream>
void GemStackStreamOf<Stream>::Write(const std::string& text, Done done)
{
    m_ws.text(true);
    m_ws.async_write(boost::asio::buffer(text), [done = std::move(done)](boost::beast::error_code ec, std::size_t) { done(ec); });
}

template <class Stream>
void GemStackStreamOf<Stream>::Close(Done done)
{
    m_ws.async_close(boost::beast::websocket::close_code::normal, [done = std::move(done)](boost::beast::error_code ec) { done(ec); });
}
