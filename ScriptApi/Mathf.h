/*
 * Declares stateless scalar helpers, with the short comparisons and blends defined inline and the
 * rest in Mathf.cpp.
 */
#pragma once

// ZanthEngine.Mathf: scalar functions. Where the C library's float or double variant is named, it
// decides the rounding of the result.

#include <cstdint>

namespace ZanthEngine
{
struct Mathf
{
    static float Abs(float f);
    static int32_t Abs(int32_t value);
    // A comparison with NaN is false, so the float Min and Max return b when either argument is
    // NaN; argument order therefore matters.
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return b < a ? a : b; }
    // The lower bound is tested first, so with min above max a value below min gives min. NaN
    // fails both tests and is returned as it is.
    static float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max) { return value < min ? min : (value > max ? max : value); }
    static float Clamp01(float value);
    // Clamping t keeps the blend from extrapolating: from 10 to 20 with t 1.5 gives 20.
    static float Lerp(float from, float to, float t) { return from + (to - from) * Clamp01(t); }
    static float InverseLerp(float from, float to, float value);
    static float Repeat(float t, float length);
    // Zero counts as positive and gives 1.
    static float Sign(float f) { return f >= 0 ? 1.0f : -1.0f; }
    static float Sqrt(float f);
    static float Sin(float f);
    static float Cos(float f);
    static float Asin(float f);
    static float Pow(float f, float p);
    static float Log(float f, float p);
    static float Floor(float f);
    static float Round(float f);
    static int32_t FloorToInt(float f);
    static int32_t CeilToInt(float f);
    static int32_t RoundToInt(float f);
    static bool Approximately(float a, float b);
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime);
    static int32_t NextPowerOfTwo(int32_t value);
};
} // namespace ZanthEngine
