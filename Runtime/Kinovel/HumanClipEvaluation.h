#pragma once

#include <cstdint>

#include "Runtime/Kinovel/AvatarRuntime.h"
#include "Runtime/Kinovel/ClipEvaluation.h"

// A clip's curves read as transforms and human poses through its 134 muscle clip channels, a generic
// clip's root motion, and the human clip's root motion, match target and pose in motion space.
namespace kinovel
{
// One leaf of a state, as the layer evaluation plays it.
struct ClipInput
{
    float m_Time = 0;         // the state's normalized time
    float m_PreviousTime = 0; // at the previous evaluation
    int32_t m_TargetIndex = 0; // 0 motion, 1 body, 2-5 the goals
    float m_TargetTime = 1;    // 1 exactly: the clip's end
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
};

// One time of a leaf's clip: in seconds, normalized within the cycle, and the whole cycles before it.
struct ClipTime
{
    float time = 0, normalized = 0, cycles = 0;
};
// The clip's times at the input's time and previous time (ComputeClipTime with the input's offset and
// direction).
struct ClipTimes
{
    ClipTime now, previous;
};

// Channel layout of the muscle clip's index array.
constexpr int kMotionTChannel = 0;
constexpr int kRootTChannel = 7;
constexpr int kGoalChannel = 14; // + 7 a goal
constexpr int kMuscleChannel = 42;
constexpr int kLeftFingerChannel = 94;
constexpr int kRightFingerChannel = 114;

// The transform of the motion, body or a goal's channels at a clip time (seconds); missing channels read
// 0, a rotation's w 1.
void GetMotionX(xform& out, const ClipMuscleConstant& clip, ClipMemory& memory, float time);
void GetRootX(xform& out, const ClipMuscleConstant& clip, ClipMemory& memory, float time);
void GetGoalX(xform& out, const ClipMuscleConstant& clip, ClipMemory& memory, float time, int32_t goal);
bool HasMotionCurves(const ClipMuscleConstant& clip);
// Root, goal positions and rotations, muscles and fingers from the evaluated curve values, or from the
// clip's start values.
void HumanPoseFromClipValues(const ClipMuscleConstant& clip, const float* values, HumanPose& pose);
void HumanPoseFromClipStartValues(const ClipMuscleConstant& clip, HumanPose& pose);
// Body and feet at the previous time, in clip space (the second form with the clip's previous time worked out).
void EvaluatePreviousRootAndFeet(const ClipMuscleConstant& clip, const ClipInput& input, MotionOutput& motion, ClipMemory& memory);
void EvaluatePreviousRootAndFeet(const ClipMuscleConstant& clip, const ClipTime& previous, MotionOutput& motion, ClipMemory& memory);
// The motion between previous (p) and current (c) of a clip with start s and end e: across a loop's
// wrap (a jump of more than half a cycle) through the end and the start.
xform MotionDeltaWithLoop(const xform& s, const xform& e, const xform& p, const xform& c, bool loop, float normalizedNow,
                          float normalizedPrevious, bool sameTime);
// A generic clip's motion channels with its import settings: the update's motion, the motion now and the
// clip's start and end. A clip without motion curves gives no motion and leaves start and end alone.
void EvaluateGenericRootMotion(const ClipMuscleConstant& clip, const ClipInput& input, MotionOutput& motion, ClipMemory& memory);
// The clip's frames that depend on the clip alone (for EvaluateHumanClip, which works them out itself
// when the memory holds another clip's).
void ComputeHumanClipFrames(const ClipMuscleConstant& clip, HumanClipFrames& frames);
// The human clip: root motion, previous feet and match target into motion, the pose relative to the
// motion. values are the clip's curves evaluated at the input's time; EvaluatePreviousRootAndFeet ran.
void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipInput& input, const float* values, MotionOutput& motion,
                       HumanPose& pose, ClipMemory& memory);
// The same with the input's clip times already worked out.
void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipInput& input, const ClipTimes& times, const float* values,
                       MotionOutput& motion, HumanPose& pose, ClipMemory& memory);
} // namespace kinovel
