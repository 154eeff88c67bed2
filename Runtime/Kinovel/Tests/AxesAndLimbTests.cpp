/*
 * Checks the conversions between per-axis values and rotations, then the solver that bends a
 * two-bone limb toward a goal, against numbers worked out by hand. Most conversion tests call the
 * axes functions on a lone record; the others build a small skeleton with a local and a global
 * pose. The limb tests extend that skeleton to a chain of three nodes. Changes go into the local
 * pose, so the global pose is recomputed before a solve and again by the helper that reads a
 * position back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Kinovel/Axes.h"
#include "Runtime/Kinovel/KinovelAllocator.h"
#include "Runtime/Kinovel/LimbIK.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/Tests/HumanTestSupport.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;
using namespace kinovel::fixtures;

namespace
{
Axes UnitAxes(uint32_t type)
{
    // With limits of -1 and 1 a value equals its angle in radians, so expected rotations can be
    // worked out directly.
    Axes axes;
    axes.m_Type = type;
    axes.m_Limit = {{-1, -1, -1, 0}, {1, 1, 1, 0}};
    return axes;
}

// A skeleton of one node per entry (parent, axes id) with the given axes.
struct SmallSkeleton
{
    // Declared first so that it exists before the constructor allocates from it. The pointers
    // below refer to its memory and must not outlive it.
    memory::KinovelAllocator allocator{kMemAnimation};
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;

    SmallSkeleton(std::initializer_list<SkeletonNode> nodes, std::initializer_list<Axes> axes)
    {
        fixtures::Builder b{allocator};
        skeleton = b.New<Skeleton>();
        b.Array(skeleton->m_Node, nodes);
        std::vector<uint32_t> ids(nodes.size(), 0);
        b.Array(skeleton->m_ID, ids);
        // The second number of a node is its index into this array, with -1 for a node that has no
        // axes.
        b.Array(skeleton->m_AxesArray, axes);
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
    }
    float4 GlobalPosition(int32_t node)
    {
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
        return global->m_X[uint32_t(node)].t;
    }
};
} // namespace

TEST(AxesConversion, TheRotationsOfTheWorkedValuesForEachType)
{
    SmallSkeleton bare({{-1, -1}}, {});
    // Without axes the values go straight into x, y and z beside a w of 1 and are normalized: the
    // length is sqrt(0.09 + 0.25 + 0.49 + 1) = 1.3528, so w = 1 / 1.3528 = 0.7392 and x = 0.3 *
    // 0.7392 = 0.2218. No half-angle tangent is taken.
    SkeletonSetAxesValues(*bare.skeleton, *bare.local, {0.3f, -0.5f, 0.7f, 0}, 0);
    ExpectNear4(bare.local->m_X[0].q, {0.2218f, -0.3696f, 0.5175f, 0.7392f});
    float4 back;
    SkeletonGetAxesValues(back, *bare.skeleton, *bare.local, 0);
    ExpectNear4(back, {0.3f, -0.5f, 0.7f, 0});

    // Tangents of half of 0.3, -0.5 and 0.7, which the type 7 case normalizes beside a w of 1.
    // Types 1 and 2 combine the same twist about X and the same swing in opposite orders, so x and
    // w agree while y and z differ. Type 3 is a turn about Z times one about Y times one about X.
    const float t1 = std::tan(0.15f), t2 = std::tan(-0.25f), t3 = std::tan(0.35f);
    const struct
    {
        uint32_t type;
        float4 expected;
    } cases[] = {{1, {0.1365f, -0.1808f, 0.3646f, 0.9032f}},
                 {2, {0.1365f, -0.2805f, 0.2948f, 0.9032f}},
                 {3, {0.2199f, -0.1801f, 0.3632f, 0.8873f}},
                 {7, QuatNormalize({t1, t2, t3, 1})}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        ExpectNear4(AxesValuesToRotation(UnitAxes(c.type), {0.3f, -0.5f, 0.7f, 0}), c.expected);
        // Half a radian on one axis is half a radian about it, whatever the type.
        const float4 axes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        for (int a = 0; a < 3; ++a)
        {
            float4 values;
            (&values.x)[a] = 0.5f;
            ExpectNear4(AxesValuesToRotation(UnitAxes(c.type), values), AxisAngle(axes[a], 0.5f));
        }
    }
    ExpectNear4(AxesValuesToRotation(UnitAxes(1), {0.5f, 0, 0, 0}), {0.2474f, 0, 0, 0.9689f});
}

TEST(AxesConversion, GettingAndSettingRoundTripsThroughFramesSignsAndLimits)
{
    for (uint32_t type : {1u, 2u, 3u, 0u})
        for (float sign : {1.0f, -2.0f})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " sign " << sign);
            Axes axes = UnitAxes(type);
            // Uneven limits show which side is applied: on X, 0.4 is scaled by 1.5 to 0.6 radians
            // and -0.9 by 0.8 to -0.72. The two value sets below have opposite signs on each axis,
            // so both sides are exercised for the types that keep these limits.
            axes.m_Limit = {{-0.8f, -1.2f, -0.5f, 0}, {1.5f, 0.7f, 0.9f, 0}};
            axes.m_PreQ = QuatNormalize({0.1f, 0.3f, -0.2f, 0.9f});
            axes.m_PostQ = QuatNormalize({-0.2f, 0.1f, 0.4f, 0.8f});
            if (type != 3)
                axes.m_Sgn = {sign, 1, sign, 1};
            else
                axes.m_Limit = {{1, 1, 1, 1}, {-1, -1, -1, -1}}; // the forward Euler form maps no limits
            for (const float4& values : {float4{0.4f, -0.6f, 0.3f, 0}, float4{-0.9f, 0.2f, -0.7f, 0}})
            {
                const float4 q = AxesValuesToRotation(axes, values);
                ExpectNear4(AxesRotationToValues(axes, q), values, 2e-4f);
                ExpectSameRotation(AxesValuesToRotation(axes, AxesRotationToValues(axes, q)), q);
                // A quaternion and its negative are the same rotation, so the flipped sign must
                // not reach the values.
                ExpectNear4(AxesRotationToValues(axes, q * -1.0f), values, 2e-4f);
            }
        }
}

TEST(AxesConversion, LimitsScaleEachSideAndAZeroLimitPinsIt)
{
    Axes axes = UnitAxes(0);
    axes.m_Limit = {{-2, 0, -1, 0}, {0.5f, 0, 1, 0}};
    // -0.5 reaches the angle -1, 0.5 the angle 0.25: the rotation's half angle tangent tells it.
    const float4 low = AxesValuesToRotation(axes, {-0.5f, 0.7f, 0, 0});
    EXPECT_NEAR(2 * std::atan2(low.x, low.w), -1.0f, 1e-4f);
    EXPECT_NEAR(low.y, 0.0f, 1e-6f);
    const float4 high = AxesValuesToRotation(axes, {0.5f, -0.7f, 0, 0});
    EXPECT_NEAR(2 * std::atan2(high.x, high.w), 0.25f, 1e-4f);
    EXPECT_NEAR(high.y, 0.0f, 1e-6f);
    // The inverse divides by the limit on the side where the angle lies: -1 / 2 = -0.5 and 0.25 /
    // 0.5 = 0.5.
    EXPECT_NEAR(AxesRotationToValues(axes, low).x, -0.5f, 1e-4f);
    EXPECT_NEAR(AxesRotationToValues(axes, high).x, 0.5f, 1e-4f);
    // Exactly 0 is required although the rotation turns by 0.6 about Y, because a limit of 0
    // leaves nothing to divide by.
    EXPECT_EQ(AxesRotationToValues(axes, AxisAngle({0, 1, 0, 0}, 0.6f)).y, 0.0f);
    // A new record maps one to one.
    EXPECT_NEAR(AxesRotationToValues(Axes(), AxisAngle({0, 0, 1, 0}, 0.6f)).z, 0.6f, 1e-5f);
}

TEST(AxesConversion, ScalingTheTwistKeepsTheSwing)
{
    for (uint32_t type : {0u, 1u, 2u})
        for (float factor : {0.0f, 0.5f, 1.0f})
        {
            Axes axes = UnitAxes(type);
            axes.m_PreQ = AxisAngle({0, 0, 1, 0}, 0.4f);
            axes.m_PostQ = AxisAngle({0, 1, 0, 0}, -0.3f);
            axes.m_Sgn = {-1, 1, -1, 1};
            axes.m_Limit = {{-2, -3, -3, 0}, {2, 3, 3, 0}};
            // Wide swings, where the joints' tangent approximation is furthest from the true one.
            const float4 values{0.5f, 0.9f, -0.8f, 0};
            const float4 scaled = AxesRotationToValues(axes, AxesScaleTwist(axes, AxesValuesToRotation(axes, values), factor));
            // Read back through the same inverse instead of taken from the input, so the
            // comparison shows the effect of the scaling alone.
            const float4 kept = AxesRotationToValues(axes, AxesValuesToRotation(axes, values));
            EXPECT_NEAR(scaled.x, kept.x * factor, 1e-4f) << type << " " << factor;
            EXPECT_NEAR(scaled.y, kept.y, 2e-6f) << type << " " << factor;
            EXPECT_NEAR(scaled.z, kept.z, 2e-6f) << type << " " << factor;
        }
    // An axis its limits pin stays at 0.
    Axes pinned = UnitAxes(1);
    // Only the negative side of Y is closed, and the turn of 0.5 about -Y below falls on that
    // side.
    pinned.m_Limit = {{-1, 0, -1, 0}, {1, 1, 1, 0}};
    const float4 q = AxesScaleTwist(pinned, AxisAngle({0, -1, 0, 0}, 0.5f), 0.5f);
    EXPECT_EQ(AxesRotationToValues(pinned, q).y, 0.0f);
}

TEST(AxesConversion, EulerGimbalAndHalfTurnEdgeCases)
{
    const Axes euler = UnitAxes(3);
    const float halfPi = 1.5707964f;
    // At a Y of half pi the X and Z turns share one axis, so only their difference, 0.4 - 0.1 =
    // 0.3, can be recovered. It is given to X, and Z reads 0.
    float4 up = AxesRotationToValues(euler, AxesValuesToRotation(euler, {0.4f, halfPi, 0.1f, 0}));
    EXPECT_NEAR(up.y, halfPi, 1e-6f);
    EXPECT_EQ(up.z, 0.0f);
    EXPECT_NEAR(up.x, 0.3f, 1e-3f);
    // At minus half pi the two turns add up instead: 0.4 + 0.1 = 0.5.
    float4 down = AxesRotationToValues(euler, AxesValuesToRotation(euler, {0.4f, -halfPi, 0.1f, 0}));
    EXPECT_NEAR(down.y, -halfPi, 1e-6f);
    EXPECT_NEAR(down.x, 0.5f, 1e-3f);
    // A half turn about X has w = 0; the small substitute reads it back as pi.
    EXPECT_NEAR(AxesRotationToValues(UnitAxes(1), {1, 0, 0, 0}).x, 3.1415927f, 1e-4f);
}

TEST(AxesConversion, AligningABoneAxisKeepsTwistAndHandlesOppositeAxes)
{
    SmallSkeleton s({{-1, -1}, {0, 0}}, {UnitAxes(1)});
    float4 q = AxisAngle({1, 0, 0, 0}, 0.7f);
    const float4 before = q;
    SkeletonAlignBoneAxis(*s.skeleton, {0, 0, 0, 1}, q, 0); // node 0 has no axes
    ExpectNear4(q, before);
    SkeletonAlignBoneAxis(*s.skeleton, {0, 0, 0, 1}, q, 1); // already along X
    ExpectNear4(q, before);

    // A rotation whose bone axis leans away is turned back onto the reference's axis.
    const float4 reference = AxisAngle({0, 0, 1, 0}, 0.3f);
    float4 leaning = QuatMul(AxisAngle({0, 1, 0, 0}, 0.5f), AxisAngle({1, 0, 0, 0}, 0.2f));
    SkeletonAlignBoneAxis(*s.skeleton, reference, leaning, 1);
    ExpectNear4(QuatRotate(leaning, {1, 0, 0, 0}), QuatRotate(reference, {1, 0, 0, 0}));
    // Exactly opposite axes still give a unit rotation that points the axis there.
    float4 opposite = AxisAngle({0, 1, 0, 0}, 3.1415927f);
    // Opposite directions have a cross product of zero and so give no turning axis, which is why
    // the length is checked as well as the direction.
    SkeletonAlignBoneAxis(*s.skeleton, {0, 0, 0, 1}, opposite, 1);
    EXPECT_NEAR(Dot4(opposite, opposite), 1.0f, 1e-5f);
    ExpectNear4(QuatRotate(opposite, {1, 0, 0, 0}), {1, 0, 0, 0});
}

namespace
{
// Top at (0, 1, 0); mid 1 below it bent half a radian about X; end 1 (or lower) below mid. The mid's
// axes are Euler with identity frames and limits of one radian.
struct Limb : SmallSkeleton
{
    // Only the mid has axes. The end can be at most 1 + lower from the top and no nearer than the
    // difference of the two lengths.
    explicit Limb(float lower = 1) : SmallSkeleton({{-1, -1}, {0, 0}, {1, -1}}, {UnitAxes(3)})
    {
        local->m_X[0].t = {0, 1, 0, 0};
        local->m_X[1].t = {0, -1, 0, 0};
        local->m_X[1].q = AxisAngle({1, 0, 0, 0}, 0.5f);
        local->m_X[2].t = {0, -lower, 0, 0};
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    }
    void Solve(const float4& goal, float weight) { LimbSolveIK(*skeleton, 0, 1, 2, goal, weight, *local, *global); }
};

float Distance(const float4& a, const float4& b) { return Length3(a - b); }
} // namespace

TEST(LimbIK, TheEndReachesAReachableGoal)
{
    Limb limb;
    limb.Solve({0.5f, 0, 0.3f, 0}, 1);
    ExpectNear4(limb.GlobalPosition(2), {0.5f, 0, 0.3f, 0});
    // Translations stay: the bones keep their lengths.
    ExpectNear4(limb.local->m_X[1].t, {0, -1, 0, 0});
}

TEST(LimbIK, AGoalTooFarStraightensAndOneTooNearFolds)
{
    Limb far;
    // The goal lies 3 from the top along X but the bones reach only 2, so the mid lands 1 along
    // that line and the end 2.
    far.Solve({3, 1, 0, 0}, 1);
    ExpectNear4(far.GlobalPosition(1), {1, 1, 0, 0});
    ExpectNear4(far.GlobalPosition(2), {2, 1, 0, 0});

    Limb near(0.5f);
    const float4 goal{0.2f, 1, 0, 0};
    near.Solve(goal, 1);
    const float4 end = near.GlobalPosition(2);
    // Bones of 1 and 0.5 cannot bring the end nearer to the top than 1 - 0.5 = 0.5, although the
    // goal is only 0.2 away.
    EXPECT_NEAR(Distance(end, {0, 1, 0, 0}), 0.5f, 1e-4f);
    // Folded toward the goal.
    EXPECT_GT(end.x, 0.45f);
}

TEST(LimbIK, WeightZeroKeepsTheRotations)
{
    Limb limb;
    const float4 top = limb.local->m_X[0].q, mid = limb.local->m_X[1].q;
    limb.Solve({0.5f, 0, 0.3f, 0}, 0);
    ExpectSameRotation(limb.local->m_X[0].q, top);
    ExpectSameRotation(limb.local->m_X[1].q, mid);
}

TEST(LimbIK, AStraightLimbStillBendsTowardANearGoal)
{
    Limb limb;
    limb.local->m_X[1].q = {0, 0, 0, 1};
    SkeletonPoseComputeGlobal(*limb.skeleton, *limb.local, *limb.global);
    // Two straight bones lie on one line and define no bending plane by themselves. The goal is
    // sqrt(1.44 + 0.25) = 1.3 from the top, so the mid has to bend to reach it.
    limb.Solve({0, -0.2f, 0.5f, 0}, 1);
    ExpectNear4(limb.GlobalPosition(2), {0, -0.2f, 0.5f, 0});
}

TEST(LimbIK, SoftStretchEasesInPastItsShare)
{
    Limb limb;
    limb.local->m_X[1].q = {0, 0, 0, 1};
    SkeletonPoseComputeGlobal(*limb.skeleton, *limb.local, *limb.global);
    // Target 1.7 from the top: ratio 0.85, below 1 - 0.1.
    LimbSoftStretch(*limb.skeleton, 0, 1, 2, {0, -0.7f, 0, 0}, 0.1f, *limb.local, *limb.global);
    ExpectNear4(limb.local->m_X[1].t, {0, -1, 0, 0});
    // 2.2 from the top: ratio 1.1, the full stretch.
    LimbSoftStretch(*limb.skeleton, 0, 1, 2, {0, -1.2f, 0, 0}, 0.1f, *limb.local, *limb.global);
    // Both unit bones grow by the same factor, 1 + 0.1. Unlike a solve, stretching changes the
    // local translations.
    ExpectNear4(limb.local->m_X[1].t, {0, -1.1f, 0, 0});
    ExpectNear4(limb.local->m_X[2].t, {0, -1.1f, 0, 0});
    // No stretch amount changes nothing.
    LimbSoftStretch(*limb.skeleton, 0, 1, 2, {0, -5, 0, 0}, 0, *limb.local, *limb.global);
    // The target is 6 from the top, yet the earlier 1.1 stays: an amount of 0 neither stretches
    // further nor restores the original length.
    ExpectNear4(limb.local->m_X[2].t, {0, -1.1f, 0, 0});
}
