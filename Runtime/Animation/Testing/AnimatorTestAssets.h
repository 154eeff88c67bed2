#pragma once

// Clips and controllers built in code for the animator's tests, with the shared figures.

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/Figures/AnimatorFigures.h"
#include "Runtime/Animation/MuscleClip.h"

class AnimationClip;
class AnimatorController;
class Avatar;
class Mesh;

namespace kinovel
{
struct AvatarConstant;
}

namespace AnimatorTesting
{
// Makes the clip generic: one looping second of two dense frames moving the transform at the path along
// x from `from` to `to`.
void FillMoveClip(AnimationClip& clip, const char* path, float from, float to);
// The same for every path (one position each, in the list's order).
void FillMoveClip(AnimationClip& clip, const std::vector<std::string>& paths, float from, float to);
// One animated target of a clip: its binding and its curves' values at 0 s and 1 s (a constant curve
// keeps its `from` values).
struct Curve
{
    kinovel::GenericBinding binding;
    std::vector<float> from, to;
    bool constant = false;
};
// Makes the clip generic: one looping second of two dense frames of the curves, the constant ones after;
// object-reference curves choose from the mapping by their value.
void FillCurveClip(AnimationClip& clip, const std::vector<Curve>& curves, const std::vector<PPtr<Object>>& mapping = {});
using AnimatorFigures::FillHumanClip;
using AnimatorFigures::FillHumanoid;
using AnimatorFigures::FillTwoStateController;
using AnimatorFigures::MakeStickFigure;
} // namespace AnimatorTesting
