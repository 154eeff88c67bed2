/*
 * Checks keyframe curves through their public calls and, by way of a small subclass, through the
 * bounds of their two cached segments. Expected values come from a Hermite formula written
 * separately, so an error in the curve's polynomial cannot hide in the reference. The cache tests
 * depend on the order of calls: one evaluation fills a cache, and a later evaluation, key change,
 * time scaling or stream read shows whether the old segment is reused or dropped. Vector and
 * quaternion curves are covered where infinite slopes act on single components.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Tests/TestTransferStream.h"

namespace
{
// Plays three parts below: a slope of infinity marks a step, a cache end of infinity marks a range
// without end, and a cache start of infinity marks an empty cache, since no finite time reaches
// it.
const float kInf = std::numeric_limits<float>::infinity();

// Exposes the segment caches.
class CurveProbe : public AnimationCurve
{
public:
    const Cache& EvaluationCache() const { return m_EvaluationCache; }
    const Cache& ClampCache() const { return m_ClampCache; }
};

// The cubic Hermite value between two keys, written out independently of the curve's polynomial form.
float Hermite(const Keyframe& l, const Keyframe& r, float t)
{
    float dx = r.time - l.time;
    float s = (t - l.time) / dx;
    // Slopes are per unit of time while s runs from 0 to 1, so they are scaled by the key
    // distance. For the two-key curve at t = 1: dx = 2, s = 0.5, m0 = 1, m1 = -2, giving 0.5 +
    // 0.125 + 1.5 + 0.25 = 2.375.
    float m0 = l.outSlope * dx, m1 = r.inSlope * dx;
    return (2 * s * s * s - 3 * s * s + 1) * l.value + (s * s * s - 2 * s * s + s) * m0 +
           (3 * s * s - 2 * s * s * s) * r.value + (s * s * s - s * s) * m1;
}

// Keys at 0 and 2 with uneven slopes, so that mirrored or shifted times give distinct values.
CurveProbe MakeTwoKeyCurve(int pre, int post)
{
    CurveProbe curve;
    curve.AddKey(Keyframe(0.0f, 1.0f, 0.5f, 0.5f));
    curve.AddKey(Keyframe(2.0f, 3.0f, -1.0f, -1.0f));
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}

// Must use the same two keys as MakeTwoKeyCurve. It gives 1.547 at 0.5 but 3.016 at 1.5, so a
// wrongly mirrored time shows up.
float ReferenceAt(float t)
{
    return Hermite(Keyframe(0.0f, 1.0f, 0.5f, 0.5f), Keyframe(2.0f, 3.0f, -1.0f, -1.0f), t);
}
} // namespace

TEST(AnimationCurve, NoKeysGivesZeroAndOneKeyGivesItsValueEverywhere)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(empty.GetRange().first, kInf);
    EXPECT_EQ(empty.GetRange().second, -kInf);

    for (int mode : {kCurveWrapPingPong, kCurveWrapRepeat, kCurveWrapClamp})
    {
        AnimationCurve one;
        one.AddKey(Keyframe(1.0f, 7.0f));
        one.SetPreInfinity(mode);
        one.SetPostInfinity(mode);
        for (float t : {-5.0f, 1.0f, 3.0f, 100.0f})
            EXPECT_EQ(one.Evaluate(t), 7.0f) << "mode " << mode << " t " << t;
        EXPECT_EQ(one.EvaluateClamp(-3.0f), 7.0f);
    }
}

TEST(AnimationCurve, InsideTheKeysEvaluatesTheHermiteSegment)
{
    CurveProbe curve = MakeTwoKeyCurve(kCurveWrapClamp, kCurveWrapClamp);
    for (float t : {0.0f, 0.25f, 1.0f, 1.9f})
    {
        EXPECT_NEAR(curve.Evaluate(t), ReferenceAt(t), 1e-5f) << t;
        EXPECT_NEAR(curve.EvaluateClamp(t), ReferenceAt(t), 1e-5f) << t;
    }
    EXPECT_EQ(curve.Evaluate(2.0f), 3.0f);
    EXPECT_EQ(curve.GetRange(), std::make_pair(0.0f, 2.0f));
}

TEST(AnimationCurve, WrapModesMapTimeIntoTheKeys)
{
    struct Case
    {
        int mode;
        float t;
        // The time within the keys that must give the same value. Repeat has a period of 2, so 5
        // becomes 5 - 4 = 1 and -0.5 becomes 1.5; ping-pong has a period of 4 and runs backwards
        // in its second half, so 3 becomes 4 - 3 = 1.
        float equivalent;
    };
    const Case cases[] = {
        {kCurveWrapRepeat, 5.0f, 1.0f},    {kCurveWrapRepeat, -0.5f, 1.5f},  {kCurveWrapRepeat, 4.5f, 0.5f},
        {kCurveWrapPingPong, 3.0f, 1.0f},  {kCurveWrapPingPong, 5.0f, 1.0f}, {kCurveWrapPingPong, 4.5f, 0.5f},
        {kCurveWrapPingPong, -0.5f, 0.5f}, {kCurveWrapClamp, 9.0f, 2.0f},    {kCurveWrapClamp, -9.0f, 0.0f},
        {7, 5.0f, 1.0f}, // unknown modes wrap as repeat
    };
    for (const Case& c : cases)
    {
        // A new curve for each case, so a segment cached by an earlier one cannot answer.
        CurveProbe curve = MakeTwoKeyCurve(c.mode, c.mode);
        EXPECT_NEAR(curve.Evaluate(c.t), ReferenceAt(c.equivalent), 1e-5f) << "mode " << c.mode << " t " << c.t;
        EXPECT_NEAR(curve.WrapTime(c.t), c.equivalent, 1e-6f) << "mode " << c.mode << " t " << c.t;
    }
}

TEST(AnimationCurve, RepeatCachesTheSegmentInTheCurrentRepetition)
{
    CurveProbe curve = MakeTwoKeyCurve(kCurveWrapRepeat, kCurveWrapRepeat);
    EXPECT_NEAR(curve.Evaluate(5.0f), ReferenceAt(1.0f), 1e-5f);
    // Time 5 lies in the repetition from 4 to 6, and the cached bounds are shifted there instead
    // of staying at 0 to 2. Later times in the same repetition can then be compared with the
    // bounds without wrapping them.
    EXPECT_EQ(curve.EvaluationCache().time, 4.0f);
    EXPECT_EQ(curve.EvaluationCache().timeEnd, 6.0f);
    // Served from the cache within the same repetition.
    EXPECT_NEAR(curve.Evaluate(5.5f), ReferenceAt(1.5f), 1e-5f);
    EXPECT_EQ(curve.EvaluationCache().time, 4.0f);

    EXPECT_NEAR(curve.Evaluate(-3.5f), ReferenceAt(0.5f), 1e-5f);
    EXPECT_EQ(curve.EvaluationCache().time, -4.0f);
    EXPECT_EQ(curve.EvaluationCache().timeEnd, -2.0f);
}

TEST(AnimationCurve, PingPongLeavesTheCacheAlone)
{
    CurveProbe curve = MakeTwoKeyCurve(kCurveWrapPingPong, kCurveWrapPingPong);
    curve.Evaluate(1.0f);
    const float time = curve.EvaluationCache().time, timeEnd = curve.EvaluationCache().timeEnd;
    curve.Evaluate(3.0f);
    EXPECT_EQ(curve.EvaluationCache().time, time);
    EXPECT_EQ(curve.EvaluationCache().timeEnd, timeEnd);
}

TEST(AnimationCurve, ClampCachesTheConstantRegions)
{
    CurveProbe curve = MakeTwoKeyCurve(kCurveWrapClamp, kCurveWrapClamp);
    EXPECT_EQ(curve.Evaluate(-10.0f), 1.0f);
    // Before the first key the cached range ends at that key and starts 1000 before the sampled
    // time: -10 - 1000 = -1010. A start of minus infinity would make the distance from it
    // infinite, and infinity times a zero coefficient is NaN.
    EXPECT_EQ(curve.EvaluationCache().time, -1010.0f);
    EXPECT_EQ(curve.EvaluationCache().timeEnd, 0.0f);
    EXPECT_EQ(curve.Evaluate(-500.0f), 1.0f);
    EXPECT_EQ(curve.EvaluationCache().time, -1010.0f); // still inside: no refill
    EXPECT_EQ(curve.Evaluate(-2000.0f), 1.0f);
    EXPECT_EQ(curve.EvaluationCache().time, -3000.0f); // earlier than the cached range: refilled

    EXPECT_EQ(curve.Evaluate(50.0f), 3.0f);
    // Past the last key the start is the key itself, which is finite, so the end can be left open.
    EXPECT_EQ(curve.EvaluationCache().time, 2.0f);
    EXPECT_EQ(curve.EvaluationCache().timeEnd, kInf);

    EXPECT_EQ(curve.EvaluateClamp(-10.0f), 1.0f);
    EXPECT_EQ(curve.ClampCache().time, -1010.0f);
    EXPECT_EQ(curve.ClampCache().timeEnd, 0.0f);
    EXPECT_EQ(curve.EvaluateClamp(10.0f), 3.0f);
    EXPECT_EQ(curve.ClampCache().time, 2.0f);
    EXPECT_EQ(curve.ClampCache().timeEnd, kInf);
}

TEST(AnimationCurve, ConsecutiveSamplesAcrossManyKeysMatchFreshEvaluation)
{
    // Walking forward and backward in steps of various sizes exercises the hint search; a fresh curve
    // always takes the binary search.
    AnimationCurve curve;
    for (int i = 0; i < 12; ++i)
        curve.AddKey(Keyframe(float(i) * 0.5f, float((i * 7) % 5), float(i % 3) - 1.0f, float(i % 4) - 1.5f));
    const float steps[] = {0.05f, 0.7f, 1.9f, -0.3f, -1.6f, 2.6f, -2.2f};
    float t = 0.0f;
    for (int round = 0; round < 40; ++round)
    {
        t += steps[round % 7];
        if (t < 0.0f || t > 5.5f)
            t = 2.75f;
        AnimationCurve fresh = curve;
        // Clears whatever the copy may hold from the walk, otherwise the reference could answer
        // from the very segment under test.
        fresh.InvalidateCache();
        EXPECT_NEAR(curve.Evaluate(t), fresh.Evaluate(t), 1e-5f) << t;
        EXPECT_NEAR(curve.EvaluateClamp(t), fresh.EvaluateClamp(t), 1e-5f) << t;
    }
}

TEST(AnimationCurve, InfiniteSlopeHoldsTheLeftValue)
{
    for (int mode : {kCurveWrapClamp, kCurveWrapPingPong})
    {
        // Out-slope of the middle key, then in-slope of the last key.
        CurveProbe curve;
        curve.AddKey(Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
        curve.AddKey(Keyframe(1.0f, 1.0f, 1.0f, kInf));
        curve.AddKey(Keyframe(2.0f, 5.0f, 0.0f, 0.0f));
        // An infinite in-slope acts on the segment before its key, so 2.5 gives 5 although the
        // out-slope at 2 is finite.
        curve.AddKey(Keyframe(3.0f, 8.0f, kInf, 0.0f));
        curve.SetPostInfinity(mode);
        EXPECT_NEAR(curve.Evaluate(0.5f), 0.5f, 1e-5f);
        EXPECT_EQ(curve.Evaluate(1.5f), 1.0f);
        EXPECT_EQ(curve.Evaluate(1.99f), 1.0f);
        EXPECT_EQ(curve.Evaluate(2.5f), 5.0f);
        EXPECT_EQ(curve.EvaluateClamp(2.5f), 5.0f);
        // Outside the keys the ping-pong path evaluates without the cache.
        if (mode == kCurveWrapPingPong)
        {
            EXPECT_EQ(curve.Evaluate(4.5f), 1.0f); // mirrored to 1.5
        }
    }
}

TEST(AnimationCurve, TinySegmentUsesTheMinimumSpan)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f));
    // The keys are 0.00005 apart, below the smallest span of 0.0001, so the coefficients are built
    // with 0.0001 as the divisor. The end of the cached range still comes from the real key time.
    curve.AddKey(Keyframe(0.00005f, 1.0f));
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, 0, 1, 0.0f);
    const float dx = 0.0001f;
    EXPECT_FLOAT_EQ(cache.coeff[0], -2.0f / (dx * dx * dx));
    EXPECT_FLOAT_EQ(cache.coeff[1], 3.0f / (dx * dx));
    EXPECT_EQ(cache.coeff[2], 0.0f);
    EXPECT_EQ(cache.coeff[3], 0.0f);
    EXPECT_EQ(cache.time, 0.0f);
    EXPECT_EQ(cache.timeEnd, 0.00005f);
}

TEST(AnimationCurve, AddKeyKeepsTimeOrderAndRejectsEqualTimes)
{
    CurveProbe curve;
    EXPECT_EQ(curve.AddKey(Keyframe(1.0f, 10.0f)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(3.0f, 30.0f)), 1);
    EXPECT_EQ(curve.AddKey(Keyframe(0.0f, 0.0f)), 0);
    // Halfway between 10 and 30 with flat slopes gives 20, and leaves the segment from 1 to 3
    // cached for the check after the insertion.
    EXPECT_EQ(curve.Evaluate(2.0f), 20.0f);
    EXPECT_EQ(curve.AddKey(Keyframe(2.0f, 100.0f)), 2);
    // The cache of the old segment [1, 3) must not answer any more.
    EXPECT_EQ(curve.Evaluate(2.0f), 100.0f);

    EXPECT_EQ(curve.AddKey(Keyframe(2.0f, -1.0f)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    const float times[] = {0.0f, 1.0f, 2.0f, 3.0f};
    const float values[] = {0.0f, 10.0f, 100.0f, 30.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).time, times[i]);
        EXPECT_EQ(curve.GetKey(i).value, values[i]);
    }
    EXPECT_EQ(curve.EvaluationCache().time, kInf); // rejected insert still invalidates
}

TEST(AnimationCurve, ScalingTimeStretchesTheShape)
{
    CurveProbe original = MakeTwoKeyCurve(kCurveWrapRepeat, kCurveWrapPingPong);
    CurveProbe scaled = original;
    // Both curves are evaluated before scaling, so a segment kept from the old time scale would
    // spoil the samples below.
    original.Evaluate(1.0f);
    scaled.Evaluate(1.0f);
    scaled.ScaleCurveTime(2.0f);
    EXPECT_EQ(scaled.GetKey(1).time, 4.0f);
    // Stretching time by 2 halves the slopes, which keeps the shape between the keys: 0.5 becomes
    // 0.25 and -1 becomes -0.5.
    EXPECT_EQ(scaled.GetKey(0).outSlope, 0.25f);
    EXPECT_EQ(scaled.GetKey(1).inSlope, -0.5f);
    // -1.5 and 3.2 lie outside the keys, so the repeat and ping-pong periods must stretch too: 3.2
    // mirrors to 0.8, and 6.4 to 1.6 on the scaled curve.
    for (float t : {-1.5f, 0.3f, 1.0f, 1.7f, 3.2f})
        EXPECT_NEAR(scaled.Evaluate(2.0f * t), original.Evaluate(t), 1e-5f) << t;
}

TEST(AnimationCurveVec3, ClampEvaluationStepsPerComponent)
{
    AnimationCurveVec3 curve;
    Vector3f zero(0, 0, 0);
    // One step in y from the out-slope of the first key and one in z from the in-slope of the
    // second; x stays smooth beside them.
    curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0), zero, Vector3f(0, kInf, 0)));
    curve.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(2, 4, 6), Vector3f(0, 0, kInf), zero));
    Vector3f mid = curve.EvaluateClamp(1.0f);
    EXPECT_NEAR(mid.x, 1.0f, 1e-5f); // smooth step from 0 to 2 is halfway at the middle
    EXPECT_EQ(mid.y, 0.0f);
    EXPECT_EQ(mid.z, 0.0f);
    EXPECT_EQ(curve.EvaluateClamp(5.0f), Vector3f(2, 4, 6));
    EXPECT_EQ(curve.EvaluateClamp(-5.0f), Vector3f(0, 0, 0));
    EXPECT_EQ(curve.GetRange(), std::make_pair(0.0f, 2.0f));
}

TEST(AnimationCurveQuat, StepInOneComponentHoldsAllFour)
{
    Quaternionf zero(0, 0, 0, 0);
    AnimationCurveQuat smooth;
    smooth.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    smooth.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(1, 0, 0, 0)));
    Quaternionf half = smooth.EvaluateClamp(0.5f);
    EXPECT_NEAR(half.x, 0.5f, 1e-5f);
    EXPECT_NEAR(half.w, 0.5f, 1e-5f); // not normalized

    AnimationCurveQuat stepped;
    // Only z has an infinite slope, and z is 0 in both keys, yet x and w must hold as well.
    stepped.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1), zero, Quaternionf(0, 0, kInf, 0)));
    stepped.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(1, 0, 0, 0)));
    EXPECT_EQ(stepped.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(stepped.EvaluateClamp(1.5f), Quaternionf(1, 0, 0, 0));
}

TEST(AnimationCurve, TransferWritesKeysAndWrapModesAndReadingInvalidatesTheCaches)
{
    CurveProbe source;
    source.AddKey(Keyframe(0.0f, 1.0f, 2.0f, 3.0f));
    source.AddKey(Keyframe(4.0f, 5.0f, 6.0f, 7.0f));
    source.SetPreInfinity(kCurveWrapPingPong);
    source.SetPostInfinity(kCurveWrapRepeat);
    TestWriteStream writer;
    source.Transfer(writer);
    // A 4-byte key count, two keys of four floats and two 4-byte wrap modes make 44 bytes. This is
    // an ASSERT because the raw reads below rely on that length.
    ASSERT_EQ(writer.bytes.size(), 4u + 2 * 16u + 8u);
    TestReadStream probe(writer.bytes);
    int32_t count = 0;
    float fields[8];
    probe.Transfer(count, "size");
    for (float& f : fields)
        probe.Transfer(f, "f");
    EXPECT_EQ(count, 2);
    const float expected[] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fields[i], expected[i]);
    EXPECT_EQ(writer.fields[0].first, "m_Curve");
    EXPECT_EQ(writer.fields.back().first, "m_PostInfinity");

    // A curve whose cache holds an old segment reads the new keys and answers from them.
    CurveProbe target;
    target.AddKey(Keyframe(0.0f, 100.0f));
    target.AddKey(Keyframe(10.0f, 100.0f));
    // Fills the cache from the old keys. Time 2 lies within the new keys too, so a stale segment
    // would answer 100 after the read.
    EXPECT_EQ(target.Evaluate(2.0f), 100.0f);
    TestReadStream reader(writer.bytes);
    target.Transfer(reader);
    EXPECT_EQ(reader.Position(), writer.bytes.size());
    ASSERT_EQ(target.GetKeyCount(), 2);
    EXPECT_EQ(target.GetPreInfinity(), kCurveWrapPingPong);
    EXPECT_EQ(target.GetPostInfinity(), kCurveWrapRepeat);
    EXPECT_EQ(target.EvaluationCache().time, kInf);
    EXPECT_EQ(target.ClampCache().time, kInf);
    EXPECT_NEAR(target.Evaluate(2.0f), source.Evaluate(2.0f), 1e-6f);
}
