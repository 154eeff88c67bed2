// The human steps' output, bit for bit: a fingerprint of every float the retarget, IK and after-IK
// steps leave behind, over humanoids whose joint frames, signs, limits and conversion types all differ
// from bone to bone. Any change to the order of the arithmetic shows here first.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Kinovel/AvatarPoseSteps.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/MotionOutput.h"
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
    bool lookAt = true;
};

// One case's humanoid and records, fed the same three frames whether stepped alone or with others.
struct CaseRig
{
    memory::ChainedAllocator allocator{1 << 18};
    const Case& c;
    AvatarConstant* avatar = nullptr;
    ControllerConstant* controller = BuildTestController(allocator);
    AvatarInput* input = CreateAvatarInput(allocator);
    AvatarMemory* memory = CreateAvatarMemory(allocator);
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    Fingerprint print;

    float shift = 0; // moves every frame's pose, so rigs of one avatar can differ

    // With shared, the rig animates that avatar (already varied) instead of one of its own.
    explicit CaseRig(const Case& which, AvatarConstant* shared = nullptr, float shiftBy = 0) : c(which), shift(shiftBy)
    {
        avatar = shared != nullptr  ? shared
                 : c.missing == 1   ? BuildHumanoid(allocator, {human::kChest, human::kNeck, human::kLeftShoulder})
                 : c.missing == 2   ? BuildHumanoid(allocator, {human::kLeftLowerArm, human::kRightFoot, human::kJaw})
                                    : BuildHumanoid(allocator);
        if (c.vary && shared == nullptr)
            VaryAxes(*avatar);
        workspace = CreateAvatarWorkspace(*avatar, allocator);
        output = CreateAvatarOutput(*avatar, true, allocator);
        input->m_StabilizeFeet = c.stabilize;
        workspace->m_IKOnFeet = c.stabilize;
    }
    AvatarStepEntry Steps() const { return {avatar, input, output, memory, workspace, controller}; }
    void Prepare(int frame)
    {
        const float f = float(frame) + shift;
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
        pose.m_LookAtWeight = c.lookAt ? float4{0.5f, 0.6f, 1, 0.7f} : float4{};
        base = pose;
        if (c.twoPoses)
            for (int m = 0; m < human::kMuscleCount; ++m)
                base.m_DoFArray[m] *= 0.5f;
    }
    void Step()
    {
        AvatarRetargetStep(*avatar, *input, *output, *memory, *workspace, controller);
        AvatarIKStep(*avatar, *output, *memory, *workspace, controller);
        AvatarAfterIKStep(*avatar, *output, *memory, *workspace);
    }
    void Record()
    {
        memory->m_FirstEval = false;
        print.Add(*output->m_SkeletonPoseOutput);
        print.Add(*workspace->m_BodySkeletonPoseWs);
        print.Add(*workspace->m_BodySkeletonPoseWsA);
        print.Add(*output->m_HumanPoseOutput);
        print.Add(memory->m_LeftFootX);
        print.Add(memory->m_RightFootX);
    }
};

const Case kCases[] = {
    {"the plain test humanoid", 0, false, true, false, 0x214fc96aee17461f},
    {"all bones, one pose", 0, false, false, true, 0x05d40be4b0b3e573},
    {"all bones, muscles apart, feet kept", 0, true, true, true, 0x05c6147da4b8602c},
    {"missing chest, neck and shoulder", 1, true, false, true, 0x35ad67919ac3447b},
    {"missing lower arm, foot and jaw", 2, false, true, true, 0x9fc65d6864cf8660},
    {"goals without a look-at", 0, true, true, true, 0x3c460913af561da3, false},
};
using Rigs = std::vector<std::unique_ptr<CaseRig>>;

// Three frames of each rig stepped alone and of its twin stepped in one batch with the rest, as the
// animators' batched path steps them; prepare(rig, frame, index) readies both for each frame.
template <class Prepare>
void StepAloneAndTogether(const Rigs& alone, const Rigs& together, Prepare prepare)
{
    std::vector<AvatarStepEntry> entries;
    for (const auto& rig : together)
        entries.push_back(rig->Steps());
    const auto count = uint32_t(entries.size());
    for (int frame = 0; frame < 3; ++frame)
    {
        for (size_t k = 0; k < alone.size(); ++k)
        {
            prepare(*alone[k], frame, int(k));
            alone[k]->Step();
            alone[k]->Record();
        }
        for (size_t k = 0; k < together.size(); ++k)
            prepare(*together[k], frame, int(k));
        AvatarRetargetSteps(entries.data(), count);
        AvatarIKSteps(entries.data(), count);
        AvatarAfterIKSteps(entries.data(), count);
        for (const auto& rig : together)
            rig->Record();
    }
}

void PrepareFrame(CaseRig& rig, int frame, int) { rig.Prepare(frame); }

} // namespace

