/*
 * Implements the scalar math that scripts call, mostly as thin wrappers over the C library. Sin,
 * Cos, Asin, Pow and Log compute in double and narrow once at the end, while Sqrt, Floor and Round
 * stay in float, so swapping a variant can change the last bits of a result. The ToInt functions
 * share one saturating conversion, and NextPowerOfTwo alone is forwarded to an internal call.
 */
#include "ScriptApi/Mathf.h"

#include <cmath>
#include <limits>

#include "Platform/ScriptRuntime/InternalCalls.h"

namespace ZanthEngine
{
namespace
{
// Truncation toward zero, saturating at the ends of the range; NaN gives 0.
int32_t SaturatingInt(float f)
{
    if (std::isnan(f))
        return 0;
    // The bound is 2^31, which a float holds exactly; 2147483647 would round up to it. Casting a
    // value outside the range is undefined, so both ends return early.
    if (f >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(f);
}
} // namespace

float Mathf::Abs(float f) { return std::fabs(f); }
// Negating in unsigned arithmetic avoids signed overflow: the smallest int32_t comes back
// unchanged, still negative.
int32_t Mathf::Abs(int32_t value) { return value < 0 ? int32_t(0u - uint32_t(value)) : value; }
float Mathf::Clamp01(float value) { return value < 0 ? 0.0f : (1.0f < value ? 1.0f : value); }

float Mathf::InverseLerp(float from, float to, float value)
{
    if (from < to)
    {
        if (value < from)
            return 0;
        if (value > to)
            return 1;
        return (value - from) / (to - from);
    }
    if (from > to)
    {
        if (value < to)
            return 1;
        if (value > from)
            return 0;
        // A descending range is measured from its lower end and flipped: from 10, to 0, value 2.5
        // gives 1 - 2.5 / 10 = 0.75.
        return 1 - (value - to) / (from - to);
    }
    return 0;
}

// Floor, unlike truncation, keeps negative input in range: t -1 with length 3 gives -1 + 3 = 2.
float Mathf::Repeat(float t, float length) { return t - std::floor(t / length) * length; }
float Mathf::Sqrt(float f) { return std::sqrt(f); }
float Mathf::Sin(float f) { return float(std::sin(double(f))); }
float Mathf::Cos(float f) { return float(std::cos(double(f))); }
float Mathf::Asin(float f) { return float(std::asin(double(f))); }
float Mathf::Pow(float f, float p) { return float(std::pow(double(f), double(p))); }

float Mathf::Log(float f, float p)
{
    float result = float(std::log(double(f)) / std::log(double(p)));
    // Negative zero also compares equal to 0, so Log(1, 0.5) returns plain zero.
    return result == 0 ? 0.0f : result;
}

float Mathf::Floor(float f) { return std::floor(f); }
float Mathf::Round(float f) { return std::round(f); }
int32_t Mathf::FloorToInt(float f) { return SaturatingInt(std::floor(f)); }
int32_t Mathf::CeilToInt(float f) { return SaturatingInt(std::ceil(f)); }
int32_t Mathf::RoundToInt(float f) { return SaturatingInt(std::round(f)); }

bool Mathf::Approximately(float a, float b)
{
    float m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    // The constant floor lets two zeros compare equal, since the test below is strict.
    float threshold = Max(1e-6f * m, 9.403955e-38f);
    return std::fabs(b - a) < threshold;
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
{
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (currentVelocity + omega * change) * deltaTime;
    float output = target + (change + temp) * exp;
    // Both sides agree when the step has reached or passed the target, which then becomes the
    // result.
    if ((originalTo - current > 0.0f) == (output > originalTo))
    {
        output = originalTo;
        currentVelocity = (output - originalTo) / deltaTime;
    }
    else
        currentVelocity = (currentVelocity - omega * temp) * exp;
    return output;
}

int32_t Mathf::NextPowerOfTwo(int32_t value)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(int32_t), "ZanthEngine.Mathf::NextPowerOfTwo", value);
}
} // namespace ZanthEngine
