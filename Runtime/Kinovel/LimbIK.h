#pragma once

#include <cstdint>

#include "Runtime/Kinovel/AvatarConstant.h"

// Two-bone limbs (upper leg or arm, lower leg or forearm, foot or hand) pulled toward a goal position.
namespace kinovel
{
// Lengthens the limb (the local translations of mid and end) when target lies beyond 1 - stretch of its
// length, easing in to 1 + stretch at 1 + stretch times its length. Reads the global positions.
void LimbSoftStretch(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const float4& target, float stretch,
                     SkeletonPose& local, const SkeletonPose& global);
// Bends mid and swings top so the end reaches goal (weight 0 keeps both, 1 reaches it when it can); an
// unreachable goal straightens or folds the limb toward it. The global pose is scratch, stale for the
// three nodes afterwards; top's global xform must be current.
void LimbSolveIK(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const float4& goal, float weight,
                 SkeletonPose& local, SkeletonPose& global);
} // namespace kinovel
