#include "ScriptApi/ApplicationServices.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"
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

#define ZANTH_TIME_GETTER(name) \
    float Time::name() { ZANTH_INTERNAL_CALL(float (*)(), "ZanthEngine.Time::" #name); }
ZANTH_TIME_GETTER(get_time)
ZANTH_TIME_GETTER(get_timeSinceLevelLoad)
ZANTH_TIME_GETTER(get_deltaTime)
ZANTH_TIME_GETTER(get_unscaledTime)
ZANTH_TIME_GETTER(get_unscaledDeltaTime)
ZANTH_TIME_GETTER(get_timeScale)
#undef ZANTH_TIME_GETTER

void Time::set_timeScale(float value)
{
    ZANTH_INTERNAL_CALL(void (*)(float), "ZanthEngine.Time::set_timeScale", value);
}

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

#define ZANTH_APPLICATION_GETTER(R, name) \
    R Application::name() { ZANTH_INTERNAL_CALL(R (*)(), "ZanthEngine.Application::" #name); }
ZANTH_APPLICATION_GETTER(int32_t, get_loadedLevel)
ZANTH_APPLICATION_GETTER(System::String*, get_loadedLevelName)
ZANTH_APPLICATION_GETTER(int32_t, get_levelCount)
ZANTH_APPLICATION_GETTER(bool, get_isPlaying)
ZANTH_APPLICATION_GETTER(bool, get_isEditor)
ZANTH_APPLICATION_GETTER(bool, get_isWebPlayer)
ZANTH_APPLICATION_GETTER(RuntimePlatform, get_platform)
ZANTH_APPLICATION_GETTER(System::String*, get_dataPath)
ZANTH_APPLICATION_GETTER(System::String*, get_persistentDataPath)
ZANTH_APPLICATION_GETTER(System::String*, get_zanthVersion)
ZANTH_APPLICATION_GETTER(NetworkReachability, get_internetReachability)
ZANTH_APPLICATION_GETTER(int32_t, GetUserAuthorizationRequestMode_Internal)
#undef ZANTH_APPLICATION_GETTER

AsyncOperation* Application::LoadLevelAsync(System::String* levelName, int32_t index, bool additive,
                                            bool mustCompleteNextFrame)
{
    ZANTH_INTERNAL_CALL(AsyncOperation* (*)(System::String*, int32_t, bool, bool), "ZanthEngine.Application::LoadLevelAsync",
                        levelName, index, additive, mustCompleteNextFrame);
}

void Application::CaptureScreenshot(System::String* filename, int32_t superSize)
{
    ZANTH_INTERNAL_CALL(void (*)(System::String*, int32_t), "ZanthEngine.Application::CaptureScreenshot", filename,
                        superSize);
}

void Application::OpenURL(System::String* url)
{
    ZANTH_INTERNAL_CALL(void (*)(System::String*), "ZanthEngine.Application::OpenURL", url);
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

void Application::SetLogCallbackDefined(bool defined, bool threaded)
{
    ZANTH_INTERNAL_CALL(void (*)(bool, bool), "ZanthEngine.Application::SetLogCallbackDefined", defined, threaded);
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

#define ZANTH_SYSTEM_INFO(R, name) \
    R SystemInfo::name() { ZANTH_INTERNAL_CALL(R (*)(), "ZanthEngine.SystemInfo::" #name); }
ZANTH_SYSTEM_INFO(System::String*, get_operatingSystem)
ZANTH_SYSTEM_INFO(System::String*, get_processorType)
ZANTH_SYSTEM_INFO(int32_t, get_processorCount)
ZANTH_SYSTEM_INFO(int32_t, get_systemMemorySize)
ZANTH_SYSTEM_INFO(System::String*, get_deviceUniqueIdentifier)
ZANTH_SYSTEM_INFO(System::String*, get_deviceName)
ZANTH_SYSTEM_INFO(System::String*, get_deviceModel)
#undef ZANTH_SYSTEM_INFO

DeviceType SystemInfo::get_deviceType()
{
    ZANTH_INTERNAL_CALL(DeviceType (*)(), "ZanthEngine.SystemInfo::get_deviceType");
}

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
        ZANTH_METHOD(get_loadedLevel);
        ZANTH_METHOD(get_loadedLevelName);
        ZANTH_METHOD(get_levelCount);
        ZANTH_METHOD(LoadLevelAsync);
        ZANTH_METHOD(LoadLevel);
        ZANTH_METHOD(get_isPlaying);
        ZANTH_METHOD(get_isEditor);
        ZANTH_METHOD(get_isWebPlayer);
        ZANTH_METHOD(get_platform);
        c.Method<static_cast<void (*)(System::String*, int32_t)>(&Application::CaptureScreenshot)>("CaptureScreenshot");
        c.Method<static_cast<void (*)(System::String*)>(&Application::CaptureScreenshot)>("CaptureScreenshot");
        ZANTH_METHOD(get_dataPath);
        ZANTH_METHOD(get_persistentDataPath);
        ZANTH_METHOD(get_zanthVersion);
        ZANTH_METHOD(OpenURL);
        ZANTH_METHOD(get_internetReachability);
        c.Method<static_cast<void (*)(bool, bool)>(&Application::ReplyToUserAuthorizationRequest)>(
            "ReplyToUserAuthorizationRequest");
        c.Method<static_cast<void (*)(bool)>(&Application::ReplyToUserAuthorizationRequest)>(
            "ReplyToUserAuthorizationRequest");
        ZANTH_METHOD(GetUserAuthorizationRequestMode_Internal);
        ZANTH_METHOD(GetUserAuthorizationRequestMode);
        ZANTH_METHOD(RegisterLogCallback);
        ZANTH_METHOD(RegisterLogCallbackThreaded);
        ZANTH_METHOD(SetLogCallbackDefined);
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
        ZANTH_METHOD(get_operatingSystem);
        ZANTH_METHOD(get_processorType);
        ZANTH_METHOD(get_processorCount);
        ZANTH_METHOD(get_systemMemorySize);
        ZANTH_METHOD(get_deviceUniqueIdentifier);
        ZANTH_METHOD(get_deviceName);
        ZANTH_METHOD(get_deviceModel);
        ZANTH_METHOD(get_deviceType);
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
        ZANTH_METHOD(get_time);
        ZANTH_METHOD(get_timeSinceLevelLoad);
        ZANTH_METHOD(get_deltaTime);
        ZANTH_METHOD(get_unscaledTime);
        ZANTH_METHOD(get_unscaledDeltaTime);
        ZANTH_METHOD(get_timeScale);
        ZANTH_METHOD(set_timeScale);
    });
}
} // namespace ZanthEngine
