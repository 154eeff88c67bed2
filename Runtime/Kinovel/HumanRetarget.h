#pragma once

#include <cstdint>

#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/ClipMuscleConstant.h"

// A human pose turned into a pose of the human skeleton (muscles to bone rotations, the hips placed so the
// centre of mass and body orientation land on the pose's root), the limbs' twist shared along them, and
// the IK pass of look-at and limb goals. Every skeleton pose here is one of the human's skeleton.
namespace kinovel
{
struct HumanLanes;

// The node of a human bone, -1 when the avatar lacks it.
inline int32_t HumanBoneNode(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone]; }

// The muscles of a missing neck, chest or shoulder moved onto the bone that takes their motion.
void HumanFixMissingMuscles(const Human& human, HumanPose& pose);
void HumanSetBoneFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& skeletonPose, int32_t bone);
// Bones 1-23 and the present hands' fingers; plan is the human's own (BuildHumanLanes).
void HumanSetSkeletonFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& skeletonPose);
void HumanSetSkeletonFromMuscles(const Human& human, const HumanLanes& plan, const HumanPose& pose, SkeletonPose& skeletonPose);
float4 HumanBoneCenter(const Human& human, const SkeletonPose& globalPose, int32_t bone);
float4 HumanComputeMassCenter(const Human& human, const SkeletonPose& globalPose);
// Y up the spine, Z the facing direction, from the upper legs and arms.
float4 HumanComputeOrientation(const Human& human, const SkeletonPose& globalPose);
// The whole retarget into localPose: workPose receives the pose placed by rootX (root and goals, the
// goals from musclePose when given), globalPose is scratch. musclePose, when given, supplies the
// muscles after the hips are placed.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* musclePose, const xform& rootX,
                             HumanPose& workPose, SkeletonPose& localPose, SkeletonPose& globalPose);
// HumanPoseToSkeletonPose of several humans at once, each with the bits of its own call; entries share
// no pose they write. Four entries of one body keep their global pass in lanes, and their globalPose is
// left as it was.
struct HumanRetargetEntry
{
    const Human* human;
    const HumanPose* pose;
    const HumanPose* musclePose;
    xform rootX;
    HumanPose* workPose;
    SkeletonPose* localPose;
    SkeletonPose* globalPose;
    const HumanLanes* lanes = nullptr; // the human's own, or null to work them out
};
void HumanPoseToSkeletonPoseMany(const HumanRetargetEntry* entries, uint32_t count);

// All of end's twist about mid's bone axis moves to mid; end keeps its rotation in space.
void HumanTransferTwist(const Human& human, SkeletonPose& localPose, int32_t midBone, int32_t endBone);
// bone keeps factor of its twist value, the rest moves to childBone; childBone keeps its rotation in space.
void HumanDistributeTwist(const Human& human, SkeletonPose& localPose, int32_t bone, int32_t childBone, float factor);
// The twist pass over the four limbs with the human's twist factors.
void HumanTwistSolve(const Human& human, SkeletonPose& localPose);
void HumanTwistSolve(const Human& human, const HumanLanes& plan, SkeletonPose& localPose);

float4 HumanBoneToAxesRotation(const Human& human, int32_t node, const float4& q);
float4 HumanAxesToBoneRotation(const Human& human, int32_t node, const float4& q);
// The rotation to apply on the left of a bone's global rotation so the look along -axis of frame q from
// eye turns (weighted) toward target about pivot.
float4 HumanLookAtRotation(const float4& pivot, const float4& eye, const float4& q, const float4& axis, const float4& target,
                           float weight);
// Gives the goal's end bone the global rotation q and hands its twist to the middle bone.
void HumanSetGoalRotation(const Human& human, const float4& q, int32_t goal, SkeletonPose& localPose, const SkeletonPose& globalPose);
// Places in globalPose, from localPose, every global xform HumanSolveIK reads before placing it itself
// (those of the look-at bones, the hips' ancestors, a limb bone off its own chain), with the bits the
// whole pass gives them; the rest of globalPose is left as it is.
void HumanComputeIKGlobals(const Human& human, const HumanPose& pose, const SkeletonPose& localPose, SkeletonPose& globalPose);
// Look-at then the position and rotation goals of pose onto localPose; globalPose is scratch: the pass
// places in it from localPose what it reads (as HumanComputeIKGlobals does) and leaves it stale.
void HumanSolveIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose);
// HumanSolveIK of several humans at once, each with the bits of its own call; entries share no pose.
struct HumanIKEntry
{
    const Human* human;
    const HumanPose* pose;
    SkeletonPose* local;
    SkeletonPose* global;
};
void HumanSolveIKMany(const HumanIKEntry* entries, uint32_t count);
} // namespace kinovel
