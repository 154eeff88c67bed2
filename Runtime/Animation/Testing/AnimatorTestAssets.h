#pragma once

// Clips and controllers built in code for the animator's tests (they use the kinovel fixtures' builder,
// whose source the test target compiles).

#include <string>
#include <utility>
#include <vector>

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
// Makes the clip a human muscle clip: one looping second of dense frames evenly spread (as many as each
// channel has values, at least two), each channel (a muscle clip channel index) through its values; the
// body keeps its start place.
void FillHumanClip(AnimationClip& clip, const std::vector<std::pair<int, std::vector<float>>>& channels);
// States A (clip a) and B (clip b) in one layer; any state -> B on the trigger over the duration (of A's
// length); a float "Speed".
void FillTwoStateController(AnimatorController& controller, AnimationClip& a, AnimationClip& b, const char* trigger = "Go",
                            float duration = 0.2f);
// The kinovel fixtures' 24-bone humanoid as the avatar, its head turned to face forward (+Z).
void FillTestHumanoid(Avatar& avatar);
// A figure skinned to the humanoid's rest pose, each piece on the bone it starts at: a strip (depth 0) or a
// box of that depth along each limb and the spine, and a head, in the avatar's own space. Made, not kept.
Mesh& MakeStickFigure(const kinovel::AvatarConstant& avatar, float depth = 0.0f);
} // namespace AnimatorTesting
