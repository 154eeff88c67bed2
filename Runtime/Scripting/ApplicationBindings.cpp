/*
 * Supplies the native side of the script API's random numbers, preferences, debug logging and
 * system information, and binds the functions to their managed names as internal calls. Managed
 * strings are converted to UTF-8 on the way in, and text results become new managed strings on the
 * way out. Seeding, saving, restoring and drawing random numbers share one process-wide state, so
 * they must not run on two threads at once. A managed method reaches its function here through the
 * entry that the matching Register function adds.
 */
#include "Runtime/Scripting/ApplicationBindings.h"

#include <cstdio>
#include <ctime>
#include <sys/utsname.h>
#include <unistd.h>

#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
// Spreads one seed over four words, each computed from the one before, modulo 2^32. The added 1
// keeps a zero seed from giving an all-zero state, which the generator could never leave: seed 0
// gives x = 0, y = 1, z = 1812433254.
ScriptRandomState MakeState(uint32_t t)
{
    ScriptRandomState s;
    s.x = t;
    s.y = s.x * 1812433253u + 1u;
    s.z = s.y * 1812433253u + 1u;
    s.w = s.z * 1812433253u + 1u;
    return s;
}

ScriptRandomState& State()
{
    // Created on first use and seeded from the clock in whole seconds, so scripts get varying
    // numbers without seeding. SeedScriptRandom and SetScriptRandomState overwrite this start
    // value.
    static ScriptRandomState state = MakeState(uint32_t(time(nullptr)));
    return state;
}


// The view borrows the string's bytes. The callers below pass a temporary, which lives until the
// full call expression ends; keeping the view in a variable beyond that would leave it dangling.
std::string_view View(const EngineString& s) { return std::string_view(s.data(), s.size()); }

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value)
{
    return PlayerPrefs::SetInt(View(ScriptingStringToUTF8(key)), value);
}

bool PlayerPrefs_TrySetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefs::SetString(View(ScriptingStringToUTF8(key)), View(ScriptingStringToUTF8(value)));
}

int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(View(ScriptingStringToUTF8(key)), defaultValue);
}

ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    EngineString value =
        PlayerPrefs::GetString(View(ScriptingStringToUTF8(key)), View(ScriptingStringToUTF8(defaultValue)));
    // The length goes along explicitly, so the text isn't cut at a zero byte.
    return ScriptingStringNewLength(value.data(), int(value.size()));
}

bool PlayerPrefs_HasKey(ScriptingStringPtr key) { return PlayerPrefs::HasKey(View(ScriptingStringToUTF8(key))); }
void PlayerPrefs_DeleteAll() { PlayerPrefs::DeleteAll(); }
void PlayerPrefs_Save() { PlayerPrefs::Sync(); }

void Debug_DrawLine(const Vector3f&, const Vector3f&, const ColorRGBAf&, float, bool) {}

// Level 0 is a log, 1 a warning, and any other value an error.
void Debug_InternalLog(int32_t level, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    // Script log, warning or error, each marked as logged by the managed API; the context is not resolved.
    int mode = 0x4000 | (level == 0 ? kLogModeScriptLog : level == 1 ? kLogModeScriptWarning : kLogModeScriptError);
    EngineString text = ScriptingStringToUTF8(message);
    LogMessage(text.c_str(), 0, "ApplicationBindings.cpp", 56, mode, ScriptingObjectGetInstanceID(context));
}

void Debug_InternalLogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    LogScriptingException(exception, ScriptingObjectGetInstanceID(context), "");
}

ScriptingStringPtr NewString(const EngineString& s) { return ScriptingStringNewLength(s.data(), int(s.size())); }

ScriptingStringPtr SystemInfo_GetOperatingSystem()
{
    // The shell's system name and version when a shell answers, else the kernel's.
    const char* system = ZanthSystemName();
    const char* version = ZanthSystemVersion();
    // Both parts must be present; if either is missing, the kernel's pair is used instead of a mix
    // of the two sources.
    if (system != nullptr && version != nullptr)
    {
        const EngineString text = EngineString(system) + " " + version;
        return ScriptingStringNew(text.c_str());
    }
    struct utsname name;
    if (uname(&name) != 0)
        return ScriptingStringNew("");
    // Each field's size already counts its terminator, so the buffer can't truncate. With Linux's
    // 65-byte fields it has 132 bytes for at most 64 + 1 + 64 characters and the final zero.
    char text[sizeof(name.sysname) + sizeof(name.release) + 2];
    snprintf(text, sizeof(text), "%s %s", name.sysname, name.release);
    return ScriptingStringNew(text);
}

