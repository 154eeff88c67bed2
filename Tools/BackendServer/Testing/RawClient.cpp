#include "Tools/BackendServer/Testing/RawClient.h"

#include "Tools/BackendServer/BackendProtocol.h"
#include "Tools/BackendServer/BackendServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace Zanth::Testing
{
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

struct RawClient::Impl
{
    explicit Impl(std::string caFile) : m_caFile(std::move(caFile)) {}

    bool Connect(std::uint16_t port, const std::string& target)
    {
        beast::error_code ec;
        tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
        if (m_caFile.empty())
        {
            m_plain = std::make_unique<websocket::stream<beast::tcp_stream, false>>(m_ioc);
            if (!BindSource(beast::get_lowest_layer(*m_plain).socket(), ec))
                return Failed(ec);
            Run([&](auto done) { beast::get_lowest_layer(*m_plain).async_connect(endpoint, done); }, ec);
            if (!ec)
                NoDelay(beast::get_lowest_layer(*m_plain).socket());
            if (!ec)
                Run([&](auto done) { m_plain->async_handshake("127.0.0.1", target, done); }, ec);
        }
        else
        {
            m_ssl.emplace(ssl::context::tls_client);
            m_ssl->load_verify_file(m_caFile, ec);
            if (ec)
                return Failed(ec);
            m_ssl->set_verify_mode(ssl::verify_peer);
            m_secure = std::make_unique<websocket::stream<beast::ssl_stream<beast::tcp_stream>, false>>(m_ioc, *m_ssl);
            m_secure->next_layer().set_verify_callback(ssl::host_name_verification("localhost"));
            SSL_set_tlsext_host_name(m_secure->next_layer().native_handle(), "localhost");
            if (!BindSource(beast::get_lowest_layer(*m_secure).socket(), ec))
                return Failed(ec);
            Run([&](auto done) { beast::get_lowest_layer(*m_secure).async_connect(endpoint, done); }, ec);
            if (!ec)
                NoDelay(beast::get_lowest_layer(*m_secure).socket());
            if (!ec)
                Run([&](auto done) { m_secure->next_layer().async_handshake(ssl::stream_base::client, done); }, ec);
            if (!ec)
                Run([&](auto done) { m_secure->async_handshake("localhost", target, done); }, ec);
        }
        return ec ? Failed(ec) : true;
    }

    // As the game's client does: a frame written in two parts (its header, then its payload) would
    // otherwise wait for the server's delayed acknowledgement of the first.
    static void NoDelay(tcp::socket& socket)
    {
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
    }

    // With a source address set, the socket is bound to it before connecting.
    bool BindSource(tcp::socket& socket, beast::error_code& ec)
    {
        if (m_source.empty())
            return true;
        socket.open(tcp::v4(), ec);
        if (!ec)
            socket.bind(tcp::endpoint(net::ip::make_address(m_source, ec), 0), ec);
        return !ec;
    }

    bool Send(const std::string& text, bool binary)
    {
        beast::error_code ec;
        With([&](auto& ws) {
            ws.text(!binary);
            Run([&](auto done) { ws.async_write(net::buffer(text), [done](beast::error_code e, std::size_t) { done(e); }); }, ec);
        });
        return ec ? Failed(ec) : true;
    }

    std::optional<std::string> Read()
    {
        beast::error_code ec;
        beast::flat_buffer buffer;
        With([&](auto& ws) {
            Run([&](auto done) { ws.async_read(buffer, [done](beast::error_code e, std::size_t) { done(e); }); }, ec);
            m_lastBinary = !ws.got_text();
        });
        if (ec)
        {
            Failed(ec);
            return std::nullopt;
        }
        return beast::buffers_to_string(buffer.data());
    }

    void Close()
    {
        beast::error_code ec;
        With([&](auto& ws) { Run([&](auto done) { ws.async_close(websocket::close_code::normal, done); }, ec); });
    }

    template <class F>
    void With(F&& f)
    {
        if (m_plain)
            f(*m_plain);
        else if (m_secure)
            f(*m_secure);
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
            With([](auto& ws) { beast::get_lowest_layer(ws).close(); });
            m_ioc.restart();
            m_ioc.run();
        }
    }

    bool Failed(beast::error_code ec)
    {
        m_error = ec;
        return false;
    }

    net::io_context m_ioc;
    std::string m_caFile;
    std::string m_source;
    std::optional<ssl::context> m_ssl;
    // false: no per-message compression, as in the server.
    std::unique_ptr<websocket::stream<beast::tcp_stream, false>> m_plain;
    std::unique_ptr<websocket::stream<beast::ssl_stream<beast::tcp_stream>, false>> m_secure;
    beast::error_code m_error;
    bool m_lastBinary = false;
};

RawClient::RawClient(std::string caFile) : m_impl(std::make_unique<Impl>(std::move(caFile))) {}
RawClient::~RawClient() = default;

