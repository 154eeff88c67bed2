#pragma once

#include <string>
#include <string_view>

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
} // namespace Zanth::Inbound
