#pragma once

// Clips and controllers built in code for the animator's tests (they use the kinovel fixtures' builder,
// whose source the test target compiles).

#include <string>
#include <utility>
#include <vector>

class AnimationClip;
class AnimatorController;

namespace AnimatorTesting
{
// Makes the clip generic: one looping second of two dense frames moving the transform at the path along
// x from `from` to `to`.
void FillMoveClip(AnimationClip& clip, const char* path, float from, float to);
// The same for every path (one position each, in the list's order).
void FillMoveClip(AnimationClip& clip, const std::vector<std::string>& paths, float from, float to);
// Makes the clip a human muscle clip: one looping second of two dense frames, each channel (a muscle clip
// channel index) going from its first value to its second; the body keeps its start place.
void FillHumanClip(AnimationClip& clip, const std::vector<std::pair<int, std::vector<float>>>& channels);
// States A (clip a) and B (clip b) in one layer; any state -> B on the trigger "Go" over 0.2 of A; a float
// "Speed".
void FillTwoStateController(AnimatorController& controller, AnimationClip& a, AnimationClip& b);
} // namespace AnimatorTesting
