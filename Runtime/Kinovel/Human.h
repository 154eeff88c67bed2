#pragma once

#include <cstdint>

#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/ClipMuscleConstant.h"
#include "Runtime/Kinovel/ControllerConstant.h"

// The fixed body model every humanoid operation shares: 24 bones moved by 52 muscles, four IK goals,
// two hands of five fingers with four muscles each.
namespace kinovel
{
namespace human
{
enum Bone : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kLastBone
};

enum Goal : int32_t
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal,
    kLastGoal
};

constexpr int kMuscleCount = 52;
constexpr int kFingerCount = 5;
constexpr int kPhalanxCount = 3;
constexpr int kFingerDoFCount = 4;
constexpr int kHandDoFCount = kFingerCount * kFingerDoFCount;

// Muscle ranges of the mirror tables: centre 0-17, left leg 18-25, right leg 26-33, left arm 34-42, right arm 43-51.
constexpr int kLeftLegFirstMuscle = 18;
constexpr int kRightLegFirstMuscle = 26;
constexpr int kLegMuscleCount = 8;
constexpr int kLeftArmFirstMuscle = 34;
constexpr int kRightArmFirstMuscle = 43;
constexpr int kArmMuscleCount = 9;

// Per bone the muscles about its Z, Y and X axes (in that order), -1 where the axis has none.
extern const int32_t kBoneMuscles[kLastBone][3];
// Per goal its end bone, then the limb's top, middle and end bones.
extern const int32_t kGoalBones[kLastGoal][4];
} // namespace human

// Bit n of the mask (word n / 32): 0 the root, 1-52 the muscles, 53-56 the goals, 57 and 58 the hands.
constexpr int kMaskRootBit = 0;
constexpr int kMaskFirstMuscleBit = 1;
constexpr int kMaskFirstGoalBit = 53;
constexpr int kMaskLeftHandBit = 57;
constexpr int kMaskRightHandBit = 58;
inline bool MaskBit(const HumanPoseMask& mask, int bit) { return ((bit < 32 ? mask.word0 : mask.word1) >> (bit & 31)) & 1u; }
inline void SetMaskBit(HumanPoseMask& mask, int bit, bool value)
{
    uint32_t& word = bit < 32 ? mask.word0 : mask.word1;
    word = value ? word | (1u << (bit & 31)) : word & ~(1u << (bit & 31));
}
inline HumanPoseMask FullHumanPoseMask() { return {0xFFFFFFFFu, (1u << 27) - 1}; }
inline bool IsFullHumanPoseMask(const HumanPoseMask& mask) { return mask.word0 == 0xFFFFFFFFu && mask.word1 == (1u << 27) - 1; }
// Every muscle of both legs (bits 19-34) is set.
bool HumanPoseMaskHasBothLegs(const HumanPoseMask& mask);

// Names; indices must be in range.
const char* HumanBoneName(int32_t bone);
const char* MuscleName(int32_t muscle);
const char* GetFingerName(int32_t finger);
const char* GetPhalanxName(int32_t phalanx);
const char* GetFingerDoFName(int32_t dof);

// The constant rotation that turns goal rotations between the pose and what scripts see.
float4 HumanGoalAxis(int32_t goal);

void ResetHandBoneIndices(int32_t* table);
void InitHandPose(HandPose& pose);
// The 20 finger muscles only.
void CopyHandPoseDoF(const HandPose& source, HandPose& destination);
// Each present phalanx's local rotation from its finger's muscles (spread on the proximal one only).
void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& pose, SkeletonPose& skeletonPose);
} // namespace kinovel
