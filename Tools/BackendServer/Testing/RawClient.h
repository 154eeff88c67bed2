#pragma once

// A raw WebSocket and HTTP client for the server's tests. Every operation is bounded by a generous
// limit so that a broken server fails a test instead of hanging it. The Beast code lives in the
// source, so the tests themselves compile none of it.
#include "Tools/BackendServer/Json.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Zanth::Testing
{
inline constexpr auto OperationLimit = std::chrono::seconds(20);

class RawClient
{
public:
    // caFile empty: plain ws; else wss verified against that authority for host "localhost".
    explicit RawClient(std::string caFile = {});
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Connects and upgrades; false with the reason in ErrorMessage().
    bool Connect(std::uint16_t port, const std::string& target = "/?deviceOS=linux&deviceId=dev-1&sdk=1");

    // Later connections come from that local address (another loopback address: another client host).
    void ConnectFrom(const std::string& sourceAddress);

    bool Send(const std::string& text, bool binary = false);

    // The next frame's text; absent when the connection ended (see ErrorMessage()) or the limit passed.
    std::optional<std::string> Read();
    std::optional<BackendJson::Value> ReadJson();

    // Reads the challenge and answers it; the server's last handshake message, absent when the
    // connection failed.
    std::optional<BackendJson::Value> Handshake(const std::string& secret, const std::string& authToken = {},
                                                const std::string& sessionId = {});

    // Sends one request and reads the next frame that is no pushed message (the caller knows it is
    // the answer); pushed messages on the way are kept for Read.
    std::optional<BackendJson::Value> Call(const std::string& type, const std::string& requestId,
                                           BackendJson::Value attributes = BackendJson::Value::MakeObject());
    bool SendRequest(const std::string& type, const std::string& requestId,
                     BackendJson::Value attributes = BackendJson::Value::MakeObject());

    void Close();

    bool LastBinary() const;
    // Why the last failed operation failed; empty before any failure.
    std::string ErrorMessage() const;
    // The connection ended with the peer's close frame (not an abrupt drop).
    bool ClosedCleanly() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::deque<std::string> m_pushed;
};

enum class HttpMethod
{
    Get,
    Post,
};

// One HTTP exchange on loopback; status 0 when it failed.
struct HttpResult
{
    int status = 0;
    std::string body;
};

// headers: more header fields; sourceAddress: the local address it comes from (empty: any).
HttpResult HttpExchange(std::uint16_t port, HttpMethod method, const std::string& target,
                        const std::string& contentType = {}, const std::string& body = {},
                        const std::vector<std::pair<std::string, std::string>>& headers = {},
                        const std::string& sourceAddress = {});
} // namespace Zanth::Testing
