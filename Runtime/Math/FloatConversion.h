#pragma once

// Float to int conversions for values that may come from a file: a value that is not finite counts as 0
// and the rest is clamped into int's range in float before converting, so no conversion is undefined.

#include <cmath>

namespace FloatConversion
{
// The largest float below 2^31; -2^31 itself is exact.
constexpr float kMaxIntFloat = 2147483520.0f;
constexpr float kMinIntFloat = -2147483648.0f;

inline float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

inline float ClampToIntRange(float v)
{
    v = FiniteOrZero(v);
    return v < kMinIntFloat ? kMinIntFloat : (v > kMaxIntFloat ? kMaxIntFloat : v);
}

inline int TruncateToInt(float v) { return int(ClampToIntRange(v)); }
inline int FloorToInt(float v) { return int(ClampToIntRange(std::floor(FiniteOrZero(v)))); }
inline int CeilToInt(float v) { return int(ClampToIntRange(std::ceil(FiniteOrZero(v)))); }
} // namespace FloatConversion
