/*
 * Checks the easing functions, each called with elapsed time, start value, total change and
 * duration. A table pairs each function with a name and with how strictly its ends are compared,
 * and one test runs that table from start to end. Another compares chosen points with values
 * worked out by hand, and the last looks at overshoot between the ends. The tests share no state,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "Game/Corlith/Services/Easing.h"

using Corlith::Easing;

namespace
{
using EaseFn = std::function<float(float, float, float, float)>;

struct NamedEasing
{
    const char* name;
    EaseFn fn;
    // True for the exponential and elastic families, whose ends must be hit exactly. The plain
    // formula 2^(10(t - 1)) gives 2^-10 at t = 0, not 0, so it would miss the start.
    bool exactEnds;
};

// The elastic and back functions take further arguments; the lambdas fix those so that each row
// has the same four-argument form.
std::vector<NamedEasing> AllEasingsForTest()
{
    return {
        {"linearTween", &Easing::linearTween, false},
        {"easeInQuad", &Easing::easeInQuad, false},
        {"easeOutQuad", &Easing::easeOutQuad, false},
        {"easeInOutQuad", &Easing::easeInOutQuad, false},
        {"easeInCubic", &Easing::easeInCubic, false},
        {"easeOutCubic", &Easing::easeOutCubic, false},
        {"easeInOutCubic", &Easing::easeInOutCubic, false},
        {"easeInQuart", &Easing::easeInQuart, false},
        {"easeOutQuart", &Easing::easeOutQuart, false},
        {"easeInOutQuart", &Easing::easeInOutQuart, false},
        {"easeInQuint", &Easing::easeInQuint, false},
        {"easeOutQuint", &Easing::easeOutQuint, false},
        {"easeInOutQuint", &Easing::easeInOutQuint, false},
        {"easeInSine", &Easing::easeInSine, false},
        {"easeOutSine", &Easing::easeOutSine, false},
        {"easeInOutSine", &Easing::easeInOutSine, false},
        {"easeInExpo", &Easing::easeInExpo, true},
        {"easeOutExpo", &Easing::easeOutExpo, true},
        {"easeInOutExpo", &Easing::easeInOutExpo, true},
        {"easeInCirc", &Easing::easeInCirc, false},
        {"easeOutCirc", &Easing::easeOutCirc, false},
        {"easeInOutCirc", &Easing::easeInOutCirc, false},
        {"easeInElastic", [](float t, float b, float c, float d) { return Easing::easeInElastic(t, b, c, d, 1, -1); }, true},
        {"easeOutElastic", [](float t, float b, float c, float d) { return Easing::easeOutElastic(t, b, c, d, 1, -1); }, true},
        {"easeInOutElastic", [](float t, float b, float c, float d) { return Easing::easeInOutElastic(t, b, c, d, 1, -1); }, true},
        {"easeInBack", [](float t, float b, float c, float d) { return Easing::easeInBack(t, b, c, d, -1); }, false},
        {"easeOutBack", [](float t, float b, float c, float d) { return Easing::easeOutBack(t, b, c, d, -1); }, false},
        {"easeInOutBack", [](float t, float b, float c, float d) { return Easing::easeInOutBack(t, b, c, d, -1); }, false},
        {"easeOutBounce", &Easing::easeOutBounce, false},
        {"easeInBounce", &Easing::easeInBounce, false},
        {"easeInOutBounce", &Easing::easeInOutBounce, false},
    };
}
} // namespace

TEST(Easing, EveryFunctionRunsFromStartToEnd)
{
    // Runs from 3 down to -2 over 0.7. The nonzero start, negative change and duration other than
    // 1 expose a function that drops a term or forgets to divide by the duration.
    const float b = 3.0f, c = -5.0f, d = 0.7f;
    const auto all = AllEasingsForTest();
    // Catches a row lost from the table; adding an easing means raising this count too.
    EXPECT_EQ(all.size(), 31u);
    for (const auto& e : all)
    {
        if (e.exactEnds)
        {
            EXPECT_EQ(e.fn(0, b, c, d), b) << e.name;
            EXPECT_EQ(e.fn(d, b, c, d), b + c) << e.name;
        }
        else
        {
            EXPECT_NEAR(e.fn(0, b, c, d), b, 1e-5f) << e.name;
            EXPECT_NEAR(e.fn(d, b, c, d), b + c, 1e-5f) << e.name;
        }
    }
}

TEST(Easing, MidpointsAndShapes)
{
    struct MidCase
    {
        const char* name;
        float got;
        float want;
    };
    // Worked with a duration of 1: quad in gives 16 * 0.25^2 = 1, expo in gives 2^(10 * (0.5 - 1))
    // = 2^-5 = 0.03125, and sine in gives 1 - cos(45 degrees).
    const std::vector<MidCase> cases = {
        {"linear half", Easing::linearTween(0.5f, 0, 10, 1), 5.0f},
        {"quad in quarter", Easing::easeInQuad(0.25f, 0, 16, 1), 1.0f},
        {"in-out quad half", Easing::easeInOutQuad(0.5f, 0, 1, 1), 0.5f},
        {"in-out cubic half", Easing::easeInOutCubic(0.5f, 0, 1, 1), 0.5f},
        {"sine in half", Easing::easeInSine(0.5f, 0, 1, 1), 1.0f - 0.70710677f},
        {"sine out half", Easing::easeOutSine(0.5f, 0, 1, 1), 0.70710677f},
        {"expo in half", Easing::easeInExpo(0.5f, 0, 1, 1), 0.03125f},
        // the first bounce reaches the end at 1/2.75
        {"bounce first landing", Easing::easeOutBounce(0.36363637f, 0, 1, 1), 1.0f},
        {"bounce in mirrors out", Easing::easeInBounce(0.3f, 0, 1, 1), 1.0f - Easing::easeOutBounce(0.7f, 0, 1, 1)},
    };
    for (const auto& m : cases)
        EXPECT_NEAR(m.got, m.want, 1e-5f) << m.name;
}

TEST(Easing, BackAndElasticOvershoot)
{
    // Back dips below the start early; elastic out overshoots the end, then settles exactly on it.
    EXPECT_LT(Easing::easeInBack(0.2f, 0, 1, 1, -1), 0.0f);
    EXPECT_GT(Easing::easeOutBack(0.8f, 0, 1, 1, -1), 1.0f);
    float peak = 0;
    // Samples 0.05 to 0.95 and leaves out the end itself, so a peak above 1 can come only from
    // overshoot on the way.
    for (int i = 1; i < 20; ++i)
        peak = std::max(peak, Easing::easeOutElastic(i * 0.05f, 0, 1, 1, 1, -1));
    EXPECT_GT(peak, 1.0f);
    EXPECT_EQ(Easing::easeOutElastic(1, 0, 1, 1, 1, -1), 1.0f);
    // An amplitude above the change keeps the given amplitude and shifts the phase.
    EXPECT_NE(Easing::easeOutElastic(0.2f, 0, 1, 1, 2, -1), Easing::easeOutElastic(0.2f, 0, 1, 1, 1, -1));
}
