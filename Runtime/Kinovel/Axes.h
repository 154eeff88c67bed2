#pragma once

#include <cstdint>

#include "Runtime/Kinovel/AvatarConstant.h"

// A node's local rotation from and to three axis values (for human bones their muscles, -1 and 1 at the
// joint's limits), through the node's joint frame, limits, signs and conversion type.
namespace kinovel
{
// The rotation the values give on the axes, and the values of a rotation (w = 0).
float4 AxesValuesToRotation(const Axes& axes, const float4& values);
float4 AxesRotationToValues(const Axes& axes, const float4& rotation);
// The rotation with its twist angle (about X) scaled by factor and its swing kept, conversion types 0-2.
float4 AxesScaleTwist(const Axes& axes, const float4& rotation, float factor);
// The same for a node (a node without axes takes the values as a rotation's vector part over w).
float4 SkeletonAxesValuesToRotation(const Skeleton& skeleton, const float4& values, int32_t node);
void SkeletonSetAxesValues(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node);
void SkeletonGetAxesValues(float4& out, const Skeleton& skeleton, const SkeletonPose& pose, int32_t node);
// Turns rotation by the smallest rotation that points its bone axis where reference's points, keeping
// its twist; nothing for a node without axes.
void SkeletonAlignBoneAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node);

// The node's axes, null when it has none.
inline const Axes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node[uint32_t(node)].m_AxesId;
    return id < 0 ? nullptr : &skeleton.m_AxesArray[uint32_t(id)];
}

// Small vector helpers of the humanoid steps (w lanes ignored, written 0).
inline float4 Cross(const float4& a, const float4& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0}; }
inline float Dot3(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// sqrt of a non-negative value, 0 for 0 (no division by the estimate).
inline float SafeSqrt(float x) { return x > 0 ? x * RSqrt(x) : 0; }
inline float Length3(const float4& v) { return SafeSqrt(Dot3(v, v)); }
// The shortest rotation from direction u to v: normalize(u x v, u.v + |u||v|). Identity when either is
// zero; a half turn about an axis perpendicular to u when they point exactly apart.
float4 QuatFromTo(const float4& u, const float4& v);
} // namespace kinovel
