/*
 * Maps a hardware model name to a generation code, and that code to a screen density and a
 * rendering size, with plain lookup functions. DeviceIdentity caches on top of them in a chain:
 * DPI asks Generation, which asks Model. SetModel clears both derived values, so the next question
 * works them out again from the new name.
 */
#include "Classes/DeviceIdentity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/utsname.h>

namespace
{
bool IsModel(const char* model, const char* name)
{
    return std::strcmp(model, name) == 0;
}

// The number after the prefix when the model begins with it, -1 otherwise.
int NumberAfter(const char* model, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    // atoi stops at the first character that is no digit, so "iPad4,7" after the prefix "iPad4,"
    // gives 7.
    return std::strncmp(model, prefix, length) == 0 ? std::atoi(model + length) : -1;
}

bool BeginsWith(const char* model, const char* prefix)
{
    return std::strncmp(model, prefix, std::strlen(prefix)) == 0;
}
} // namespace

int DeviceGenerationForModel(const char* model)
{
    if (model == nullptr)
        return 0;
    int n = 0;
    if (IsModel(model, "iPhone2,1"))
        return 3;
    if (BeginsWith(model, "iPhone3,"))
        return 8;
    if (BeginsWith(model, "iPhone4,"))
        return 11;
    // One family, two generations: "iPhone5,2" gives 13 and "iPhone5,3" gives 17.
    if ((n = NumberAfter(model, "iPhone5,")) >= 0)
        return n < 3 ? 13 : 17;
    if (BeginsWith(model, "iPhone6,"))
        return 18;
    if (BeginsWith(model, "iPhone7,2"))
        return 21;
    if (BeginsWith(model, "iPhone7,1"))
        return 22;
    if (IsModel(model, "iPod1,1"))
        return 4;
    if (IsModel(model, "iPod2,1"))
        return 5;
    if (IsModel(model, "iPod3,1"))
        return 6;
    if (IsModel(model, "iPod4,1"))
        return 9;
    if (BeginsWith(model, "iPod5,"))
        return 14;
    if (IsModel(model, "iPad1,1"))
        return 7;
    if ((n = NumberAfter(model, "iPad2,")) >= 0)
        return n < 5 ? 10 : 15;
    if ((n = NumberAfter(model, "iPad3,")) >= 0)
        return n < 4 ? 12 : 16;
    if ((n = NumberAfter(model, "iPad4,")) >= 0)
        return n < 4 ? 19 : n <= 6 ? 20 : 23;
    // The -1 of another prefix is below 3 too, so one test covers family and number; "iPad5,1"
    // falls through to 10002.
    if (NumberAfter(model, "iPad5,") >= 3)
        return 24;
    // These broad prefixes have to come last, or they would swallow the exact models above.
    if (BeginsWith(model, "iPhone"))
        return 10001;
    if (BeginsWith(model, "iPad"))
        return 10002;
    if (BeginsWith(model, "iPod"))
        return 10003;
    return 0;
}

float DeviceDPIForGeneration(int generation)
{
    switch (generation)
    {
    case 1: case 2: case 3: case 4: case 5: case 6: case 15: return 163.0f;
    case 7: case 10: return 132.0f;
    case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 10001: case 10003:
        return 326.0f;
    case 12: case 16: case 19: case 24: case 10002: return 264.0f;
    case 22: return 401.0f;
    default: return -1.0f;
    }
}

// Settings 5 to 7 give fixed sizes and ignore the screen; the others scale the screen and cut off
// the fraction. Setting 3 on a 1024 x 768 screen gives 512 x 384 for generation 7, but 768 x 576
// for generation 10.
void TargetResolutionForDevice(int setting, int generation, int screenWidth, int screenHeight, int& width, int& height)
{
    float scale = 1.0f;
    switch (setting)
    {
    case 3: scale = generation == 8 ? 0.6f : generation == 7 ? 0.5f : 0.75f; break;
    case 4: scale = generation == 8 ? 0.8f : generation == 7 ? 0.75f : 1.0f; break;
    case 5: width = 320, height = 480; return;
    case 6: width = 640, height = 960; return;
    case 7: width = 768, height = 1024; return;
    default: break;
    }
    width = int(scale * float(screenWidth));
    height = int(scale * float(screenHeight));
}

const char* DeviceIdentity::Model()
{
    if (!m_ModelRead)
    {
        m_ModelRead = true;
        const char* model = std::getenv("ZANTH_DEVICE_MODEL");
        SetModel(model != nullptr ? model : "");
    }
    return m_Model;
}

void DeviceIdentity::SetModel(const char* model)
{
    m_ModelRead = true;
    // A longer name is cut to the 63 characters that fit before the terminator.
    std::snprintf(m_Model, sizeof(m_Model), "%s", model != nullptr ? model : "");
    m_Generation = 0;
    m_DPI = -1.0f;
}

int DeviceIdentity::Generation()
{
    // An unknown model is looked at again on every call.
    if (m_Generation == 0)
        m_Generation = DeviceGenerationForModel(Model());
    return m_Generation;
}

float DeviceIdentity::DPI()
{
    // An unknown generation leaves -1 here, so the lookup is repeated on the next call.
    if (m_DPI < 0.0f)
        m_DPI = DeviceDPIForGeneration(Generation());
    return m_DPI;
}

const char* DeviceIdentity::SystemName()
{
    if (m_SystemName[0] == '\0')
    {
        struct utsname name;
        std::snprintf(m_SystemName, sizeof(m_SystemName), "%s", uname(&name) == 0 ? name.sysname : "Linux");
    }
    return m_SystemName;
}

const char* DeviceIdentity::SystemVersion()
{
    // Read from the environment on each call, not cached; an empty variable counts as unset.
    const char* version = std::getenv("ZANTH_SYSTEM_VERSION");
    return version != nullptr && version[0] != '\0' ? version : "8.2";
}

const char* DeviceIdentity::DeviceName()
{
    if (m_DeviceName[0] == '\0')
    {
        struct utsname name;
        std::snprintf(m_DeviceName, sizeof(m_DeviceName), "%s", uname(&name) == 0 ? name.nodename : "");
    }
    return m_DeviceName;
}