ScriptingStringPtr SystemInfo_GetProcessorType()
{
    struct utsname name;
    // The short-circuit matters: name is uninitialised unless uname succeeded, so machine is read
    // only after that test.
    return ScriptingStringNew(uname(&name) == 0 && name.machine[0] != '\0' ? name.machine : "UNKNOWN");
}

int32_t SystemInfo_GetProcessorCount() { return GetProcessorCount(); }

int32_t SystemInfo_GetSystemMemorySize()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // Bytes shifted right by 20 give mebibytes: 4194304 pages of 4096 bytes make 16384. The
    // product is formed in 64 bits, and a failed query, which sysconf reports as -1, gives 0.
    return pages > 0 && pageSize > 0 ? int32_t((uint64_t(pages) * uint64_t(pageSize)) >> 20) : 0;
}

// One random identifier for this application on this machine, kept in the per-user Library folder so
// it stays the same across runs, and never derived from the machine's own identity.
EngineString DeviceIdentifier()
{
    // Empty means not yet determined. Every path below leaves 36 characters here, so the file is
    // consulted only on the first call in a process.
    static EngineString identifier;
    if (!identifier.empty())
        return identifier;
    EngineString library = GetSearchPathFolder(kSearchPathLibrary);
    // Without a Library folder the path stays empty, which skips both the read and the write; the
    // identifier then lasts only as long as the process.
    EngineString path = library.empty() ? library : AppendPathName(library, "DeviceIdentifier");
    EngineString stored;
    // Only the length is checked. A file with a trailing newline has 37 characters, so it is
    // passed over and replaced by a new identifier.
    if (!path.empty() && ReadStringFromFile(&stored, path) && stored.size() == 36)
        return identifier = stored;
    unsigned char bytes[16] = {};
    if (FILE* random = fopen("/dev/urandom", "rb"))
    {
        if (fread(bytes, 1, sizeof(bytes), random) != sizeof(bytes))
            ZANTH_LOG_WARNING("Could not read random bytes for the device identifier.");
        fclose(random);
    }
    // Only the marker bits are replaced and the rest stay random: 0xA7 becomes 0x47 here, and 0xFF
    // becomes 0xBF on the next line.
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // a random (version 4) identifier
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    // 32 hex digits, 4 hyphens and the terminator.
    char text[37];
    snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
             bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
             bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    identifier = text;
    if (!path.empty() && (IsDirectoryCreated(library) || CreateDirectory(library)))
        WriteBytesToFile(identifier.data(), identifier.size(), path);
    return identifier;
}

ScriptingStringPtr SystemInfo_GetDeviceUniqueIdentifier() { return NewString(DeviceIdentifier()); }

ScriptingStringPtr SystemInfo_GetDeviceName()
{
    char host[256] = {};
    // gethostname need not terminate a name it has to cut. The zeroed buffer and the size reduced
    // by one make sure that a zero follows.
    if (gethostname(host, sizeof(host) - 1) != 0)
        host[0] = '\0';
    return ScriptingStringNew(host);
}

ScriptingStringPtr SystemInfo_GetDeviceModel()
{
    EngineString model;
    // The kernel ends this text with a newline, and trailing spaces are trimmed as well, so a
    // blank name counts as empty and falls through to the machine type below.
    if (ReadStringFromFile(&model, "/sys/devices/virtual/dmi/id/product_name"))
        while (!model.empty() && (model.back() == '\n' || model.back() == ' '))
            model.pop_back();
    if (model.empty())
    {
        struct utsname name;
        model = uname(&name) == 0 ? name.machine : "";
    }
    return NewString(model);
}

int32_t SystemInfo_GetDeviceType() { return 1; }
} // namespace

void SeedScriptRandom(uint32_t t) { State() = MakeState(t); }
// Returns a copy, so later draws don't alter it. Handing it to SetScriptRandomState makes the same
// sequence start again from that point.
ScriptRandomState GetScriptRandomState() { return State(); }
void SetScriptRandomState(const ScriptRandomState& state) { State() = state; }

