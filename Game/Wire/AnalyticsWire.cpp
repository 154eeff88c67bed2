#include "Game/Wire/AnalyticsWire.h"

#include <openssl/evp.h>

namespace ZanthEngine::Analytics
{
std::string Md5Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i)
    {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    if (out.size() < 32)
        out.insert(0, 32 - out.size(), '0');
    return out;
}
} // namespace ZanthEngine::Analytics
