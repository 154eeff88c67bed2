/*
 * Computes animation curves as pure functions of elapsed time t, start value b, total change c and
 * duration d, running from b at t = 0 to b + c at t = d. Most of them first turn t into a fraction
 * of d, or into 0 to 2 for the in-out forms, whose two halves meet at 1. Nothing is clamped and d
 * is used as a divisor unchecked, so callers keep t within 0 to d and d above zero. The elastic
 * and back curves deliberately leave the range between b and b + c on the way.
 */
#include "Game/Corlith/Services/Easing.h"

#include <cmath>

namespace Corlith
{
namespace
{
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kBackOvershoot = 1.70158f;

float Pow2(float e)
{
    return std::pow(2.0f, e);
}

// Amplitude and phase shift of the elastic functions.
void ElasticShape(float c, float a, float p, float& amp, float& s)
{
    // An amplitude smaller than the change would push c / a outside -1 to 1, where asin has no
    // result. The change itself then serves as amplitude, sign included, and the shift is a
    // quarter period, which is what asin(1) would give.
    if (a < std::fabs(c))
    {
        amp = c;
        s = p / 4.0f;
    }
    else
    {
        amp = a;
        s = p / kTwoPi * std::asin(c / a);
    }
}
} // namespace

float Easing::linearTween(float t, float b, float c, float d) { return c * t / d + b; }

float Easing::easeInQuad(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t + b;
}

float Easing::easeOutQuad(float t, float b, float c, float d)
{
    t /= d;
    return -c * t * (t - 2.0f) + b;
}

float Easing::easeInOutQuad(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t + b;
    // With t now in 1 to 2, this continues the first half: t = 1 gives c / 2 + b and t = 2 gives c
    // + b.
    return -c / 2.0f * ((t - 1.0f) * (t - 3.0f) - 1.0f) + b;
}

float Easing::easeInCubic(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t * t + b;
}

float Easing::easeOutCubic(float t, float b, float c, float d)
{
    t = t / d - 1.0f;
    return c * (t * t * t + 1.0f) + b;
}

float Easing::easeInOutCubic(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t * t + b;
    // Moves the second half to -1 to 0, so the cube ends at zero: (-1 + 2) * c / 2 is the
    // midpoint, (0 + 2) * c / 2 the full change.
    t -= 2.0f;
    return c / 2.0f * (t * t * t + 2.0f) + b;
}

float Easing::easeInQuart(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t * t * t + b;
}

float Easing::easeOutQuart(float t, float b, float c, float d)
{
    t = t / d - 1.0f;
    return -c * (t * t * t * t - 1.0f) + b;
}

float Easing::easeInOutQuart(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t * t * t + b;
    t -= 2.0f;
    return -c / 2.0f * (t * t * t * t - 2.0f) + b;
}

float Easing::easeInQuint(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t * t * t * t + b;
}

float Easing::easeOutQuint(float t, float b, float c, float d)
{
    t = t / d - 1.0f;
    return c * (t * t * t * t * t + 1.0f) + b;
}

float Easing::easeInOutQuint(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t * t * t * t + b;
    t -= 2.0f;
    return c / 2.0f * (t * t * t * t * t + 2.0f) + b;
}

float Easing::easeInSine(float t, float b, float c, float d)
{
    return -c * std::cos(t / d * kHalfPi) + c + b;
}

float Easing::easeOutSine(float t, float b, float c, float d)
{
    return c * std::sin(t / d * kHalfPi) + b;
}

float Easing::easeInOutSine(float t, float b, float c, float d)
{
    return -c / 2.0f * (std::cos(kPi * t / d) - 1.0f) + b;
}

float Easing::easeInExpo(float t, float b, float c, float d)
{
    // The power never reaches zero: at t = 0 it would still add c / 1024, so the start is returned
    // exactly.
    return t == 0.0f ? b : c * Pow2(10.0f * (t / d - 1.0f)) + b;
}

float Easing::easeOutExpo(float t, float b, float c, float d)
{
    // Likewise the end is returned exactly, since the formula stops at 1023 / 1024 of c.
    return t == d ? b + c : c * (1.0f - Pow2(-10.0f * t / d)) + b;
}

float Easing::easeInOutExpo(float t, float b, float c, float d)
{
    if (t == 0.0f)
        return b;
    if (t == d)
        return b + c;
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * Pow2(10.0f * (t - 1.0f)) + b;
    return c / 2.0f * (2.0f - Pow2(-10.0f * (t - 1.0f))) + b;
}

float Easing::easeInCirc(float t, float b, float c, float d)
{
    t /= d;
    // Needs t within the duration; beyond it the root's argument turns negative and the result is
    // NaN.
    return -c * (std::sqrt(1.0f - t * t) - 1.0f) + b;
}

float Easing::easeOutCirc(float t, float b, float c, float d)
{
    t = t / d - 1.0f;
    return c * std::sqrt(1.0f - t * t) + b;
}

float Easing::easeInOutCirc(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return -c / 2.0f * (std::sqrt(1.0f - t * t) - 1.0f) + b;
    t -= 2.0f;
    return c / 2.0f * (std::sqrt(1.0f - t * t) + 1.0f) + b;
}

float Easing::easeInElastic(float t, float b, float c, float d, float a, float p)
{
    if (t == 0.0f)
        return b;
    t /= d;
    if (t == 1.0f)
        return b + c;
    // A negative period selects the default, a fraction of the duration; the sine works in the
    // units of d, so a caller's period is in those units too.
    if (p < 0.0f)
        p = 0.3f * d;
    float amp, s;
    ElasticShape(c, a, p, amp, s);
    t -= 1.0f;
    return -amp * Pow2(10.0f * t) * std::sin((t * d - s) * kTwoPi / p) + b;
}

float Easing::easeOutElastic(float t, float b, float c, float d, float a, float p)
{
    if (t == 0.0f)
        return b;
    t /= d;
    if (t == 1.0f)
        return b + c;
    if (p < 0.0f)
        p = 0.3f * d;
    float amp, s;
    ElasticShape(c, a, p, amp, s);
    return 0.5f * amp * Pow2(-10.0f * t) * std::sin((t * d - s) * kTwoPi / p) + c + b;
}

float Easing::easeInOutElastic(float t, float b, float c, float d, float a, float p)
{
    if (t == 0.0f)
        return b;
    t /= d / 2.0f;
    if (t == 2.0f)
        return b + c;
    if (p < 0.0f)
        p = 0.45000002f * d;
    float amp, s;
    ElasticShape(c, a, p, amp, s);
    // Runs from -1 to 1 around the midpoint. At u = 0 the sine term equals half the change, so
    // both branches give b + c / 2.
    const float u = t - 1.0f;
    if (t < 1.0f)
        return -0.5f * amp * Pow2(10.0f * u) * std::sin((u * d - s) * kTwoPi / p) + b;
    return 0.5f * amp * Pow2(-10.0f * u) * std::sin((u * d - s) * kTwoPi / p) + c + b;
}

float Easing::easeInBack(float t, float b, float c, float d, float s)
{
    // Negative means default; zero is a valid overshoot and leaves a plain cubic.
    if (s < 0.0f)
        s = kBackOvershoot;
    t /= d;
    // With the default the curve dips about 10% of c below b, near t = 0.42.
    return c * t * t * ((s + 1.0f) * t - s) + b;
}

float Easing::easeOutBack(float t, float b, float c, float d, float s)
{
    if (s < 0.0f)
        s = kBackOvershoot;
    t = t / d - 1.0f;
    return c * (t * t * ((s + 1.0f) * t + s) + 1.0f) + b;
}

float Easing::easeInOutBack(float t, float b, float c, float d, float s)
{
    if (s < 0.0f)
        s = kBackOvershoot;
    // Each half covers only c / 2, so the overshoot is enlarged, a caller's value as well; the
    // default still swings about 10% of the whole change.
    s *= 1.525f;
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t * ((s + 1.0f) * t - s) + b;
    t -= 2.0f;
    return c / 2.0f * (t * t * ((s + 1.0f) * t + s) + 2.0f) + b;
}

float Easing::easeOutBounce(float t, float b, float c, float d)
{
    t /= d;
    // Four parabolas of equal steepness, with limits at 4/11, 8/11 and 10/11 of the duration. Each
    // touches the full change at its limits: 7.5625 * (4/11)^2 = 1.
    if (t < 0.36363637f)
        return c * (7.5625f * t * t) + b;
    if (t < 0.72727275f)
    {
        // Centres the parabola on 6/11, the low point of this bounce at 0.75 of c; at 8/11 it is
        // back at 0.25 + 0.75 = 1.
        t -= 0.54545456f;
        return c * (7.5625f * t * t + 0.75f) + b;
    }
    if (t < 0.90909094f)
    {
        t -= 0.8181818f;
        return c * (7.5625f * t * t + 0.9375f) + b;
    }
    t -= 0.95454544f;
    return c * (7.5625f * t * t + 0.984375f) + b;
}

float Easing::easeInBounce(float t, float b, float c, float d)
{
    // The out curve played backwards and flipped; b is passed as 0 and added once here. At t = 0
    // this is c - c + b.
    return c - easeOutBounce(d - t, 0.0f, c, d) + b;
}

float Easing::easeInOutBounce(float t, float b, float c, float d)
{
    if (t < d / 2.0f)
        return 0.5f * easeInBounce(2.0f * t, 0.0f, c, d) + b;
    // The second half maps t from d / 2 to d onto 0 to d and starts at half the change.
    return 0.5f * easeOutBounce(2.0f * t - d, 0.0f, c, d) + 0.5f * c + b;
}
} // namespace Corlith
