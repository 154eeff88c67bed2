#pragma once

namespace Corlith
{
// The game's one table of easing functions, in the start, change, duration form: f(t, b, c, d) is b
// at t = 0 and b + c at t = d. Single precision throughout, as the panels and the inbox use them.
struct Easing
{
    static float linearTween(float t, float b, float c, float d);
    static float easeInQuad(float t, float b, float c, float d);
    static float easeOutQuad(float t, float b, float c, float d);
    static float easeInOutQuad(float t, float b, float c, float d);
    static float easeInCubic(float t, float b, float c, float d);
    static float easeOutCubic(float t, float b, float c, float d);
    static float easeInOutCubic(float t, float b, float c, float d);
    static float easeInQuart(float t, float b, float c, float d);
    static float easeOutQuart(float t, float b, float c, float d);
    static float easeInOutQuart(float t, float b, float c, float d);
    static float easeInQuint(float t, float b, float c, float d);
    static float easeOutQuint(float t, float b, float c, float d);
    static float easeInOutQuint(float t, float b, float c, float d);
    static float easeInSine(float t, float b, float c, float d);
    static float easeOutSine(float t, float b, float c, float d);
    static float easeInOutSine(float t, float b, float c, float d);
    static float easeInExpo(float t, float b, float c, float d);
    static float easeOutExpo(float t, float b, float c, float d);
    static float easeInOutExpo(float t, float b, float c, float d);
    static float easeInCirc(float t, float b, float c, float d);
    static float easeOutCirc(float t, float b, float c, float d);
    static float easeInOutCirc(float t, float b, float c, float d);
    // a: amplitude; p: period, negative for the function's own choice
    static float easeInElastic(float t, float b, float c, float d, float a, float p);
    static float easeOutElastic(float t, float b, float c, float d, float a, float p);
    static float easeInOutElastic(float t, float b, float c, float d, float a, float p);
    // s: overshoot, negative for the classic 1.70158
    static float easeInBack(float t, float b, float c, float d, float s);
    static float easeOutBack(float t, float b, float c, float d, float s);
    static float easeInOutBack(float t, float b, float c, float d, float s);
    static float easeOutBounce(float t, float b, float c, float d);
    static float easeInBounce(float t, float b, float c, float d);
    static float easeInOutBounce(float t, float b, float c, float d);
};
} // namespace Corlith
