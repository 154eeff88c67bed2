#pragma once

#include "Runtime/Kinovel/AvatarRuntime.h"
#include "Runtime/Kinovel/ControllerConstant.h"

// Root motion records combined: the inputs of a layer into the layer, the layers into the animator.
// generic: the avatar has a root-motion bone; human: the avatar is human; mask: the layer's body mask.
// Each operation touches only the fields those make meaningful: the update's motion and the gravity
// weight (generic, or human with the root), the clip motion transforms (generic), the previous feet
// (human, both legs in the mask) and the match target (human with the root).
namespace kinovel
{
void MotionOutputClear(MotionOutput& out);
void MotionOutputCopy(MotionOutput& dst, const MotionOutput& src, bool generic, bool human, const HumanPoseMask& mask);
// The weighted sum of count records; what weight is missing below 1 goes to the identity rotation.
void MotionOutputBlend(MotionOutput& out, MotionOutput* const* inputs, const float* weights, uint32_t count, bool generic, bool human,
                       const HumanPoseMask& mask);
void MotionOutputAdditive(MotionOutput& dst, const MotionOutput& src, float weight, bool generic, bool human, const HumanPoseMask& mask);
void MotionOutputLerp(MotionOutput& dst, const MotionOutput& src, float weight, bool generic, bool human, const HumanPoseMask& mask);
} // namespace kinovel
