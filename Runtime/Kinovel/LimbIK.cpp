/*
 * Poses a two-bone limb toward a goal by editing local transforms: one function lengthens the
 * bones, the other bends the middle joint and then swings the top. The solve first matches the
 * distance from top to end by the law of cosines and only then the direction, passing between the
 * local and the global pose through the chain functions. Weights act on local rotations, measured
 * against copies saved before the first edit.
 */
#include "Runtime/Kinovel/LimbIK.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Kinovel/Axes.h"
#include "Runtime/Kinovel/SkeletonPose.h"

namespace kinovel
{
namespace
{
float4 Position(const SkeletonPose& pose, int32_t node)
{
    // With w cleared, Dot4 of a difference is a plain 3D squared length; a target passed to the
    // stretch needs w = 0 for the same reason.
    float4 t = pose.m_X[uint32_t(node)].t;
    t.w = 0;
    return t;
}

// q0 + (k b - q0) w, with b turned into q0's hemisphere.
float4 QuatLerpToward(const float4& q0, const float4& b, float w)
{
    const float k = Dot4(q0, b) < 0 ? -1.0f : 1.0f;
    return QuatNormalize(q0 + (b * k - q0) * w);
}

// The axis a straight limb bends about: the middle joint's Z axis, in the space the top node sits in.
float4 StraightBendAxis(const Skeleton& skeleton, const SkeletonPose& global, int32_t top, int32_t mid)
{
    const Axes* axes = NodeAxes(skeleton, mid);
    const float4 jointZ = axes != nullptr ? QuatRotate(global.m_X[uint32_t(top)].q, QuatRotate(axes->m_PreQ, {0, 0, 1, 0}))
                                          : QuatRotate(global.m_X[uint32_t(mid)].q, {0, 0, 1, 0});
    return jointZ;
}
} // namespace

void LimbSoftStretch(const Skeleton&, int32_t top, int32_t mid, int32_t end, const float4& target, float stretch,
                     SkeletonPose& local, const SkeletonPose& global)
{
    if (!(stretch > 0))
        return;
    const float4 pTop = Position(global, top), pMid = Position(global, mid), pEnd = Position(global, end);
    const float length = SafeSqrt(Dot4(pMid - pTop, pMid - pTop)) + SafeSqrt(Dot4(pEnd - pMid, pEnd - pMid));
    if (!(length > 0))
        return;
    const float4 toTarget = target - pTop;
    const float ratio = SafeSqrt(Dot4(toTarget, toTarget)) / length;
    if (ratio <= 1 - stretch)
        return;
    // With stretch 0.1 and the target exactly at limb length, s = (1 - 0.9) / 0.2 = 0.5 and f = 1
    // + 0.1 * 0.25 = 1.025; from ratio 1.1 on, s stays 1 and f 1.1.
    const float s = std::clamp((ratio - (1 - stretch)) / (2 * stretch), 0.0f, 1.0f);
    const float f = 1 + stretch * s * s;
    local.m_X[uint32_t(mid)].t = local.m_X[uint32_t(mid)].t * f;
    local.m_X[uint32_t(end)].t = local.m_X[uint32_t(end)].t * f;
}

void LimbSolveIK(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const float4& goal, float weight,
                 SkeletonPose& local, SkeletonPose& global)
{
    const float4 topRotation0 = local.m_X[uint32_t(top)].q;
    const float4 midRotation0 = local.m_X[uint32_t(mid)].q;

    // The middle joint keeps its twist, loses its side turn and a tenth of its bend.
    float4 values;
    SkeletonGetAxesValues(values, skeleton, local, mid);
    SkeletonSetAxesValues(skeleton, local, {values.x, 0, 0.9f * values.z, 0}, mid);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, mid);

    float4 pTop = Position(global, top), pMid = Position(global, mid), pEnd = Position(global, end);
    const float4 goalPosition{goal.x, goal.y, goal.z, 0};
    const float a = Length3(pEnd - pMid), b = Length3(pMid - pTop);
    if (a > 1e-6f && b > 1e-6f)
    {
        const float c2 = Dot3(pEnd - pTop, pEnd - pTop), d2 = Dot3(goalPosition - pTop, goalPosition - pTop);
        // Angles between the two bones at the middle joint, now and as the goal's distance needs.
        // With a = b = 1, c2 = 2 gives 90 degrees and d2 = 3 gives 120. The clamp turns a goal too
        // far into 180 degrees and one too near into 0, where acos would return NaN.
        const float now = std::acos(std::clamp((a * a + b * b - c2) / (2 * a * b), -1.0f, 1.0f));
        const float wanted = std::acos(std::clamp((a * a + b * b - d2) / (2 * a * b), -1.0f, 1.0f));
        float4 axis = Cross(pMid - pTop, pEnd - pMid);
        // The cross product's length is a * b * sin(bend), so this catches a sine of at most 1e-6,
        // too small to give a direction.
        if (Dot3(axis, axis) <= 1e-12f * a * a * b * b)
            axis = StraightBendAxis(skeleton, global, top, mid);
        const float axisLength = Length3(axis);
        if (axisLength > 0)
        {
            // Half the angle, as a quaternion takes it; dividing the sine by the axis length
            // normalizes the axis in the same step.
            const float h = (now - wanted) * 0.5f, s = std::sin(h) / axisLength;
            xform& midGlobal = global.m_X[uint32_t(mid)];
            midGlobal.q = QuatNormalize(QuatMul({axis.x * s, axis.y * s, axis.z * s, std::cos(h)}, midGlobal.q));
            SkeletonPoseComputeLocalChain(skeleton, global, local, mid, mid);
        }
    }
    // Blending from the saved rotation also fades out the reduced bend set above, so weight 0
    // restores the joint. The globals are then rebuilt, because the swing needs the end where the
    // blended bend puts it.
    local.m_X[uint32_t(mid)].q = QuatLerpToward(midRotation0, local.m_X[uint32_t(mid)].q, weight);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, mid);

    // Swing the top so the end points at the goal.
    pTop = Position(global, top);
    pEnd = Position(global, end);
    xform& topGlobal = global.m_X[uint32_t(top)];
    topGlobal.q = QuatNormalize(QuatMul(QuatFromTo(pEnd - pTop, goalPosition - pTop), topGlobal.q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, top, top);
    // Squared twice, the old rotation's share is (1 - weight)^4: at weight 0.5 only 0.0625 of it
    // remains.
    const float rest = (1 - weight) * (1 - weight);
    float4& topLocal = local.m_X[uint32_t(top)].q;
    const float k = Dot4(topRotation0, topLocal) < 0 ? -1.0f : 1.0f;
    topLocal = QuatNormalize(topLocal + (topRotation0 * k - topLocal) * (rest * rest));
}
} // namespace kinovel
