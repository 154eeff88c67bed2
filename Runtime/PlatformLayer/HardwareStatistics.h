#pragma once

// The once-per-installation report of the device's hardware and software to the statistics endpoint:
// a form-encoded POST of 18 fields, sent at graphics start-up unless the session is not interactive,
// the player settings turn it off, or "StatsDone" says it was attempted already ("StatsDone" is stored
// before the request goes out, so a failed report is not retried). The device identifier never leaves
// the machine: the report carries a salted hash of it, and goes only over TLS (a plain-HTTP endpoint is
// accepted on the loopback host alone, for tests).

#include <cstdint>
#include <string>
#include <string_view>

class WWW;

struct HardwareStatisticsValues
{
    std::string os, cpu, gfxName, gfxVendor, gfxVersion, gfxDriver;
    int cpuCount = 0;
    int ramMB = 0;
    int vramMB = 0;
    unsigned screenWidth = 0, screenHeight = 0;
    int platform = 0;
    uint32_t flags = 0;
    std::string vendorId, appId, model, zanth, build;
};

// Form escaping: a blank becomes "+"; bytes outside 0x20-0x7E and @&;:<>=?"'/\!#%+ become "%xx" (lower case).
std::string EscapeFormValue(std::string_view text);
// The version text without the driver text and the blank before it, when the driver text occurs at
// position 2 or later.
std::string ShortenGfxVersion(const std::string& version, const std::string& driver);
// MD5 of the bytes as 32 lower-case hex digits.
std::string MD5Hex(std::string_view bytes);
// Capability bits: 6, 7, 11 and 30 always; 24 depth textures; 25 shadow-comparison samplers.
uint32_t HardwareStatisticsFlags(bool depthTextures, bool shadowSamplers);

// The body, fields in order, every value escaped; uuid is the salted hash of the vendor identifier.
std::string BuildHardwareStatisticsBody(const HardwareStatisticsValues& values);
// The values of this machine and player.
HardwareStatisticsValues GatherHardwareStatistics();

// The endpoint (a setting; "https://" required, "http://" only for 127.0.0.1 and localhost).
void SetHardwareStatisticsEndpoint(const char* url);
const std::string& GetHardwareStatisticsEndpoint();

// Sends the report when its conditions hold, keeping the download in the holder.
void SendHardwareStatistics(WWW*& holder);
void ReleaseHardwareStatisticsDownload(WWW*& holder);