TEST(HumanStepsExact, TheStepsGiveTheSameBitsForVariedJointFrames)
{
    for (const Case& c : kCases)
    {
        CaseRig rig(c);
        for (int frame = 0; frame < 3; ++frame)
        {
            rig.Prepare(frame);
            rig.Step();
            rig.Record();
        }
        EXPECT_EQ(rig.print.nonFinite, 0) << c.name;
        EXPECT_EQ(rig.print.hash, c.expected) << c.name << ": 0x" << std::hex << rig.print.hash;
    }
}

// Stepped together, humanoids of different bones and weights, more than one batch of them and a rest,
// each leave exactly what they leave alone.
TEST(HumanStepsExact, TheStepsOfManyAnimatorsAtOnceGiveEachItsOwnBits)
{
    std::vector<std::unique_ptr<CaseRig>> rigs;
    for (int copy = 0; copy < 3; ++copy)
        for (const Case& c : kCases)
            rigs.push_back(std::make_unique<CaseRig>(c));
    std::vector<AvatarStepEntry> entries;
    for (const auto& rig : rigs)
        entries.push_back(rig->Steps());
    const auto count = uint32_t(entries.size());
    for (int frame = 0; frame < 3; ++frame)
    {
        for (const auto& rig : rigs)
            rig->Prepare(frame);
        AvatarRetargetSteps(entries.data(), count);
        AvatarIKSteps(entries.data(), count);
        AvatarAfterIKSteps(entries.data(), count);
        for (const auto& rig : rigs)
            rig->Record();
    }
    for (const auto& rig : rigs)
        EXPECT_EQ(rig->print.hash, rig->c.expected) << rig->c.name << ": 0x" << std::hex << rig->print.hash;
}

// Humanoids of one avatar in poses of their own, stepped together (four of one body go in lanes, one of
// them of another avatar with masses of its own, and a batch's rest), each leave exactly what they leave
// alone; with the rest pose upright and turned about each axis, so the body's orientation takes each of
// its four cases.
TEST(HumanStepsExact, AnimatorsOfOneAvatarSteppedTogetherGiveEachItsOwnBits)
{
    const float4 restTurns[] = {{0, 0, 0, 1}, QuatNormalize({0.1f, 1, 0.05f, 0.1f}), QuatNormalize({1, 0.1f, 0.05f, 0.1f}),
                                QuatNormalize({0.05f, 0.1f, 1, 0.1f})};
    for (const float4& restTurn : restTurns)
        for (const Case& c : kCases)
        {
            auto turnRest = [&](AvatarConstant& avatar) {
                xform& root = avatar.m_Human->m_SkeletonPose->m_X[0];
                root.q = QuatMul(restTurn, root.q);
            };
            CaseRig owner(c);
            turnRest(*owner.avatar);
            Rigs alone, together;
            for (int k = 0; k < 11; ++k)
            {
                AvatarConstant* shared = k == 2 ? nullptr : owner.avatar;
                for (auto* rigs : {&alone, &together})
                {
                    rigs->push_back(std::make_unique<CaseRig>(c, shared, 0.13f * float(k)));
                    if (shared != nullptr)
                        continue;
                    int bone = 0;
                    for (float& mass : rigs->back()->avatar->m_Human->m_HumanBoneMass)
                        mass *= 1 + 0.07f * float(bone++ % 5);
                    turnRest(*rigs->back()->avatar);
                }
            }
            StepAloneAndTogether(alone, together, PrepareFrame);
            for (size_t k = 0; k < alone.size(); ++k)
            {
                EXPECT_EQ(together[k]->print.nonFinite, 0) << c.name << ", rig " << k;
                EXPECT_EQ(together[k]->print.hash, alone[k]->print.hash) << c.name << ", rig " << k << ", rest turn " << restTurn.x;
            }
        }
}

