#pragma once

#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"

// A [min, max] pair of the range helpers.
struct ParticleRange
{
    float min;
    float max;
};
// Lowers the minimum to v and raises the maximum to v as needed.
inline void ExtendRange(ParticleRange& range, float v)
{
    if (v < range.min)
        range.min = v;
    if (v > range.max)
        range.max = v;
}
// Scale 1 / (b - a) and offset -a / (b - a): x * scale + offset maps a..b onto 0..1.
void ScaleOffsetFromRange(float a, float b, float& scale, float& offset);

// Real roots of a x^3 + b x^2 + c x + d (at most three), computed in double precision.
int CubicPolynomialRoots(double a, double b, double c, double d, double roots[3]);

// The float curve of particle properties: serialized with version 2.
class ParticleAnimationCurve : public AnimationCurve
{
public:
    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        AnimationCurve::Transfer(transfer);
    }
};

// Two cubic segments split at splitTime, the scale folded in: the per-particle form of a curve of at most
// three keys spanning 0..1.
struct OptimizedPolynomialCurve
{
    float segments[2][4]; // a, b, c, d: ((a x + b) x + c) x + d
    float splitTime;
    float integralAtSplit;

    OptimizedPolynomialCurve();
    // False (contents kept) when the curve does not fit.
    bool BuildOptimizedCurve(const AnimationCurve& curve, float scale);
    float Evaluate(float t) const
    {
        const float* s = segments[0];
        float x = t;
        if (t > splitTime)
        {
            s = segments[1];
            x = t - splitTime;
        }
        return ((s[0] * x + s[1]) * x + s[2]) * x + s[3];
    }
    void Integrate();
    float EvaluateIntegral(float t) const;
    void DoubleIntegrate();
    float EvaluateDoubleIntegral(float t) const;
    // Extremes of the integrated form over [0, 1], widening the range.
    void FindIntegralRange(ParticleRange& range) const;
};

// Up to eight cubic segments: the form that can be integrated once or twice over any curve that fits.
struct PolynomialCurve
{
    enum { kMaxSegments = 8 };
    float coefficients[kMaxSegments][4];
    float integralOffsets[kMaxSegments];
    float doubleIntegralOffsets[kMaxSegments];
    float segmentEnds[kMaxSegments];
    int32_t segmentCount;

    PolynomialCurve();
    // False when the curve needs more than eight segments.
    bool BuildCurve(const AnimationCurve& curve, float scale);
    static bool IsValidCurve(const AnimationCurve& curve);
    float Evaluate(float t) const;
    void Integrate();
    float EvaluateIntegral(float t) const;
    void DoubleIntegrate();
    float EvaluateDoubleIntegral(float t) const;
    void FindIntegralRange(ParticleRange& range) const;

private:
    int FindSegment(float t, float& x) const;
};

// Value range of a curve: every key and the extremes inside each segment.
ParticleRange CalculateCurveRange(const AnimationCurve& curve);

enum MinMaxCurveState
{
    kMMCScalar = 0,
    kMMCCurve = 1,
    kMMCTwoCurves = 2,
    kMMCTwoConstants = 3,
};

// A float that is a constant, a curve over normalized time, or random between two curves or constants.
class MinMaxCurve
{
public:
    OptimizedPolynomialCurve polyMax;
    OptimizedPolynomialCurve polyMin;
    float scalar = 1.0f;
    int16_t minMaxState = kMMCScalar;
    bool isOptimizedCurve = false;
    ParticleAnimationCurve maxCurve;
    ParticleAnimationCurve minCurve;

    MinMaxCurve();

    // t normalized time, r random in [0, 1]; the general order (constants, scalar, polynomials, curves).
    float Evaluate(float t, float r) const;
    // Rebuilds both two-segment forms with the scale; true when both fit.
    bool BuildOptimized(float scale);
    bool BuildOptimized() { return BuildOptimized(scalar); }
    void BuildPolynomials(PolynomialCurve& outMax, PolynomialCurve& outMin, float scale) const;
    bool FitsPolynomial() const;
    bool UsesMinCurve() const { return minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants; }
    ParticleRange GetRange() const;
    ParticleRange GetIntegralRange() const;
    ParticleRange GetDoubleIntegralRange() const;

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
            isOptimizedCurve = BuildOptimized(scalar);
    }
};

// The stored gradient of particle colours.
class ParticleGradient : public Gradient
{
public:
    static const char* GetTypeString() { return "GradientNEW"; }
};

enum MinMaxGradientState
{
    kMMGColor = 0,
    kMMGGradient = 1,
    kMMGTwoColors = 2,
    kMMGTwoGradients = 3,
};

// A colour that is a constant, a gradient, or random between two colours or two gradients.
class MinMaxGradient
{
public:
    ParticleGradient maxGradient;
    ParticleGradient minGradient;
    ColorRGBA32 minColor{255, 255, 255, 255};
    ColorRGBA32 maxColor{255, 255, 255, 255};
    int16_t minMaxState = kMMGColor;

    // The fast lookup table of the max gradient and, in the two-gradient mode, of the min gradient.
    void BuildOptimized(OptimizedGradient& outMax, OptimizedGradient& outMin) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
};
