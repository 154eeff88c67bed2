/*
 * Passes text preferences straight to PlayerPrefs, stores booleans there as words, and keeps the
 * copy buffer in process memory only.
 */
#include "Foundation/Utilities/Preferences.h"

#include "Foundation/Utilities/PlatformServices.h"

namespace
{
EngineString& CopyBuffer()
{
    // Built on first use, so callers do not depend on the order of static initialisation.
    static EngineString buffer;
    return buffer;
}
}

EngineString GetStringPreference(std::string_view key) { return PlayerPrefs::GetString(key); }

void SetStringPreference(std::string_view key, std::string_view value) { PlayerPrefs::SetString(key, value); }

bool GetBoolPreference(std::string_view key, bool defaultValue)
{
    EngineString value = PlayerPrefs::GetString(key);
    // The match is exact: "Yes" or "1" falls through to defaultValue, as a missing key does.
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetBoolPreference(std::string_view key, bool value) { PlayerPrefs::SetString(key, value ? "yes" : "no"); }

EngineString GetCopyBuffer() { return CopyBuffer(); }

void SetCopyBuffer(std::string_view text) { CopyBuffer().assign(text.data(), text.size()); }