// Humanoids of one body, each of its own avatar (the middle joints' frames, conversion types, stretch,
// goal weights and look target's clamp its own; one of them converts by Euler angles, so its four
// limbs go one by one), stepped together, each leave exactly what they leave alone: the goals out of
// reach, folding the limbs, and ahead of limbs held straight.
TEST(HumanStepsExact, LimbsOfOneBodySolvedTogetherGiveEachItsOwnBits)
{
    const Case& plain = kCases[0];
    Rigs alone, together;
    for (int k = 0; k < 9; ++k)
        for (auto* rigs : {&alone, &together})
        {
            rigs->push_back(std::make_unique<CaseRig>(plain, nullptr, 0.1f * float(k)));
            Human& human = *rigs->back()->avatar->m_Human;
            human.m_ArmStretch = 0.03f * float(k); // none for the first
            human.m_LegStretch = 0.3f - 0.03f * float(k);
            Skeleton& skeleton = *human.m_Skeleton;
            for (int32_t bone : {human::kLeftLowerArm, human::kRightLowerArm, human::kLeftLowerLeg, human::kRightLowerLeg})
            {
                const auto node = uint32_t(human.m_HumanBoneIndex[bone]);
                Axes& axes = skeleton.m_AxesArray[uint32_t(skeleton.m_Node[node].m_AxesId)];
                const float f = float(k + bone);
                axes.m_Type = k == 6 ? 3 : uint32_t(k + bone) % 3;
                // Every fourth keeps its frames, so its limbs stand straight when their muscles are 0.
                axes.m_PreQ = k % 4 == 1 ? float4{0, 0, 0, 1} : Unit(0.4f * f, 0.9f * f, 0.3f);
                axes.m_PostQ = k % 4 == 1 ? float4{0, 0, 0, 1} : Unit(0.2f * f, 1.1f, 0.7f * f);
                axes.m_Sgn = {k % 2 ? -1.0f : 1.0f, 1, k % 3 ? 1.0f : -1.0f, 1};
                axes.m_Limit.m_Min = {-0.8f, -0.5f, -1.2f + 0.05f * f, 0};
                axes.m_Limit.m_Max = {0.7f + 0.02f * f, 0.5f, 1.1f, 0};
            }
        }
    auto prepare = [](CaseRig& rig, int frame, int k) {
        rig.Prepare(frame);
        HumanPose& pose = *rig.output->m_HumanPoseOutput;
        for (int g = 0; g < human::kLastGoal; ++g)
            pose.m_GoalArray[g].m_WeightT = 1 - 0.07f * float(k + g);
        pose.m_LookAtWeight.x = 0.15f * float(k); // the look target's clamp, none for the first
        const float reach = frame == 0 ? 3.0f : 0.15f; // out of reach, then folding
        pose.m_GoalArray[human::kLeftHandGoal].m_X.t = {-reach, 1.2f, 0.1f * float(k), 0};
        pose.m_GoalArray[human::kRightHandGoal].m_X.t = {reach, 1.3f, -0.05f * float(k), 0};
        pose.m_GoalArray[human::kLeftFootGoal].m_X.t = {-0.1f, 1 - reach, 0.02f * float(k), 0};
        if (frame == 2) // the limbs held straight, their goals ahead
            for (float& m : pose.m_DoFArray)
                m = 0;
        *rig.output->m_HumanPoseBaseOutput = pose;
    };
    StepAloneAndTogether(alone, together, prepare);
    for (size_t k = 0; k < alone.size(); ++k)
    {
        EXPECT_EQ(together[k]->print.nonFinite, 0) << "rig " << k;
        EXPECT_EQ(together[k]->print.hash, alone[k]->print.hash) << "rig " << k;
    }
}

// Animators of one avatar side by side in a batch whose goals and look-at differ from one to the next
// (all of them, none, the goals alone, the look-at alone), so what one needs placed before the IK is not
// what the one before it needed, in lanes and out of them, each leave exactly what they leave alone; then
// of an avatar lacking the chest and neck, whose look-at cannot go in lanes, after one of another avatar
// whose look-at can.
TEST(HumanStepsExact, AnimatorsOfOneAvatarWithWeightsOfTheirOwnGiveEachItsOwnBits)
{
    // 0 all, 1 none, 2 the goals alone, 3 the look-at alone.
    struct Setup
    {
        const Case& c;
        bool otherFirst;
        int kinds[12];
    };
    const Setup setups[] = {
        // In the first batch one group of the look-at in lanes, in the second each out of lanes and one
        // looking after one that does not.
        {kCases[0], false, {0, 1, 2, 3, 0, 1, 2, 3, 1, 3, 2, 0}},
        {kCases[3], true, {0, 0, 0, 0, 0, 1, 2, 3, 1, 3, 2, 0}},
    };
    for (const Setup& setup : setups)
    {
        CaseRig owner(setup.c);
        Rigs alone, together;
        for (int k = 0; k < 12; ++k)
        {
            const bool other = k == 0 && setup.otherFirst;
            const Case& c = other ? kCases[0] : setup.c;
            for (auto* rigs : {&alone, &together})
                rigs->push_back(std::make_unique<CaseRig>(c, other ? nullptr : owner.avatar, 0.11f * float(k)));
        }
        auto prepare = [&](CaseRig& rig, int frame, int k) {
            rig.Prepare(frame);
            HumanPose& pose = *rig.output->m_HumanPoseOutput;
            const int kind = setup.kinds[k];
            if (kind == 1 || kind == 3)
                for (HumanGoal& goal : pose.m_GoalArray)
                    goal.m_WeightT = goal.m_WeightR = 0;
            if (kind == 1 || kind == 2)
                pose.m_LookAtWeight = {};
            *rig.output->m_HumanPoseBaseOutput = pose;
        };
        StepAloneAndTogether(alone, together, prepare);
        for (size_t k = 0; k < alone.size(); ++k)
        {
            EXPECT_EQ(together[k]->print.nonFinite, 0) << setup.c.name << ", rig " << k;
            EXPECT_EQ(together[k]->print.hash, alone[k]->print.hash) << setup.c.name << ", rig " << k;
        }
    }
}

