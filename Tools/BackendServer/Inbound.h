#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zanth::BackendJson
{
class Value;
}

// Checks of what a client sends, kept apart from the sockets so that they can be fuzzed.
namespace Zanth::Inbound
{
// Empty when reply is a valid handshake reply to nonce under secret; otherwise the reason:
// "key order" (keys missing, extra, out of order, or not strings) or "hmac".
std::string CheckHandshakeReply(const BackendJson::Value& reply, std::string_view secret, std::string_view nonce);

// One event of an analytics upload body {header, events} with the header's identity.
struct AnalyticsUploadEvent
{
    std::string appId;
    std::string userId;
    std::string sessionId; // the header's digits as sent (64-bit ids do not fit a double)
    std::string platform;
    std::string type;
    std::string json; // the event object, rewritten compactly
};
// The events of an upload body; absent (with the reason) when it is not an object with a header object
// and an array of event objects.
std::optional<std::vector<AnalyticsUploadEvent>> ReadAnalyticsUpload(std::string_view body, std::string* error);
} // namespace Zanth::Inbound
