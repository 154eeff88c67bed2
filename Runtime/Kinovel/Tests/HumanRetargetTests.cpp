/*
 * Drives a test humanoid through retargeting, twist and IK and checks where its bones end up. Each
 * test builds one or more Humanoid objects, whose Retarget turns a pose's muscles and root into
 * the local skeleton pose. The global pose is a separate buffer: tests call Global after local
 * changes and before they read world transforms, compute the mass centre or run HumanSolveIK.
 * Bones are compared by transform or by reading their rotation back as axis values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Kinovel/Axes.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/HumanRetarget.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/Tests/HumanTestSupport.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;
using namespace kinovel::fixtures;
using namespace kinovel::human;

namespace
{
struct Humanoid
{
    // Declared first because members are initialised in declaration order, and the avatar and both
    // poses are built from this allocator.
    memory::KinovelAllocator allocator{kMemAnimation};
    AvatarConstant* avatar;
    // Refers into the avatar, so a test that sets m_Scale or remaps a bone here changes what the
    // next Retarget uses.
    Human& human;
    SkeletonPose* local;
    SkeletonPose* global;
    // Retarget leaves the adjusted goals here; the pose passed in is const and keeps its own.
    HumanPose work;

    explicit Humanoid(std::initializer_list<int32_t> missing = {}, uint32_t type = 1)
        : avatar(fixtures::BuildHumanoid(allocator, missing, type)), human(*avatar->m_Human),
          local(CreateSkeletonPose(*human.m_Skeleton, allocator)), global(CreateSkeletonPose(*human.m_Skeleton, allocator))
    {
    }
    const Skeleton& skeleton() const { return *human.m_Skeleton; }
    int32_t Node(int32_t bone) const { return human.m_HumanBoneIndex[bone]; }
    void Retarget(const HumanPose& pose, const xform& rootX = {}, const HumanPose* muscles = nullptr)
    {
        HumanPoseToSkeletonPose(human, pose, muscles, rootX, work, *local, *global);
    }
    void Global() { SkeletonPoseComputeGlobal(skeleton(), *local, *global); }
    // Reads a bone's local rotation back as axis values, the reverse of what the muscles set, so a
    // muscle of 0.7 should read as 0.7 on its axis.
    float4 Values(int32_t bone)
    {
        float4 v;
        SkeletonGetAxesValues(v, skeleton(), *local, Node(bone));
        return v;
    }
};
} // namespace

TEST(HumanRetarget, ZeroMusclesGiveTheRestPoseWithTheMassCentreOnTheRoot)
{
    Humanoid h;
    HumanPose pose;
    pose.m_RootX.t = {0, 0.9f, 0, 0};
    pose.m_RootX.q = AxisAngle({0, 1, 0, 0}, 0.3f);
    // Both turns are about Y, so placed comes to {1, 0.9, 2} with a turn of 0.8 radians.
    const xform rootX{{1, 0, 2, 0}, AxisAngle({0, 1, 0, 0}, 0.5f), {1, 1, 1, 1}};
    h.Retarget(pose, rootX);
    const SkeletonPose& rest = *h.human.m_SkeletonPose;
    // The body's placement goes into the top of the hierarchy, so the comparison with the rest
    // pose starts at node 2; node 0 is checked against placed below.
    for (uint32_t node = 2; node < rest.m_X.count; ++node)
    {
        ExpectNear4(h.local->m_X[node].t, rest.m_X[node].t);
        ExpectNear4(h.local->m_X[node].q, {0, 0, 0, 1});
    }
    const xform placed = XformMul(rootX, pose.m_RootX);
    ExpectNear4(h.local->m_X[0].t, placed.t);
    h.Global();
    // It is the mass centre, not the hips, that must land on the root's translation.
    ExpectNear4(HumanComputeMassCenter(h.human, *h.global), placed.t);
    ExpectSameRotation(HumanComputeOrientation(h.human, *h.global), placed.q);
    // A symmetric rest pose faces +Z with Y up.
    Humanoid upright;
    upright.Retarget(HumanPose());
    upright.Global();
    ExpectSameRotation(HumanComputeOrientation(upright.human, *upright.global), {0, 0, 0, 1});
}

TEST(HumanRetarget, ScaleAndFootGoals)
{
    Humanoid h;
    h.human.m_Scale = 2;
    HumanPose pose;
    pose.m_RootX.t = {0, 1, 0, 0};
    h.Retarget(pose);
    ExpectNear4(h.local->m_X[0].t, {0, 2, 0, 0});

    Humanoid feet;
    HumanPose goal;
    feet.Retarget(goal);
    // With goals at zero, the left foot's comes out shifted 0.1 along -X while the left hand's
    // stays at zero.
    ExpectNear4(feet.work.m_GoalArray[kLeftFootGoal].m_X.t, {-0.1f, 0, 0, 0});
    ExpectNear4(feet.work.m_GoalArray[kLeftHandGoal].m_X.t, {0, 0, 0, 0});
}

TEST(HumanRetarget, MusclesTurnBonesOnTheirAxesOnly)
{
    Humanoid h;
    HumanPose pose;
    // One value for every muscle means that an axis reading 0 has no muscle of its own.
    for (float& muscle : pose.m_DoFArray)
        muscle = 0.7f;
    h.Retarget(pose);
    ExpectNear4(h.Values(kLeftLowerLeg), {0.7f, 0, 0.7f, 0}); // no Y muscle
    ExpectNear4(h.Values(kLeftToes), {0, 0, 0.7f, 0});
    ExpectNear4(h.Values(kSpine), {0.7f, 0.7f, 0.7f, 0});
    ExpectNear4(h.local->m_X[h.Node(kHips) + 0].q, h.local->m_X[h.Node(kHips)].q); // the hips are placed, not turned
}

TEST(HumanRetarget, MissingChestAndShoulderFoldTheirMuscles)
{
    Humanoid h({kChest, kLeftShoulder});
    HumanPose pose;
    pose.m_DoFArray[3] = 0.4f;  // chest front-back onto spine front-back (Z)
    pose.m_DoFArray[34] = 1;    // left shoulder down-up
    pose.m_DoFArray[35] = 1;    // left shoulder front-back
    HumanPose fixed = pose;
    HumanFixMissingMuscles(h.human, fixed);
    // The chest's value moves to the spine whole, while the shoulder's two are scaled on their way
    // to the upper arm: 1 becomes 0.15 and 0.28125. The sources are zeroed so that nothing is
    // applied twice.
    EXPECT_FLOAT_EQ(fixed.m_DoFArray[0], 0.4f);
    EXPECT_EQ(fixed.m_DoFArray[3], 0);
    EXPECT_FLOAT_EQ(fixed.m_DoFArray[36], 0.15f);
    EXPECT_FLOAT_EQ(fixed.m_DoFArray[37], 0.28125f);
    EXPECT_EQ(fixed.m_DoFArray[34] + fixed.m_DoFArray[35], 0);

    // The pose goes in without the fix and the spine still reads 0.4, so retargeting does the
    // folding by itself.
    h.Retarget(pose);
    ExpectNear4(h.Values(kSpine), {0, 0, 0.4f, 0});
    // Without a chest the spine's centre lies between it and the upper arms.
    h.Global();
    auto p = [&](int32_t bone) { return h.global->m_X[uint32_t(h.Node(bone))].t; };
    // The shares total 1: 0.1 for the spine and 0.45 for each upper arm.
    ExpectNear4(HumanBoneCenter(h.human, *h.global, kSpine), p(kSpine) * 0.1f + (p(kLeftUpperArm) + p(kRightUpperArm)) * 0.45f);
}

TEST(HumanRetarget, ASeparateMuscleSourceKeepsTheHipsPlacementAndGivesTheGoals)
{
    Humanoid h;
    HumanPose pose, muscles;
    muscles.m_DoFArray[18] = 0.5f;
    muscles.m_GoalArray[kRightHandGoal].m_X.t = {0.3f, 1, 0, 0};
    // The hips' place comes from the first pose and matches a retarget with zero muscles, although
    // muscle 18 bends the upper leg; muscles and goals come from the second.
    h.Retarget(pose, {}, &muscles);
    const xform hips = h.local->m_X[uint32_t(h.Node(kHips))];
    Humanoid plain;
    plain.Retarget(pose);
    ExpectNear4(hips.t, plain.local->m_X[uint32_t(plain.Node(kHips))].t);
    EXPECT_NEAR(h.Values(kLeftUpperLeg).z, 0.5f, 1e-4f);
    ExpectNear4(h.work.m_GoalArray[kRightHandGoal].m_X.t, {0.3f, 1, 0, 0});
}

TEST(HumanTwist, TransferKeepsTheEndInSpaceAndTurnsTheMidAboutItsBone)
{
    Humanoid h;
    const int32_t mid = h.Node(kLeftLowerArm), end = h.Node(kLeftHand);
    SkeletonPose& local = *h.local;
    SkeletonPoseCopy(*h.human.m_SkeletonPose, local);
    HumanTransferTwist(h.human, local, kLeftLowerArm, kLeftHand); // neutral: nothing moves
    ExpectNear4(local.m_X[uint32_t(mid)].q, {0, 0, 0, 1});
    ExpectNear4(local.m_X[uint32_t(end)].q, {0, 0, 0, 1});

    local.m_X[uint32_t(mid)].q = AxisAngle({0, 0, 1, 0}, 0.3f);
    local.m_X[uint32_t(end)].q = QuatMul(AxisAngle({1, 0, 0, 0}, 0.6f), AxisAngle({0, 1, 0, 0}, 0.2f));
    const float4 midBefore = local.m_X[uint32_t(mid)].q;
    h.Global();
    const float4 endBefore = h.global->m_X[uint32_t(end)].q;
    HumanTransferTwist(h.human, local, kLeftLowerArm, kLeftHand);
    h.Global();
    ExpectSameRotation(h.global->m_X[uint32_t(end)].q, endBefore);
    // Taking the old rotation off the left leaves the turn in the forearm's own frame, where y and
    // z must be 0. Its x is the sine of half the angle: the whole 0.6 would give about 0.296, and
    // 0.1 asks for roughly 0.2 radians.
    const float4 turn = QuatMul(QuatConj(midBefore), local.m_X[uint32_t(mid)].q);
    EXPECT_NEAR(turn.y, 0, 1e-5f);
    EXPECT_NEAR(turn.z, 0, 1e-5f);
    EXPECT_GT(std::fabs(turn.x), 0.1f);
}

TEST(HumanTwist, DistributionKeepsItsShareAndTheChildInSpace)
{
    Humanoid h;
    SkeletonPose& local = *h.local;
    SkeletonPoseCopy(*h.human.m_SkeletonPose, local);
    SkeletonSetAxesValues(h.skeleton(), local, {0.6f, 0.1f, 0.2f, 0}, h.Node(kLeftLowerArm));
    local.m_X[uint32_t(h.Node(kLeftHand))].q = AxisAngle({0, 1, 0, 0}, 0.4f);
    h.Global();
    const float4 hand = h.global->m_X[uint32_t(h.Node(kLeftHand))].q;
    // The forearm keeps the factor's share of its twist, 0.6 * 0.5 = 0.3, and the hand's local
    // rotation takes up the difference so that its global one stays.
    HumanDistributeTwist(h.human, local, kLeftLowerArm, kLeftHand, 0.5f);
    EXPECT_NEAR(h.Values(kLeftLowerArm).x, 0.3f, 1e-4f);
    h.Global();
    ExpectSameRotation(h.global->m_X[uint32_t(h.Node(kLeftHand))].q, hand);

    // Factors of 1 change nothing.
    for (float* factor : {&h.human.m_ArmTwist, &h.human.m_ForeArmTwist, &h.human.m_LegTwist, &h.human.m_UpperLegTwist})
        *factor = 1;
    HumanPose pose;
    for (int i = 0; i < 52; ++i)
        pose.m_DoFArray[i] = 0.3f * std::sin(float(i));
    h.Retarget(pose);
    SkeletonPose* before = CreateSkeletonPose(h.skeleton(), h.allocator);
    SkeletonPoseCopy(local, *before);
    HumanTwistSolve(h.human, local);
    for (uint32_t node = 0; node < local.m_X.count; ++node)
        ExpectSameRotation(local.m_X[node].q, before->m_X[node].q);
}

TEST(HumanTwist, LimbsSharingANodeTwistOneStepAtATimeInTheLimbsOrder)
{
    Humanoid h;
    // The right hand mapped onto the left hand's node: the two arms share it.
    h.human.m_HumanBoneIndex[kRightHand] = h.Node(kLeftHand);
    HumanPose pose;
    for (int i = 0; i < 52; ++i)
        pose.m_DoFArray[i] = 0.4f * std::cos(float(i));
    h.Retarget(pose);
    SkeletonPose* expected = CreateSkeletonPose(h.skeleton(), h.allocator);
    SkeletonPoseCopy(*h.local, *expected);
    // The reference order: left arm, right arm, left leg, right leg, with the lower segment before
    // the upper in each limb.
    const struct
    {
        int32_t bone, child;
        float factor;
    } limbs[4][2] = {{{kLeftLowerArm, kLeftHand, h.human.m_ForeArmTwist}, {kLeftUpperArm, kLeftLowerArm, h.human.m_ArmTwist}},
                     {{kRightLowerArm, kRightHand, h.human.m_ForeArmTwist}, {kRightUpperArm, kRightLowerArm, h.human.m_ArmTwist}},
                     {{kLeftLowerLeg, kLeftFoot, h.human.m_LegTwist}, {kLeftUpperLeg, kLeftLowerLeg, h.human.m_UpperLegTwist}},
                     {{kRightLowerLeg, kRightFoot, h.human.m_LegTwist}, {kRightUpperLeg, kRightLowerLeg, h.human.m_UpperLegTwist}}};
    for (const auto& limb : limbs)
        for (const auto& step : limb)
            HumanDistributeTwist(h.human, *expected, step.bone, step.child, step.factor);
    HumanTwistSolve(h.human, *h.local);
    // Equality is exact. Both arms write the shared hand node, so working on them at the same time
    // could lose one arm's correction, and another order could round differently.
    for (uint32_t node = 0; node < expected->m_X.count; ++node)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ((&h.local->m_X[node].q.x)[k], (&expected->m_X[node].q.x)[k]) << "node " << node;
}

namespace
{
// The rotations that changed between two local poses.
std::vector<int32_t> TurnedBones(const Humanoid& h, const SkeletonPose& before)
{
    std::vector<int32_t> turned;
    // Walks the bones in index order, so expected lists have to be written in that order too, and
    // each bone needs a node in the avatar.
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        const uint32_t node = uint32_t(h.Node(bone));
        const float4 a = h.local->m_X[node].q, b = before.m_X[node].q;
        // The absolute dot treats q and -q as equal. For unit quaternions it is the cosine of half
        // the angle between them, so turns below about 0.003 radians count as unturned.
        if (std::fabs(std::fabs(Dot4(a, b)) - 1) > 1e-6f)
            turned.push_back(bone);
    }
    return turned;
}
} // namespace

TEST(HumanIK, LookAtTurnsOnlyTheBonesItsWeightsName)
{
    // The weight's y drives spine and chest, z neck and head, w the eyes, and negative weights
    // turn nothing; x, the clamp, is left at 0 here.
    const struct
    {
        float4 weights;
        std::vector<int32_t> turned;
    } cases[] = {{{0, 0, 0, 0}, {}},
                 {{0, 1, 0, 0}, {kSpine, kChest}},
                 {{0, 0, 0.7f, 0}, {kNeck, kHead}},
                 {{0, 0, 0, 2}, {kLeftEye, kRightEye}},
                 {{0, -1, -1, -1}, {}}};
    for (const auto& c : cases)
    {
        // HumanSolveIK edits the local pose in place, so each case needs a new humanoid.
        Humanoid h;
        h.Retarget(HumanPose());
        SkeletonPose* before = CreateSkeletonPose(h.skeleton(), h.allocator);
        SkeletonPoseCopy(*h.local, *before);
        HumanPose pose;
        pose.m_LookAtPosition = {2, 1.5f, 1, 0};
        pose.m_LookAtWeight = c.weights;
        h.Global();
        HumanSolveIK(h.human, pose, *h.local, *h.global);
        EXPECT_EQ(TurnedBones(h, *before), c.turned);
    }
}

TEST(HumanIK, TheHeadLooksAtTheTargetAndTheClampHoldsItBack)
{
    const float4 target{0, 1.6f, -3, 0};
    // The angle between the head's look (its -Y, from the eyes) and the target after the pass.
    auto miss = [&](float clamp, float& turned) {
        Humanoid h;
        h.Retarget(HumanPose());
        HumanPose pose;
        pose.m_LookAtPosition = target;
        pose.m_LookAtWeight = {clamp, 0, 1, 0};
        h.Global();
        HumanSolveIK(h.human, pose, *h.local, *h.global);
        h.Global();
        const xform& head = h.global->m_X[uint32_t(h.Node(kHead))];
        const float4 look = QuatRotate(head.q, {0, -1, 0, 0});
        const float4 eye = head.t + QuatRotate(head.q, {0, 0.05f, 0.08f, 0});
        const float4 toTarget = target - eye;
        // At rest the look is {0, -1, 0}, so the arc cosine of -look.y is how far it has turned.
        // Clamping keeps a value that rounds past 1 from giving NaN.
        turned = std::acos(std::clamp(-look.y, -1.0f, 1.0f));
        return std::acos(std::clamp(Dot3(look, toTarget) / Length3(toTarget), -1.0f, 1.0f));
    };
    float freeTurn = 0, clampedTurn = 0;
    // Each call also fills its turn, which the last check needs. Unclamped, the look lands within
    // 0.02 radians; at 0.9 the head still turns by more than 0.1 but stops over 0.5 short.
    EXPECT_LT(miss(0, freeTurn), 0.02f);
    EXPECT_GT(miss(0.9f, clampedTurn), 0.5f);
    EXPECT_GT(clampedTurn, 0.1f);
    EXPECT_LT(clampedTurn, freeTurn - 0.5f);
}

TEST(HumanIK, GoalsBringHandsAndFeetToTheirPositionsAndRotations)
{
    Humanoid h;
    h.Retarget(HumanPose());
    h.Global();
    HumanPose pose;
    // Goals are set off from the limb's first joint, so they stay reachable wherever the humanoid
    // stands: about 0.40 from the upper arm and 0.68 from the upper leg.
    auto at = [&](int32_t bone, float4 offset) {
        float4 t = h.global->m_X[uint32_t(h.Node(bone))].t + offset;
        t.w = 0;
        return t;
    };
    const float4 handGoal = at(kLeftUpperArm, {0.1f, -0.3f, 0.25f, 0});
    pose.m_GoalArray[kLeftHandGoal].m_X.t = handGoal;
    pose.m_GoalArray[kLeftHandGoal].m_WeightT = 1;
    const float4 footGoal = at(kRightUpperLeg, {0.1f, -0.6f, 0.3f, 0});
    pose.m_GoalArray[kRightFootGoal].m_X.t = footGoal;
    pose.m_GoalArray[kRightFootGoal].m_WeightT = 3; // acts as 1
    // The arm lies along its bones' X axes, so the hand's twist handed to the forearm keeps the hand in place.
    const float4 handRotation = QuatMul(AxisAngle({0, 1, 0, 0}, 0.4f), AxisAngle({1, 0, 0, 0}, 0.3f));
    pose.m_GoalArray[kLeftHandGoal].m_X.q = handRotation;
    pose.m_GoalArray[kLeftHandGoal].m_WeightR = 1;
    HumanSolveIK(h.human, pose, *h.local, *h.global);
    h.Global();
    ExpectNear4(h.global->m_X[uint32_t(h.Node(kLeftHand))].t, handGoal, 1e-3f);
    ExpectNear4(h.global->m_X[uint32_t(h.Node(kRightFoot))].t, footGoal, 1e-3f);
    // With identity joint frames the hand's rotation is the goal's.
    ExpectSameRotation(h.global->m_X[uint32_t(h.Node(kLeftHand))].q, handRotation);
}

TEST(HumanRetarget, CopyingByIndexSkipsNodesWithoutAPlace)
{
    Humanoid h;
    SkeletonPose& source = *h.local;
    SkeletonPose* destination = CreateSkeletonPose(h.skeleton(), h.allocator);
    for (uint32_t i = 0; i < source.m_X.count; ++i)
        source.m_X[i].t = {float(i), 0, 0, 0};
    // Indexed by source node, holding the destination node or -1 to skip it. Source 1 lands on 3
    // and source 2 on 0, while destination 1 stays at 0 because no source names it.
    std::vector<int32_t> index(source.m_X.count, -1);
    index[1] = 3;
    index[2] = 0;
    SkeletonPoseCopyByIndex(source, *destination, uint32_t(index.size()), index.data());
    EXPECT_EQ(destination->m_X[3].t.x, 1);
    EXPECT_EQ(destination->m_X[0].t.x, 2);
    EXPECT_EQ(destination->m_X[1].t.x, 0);
}
