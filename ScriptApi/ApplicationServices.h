#pragma once

// The static application services scripts call: Random, Time, PlayerPrefs, SystemInfo, Debug and
// Application, with their enums. Nearly every member is an internal call.

#include <cstdint>

#include "Platform/ScriptRuntime/Exception.h"

namespace System
{
struct String;
}

namespace ZanthEngine
{
struct Random
{
    // Both ends possible.
    static float Range(float min, float max);
    // From min up to but excluding max; min when equal; in (max, min] when min > max.
    static int32_t Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    static int32_t RandomRangeInt(int32_t min, int32_t max);
};

// The time manager's clocks in seconds, read at the start of the current frame.
struct Time
{
    static float get_time();
    static float get_timeSinceLevelLoad();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_timeScale();
    // 0..100; other values are refused with an error and the old scale stays.
    static void set_timeScale(float value);
};

// Raised by the PlayerPrefs setters when the store refuses a value.
struct PlayerPrefsException : System::Exception
{
    void Ctor(System::String* error);
};

// Persistent key-value preferences. The getters answer the default for a missing key or a key that
// holds the other kind of value.
struct PlayerPrefs
{
    static bool TrySetInt(System::String* key, int32_t value);
    static bool TrySetSetString(System::String* key, System::String* value);
    static void SetInt(System::String* key, int32_t value);
    static void SetString(System::String* key, System::String* value);
    static int32_t GetInt(System::String* key, int32_t defaultValue);
    static int32_t GetInt(System::String* key) { return GetInt(key, 0); }
    static System::String* GetString(System::String* key, System::String* defaultValue);
    static System::String* GetString(System::String* key);
    static bool HasKey(System::String* key);
    static void DeleteAll();
    static void Save();
};
} // namespace ZanthEngine

namespace Script
{
struct Image;
}
namespace ZanthEngine
{
void RegisterApplicationServices(Script::Image* image);
}
