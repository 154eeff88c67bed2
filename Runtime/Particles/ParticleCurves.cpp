/*
 * Turns AnimationCurves into piecewise cubics that can be evaluated, integrated once or twice in
 * closed form, and searched for their range. OptimizedPolynomialCurve holds two segments,
 * PolynomialCurve up to kMaxSegments with an offset for each, and MinMaxCurve mixes a minimum and
 * a maximum curve by the factor r. Coefficients run from the cubic term down to the constant, in
 * time local to the segment's start. Integrate and DoubleIntegrate rewrite them in place, so one
 * of the two runs, once, on a freshly built curve before the matching evaluation.
 */
#include "Runtime/Particles/ParticleCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The Hermite cubic (a, b, c, d) of the curve between keys i and j, local time from key i.
void SegmentCoefficients(const AnimationCurve& curve, int i, int j, float out[4])
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, i, j, 0.0f);
    for (int k = 0; k < 4; ++k)
        out[k] = cache.coeff[k];
}

double SignedCbrt(double v)
{
    return v < 0.0 ? -std::cbrt(-v) : std::cbrt(v);
}

// Returns the number of real roots. An a near 0 leaves a linear equation, and a constant has no
// roots even if it is 0. A double root is reported twice, which does not matter when extending a
// range.
int QuadraticRoots(double a, double b, double c, double* roots)
{
    if (std::fabs(a) < 0.00001)
    {
        if (std::fabs(b) > 0.00001)
        {
            roots[0] = -c / b;
            return 1;
        }
        return 0;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0)
        return 0;
    const double s = std::sqrt(disc);
    roots[0] = (-b + s) / (2.0 * a);
    roots[1] = (-b - s) / (2.0 * a);
    return 2;
}

// Value of an integrated segment s(x) = x (d + x (c + x (b + a x))).
float IntegralSegment(const float s[4], float x)
{
    return x * (s[3] + x * (s[2] + x * (s[1] + s[0] * x)));
}
// Expects (a/20, b/12, c/6, d/2). Value and slope are 0 at x = 0, so callers add what earlier
// segments contribute.
float DoubleIntegralSegment(const float s[4], float x)
{
    return x * x * (s[3] + x * (s[2] + x * (s[1] + s[0] * x)));
}

// Extremes of one integrated segment over [0, length]: its derivative is the original cubic
// (4a x^3 + 3b x^2 + 2c x + d in the integrated coefficients).
void IntegratedSegmentRange(const float s[4], float length, ParticleRange& range)
{
    // The factors undo Integrate's divisions. The value 0 at the segment's start is not added: it
    // is already in the range GetIntegralRange begins with, or was added as the end of the segment
    // before.
    double roots[3];
    const int n = CubicPolynomialRoots(4.0 * s[0], 3.0 * s[1], 2.0 * s[2], s[3], roots);
    for (int i = 0; i < n; ++i)
        if (roots[i] >= 0.0 && roots[i] < length)
            ExtendRange(range, IntegralSegment(s, float(roots[i])));
    ExtendRange(range, IntegralSegment(s, length));
}
} // namespace

// Makes x * scale + offset map a to 0 and b to 1: for 2 and 4 the results are 0.5 and -1. The two
// must differ, since both results divide by b - a.
void ScaleOffsetFromRange(float a, float b, float& scale, float& offset)
{
    scale = 1.0f / (b - a);
    offset = -a / (b - a);
}

// Finds one real root, divides it out and leaves the rest to QuadraticRoots; the roots are not
// sorted. For x^3 - 6x^2 + 11x - 6 the first root is 3, and the remaining x^2 - 3x + 2 gives 2 and
// 1.
int CubicPolynomialRoots(double a, double b, double c, double d, double roots[3])
{
    if (std::fabs(a) < 0.0001)
        return QuadraticRoots(b, c, d, roots);
    // With x = y - f the cubic becomes y^3 + 3g y + 2q = 0. A negative disc means three real roots
    // and takes the cosine form, where ch - g / ch equals 2 sqrt(-g); otherwise Cardano's formula
    // applies.
    const double f = b / (3.0 * a);
    const double g = c / (3.0 * a) - f * f;
    const double q = d / (2.0 * a) + f * f * f - c * f / (2.0 * a);
    const double disc = g * g * g + q * q;
    double root;
    if (disc >= 0.0)
    {
        const double u = SignedCbrt(std::sqrt(disc) - q);
        root = u - f - g / u;
    }
    else
    {
        const double h = std::sqrt(-g * g * g);
        const double ch = std::cbrt(h);
        root = (ch - g / ch) * std::cos(std::acos(-q / h) / 3.0) - f;
    }
    roots[0] = root;
    return 1 + QuadraticRoots(a, root * a + b, root * b + c + root * root * a, roots + 1);
}

