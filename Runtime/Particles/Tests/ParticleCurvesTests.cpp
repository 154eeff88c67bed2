/*
 * Checks the numeric building blocks of the particle runtime against values that can be worked out
 * by hand: random draws and seeds, polynomial curves and their integrals, cubic roots, and packed
 * colour arithmetic. Each test builds its own small inputs, so none depends on another having run.
 * Results that must match bit for bit use exact comparison, while most polynomial results get a
 * small tolerance for rounding.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Particles/ParticleColor.h"
#include "Runtime/Particles/ParticleCurves.h"
#include "Runtime/Particles/ParticleRandom.h"

namespace
{
// Each pair is a time followed by a value, and the keys are added in the order written.
AnimationCurve CurveOfKeys(std::initializer_list<std::pair<float, float>> keys)
{
    AnimationCurve curve;
    for (const auto& key : keys)
        curve.AddKey(Keyframe(key.first, key.second));
    return curve;
}

uint32_t FloatBits(float v)
{
    // The bytes are copied because reading a float through a uint32_t pointer would be undefined
    // behaviour.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}
} // namespace

TEST(ParticleRandom, XorshiftDrawsFollowTheSeedingAndTheShiftSequence)
{
    // Worked by hand from the seeding (x, x*1812433253+1, ...) and one xorshift128 step.
    Rand random(1);
    EXPECT_EQ(random.x, 1u);
    EXPECT_EQ(random.y, 1812433254u);
    // Unsigned arithmetic wraps modulo 2^32, so the expected value needs no wider type.
    EXPECT_EQ(random.z, 1812433254u * 1812433253u + 1u);
    // The state is read before Get() advances it. With x = 1, t is 1 ^ 2048 = 2049, and t ^ (t >>
    // 8) is 2049 ^ 8 = 2057.
    const uint32_t x = 1, w = random.w;
    const uint32_t t = x ^ (x << 11);
    const uint32_t expected = w ^ (w >> 19) ^ t ^ (t >> 8);
    EXPECT_EQ(random.Get(), expected);
    // The float multiplier has the bits 0x34000001, so the largest 23-bit value maps to exactly 1.
    EXPECT_EQ(FloatBits(1.1920930e-07f), 0x34000001u);
    EXPECT_EQ(Rand::ToFloat(0x7FFFFFu), 1.0f);
    // This input has no bit set among the low 23, so a result of 0 shows that the upper bits are
    // ignored.
    EXPECT_EQ(Rand::ToFloat(0xFF800000u), 0.0f);
    // A stored seed of 0 takes the next value of the counter.
    const uint32_t first = ResolveParticleSeed(0);
    // The counter's starting value is not assumed; the test asks for a step of one between two
    // calls.
    EXPECT_EQ(ResolveParticleSeed(0), first + 1);
    EXPECT_EQ(ResolveParticleSeed(77), 77u);
}

TEST(ParticleCurves, TwoSegmentFormFitsAtMostThreeKeysSpanningZeroToOne)
{
    OptimizedPolynomialCurve poly;
    // The last argument scales the values: the middle key's 1 becomes 2 at time 0.5, and that
    // key's time becomes the split.
    EXPECT_TRUE(poly.BuildOptimizedCurve(CurveOfKeys({{0, 0}, {0.5f, 1}, {1, 0}}), 2.0f));
    EXPECT_EQ(poly.splitTime, 0.5f);
    EXPECT_NEAR(poly.Evaluate(0.5f), 2.0f, 1e-5f);
    EXPECT_NEAR(poly.Evaluate(1.0f), 0.0f, 1e-5f);

    // Two keys: the second segment copies the first and the split is at the end.
    ASSERT_TRUE(poly.BuildOptimizedCurve(CurveOfKeys({{0, 1}, {1, 3}}), 1.0f));
    EXPECT_EQ(poly.splitTime, 1.0f);
    EXPECT_EQ(std::memcmp(poly.segments[0], poly.segments[1], sizeof(poly.segments[0])), 0);

    // Four keys, or a first key at 0.1, do not fit and leave the previous contents.
    EXPECT_FALSE(poly.BuildOptimizedCurve(CurveOfKeys({{0, 0}, {0.3f, 1}, {0.6f, 1}, {1, 0}}), 1.0f));
    EXPECT_FALSE(poly.BuildOptimizedCurve(CurveOfKeys({{0.1f, 0}, {1, 1}}), 1.0f));
    // The curve from 1 to 3 is still in place, and its midpoint is 2.
    EXPECT_NEAR(poly.Evaluate(0.5f), 2.0f, 1e-5f);
}

TEST(ParticleCurves, MultiSegmentFormAddsConstantEndsAndHoldsEightSegments)
{
    PolynomialCurve poly;
    // The first key is at 0.2, so a constant piece covering 0 to 0.2 goes in front. That makes two
    // segments, and a lookup at 0.1 gives the first key's 4.
    ASSERT_TRUE(poly.BuildCurve(CurveOfKeys({{0.2f, 4}, {1, 4}}), 1.0f));
    EXPECT_EQ(poly.segmentCount, 2);
    EXPECT_EQ(poly.segmentEnds[0], 0.2f);
    EXPECT_EQ(poly.Evaluate(0.1f), 4.0f);

    AnimationCurve eight;
    for (int i = 0; i < 8; ++i)
        eight.AddKey(Keyframe(float(i) / 7.0f, float(i)));
    // Pins the last key to the end of the range, so no constant piece follows it: eight keys make
    // seven segments.
    eight.GetKeys().back().time = 1.0f;
    ASSERT_TRUE(poly.BuildCurve(eight, 1.0f));
    EXPECT_EQ(poly.segmentCount, 7);

    AnimationCurve nine;
    // The keys run from 0.1 to 0.9. Eight spans between them plus a constant piece at both ends
    // would make ten segments.
    for (int i = 0; i < 9; ++i)
        nine.AddKey(Keyframe(0.1f + 0.1f * float(i), 1.0f));
    EXPECT_FALSE(PolynomialCurve::IsValidCurve(nine));
    EXPECT_FALSE(poly.BuildCurve(nine, 1.0f));

    // A constant 3 integrates to 3 t and twice to 1.5 t^2.
    ASSERT_TRUE(poly.BuildCurve(CurveOfKeys({{0, 3}, {1, 3}}), 1.0f));
    // Integration rewrites the curve in place, so each form works on its own copy.
    PolynomialCurve once = poly, twice = poly;
    once.Integrate();
    twice.DoubleIntegrate();
    EXPECT_NEAR(once.EvaluateIntegral(0.5f), 1.5f, 1e-6f);
    EXPECT_NEAR(twice.EvaluateDoubleIntegral(0.5f), 0.375f, 1e-6f);
}

TEST(ParticleCurves, MinMaxCurveModes)
{
    MinMaxCurve curve;
    // The scalar multiplies both curves, so the maximum is 5 * 2 = 10 and the minimum 1 * 2 = 2.
    curve.scalar = 2.0f;
    curve.maxCurve = ParticleAnimationCurve();
    curve.maxCurve.AddKey(Keyframe(0, 5));
    curve.maxCurve.AddKey(Keyframe(1, 5));
    curve.minCurve = ParticleAnimationCurve();
    curve.minCurve.AddKey(Keyframe(0, 1));
    curve.minCurve.AddKey(Keyframe(1, 1));
    curve.isOptimizedCurve = curve.BuildOptimized();

    curve.minMaxState = kMMCScalar;
    EXPECT_EQ(curve.Evaluate(0.3f, 0.7f), 2.0f);
    curve.minMaxState = kMMCTwoConstants;
    EXPECT_EQ(curve.Evaluate(0.3f, 0.0f), 2.0f);
    EXPECT_EQ(curve.Evaluate(0.3f, 1.0f), 10.0f);
    curve.minMaxState = kMMCCurve;
    // The optimised form is built again after each switch to a curve state, before the curve is
    // evaluated.
    curve.isOptimizedCurve = curve.BuildOptimized();
    // With a single curve the second argument has no effect: the maximum curve alone gives 10.
    EXPECT_NEAR(curve.Evaluate(0.3f, 0.25f), 10.0f, 1e-5f);
    curve.minMaxState = kMMCTwoCurves;
    curve.isOptimizedCurve = curve.BuildOptimized();
    // The second argument blends from minimum to maximum: 1.5 + 2.5 = 4.
    EXPECT_NEAR(curve.Evaluate(0.3f, 0.25f), 0.75f * 2.0f + 0.25f * 10.0f, 1e-5f);

    const ParticleRange range = curve.GetRange();
    EXPECT_EQ(range.min, 2.0f);
    EXPECT_EQ(range.max, 10.0f);
    // The integral of the constants 2 and 10 over [0, 1] spans [0, 10].
    const ParticleRange integral = curve.GetIntegralRange();
    EXPECT_NEAR(integral.min, 0.0f, 1e-6f);
    EXPECT_NEAR(integral.max, 10.0f, 1e-5f);
}

TEST(ParticleCurves, CubicRootsOfKnownPolynomials)
{
    double roots[3];
    // (x - 1)(x - 2)(x - 3)
    ASSERT_EQ(CubicPolynomialRoots(1, -6, 11, -6, roots), 3);
    // Sorting keeps the test independent of the order in which the roots are returned.
    std::sort(roots, roots + 3);
    EXPECT_NEAR(roots[0], 1.0, 1e-9);
    EXPECT_NEAR(roots[1], 2.0, 1e-9);
    EXPECT_NEAR(roots[2], 3.0, 1e-9);
    // A quadratic without real roots, and a linear one.
    EXPECT_EQ(CubicPolynomialRoots(0, 1, 0, 1, roots), 0);
    ASSERT_EQ(CubicPolynomialRoots(0, 0, 2, -1, roots), 1);
    EXPECT_NEAR(roots[0], 0.5, 1e-12);
}

TEST(ParticleColor, PackedLerpAndModulate)
{
    struct Case
    {
        uint32_t a, b, f, lerp;
    };
    // The factor runs from 0 to 256, where 256 gives b exactly. In the last row 255 falls to
    // 191.25 and 0 rises to 63.75, and both are cut to 0xBF and 0x3F.
    const Case cases[] = {
        {0x00000000u, 0xFFFFFFFFu, 0, 0x00000000u},
        {0x00000000u, 0xFFFFFFFFu, 256, 0xFFFFFFFFu},
        {0x10203040u, 0x50607080u, 128, 0x30405060u},
        {0xFF00FF00u, 0x00FF00FFu, 64, 0xBF3FBF3Fu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lerp8(c.a, c.b, c.f), c.lerp) << std::hex << c.a << " " << c.b << " " << c.f;
    // White must change nothing. Without the + 1 in the formula below, (0x80 * 0xFF) >> 8 would
    // give 0x7F.
    EXPECT_EQ(ModulateColor(0x80C0FF40u, 0xFFFFFFFFu), 0x80C0FF40u);
    EXPECT_EQ(ModulateColor(0x80C0FF40u, 0u), 0u);
    // (0x80 * (0x80 + 1)) >> 8 = 0x40 in every channel.
    EXPECT_EQ(ModulateColor(0x80808080u, 0x80808080u), 0x40404040u);
    EXPECT_EQ(TimeToKey(-1.0f), 0u);
    EXPECT_EQ(TimeToKey(2.0f), 0xFFFFu);
    EXPECT_EQ(TimeToKey(0.5f), 32768u);
    // A NaN fails every ordered comparison, so clamping needs care to bring it to a defined key.
    EXPECT_EQ(TimeToKey(std::nanf("")), 0u);
}

TEST(ParticleColor, GradientLookupsAtKeysAndBetween)
{
    Gradient gradient;
    // Red is the lowest byte of the packed value, so this colour reads as 0xFF0000FF. Colour and
    // alpha share the key slots but have separate times.
    gradient.key[0] = ColorRGBA32(255, 0, 0, 255);
    gradient.key[1] = ColorRGBA32(0, 0, 255, 0);
    gradient.ctime[0] = gradient.atime[0] = 0;
    gradient.ctime[1] = gradient.atime[1] = 65535;
    EXPECT_EQ(EvaluateGradient(gradient, 0), 0xFF0000FFu);
    EXPECT_EQ(EvaluateGradient(gradient, 0xFFFF), 0x00FF0000u);
    const uint32_t middle = EvaluateGradient(gradient, 32768);
    EXPECT_EQ(middle & 0xFFu, 0x7Fu);          // red halfway down
    EXPECT_EQ((middle >> 16) & 0xFFu, 0x7Fu);  // blue halfway up
    EXPECT_EQ(middle >> 24, 0x7Fu);            // alpha from the alpha keys (an arithmetic shift rounds down)

    OptimizedGradient table;
    gradient.GetOptimizedGradient(table);
    EXPECT_EQ(EvaluateOptimizedGradient(table, 0), 0xFF0000FFu);
    EXPECT_EQ(EvaluateOptimizedGradient(table, 0xFFFF), 0x00FF0000u);
    // One key or none: opaque white.
    table.keyCount = 1;
    // The entries of the two-key build are still in the table, so the white comes from the count
    // alone.
    EXPECT_EQ(EvaluateOptimizedGradient(table, 100), 0xFFFFFFFFu);
}
