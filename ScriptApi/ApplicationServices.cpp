#include "ScriptApi/ApplicationServices.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/Vectors.h"
#include "ScriptApi/YieldInstructions.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"

namespace ZanthEngine
{
float Random::Range(float min, float max)
{
    ZANTH_INTERNAL_CALL(float (*)(float, float), "ZanthEngine.Random::Range", min, max);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(int32_t, int32_t), "ZanthEngine.Random::RandomRangeInt", min, max);
}

ZANTH_MANAGED_CLASS_NAME(Time, "ZanthEngine.Time");
ZANTH_STATIC_NATIVE_BY_NAME(Time, get_time, ());
ZANTH_STATIC_NATIVE_BY_NAME(Time, get_timeSinceLevelLoad, ());
ZANTH_STATIC_NATIVE_BY_NAME(Time, get_deltaTime, ());
ZANTH_STATIC_NATIVE_BY_NAME(Time, get_unscaledTime, ());
ZANTH_STATIC_NATIVE_BY_NAME(Time, get_unscaledDeltaTime, ());
ZANTH_STATIC_NATIVE_BY_NAME(Time, get_timeScale, ());
ZANTH_STATIC_NATIVE_BY_NAME(Time, set_timeScale, (float));

void PlayerPrefsException::Ctor(System::String* error)
{
    m_Message = error;
}

bool PlayerPrefs::TrySetInt(System::String* key, int32_t value)
{
    ZANTH_INTERNAL_CALL(bool (*)(System::String*, int32_t), "ZanthEngine.PlayerPrefs::TrySetInt", key, value);
}

bool PlayerPrefs::TrySetSetString(System::String* key, System::String* value)
{
    ZANTH_INTERNAL_CALL(bool (*)(System::String*, System::String*), "ZanthEngine.PlayerPrefs::TrySetSetString", key, value);
}

namespace
{
[[noreturn]] void ThrowStoreRefused()
{
    Script::ThrowNew<PlayerPrefsException>("Could not store preference value");
}
} // namespace

void PlayerPrefs::SetInt(System::String* key, int32_t value)
{
    if (!TrySetInt(key, value))
        ThrowStoreRefused();
}

void PlayerPrefs::SetString(System::String* key, System::String* value)
{
    if (!TrySetSetString(key, value))
        ThrowStoreRefused();
}

int32_t PlayerPrefs::GetInt(System::String* key, int32_t defaultValue)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(System::String*, int32_t), "ZanthEngine.PlayerPrefs::GetInt", key, defaultValue);
}

System::String* PlayerPrefs::GetString(System::String* key, System::String* defaultValue)
{
    ZANTH_INTERNAL_CALL(System::String* (*)(System::String*, System::String*), "ZanthEngine.PlayerPrefs::GetString", key,
                        defaultValue);
}

System::String* PlayerPrefs::GetString(System::String* key)
{
    return GetString(key, Script::EmptyString());
}

bool PlayerPrefs::HasKey(System::String* key)
{
    ZANTH_INTERNAL_CALL(bool (*)(System::String*), "ZanthEngine.PlayerPrefs::HasKey", key);
}

void PlayerPrefs::DeleteAll() { ZANTH_INTERNAL_CALL(void (*)(), "ZanthEngine.PlayerPrefs::DeleteAll"); }
void PlayerPrefs::Save() { ZANTH_INTERNAL_CALL(void (*)(), "ZanthEngine.PlayerPrefs::Save"); }

Application::LogCallback* Application::s_LogCallback = nullptr;