// ----- OptimizedPolynomialCurve ----------------------------------------------------------------------

OptimizedPolynomialCurve::OptimizedPolynomialCurve()
{
    std::memset(segments, 0, sizeof(segments));
    splitTime = 1.0f;
    integralAtSplit = 0.0f;
}

bool OptimizedPolynomialCurve::BuildOptimizedCurve(const AnimationCurve& curve, float scale)
{
    const int keys = curve.GetKeyCount();
    // Two segments allow three keys at most, with the outer ones at 0 and 1, since only the split
    // time is stored. A refused curve leaves the object as it was.
    if (keys > 3)
        return false;
    if (keys >= 2 && (std::fabs(curve.GetKey(0).time) >= 0.0001f || std::fabs(curve.GetKey(keys - 1).time - 1.0f) >= 0.0001f))
        return false;
    std::memset(segments, 0, sizeof(segments));
    splitTime = 1.0f;
    if (keys == 0)
        return true;
    if (keys == 1)
    {
        segments[0][3] = segments[1][3] = scale * curve.GetKey(0).value;
        return true;
    }
    for (int i = 0; i < 2; ++i)
    {
        // Two keys make one segment. Its copy fills the second, which contributes nothing to the
        // integrals up to the split time of 1.
        if (i + 1 < keys)
            SegmentCoefficients(curve, i, i + 1, segments[i]);
        else
            std::memcpy(segments[1], segments[0], sizeof(segments[0]));
    }
    splitTime = keys == 3 ? curve.GetKey(1).time : 1.0f;
    for (auto& s : segments)
        for (float& c : s)
            c *= scale;
    return true;
}

void OptimizedPolynomialCurve::Integrate()
{
    for (auto& s : segments)
    {
        s[0] /= 4.0f;
        s[1] /= 3.0f;
        s[2] /= 2.0f;
    }
}

float OptimizedPolynomialCurve::EvaluateIntegral(float t) const
{
    const float t0 = std::min(t, splitTime);
    const float t1 = std::max(t - splitTime, 0.0f);
    return IntegralSegment(segments[0], t0) + IntegralSegment(segments[1], t1);
}

void OptimizedPolynomialCurve::DoubleIntegrate()
{
    const float* s0 = segments[0];
    const float s = splitTime;
    // The second segment needs the single integral at the split as its starting slope. It has to
    // be taken before the loop, while the coefficients are still those of the curve itself.
    integralAtSplit = s * (s0[3] + s * (s0[2] / 2.0f + s * (s0[1] / 3.0f + s0[0] / 4.0f * s)));
    for (auto& seg : segments)
    {
        seg[0] /= 20.0f;
        seg[1] /= 12.0f;
        seg[2] /= 6.0f;
        seg[3] /= 2.0f;
    }
}

float OptimizedPolynomialCurve::EvaluateDoubleIntegral(float t) const
{
    const float t0 = std::min(t, splitTime);
    const float t1 = std::max(t - splitTime, 0.0f);
    // For a constant 2 split at 0.5, t = 1 gives 0.25 + 0.5 * 1 + 0.25 = 1, the same as 2 * t^2 /
    // 2.
    return DoubleIntegralSegment(segments[0], t0) + t1 * integralAtSplit + DoubleIntegralSegment(segments[1], t1);
}

void OptimizedPolynomialCurve::FindIntegralRange(ParticleRange& range) const
{
    IntegratedSegmentRange(segments[0], splitTime, range);
    if (splitTime < 1.0f)
    {
        ParticleRange second = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
        IntegratedSegmentRange(segments[1], 1.0f - splitTime, second);
        // The second segment's extremes are relative to the split, so the integral reached there
        // is added to them.
        const float base = IntegralSegment(segments[0], splitTime);
        ExtendRange(range, base + second.min);
        ExtendRange(range, base + second.max);
    }
}

