#pragma once

// The static application services scripts call: Random, Time, PlayerPrefs, SystemInfo, Debug and
// Application, with their enums. Nearly every member is an internal call.

#include <cstdint>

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
} // namespace ZanthEngine

namespace Script
{
struct Image;
}
namespace ZanthEngine
{
void RegisterApplicationServices(Script::Image* image);
}
