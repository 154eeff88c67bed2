/*
 * Exercises the human pose operations: name, mass and mask tables, finger poses, mirroring, masked
 * copies, differences, blends, layers and clip channels. The algebra and blending tests share one
 * path: MakePose turns a seed into a pose, an operation runs on it, and ExpectSamePose compares
 * the result with a pose built another way. ExpectSamePose leaves out goal weights, look-at and
 * grab fields, so ExpectUntouchedExtras covers those where an operation must leave them alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Kinovel/Axes.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/MuscleClipChannels.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/Tests/HumanTestSupport.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;
using namespace kinovel::fixtures;

namespace
{
// Compares the root, the four goal transforms, 52 muscles and 20 finger values a hand. With scales
// false only the transforms' translations and rotations count; the add-back test uses that and
// checks the root's scale by itself.
void ExpectSamePose(const HumanPose& a, const HumanPose& b, bool scales = true)
{
    auto xforms = [&](const xform& x, const xform& y) {
        ExpectNear4(x.t, y.t);
        ExpectSameRotation(x.q, y.q);
        if (scales)
            ExpectNear4(x.s, y.s);
    };
    xforms(a.m_RootX, b.m_RootX);
    for (int g = 0; g < 4; ++g)
        xforms(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    for (int i = 0; i < 52; ++i)
        EXPECT_NEAR(a.m_DoFArray[i], b.m_DoFArray[i], 1e-5f) << "muscle " << i;
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i], 1e-5f);
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i], 1e-5f);
    }
}

// Normalizes the rotation, so callers can write any four components that are not all zero.
xform X(float4 t, float4 q, float4 s = {1, 1, 1, 1}) { return {t, QuatNormalize(q), s}; }

// A pose with every part distinct: muscles, fingers, a root and four goals, weights and look-at.
HumanPose MakePose(float seed)
{
    HumanPose pose;
    for (int i = 0; i < 52; ++i)
        pose.m_DoFArray[i] = std::sin(seed + float(i));
    for (int i = 0; i < 20; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = std::cos(seed + float(i));
        // Twice the seed makes the hands differ: at seed 0.3, finger value 3 is cos(3.3) = -0.99
        // on the left and sin(3.6) = -0.44 on the right.
        pose.m_RightHandPose.m_DoFArray[i] = std::sin(2 * seed + float(i));
    }
    pose.m_RootX = X({seed, 1, -0.5f, 0}, {0.1f, seed, -0.2f, 1}, {1, 1, 1, 1});
    for (int g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X = X({float(g) - seed, 0.3f, seed * 0.5f, 0}, {seed, 0.2f * float(g), 0.3f, 0.8f});
        pose.m_GoalArray[g].m_WeightT = 0.1f * float(g + 1);
        pose.m_GoalArray[g].m_WeightR = 0.2f * float(g + 1);
    }
    pose.m_LookAtPosition = {1, 2, 3, 0};
    pose.m_LookAtWeight = {0.1f, 0.2f, 0.3f, 0.4f};
    pose.m_LeftHandPose.m_GrabX.t = {5, 5, 5, 0};
    pose.m_RightHandPose.m_Grab = 0.7f;
    return pose;
}

// Goal weights and the grab value must be exactly equal, because an operation that leaves them
// alone does no arithmetic on them.
void ExpectUntouchedExtras(const HumanPose& pose, const HumanPose& original)
{
    ExpectNear4(pose.m_LookAtPosition, original.m_LookAtPosition);
    ExpectNear4(pose.m_LookAtWeight, original.m_LookAtWeight);
    for (int g = 0; g < 4; ++g)
    {
        EXPECT_EQ(pose.m_GoalArray[g].m_WeightT, original.m_GoalArray[g].m_WeightT);
        EXPECT_EQ(pose.m_GoalArray[g].m_WeightR, original.m_GoalArray[g].m_WeightR);
    }
    ExpectNear4(pose.m_LeftHandPose.m_GrabX.t, original.m_LeftHandPose.m_GrabX.t);
    EXPECT_EQ(pose.m_RightHandPose.m_Grab, original.m_RightHandPose.m_Grab);
}
} // namespace

TEST(HumanBodyModel, DefaultsNamesAndLegMask)
{
    const Human human;
    float sum = 0;
    for (float mass : human.m_HumanBoneMass)
        sum += mass;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[human::kChest], 24 / 82.5f);
    EXPECT_EQ(human.m_HumanBoneMass[human::kLeftEye] + human.m_HumanBoneMass[human::kRightEye] + human.m_HumanBoneMass[human::kJaw], 0);

    EXPECT_STREQ(HumanBoneName(human::kJaw), "Jaw");
    EXPECT_STREQ(MuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(MuscleName(51), "Right Hand In-Out");
    EXPECT_STREQ(GetFingerName(4), "Little");
    EXPECT_STREQ(GetPhalanxName(2), "Distal");
    EXPECT_STREQ(GetFingerDoFName(1), "Spread");
    // The tolerance of 0 pins the stored constant. It is not the float nearest to 0.70710678, so
    // computing the axis by normalizing {1, 0, 1} would fail here.
    ExpectNear4(HumanGoalAxis(2), {0.70710701f, 0, 0.70710701f, 0}, 0);

    EXPECT_TRUE(HumanPoseMaskHasBothLegs(FullHumanPoseMask()));
    HumanPoseMask legs{};
    for (int bit = 19; bit <= 34; ++bit)
        SetMaskBit(legs, bit, true);
    EXPECT_TRUE(HumanPoseMaskHasBothLegs(legs));
    SetMaskBit(legs, 34, false); // "Right Toes Up-Down"
    EXPECT_FALSE(HumanPoseMaskHasBothLegs(legs));
}

TEST(HandPose, FingersTurnOnlyWhereTheirMusclesAndBonesAre)
{
    memory::KinovelAllocator allocator(kMemAnimation);
    AvatarConstant* avatar = fixtures::BuildHumanoid(allocator);
    const Skeleton& skeleton = *avatar->m_Human->m_Skeleton;
    SkeletonPose* pose = CreateSkeletonPose(skeleton, allocator);
    HandPose hand;
    for (float& v : hand.m_DoFArray)
        v = 0.4f;

    // A Hand as constructed maps no phalanx to a node, so 0.4 on every finger muscle must leave
    // each rotation at identity.
    Hand none;
    HandPoseToSkeletonPose(none, skeleton, hand, *pose);
    for (const xform& x : pose->m_X)
        ExpectNear4(x.q, {0, 0, 0, 1});

    // Thumb phalanges on three nodes: spread on the proximal one only, one axis for the others.
    Hand thumb;
    thumb.m_HandBoneIndex[0] = 1;
    thumb.m_HandBoneIndex[1] = 2;
    thumb.m_HandBoneIndex[2] = 3;
    // Finger value 1 is the spread; 0.2 against 0.4 elsewhere shows which muscle reached which
    // axis. Read back, node 1 has the spread on Y and the stretch on Z, node 3 the stretch alone.
    hand.m_DoFArray[1] = 0.2f;
    HandPoseToSkeletonPose(thumb, skeleton, hand, *pose);
    float4 values;
    SkeletonGetAxesValues(values, skeleton, *pose, 1);
    ExpectNear4(values, {0, 0.2f, 0.4f, 0});
    SkeletonGetAxesValues(values, skeleton, *pose, 3);
    ExpectNear4(values, {0, 0, 0.4f, 0});

    HandPose target = hand;
    target.m_GrabX.t = {1, 2, 3, 0};
    target.m_CloseOpen = 0.5f;
    HandPose fresh;
    InitHandPose(fresh);
    // The source comes first here, whereas HumanPoseCopy takes the destination first. Only the
    // finger values are copied, so the target's grab transform and m_CloseOpen must survive.
    CopyHandPoseDoF(fresh, target);
    for (float v : target.m_DoFArray)
        EXPECT_EQ(v, 0);
    ExpectNear4(target.m_GrabX.t, {1, 2, 3, 0});
    EXPECT_EQ(target.m_CloseOpen, 0.5f);
    int32_t table[15];
    ResetHandBoneIndices(table);
    for (int32_t v : table)
        EXPECT_EQ(v, -1);
}

TEST(HumanPoseAlgebra, MirroringTwiceGivesTheInputAndMovesSides)
{
    const HumanPose pose = MakePose(0.3f);
    HumanPose once = pose, twice;
    // Output and input are the same object, so the mirror must not read a side it has already
    // overwritten.
    HumanPoseMirror(once, once);
    // Leg muscles trade places eight apart (18 with 26) and arm muscles nine apart (42 with 51).
    // Muscle 1 has no partner on the other side, so it changes sign instead.
    EXPECT_FLOAT_EQ(once.m_DoFArray[18], pose.m_DoFArray[26]);
    EXPECT_FLOAT_EQ(once.m_DoFArray[51], pose.m_DoFArray[42]);
    EXPECT_FLOAT_EQ(once.m_DoFArray[1], -pose.m_DoFArray[1]);
    EXPECT_FLOAT_EQ(once.m_DoFArray[12], pose.m_DoFArray[12]); // the left eye stays left
    EXPECT_FLOAT_EQ(once.m_LeftHandPose.m_DoFArray[3], pose.m_RightHandPose.m_DoFArray[3]);
    // The goals trade sides and X is negated: at seed 0.3 goal 1 has x = 0.7, so goal 0 becomes
    // -0.7. Weights stay with their slot, so goal 0 keeps 0.1.
    EXPECT_FLOAT_EQ(once.m_GoalArray[0].m_X.t.x, -pose.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(once.m_GoalArray[0].m_WeightT, pose.m_GoalArray[0].m_WeightT);
    twice = once;
    HumanPoseMirror(twice, once);
    ExpectSamePose(twice, pose);
    ExpectUntouchedExtras(twice, pose);
}

TEST(HumanPoseAlgebra, MaskedCopies)
{
    const HumanPose source = MakePose(0.7f);
    HumanPose plain = MakePose(1.9f), full = plain;
    HumanPoseCopy(plain, source);
    HumanPoseCopyMasked(full, source, FullHumanPoseMask());
    ExpectSamePose(full, plain);

    HumanPoseMask noRightHand = FullHumanPoseMask();
    SetMaskBit(noRightHand, kMaskRightHandBit, false);
    HumanPose partial = MakePose(1.9f);
    HumanPoseCopyMasked(partial, source, noRightHand);
    HumanPose expected = plain;
    // A part whose bit is off is cleared, not kept: the right fingers end at 0 instead of their
    // values from seed 1.9. HumanPoseLayerOverride differs and keeps such a part.
    for (float& v : expected.m_RightHandPose.m_DoFArray)
        v = 0;
    ExpectSamePose(partial, expected);

    const HumanPose before = MakePose(1.9f);
    HumanPose empty = before;
    HumanPoseCopyMasked(empty, source, HumanPoseMask{});
    HumanPose cleared = before;
    HumanPoseClear(cleared);
    ExpectSamePose(empty, cleared);
    ExpectNear4(empty.m_RootX.q, {0, 0, 0, 1});
    EXPECT_EQ(empty.m_DoFArray[5], 0);
    ExpectUntouchedExtras(empty, before);
}

TEST(HumanPoseAlgebra, DifferencesAddBackAndWeightsScale)
{
    const HumanPose a = MakePose(0.4f), b = MakePose(-1.1f);
    HumanPose zero;
    HumanPoseSub(zero, a, a);
    HumanPose identity;
    HumanPoseClear(identity);
    ExpectSamePose(zero, identity);

    HumanPose difference, rebuilt;
    HumanPoseSub(difference, a, b);
    // The base goes first and the difference second; rotations do not commute, so the order
    // matters.
    HumanPoseAdd(rebuilt, b, difference);
    ExpectSamePose(rebuilt, a, false);
    ExpectNear4(rebuilt.m_RootX.s, {1, 1, 1, 1});

    HumanPose none;
    HumanPoseWeight(none, a, 0);
    ExpectSamePose(none, identity);
    HumanPose whole;
    HumanPoseWeight(whole, a, 1);
    ExpectSamePose(whole, a);
}

TEST(HumanPoseBlending, BlendsPullMissingWeightTowardTheIdentity)
{
    HumanPose a = MakePose(0.2f);
    const HumanPose* one[] = {&a};
    const float full[] = {1};
    HumanPose out;
    HumanPoseBlend(out, one, full, 1);
    ExpectSamePose(out, a);

    const float half[] = {0.5f};
    // Weights that total less than 1 leave the rest to the identity. At 0.5 the root's x goes from
    // 0.2 to 0.1, and the quaternion sum gets 0.5 added to w before it is normalized.
    HumanPoseBlend(out, one, half, 1);
    ExpectNear4(out.m_RootX.t, a.m_RootX.t * 0.5f);
    ExpectNear4(out.m_RootX.q, QuatNormalize(a.m_RootX.q * 0.5f + float4{0, 0, 0, 0.5f}));
    EXPECT_FLOAT_EQ(out.m_DoFArray[3], a.m_DoFArray[3] * 0.5f);

    // q and -q are one rotation: their blend is it, not a vanishing quaternion.
    HumanPose b = a;
    b.m_RootX.q = a.m_RootX.q * -1.0f;
    const HumanPose* two[] = {&a, &b};
    const float halves[] = {0.5f, 0.5f};
    // The halves total 1, so no identity is mixed in. The blend has to flip the second quaternion
    // toward the running sum, or nothing is left to normalize.
    HumanPoseBlend(out, two, halves, 2);
    ExpectSameRotation(out.m_RootX.q, a.m_RootX.q);
}

TEST(HumanPoseBlending, LayersOverrideAndAddUnderTheirMask)
{
    const HumanPose base = MakePose(0.6f), layer = MakePose(-0.4f);
    HumanPose once = base, over = base;
    HumanPoseLayerOverride(once, layer, 1, FullHumanPoseMask());
    // An override weight above 1 acts as 1, which under a full mask equals a plain copy.
    HumanPoseLayerOverride(over, layer, 1.5f, FullHumanPoseMask());
    ExpectSamePose(over, once);
    HumanPose copy = base;
    HumanPoseCopy(copy, layer);
    ExpectSamePose(once, copy);
    ExpectUntouchedExtras(over, base);

    HumanPose untouched = base;
    // Weight 0 must change nothing. The muscle 8 check below relies on it: the half-way value,
    // about 0.85 from 0.73 and 0.97, comes out only if the base value was still there.
    HumanPoseLayerOverride(untouched, layer, 0, FullHumanPoseMask());
    HumanPoseMask noRoot = FullHumanPoseMask();
    SetMaskBit(noRoot, kMaskRootBit, false);
    SetMaskBit(noRoot, kMaskFirstMuscleBit + 7, false);
    HumanPoseLayerOverride(untouched, layer, 0.5f, noRoot);
    ExpectNear4(untouched.m_RootX.t, base.m_RootX.t);
    EXPECT_EQ(untouched.m_DoFArray[7], base.m_DoFArray[7]);
    EXPECT_FLOAT_EQ(untouched.m_DoFArray[8], 0.5f * (base.m_DoFArray[8] + layer.m_DoFArray[8]));

    // Additive with weight 2: twice the muscle difference, the rotation's vector part doubled.
    HumanPose added = base;
    HumanPoseLayerAdditive(added, layer, 2, FullHumanPoseMask());
    EXPECT_FLOAT_EQ(added.m_DoFArray[9], base.m_DoFArray[9] + 2 * layer.m_DoFArray[9]);
    // Doubling the vector part and keeping w doubles the tangent of half the angle, not the angle:
    // a turn of 20 degrees becomes about 38.8. Unlike the override's, this weight is not capped at
    // 1.
    const float4 q = layer.m_RootX.q;
    ExpectSameRotation(added.m_RootX.q, QuatNormalize(QuatMul(base.m_RootX.q, QuatNormalize({2 * q.x, 2 * q.y, 2 * q.z, q.w}))));
    ExpectUntouchedExtras(added, base);
}

TEST(MuscleClipChannels, NamesAndTheSortedHashTable)
{
    InitMuscleClipChannelNames();
    // Channels run in blocks: 0 to 6 the motion, 7 to 13 the root, four goals of seven from 14, 52
    // muscles from 42 (14 + 4 * 7) and finger values from 94 (42 + 52). So channel 92 is muscle
    // 50.
    EXPECT_STREQ(GetMuscleClipChannelName(0), "MotionT.x");
    EXPECT_EQ(Crc32("MotionT.x"), 0x0934FEA1u);
    EXPECT_STREQ(GetMuscleClipChannelName(13), "RootQ.w");
    EXPECT_STREQ(GetMuscleClipChannelName(14), "LeftFootT.x");
    EXPECT_STREQ(GetMuscleClipChannelName(41), "RightHandQ.w");
    EXPECT_STREQ(GetMuscleClipChannelName(42), "Spine Front-Back");
    EXPECT_STREQ(GetMuscleClipChannelName(92), "Right Hand Down-Up");
    EXPECT_STREQ(GetMuscleClipChannelName(95), "LeftHand.Thumb.Spread");
    EXPECT_STREQ(GetMuscleClipChannelName(97), "LeftHand.Thumb.3 Stretched");
    EXPECT_STREQ(GetMuscleClipChannelName(133), "RightHand.Little.3 Stretched");

    const MuscleClipChannelHash* table = GetMuscleClipChannelHashes();
    EXPECT_EQ(table[0].index, 92);
    EXPECT_EQ(table[1].index, 0);
    EXPECT_EQ(table[1].hash, 0x0934FEA1u);
    EXPECT_EQ(table[kMuscleClipChannelCount - 1].index, 9);
    // The table is ordered by hash, not by channel. Strictly rising hashes mean that no two names
    // collide, so a hash leads to at most one channel.
    for (int i = 1; i < kMuscleClipChannelCount; ++i)
        EXPECT_LT(table[i - 1].hash, table[i].hash);
    EXPECT_EQ(FindMuscleClipChannel(Crc32("RootT.z")), 9);
    EXPECT_EQ(FindMuscleClipChannel(Crc32("Left Arm Down-Up")), 42 + 36);
    EXPECT_EQ(FindMuscleClipChannel(Crc32("Tail")), -1);
}
