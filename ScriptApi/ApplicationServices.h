#pragma once

// The static application services scripts call: Random, Time, PlayerPrefs, SystemInfo, Debug and
// Application, with their enums. Nearly every member is an internal call.

#include <cstdint>

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Exception.h"

namespace System
{
struct String;
}

namespace ZanthEngine
{
struct Object;
struct Vector3;
struct Color;

enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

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

enum class RuntimePlatform : int32_t
{
    OSXEditor = 0,
    OSXPlayer = 1,
    WindowsPlayer = 2,
    OSXWebPlayer = 3,
    OSXDashboardPlayer = 4,
    WindowsWebPlayer = 5,
    WindowsEditor = 7,
    IPhonePlayer = 8,
    XBOX360 = 10,
    PS3 = 9,
    Android = 11,
    NaCl = 12,
    LinuxPlayer = 13,
    FlashPlayer = 15,
    MetroPlayerX86 = 18,
    MetroPlayerX64 = 19,
    MetroPlayerARM = 20,
    WP8Player = 21,
    BB10Player = 22,
    BlackBerryPlayer = 29,
    TizenPlayer = 23,
    PSP2 = 24,
    PS4 = 25,
    PSMPlayer = 26,
    XboxOne = 27,
    SamsungTVPlayer = 28,
};

enum class NetworkReachability : int32_t
{
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

enum class UserAuthorization : int32_t
{
    WebCam = 1,
    Microphone = 2,
};

struct AsyncOperation;

struct Application
{
    static int32_t get_loadedLevel();
    // The loaded level's name in the build's level list; empty when there is none.
    static System::String* get_loadedLevelName();
    static int32_t get_levelCount();
    // By name (index -1) or by index; null when the level is not in the build (the reason is logged).
    static AsyncOperation* LoadLevelAsync(System::String* levelName, int32_t index, bool additive,
                                          bool mustCompleteNextFrame);
    static void LoadLevel(System::String* name) { LoadLevelAsync(name, -1, false, true); }
    static bool get_isPlaying();
    static bool get_isEditor();
    static bool get_isWebPlayer();
    static RuntimePlatform get_platform();
    // Under the documents folder; the factor is clamped to 0..16.
    static void CaptureScreenshot(System::String* filename, int32_t superSize);
    static void CaptureScreenshot(System::String* filename) { CaptureScreenshot(filename, 0); }
    static System::String* get_dataPath();
    static System::String* get_persistentDataPath();
    static System::String* get_zanthVersion();
    static void OpenURL(System::String* url);
    static NetworkReachability get_internetReachability();
    static void ReplyToUserAuthorizationRequest(bool reply, bool remember);
    static void ReplyToUserAuthorizationRequest(bool reply) { ReplyToUserAuthorizationRequest(reply, false); }
    static int32_t GetUserAuthorizationRequestMode_Internal();
    static UserAuthorization GetUserAuthorizationRequestMode()
    {
        return UserAuthorization(GetUserAuthorizationRequestMode_Internal());
    }

    // (condition, stackTrace, type); combined handlers run in combination order.
    struct LogCallback : System::MulticastDelegate
    {
    };
    // The script handler of log messages: one at a time.
    static LogCallback* s_LogCallback;

    // Replaces the handler; null switches forwarding off. The threaded form accepts messages of any thread.
    static void RegisterLogCallback(LogCallback* handler);
    static void RegisterLogCallbackThreaded(LogCallback* handler);
    static void SetLogCallbackDefined(bool defined, bool threaded);
    // Entered by the engine for each forwarded message.
    static void CallLogCallback(System::String* logString, System::String* stackTrace, LogType type);
};

struct Debug
{
    // A null message logs a fixed text.
    static void Log(System::Object* message);
    static void LogError(System::Object* message);
    // These raise NullReferenceException for a null message.
    static void LogError(System::Object* message, Object* context);
    static void LogWarning(System::Object* message);
    static void LogWarning(System::Object* message, Object* context);
    static void LogException(System::Exception* exception);
    static void LogException(System::Exception* exception, Object* context);
    // level 0 log, 1 warning, other error.
    static void Internal_Log(int32_t level, System::String* msg, Object* obj);
    static void Internal_LogException(System::Exception* exception, Object* obj);
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration);
    static void INTERNAL_CALL_DrawLine(const Vector3& start, const Vector3& end, const Color& color, float duration,
                                       bool depthTest);
    static bool get_isDebugBuild();
};

enum class DeviceType : int32_t
{
    Unknown = 0,
    Handheld = 1,
    Console = 2,
    Desktop = 3,
};

struct SystemInfo
{
    // "<name> <version>" of the operating system.
    static System::String* get_operatingSystem();
    // The architecture's name, "UNKNOWN" when the system gives none.
    static System::String* get_processorType();
    static int32_t get_processorCount();
    // Physical memory in megabytes.
    static int32_t get_systemMemorySize();
    // Stable for this application on this machine.
    static System::String* get_deviceUniqueIdentifier();
    static System::String* get_deviceName();
    static System::String* get_deviceModel();
    static DeviceType get_deviceType();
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
