#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ScriptApi/ApplicationServices.h"

class GSValue;

namespace Corlith
{
// Tolerant readers of loosely typed values (catalogue, maze and replay dictionaries, backend script
// data): numbers arrive as 64-bit integers or doubles; every other kind reads as 0 or false.
struct Useful
{
    static int32_t ObjectToInt(const GSValue& number);
    static float ObjectToFloat(const GSValue& number);
    static bool ObjectToBool(const GSValue& boolean);

    // Shuffles in place with the engine's shared generator: one draw per element but the first.
    template <typename T>
    static void Shuffle(std::vector<T>& list)
    {
        int32_t n = int32_t(list.size());
        while (n > 1)
        {
            const int32_t k = ZanthEngine::Random::Range(0, n);
            --n;
            std::swap(list[std::size_t(k)], list[std::size_t(n)]);
        }
    }
};
} // namespace Corlith
