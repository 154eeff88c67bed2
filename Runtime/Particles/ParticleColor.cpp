/*
 * Evaluates particle colour gradients in integer arithmetic: from a lookup table, from the stored
 * keys, or as a mix of two gradients. Times are 16-bit, fractions are in 256ths, and Lerp8 blends
 * the colours. With fewer than two colour keys the colour is white.
 */
#include "Runtime/Particles/ParticleColor.h"

#include <algorithm>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Particles/ParticleCurves.h"

uint32_t EvaluateOptimizedGradient(const OptimizedGradient& table, uint32_t T)
{
    const uint32_t n = std::min<uint32_t>(table.keyCount, OptimizedGradient::kMaxKeys);
    if (n <= 1)
        return 0xFFFFFFFFu;
    // Holds the end colours outside the keys and keeps the unsigned subtraction below from
    // wrapping.
    T = std::clamp(T, table.times[0], table.times[n - 1]);
    uint32_t k = 1;
    while (k < n - 1 && T > table.times[k])
        ++k;
    const uint32_t f = ((T - table.times[k - 1]) * table.inverseSpans[k]) >> 16;
    return Lerp8(table.colors[k - 1], table.colors[k], f);
}

namespace
{
// The left key and the 8-bit fraction of T among the first count times (count >= 2).
int FindKey(const uint16_t* times, int count, uint32_t& T, uint32_t& f)
{
    T = std::clamp<uint32_t>(T, times[0], times[count - 1]);
    int k = 0;
    while (k < count - 2 && T > times[k + 1])
        ++k;
    uint32_t d = uint32_t(times[k + 1]) - times[k];
    if (d == 0)
        d = 1;
    // For keys at 0 and 32768, T = 8192 gives 536870912 / 32768 = 16384 and f = 64, a quarter of
    // 256.
    f = (((T - times[k]) << 16) / d) >> 8;
    return k;
}
} // namespace

uint32_t EvaluateGradient(const Gradient& gradient, uint32_t T)
{
    const int c = std::min<int>(gradient.m_NumColorKeys, Gradient::kMaxKeys);
    const int a = std::min<int>(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);
    uint32_t color = 0xFFFFFFFFu;
    if (c >= 2)
    {
        uint32_t t = T, f;
        const int k = FindKey(gradient.ctime, c, t, f);
        color = Lerp8(gradient.key[k].GetUInt32(), gradient.key[k + 1].GetUInt32(), f);
    }
    // Alpha keys have their own times, so this replaces the alpha left by the colour blend. The
    // signed difference allows falling alpha: 200 to 100 at f = 128 gives 200 - 50 = 150.
    if (a >= 2)
    {
        uint32_t t = T, f;
        const int k = FindKey(gradient.atime, a, t, f);
        const int a0 = gradient.key[k].a, a1 = gradient.key[k + 1].a;
        const uint32_t alpha = uint32_t(a0 + (((a1 - a0) * int(f)) >> 8)) & 0xFFu;
        color = (color & 0x00FFFFFFu) | (alpha << 24);
    }
    return color;
}

uint32_t EvaluateTwoGradients(const MinMaxGradient& gradient, float t, uint32_t r8)
{
    const uint32_t T = TimeToKey(t);
    return Lerp8(EvaluateGradient(gradient.minGradient, T), EvaluateGradient(gradient.maxGradient, T), r8);
}