namespace
{
// The rig's avatar skeleton gains nodes of its own: the human's root hangs below the root through a
// turned and scaled node (or, with shallow, straight below the root), beside a node the human lacks;
// its output and workspace are made for it again.
void GiveAvatarNodesOfItsOwn(CaseRig& rig, float f, bool shallow)
{
    AvatarConstant& avatar = *rig.avatar;
    const Skeleton& human = *avatar.m_Human->m_Skeleton;
    const SkeletonPose& humanRest = *avatar.m_Human->m_SkeletonPose;
    const int32_t r = shallow ? 0 : 2; // where the human's root sits
    const uint32_t count = human.NodeCount() + uint32_t(r) + 1;
    auto* skeleton = memory::New<Skeleton>(rig.allocator);
    auto* rest = memory::New<SkeletonPose>(rig.allocator);
    memory::AllocateArray(skeleton->m_Node, count, rig.allocator);
    memory::AllocateArray(skeleton->m_ID, count, rig.allocator);
    memory::AllocateArray(rest->m_X, count, rig.allocator);
    memory::AllocateArray(avatar.m_HumanSkeletonIndexArray, human.NodeCount(), rig.allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_ID[i] = 1000 + i;
        rest->m_X[i] = {};
    }
    if (!shallow)
    {
        skeleton->m_Node[1] = {0, -1}; // turned and scaled
        skeleton->m_Node[2] = {1, -1}; // the human's root
        rest->m_X[1] = {{0.1f * f, 0.2f, -0.1f, 0}, Unit(0.3f + f, 0.8f, 0.4f * f), {1.1f, 0.9f + 0.02f * f, 1.2f, 1}};
    }
    // The human's nodes in two runs, the node it lacks between them.
    const int32_t lacking = r + 12;
    auto at = [&](int32_t i) { return i + r + (i + r >= lacking ? 1 : 0); };
    skeleton->m_Node[uint32_t(lacking)] = {shallow ? 0 : 1, -1};
    rest->m_X[uint32_t(lacking)].t = {0, 0.5f, f, 0};
    for (uint32_t i = 0; i < human.NodeCount(); ++i)
    {
        const int32_t node = at(int32_t(i));
        avatar.m_HumanSkeletonIndexArray[i] = node;
        if (i > 0)
            skeleton->m_Node[uint32_t(node)] = {at(human.m_Node[i].m_ParentId), -1};
        rest->m_X[uint32_t(node)] = humanRest.m_X[i];
    }
    skeleton->m_Node[0] = {-1, -1};
    avatar.m_AvatarSkeleton.Set(skeleton);
    avatar.m_AvatarSkeletonPose.Set(rest);
    avatar.m_DefaultPose.Set(rest);
    rig.output = CreateAvatarOutput(avatar, true, rig.allocator);
    rig.workspace = CreateAvatarWorkspace(avatar, rig.allocator);
    rig.workspace->m_IKOnFeet = rig.c.stabilize;
}
} // namespace

// Humanoids of one body whose avatar skeletons hold nodes of their own above the human's root and beside
// it (one of them with its human's root straight below the avatar root), stepped together, each leave
// exactly what they leave alone carried node by node: the avatar's chain to the human's root placed and
// taken back, the hips under it, the nodes the human lacks at rest.
TEST(HumanStepsExact, HumanoidsBelowNodesOfTheirAvatarSteppedTogetherGiveEachItsOwnBits)
{
    Rigs alone, together;
    for (int k = 0; k < 10; ++k)
        for (auto* rigs : {&alone, &together})
        {
            rigs->push_back(std::make_unique<CaseRig>(kCases[2], nullptr, 0.1f * float(k)));
            GiveAvatarNodesOfItsOwn(*rigs->back(), 0.2f * float(k), k == 3);
            if (rigs == &alone) // carried node by node, as without the avatar's plan
                rigs->back()->workspace->m_Carry = nullptr;
        }
    StepAloneAndTogether(alone, together, PrepareFrame);
    for (size_t k = 0; k < alone.size(); ++k)
    {
        EXPECT_EQ(together[k]->print.nonFinite, 0) << "rig " << k;
        EXPECT_EQ(together[k]->print.hash, alone[k]->print.hash) << "rig " << k;
    }
}

// ----- the human clips' evaluation through the controller, bit for bit ---------------------------------

#include <vector>

#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Kinovel/ValueArray.h"

