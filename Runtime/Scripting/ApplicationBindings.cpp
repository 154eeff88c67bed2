#include "Runtime/Scripting/ApplicationBindings.h"

#include <ctime>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Utilities/PlatformServices.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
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
    static ScriptRandomState state = MakeState(uint32_t(time(nullptr)));
    return state;
}

template<class F>
void Register(const char* name, F* function)
{
    RegisterInternalCall(name, reinterpret_cast<const void*>(function));
}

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
    return ScriptingStringNewLength(value.data(), int(value.size()));
}

bool PlayerPrefs_HasKey(ScriptingStringPtr key) { return PlayerPrefs::HasKey(View(ScriptingStringToUTF8(key))); }
void PlayerPrefs_DeleteAll() { PlayerPrefs::DeleteAll(); }
void PlayerPrefs_Save() { PlayerPrefs::Sync(); }

void Debug_DrawLine(const void*, const void*, const void*, float, bool) {}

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
} // namespace

void SeedScriptRandom(uint32_t t) { State() = MakeState(t); }
ScriptRandomState GetScriptRandomState() { return State(); }
void SetScriptRandomState(const ScriptRandomState& state) { State() = state; }

uint32_t ScriptRandomNext()
{
    ScriptRandomState& r = State();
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
    return f * min + (1.0f - f) * max;
}

int32_t ScriptRandomRangeInt(int32_t min, int32_t max)
{
    if (min < max)
        return int32_t(uint32_t(min) + ScriptRandomNext() % (uint32_t(max) - uint32_t(min)));
    if (min > max)
        return int32_t(uint32_t(min) - ScriptRandomNext() % (uint32_t(min) - uint32_t(max)));
    return min;
}

void RegisterRandomBindings()
{
    Register("ZanthEngine.Random::Range", &ScriptRandomRange);
    Register("ZanthEngine.Random::RandomRangeInt", &ScriptRandomRangeInt);
}

void RegisterPlayerPrefsBindings()
{
    Register("ZanthEngine.PlayerPrefs::TrySetInt", &PlayerPrefs_TrySetInt);
    Register("ZanthEngine.PlayerPrefs::TrySetSetString", &PlayerPrefs_TrySetString);
    Register("ZanthEngine.PlayerPrefs::GetInt", &PlayerPrefs_GetInt);
    Register("ZanthEngine.PlayerPrefs::GetString", &PlayerPrefs_GetString);
    Register("ZanthEngine.PlayerPrefs::HasKey", &PlayerPrefs_HasKey);
    Register("ZanthEngine.PlayerPrefs::DeleteAll", &PlayerPrefs_DeleteAll);
    Register("ZanthEngine.PlayerPrefs::Save", &PlayerPrefs_Save);
}

void RegisterDebugBindings()
{
    Register("ZanthEngine.Debug::INTERNAL_CALL_DrawLine", &Debug_DrawLine);
    Register("ZanthEngine.Debug::Internal_Log", &Debug_InternalLog);
    Register("ZanthEngine.Debug::Internal_LogException", &Debug_InternalLogException);
}