// ----- PolynomialCurve -------------------------------------------------------------------------------

PolynomialCurve::PolynomialCurve()
{
    std::memset(coefficients, 0, sizeof(coefficients));
    std::memset(integralOffsets, 0, sizeof(integralOffsets));
    std::memset(doubleIntegralOffsets, 0, sizeof(doubleIntegralOffsets));
    std::memset(segmentEnds, 0, sizeof(segmentEnds));
    segmentCount = 1;
    // The last segment ends a little past 1, so that a t of 1 with rounding error still finds it.
    segmentEnds[0] = 1.01f;
}

bool PolynomialCurve::IsValidCurve(const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return true;
    // A curve whose keys do not reach 0 or 1 needs a constant segment on that side: keys at 0.2
    // and 0.6 take 1 + 1 + 1 = 3 segments.
    const int segments = (keys - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(keys - 1).time != 1.0f ? 1 : 0);
    return segments <= kMaxSegments;
}

bool PolynomialCurve::BuildCurve(const AnimationCurve& curve, float scale)
{
    *this = PolynomialCurve();
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return true;
    if (keys == 1)
    {
        coefficients[0][3] = scale * curve.GetKey(0).value;
        return true;
    }
    // The reset has already run, so a refused curve leaves a constant 0.
    if (!IsValidCurve(curve))
        return false;
    int n = 0;
    if (curve.GetKey(0).time != 0.0f)
    {
        // Stored unscaled, because the loop at the end scales each segment.
        coefficients[n][3] = curve.GetKey(0).value;
        segmentEnds[n++] = curve.GetKey(0).time;
    }
    for (int i = 0; i + 1 < keys; ++i)
    {
        SegmentCoefficients(curve, i, i + 1, coefficients[n]);
        segmentEnds[n++] = curve.GetKey(i + 1).time;
    }
    if (curve.GetKey(keys - 1).time != 1.0f)
    {
        coefficients[n][3] = curve.GetKey(keys - 1).value;
        segmentEnds[n++] = 1.0f;
    }
    segmentCount = n;
    segmentEnds[n - 1] = 1.01f;
    for (int k = 0; k < n; ++k)
        for (float& c : coefficients[k])
            c *= scale;
    return true;
}

// Linear search for the segment holding t; x receives the time since its start. A t exactly on a
// boundary belongs to the earlier segment. Past the last end the result is -1, for which Evaluate
// returns 0 and the integral methods return 1.
int PolynomialCurve::FindSegment(float t, float& x) const
{
    float start = 0.0f;
    for (int k = 0; k < segmentCount; ++k)
    {
        if (t <= segmentEnds[k])
        {
            x = t - start;
            return k;
        }
        start = segmentEnds[k];
    }
    return -1;
}

float PolynomialCurve::Evaluate(float t) const
{
    float x;
    const int k = FindSegment(t, x);
    if (k < 0)
        return 0.0f;
    const float* s = coefficients[k];
    return ((s[0] * x + s[1]) * x + s[2]) * x + s[3];
}

void PolynomialCurve::Integrate()
{
    integralOffsets[0] = 0.0f;
    float start = 0.0f;
    // Each offset is the integral up to the start of segment k: a value of 2 held until 0.25 gives
    // 0.5. It is worked out on a copy, because the coefficients change only in the second loop.
    // The last segment's length is not used, so its end at 1.01 has no effect.
    for (int k = 1; k < segmentCount; ++k)
    {
        const float* s = coefficients[k - 1];
        const float len = segmentEnds[k - 1] - start;
        const float integrated[4] = {s[0] / 4.0f, s[1] / 3.0f, s[2] / 2.0f, s[3]};
        integralOffsets[k] = integralOffsets[k - 1] + IntegralSegment(integrated, len);
        start = segmentEnds[k - 1];
    }
    for (int k = 0; k < segmentCount; ++k)
    {
        coefficients[k][0] /= 4.0f;
        coefficients[k][1] /= 3.0f;
        coefficients[k][2] /= 2.0f;
    }
}

float PolynomialCurve::EvaluateIntegral(float t) const
{
    float x;
    const int k = FindSegment(t, x);
    if (k < 0)
        return 1.0f;
    return integralOffsets[k] + IntegralSegment(coefficients[k], x);
}

