/*
 * Turns raw OpenSSL results into text and back for the backend server: random bytes, SHA-256
 * digests, HMACs and password hashes leave as hexadecimal or Base64. The public functions share
 * the helpers of the first unnamed namespace, and the one piece of state is a counter of password
 * hashes. Failure shows in three ways: missing random bytes throw, a failed HMAC gives an empty
 * string, and bad Base64 gives no value.
 */
#include "Tools/BackendServer/ServerCrypto.h"

#include <atomic>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace Zanth::BackendCrypto
{
namespace
{
std::string ToHex(const unsigned char* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i)
    {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Three bytes become four characters, the last group padded: 32 bytes give 4 * (34 / 3) = 44.
// EVP_EncodeBlock also writes a closing zero, which lands on the string's own terminator.
std::string ToBase64(const unsigned char* bytes, std::size_t count)
{
    std::string out(4 * ((count + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, int(count));
    out.resize(std::size_t(written));
    return out;
}

std::vector<unsigned char> RandomBytes(std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    if (count && RAND_bytes(bytes.data(), int(count)) != 1)
        throw std::runtime_error("no random bytes from OpenSSL");
    return bytes;
}
} // namespace

std::string HmacBase64(std::string_view key, std::string_view message)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty view may hold a null pointer, so HMAC gets a real address with length 0 instead.
    static const unsigned char empty = 0;
    const unsigned char* keyBytes = key.empty() ? &empty : reinterpret_cast<const unsigned char*>(key.data());
    const unsigned char* messageBytes =
        message.empty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
    if (!HMAC(EVP_sha256(), keyBytes, int(key.size()), messageBytes, message.size(), mac, &length))
        return {};
    return ToBase64(mac, length);
}

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string RandomHex(std::size_t byteCount)
{
    const std::vector<unsigned char> bytes = RandomBytes(byteCount);
    return ToHex(bytes.data(), bytes.size());
}

std::optional<std::string> FromBase64(std::string_view text)
{
    // The upper bound keeps the conversion of the size to int in range.
    if (text.size() % 4 != 0 || text.size() > (std::size_t(1) << 30))
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (written < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes. "TQ==" reports 3 written; two '=' are
    // taken off and one byte, "M", stays.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    out.resize(std::size_t(written) - padding);
    return out;
}

std::string RandomBase64(std::size_t byteCount)
{
    const std::vector<unsigned char> bytes = RandomBytes(byteCount);
    return ToBase64(bytes.data(), bytes.size());
}

std::string Sha256Hex(std::string_view text)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return ToHex(digest, sizeof digest);
}

namespace
{
std::atomic<std::uint64_t> hashCount{0};
}

std::uint64_t PasswordHashCount()
{
    return hashCount.load();
}

std::string PasswordHash(std::string_view password, std::string_view salt)
{
    ++hashCount;
    unsigned char out[32];
    // A modest count: the local server stores test accounts, not a public user base.
    constexpr int iterations = 20000;
    PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                      int(salt.size()), iterations, EVP_sha256(), int(sizeof out), out);
    // The text holds no iteration count, so changing `iterations` makes every hash stored before
    // stop matching.
    return ToHex(out, sizeof out);
}
} // namespace Zanth::BackendCrypto