bool RawClient::Connect(std::uint16_t port, const std::string& target) { return m_impl->Connect(port, target); }
void RawClient::ConnectFrom(const std::string& sourceAddress) { m_impl->m_source = sourceAddress; }
bool RawClient::Send(const std::string& text, bool binary) { return m_impl->Send(text, binary); }
std::optional<std::string> RawClient::Read()
{
    if (!m_pushed.empty())
    {
        std::string text = std::move(m_pushed.front());
        m_pushed.pop_front();
        return text;
    }
    return m_impl->Read();
}
void RawClient::Close() { m_impl->Close(); }
bool RawClient::LastBinary() const { return m_impl->m_lastBinary; }
std::string RawClient::ErrorMessage() const { return m_impl->m_error ? m_impl->m_error.message() : std::string(); }
bool RawClient::ClosedCleanly() const { return m_impl->m_error == websocket::error::closed; }

std::optional<BackendJson::Value> RawClient::ReadJson()
{
    std::optional<std::string> text = Read();
    if (!text)
        return std::nullopt;
    return BackendJson::Parse(*text);
}

std::optional<BackendJson::Value> RawClient::Handshake(const std::string& secret, const std::string& authToken,
                                                       const std::string& sessionId)
{
    std::optional<BackendJson::Value> challenge = ReadJson();
    if (!challenge || !challenge->Find(BackendProtocol::Nonce))
        return challenge;
    namespace P = BackendProtocol;
    BackendJson::Value reply = BackendJson::Value::MakeObject();
    reply.Set(P::Type, P::HandshakeClass);
    reply.Set(P::Hmac, HandshakeHmac(secret, challenge->GetString(P::Nonce)));
    reply.Set(P::DeviceOS, "linux");
    reply.Set(P::Platform, "Linux");
    reply.Set(P::DeviceId, "dev-1");
    if (!authToken.empty())
        reply.Set(P::AuthToken, authToken);
    if (!sessionId.empty())
        reply.Set(P::SessionId, sessionId);
    if (!Send(BackendJson::Write(reply)))
        return std::nullopt;
    return ReadJson();
}

std::optional<BackendJson::Value> RawClient::Call(const std::string& type, const std::string& requestId,
                                                  BackendJson::Value attributes)
{
    if (!SendRequest(type, requestId, std::move(attributes)))
        return std::nullopt;
    for (;;)
    {
        std::optional<std::string> text = m_impl->Read();
        if (!text)
            return std::nullopt;
        std::optional<BackendJson::Value> frame = BackendJson::Parse(*text);
        const bool pushed = frame && frame->IsObject() && !frame->Find(BackendProtocol::RequestId) &&
                            frame->GetString(BackendProtocol::Type).ends_with("Message");
        if (!pushed)
            return frame;
        m_pushed.push_back(std::move(*text));
    }
}

bool RawClient::SendRequest(const std::string& type, const std::string& requestId, BackendJson::Value attributes)
{
    namespace P = BackendProtocol;
    BackendJson::Value request = BackendJson::Value::MakeObject();
    request.Set(P::Type, std::string(P::TypePrefix) + type);
    for (const auto& member : attributes.Members())
        request.Set(member.first, member.second);
    request.Set(P::RequestId, requestId);
    return Send(BackendJson::Write(request));
}

HttpResult HttpExchange(std::uint16_t port, HttpMethod method, const std::string& target, const std::string& contentType,
                        const std::string& body, const std::vector<std::pair<std::string, std::string>>& headers,
                        const std::string& sourceAddress)
{
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    HttpResult result;
    http::request<http::string_body> request(method == HttpMethod::Post ? http::verb::post : http::verb::get, target, 11);
    request.set(http::field::host, "127.0.0.1");
    if (!contentType.empty())
        request.set(http::field::content_type, contentType);
    for (const auto& [name, value] : headers)
        request.set(name, value);
    request.body() = body;
    request.prepare_payload();
    if (!sourceAddress.empty())
    {
        beast::error_code ec;
        stream.socket().open(tcp::v4(), ec);
        if (!ec)
            stream.socket().bind(tcp::endpoint(net::ip::make_address(sourceAddress, ec), 0), ec);
        if (ec)
            return result;
    }
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::request_serializer<http::string_body> serializer(request);
    stream.expires_after(OperationLimit);
    // The answer is read while the body is still being written: a server may answer (and stop
    // reading) after the header alone.
    stream.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [&](beast::error_code ec) {
        if (ec)
            return;
        http::async_write(stream, serializer, [](beast::error_code, std::size_t) {});
        http::async_read(stream, buffer, response, [&](beast::error_code ec3, std::size_t) {
            if (ec3)
                return;
            result.status = int(response.result_int());
            result.body = response.body();
            beast::error_code ignored;
            stream.socket().close(ignored);
        });
    });
    ioc.run();
    return result;
}
} // namespace Zanth::Testing
