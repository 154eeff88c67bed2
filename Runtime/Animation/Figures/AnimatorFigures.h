#pragma once

// The humanoid, its muscle clips and a two-state controller built in code: the shipped tour's walking
// figure, shared with the animator's tests.

#include <utility>
#include <vector>

class AnimationClip;
class AnimatorController;
class Avatar;
class Mesh;

namespace kinovel
{
struct AvatarConstant;
}

namespace AnimatorFigures
{
// Makes the clip a human muscle clip: one looping second of dense frames evenly spread (as many as each
// channel has values, at least two), each channel (a muscle clip channel index) through its values; the
// body keeps its start place.
void FillHumanClip(AnimationClip& clip, const std::vector<std::pair<int, std::vector<float>>>& channels);
// States A (clip a) and B (clip b) in one layer; any state -> B on the trigger over the duration (of A's
// length); a float "Speed".
void FillTwoStateController(AnimatorController& controller, AnimationClip& a, AnimationClip& b, const char* trigger = "Go",
                            float duration = 0.2f);
// The built 24-bone humanoid as the avatar, its head turned to face forward (+Z).
void FillHumanoid(Avatar& avatar);
// A figure skinned to the humanoid's rest pose, each piece on the bone it starts at: a strip (depth 0) or a
// box of that depth along each limb and the spine, and a head, in the avatar's own space. Made, not kept.
Mesh& MakeStickFigure(const kinovel::AvatarConstant& avatar, float depth = 0.0f);
} // namespace AnimatorFigures
