#pragma once

#include <cstdint>

struct OptimizedGradient;
class Gradient;
class MinMaxGradient;

// Integer colour arithmetic of particles: 16-bit key times, colours as RGBA32 words (red lowest).

// 0xFFFF above 1, else t * 65535 rounded (a NaN gives 0).
inline uint32_t TimeToKey(float t)
{
    if (t > 1.0f)
        return 0xFFFFu;
    return uint32_t((t > 0.0f ? t : 0.0f) * 65535.0f + 0.5f);
}

// a + (b - a) * f / 256 per channel, two channels a multiply; f in 0..256.
inline uint32_t Lerp8(uint32_t a, uint32_t b, uint32_t f)
{
    const uint32_t rb = ((a & 0x00FF00FFu) + ((((b & 0x00FF00FFu) - (a & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
    const uint32_t ga = ((a & 0xFF00FF00u) + ((((b >> 8) & 0x00FF00FFu) - ((a & 0xFF00FF00u) >> 8)) * f)) & 0xFF00FF00u;
    return rb | ga;
}

// Each channel p * (g + 1) >> 8: g = 255 keeps p, g = 0 gives 0.
inline uint32_t ModulateColor(uint32_t p, uint32_t g)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t pc = (p >> shift) & 0xFFu, gc = (g >> shift) & 0xFFu;
        result |= ((pc * (gc + 1u)) >> 8) << shift;
    }
    return result;
}

// The colour of a lookup table at key time T.
uint32_t EvaluateOptimizedGradient(const OptimizedGradient& table, uint32_t T);
// The colour of a stored gradient at key time T, key by key.
uint32_t EvaluateGradient(const Gradient& gradient, uint32_t T);
// Between the min and max gradients at normalized time t with an 8-bit random factor.
uint32_t EvaluateTwoGradients(const MinMaxGradient& gradient, float t, uint32_t r8);
