#pragma once

#include <cstdint>

#include "Runtime/Kinovel/ClipMuscleConstant.h"
#include "Runtime/Kinovel/ControllerConstant.h"

// Arithmetic over human poses: their root and goal xforms and their 52 body and 40 finger muscles. Look-at,
// goal weights, grab xforms and the hands' other values are never touched. Output may be an input.
namespace kinovel
{
// Identity xforms, zero muscles.
void HumanPoseClear(HumanPose& pose);
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool musclesOnly = false);
// Parts whose mask bit is clear become identity or 0.
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
// out = a then b: xforms a∘b, muscles a + b.
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b);
// a as a difference against reference b (scale dropped).
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& out, const HumanPose& in, float weight);
// Left to right: centre muscles' sideways signs flip, limbs and hands swap sides, goals swap and turn.
void HumanPoseMirror(HumanPose& out, const HumanPose& in);

// Weighted sum of count poses; missing weight pulls rotations toward the identity.
void HumanPoseBlend(HumanPose& out, const HumanPose* const* poses, const float* weights, uint32_t count);
// src over dst where the mask allows (nothing for a weight of 0 or less, a copy from 1 up).
void HumanPoseLayerOverride(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask);
// src, a difference, onto dst where the mask allows.
void HumanPoseLayerAdditive(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask);
} // namespace kinovel
