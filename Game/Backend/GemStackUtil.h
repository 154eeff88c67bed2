#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace GemStackUtil
{
// Base64 (RFC 4648, standard alphabet) of HMAC-SHA256 over the UTF-8 text under the UTF-8 secret:
// always 44 characters.
std::string MakeHmac(std::string_view strToHmac, std::string_view secret);
std::string Base64(std::string_view bytes);
// Strict standard Base64 (RFC 4648): the alphabet, whole quads, padding only at the end; false for
// anything else (bytes then hold no meaning).
bool DecodeBase64(std::string_view text, std::vector<uint8_t>& bytes);
// Percent-encoding of a query value (RFC 3986: everything but the unreserved characters).
std::string PercentEncode(std::string_view text);
// The text with the value of every credential key (authToken, password, access tokens, secrets,
// hmac) replaced by a mask, wherever it stands as a JSON member or a query parameter.
std::string MaskCredentials(std::string_view text);
// The mask that stands in for a credential.
inline constexpr const char* kMask = "****";
// Whether a key names a credential.
bool IsCredentialKey(std::string_view key);
} // namespace GemStackUtil