void PolynomialCurve::DoubleIntegrate()
{
    // Has to come first: integralOffsets are the slopes with which the double integral enters each
    // segment, and the divisors below build on those already applied.
    Integrate();
    for (int k = 0; k < segmentCount; ++k)
    {
        // From the once-integrated (a/4, b/3, c/2, d) to (a/20, b/12, c/6, d/2).
        coefficients[k][0] /= 5.0f;
        coefficients[k][1] /= 4.0f;
        coefficients[k][2] /= 3.0f;
        coefficients[k][3] /= 2.0f;
    }
    doubleIntegralOffsets[0] = 0.0f;
    float start = 0.0f;
    for (int k = 1; k < segmentCount; ++k)
    {
        const float len = std::max(segmentEnds[k - 1] - start, 0.0f);
        doubleIntegralOffsets[k] = doubleIntegralOffsets[k - 1] + integralOffsets[k - 1] * len +
                                   DoubleIntegralSegment(coefficients[k - 1], len);
        start = segmentEnds[k - 1];
    }
}

float PolynomialCurve::EvaluateDoubleIntegral(float t) const
{
    float x;
    const int k = FindSegment(t, x);
    if (k < 0)
        return 1.0f;
    return doubleIntegralOffsets[k] + integralOffsets[k] * x + DoubleIntegralSegment(coefficients[k], x);
}

void PolynomialCurve::FindIntegralRange(ParticleRange& range) const
{
    float start = 0.0f;
    for (int k = 0; k < segmentCount; ++k)
    {
        // Brings the last end back from 1.01 to 1, so that nothing past the curve counts.
        const float end = std::min(segmentEnds[k], 1.0f);
        ParticleRange local = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
        IntegratedSegmentRange(coefficients[k], end - start, local);
        ExtendRange(range, integralOffsets[k] + local.min);
        ExtendRange(range, integralOffsets[k] + local.max);
        start = segmentEnds[k];
    }
}

// Covers the keys and the turning points between them, where 3a x^2 + 2b x + c is 0. For a segment
// x - x^2 of length 1 the root is 0.5 and the value 0.25, above both keys. Without keys the result
// is the inverted infinite range.
ParticleRange CalculateCurveRange(const AnimationCurve& curve)
{
    ParticleRange range = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    const int keys = curve.GetKeyCount();
    for (int i = 0; i < keys; ++i)
        ExtendRange(range, curve.GetKey(i).value);
    for (int i = 0; i + 1 < keys; ++i)
    {
        float s[4];
        SegmentCoefficients(curve, i, i + 1, s);
        const float length = curve.GetKey(i + 1).time - curve.GetKey(i).time;
        const double a = 3.0 * s[0], b = 2.0 * s[1], c = s[2];
        double roots[2];
        int n = 0;
        if (std::fabs(a) < 0.00001)
        {
            if (std::fabs(b) > 0.00001)
                roots[n++] = -c / b;
        }
        else
        {
            const double disc = b * b - 4.0 * a * c;
            if (disc >= 0.0)
            {
                roots[n++] = (-b + std::sqrt(disc)) / (2.0 * a);
                roots[n++] = (-b - std::sqrt(disc)) / (2.0 * a);
            }
        }
        for (int r = 0; r < n; ++r)
            if (roots[r] >= 0.0 && roots[r] < length)
            {
                const float x = float(roots[r]);
                ExtendRange(range, ((s[0] * x + s[1]) * x + s[2]) * x + s[3]);
            }
    }
    return range;
}

// ----- MinMaxCurve -----------------------------------------------------------------------------------

MinMaxCurve::MinMaxCurve()
{
    maxCurve.AddKey(Keyframe(0.0f, 1.0f));
    maxCurve.AddKey(Keyframe(1.0f, 1.0f));
    minCurve.AddKey(Keyframe(0.0f, 0.0f));
    minCurve.AddKey(Keyframe(1.0f, 0.0f));
    BuildOptimized(1.0f);
}

