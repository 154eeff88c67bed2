// The WebSocket session over one stream type: the way to an established session (TLS, upgrade,
// handshake) and its frames. Included only by the two sources that instantiate it, one for each stream
// (PlainSession.cpp, TlsSession.cpp), so that no unit compiles both streams' code.
#pragma once

#include "Tools/BackendServer/ServerInternals.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace Zanth
{
namespace http = beast::http;
namespace websocket = beast::websocket;

template <class Stream>
class Session final : public SessionBase
{
public:
    template <class... Args>
    Session(BackendServer::Impl& impl, std::uint64_t id, std::string address, Args&&... args)
        : SessionBase(impl, id, std::move(address)), m_ws(std::forward<Args>(args)...)
    {
    }

    void Start()
    {
        // The whole way to an established session (TLS, upgrade, handshake) has one deadline.
        StartHandshakeDeadline();
        beast::get_lowest_layer(m_ws).expires_after(m_impl.options.handshakeTimeout);
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>)
            ReadUpgrade();
        else
            m_ws.next_layer().async_handshake(ssl::stream_base::server,
                                              [self = Self()](beast::error_code ec) {
                                                  if (ec)
                                                      return self->Finish("TLS handshake failed: " + ec.message());
                                                  self->ReadUpgrade();
                                              });
    }

    void Drop() override
    {
        if (m_closed)
            return;
        beast::error_code ignored;
        beast::get_lowest_layer(m_ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(m_ws).socket().close(ignored);
        Finish("dropped");
    }

private:
    std::shared_ptr<Session> Self() { return std::static_pointer_cast<Session>(shared_from_this()); }

    void ReadUpgrade()
    {
        http::async_read(m_ws.next_layer(), m_buffer, m_request, [self = Self()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->Finish("no upgrade request: " + ec.message());
            self->OnUpgrade();
        });
    }

    void OnUpgrade()
    {
        bool refuse = false;
        {
            std::lock_guard lock(m_impl.mutex);
            refuse = m_impl.refuseUpgrades;
        }
        if (refuse || !websocket::is_upgrade(m_request))
        {
            m_refusal = std::make_shared<http::response<http::string_body>>(
                refuse ? http::status::forbidden : http::status::bad_request, m_request.version());
            m_refusal->set(http::field::content_type, "text/plain");
            m_refusal->body() = refuse ? "refused\n" : "WebSocket upgrade expected\n";
            m_refusal->keep_alive(false);
            m_refusal->prepare_payload();
            http::async_write(m_ws.next_layer(), *m_refusal, [self = Self()](beast::error_code, std::size_t) {
                self->Drop();
            });
            return;
        }
        beast::get_lowest_layer(m_ws).expires_never();
        m_ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        m_ws.read_message_max(MaxFrameBytes);
        m_ws.async_accept(m_request, [self = Self()](beast::error_code ec) {
            if (ec)
                return self->Finish("upgrade failed: " + ec.message());
            self->Opened(std::string(self->m_request.target()));
            self->Read();
        });
    }

    void Read();

    void ResumeRead() override { Read(); }

    void AsyncWrite(const std::string& text, bool binary) override;
    void AsyncClose() override;

    // false: no per-message compression (no client asks for it), so its templates are never compiled.
    websocket::stream<Stream, false> m_ws;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    std::shared_ptr<http::response<http::string_body>> m_refusal;
};

// The frames of an established session: out of the class, so that a source may leave them to another
// (extern template) and share out the compiler's work.
template <class Stream>
void Session<Stream>::Read()
{
    m_ws.async_read(m_buffer, [self = Self()](beast::error_code ec, std::size_t) {
        if (ec)
            return self->Finish(ec == websocket::error::closed ? "closed by the peer" : ec.message());
        std::string text = beast::buffers_to_string(self->m_buffer.data());
        self->m_buffer.consume(self->m_buffer.size());
        self->Received(std::move(text), !self->m_ws.got_text());
        if (self->ReadMore())
            self->Read();
    });
}

template <class Stream>
void Session<Stream>::AsyncWrite(const std::string& text, bool binary)
{
    m_ws.text(!binary);
    m_ws.async_write(net::buffer(text), [self = Self()](beast::error_code ec, std::size_t) { self->OnWritten(ec); });
}

template <class Stream>
void Session<Stream>::AsyncClose()
{
    m_ws.async_close(websocket::close_code::normal, [self = Self()](beast::error_code) {
        // The read loop ends with `closed` once the peer answers.
    });
}
} // namespace Zanth