namespace
{
// Clip c of the tree, with its own start and foot placements, loop and keep flags, height from the feet
// or not, and motion curves on every third clip. A sparse clip lacks every curve of half its goals and
// has all muscles in order and the left hand's fingers.
ClipMuscleConstant* VariedMuscleClip(memory::Allocator& allocator, int c, bool sparse = false)
{
    const float f = float(c);
    std::vector<std::pair<int, std::vector<float>>> channels;
    channels.push_back({kRootTChannel, {0.01f * f, 0.05f + 0.01f * f, -0.02f}});
    channels.push_back({kRootTChannel + 1, {0.9f, 0.95f - 0.01f * f, 0.92f}});
    channels.push_back({kRootTChannel + 2, {0, 0.3f + 0.05f * f, 0.7f}});
    channels.push_back({kRootTChannel + 4, {0.05f * f, -0.1f, 0.2f}});
    channels.push_back({kRootTChannel + 6, {1, 0.98f, 0.99f}});
    for (int g = 0; g < 4; ++g)
    {
        if (sparse && (c + g) % 2 == 0)
            continue;
        channels.push_back({kGoalChannel + 7 * g, {0.1f * float(g) - 0.15f, 0.12f, -0.1f + 0.02f * f}});
        channels.push_back({kGoalChannel + 7 * g + 2, {0.2f, 0.25f + 0.1f * float(g), 0.3f}});
        channels.push_back({kGoalChannel + 7 * g + 5, {0.1f, -0.2f + 0.03f * f, 0.05f}});
        channels.push_back({kGoalChannel + 7 * g + 6, {1, 0.97f, 0.95f}});
    }
    if (c % 3 == 2)
    {
        channels.push_back({kMotionTChannel, {0, 0.2f, 0.5f}});
        channels.push_back({kMotionTChannel + 2, {0, 0.4f + 0.1f * f, 0.9f}});
        channels.push_back({kMotionTChannel + 4, {0, 0.1f, 0.15f}});
        channels.push_back({kMotionTChannel + 6, {1, 0.99f, 0.98f}});
    }
    for (int m = 0; m < human::kMuscleCount; m += sparse ? 1 : 3)
        channels.push_back({kMuscleChannel + m, {0.3f * std::sin(float(m) + f), 0.3f * std::cos(float(m)), 0.1f * f}});
    for (int i = 0; sparse && i < human::kHandDoFCount; ++i)
        channels.push_back({kLeftFingerChannel + i, {0.01f * float(i), -0.2f, 0.1f * f}});
    ClipMuscleConstant* clip = BuildMuscleClip(allocator, channels, 2);
    clip->m_StartX.t = {0.02f * f, 0.9f, -0.05f, 0};
    clip->m_StartX.q = Unit(0.2f * f, 1.2f, 0.3f);
    clip->m_LeftFootStartX.t = {-0.1f, 0.05f * f, 0.1f, 0};
    clip->m_LeftFootStartX.q = Unit(0.4f, 0.1f * f, 1.1f);
    clip->m_RightFootStartX.t = {0.1f, 0.02f, -0.1f * f, 0};
    clip->m_RightFootStartX.q = Unit(1.4f, 0.7f, 0.2f * f);
    clip->m_MotionStartX.t = {0, 0, 0.01f * f, 0};
    clip->m_MotionStopX.t = {0.1f, 0, 0.9f, 0};
    clip->m_MotionStopX.q = Unit(0.3f, 1.3f, 0.1f * f);
    clip->m_DeltaPose.m_RootX.t = {0.01f, -0.02f * f, 0.4f, 0};
    clip->m_DeltaPose.m_RootX.q = Unit(0.1f * f, 1.5f, 0.2f);
    for (int g = 0; g < 4; ++g)
    {
        clip->m_DeltaPose.m_GoalArray[g].m_X.t = {0.01f * float(g), 0.02f, -0.03f * f, 0};
        clip->m_DeltaPose.m_GoalArray[g].m_X.q = Unit(float(g) + f, 1.4f, 0.3f);
    }
    for (int m = 0; m < human::kMuscleCount; ++m)
        clip->m_DeltaPose.m_DoFArray[m] = 0.01f * float(m % 7) - 0.02f * f;
    clip->m_OrientationOffsetY = 5.0f * f - 10;
    clip->m_Level = 0.01f * f;
    clip->m_CycleOffset = 0.1f * f;
    clip->m_LoopTime = c != 1;
    clip->m_LoopBlend = c % 2 == 0;
    clip->m_LoopBlendOrientation = c == 0 || c == 3;
    clip->m_LoopBlendPositionY = c == 2 || c == 4;
    clip->m_LoopBlendPositionXZ = c == 4;
    clip->m_KeepOriginalOrientation = c == 1 || c == 4;
    clip->m_KeepOriginalPositionY = c != 3;
    clip->m_KeepOriginalPositionXZ = c == 0 || c == 2;
    clip->m_HeightFromFeet = c % 2 == 1;
    clip->m_Mirror = c == 3;
    return clip;
}

// upperWeight: the upper layer plays the base machine's clips, added on two frames of three and without
// weight on the third, and the leaves' clip times join the print. interrupted: Go interrupts two
// cross-fades, and Jump goes back to Move, so the leaves play again after a frozen blend.
Fingerprint EvaluateVariedClips(bool sparse, bool upperWeight = false, bool interrupted = false)
{
    memory::ChainedAllocator allocator{1 << 19};
    ControllerConstant* controller = BuildTestController(allocator);
    for (auto& layer : controller->m_LayerArray)
        layer->m_BodyMask = FullHumanPoseMask();
    if (upperWeight)
        controller->m_LayerArray[1]->m_StateMachineIndex = 0;
    if (interrupted)
    {
        StateMachineConstant& base = *controller->m_StateMachineArray[0];
        for (uint32_t state : {0u, 1u})
            base.m_StateConstantArray[state]->m_TransitionConstantArray[0]->m_Atomic = false;
        Builder b{allocator};
        b.Records(base.m_StateConstantArray[2]->m_TransitionConstantArray, {b.Transition(1, 0.25f, {{3, kSpeedID, 0.3f, 0}})});
    }
    AvatarConstant* avatar = BuildHumanoid(allocator);
    std::vector<ClipBindingSource> sources;
    for (uint32_t c = 0; c < GetLeafCount(*controller); ++c)
        sources.push_back({VariedMuscleClip(allocator, int(c), sparse), nullptr, 0});
    ControllerClipBindings* bindings = BuildControllerClipBindings(controller, sources.data(), uint32_t(sources.size()), allocator);
    const AnimationSet& set = *bindings->m_AnimationSet;
    ControllerMemory* memory = CreateControllerMemory(*controller, set, allocator, avatar);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, set, allocator, avatar);
    std::vector<ClipMemory*> clipMemories(set.m_ClipCount);
    if (!CreateClipMemories(set, clipMemories.data(), allocator))
    {
        ADD_FAILURE() << "the clips' memories could not be made";
        return {};
    }
    ValueArray* defaults = CreateValueArray(*set.m_AnimatedValues, allocator);
    ValueArray* output = CreateValueArray(*set.m_AnimatedValues, allocator);
    AvatarInput* input = CreateAvatarInput(allocator);
    AvatarMemory* avatarMemory = CreateAvatarMemory(allocator);
    AvatarWorkspace* avatarWorkspace = CreateAvatarWorkspace(*avatar, allocator);
    AvatarOutput* avatarOutput = CreateAvatarOutput(*avatar, true, allocator);
    const AvatarEvaluation human{avatar, input, avatarOutput, avatarMemory, avatarWorkspace};
    GotoStateInfo requests[2];
    memory->m_StateMachineMemory[0]->m_CurrentStateIndex = 1; // Move
    Fingerprint print;
    for (int frame = 0; frame < 40; ++frame)
    {
        memory->m_Values->m_FloatValues[0] = 0.4f + 0.3f * std::sin(0.2f * float(frame)); // Speed
        memory->m_Values->m_FloatValues[1] = 0.3f * std::cos(0.3f * float(frame));        // Direction
        input->m_TargetIndex = frame % 6;
        input->m_TargetTime = frame % 4 == 0 ? 1.0f : 0.35f;
        if (upperWeight)
            memory->m_LayerWeights[1] = frame % 3 == 0 ? 0.0f : 0.6f;
        if (interrupted && (frame == 14 || frame == 35))
            memory->m_Values->m_BoolValues[0] = true; // Go, mid cross-fade
        const ControllerInput controllerInput{1.0f / 15, requests};
        EvaluateControllerStateMachines(*controller, set, controllerInput, *memory, *workspace);
        EvaluateController({controller, &set, defaults}, controllerInput, *memory, *workspace, clipMemories.data(), *output, &human);
        print.Add(*avatarOutput->m_HumanPoseOutput);
        print.Add(*avatarOutput->m_HumanPoseBaseOutput);
        const MotionOutput& motion = *avatarOutput->m_MotionOutput;
        for (const xform* x : {&motion.m_DX, &motion.m_MotionX, &motion.m_PrevRootX, &motion.m_PrevLeftFootX,
                               &motion.m_PrevRightFootX, &motion.m_TargetX})
            print.Add(*x);
        print.Add(avatarWorkspace->m_FeetMeasure);
        print.Add(avatarWorkspace->m_BodyX);
        for (uint32_t i = 0; upperWeight && i < workspace->m_ClipInfoCount; ++i)
        {
            print.Add(workspace->m_ClipInfos[i].m_PreviousTime);
            print.Add(workspace->m_ClipInfos[i].m_Time);
        }
    }
    return print;
}
} // namespace