float MinMaxCurve::Evaluate(float t, float r) const
{
    if (minMaxState == kMMCScalar)
        return scalar;
    // Only the first key of each curve counts here, so both need one. With scalar 2, keys 1 and 3
    // and r = 0.25 the result is 0.75 * 2 + 0.25 * 6 = 3.
    if (minMaxState == kMMCTwoConstants)
        return (1.0f - r) * (scalar * minCurve.GetKey(0).value) + r * (scalar * maxCurve.GetKey(0).value);
    // BuildOptimized has put the scale into both polynomials, so scalar is not applied here and a
    // changed scalar needs a rebuild.
    if (isOptimizedCurve)
        return (1.0f - r) * polyMin.Evaluate(t) + r * polyMax.Evaluate(t);
    const float v = maxCurve.Evaluate(t) * scalar;
    if (minMaxState == kMMCCurve)
        return v;
    return r * v + (1.0f - r) * (minCurve.Evaluate(t) * scalar);
}

bool MinMaxCurve::BuildOptimized(float scale)
{
    // Both are built even if the first does not fit. When the min curve is not in use both hold
    // maxCurve, and the blend in Evaluate gives the same value for any r.
    const bool maxFits = polyMax.BuildOptimizedCurve(maxCurve, scale);
    const bool minFits = polyMin.BuildOptimizedCurve(UsesMinCurve() ? minCurve : maxCurve, scale);
    return maxFits && minFits;
}

void MinMaxCurve::BuildPolynomials(PolynomialCurve& outMax, PolynomialCurve& outMin, float scale) const
{
    outMax.BuildCurve(maxCurve, scale);
    outMin.BuildCurve(UsesMinCurve() ? minCurve : maxCurve, scale);
}

bool MinMaxCurve::FitsPolynomial() const
{
    return PolynomialCurve::IsValidCurve(maxCurve) && (!UsesMinCurve() || PolynomialCurve::IsValidCurve(minCurve));
}

ParticleRange MinMaxCurve::GetRange() const
{
    ParticleRange range = CalculateCurveRange(maxCurve);
    if (UsesMinCurve())
    {
        const ParticleRange other = CalculateCurveRange(minCurve);
        ExtendRange(range, other.min);
        ExtendRange(range, other.max);
    }
    range.min *= scalar;
    range.max *= scalar;
    return range;
}

ParticleRange MinMaxCurve::GetIntegralRange() const
{
    // The integral is 0 at t = 0, so 0 is always in the range. The stored polynomials are copied
    // below because Integrate would change the ones Evaluate reads.
    ParticleRange range = {0.0f, 0.0f};
    if (isOptimizedCurve)
    {
        OptimizedPolynomialCurve a = polyMax, b = polyMin;
        a.Integrate();
        b.Integrate();
        a.FindIntegralRange(range);
        b.FindIntegralRange(range);
    }
    else
    {
        PolynomialCurve a, b;
        BuildPolynomials(a, b, scalar);
        a.Integrate();
        b.Integrate();
        a.FindIntegralRange(range);
        b.FindIntegralRange(range);
    }
    return range;
}

ParticleRange MinMaxCurve::GetDoubleIntegralRange() const
{
    ParticleRange range = {0.0f, 0.0f};
    if (isOptimizedCurve)
    {
        OptimizedPolynomialCurve a = polyMax, b = polyMin;
        a.DoubleIntegrate();
        b.DoubleIntegrate();
        // The exact extremes lie at the zeros of the single integral, a quartic. The curves are
        // sampled at steps of 0.05 up to 1 instead, so a peak between two samples is met only
        // approximately.
        float t = 0.0f;
        for (int i = 0; i < 20; ++i)
        {
            t += 0.05f;
            ExtendRange(range, a.EvaluateDoubleIntegral(t));
            ExtendRange(range, b.EvaluateDoubleIntegral(t));
        }
    }
    else
    {
        PolynomialCurve a, b;
        BuildPolynomials(a, b, scalar);
        a.DoubleIntegrate();
        b.DoubleIntegrate();
        float t = 0.0f;
        for (int i = 0; i < 20; ++i)
        {
            t += 0.05f;
            ExtendRange(range, a.EvaluateDoubleIntegral(t));
            ExtendRange(range, b.EvaluateDoubleIntegral(t));
        }
    }
    return range;
}

void MinMaxGradient::BuildOptimized(OptimizedGradient& outMax, OptimizedGradient& outMin) const
{
    // outMin is written only for two gradients; otherwise it keeps its old contents.
    maxGradient.GetOptimizedGradient(outMax);
    if (minMaxState == kMMGTwoGradients)
        minGradient.GetOptimizedGradient(outMin);
}
