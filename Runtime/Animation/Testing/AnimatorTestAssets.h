#pragma once

// Clips and controllers built in code for the animator's tests (they use the kinovel fixtures' builder,
// whose source the test target compiles).

class AnimationClip;
class AnimatorController;

namespace AnimatorTesting
{
// Makes the clip generic: one looping second of two dense frames moving the transform at the path along
// x from `from` to `to`.
void FillMoveClip(AnimationClip& clip, const char* path, float from, float to);
// States A (clip a) and B (clip b) in one layer; any state -> B on the trigger "Go" over 0.2 of A; a float
// "Speed".
void FillTwoStateController(AnimatorController& controller, AnimationClip& a, AnimationClip& b);
} // namespace AnimatorTesting
