/*
 * Reports the machine's hardware to a statistics endpoint as one form-encoded POST.
 * SendHardwareStatistics drives it: it checks the session, the player settings and a stored mark,
 * sets the mark, checks the endpoint, and only then gathers the values, builds the body and starts
 * the download. The caller owns the holder with that download and gives it up through
 * ReleaseHardwareStatisticsDownload. The endpoint is the one piece of state kept here, shared by
 * its setter, its getter and the send.
 */
#include "Runtime/PlatformLayer/HardwareStatistics.h"

#include <cstdio>
#include <cstring>
#include <sys/utsname.h>

#include <openssl/evp.h>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Utilities/CommandLine.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/PlatformLayer/ScreenSize.h"
#include "Runtime/PlatformLayer/WWW.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/RuntimePlatform.h"

namespace
{
// The salt of the hashes (a setting of the engine's own; 28 printable characters).
const char kStatisticsSalt[] = "zK4#vQ9!pL2@xW7$mN5%tR8&cY3*";
// sizeof counts the terminating zero too, hence 29; the hashes take in only the 28 characters
// before it.
static_assert(sizeof(kStatisticsSalt) == 29, "the salt is 28 characters");

std::string& Endpoint()
{
    static std::string endpoint = "https://stats.zanth-engine.invalid/HWStats.cgi";
    return endpoint;
}

// Takes any https address, and plain http for the loopback hosts. The loopback prefixes end in ':'
// or '/', so a longer host name such as localhost.example does not match them. The comparison is
// case-sensitive.
bool IsAllowedEndpoint(const std::string& url)
{
    if (url.rfind("https://", 0) == 0)
        return true;
    for (const char* loopback : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/"})
        if (url.rfind(loopback, 0) == 0)
            return true;
    return false;
}

// Building a std::string from a null pointer is undefined, so optional platform texts pass through
// here.
std::string Text(const char* text) { return text != nullptr ? text : ""; }
} // namespace

// Form encoding by bytes: "a b&c" becomes "a+b%26c", and a two-byte UTF-8 character becomes two
// %xx groups.
std::string EscapeFormValue(std::string_view text)
{
    static const char kSpecial[] = "@&;:<>=?\"'/\\!#%+";
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        // Where char is signed, bytes from 0x80 up are negative and would index kHex out of range;
        // the unsigned copy prevents that.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            out += '+';
        else if (byte < 0x20 || byte > 0x7E || std::strchr(kSpecial, c) != nullptr)
        {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
        else
            out += c;
    }
    return out;
}

// Cuts the driver's text and the one character before it out of the version: "3.2 build7" with
// driver "build7" finds it at 4, keeps the first 3 characters and gives "3.2". Text after the
// driver stays.
std::string ShortenGfxVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    // At position 0, at - 1 would wrap around, and at 1 nothing would remain in front of the
    // driver; both keep the version whole.
    if (at == std::string::npos || at < 2)
        return version;
    return version.substr(0, at - 1) + version.substr(at + driver.size());
}

