// RawClient's HTTP exchange, in a unit of its own beside the WebSocket code.
#include "Tools/BackendServer/Testing/RawClient.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace Zanth::Testing
{
namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Blocks until the exchange ends. The status stays 0 unless a complete response was read, so a
// refused connection, a timeout and a malformed answer look alike to the caller.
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
    // Derives Content-Length from the body, so it has to follow the assignment above.
    request.prepare_payload();
    if (!sourceAddress.empty())
    {
        beast::error_code ec;
        // A socket must be open before it can be bound; port 0 lets the system choose a free one.
        stream.socket().open(tcp::v4(), ec);
        if (!ec)
            stream.socket().bind(tcp::endpoint(net::ip::make_address(sourceAddress, ec), 0), ec);
        if (ec)
            return result;
    }
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::request_serializer<http::string_body> serializer(request);
    // Set once before connecting, this single deadline covers the connect, the write and the read
    // together.
    stream.expires_after(OperationLimit);
    // The answer is read while the body is still being written: a server may answer (and stop
    // reading) after the header alone.
    stream.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [&](beast::error_code ec) {
        if (ec)
            return;
        // A write error is ignored because the server may stop reading early; the read alone
        // decides the result.
        http::async_write(stream, serializer, [](beast::error_code, std::size_t) {});
        http::async_read(stream, buffer, response, [&](beast::error_code ec3, std::size_t) {
            if (ec3)
                return;
            result.status = int(response.result_int());
            result.body = response.body();
            beast::error_code ignored;
            // Closing cancels a write still in progress, so run() can return without waiting for
            // the rest of the body.
            stream.socket().close(ignored);
        });
    });
    // Returns when no handler is left, so the locals that the handlers hold by reference outlive
    // them.
    ioc.run();
    return result;
}
} // namespace Zanth::Testing
