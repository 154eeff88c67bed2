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

void RegisterApplicationServices(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<Random>(image, [](ClassBuilder<Random>& c) {
        c.Name("ZanthEngine", "Random").Sealed();
        c.Method<static_cast<float (*)(float, float)>(&Random::Range)>("Range");
        c.Method<static_cast<int32_t (*)(int32_t, int32_t)>(&Random::Range)>("Range");
        ZANTH_METHOD(RandomRangeInt);
    });
}
} // namespace ZanthEngine
