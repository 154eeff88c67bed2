/*
 * Answers the analytics client's questions about the application and device by forwarding them to
 * the engine's static services, and makes its random numbers, identifiers and web requests. Script
 * strings become UTF-8 on the way out, and platform numbers become names through one switch.
 * NativePlatformWrapper replaces the installation values that the base leaves absent or false with
 * calls to native entries, whose text buffers are freed here. The one state kept between calls is
 * the random engine.
 */
#include "ScriptApi/Analytics/PlatformWrapper.h"

#include <cstdlib>

#include "Game/Wire/AnalyticsWire.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Analytics/CloudNative.h"
#include "ScriptApi/ApplicationServices.h"

namespace ZanthEngine::Analytics
{
namespace
{
// Takes ownership of the buffer: the text is copied before free, so the pointer is dead once this
// returns. Null gives nullopt, while an empty text stays a present, empty string.
std::optional<std::string> TakeNativeText(char* text)
{
    if (text == nullptr)
        return std::nullopt;
    std::string copy(text);
    std::free(text);
    return copy;
}

// A null script string and an empty one both come out as "", so callers of the getters below
// cannot tell them apart.
std::string Utf8(System::String* text) { return text != nullptr ? std::string(Script::ToUTF8(text).c_str()) : std::string(); }
} // namespace

std::string RuntimePlatformName(int32_t platform)
{
    switch (RuntimePlatform(platform))
    {
// One token supplies both the case label and the returned text, so the two cannot drift apart. Two
// enumerators of equal value cannot both be listed, since duplicate case labels do not compile.
#define ZANTH_PLATFORM_NAME(name)                                                                                      \
    case RuntimePlatform::name:                                                                                        \
        return #name;
        ZANTH_PLATFORM_NAME(OSXEditor)
        ZANTH_PLATFORM_NAME(OSXPlayer)
        ZANTH_PLATFORM_NAME(WindowsPlayer)
        ZANTH_PLATFORM_NAME(OSXWebPlayer)
        ZANTH_PLATFORM_NAME(OSXDashboardPlayer)
        ZANTH_PLATFORM_NAME(WindowsWebPlayer)
        ZANTH_PLATFORM_NAME(WindowsEditor)
        ZANTH_PLATFORM_NAME(IPhonePlayer)
        ZANTH_PLATFORM_NAME(XBOX360)
        ZANTH_PLATFORM_NAME(PS3)
        ZANTH_PLATFORM_NAME(Android)
        ZANTH_PLATFORM_NAME(NaCl)
        ZANTH_PLATFORM_NAME(LinuxPlayer)
        ZANTH_PLATFORM_NAME(FlashPlayer)
        ZANTH_PLATFORM_NAME(MetroPlayerX86)
        ZANTH_PLATFORM_NAME(MetroPlayerX64)
        ZANTH_PLATFORM_NAME(MetroPlayerARM)
        ZANTH_PLATFORM_NAME(WP8Player)
        ZANTH_PLATFORM_NAME(BB10Player)
        ZANTH_PLATFORM_NAME(BlackBerryPlayer)
        ZANTH_PLATFORM_NAME(TizenPlayer)
        ZANTH_PLATFORM_NAME(PSP2)
        ZANTH_PLATFORM_NAME(PS4)
        ZANTH_PLATFORM_NAME(PSMPlayer)
        ZANTH_PLATFORM_NAME(XboxOne)
        ZANTH_PLATFORM_NAME(SamsungTVPlayer)
#undef ZANTH_PLATFORM_NAME
    }
    // Reached by a value with no case above, so the result is never empty: such a platform is
    // reported by its decimal digits.
    return std::to_string(platform);
}

bool BasePlatformWrapper::get_isNetworkReachable()
{
    return Application::get_internetReachability() != NetworkReachability::NotReachable;
}
bool BasePlatformWrapper::get_isWebPlayer() { return Application::get_isWebPlayer(); }
bool BasePlatformWrapper::get_isAndroidPlayer() { return Application::get_platform() == RuntimePlatform::Android; }
bool BasePlatformWrapper::get_isIPhonePlayer() { return Application::get_platform() == RuntimePlatform::IPhonePlayer; }
bool BasePlatformWrapper::get_isEditor() { return Application::get_isEditor(); }
int32_t BasePlatformWrapper::get_levelCount() { return Application::get_levelCount(); }
int32_t BasePlatformWrapper::get_loadedLevel() { return Application::get_loadedLevel(); }
std::string BasePlatformWrapper::get_loadedLevelName() { return Utf8(Application::get_loadedLevelName()); }
std::string BasePlatformWrapper::get_persistentDataPath() { return Utf8(Application::get_persistentDataPath()); }
std::string BasePlatformWrapper::get_platformName() { return RuntimePlatformName(int32_t(Application::get_platform())); }
std::string BasePlatformWrapper::get_zanthVersion() { return Utf8(Application::get_zanthVersion()); }
bool BasePlatformWrapper::get_isDebugBuild() { return Debug::get_isDebugBuild(); }
std::optional<std::string> BasePlatformWrapper::GetBundleSetting(const std::string& key)
{
    return GetApplicationBundle().GetSetting(key);
}
std::string BasePlatformWrapper::get_deviceModel() { return Utf8(SystemInfo::get_deviceModel()); }
std::string BasePlatformWrapper::get_deviceUniqueIdentifier() { return Utf8(SystemInfo::get_deviceUniqueIdentifier()); }
std::string BasePlatformWrapper::get_operatingSystem() { return Utf8(SystemInfo::get_operatingSystem()); }
std::string BasePlatformWrapper::get_processorType() { return Utf8(SystemInfo::get_processorType()); }
int32_t BasePlatformWrapper::get_systemMemorySize() { return SystemInfo::get_systemMemorySize(); }

std::unique_ptr<IWWW> BasePlatformWrapper::newWWW(const std::string& url, const std::optional<std::string>& body,
                                                 const HeaderList& headers)
{
    return std::make_unique<ZanthWWW>(url, body, headers);
}

BasePlatformWrapper::BasePlatformWrapper() : m_Random(std::random_device{}()) {}

int64_t BasePlatformWrapper::GetLongRandom()
{
    // Clearing bit 63 rules out a negative result: all 64 bits set becomes 9223372036854775807,
    // and zero stays possible. Each draw advances m_Random without a lock, so calls on one wrapper
    // must not overlap between threads.
    uint64_t bits = m_Random();
    return int64_t(bits & ~(uint64_t(1) << 63));
}

std::string BasePlatformWrapper::NewGuid()
{
    // The bytes come from random_device, not m_Random, so making an identifier leaves the
    // GetLongRandom sequence where it was.
    std::random_device device;
    std::uniform_int_distribution<unsigned> byte(0, 255);
    unsigned char bytes[16];
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(byte(device));
    // The low four bits stay random and the high four are fixed: 0xA7 becomes 0x47, so the third
    // group starts with 4.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    // The top two bits are fixed at 10: 0xFF becomes 0xBF, so the fourth group starts with 8, 9, a
    // or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // variant
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i)
    {
        // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xF];
    }
    return out;
}

// The namespace must be spelled out: inside the class the bare name finds this member, which would
// then call itself without end.
std::string BasePlatformWrapper::Md5Hex(std::string_view text) { return Analytics::Md5Hex(text); }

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