TEST(HumanStepsExact, TheHumanClipsEvaluationGivesTheSameBits)
{
    struct Case
    {
        bool sparse, upperWeight, interrupted;
        uint64_t hash;
    };
    for (const Case& c : {Case{false, false, false, 0x92604e20a0950bb7u}, Case{true, false, false, 0xf480b4080922c4f7u},
                          Case{false, true, false, 0xc7b07afccfa820b0u}, Case{false, false, true, 0x21f460a73ca22bc2u}})
    {
        SCOPED_TRACE(c.sparse         ? "sparse clips"
                     : c.upperWeight  ? "an upper layer with and without weight"
                     : c.interrupted ? "interrupted cross-fades"
                                      : "clips with every goal");
        const Fingerprint print = EvaluateVariedClips(c.sparse, c.upperWeight, c.interrupted);
        EXPECT_EQ(print.nonFinite, 0);
        EXPECT_EQ(print.hash, c.hash) << "0x" << std::hex << print.hash;
    }
}

// The transform products in lanes against the scalar ones: rotations unit and not, scales negative, tiny,
// huge and zero, translations far and signed zeros.
TEST(HumanStepsExact, TheProductsInLanesGiveTheScalarFormsBits)
{
    std::vector<xform> parents = {xform(),
                                  {{-0.0f, 0, -0.0f, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}},
                                  {{1e6f, -3e-5f, 2, 0}, {0.3f, -0.9f, 0.2f, 0.1f}, {-1, 2.5f, 1e-20f, 1}},
                                  {{0.5f, 0.5f, 0.5f, 0}, {-0.5f, 0.5f, -0.5f, -0.5f}, {0, 3e19f, -7, 1}}};
    for (int i = 0; i < 200; ++i)
    {
        const float f = float(i);
        const float4 q = i % 3 == 0 ? Unit(0.9f * f, 1.7f * f, 0.3f * f) : float4{std::sin(f), std::cos(1.3f * f), 0.2f * f - 20, std::sin(0.7f * f)};
        parents.push_back({{std::sin(0.3f * f) * 40, std::cos(f) * 0.01f, f - 100, 0}, q,
                           {0.1f + 0.03f * f, i % 4 == 0 ? -1.5f : 1.0f, std::cos(2.1f * f) * 3, 1}});
    }
    for (size_t a = 0; a < parents.size(); ++a)
    {
        const xform& p = parents[a];
        const xform& g = parents[(a * 7 + 3) % parents.size()];
        const xform inverse[2] = {XformInvMulPacked(p, g), XformInvMul(p, g)};
        const xform product[2] = {XformMulPacked(p, g), XformMul(p, g)};
        EXPECT_EQ(std::memcmp(&inverse[0], &inverse[1], sizeof(xform)), 0) << "inverse product, parent " << a;
        EXPECT_EQ(std::memcmp(&product[0], &product[1], sizeof(xform)), 0) << "product, parent " << a;
    }
}

