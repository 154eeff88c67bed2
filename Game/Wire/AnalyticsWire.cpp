/*
 * Computes the texts that sign an upload, using OpenSSL. Md5Hex's digest goes into
 * UploadSignature's message, and UploadKey's hexadecimal text, not the raw hash, is its key. A
 * failed hash or HMAC comes back as an empty string.
 */
#include "Game/Wire/AnalyticsWire.h"

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace ZanthEngine::Analytics
{
namespace
{
std::string HexDigest(std::string_view bytes, const EVP_MD* type)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, type, nullptr) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i)
    {
        // High four bits first, so the byte 0x3f becomes "3f".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}
} // namespace

std::string Md5Hex(std::string_view bytes)
{
    std::string out = HexDigest(bytes, EVP_md5());
    if (!out.empty() && out.size() < 32)
        out.insert(0, 32 - out.size(), '0');
    return out;
}

std::string UploadKey(std::string_view sessionToken) { return HexDigest(sessionToken, EVP_sha256()); }

std::string UploadSignature(std::string_view key, std::string_view time, std::string_view digest)
{
    const std::string message = std::string(time) + "\n" + std::string(digest);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
             message.size(), mac, &length) == nullptr)
        return std::string();
    // Base64 writes four characters for each three bytes begun: a 32-byte MAC needs 4 * ((32 + 2)
    // / 3) = 44. EncodeBlock's closing zero falls on the string's own terminator.
    std::string out(4 * ((length + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), mac, int(length));
    out.resize(std::size_t(std::max(written, 0)));
    return out;
}
} // namespace ZanthEngine::Analytics
