#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Small OpenSSL helpers of the backend server.
namespace Zanth::BackendCrypto
{
// Base64 (standard alphabet, padded) of HMAC-SHA256(key, message): the handshake signature.
std::string HmacBase64(std::string_view key, std::string_view message);
// Compares two texts in time that depends only on their lengths.
bool SameText(std::string_view a, std::string_view b);
// byteCount random bytes as lower-case hexadecimal text.
std::string RandomHex(std::size_t byteCount);
// byteCount random bytes as Base64 text.
std::string RandomBase64(std::size_t byteCount);
// The bytes of Base64 text (standard alphabet, padded); absent when it is not Base64.
std::optional<std::string> FromBase64(std::string_view text);
// SHA-256 of the text as lower-case hexadecimal: how tokens are kept in the database.
std::string Sha256Hex(std::string_view text);
// PBKDF2-HMAC-SHA256 of a password with a salt, as lower-case hexadecimal.
std::string PasswordHash(std::string_view password, std::string_view salt);
// How many password hashes this process has computed: every login check costs one, whatever the name.
std::uint64_t PasswordHashCount();
} // namespace Zanth::BackendCrypto
