#include "ScriptApi/ApplicationServices.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"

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

void RegisterApplicationServices(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<Random>(image, [](ClassBuilder<Random>& c) {
        c.Name("ZanthEngine", "Random").Sealed();
        c.Method<static_cast<float (*)(float, float)>(&Random::Range)>("Range");
        c.Method<static_cast<int32_t (*)(int32_t, int32_t)>(&Random::Range)>("Range");
        ZANTH_METHOD(RandomRangeInt);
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
