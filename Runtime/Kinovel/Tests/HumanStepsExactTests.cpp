// The human steps' output, bit for bit: a fingerprint of every float the retarget, IK and after-IK
// steps leave behind, over humanoids whose joint frames, signs, limits and conversion types all differ
// from bone to bone. Any change to the order of the arithmetic shows here first.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Kinovel/AvatarPoseSteps.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;
using namespace kinovel::fixtures;

namespace
{
struct Fingerprint
{
    uint64_t hash = 14695981039346656037ull;
    int nonFinite = 0;
    void Add(float v)
    {
        nonFinite += std::isfinite(v) ? 0 : 1;
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    void Add(const float4& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
        Add(v.w);
    }
    void Add(const xform& x)
    {
        Add(x.t);
        Add(x.q);
        Add(x.s);
    }
    void Add(const SkeletonPose& pose)
    {
        for (const xform& x : pose.m_X)
            Add(x);
    }
    void Add(const HumanPose& pose)
    {
        Add(pose.m_RootX);
        for (const HumanGoal& goal : pose.m_GoalArray)
            Add(goal.m_X);
        for (float m : pose.m_DoFArray)
            Add(m);
    }
};

float4 Unit(float a, float b, float c)
{
    const float4 q{std::sin(a) * 0.5f, std::cos(b) * 0.4f, std::sin(c) * 0.3f, 1};
    return QuatNormalize(q);
}

// Every bone's joint frames turned, its signs and limits varied (a pinned axis and limits of the wrong
// sign included), the conversion types 0 to 3 in turn.
void VaryAxes(AvatarConstant& avatar)
{
    Skeleton& skeleton = *avatar.m_Human->m_Skeleton;
    uint32_t i = 0;
    for (Axes& axes : skeleton.m_AxesArray)
    {
        const float f = float(i);
        axes.m_PreQ = Unit(0.7f * f, 1.3f * f, 0.4f + f);
        axes.m_PostQ = Unit(1.1f * f + 0.2f, 0.5f * f, 2.0f * f);
        axes.m_Sgn = {i % 2 ? -1.0f : 1.0f, i % 3 ? 1.0f : -1.0f, i % 5 ? -1.0f : 1.0f, 1};
        axes.m_Limit.m_Min = {-0.6f - 0.05f * f, i == 7 ? 0.0f : -1.1f, i == 9 ? 0.3f : -0.8f, 0};
        axes.m_Limit.m_Max = {0.9f, 0.5f + 0.03f * f, i == 11 ? -0.2f : 1.2f, 0};
        axes.m_Type = i % 4;
        axes.m_Length = 0.05f + 0.01f * f;
        ++i;
    }
    Human& human = *avatar.m_Human;
    human.m_Scale = 1.3f;
    human.m_ArmTwist = 0.4f;
    human.m_ForeArmTwist = 0.7f;
    human.m_UpperLegTwist = 0.3f;
    human.m_LegTwist = 0.6f;
    human.m_FeetSpacing = 0.02f;
}

struct Case
{
    const char* name;
    int missing; // 0 none, 1 chest, neck and left shoulder, 2 a lower arm, a foot and the jaw
    bool twoPoses;
    bool stabilize;
    bool vary;
    uint64_t expected;
};

Fingerprint RunCase(const Case& c)
{
    memory::ChainedAllocator allocator{1 << 18};
    AvatarConstant* avatar = c.missing == 1   ? BuildHumanoid(allocator, {human::kChest, human::kNeck, human::kLeftShoulder})
                             : c.missing == 2 ? BuildHumanoid(allocator, {human::kLeftLowerArm, human::kRightFoot, human::kJaw})
                                              : BuildHumanoid(allocator);
    if (c.vary)
        VaryAxes(*avatar);
    ControllerConstant* controller = BuildTestController(allocator);
    AvatarInput* input = CreateAvatarInput(allocator);
    AvatarMemory* memory = CreateAvatarMemory(allocator);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, allocator);
    AvatarOutput* output = CreateAvatarOutput(*avatar, true, allocator);
    input->m_StabilizeFeet = c.stabilize;
    workspace->m_IKOnFeet = c.stabilize;

    Fingerprint print;
    for (int frame = 0; frame < 3; ++frame)
    {
        const float f = float(frame);
        memory->m_AvatarX.t = {0.1f * f, 0, -0.2f * f, 0};
        memory->m_AvatarX.q = Unit(0.3f * f, 1.5f, 0.2f * f);
        HumanPose& pose = *output->m_HumanPoseOutput;
        HumanPose& base = *output->m_HumanPoseBaseOutput;
        pose.m_RootX.t = {0.05f * f, 0.9f, 0.1f, 0};
        pose.m_RootX.q = Unit(0.2f + f, 1.4f, 0.1f);
        for (int m = 0; m < human::kMuscleCount; ++m)
            pose.m_DoFArray[m] = 1.2f * std::sin(0.37f * float(m) + f);
        for (int g = 0; g < human::kLastGoal; ++g)
        {
            pose.m_GoalArray[g].m_X.t = {g % 2 ? 0.2f : -0.2f, g < 2 ? 0.1f : 1.1f, 0.15f * f + 0.05f * float(g), 0};
            pose.m_GoalArray[g].m_X.q = Unit(float(g), 0.3f * f, 1.0f);
        }
        pose.m_GoalArray[human::kLeftHandGoal].m_WeightT = 1;
        pose.m_GoalArray[human::kRightHandGoal].m_WeightT = 0.6f;
        pose.m_GoalArray[human::kRightHandGoal].m_WeightR = 0.8f;
        pose.m_GoalArray[human::kLeftFootGoal].m_WeightR = 0.5f;
        pose.m_LookAtPosition = {1, 1.6f, 2 - f, 0};
        pose.m_LookAtWeight = {0.5f, 0.6f, 1, 0.7f};
        base = pose;
        if (c.twoPoses)
            for (int m = 0; m < human::kMuscleCount; ++m)
                base.m_DoFArray[m] *= 0.5f;
        AvatarRetargetStep(*avatar, *input, *output, *memory, *workspace, controller);
        AvatarIKStep(*avatar, *output, *memory, *workspace, controller);
        AvatarAfterIKStep(*avatar, *output, *memory, *workspace);
        memory->m_FirstEval = false;
        print.Add(*output->m_SkeletonPoseOutput);
        print.Add(*workspace->m_BodySkeletonPoseWs);
        print.Add(*workspace->m_BodySkeletonPoseWsA);
        print.Add(pose);
        print.Add(memory->m_LeftFootX);
        print.Add(memory->m_RightFootX);
    }
    return print;
}
} // namespace

TEST(HumanStepsExact, TheStepsGiveTheSameBitsForVariedJointFrames)
{
    const Case cases[] = {
        {"the plain test humanoid", 0, false, true, false, 0x279b48cb584acf97},
        {"all bones, one pose", 0, false, false, true, 0xe3463066cc373027},
        {"all bones, muscles apart, feet kept", 0, true, true, true, 0x8805db88a4999f9c},
        {"missing chest, neck and shoulder", 1, true, false, true, 0x7fc536c7f35a3acb},
        {"missing lower arm, foot and jaw", 2, false, true, true, 0x8e50f5f6f8acb510},
    };
    for (const Case& c : cases)
    {
        const Fingerprint print = RunCase(c);
        EXPECT_EQ(print.nonFinite, 0) << c.name;
        EXPECT_EQ(print.hash, c.expected) << c.name << ": 0x" << std::hex << print.hash;
    }
}
