#include "ScriptApi/Analytics/PlatformWrapper.h"

#include <cstdlib>

#include <openssl/evp.h>

#include "ScriptApi/Analytics/CloudNative.h"

namespace ZanthEngine::Analytics
{
namespace
{
std::optional<std::string> TakeNativeText(char* text)
{
    if (text == nullptr)
        return std::nullopt;
    std::string copy(text);
    std::free(text);
    return copy;
}
} // namespace

BasePlatformWrapper::BasePlatformWrapper() : m_Random(std::random_device{}()) {}

int64_t BasePlatformWrapper::GetLongRandom()
{
    uint64_t bits = m_Random();
    return int64_t(bits & ~(uint64_t(1) << 63));
}

std::string BasePlatformWrapper::NewGuid()
{
    std::random_device device;
    std::uniform_int_distribution<unsigned> byte(0, 255);
    unsigned char bytes[16];
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(byte(device));
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // variant
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xF];
    }
    return out;
}

std::string BasePlatformWrapper::Md5Hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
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

// A failed native call has no text to fall back on here but its absence: the reports leave it out.
std::optional<std::string> NativePlatformWrapper::get_appVersion()
{
    return TakeNativeText(ZanthEngine_Cloud_GetAppVersion());
}
std::optional<std::string> NativePlatformWrapper::get_appBundleIdentifier()
{
    return TakeNativeText(ZanthEngine_Cloud_GetBundleIdentifier());
}
std::optional<std::string> NativePlatformWrapper::get_appInstallMode()
{
    return TakeNativeText(ZanthEngine_Cloud_GetAppInstallMode());
}
bool NativePlatformWrapper::get_isRootedOrJailbroken() { return ZanthEngine_Cloud_IsJailbroken() != 0; }
} // namespace ZanthEngine::Analytics