// Gives 32 lowercase hex digits for the 16 bytes of an MD5 digest, high half of each byte first.
std::string MD5Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i)
    {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// Four bits are set on every machine, 1073744064 together; with both capabilities present the
// result is 1124075712.
uint32_t HardwareStatisticsFlags(bool depthTextures, bool shadowSamplers)
{
    uint32_t flags = (1u << 6) | (1u << 7) | (1u << 11) | (1u << 30);
    if (depthTextures)
        flags |= 1u << 24;
    if (shadowSamplers)
        flags |= 1u << 25;
    return flags;
}

std::string BuildHardwareStatisticsBody(const HardwareStatisticsValues& v)
{
    // The parts are joined without separators, so their order is part of the result: moving or
    // adding one changes the hash for every machine. gfxDriver is left out, and the version
    // normally has it cut away, so a driver update alone need not change the hash.
    const std::string hash = MD5Hex(std::string(kStatisticsSalt) + v.vendorId + v.os + v.cpu + v.gfxName + v.gfxVendor +
                                    v.gfxVersion);
    // The identifier itself stays here: only its salted hash is reported.
    const std::string uuid = v.vendorId.empty() ? std::string() : MD5Hex(std::string(kStatisticsSalt) + v.vendorId);
    // Two 10-digit numbers, the " x " and the terminator need 24 characters, so 32 hold any pair.
    char screen[32];
    std::snprintf(screen, sizeof(screen), "%u x %u", v.screenWidth, v.screenHeight);
    const std::pair<const char*, std::string> fields[] = {
        {"os", v.os},
        {"cpu", v.cpu},
        {"gfxname", v.gfxName},
        {"gfxvendor", v.gfxVendor},
        {"gfxversion", v.gfxVersion},
        {"gfxdriver", v.gfxDriver},
        {"cpucount", std::to_string(v.cpuCount)},
        {"ram", std::to_string(v.ramMB)},
        {"vram", std::to_string(v.vramMB)},
        {"screen", screen},
        {"platform", std::to_string(v.platform)},
        {"flags", std::to_string(v.flags)},
        {"hash", hash},
        {"appId", v.appId},
        {"uuid", uuid},
        {"model", v.model},
        {"zanth", v.zanth},
        {"build", v.build},
    };
    std::string body;
    // Only values are escaped, so the keys above must be free of special characters. An '&' or '='
    // inside a value is escaped and cannot be taken for a separator.
    for (const auto& [key, value] : fields)
    {
        if (!body.empty())
            body += '&';
        body += key;
        body += '=';
        body += EscapeFormValue(value);
    }
    return body;
}

HardwareStatisticsValues GatherHardwareStatistics()
{
    HardwareStatisticsValues v;
    // Zeroed first, so that if uname fails the texts are empty and the cpu reads "UNKNOWN".
    utsname machine{};
    uname(&machine);
    // The platform's own name and version win; the kernel's are the fallback, each chosen
    // separately.
    const std::string systemName = ZanthSystemName() != nullptr ? ZanthSystemName() : machine.sysname;
    const std::string systemVersion = ZanthSystemVersion() != nullptr ? ZanthSystemVersion() : machine.release;
    v.os = systemName + " " + systemVersion;
    v.cpu = machine.machine[0] != 0 ? machine.machine : "UNKNOWN";
    v.gfxName = gGraphicsCaps.rendererString.c_str();
    v.gfxVendor = gGraphicsCaps.vendorString.c_str();
    v.gfxDriver = gGraphicsCaps.driverVersionString.c_str();
    // Needs gfxDriver, so it must come after the line that sets it.
    v.gfxVersion = ShortenGfxVersion(gGraphicsCaps.versionString.c_str(), v.gfxDriver);
    v.cpuCount = GetProcessorCount();
    v.ramMB = GetPhysicalMemoryMB();
    v.vramMB = int(gGraphicsCaps.videoMemoryMB);
    const ScreenPixelSize screen = GetScreenPixelSize();
    v.screenWidth = unsigned(screen.width);
    v.screenHeight = unsigned(screen.height);
    v.platform = GetRuntimePlatform();
    v.flags = HardwareStatisticsFlags(gGraphicsCaps.hasNativeDepthTexture, gGraphicsCaps.hasNativeShadowMap);
    v.vendorId = Text(ZanthVendorIdentifier());
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        v.appId = settings->iPhoneBundleIdentifier.c_str();
    v.model = Text(ZanthDeviceModel());
    v.zanth = kZanthVersionText;
    BuildSettings* build = GetBuildSettingsPtr();
    v.build = build != nullptr ? build->m_Version.c_str() : "0.0.0";
    return v;
}

void SetHardwareStatisticsEndpoint(const char* url) { Endpoint() = url != nullptr ? url : ""; }

const std::string& GetHardwareStatisticsEndpoint() { return Endpoint(); }

void SendHardwareStatistics(WWW*& holder)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!IsInteractiveSession() || settings == nullptr || !settings->enableHWStatistics)
        return;
    if (std::string(PlayerPrefs::GetString("StatsDone", "").c_str()) == "yes")
        return;
    // Set before the endpoint check and the request, so a refused address or a failed download
    // also uses up the one attempt.
    PlayerPrefs::SetString("StatsDone", "yes");
    if (!IsAllowedEndpoint(Endpoint()))
    {
        ZANTH_LOG_ERROR("The statistics endpoint '%s' is not a TLS address; nothing was sent.", Endpoint().c_str());
        return;
    }
    const std::string body = BuildHardwareStatisticsBody(GatherHardwareStatistics());
    const WWW::Headers headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // An earlier download must be released before the pointer is overwritten, or its reference
    // would be lost.
    ReleaseHardwareStatisticsDownload(holder);
    holder = WWW::Create(Endpoint().c_str(), body.data(), int(body.size()), headers);
}

void ReleaseHardwareStatisticsDownload(WWW*& holder)
{
    if (holder != nullptr)
        holder->Release();
    // Clearing the caller's pointer makes a second call do nothing.
    holder = nullptr;
}