// An xorshift step over 128 bits of state: the words move down by one and the new w is also the
// result. An all-zero state would yield 0 forever, so none may be passed to SetScriptRandomState.
uint32_t ScriptRandomNext()
{
    ScriptRandomState& r = State();
    // With x = 1 and the other words 0, this gives 1 ^ 2048 = 2049, the next line makes it 2049 ^
    // 8 = 2057, and 2057 is returned.
    uint32_t s = r.x ^ (r.x << 11);
    s ^= s >> 8;
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = s ^ r.w ^ (r.w >> 19);
    return r.w;
}

float ScriptRandomRange(float min, float max)
{
    // The float just above 1/8388607: f covers 0..1 with both ends.
    float f = float(ScriptRandomNext() & 0x7FFFFFu) * 1.1920930e-7f;
    // The fraction weighs min and not max, so a draw of 0 returns max and the highest one returns
    // min. For the range 0 to 10, f = 0.25 gives 7.5. Swapping the terms would change every seeded
    // sequence.
    return f * min + (1.0f - f) * max;
}

// The first bound can be returned, the second can't: (2, 5) gives 2 to 4, and the reversed (5, 2)
// counts down through 5, 4 and 3. Equal bounds return at once, which avoids a modulo by zero and
// leaves the random state where it was.
int32_t ScriptRandomRangeInt(int32_t min, int32_t max)
{
    // Unsigned arithmetic holds spans beyond the signed range: from -2000000000 to 2000000000 the
    // span is 4000000000, which would overflow int32_t.
    if (min < max)
        return int32_t(uint32_t(min) + ScriptRandomNext() % (uint32_t(max) - uint32_t(min)));
    if (min > max)
        return int32_t(uint32_t(min) - ScriptRandomNext() % (uint32_t(min) - uint32_t(max)));
    return min;
}

// Binds only the two range draws; seeding and the state functions are plain C++ entry points for
// other native code.
void RegisterRandomBindings()
{
    RegisterInternalCall("ZanthEngine.Random::Range", &ScriptRandomRange);
    RegisterInternalCall("ZanthEngine.Random::RandomRangeInt", &ScriptRandomRangeInt);
}

void RegisterPlayerPrefsBindings()
{
    RegisterInternalCall("ZanthEngine.PlayerPrefs::TrySetInt", &PlayerPrefs_TrySetInt);
    RegisterInternalCall("ZanthEngine.PlayerPrefs::TrySetSetString", &PlayerPrefs_TrySetString);
    RegisterInternalCall("ZanthEngine.PlayerPrefs::GetInt", &PlayerPrefs_GetInt);
    RegisterInternalCall("ZanthEngine.PlayerPrefs::GetString", &PlayerPrefs_GetString);
    RegisterInternalCall("ZanthEngine.PlayerPrefs::HasKey", &PlayerPrefs_HasKey);
    RegisterInternalCall("ZanthEngine.PlayerPrefs::DeleteAll", &PlayerPrefs_DeleteAll);
    RegisterInternalCall("ZanthEngine.PlayerPrefs::Save", &PlayerPrefs_Save);
}

void RegisterDebugBindings()
{
    RegisterInternalCall("ZanthEngine.Debug::INTERNAL_CALL_DrawLine", &Debug_DrawLine);
    RegisterInternalCall("ZanthEngine.Debug::Internal_Log", &Debug_InternalLog);
    RegisterInternalCall("ZanthEngine.Debug::Internal_LogException", &Debug_InternalLogException);
}

// The managed side exposes these values as properties, so the bound names are those of the getter
// methods, with the get_ prefix.
void RegisterSystemInfoBindings()
{
    RegisterInternalCall("ZanthEngine.SystemInfo::get_operatingSystem", &SystemInfo_GetOperatingSystem);
    RegisterInternalCall("ZanthEngine.SystemInfo::get_processorType", &SystemInfo_GetProcessorType);
    RegisterInternalCall("ZanthEngine.SystemInfo::get_processorCount", &SystemInfo_GetProcessorCount);
    RegisterInternalCall("ZanthEngine.SystemInfo::get_systemMemorySize", &SystemInfo_GetSystemMemorySize);
    RegisterInternalCall("ZanthEngine.SystemInfo::get_deviceUniqueIdentifier", &SystemInfo_GetDeviceUniqueIdentifier);
    RegisterInternalCall("ZanthEngine.SystemInfo::get_deviceName", &SystemInfo_GetDeviceName);
    RegisterInternalCall("ZanthEngine.SystemInfo::get_deviceModel", &SystemInfo_GetDeviceModel);
    RegisterInternalCall("ZanthEngine.SystemInfo::get_deviceType", &SystemInfo_GetDeviceType);
}