ZANTH_MANAGED_CLASS_NAME(Application, "ZanthEngine.Application");
ZANTH_STATIC_NATIVE_BY_NAME(Application, get_loadedLevel, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, get_loadedLevelName, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, get_levelCount, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, get_isPlaying, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, get_isEditor, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, get_isWebPlayer, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, get_platform, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, get_dataPath, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, get_persistentDataPath, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, get_zanthVersion, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, get_internetReachability, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, GetUserAuthorizationRequestMode_Internal, ());
ZANTH_STATIC_NATIVE_BY_NAME(Application, LoadLevelAsync, (System::String*, int32_t, bool, bool));
ZANTH_STATIC_NATIVE_BY_NAME(Application, OpenURL, (System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(Application, SetLogCallbackDefined, (bool, bool));

void Application::CaptureScreenshot(System::String* filename, int32_t superSize)
{
    ZANTH_INTERNAL_CALL(void (*)(System::String*, int32_t), "ZanthEngine.Application::CaptureScreenshot", filename,
                        superSize);
}

void Application::ReplyToUserAuthorizationRequest(bool reply, bool remember)
{
    ZANTH_INTERNAL_CALL(void (*)(bool, bool), "ZanthEngine.Application::ReplyToUserAuthorizationRequest", reply, remember);
}

void Application::RegisterLogCallback(LogCallback* handler)
{
    s_LogCallback = handler;
    SetLogCallbackDefined(handler != nullptr, false);
}

void Application::RegisterLogCallbackThreaded(LogCallback* handler)
{
    s_LogCallback = handler;
    SetLogCallbackDefined(handler != nullptr, true);
}

void Application::CallLogCallback(System::String* logString, System::String* stackTrace, LogType type)
{
    LogCallback* handler = s_LogCallback;
    if (handler == nullptr)
        return;
    void* args[] = {logString, stackTrace, &type};
    Script::InvokeDelegate(handler, args);
}

namespace
{
const char* const kNullMessage = "Null";

// message.ToString(): the class's own ToString when it has one, else the class's full name.
System::String* MessageText(System::Object* message)
{
    Script::ThrowIfNull(message);
    if (const Script::Method* toString = Script::FindMethod(message->klass, "ToString", 0, Script::kSearchInstanceOnly))
    {
        System::String* text = nullptr;
        Script::InvokeRaw(toString, message, nullptr, &text);
        return text;
    }
    EngineString name = Script::GetFullName(message->klass);
    return Script::NewString(name.c_str());
}
} // namespace

void Debug::Log(System::Object* message)
{
    Internal_Log(0, message != nullptr ? MessageText(message) : Script::NewString(kNullMessage), nullptr);
}

void Debug::LogError(System::Object* message)
{
    Internal_Log(2, message != nullptr ? MessageText(message) : Script::NewString(kNullMessage), nullptr);
}

void Debug::LogError(System::Object* message, Object* context) { Internal_Log(2, MessageText(message), context); }
void Debug::LogWarning(System::Object* message) { Internal_Log(1, MessageText(message), nullptr); }
void Debug::LogWarning(System::Object* message, Object* context) { Internal_Log(1, MessageText(message), context); }
void Debug::LogException(System::Exception* exception) { Internal_LogException(exception, nullptr); }
void Debug::LogException(System::Exception* exception, Object* context) { Internal_LogException(exception, context); }

void Debug::Internal_Log(int32_t level, System::String* msg, Object* obj)
{
    ZANTH_INTERNAL_CALL(void (*)(int32_t, System::String*, Object*), "ZanthEngine.Debug::Internal_Log", level, msg, obj);
}

void Debug::Internal_LogException(System::Exception* exception, Object* obj)
{
    ZANTH_INTERNAL_CALL(void (*)(System::Exception*, Object*), "ZanthEngine.Debug::Internal_LogException", exception, obj);
}

void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration)
{
    INTERNAL_CALL_DrawLine(start, end, color, duration, true);
}

void Debug::INTERNAL_CALL_DrawLine(const Vector3& start, const Vector3& end, const Color& color, float duration,
                                   bool depthTest)
{
    ZANTH_INTERNAL_CALL(void (*)(const Vector3&, const Vector3&, const Color&, float, bool),
                        "ZanthEngine.Debug::INTERNAL_CALL_DrawLine", start, end, color, duration, depthTest);
}

bool Debug::get_isDebugBuild() { ZANTH_INTERNAL_CALL(bool (*)(), "ZanthEngine.Debug::get_isDebugBuild"); }

ZANTH_MANAGED_CLASS_NAME(SystemInfo, "ZanthEngine.SystemInfo");
ZANTH_STATIC_NATIVE_BY_NAME(SystemInfo, get_operatingSystem, ());
ZANTH_STATIC_NATIVE_BY_NAME(SystemInfo, get_processorType, ());
ZANTH_STATIC_NATIVE_BY_NAME(SystemInfo, get_processorCount, ());
ZANTH_STATIC_NATIVE_BY_NAME(SystemInfo, get_systemMemorySize, ());
ZANTH_STATIC_NATIVE_BY_NAME(SystemInfo, get_deviceUniqueIdentifier, ());
ZANTH_STATIC_NATIVE_BY_NAME(SystemInfo, get_deviceName, ());
ZANTH_STATIC_NATIVE_BY_NAME(SystemInfo, get_deviceModel, ());
ZANTH_STATIC_NATIVE_BY_NAME(SystemInfo, get_deviceType, ());

void RegisterApplicationServices(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<Random>(image, [](ClassBuilder<Random>& c) {
        c.Name("ZanthEngine", "Random").Sealed();
        c.Method<static_cast<float (*)(float, float)>(&Random::Range)>("Range");
        c.Method<static_cast<int32_t (*)(int32_t, int32_t)>(&Random::Range)>("Range");
        ZANTH_METHOD(RandomRangeInt);
    });
    Script::RegisterClass<LogType>(image, [](ClassBuilder<LogType>& c) { c.Name("ZanthEngine", "LogType"); });
    Script::RegisterClass<Application::LogCallback>(image, [](ClassBuilder<Application::LogCallback>& c) {
        c.Name("ZanthEngine", "LogCallback").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<RuntimePlatform>(image, [](ClassBuilder<RuntimePlatform>& c) { c.Name("ZanthEngine", "RuntimePlatform"); });
    Script::RegisterClass<NetworkReachability>(image, [](ClassBuilder<NetworkReachability>& c) {
        c.Name("ZanthEngine", "NetworkReachability");
    });
    Script::RegisterClass<UserAuthorization>(image, [](ClassBuilder<UserAuthorization>& c) {
        c.Name("ZanthEngine", "UserAuthorization");
    });
    Script::RegisterClass<Application>(image, [](ClassBuilder<Application>& c) {
        c.Name("ZanthEngine", "Application").Sealed();
        c.StaticField("s_LogCallback", &Application::s_LogCallback, Script::kFieldPrivate);
        ZANTH_NATIVE_METHODS();
        ZANTH_METHOD(LoadLevel);
        c.Method<static_cast<void (*)(System::String*, int32_t)>(&Application::CaptureScreenshot)>("CaptureScreenshot");
        c.Method<static_cast<void (*)(System::String*)>(&Application::CaptureScreenshot)>("CaptureScreenshot");
        c.Method<static_cast<void (*)(bool, bool)>(&Application::ReplyToUserAuthorizationRequest)>(
            "ReplyToUserAuthorizationRequest");
        c.Method<static_cast<void (*)(bool)>(&Application::ReplyToUserAuthorizationRequest)>(
            "ReplyToUserAuthorizationRequest");
        ZANTH_METHOD(GetUserAuthorizationRequestMode);
        ZANTH_METHOD(RegisterLogCallback);
        ZANTH_METHOD(RegisterLogCallbackThreaded);
        ZANTH_METHOD(CallLogCallback);
    });
    Script::RegisterClass<Debug>(image, [](ClassBuilder<Debug>& c) {
        c.Name("ZanthEngine", "Debug").Sealed();
        ZANTH_METHOD(Log);
        c.Method<static_cast<void (*)(System::Object*)>(&Debug::LogError)>("LogError");
        c.Method<static_cast<void (*)(System::Object*, Object*)>(&Debug::LogError)>("LogError");
        c.Method<static_cast<void (*)(System::Object*)>(&Debug::LogWarning)>("LogWarning");
        c.Method<static_cast<void (*)(System::Object*, Object*)>(&Debug::LogWarning)>("LogWarning");
        c.Method<static_cast<void (*)(System::Exception*)>(&Debug::LogException)>("LogException");
        c.Method<static_cast<void (*)(System::Exception*, Object*)>(&Debug::LogException)>("LogException");
        ZANTH_METHOD(Internal_Log);
        ZANTH_METHOD(Internal_LogException);
        ZANTH_METHOD(DrawLine);
        ZANTH_METHOD(INTERNAL_CALL_DrawLine);
        ZANTH_METHOD(get_isDebugBuild);
    });
    Script::RegisterClass<DeviceType>(image, [](ClassBuilder<DeviceType>& c) { c.Name("ZanthEngine", "DeviceType"); });
    Script::RegisterClass<SystemInfo>(image, [](ClassBuilder<SystemInfo>& c) {
        c.Name("ZanthEngine", "SystemInfo").Sealed();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<PlayerPrefsException>(image, [](ClassBuilder<PlayerPrefsException>& c) {
        c.Name("ZanthEngine", "PlayerPrefsException").Parent<System::Exception>().Sealed();
        ZANTH_METHOD_AS(".ctor", &PlayerPrefsException::Ctor);
    });
    Script::RegisterClass<PlayerPrefs>(image, [](ClassBuilder<PlayerPrefs>& c) {
        c.Name("ZanthEngine", "PlayerPrefs").Sealed();
        ZANTH_METHOD(TrySetInt);
        ZANTH_METHOD(TrySetSetString);
        ZANTH_METHOD(SetInt);
        ZANTH_METHOD(SetString);
        c.Method<static_cast<int32_t (*)(System::String*, int32_t)>(&PlayerPrefs::GetInt)>("GetInt");
        c.Method<static_cast<int32_t (*)(System::String*)>(&PlayerPrefs::GetInt)>("GetInt");
        c.Method<static_cast<System::String* (*)(System::String*, System::String*)>(&PlayerPrefs::GetString)>("GetString");
        c.Method<static_cast<System::String* (*)(System::String*)>(&PlayerPrefs::GetString)>("GetString");
        ZANTH_METHOD(HasKey);
        ZANTH_METHOD(DeleteAll);
        ZANTH_METHOD(Save);
    });
    Script::RegisterClass<Time>(image, [](ClassBuilder<Time>& c) {
        c.Name("ZanthEngine", "Time").Sealed();
        ZANTH_NATIVE_METHODS();
    });
}
} // namespace ZanthEngine
