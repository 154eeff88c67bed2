/*
 * Checks how a human clip's curves become a motion, a pose relative to that motion, and a target,
 * including looping, mirroring and the way muscles reach the bones. The tests describe a clip as
 * channels with two key values each and run it through a small fixture that repeats the evaluation
 * sequence for one clip. Expected transforms are mostly composed from the motion or body sampled
 * directly at a given time, so they follow from the same curves as the result. The later tests
 * look at single muscles and fingers, in the pose and on the skeleton.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/HumanRetarget.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/Axes.h"
#include "Runtime/Kinovel/Tests/HumanTestSupport.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;
using namespace kinovel::fixtures;

namespace
{
// Compares translation and rotation; scale is not looked at.
void ExpectXform(const xform& a, const xform& b, float tolerance = 1e-4f)
{
    ExpectNear4(a.t, b.t, tolerance);
    ExpectSameRotation(a.q, b.q, tolerance);
}

// Multiplying the inverse of x by the identity leaves the inverse itself.
xform Inverse(const xform& x) { return XformInvMul(x, xform()); }

// Body channels 7-13 from two frames of body xforms; the other channels as given.
std::vector<std::pair<int, std::vector<float>>> BodyChannels(const xform& a, const xform& b, int first = kRootTChannel)
{
    // Seven consecutive channels, translation x, y, z and then rotation x, y, z, w. Another first
    // channel yields motion or foot curves in the same layout; scale has no channel and is
    // dropped.
    return {{first, {a.t.x, b.t.x}},     {first + 1, {a.t.y, b.t.y}}, {first + 2, {a.t.z, b.t.z}}, {first + 3, {a.q.x, b.q.x}},
            {first + 4, {a.q.y, b.q.y}}, {first + 5, {a.q.z, b.q.z}}, {first + 6, {a.q.w, b.q.w}}};
}

// One clip with everything needed to evaluate it. The results of the last evaluation stay in
// motion and pose for the test to inspect.
struct HumanClip
{
    // Must stay the first member: members are initialized in declaration order, and the clip,
    // memory and output below are allocated from it.
    memory::ChainedAllocator allocator{1 << 16};
    ClipMuscleConstant* clip;
    ClipMemory* memory;
    ClipOutput* output;
    MotionOutput motion;
    HumanPose pose;

    // Each channel becomes one curve, so the number of channels sizes both the clip memory and the
    // output.
    explicit HumanClip(const std::vector<std::pair<int, std::vector<float>>>& channels)
        : clip(BuildMuscleClip(allocator, channels)), memory(CreateClipMemory(*clip->m_Clip, int32_t(channels.size()), allocator)),
          output(CreateClipOutput(uint32_t(channels.size()), allocator))
    {
    }
    void Evaluate(const ClipInput& input)
    {
        // The previous time is handled first. It writes to the same motion record that the human
        // evaluation at the end takes up, so the two calls cannot change places.
        EvaluatePreviousRootAndFeet(*clip, input, motion, *memory);
        float normalized = 0, cycles = 0;
        // The clip's own cycle offset and the input's are added together. The normalized time and
        // the cycle count are required outputs that this fixture does not use.
        const float time = ComputeClipTime(input.m_Time, clip->m_StartTime, clip->m_StopTime, clip->m_CycleOffset + input.m_CycleOffset,
                                           clip->m_LoopTime, input.m_Reverse, normalized, cycles);
        EvaluateClip(*clip->m_Clip, time, *memory, *output);
        // Works from the curve values that the call above has just sampled, so it must follow it.
        EvaluateHumanClip(*clip, input, output->m_Values, motion, pose, *memory);
    }
    // Takes a time within the clip directly, without looping, offset or reversal. The tests use it
    // as the reference for their expected transforms.
    xform MotionAt(float time)
    {
        xform x;
        GetMotionX(x, *clip, *memory, time);
        return x;
    }
};

// The two body poses differ in height, heading and tilt, so a result that mixes up or drops one of
// these is noticed.
const xform kBodyA{{0, 1, 0, 0}, QuatNormalize({0.1f, 0.2f, 0, 1}), {1, 1, 1, 1}};
const xform kBodyB{{1, 1.2f, 0.4f, 0}, QuatNormalize({0, 0.4f, 0.1f, 1}), {1, 1, 1, 1}};
} // namespace

TEST(HumanClip, MotionCurvesCarryTheMotionAndThePoseIsRelativeToIt)
{
    auto channels = BodyChannels(kBodyA, kBodyB);
    auto motion = BodyChannels({{0, 0, 0, 0}}, {{2, 0, 1, 0}, AxisAngle({0, 1, 0, 0}, 0.6f)}, kMotionTChannel);
    channels.insert(channels.end(), motion.begin(), motion.end());
    HumanClip c(channels);
    // These settings shape a motion derived from the body. They are switched on to show that
    // motion curves, when present, take precedence.
    c.clip->m_KeepOriginalOrientation = c.clip->m_KeepOriginalPositionXZ = c.clip->m_HeightFromFeet = true;
    c.clip->m_Level = 3; // not read with motion curves
    // The input starts with the current time and then the previous one, so the motion delta below
    // runs from 0.25 to 0.5.
    c.Evaluate({0.5f, 0.25f});
    const xform C = c.MotionAt(0.5f);
    ExpectXform(c.motion.m_MotionX, C);
    xform body;
    GetRootX(body, *c.clip, *c.memory, 0.5f);
    // The pose's root is the body seen from the motion: the motion multiplied by it gives the body
    // back.
    ExpectXform(c.pose.m_RootX, XformInvMul(C, body));
    ExpectXform(c.motion.m_DX, XformInvMul(c.MotionAt(0.25f), C));
}

TEST(HumanClip, WithoutMotionCurvesTheMotionFollowsTheBody)
{
    HumanClip c(BodyChannels(kBodyA, kBodyB));
    c.Evaluate({0.5f, 0});
    xform body;
    GetRootX(body, *c.clip, *c.memory, 0.5f);
    ExpectNear4(c.motion.m_MotionX.t, body.t);
    // Just the heading goes into the motion: x and z of the rotation are dropped and the rest is
    // normalized. The tilt stays in the pose.
    ExpectSameRotation(c.motion.m_MotionX.q, QuatNormalize({0, body.q.y, 0, body.q.w}));
    ExpectNear4(c.pose.m_RootX.t, {0, 0, 0, 0});

    // Level 0.5 lifts the motion and sinks the body in it.
    HumanClip level(BodyChannels(kBodyA, kBodyB));
    level.clip->m_Level = 0.5f;
    level.Evaluate({0.5f, 0});
    // The two offsets cancel: the motion rises by 0.5 and the pose sinks by 0.5, so the body keeps
    // its place in the world.
    EXPECT_NEAR(level.motion.m_MotionX.t.y, body.t.y + 0.5f, 1e-5f);
    EXPECT_NEAR(level.pose.m_RootX.t.y, -0.5f, 1e-5f);

    // From the feet: the lowest of the body and its two feet.
    auto channels = BodyChannels(kBodyA, kBodyA);
    // Foot goals are given relative to the body. The body is the same in both frames, so the
    // height does not depend on the time chosen.
    auto leftFoot = BodyChannels({{0, -0.9f, 0, 0}}, {{0, -0.9f, 0, 0}}, kGoalChannel);
    auto rightFoot = BodyChannels({{0, -1.1f, 0, 0}}, {{0, -1.1f, 0, 0}}, kGoalChannel + 7);
    channels.insert(channels.end(), leftFoot.begin(), leftFoot.end());
    channels.insert(channels.end(), rightFoot.begin(), rightFoot.end());
    HumanClip feet(channels);
    feet.clip->m_HeightFromFeet = true;
    feet.Evaluate({0.5f, 0});
    // The foot is carried through the tilted body, which gives about 1 - 1.1 * 0.981 = -0.079. The
    // left foot ends near 0.117 and the body is at 1, so the right foot decides.
    const float lowest = XformMul(kBodyA, xform{{0, -1.1f, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}}).t.y;
    EXPECT_NEAR(feet.motion.m_MotionX.t.y, lowest, 1e-5f);
}

TEST(HumanClip, LoopBlendTargetsAndCycles)
{
    auto channels = BodyChannels(kBodyA, kBodyB);
    auto motion = BodyChannels({{0, 0, 0, 0}}, {{2, 0, 1, 0}, AxisAngle({0, 1, 0, 0}, 0.6f)}, kMotionTChannel);
    channels.insert(channels.end(), motion.begin(), motion.end());
    // Fills in the start and stop data that loop blending needs, consistent with the curves. The
    // root difference leads from the body at the end to the body at the start.
    auto setUp = [&](HumanClip& c) {
        c.clip->m_LoopTime = c.clip->m_LoopBlend = true;
        c.clip->m_StartX = kBodyA;
        c.clip->m_MotionStartX = c.MotionAt(0);
        c.clip->m_MotionStopX = c.MotionAt(1);
        c.clip->m_DeltaPose.m_RootX = XformInvMul(kBodyB, kBodyA);
    };
    // The motion at both ends of the loop, sampled from clips without the loop settings. The
    // results are values, so they outlive the temporary clips.
    const xform S = HumanClip(channels).MotionAt(0), E = HumanClip(channels).MotionAt(1);

    HumanClip start(channels);
    setUp(start);
    start.Evaluate({0, 0});
    xform body;
    GetRootX(body, *start.clip, *start.memory, 0);
    ExpectXform(start.pose.m_RootX, XformInvMul(start.MotionAt(0), body)); // uncorrected at time 0

    HumanClip end(channels);
    setUp(end);
    // The third input selects the target and the fourth is its time. Target 1 is the body: at the
    // loop's end it is expected where the starting body lands when carried along by the motion of
    // one loop, seen from the current motion.
    end.Evaluate({0.4f, 0.3f, 1, 1.0f});
    const xform C = end.MotionAt(0.4f);
    ExpectXform(end.motion.m_TargetX, XformInvMul(C, XformMul(XformMul(E, Inverse(S)), kBodyA)));
    // Target 0 is the motion itself, so at time 1 it is simply the motion's end.
    end.Evaluate({0.4f, 0.3f, 0, 1.0f});
    ExpectXform(end.motion.m_TargetX, XformInvMul(C, E));

    // Two cycles ahead, and none back.
    const xform cycle = XformInvMul(S, E);
    HumanClip ahead(channels);
    setUp(ahead);
    ahead.Evaluate({0.4f, 0.3f, 0, 2.3f});
    // Time 2.3 lies 0.3 into the third loop, so the motion at 0.3 is extended by two whole cycles.
    ExpectXform(ahead.motion.m_TargetX, XformInvMul(C, XformMul(XformMul(ahead.MotionAt(0.3f), cycle), cycle)), 1e-3f);
    ahead.Evaluate({2.4f, 2.3f, 0, 1.3f});
    // The current time is in the third loop and the target in the second. The difference is
    // negative and no cycle is taken off, leaving the plain motion at 0.3.
    ExpectXform(ahead.motion.m_TargetX, XformInvMul(C, ahead.MotionAt(0.3f)), 1e-3f);
    ahead.clip->m_LoopBlend = false;
    ahead.Evaluate({0.4f, 0.3f, 0, 2.3f});
    // Without loop blending the two cycles ahead are not added either.
    ExpectXform(ahead.motion.m_TargetX, XformInvMul(C, ahead.MotionAt(0.3f)), 1e-3f);

    // Across the loop's end the motion goes through the end and the start.
    ahead.Evaluate({1.1f, 0.9f});
    // Time 1.1 wraps to 0.1. The step is made of two parts, 0.9 to the end and the start to 0.1;
    // comparing 0.9 with 0.1 directly would look like a jump backwards.
    ExpectXform(ahead.motion.m_DX, XformMul(XformInvMul(ahead.MotionAt(0.9f), E), XformInvMul(S, ahead.MotionAt(0.1f))), 1e-3f);
}

TEST(HumanClip, MirroringFlipsThePoseAndTheTargetsSides)
{
    auto channels = BodyChannels(kBodyA, kBodyB);
    auto left = BodyChannels({{-0.1f, -0.9f, 0.2f, 0}, AxisAngle({1, 0, 0, 0}, 0.3f)}, {{-0.1f, -0.8f, 0.3f, 0}, AxisAngle({0, 0, 1, 0}, 0.2f)},
                             kGoalChannel);
    auto right = BodyChannels({{0.1f, -0.95f, 0, 0}, AxisAngle({0, 1, 0, 0}, 0.4f)}, {{0.2f, -0.9f, 0.1f, 0}, {0, 0, 0, 1}}, kGoalChannel + 7);
    channels.insert(channels.end(), left.begin(), left.end());
    channels.insert(channels.end(), right.begin(), right.end());
    channels.push_back({kMuscleChannel + 18, {0.5f, 0.5f}}); // "Left Upper Leg Front-Back"

    // The same curves three ways: as they are, mirrored by the input, and mirrored by both the
    // clip and the input, where the two cancel out.
    HumanClip plain(channels), mirrored(channels), both(channels);
    plain.Evaluate({0.5f, 0.2f, 3, 0.7f});
    // Asks for target 2, the left foot, where the plain clip asked for 3, the right foot, because
    // mirroring exchanges the sides.
    mirrored.Evaluate({0.5f, 0.2f, 2, 0.7f, false, true});
    both.clip->m_Mirror = true;
    both.Evaluate({0.5f, 0.2f, 3, 0.7f, false, true});
    ExpectXform(both.pose.m_RootX, plain.pose.m_RootX);
    ExpectXform(both.motion.m_TargetX, plain.motion.m_TargetX);

    HumanPose expected = plain.pose;
    HumanPoseMirror(expected, expected);
    ExpectXform(mirrored.pose.m_RootX, expected.m_RootX);
    // The left leg's muscle 18 moves to 26 on the right with its value kept, and 18 receives the
    // right leg's 0.
    EXPECT_FLOAT_EQ(mirrored.pose.m_DoFArray[26], 0.5f);
    EXPECT_EQ(mirrored.pose.m_DoFArray[18], 0);
    // The mirrored left-foot target is the right-foot target mirrored.
    xform target = plain.motion.m_TargetX;
    target.t.x = -target.t.x;
    // Mirroring across x negates y and z of the rotation. The foot's target also takes a half turn
    // about y, which is the second factor.
    target.q = QuatNormalize(QuatMul({target.q.x, -target.q.y, -target.q.z, target.q.w}, {0, 1, 0, 0}));
    ExpectXform(mirrored.motion.m_TargetX, target);
    ExpectXform(mirrored.motion.m_MotionX, plain.motion.m_MotionX); // not mirrored
}

TEST(HumanClip, AMuscleClipTurnsTheHumanoidsBonesMirroredAndNot)
{
    std::vector<std::pair<int, std::vector<float>>> channels{
        {kMuscleChannel + 18, {0.2f, 0.6f}}, // "Left Upper Leg Front-Back"
        {kMuscleChannel + 45, {-0.4f, -0.4f}}, // "Right Arm Down-Up"
        {kMuscleChannel + 1, {0.3f, 0.3f}},  // "Spine Left-Right"
    };
    for (bool mirror : {false, true})
    {
        SCOPED_TRACE(mirror);
        HumanClip c(channels);
        c.Evaluate({0.5f, 0.5f, 0, 1, false, mirror});
        AvatarConstant* avatar = BuildHumanoid(c.allocator);
        const Human& human = *avatar->m_Human;
        SkeletonPose* local = CreateSkeletonPose(*human.m_Skeleton, c.allocator);
        SkeletonPose* global = CreateSkeletonPose(*human.m_Skeleton, c.allocator);
        HumanPose work;
        // Turns the muscles into bone rotations. The lambda below reads them back from the local
        // pose as axes values, to be compared with the muscles that went in.
        HumanPoseToSkeletonPose(human, c.pose, nullptr, xform(), work, *local, *global);
        auto values = [&](int32_t bone) {
            float4 v;
            SkeletonGetAxesValues(v, *human.m_Skeleton, *local, human.m_HumanBoneIndex[bone]);
            return v;
        };
        const int32_t leg = mirror ? human::kRightUpperLeg : human::kLeftUpperLeg;
        const int32_t arm = mirror ? human::kLeftUpperArm : human::kRightUpperArm;
        ExpectNear4(values(leg), {0, 0, 0.4f, 0});
        ExpectNear4(values(arm), {0, 0, -0.4f, 0});
        // A central bone has no partner to swap with, so mirroring flips the sign of its sideways
        // value. The limbs above keep their sign and change sides.
        ExpectNear4(values(human::kSpine), {0, mirror ? -0.3f : 0.3f, 0, 0});
        ExpectNear4(values(mirror ? human::kLeftUpperLeg : human::kRightUpperLeg), {0, 0, 0, 0});
    }
}

// Muscles and fingers are read whether their curves follow one another or not, and missing ones are 0.
TEST(HumanClip, MusclesAndFingersReadTheirOwnCurvesInAnyOrder)
{
    // A different value for each channel, so reading a neighbour's curve gives a wrong number and
    // not a lucky match.
    auto value = [](int channel) { return 0.001f * float(channel); };
    struct Case
    {
        const char* name;
        int swapped;     // muscle swapped with the next one in curve order, -1 none
        int missing;     // muscle without a curve, -1 none
        bool leftFingers, rightFingers;
    };
    for (const Case& c : {Case{"in order", -1, -1, true, false}, Case{"two swapped", 20, -1, false, true},
                          Case{"one missing", -1, 30, true, true}, Case{"first missing", -1, 0, false, false}})
    {
        SCOPED_TRACE(c.name);
        // The position in this list becomes the curve index, so its order decides whether the
        // muscle curves follow one another.
        std::vector<int> order;
        for (int m = 0; m < human::kMuscleCount; ++m)
            if (m != c.missing)
                order.push_back(kMuscleChannel + m);
        // Positions equal muscle numbers here because the case that swaps leaves no muscle out.
        if (c.swapped >= 0)
            std::swap(order[size_t(c.swapped)], order[size_t(c.swapped) + 1]);
        // With both hands present their curves alternate, left and right, so neither hand's curves
        // are consecutive.
        for (int i = 0; i < human::kHandDoFCount; ++i)
        {
            if (c.leftFingers)
                order.push_back(kLeftFingerChannel + i);
            if (c.rightFingers)
                order.push_back(kRightFingerChannel + i);
        }
        std::vector<std::pair<int, std::vector<float>>> channels;
        // Both keys are equal, so sampling between them returns the value itself and the checks
        // below can ask for exact equality.
        for (int channel : order)
            channels.push_back({channel, {value(channel), value(channel)}});
        HumanClip clip(channels);
        clip.Evaluate({0.5f, 0.2f});
        for (int m = 0; m < human::kMuscleCount; ++m)
            EXPECT_EQ(clip.pose.m_DoFArray[m], m == c.missing ? 0.0f : value(kMuscleChannel + m)) << m;
        for (int i = 0; i < human::kHandDoFCount; ++i)
        {
            EXPECT_EQ(clip.pose.m_LeftHandPose.m_DoFArray[i], c.leftFingers ? value(kLeftFingerChannel + i) : 0.0f) << i;
            EXPECT_EQ(clip.pose.m_RightHandPose.m_DoFArray[i], c.rightFingers ? value(kRightFingerChannel + i) : 0.0f) << i;
        }
    }
}
