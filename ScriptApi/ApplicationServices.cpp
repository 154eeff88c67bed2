#include "ScriptApi/ApplicationServices.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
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

void RegisterApplicationServices(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<Random>(image, [](ClassBuilder<Random>& c) {
        c.Name("ZanthEngine", "Random").Sealed();
        c.Method<static_cast<float (*)(float, float)>(&Random::Range)>("Range");
        c.Method<static_cast<int32_t (*)(int32_t, int32_t)>(&Random::Range)>("Range");
        ZANTH_METHOD(RandomRangeInt);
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
