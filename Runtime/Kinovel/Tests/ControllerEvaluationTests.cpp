/*
 * Checks, with small hand-built clips, how a controller's clips are bound to shared values and how
 * its layers are evaluated into values, human poses and root motion. The evaluation tests take the
 * same path: fixtures build a controller, the clip sources become an animation set, and memory,
 * workspace, clip memories and value arrays are created from that set. A step runs the state
 * machines first and the controller evaluation second, on the same memory and workspace. Memory
 * carries transitions and parameters between steps, so the expected numbers depend on the order
 * and length of the steps before them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/AvatarPoseSteps.h"
#include "Runtime/Kinovel/Axes.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;

namespace
{
// A target is named by the hash of its path, so clips that pass the same path and attribute
// describe the same target and can share one merged binding.
CurveBinding Transform(const char* path, uint32_t attribute)
{
    return {Crc32(path), attribute, 0, CurveBinding::kTransformClass, 0, 0};
}

// Dense curves sampled once a second: frames of values, curve-major within a frame.
ClipMuscleConstant* Clip2(memory::Allocator& allocator, std::vector<float> frame0, std::vector<float> frame1,
                          std::vector<float> constants = {})
{
    // Both frames need the same length, since the first one alone gives the curve count: with five
    // curves, value c of frame f sits at index 5 f + c.
    fixtures::Builder b{allocator};
    auto* muscle = b.New<ClipMuscleConstant>();
    auto* clip = b.New<Clip>();
    // Counted before the second frame is appended below. Afterwards the vector holds both frames
    // and the count would come out doubled.
    clip->m_DenseClip.m_CurveCount = uint32_t(frame0.size());
    clip->m_DenseClip.m_FrameCount = 2;
    clip->m_DenseClip.m_SampleRate = 1;
    frame0.insert(frame0.end(), frame1.begin(), frame1.end());
    b.Array(clip->m_DenseClip.m_SampleArray, frame0);
    // Constant curves are numbered after the dense ones: behind five dense curves, three constants
    // are curves 5 to 7.
    b.Array(clip->m_ConstantClip.data, constants);
    muscle->m_Clip.Set(clip);
    // Two frames at one sample a second span one second, so normalized time and seconds are the
    // same number for these clips.
    muscle->m_StopTime = 1;
    return muscle;
}
} // namespace

// Three clips go in, but the third is rejected, so the counts expected below come from the first
// two. They share the path "a" with different attributes and the path "b" with the same one, which
// covers both separate and merged targets.
TEST(KinovelClipBindings, MergedTargetsConstantsAndPerClipCurveTables)
{
    memory::ChainedAllocator allocator(4096);
    ControllerConstant* controller = fixtures::BuildTestController(allocator);
    const CurveBinding speedCurve{0, fixtures::kSpeedID, 0, CurveBinding::kAnimatorClass, 0, 0};
    // Has the class of the Speed curve but a nonzero fifth field. It still takes up a curve, so
    // the "b" position after it starts at curve 5 and not 4.
    const CurveBinding internal{0, 77, 0, CurveBinding::kAnimatorClass, 8, 0};
    // Clip 0: "a" position dense, the Speed curve, "b" position constant (1, 2, 3).
    const std::vector<CurveBinding> first = {Transform("a", CurveBinding::kPosition), speedCurve, internal,
                                             Transform("b", CurveBinding::kPosition)};
    // Clip 1: "a" rotation dense, "b" position at the same constant.
    const std::vector<CurveBinding> second = {Transform("a", CurveBinding::kRotation), Transform("b", CurveBinding::kPosition)};
    // Clip 2 binds more curves than it has.
    const std::vector<CurveBinding> third = {Transform("a", CurveBinding::kRotation)};
    // Bindings consume curves in order: three for a position, four for a rotation, one for a
    // float. The first clip has 5 dense and 3 constant curves for 3 + 1 + 1 + 3, the second has 4
    // and 3 for 4 + 3, and the third offers one curve to a rotation that needs four.
    const ClipBindingSource sources[3] = {
        {Clip2(allocator, {0, 0, 0, 0.5f, 9}, {0, 1, 0, 0.5f, 9}, {1, 2, 3}), first.data(), uint32_t(first.size())},
        {Clip2(allocator, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 2, 3}), second.data(), uint32_t(second.size())},
        {Clip2(allocator, {1}, {1}), third.data(), uint32_t(third.size())}};
    LogCapture log;
    ControllerClipBindings* bindings = BuildControllerClipBindings(controller, sources, 3, allocator);
    ASSERT_NE(bindings, nullptr);
    EXPECT_TRUE(log.Contains("binds more curves than it has"));
    const AnimationSet& set = *bindings->m_AnimationSet;
    // The rejected clip keeps its slot with a null clip, so the indices of the other clips do not
    // shift.
    EXPECT_EQ(set.m_ClipConstant[2].m_Clip, nullptr);

    // The three targets are the position of "a", the rotation of "a" and the position of "b". The
    // first two are dense somewhere and count as animated; "b" holds the same constant in both
    // clips and does not.
    ASSERT_EQ(bindings->m_TransformBindingCount, 3u);
    EXPECT_EQ(bindings->m_AnimatedTransformCount, 2u);
    EXPECT_EQ(bindings->m_TransformBindings[2].path, Crc32("b")); // the constant one comes last
    ASSERT_EQ(bindings->m_ConstantValueCount, 3u);
    // The three constants are the components of the "b" position, so index 1 is its y.
    EXPECT_FLOAT_EQ(bindings->m_ConstantValues[1], 2);
    ASSERT_EQ(bindings->m_FloatBindingCount, 1u); // the internal curve has none
    // The tables map a merged value to the clip's own curve. Speed follows the three position
    // curves of "a" in clip 0, hence curve 3, and -1 marks a value the clip does not bind.
    EXPECT_EQ(set.m_ClipConstant[0].m_Bindings[AnimationSet::kFloatBindings][0], 3);
    EXPECT_EQ(set.m_ClipConstant[1].m_Bindings[AnimationSet::kFloatBindings][0], -1);
    // The rotation of "a" opens clip 1, so the same set of values starts at a different curve
    // there than in clip 0.
    EXPECT_EQ(set.m_ClipConstant[1].m_Bindings[AnimationSet::kQuaternionBindings][0], 0);
    EXPECT_EQ(set.m_ClipConstant[0].m_Bindings[AnimationSet::kPositionBindings][1], -1); // constants are not sampled
    EXPECT_EQ(set.m_ParameterMap[0], 0); // Speed follows the float value 0

    // The upper layer's skeleton mask weighs only "root/hips": no transform value, every float.
    const ValueArrayMask& upper = *set.m_LayerMasks[1];
    // Position value 0 belongs to "a", which lies outside the upper layer's mask but inside the
    // base layer's, as the last check shows.
    EXPECT_FALSE(upper.m_PositionValues[0]);
    EXPECT_TRUE(upper.m_FloatValues[0]);
    EXPECT_TRUE(set.m_LayerMasks[0]->m_PositionValues[0]);
}

// A stored curve count with no stream behind it would otherwise size the clip's evaluation memory.
TEST(KinovelClipBindings, AClipOfTooManyCurvesIsLeftOutEvenWithoutBindings)
{
    memory::ChainedAllocator allocator(4096);
    ControllerConstant* controller = fixtures::BuildTestController(allocator);
    ClipMuscleConstant* claimed = Clip2(allocator, {1}, {1});
    // The count alone is raised; the clip's sample data stays that of a single dense curve.
    // Rejection therefore has to come from the stored number.
    claimed->m_Clip->m_StreamedClip.curveCount = 40000000;
    // No bindings are given, so the check that compares bindings with curves has nothing to object
    // to and the curve limit has to catch the clip.
    const ClipBindingSource sources[1] = {{claimed, nullptr, 0}};
    LogCapture log;
    ControllerClipBindings* bindings = BuildControllerClipBindings(controller, sources, 1, allocator);
    ASSERT_NE(bindings, nullptr);
    EXPECT_TRUE(log.Contains("has more than 32767 curves"));
    // One bad clip does not fail the build: the bindings come back, with an empty slot in place of
    // the clip.
    EXPECT_EQ(bindings->m_AnimationSet->m_ClipConstant[0].m_Clip, nullptr);
}

TEST(KinovelControllerEvaluation, LayersPlayTheirLeavesAndCrossFade)
{
    // The time passed in is normalized. With a range of 2 to 4, looping 1.25 keeps the fraction
    // 0.25 and gives 2 + 0.25 * 2 = 2.5, while without looping it is held at the stop time. In
    // reverse, 0.25 plus the offset 0.5 is 0.75, which turns into 0.25 and again 2.5.
    float normalized = 0, cycles = 0;
    EXPECT_FLOAT_EQ(ComputeClipTime(1.25f, 2, 4, 0, true, false, normalized, cycles), 2.5f);
    EXPECT_FLOAT_EQ(ComputeClipTime(1.25f, 2, 4, 0, false, false, normalized, cycles), 4);
    EXPECT_FLOAT_EQ(ComputeClipTime(0.25f, 2, 4, 0.5f, true, true, normalized, cycles), 2.5f);

    memory::ChainedAllocator allocator(1 << 16);
    ControllerConstant* controller = fixtures::BuildTestController(allocator);
    // Seven clips in leaf order; clip i holds "x" at (i, t, 0) over one second, and clip 0 drives Direction.
    const CurveBinding direction{0, fixtures::kDirectionID, 0, CurveBinding::kAnimatorClass, 0, 0};
    const std::vector<CurveBinding> position = {Transform("x", CurveBinding::kPosition)};
    // Direction comes after the position, so it is curve 3, the fourth number in each frame of
    // clip 0.
    const std::vector<CurveBinding> driving = {Transform("x", CurveBinding::kPosition), direction};
    std::vector<ClipBindingSource> sources;
    for (int i = 0; i < 7; ++i)
    {
        const float x = float(i);
        ClipMuscleConstant* clip = i == 0 ? Clip2(allocator, {x, 0, 0, 0.75f}, {x, 1, 0, 0.75f}) : Clip2(allocator, {x, 0, 0}, {x, 1, 0});
        // A reference, not a copy: the source stores a bare pointer into the list, which must
        // still be valid when the bindings are built after the loop.
        const std::vector<CurveBinding>& list = i == 0 ? driving : position;
        sources.push_back({clip, list.data(), uint32_t(list.size())});
    }
    ControllerClipBindings* bindings = BuildControllerClipBindings(controller, sources.data(), 7, allocator);
    const AnimationSet& set = *bindings->m_AnimationSet;
    ControllerMemory* memory = CreateControllerMemory(*controller, set, allocator);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, set, allocator);
    // One slot for each clip of the set, in the same order, filled by the call below and handed
    // back to the matching destroy call at the end.
    std::vector<ClipMemory*> clipMemories(set.m_ClipCount);
    ASSERT_TRUE(CreateClipMemories(set, clipMemories.data(), allocator));
    ValueArray* defaults = CreateValueArray(*set.m_AnimatedValues, allocator);
    ValueArray* output = CreateValueArray(*set.m_AnimatedValues, allocator);
    GotoStateInfo requests[2];
    const ControllerBindings bundle{controller, &set, defaults};
    // Advances the whole controller by dt seconds. The state machines must run first, because they
    // settle which states and leaves play and the evaluation then samples and blends those. The
    // result is the position of "x", whose x component tells which clips were mixed.
    auto step = [&](float dt) {
        const ControllerInput input{dt, requests};
        EvaluateControllerStateMachines(*controller, set, input, *memory, *workspace);
        EvaluateController(bundle, input, *memory, *workspace, clipMemories.data(), *output);
        return output->m_PositionValues[0];
    };
    // References into the controller's memory: writing speed sets the parameter for the next step,
    // and directionValue shows what the last step left there.
    float& speed = memory->m_Values->m_FloatValues[0];
    const float& directionValue = memory->m_Values->m_FloatValues[1];

    float4 x = step(0.5f); // Idle at Speed 0 plays clip 0 alone
    EXPECT_FLOAT_EQ(x.x, 0);
    EXPECT_FLOAT_EQ(x.y, 0.5f);
    EXPECT_FLOAT_EQ(directionValue, 0.75f); // the curve drives the parameter
    EXPECT_EQ(workspace->m_ClipInfoCount, 1u);

    // Clip 1 has x = 1, so the x component confirms that Idle's tree has moved over completely
    // from clip 0.
    speed = 1;
    x = step(0.1f); // Idle now plays clip 1; the transition to Move starts without progress
    EXPECT_FLOAT_EQ(x.x, 1);
    EXPECT_TRUE(memory->m_StateMachineMemory[0]->m_InTransition);

    // Clip 1 binds no Direction curve: the parameter took the default, 0.
    EXPECT_FLOAT_EQ(directionValue, 0);
    x = step(0.1f); // 40 % into Move, whose tree weighs clips 2-6 by (Speed, Direction)
    // The weights are computed separately with the same positions and parameters, Speed 1 and
    // Direction 0. That point matches the third position, so clip 4 takes the full weight and the
    // sum is 4.
    std::vector<float> weights(5);
    const std::vector<Vector2f> positions = {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    GetWeightsSimpleDirectional(positions.data(), 5, weights.data(), 1, 0);
    float move = 0;
    // Entry j of the tree is clip 2 + j, and a clip's x value is its own index.
    for (int j = 0; j < 5; ++j)
        move += weights[size_t(j)] * float(2 + j);
    EXPECT_FLOAT_EQ(move, 4);
    // With move at 4 this is 0.6 * 1 + 0.4 * 4 = 2.2.
    EXPECT_NEAR(x.x, 0.6f * 1 + 0.4f * move, 1e-4f);

    // A step of 0.1 being 40 % puts the transition at 0.25 seconds: this step reaches 80 % and the
    // next one passes the end.
    step(0.1f);
    x = step(0.1f); // the transition ends: Move alone
    EXPECT_FALSE(memory->m_StateMachineMemory[0]->m_InTransition);
    EXPECT_NEAR(x.x, move, 1e-4f);

    // The clip memories are released with the set they were created from, so the set must still be
    // alive here.
    DestroyClipMemories(set, clipMemories.data(), allocator);
    DestroyControllerWorkspace(workspace, allocator);
    DestroyControllerMemory(memory, allocator);
}

// The muscle value is followed the whole way: from the clips' curves through blending into the
// human pose, then through retargeting and IK to the rotation of the upper leg bone.
TEST(KinovelControllerEvaluation, AHumanAvatarBlendsItsLeavesPosesIntoTheOutputPoses)
{
    memory::ChainedAllocator allocator(1 << 18);
    ControllerConstant* controller = fixtures::BuildTestController(allocator);
    // Every layer gets the full body mask, so no part of the human pose is masked out of the
    // numbers below.
    for (auto& layer : controller->m_LayerArray)
        layer->m_BodyMask = FullHumanPoseMask();
    AvatarConstant* avatar = fixtures::BuildHumanoid(allocator);
    // Clip i holds "Left Upper Leg Front-Back" at 0.1 (i + 1), a body 0.9 up and a stepping left foot.
    std::vector<ClipBindingSource> sources;
    for (int i = 0; i < 7; ++i)
    {
        // A different value for each clip, so the blended muscle shows which clips took part: 0.1
        // for clip 0, 0.2 for clip 1 and so on.
        const float v = 0.1f * float(i + 1);
        sources.push_back({fixtures::BuildMuscleClip(allocator, {{kMuscleChannel + 18, {v, v}},
                                                                 {kRootTChannel + 1, {0.9f, 0.9f}},
                                                                 {kGoalChannel, {0, 1}}}), // the left foot steps along x
                           nullptr, 0});
    }
    ControllerClipBindings* bindings = BuildControllerClipBindings(controller, sources.data(), 7, allocator);
    const AnimationSet& set = *bindings->m_AnimationSet;
    ControllerMemory* memory = CreateControllerMemory(*controller, set, allocator, avatar);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, set, allocator, avatar);
    std::vector<ClipMemory*> clipMemories(set.m_ClipCount);
    ASSERT_TRUE(CreateClipMemories(set, clipMemories.data(), allocator));
    ValueArray* defaults = CreateValueArray(*set.m_AnimatedValues, allocator);
    ValueArray* output = CreateValueArray(*set.m_AnimatedValues, allocator);
    AvatarInput* avatarInput = CreateAvatarInput(allocator);
    AvatarMemory* avatarMemory = CreateAvatarMemory(allocator);
    AvatarWorkspace* avatarWorkspace = CreateAvatarWorkspace(*avatar, allocator);
    AvatarOutput* avatarOutput = CreateAvatarOutput(*avatar, true, allocator);
    // Gathers the avatar with its input, output, memory and workspace, so the evaluation can write
    // human poses besides the plain values. The avatar steps further down work on the same
    // records.
    const AvatarEvaluation human{avatar, avatarInput, avatarOutput, avatarMemory, avatarWorkspace};
    GotoStateInfo requests[2];
    const ControllerBindings bundle{controller, &set, defaults};
    // Same order as in the test without an avatar, with the human records added. It returns muscle
    // 18, the one the clips animate.
    auto step = [&](float dt) {
        const ControllerInput input{dt, requests};
        EvaluateControllerStateMachines(*controller, set, input, *memory, *workspace);
        EvaluateController(bundle, input, *memory, *workspace, clipMemories.data(), *output, &human);
        return avatarOutput->m_HumanPoseOutput->m_DoFArray[18];
    };
    EXPECT_NEAR(step(0.5f), 0.1f, 1e-6f); // Idle at Speed 0 plays clip 0 alone
    // The base pose is a separate output. It has to agree here because nothing but clip 0
    // contributes.
    EXPECT_NEAR(avatarOutput->m_HumanPoseBaseOutput->m_DoFArray[18], 0.1f, 1e-6f);
    memory->m_Values->m_FloatValues[0] = 0.5f; // halfway between clips 0 and 1
    // Equal weights give (0.1 + 0.2) / 2 = 0.15.
    EXPECT_NEAR(step(0.1f), 0.15f, 1e-6f);
    // The body rests in motion space: the root carries no height, the motion does.
    EXPECT_NEAR(avatarOutput->m_HumanPoseOutput->m_RootX.t.y, 0, 1e-5f);
    EXPECT_NEAR(workspace->m_BlendMotions[0]->m_MotionX.t.y, 0.9f, 1e-5f);
    // A tenth of the clip's second: the left foot moved 0.1, the right not at all.
    EXPECT_NEAR(avatarWorkspace->m_FeetMeasure.x, 0.1f, 1e-4f);
    EXPECT_EQ(avatarWorkspace->m_FeetMeasure.z, 0);

    // These steps continue from the pose the last evaluation left in the output, and they run in
    // this order: retarget, IK, then the work after IK. The skeleton pose is read once all three
    // are done.
    AvatarRetargetStep(*avatar, *avatarInput, *avatarOutput, *avatarMemory, *avatarWorkspace, controller);
    AvatarIKStep(*avatar, *avatarOutput, *avatarMemory, *avatarWorkspace, controller);
    AvatarAfterIKStep(*avatar, *avatarOutput, *avatarMemory, *avatarWorkspace);
    float4 values;
    SkeletonGetAxesValues(values, *avatar->m_AvatarSkeleton, *avatarOutput->m_SkeletonPoseOutput,
                          avatar->m_Human->m_HumanBoneIndex[human::kLeftUpperLeg]);
    // Reading the bone's axes values back gives the blended muscle again, so the 0.15 came through
    // retargeting and IK unchanged.
    EXPECT_NEAR(values.z, 0.15f, 1e-4f);

    DestroyClipMemories(set, clipMemories.data(), allocator);
    DestroyControllerWorkspace(workspace, allocator);
    DestroyControllerMemory(memory, allocator);
}

TEST(KinovelControllerEvaluation, EveryLayersRootMotionBlendsIntoTheAnimatorsMotion)
{
    // Layer 0 walks along x at 1 a second; layer 1 (weight 0.5) plays a clip walking along z at 2: an
    // override layer blends halfway toward it, an additive one adds pose, not motion.
    struct Case
    {
        // Set as the blending mode of the upper layer: 0 overrides, 1 adds.
        int blending;
        // The motion expected from one step of half a second. Layer 0 moves 0.5 along x and layer
        // 1 moves 1 along z. Overriding at weight 0.5 gives x = 0.5 * 0.5 = 0.25 and z = 0.5 * 1 =
        // 0.5; in additive mode layer 0's 0.5 along x stands alone.
        float x, z;
    };
    for (const Case& c : {Case{0, 0.25f, 0.5f}, Case{1, 0.5f, 0}}) // override, additive
    {
        // Everything is built anew for each case, since a step changes the memory and would carry
        // over into the next one.
        memory::ChainedAllocator allocator(1 << 18);
        fixtures::Builder b{allocator};
        ControllerConstant* controller = fixtures::BuildTestController(allocator);
        controller->m_LayerArray[1]->m_LayerBlendingMode = c.blending;
        // Gives the upper layer a single state whose leaf plays clip 7, which is why eight clips
        // are supplied and not seven.
        controller->m_StateMachineArray[1].Set(b.StateMachine({b.State(Crc32("Wave"), b.Tree({b.Leaf(300, 7)}), 7)}, {}));
        AvatarConstant* avatar = b.New<AvatarConstant>();
        avatar->m_RootMotionBoneIndex = 0;
        std::vector<ClipBindingSource> sources;
        for (int i = 0; i < 8; ++i)
        {
            // Clips 0 to 6 travel 1 along x in their second and clip 7 travels 2 along z, so the
            // two layers can be told apart by axis. The third channel holds the rotation's w at 1,
            // meaning no turn.
            const float end = i < 7 ? 1.0f : 2.0f;
            ClipMuscleConstant* clip = fixtures::BuildMuscleClip(
                allocator, {{kMotionTChannel, {0, i < 7 ? end : 0}}, {kMotionTChannel + 2, {0, i < 7 ? 0 : end}}, {kMotionTChannel + 6, {1, 1}}});
            // The stop transform repeats what the motion curves reach at the end of the clip,
            // keeping the two descriptions of the motion consistent.
            clip->m_MotionStopX.t = i < 7 ? float4{end, 0, 0, 0} : float4{0, 0, end, 0};
            sources.push_back({clip, nullptr, 0});
        }
        ControllerClipBindings* bindings = BuildControllerClipBindings(controller, sources.data(), 8, allocator);
        const AnimationSet& set = *bindings->m_AnimationSet;
        ControllerMemory* memory = CreateControllerMemory(*controller, set, allocator, avatar);
        ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, set, allocator, avatar);
        std::vector<ClipMemory*> clipMemories(set.m_ClipCount);
        ASSERT_TRUE(CreateClipMemories(set, clipMemories.data(), allocator));
        ValueArray* defaults = CreateValueArray(*set.m_AnimatedValues, allocator);
        ValueArray* output = CreateValueArray(*set.m_AnimatedValues, allocator);
        AvatarMemory* avatarMemory = CreateAvatarMemory(allocator);
        AvatarOutput* avatarOutput = CreateAvatarOutput(*avatar, true, allocator);
        // The input and the workspace are null: this avatar has no human, and the output and
        // memory are enough for its root motion.
        const AvatarEvaluation records{avatar, nullptr, avatarOutput, avatarMemory, nullptr};
        GotoStateInfo requests[2];
        const ControllerInput input{0.5f, requests};
        EvaluateControllerStateMachines(*controller, set, input, *memory, *workspace);
        EvaluateController({controller, &set, defaults}, input, *memory, *workspace, clipMemories.data(), *output, &records);
        // One clip for each layer: clip 0 from Idle at Speed 0, and clip 7.
        ASSERT_EQ(workspace->m_ClipInfoCount, 2u);
        const xform& dx = avatarOutput->m_MotionOutput->m_DX;
        EXPECT_NEAR(dx.t.x, c.x, 1e-5f) << c.blending;
        EXPECT_NEAR(dx.t.z, c.z, 1e-5f) << c.blending;

        // The root placement moves by it, turned and scaled as the root is.
        avatarMemory->m_AvatarX.q = QuatNormalize({0, 1, 0, 1}); // a quarter turn about y: x goes to -z
        avatarMemory->m_AvatarX.s = {2, 2, 2, 1};
        // Taken before the motion is finished, because it depends on the placement that the next
        // call moves. With the override case, x = 2 * 0.5 = 1 and z = -2 * 0.25 = -0.5.
        const float4 delta = RootMotionDeltaPosition(*avatar, *avatarOutput->m_MotionOutput, avatarMemory->m_AvatarX);
        FinishRootMotion(*avatar, *avatarOutput, *avatarMemory);
        EXPECT_NEAR(delta.x, 2 * c.z, 1e-5f);
        EXPECT_NEAR(delta.z, -2 * c.x, 1e-5f);
        // The placement started at the origin, so after the move its translation equals the delta.
        EXPECT_NEAR(avatarMemory->m_AvatarX.t.x, delta.x, 1e-5f);
        EXPECT_NEAR(avatarMemory->m_AvatarX.t.z, delta.z, 1e-5f);

        DestroyAvatarOutput(avatarOutput, allocator);
        DestroyAvatarMemory(avatarMemory, allocator);
        DestroyClipMemories(set, clipMemories.data(), allocator);
        DestroyControllerWorkspace(workspace, allocator);
        DestroyControllerMemory(memory, allocator);
    }
}

TEST(KinovelControllerEvaluation, ARootMotionBoneIsSeenFromWhereTheMotionCarriesTheRoot)
{
    memory::ChainedAllocator allocator(1 << 18);
    fixtures::Builder b{allocator};
    ControllerConstant* controller = fixtures::BuildTestController(allocator);
    // Root -> hips is the root-motion chain; every clip walks the hips from x 0 to 1 a second, as its motion.
    AvatarConstant* avatar = fixtures::BuildTestAvatar(allocator);
    // A two-node chain in which the hips have node 0 as their parent. The index array below ties
    // its nodes to nodes 0 and 1 of the avatar's skeleton, and bone 1, the hips, is chosen as the
    // root-motion bone.
    auto* chain = b.New<Skeleton>();
    b.Array(chain->m_Node, {SkeletonNode{-1, -1}, SkeletonNode{0, -1}});
    b.Array(chain->m_ID, {Crc32(""), Crc32("hips")});
    avatar->m_RootMotionSkeleton.Set(chain);
    avatar->m_RootMotionSkeletonPose.Set(CreateSkeletonPose(*chain, allocator));
    b.Array(avatar->m_RootMotionSkeletonIndexArray, {0, 1});
    avatar->m_RootMotionBoneIndex = 1;
    const std::vector<CurveBinding> hips = {Transform("hips", CurveBinding::kPosition)};
    std::vector<ClipBindingSource> sources;
    for (int i = 0; i < 7; ++i)
    {
        ClipMuscleConstant* clip = Clip2(allocator, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}); // hips x, y, z, MotionT.x, MotionQ.w
        // The binding list covers the three hips curves alone. The other two are reached through
        // the index array, which maps a motion channel to a curve and has to be filled by hand for
        // clips made this way.
        clip->m_IndexArray[kMotionTChannel] = 3;
        clip->m_IndexArray[kMotionTChannel + 6] = 4;
        clip->m_MotionStopX.t = {1, 0, 0, 0};
        sources.push_back({clip, hips.data(), uint32_t(hips.size())});
    }
    ControllerClipBindings* bindings = BuildControllerClipBindings(controller, sources.data(), 7, allocator);
    const AnimationSet& set = *bindings->m_AnimationSet;
    ControllerMemory* memory = CreateControllerMemory(*controller, set, allocator, avatar);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, set, allocator, avatar);
    std::vector<ClipMemory*> clipMemories(set.m_ClipCount);
    ASSERT_TRUE(CreateClipMemories(set, clipMemories.data(), allocator));
    ValueArray* defaults = CreateValueArray(*set.m_AnimatedValues, allocator);
    ValueArray* output = CreateValueArray(*set.m_AnimatedValues, allocator);
    AvatarMemory* avatarMemory = CreateAvatarMemory(allocator);
    AvatarWorkspace* avatarWorkspace = CreateAvatarWorkspace(*avatar, allocator);
    AvatarOutput* avatarOutput = CreateAvatarOutput(*avatar, true, allocator);
    const AvatarEvaluation records{avatar, nullptr, avatarOutput, avatarMemory, avatarWorkspace};
    // Three entries for each of the two chain nodes, with -1 where a node has no animated value.
    // Index 3 is the first entry of the second node.
    const int32_t hipsValues[6] = {-1, -1, -1, 0, -1, -1}; // the hips' position is value 0
    GotoStateInfo requests[2];
    const ControllerInput input{0.5f, requests};
    EvaluateControllerStateMachines(*controller, set, input, *memory, *workspace);
    EvaluateController({controller, &set, defaults, hipsValues}, input, *memory, *workspace, clipMemories.data(), *output, &records);
    // Half a second at 1 a second: the whole walk is in the motion output.
    EXPECT_NEAR(avatarOutput->m_MotionOutput->m_DX.t.x, 0.5f, 1e-5f);
    // The clip has the hips at x 0.5 by now and the motion has carried the root 0.5 as well, so
    // what remains is 0.5 - 0.5 = 0. The height is no part of the motion and stays 1.
    const float4 p = output->m_PositionValues[0];
    EXPECT_NEAR(p.x, 0, 1e-5f) << "the hips ride on the moving root instead of walking off it";
    EXPECT_NEAR(p.y, 1, 1e-5f);

    DestroyAvatarOutput(avatarOutput, allocator);
    DestroyAvatarWorkspace(avatarWorkspace, allocator);
    DestroyAvatarMemory(avatarMemory, allocator);
    DestroyClipMemories(set, clipMemories.data(), allocator);
    DestroyControllerWorkspace(workspace, allocator);
    DestroyControllerMemory(memory, allocator);
}

// Every float and int an evaluation leaves, through cross-fades, an interrupted one, a state playing
// nothing, and a second layer that adds, overrides at full weight or overrides halfway, or the base layer
// alone (with and without a mask), fingerprinted against the values the evaluation gave before its
// single-input layers skipped their blend pass.
TEST(KinovelControllerEvaluation, LayersLeaveTheSameValuesBitForBit)
{
    struct Case
    {
        int blending;
        float weight;
        int layers;
        bool maskedBase;
        // The expected hash of all frames of the case. It covers raw bytes, so even a change in
        // the last bit of one float, or 0 turning into -0, gives another number.
        uint64_t fingerprint;
    };
    const Case cases[] = {{1, 0.5f, 2, false, 13540883217564124141ull},
                          {0, 1.0f, 2, false, 18023153156244077595ull},
                          {0, 0.5f, 2, false, 6177180653998441091ull},
                          {0, 1.0f, 1, false, 6970321558092016534ull},
                          {0, 1.0f, 1, true, 2063946778954644294ull}};
    for (const Case& c : cases)
    {
        memory::ChainedAllocator allocator(1 << 18);
        fixtures::Builder b{allocator};
        ControllerConstant* controller = fixtures::BuildTestController(allocator);
        controller->m_LayerArray[1]->m_LayerBlendingMode = c.blending;
        controller->m_StateMachineArray[1].Set(b.StateMachine({b.State(Crc32("Wave"), b.Tree({b.Leaf(300, 7)}), 7)}, {}));
        // Borrows the upper layer's mask, which weighs "root/hips". This has to happen before the
        // layer array is cut to one entry below, as it reads layer 1.
        if (c.maskedBase)
            controller->m_LayerArray[0]->m_SkeletonMask.Set(controller->m_LayerArray[1]->m_SkeletonMask.Get());
        if (c.layers == 1)
            b.Records(controller->m_LayerArray, {controller->m_LayerArray[0].Get()});
        const CurveBinding direction{0, fixtures::kDirectionID, 0, CurveBinding::kAnimatorClass, 0, 0};
        // Eleven curves: 3 for the position, 4 for the rotation, 3 for the scale and 1 for
        // Direction. The even clips below list their samples in this order.
        const std::vector<CurveBinding> full = {Transform("x", CurveBinding::kPosition), Transform("root/hips", CurveBinding::kRotation),
                                                Transform("y", CurveBinding::kScale), direction};
        // Odd clips have these seven curves and bind neither the scale of "y" nor Direction, so
        // blends of even and odd clips mix bound and unbound values.
        const std::vector<CurveBinding> some = {Transform("x", CurveBinding::kPosition), Transform("root/hips", CurveBinding::kRotation)};
        std::vector<ClipBindingSource> sources;
        for (int i = 0; i < 8; ++i)
        {
            const float k = float(i);
            ClipMuscleConstant* clip =
                i % 2 == 0 ? Clip2(allocator, {k, 0, 0.1f * k, 0, 0.2f, 0, 0.98f, 1, 1, 1, 0.3f},
                                   {k, 1, -0.3f, 0.1f * k, -0.4f, 0.2f, 0.9f, 1.5f, 1, 0.5f, -0.6f})
                           : Clip2(allocator, {k, 2, 0, 0.3f, 0, 0, 0.95f}, {-k, 1, 0.5f, -0.2f, 0.1f, 0.4f, 0.8f});
            // Clip 3 is one of the leaves of Move's tree, which brings loop blending into the
            // fingerprint too.
            if (i == 3)
                clip->m_LoopBlend = clip->m_LoopTime = true;
            const std::vector<CurveBinding>& list = i % 2 == 0 ? full : some;
            sources.push_back({clip, list.data(), uint32_t(list.size())});
        }
        ControllerClipBindings* bindings = BuildControllerClipBindings(controller, sources.data(), 8, allocator);
        ASSERT_NE(bindings, nullptr);
        const AnimationSet& set = *bindings->m_AnimationSet;
        ControllerMemory* memory = CreateControllerMemory(*controller, set, allocator);
        ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, set, allocator);
        std::vector<ClipMemory*> clipMemories(set.m_ClipCount);
        ASSERT_TRUE(CreateClipMemories(set, clipMemories.data(), allocator));
        ValueArray* defaults = CreateValueArray(*set.m_AnimatedValues, allocator);
        // Defaults that are neither zero nor identity, so a value taken from them cannot pass for
        // one that was merely cleared.
        for (float4& p : defaults->m_PositionValues)
            p = {0.25f, -1, 2, 0};
        for (float4& s : defaults->m_ScaleValues)
            s = {2, 2, 2, 1};
        ValueArray* output = CreateValueArray(*set.m_AnimatedValues, allocator);
        GotoStateInfo requests[2];
        // A controller cut to one layer has no weight at index 1 to write.
        if (c.layers > 1)
            memory->m_LayerWeights[1] = c.weight;
        uint64_t hash = 1469598103934665603ull;
        // Folds bytes into the hash by xor and multiplication, relying on the wraparound of
        // unsigned 64-bit numbers. The result depends on order, so the arrays must be fed in the
        // same sequence in every frame. The start value and the multiplier are part of the
        // recorded fingerprints; changing either invalidates all five.
        auto mix = [&hash](const void* data, size_t bytes) {
            for (size_t i = 0; i < bytes; ++i)
                hash = (hash ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
        };
        float& speed = memory->m_Values->m_FloatValues[0];
        // The script of parameter changes is the same for every case. The hash runs on across the
        // frames, so a difference in an early frame shows in the final number.
        for (int frame = 0; frame < 60; ++frame)
        {
            if (frame == 4)
                speed = 0.3f; // Idle's tree blends two leaves
            if (frame == 8)
                speed = 1; // into Move
            if (frame == 10 || frame == 30)
                memory->m_Values->m_BoolValues[0] = true; // Go interrupts toward Jump, which plays nothing
            if (frame == 20)
                speed = 0.2f;
            // Step lengths cycle through 0.05 to 0.09, which is 0.35 for five frames and 4.2
            // seconds for all sixty. The clips last one second, so they run past their end several
            // times and are sampled at uneven times.
            const ControllerInput input{0.05f + 0.01f * float(frame % 5), requests};
            EvaluateControllerStateMachines(*controller, set, input, *memory, *workspace);
            EvaluateController({controller, &set, defaults}, input, *memory, *workspace, clipMemories.data(), *output);
            mix(output->m_PositionValues.begin(), output->m_PositionValues.count * sizeof(float4));
            mix(output->m_QuaternionValues.begin(), output->m_QuaternionValues.count * sizeof(float4));
            mix(output->m_ScaleValues.begin(), output->m_ScaleValues.count * sizeof(float4));
            mix(output->m_FloatValues.begin(), output->m_FloatValues.count * sizeof(float));
            mix(output->m_IntValues.begin(), output->m_IntValues.count * sizeof(int32_t));
            // The parameters are included because the Direction curve writes to them during
            // evaluation, and they steer the tree weights of later frames.
            mix(memory->m_Values->m_FloatValues.begin(), memory->m_Values->m_FloatValues.count * sizeof(float));
        }
        // Compared once for each case, so a failure names the case but not the frame where the
        // values parted.
        EXPECT_EQ(hash, c.fingerprint) << "blending " << c.blending << ", weight " << c.weight << ", layers " << c.layers
                                       << (c.maskedBase ? ", masked" : "");
        DestroyClipMemories(set, clipMemories.data(), allocator);
        DestroyControllerWorkspace(workspace, allocator);
        DestroyControllerMemory(memory, allocator);
    }
}
