// Many short connections that end at every point of their way: before and during the upgrade, in the
// middle of a frame, while a worker answers, during the close handshake, during a file answer and its
// linger. Each ends with a FIN or a reset. The sanitizer builds are where a session freed under its
// own feet or shared across threads shows; every build checks that the server lets go of each
// connection and still serves. The counts are of connections, never of time.
#include "Tools/BackendServer/BackendServer.h"

#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/Testing/RawClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace Zanth::DroppedConnectionTests
{
namespace P = Corlith::BackendProtocol;
using BackendJson::Value;

constexpr const char* kSecret = "dropped-secret";

// A blocking loopback connection whose reads end after the operation limit (a broken server fails
// the test, it does not hang it).
class Raw
{
public:
    explicit Raw(std::uint16_t port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit{std::chrono::seconds(Testing::OperationLimit).count(), 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        const int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            End(false);
    }
    ~Raw() { End(false); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    bool Open() const { return m_fd >= 0; }

    bool Send(std::string_view bytes)
    {
        for (std::size_t sent = 0; m_fd >= 0 && sent < bytes.size();)
        {
            const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return m_fd >= 0;
    }

    // Reads until the bytes read hold the text; false when the connection or the limit ends first.
    bool ReadUntil(std::string_view text)
    {
        while (m_fd >= 0 && m_read.find(text) == std::string::npos)
            if (!ReadSome())
                return false;
        return m_fd >= 0;
    }
    // Reads at least count more bytes.
    bool ReadBytes(std::size_t count)
    {
        const std::size_t want = m_read.size() + count;
        while (m_fd >= 0 && m_read.size() < want)
            if (!ReadSome())
                return false;
        return m_fd >= 0;
    }
    // The next server frame's payload (unmasked, as a server sends them), after the bytes consumed.
    // A message sent in fragments comes back whole.
    std::optional<std::string> ReadFrame()
    {
        std::string message;
        for (;;)
        {
            bool final = false;
            if (std::optional<std::string> frame = TakeFrame(final))
            {
                message += *frame;
                if (final)
                    return message;
            }
            else if (!ReadSome())
                return std::nullopt;
        }
    }
    void ConsumeUpTo(std::string_view text)
    {
        const std::size_t at = m_read.find(text);
        if (at != std::string::npos)
            m_read.erase(0, at + text.size());
    }

    // With reset, the peer sees the connection torn down at once, whatever it was still sending.
    void End(bool reset)
    {
        if (m_fd < 0)
            return;
        if (reset)
        {
            const linger abort{1, 0};
            setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        close(m_fd);
        m_fd = -1;
    }

private:
    bool ReadSome()
    {
        char buffer[65536];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        m_read.append(buffer, std::size_t(n));
        return true;
    }
    std::optional<std::string> TakeFrame(bool& final)
    {
        if (m_read.size() < 2)
            return std::nullopt;
        const auto byte = [&](std::size_t i) { return std::uint8_t(m_read[i]); };
        std::size_t at = 2;
        std::uint64_t length = byte(1) & 0x7f;
        if (length >= 126)
        {
            const std::size_t bytes = length == 126 ? 2 : 8;
            if (m_read.size() < at + bytes)
                return std::nullopt;
            length = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                length = length << 8 | byte(at + i);
            at += bytes;
        }
        if (m_read.size() < at + length)
            return std::nullopt;
        final = (byte(0) & 0x80) != 0;
        std::string payload = m_read.substr(at, std::size_t(length));
        m_read.erase(0, at + std::size_t(length));
        return payload;
    }

    int m_fd = -1;
    std::string m_read;
};

// A client's frame: masked, final, of the opcode (1 text, 8 close).
std::string ClientFrame(std::string_view payload, std::uint8_t opcode = 1, std::optional<std::uint64_t> declared = {})
{
    const std::uint64_t length = declared.value_or(payload.size());
    std::string frame(1, char(0x80 | opcode));
    if (length < 126)
        frame += char(0x80 | length);
    else if (length < 65536)
        frame += char(0x80 | 126), frame += char(length >> 8), frame += char(length & 0xff);
    else
    {
        frame += char(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += char((length >> shift) & 0xff);
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame += char(payload[i] ^ mask[i % 4]);
    return frame;
}

constexpr std::string_view kUpgrade = "GET /?deviceOS=linux&deviceId=dev-1&sdk=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                      "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// Upgraded, with the challenge read: its nonce, or nothing when the way failed.
std::optional<std::string> Challenged(Raw& raw)
{
    if (!raw.Send(kUpgrade) || !raw.ReadUntil("\r\n\r\n"))
        return std::nullopt;
    raw.ConsumeUpTo("\r\n\r\n");
    std::optional<std::string> frame = raw.ReadFrame();
    std::optional<Value> challenge = frame ? BackendJson::Parse(*frame) : std::nullopt;
    if (!challenge || !challenge->IsObject())
        return std::nullopt;
    return challenge->GetString(P::kNonce);
}

bool Established(Raw& raw)
{
    const std::optional<std::string> nonce = Challenged(raw);
    if (!nonce)
        return false;
    Value reply = Value::MakeObject();
    reply.Set(P::kType, P::kHandshakeClass);
    reply.Set(P::kHmac, HandshakeHmac(kSecret, *nonce));
    reply.Set(P::kDeviceOS, "linux");
    reply.Set(P::kPlatform, "Linux");
    reply.Set(P::kDeviceId, "dev-1");
    if (!raw.Send(ClientFrame(BackendJson::Write(reply))))
        return false;
    std::optional<std::string> done = raw.ReadFrame();
    std::optional<Value> answer = done ? BackendJson::Parse(*done) : std::nullopt;
    return answer && answer->IsObject() && answer->Find(P::kSessionId);
}

std::string HttpRequest(std::string_view method, std::string_view target, std::string_view extra = {},
                        std::string_view body = {}, bool close = false)
{
    return std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(extra) +
           (close ? "Connection: close\r\n" : "") + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           std::string(body);
}

// One way of ending a connection; false when the server did not answer as far as the way needs (it
// ends the connection anyway).
struct Way
{
    const char* name;
    bool files; // on the file port
    std::function<bool(Raw&)> run;
};

std::vector<Way> Ways(const std::string& eventsPath, const std::string& configPath)
{
    const std::string request = ClientFrame(R"({"type":".AccountDetailsRequest","requestId":"r1"})");
    return {
        {"before anything", false, [](Raw&) { return true; }},
        {"inside the upgrade", false, [](Raw& raw) { return raw.Send(kUpgrade.substr(0, 40)); }},
        {"after the upgrade request", false, [](Raw& raw) { return raw.Send(kUpgrade); }},
        {"inside a frame before the handshake", false,
         [](Raw& raw) { return Challenged(raw) && raw.Send(ClientFrame("{\"type\":", 1, 200).substr(0, 12)); }},
        // The server answers the refusal and closes while the client goes.
        {"during the server's close", false, [](Raw& raw) { return Challenged(raw) && raw.Send(ClientFrame("not json")); }},
        {"inside a frame of a session", false,
         [](Raw& raw) { return Established(raw) && raw.Send(ClientFrame(std::string(5000, 'x'), 1).substr(0, 3000)); }},
        {"while a worker answers", false, [request](Raw& raw) { return Established(raw) && raw.Send(request); }},
        {"during the close handshake", false,
         [request](Raw& raw) { return Established(raw) && raw.Send(request + ClientFrame("\x03\xe8", 8)); }},
        {"after the closing frame", false,
         [](Raw& raw) { return Established(raw) && raw.Send(ClientFrame("\x03\xe8", 8)) && raw.ReadFrame().has_value(); }},
        {"before a request", true, [](Raw&) { return true; }},
        {"inside a request's header", true, [](Raw& raw) { return raw.Send("GET /files/big HTTP/1.1\r\nHo"); }},
        {"while the file is fetched", true, [](Raw& raw) { return raw.Send(HttpRequest("GET", "/files/big")); }},
        {"during the file answer", true,
         [](Raw& raw) { return raw.Send(HttpRequest("GET", "/files/big")) && raw.ReadBytes(1000); }},
        {"while an upload's slot is looked up", true,
         [](Raw& raw) { return raw.Send(HttpRequest("POST", "/upload/nobody", "Content-Type: multipart/form-data; boundary=b\r\n", "--b")); }},
        {"inside an analytics body", true,
         [eventsPath](Raw& raw) { return raw.Send(HttpRequest("POST", eventsPath, {}, std::string(1000, ' ')).substr(0, 300)); }},
        {"while analytics are answered", true,
         [eventsPath](Raw& raw) { return raw.Send(HttpRequest("POST", eventsPath, "Content-Type: application/json\r\n", "{}")); }},
        // Answered with a close: the server lingers, reading what still comes.
        {"during the linger", true, [configPath](Raw& raw) {
             return raw.Send(HttpRequest("GET", configPath, {}, {}, true)) && raw.ReadUntil("\r\n\r\n") && raw.Send("more");
         }},
    };
}

TEST(BackendDroppedConnections, ConnectionsEndingAtEveryPointAreLetGoAndTheServerServesOn)
{
    BackendServer::Options options;
    options.secret = kSecret;
    options.record = true;
    // A sink as a caller writes one, with no lock of its own: the server hands it one line at a time
    // (the network thread and the workers both log).
    std::vector<std::string> log;
    options.log = [&log](const std::string& line) { log.push_back(line); };
    BackendServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    server.PutDownloadable("big", std::string(4 << 20, 'b'));
    const std::string files = server.FileUrl();
    const std::vector<Way> ways =
        Ways(server.AnalyticsEventsEndPoint().substr(files.size()), server.AnalyticsConfigEndPoint().substr(files.size()));

    constexpr int kClients = 8, kRounds = 12;
    std::atomic<int> failed{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            for (int round = 0; round < kRounds; ++round)
                for (std::size_t w = 0; w < ways.size(); ++w)
                    for (const bool reset : {false, true})
                    {
                        // Clients start at different ways, so different ends meet in the server.
                        const Way& way = ways[(w + std::size_t(c) * 5) % ways.size()];
                        Raw raw(way.files ? server.FilePort() : server.Port());
                        if (!raw.Open() || !way.run(raw))
                        {
                            ADD_FAILURE() << way.name << (reset ? ", reset" : ", closed") << ": cut short";
                            ++failed;
                        }
                        raw.End(reset);
                    }
        });
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(failed, 0);

    // Every WebSocket connection ends in the server's records; a new one and a file are still served.
    EXPECT_TRUE(server.WaitFor([&] {
        for (const BackendServer::Connection& connection : server.Connections())
            if (connection.open)
                return false;
        return true;
    }));
    Testing::RawClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    std::optional<Value> done = client.Handshake(kSecret);
    ASSERT_TRUE(done && done->Find(P::kSessionId));
    EXPECT_TRUE(client.Call("AccountDetailsRequest", "after"));
    EXPECT_EQ(Testing::HttpExchange(server.FilePort(), Testing::HttpMethod::Get, "/files/big").body.size(), std::size_t(4 << 20));
    server.Stop();
    // Each refused analytics upload was told, on the workers, beside the connections' ends.
    const auto told = std::count_if(log.begin(), log.end(),
                                    [](const std::string& line) { return line.starts_with("analytics upload refused"); });
    EXPECT_GE(told, kClients * kRounds) << "those that ended with a FIN at least";
}
} // namespace Zanth::DroppedConnectionTests