namespace
{
// The blends' sums written field by field, component by component: what the blends must match.
void ReferenceSum(xform& o, const xform& x, float w, bool scale)
{
    o.t = o.t + x.t * w;
    if (scale)
        o.s = o.s + x.s * w;
    o.q = o.q + (Dot4(o.q, x.q) < 0 ? x.q * -w : x.q * w);
}

float ReferenceRest(const float* weights, uint32_t count)
{
    float sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += weights[i];
    return 1 - (sum < 0 ? 0 : sum > 1 ? 1 : sum);
}

bool SameBits(const xform& a, const xform& b) { return std::memcmp(&a, &b, sizeof(xform)) == 0; }

// Rotations on both sides of the running sum, signed zeros, scales and muscles of their own an input.
xform BlendInput(int i)
{
    const float f = float(i);
    const float4 q = Unit(0.8f * f + 0.3f, 1.9f * f, 0.4f * f - 1);
    return {{i == 1 ? -0.0f : std::sin(f) * 3, -0.0f, 0.5f * f - 1, 0}, i % 2 == 1 ? q * -1.0f : q, {1 + 0.1f * f, -0.0f, 2 - f, 1}};
}
} // namespace

// Both layer blends against the field-by-field sums, every field of the pose and of the motion: inputs whose rotations lie on either side
// of the sum so far, weights below, at and above a total of 1, one negative, and no input at all.
TEST(HumanStepsExact, TheLayerBlendsGiveTheFieldByFieldBits)
{
    constexpr int kInputs = 4;
    HumanPose poses[kInputs];
    MotionOutput motions[kInputs];
    const HumanPose* posePointers[kInputs];
    MotionOutput* motionPointers[kInputs];
    for (int i = 0; i < kInputs; ++i)
    {
        poses[i].m_RootX = BlendInput(i);
        for (int g = 0; g < human::kLastGoal; ++g)
            poses[i].m_GoalArray[g].m_X = BlendInput(i + 3 * g + 1);
        for (int m = 0; m < human::kMuscleCount; ++m)
            poses[i].m_DoFArray[m] = m % 7 == 0 ? -0.0f : std::sin(float(m + 11 * i));
        for (int m = 0; m < human::kHandDoFCount; ++m)
        {
            poses[i].m_LeftHandPose.m_DoFArray[m] = std::cos(float(m * i));
            poses[i].m_RightHandPose.m_DoFArray[m] = m % 3 == 0 ? -0.0f : 0.1f * float(m - i);
        }
        xform* fields[] = {&motions[i].m_DX,       &motions[i].m_MotionX,       &motions[i].m_MotionStartX,   &motions[i].m_MotionStopX,
                           &motions[i].m_PrevRootX, &motions[i].m_PrevLeftFootX, &motions[i].m_PrevRightFootX, &motions[i].m_TargetX};
        for (int f = 0; f < 8; ++f)
            *fields[f] = BlendInput(i + 2 * f);
        motions[i].m_GravityWeight = 0.25f * float(i + 1);
        posePointers[i] = &poses[i];
        motionPointers[i] = &motions[i];
    }
    struct Case
    {
        std::vector<float> weights;
    };
    for (const Case& c : {Case{{0.5f, 0.3f, 0.4f, 0.2f}}, Case{{0.25f, 0.35f}}, Case{{0.7f, -0.2f, 0.1f}}, Case{{1}}, Case{{}}})
    {
        const uint32_t count = uint32_t(c.weights.size());
        SCOPED_TRACE(::testing::Message() << count << " inputs");
        const float rest = ReferenceRest(c.weights.data(), count);

        // Made over a used pose: every field, with no input too, is the blend's own.
        HumanPose pose = poses[kInputs - 1], expected;
        HumanPoseBlend(pose, posePointers, c.weights.data(), count);
        const xform zero{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        auto expect = [&](auto field, const char* name) {
            xform sum = zero;
            for (uint32_t i = 0; i < count; ++i)
                ReferenceSum(sum, field(poses[i]), c.weights[i], true);
            sum.q = QuatNormalize(sum.q + float4{0, 0, 0, rest});
            EXPECT_TRUE(SameBits(field(pose), sum)) << name;
        };
        expect([](HumanPose& p) -> xform& { return p.m_RootX; }, "root");
        for (int g = 0; g < human::kLastGoal; ++g)
        {
            SCOPED_TRACE(g);
            expect([g](HumanPose& p) -> xform& { return p.m_GoalArray[g].m_X; }, "goal");
        }
        auto muscles = [&](auto array, int n, const char* name) {
            for (int m = 0; m < n; ++m)
            {
                float sum = 0;
                for (uint32_t i = 0; i < count; ++i)
                    sum += array(poses[i])[m] * c.weights[i];
                EXPECT_EQ(std::memcmp(&sum, &array(pose)[m], sizeof sum), 0) << name << " " << m;
            }
        };
        muscles([](HumanPose& p) { return p.m_DoFArray; }, human::kMuscleCount, "muscle");
        muscles([](HumanPose& p) { return p.m_LeftHandPose.m_DoFArray; }, human::kHandDoFCount, "left hand");
        muscles([](HumanPose& p) { return p.m_RightHandPose.m_DoFArray; }, human::kHandDoFCount, "right hand");

        // The motion with every group on: the update's motion, the clip's, the previous feet, the target.
        MotionOutput motion;
        MotionOutputBlend(motion, motionPointers, c.weights.data(), count, true, true, FullHumanPoseMask());
        float gravity = 0, total = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            total += c.weights[i];
            gravity += c.weights[i] * motions[i].m_GravityWeight;
        }
        if (total > 0)
            gravity /= total;
        EXPECT_EQ(std::memcmp(&gravity, &motion.m_GravityWeight, sizeof gravity), 0) << "gravity weight";
        xform MotionOutput::*fields[] = {&MotionOutput::m_DX,          &MotionOutput::m_MotionX,       &MotionOutput::m_MotionStartX,
                                         &MotionOutput::m_MotionStopX, &MotionOutput::m_PrevRootX,     &MotionOutput::m_PrevLeftFootX,
                                         &MotionOutput::m_PrevRightFootX, &MotionOutput::m_TargetX};
        for (int f = 0; f < 8; ++f)
        {
            xform sum{{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
            for (uint32_t i = 0; i < count; ++i)
                ReferenceSum(sum, motions[i].*fields[f], c.weights[i], false);
            sum.q = QuatNormalize(sum.q + float4{0, 0, 0, rest});
            EXPECT_TRUE(SameBits(motion.*fields[f], sum)) << "motion field " << f;
        }
    }
    // A layer with no inputs clears the motion: every field of a used one as a new one's.
    MotionOutput cleared = motions[kInputs - 1];
    MotionOutputClear(cleared);
    const MotionOutput fresh;
    xform MotionOutput::*fields[] = {&MotionOutput::m_DX,          &MotionOutput::m_MotionX,       &MotionOutput::m_MotionStartX,
                                     &MotionOutput::m_MotionStopX, &MotionOutput::m_PrevRootX,     &MotionOutput::m_PrevLeftFootX,
                                     &MotionOutput::m_PrevRightFootX, &MotionOutput::m_TargetX};
    for (int f = 0; f < 8; ++f)
        EXPECT_TRUE(SameBits(cleared.*fields[f], fresh.*fields[f])) << "cleared motion field " << f;
    EXPECT_EQ(std::memcmp(&cleared.m_GravityWeight, &fresh.m_GravityWeight, sizeof fresh.m_GravityWeight), 0) << "cleared gravity weight";
}
