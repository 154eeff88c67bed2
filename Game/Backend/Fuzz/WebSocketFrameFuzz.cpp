/*
 * Runs a client WebSocket stream over an in-memory pair, answers its upgrade by hand and lets the
 * input stand for all the server sends afterwards. The handshake must start first, because the
 * reply depends on the key in the client's request. Everything runs on the calling thread, inside
 * the io_context's poll and run calls.
 */
#include "Foundation/Testing/Fuzz/FuzzTarget.h"

#include "Game/Backend/GSData.h"
#include "Game/Backend/GSJson.h"
#include "Game/Backend/GemStackUtil.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <openssl/sha.h>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace
{
// The accept value of RFC 6455 for a key.
std::string Accept(const std::string& key)
{
    // The client checks this value against its own key; a mismatch would fail the handshake before
    // any frame is read.
    std::string in = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(in.data()), in.size(), digest);
    return GemStackUtil::Base64(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Builds an unmasked frame, as a server sends it. The payload must stay below 65536 bytes, since
// only the 7-bit and 16-bit length forms are written.
std::string Frame(unsigned char opcodeAndFin, const std::string& payload)
{
    std::string f(1, char(opcodeAndFin));
    if (payload.size() < 126)
        f += char(payload.size());
    else
    {
        // 126 announces a 16-bit length, high byte first: 300 bytes give 126, 1, 44.
        f += char(126);
        f += char(payload.size() >> 8);
        f += char(payload.size() & 0xFF);
    }
    return f + payload;
}
} // namespace

// The bytes a server sends after the WebSocket upgrade: read as frames by a client WebSocket stream,
// each text message handed to the backend reader.
int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    asio::io_context ioc;
    beast::test::stream local(ioc), remote(ioc);
    local.connect(remote);
    websocket::stream<beast::test::stream, false> ws(std::move(local));
    ws.read_message_max(1 << 20);
    bool ok = false;
    ws.async_handshake("localhost", "/", [&](beast::error_code ec) { ok = !ec; });
    // Runs only what is ready: the request gets written, while the handshake stays waiting for its
    // reply.
    ioc.poll();
    // Answer the upgrade the client wrote, then send the fuzz bytes and end the stream.
    std::string request(remote.str());
    std::size_t k = request.find("Sec-WebSocket-Key: ");
    if (k == std::string::npos)
        return 0;
    std::size_t e = request.find("\r\n", k);
    // 19 is the length of the header name with its colon and space.
    std::string key = request.substr(k + 19, e - k - 19);
    std::string response = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Accept: " +
                           Accept(key) + "\r\n\r\n";
    // Appended to what the client side reads.
    ws.next_layer().append(response);
    ws.next_layer().append(beast::string_view(reinterpret_cast<const char*>(data), size));
    // The end of the stream makes the last read fail instead of waiting for more bytes.
    remote.close();
    ioc.run();
    // Without a restart the second run would return at once.
    ioc.restart();
    if (!ok)
        return 0;
    beast::flat_buffer buffer;
    std::function<void()> read = [&] {
        ws.async_read(buffer, [&](beast::error_code ec, std::size_t) {
            if (ec)
                return;
            std::string message = beast::buffers_to_string(buffer.data());
            // Otherwise the next message would be appended to this one.
            buffer.consume(buffer.size());
            if (ws.got_text())
            {
                try
                {
                    GSObject::FromJson(message);
                }
                catch (const GSJsonError&)
                {
                }
            }
            read();
        });
    };
    read();
    ioc.run();
    return 0;
}

void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    std::string challenge = R"({"type":"HandshakeChallenge","nonce":"n"})";
    // 0x81 is a whole text message; 0x01 and 0x80 are two fragments of one; 0x89 is a ping, and
    // 0x88 a close with code 1000 (0x03E8).
    const std::string inputs[] = {
        Frame(0x81, challenge),
        Frame(0x81, R"({"type":"XResponse","requestId":"1_0"})") + Frame(0x89, "ping") + Frame(0x88, "\x03\xE8"),
        Frame(0x01, "{\"type\":") + Frame(0x80, "\"XMessage\"}"),
        Frame(0x82, std::string("\x00\x01\x02", 3)),
        Frame(0x81, std::string(300, '[')),
        Frame(0x81, "\xFF\xFE not utf-8"),
        Frame(0x81, [] {
            // 5000 unclosed objects of 5 bytes each make 25000 bytes, within both the frame's
            // length form and the read limit.
            std::string deep;
            for (int i = 0; i < 5000; ++i)
                deep += "{\"a\":";
            return deep;
        }()),
    };
    int i = 0;
    for (const std::string& in : inputs)
        seeds.Add("seed" + std::to_string(i++), in);
}

