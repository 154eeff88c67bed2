/*
 * Holds the fixed tables of the body model and the small lookups and hand operations built on
 * them. All display names sit in one array, and each name function adds the offset of its own
 * group to the index it is given, without a range check. The bone and goal tables are indexed by
 * the enums in the header, so their row order must follow those enums. Finger muscles become joint
 * rotations through a hand's node table, where -1 marks a phalanx without a node.
 */
#include "Runtime/Kinovel/Human.h"

#include "Runtime/Kinovel/Axes.h"

namespace kinovel
{
namespace
{
// Fingers, phalanges and finger muscles, then the bones, then the muscles: display names compose from them.
constexpr const char* kNames[] = {
    "Thumb", "Index", "Middle", "Ring", "Little", "Proximal", "Intermediate", "Distal", "1 Stretched", "Spread",
    "2 Stretched", "3 Stretched",
    // bones
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine", "Chest",
    "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm",
    "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    // muscles
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};
// 5 fingers, 3 phalanges and 4 finger muscles come first, so bones start at 12 and muscles at 12 +
// 24 = 36: MuscleName(0) reads kNames[36], "Spine Front-Back".
constexpr int kFirstBoneName = 12;
constexpr int kFirstMuscleName = kFirstBoneName + human::kLastBone;
// Catches a name added or dropped, but not two names swapped.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kFirstMuscleName + human::kMuscleCount);
} // namespace

namespace human
{
// Row 3, the left lower leg, is {21, -1, 22}: stretch about Z, nothing about Y, twist about X.
// Each muscle from 0 to 51 stands in exactly one place, and the hips have none.
const int32_t kBoneMuscles[kLastBone][3] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1}, {31, 32, -1}, {0, 1, 2},
    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {34, 35, -1}, {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40},
    {48, -1, 49}, {41, 42, -1}, {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1}};

const int32_t kGoalBones[kLastGoal][4] = {{kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                          {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                          {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                          {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand}};
} // namespace human

bool HumanPoseMaskHasBothLegs(const HumanPoseMask& mask)
{
    // The left leg's muscles 18-25 run straight on into the right leg's 26-33, so one range covers
    // both: first is 1 + 18 = 19 and last, which is exclusive, 1 + 26 + 8 = 35.
    constexpr int first = kMaskFirstMuscleBit + human::kLeftLegFirstMuscle;
    constexpr int last = kMaskFirstMuscleBit + human::kRightLegFirstMuscle + human::kLegMuscleCount;
    static_assert(last <= 64);
    constexpr uint64_t legs = ((uint64_t(1) << (last - first)) - 1) << first;
    // The range crosses the word boundary at bit 32, so the two words are joined before the test.
    const uint64_t bits = uint64_t(mask.word0) | uint64_t(mask.word1) << 32;
    return (bits & legs) == legs;
}

const char* HumanBoneName(int32_t bone) { return kNames[kFirstBoneName + bone]; }
const char* MuscleName(int32_t muscle) { return kNames[kFirstMuscleName + muscle]; }
const char* GetFingerName(int32_t finger) { return kNames[finger]; }
// The phalanges follow the five fingers, and the finger muscles follow at 8: GetFingerDoFName(1)
// is "Spread".
const char* GetPhalanxName(int32_t phalanx) { return kNames[5 + phalanx]; }
const char* GetFingerDoFName(int32_t dof) { return kNames[8 + dof]; }

float4 HumanGoalAxis(int32_t goal)
{
    // 0.70710701: the stored single-precision value, a little above sqrt(1/2).
    static constexpr float kHalf = 0.70710701f;
    static const float4 kAxes[human::kLastGoal] = {
        {0.5f, -0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, 0.5f}, {kHalf, 0, kHalf, 0}, {0, kHalf, 0, kHalf}};
    return kAxes[goal];
}

// The table must have room for Hand::kBoneCount entries.
void ResetHandBoneIndices(int32_t* table)
{
    for (int i = 0; i < Hand::kBoneCount; ++i)
        table[i] = -1;
}

void InitHandPose(HandPose& pose) { pose = HandPose(); }

void CopyHandPoseDoF(const HandPose& source, HandPose& destination)
{
    for (int i = 0; i < human::kHandDoFCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& pose, SkeletonPose& skeletonPose)
{
    // The muscle that bends each phalanx: 0 the proximal, 2 the intermediate, 3 the distal. Muscle
    // 1 is the spread.
    static constexpr int kBend[human::kPhalanxCount] = {0, 2, 3};
    for (int f = 0; f < human::kFingerCount; ++f)
        for (int p = 0; p < human::kPhalanxCount; ++p)
        {
            // Nodes lie three to a finger and muscles four: the index finger's distal phalanx (f
            // 1, p 2) uses node entry 5 and muscle 4 + 3 = 7.
            const int32_t node = hand.m_HandBoneIndex[human::kPhalanxCount * f + p];
            // An absent phalanx leaves its part of skeletonPose as it was.
            if (node < 0)
                continue;
            const float* dof = pose.m_DoFArray + human::kFingerDoFCount * f;
            SkeletonSetAxesValues(skeleton, skeletonPose, {0, p == 0 ? dof[1] : 0, dof[kBend[p]], 0}, node);
        }
}
} // namespace kinovel
