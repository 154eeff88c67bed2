/*
 * Checks the avatar pose steps, retarget, IK and after-IK, by running them on small records and
 * reading what they leave behind. The steps hand their results on through shared records: the
 * retarget fills the body pose in the workspace, the IK step works on it in place, and a full run
 * ends in the avatar's skeleton pose. Most tests build new records, change a few inputs and run
 * one step or all three. Odd marker values such as 7 or 9 show whether a field was written, and a
 * tolerance of 0 asks for an exact copy.
 */
#include <gtest/gtest.h>

#include "Runtime/Kinovel/AvatarPoseSteps.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/HumanRetarget.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/Tests/HumanTestSupport.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"
#include "Runtime/Kinovel/ValueArray.h"

using namespace kinovel;
using namespace kinovel::fixtures;

namespace
{
// A humanoid's avatar records and a controller of one or two layers.
struct AvatarRecords
{
    // Members are initialised in this order: the allocator must come first because all the others
    // are made from it, and the avatar must precede the workspace and output that are sized by it.
    // Nothing is freed one by one.
    memory::ChainedAllocator allocator{1 << 16};
    AvatarConstant* avatar;
    ControllerConstant* controller;
    AvatarInput* input;
    AvatarMemory* memory;
    AvatarWorkspace* workspace;
    AvatarOutput* output;

    // Without a builder the avatar is the humanoid. The controller is always the two-layer test
    // controller.
    explicit AvatarRecords(AvatarConstant* (*build)(memory::Allocator&) = nullptr)
        : avatar(build != nullptr ? build(allocator) : BuildHumanoid(allocator)), controller(BuildTestController(allocator)),
          input(CreateAvatarInput(allocator)), memory(CreateAvatarMemory(allocator)),
          workspace(CreateAvatarWorkspace(*avatar, allocator)), output(CreateAvatarOutput(*avatar, false, allocator))
    {
    }
    // Only for humanoids: a generic avatar has no human pose output, so this would dereference
    // null.
    HumanPose& Pose() { return *output->m_HumanPoseOutput; }
    // One whole update. The order matters, as each step reads what the one before left in the
    // output, memory and workspace.
    void Run()
    {
        AvatarRetargetStep(*avatar, *input, *output, *memory, *workspace, controller);
        AvatarIKStep(*avatar, *output, *memory, *workspace, controller);
        AvatarAfterIKStep(*avatar, *output, *memory, *workspace);
    }
    float4 Values(int32_t bone)
    {
        float4 v;
        // The human bone index is used directly on the avatar skeleton, which works because the
        // humanoid numbers both skeletons alike.
        SkeletonGetAxesValues(v, *avatar->m_AvatarSkeleton, *output->m_SkeletonPoseOutput, avatar->m_Human->m_HumanBoneIndex[bone]);
        return v;
    }
};
} // namespace

TEST(AvatarPoseSteps, AGenericAvatarIsLeftAlone)
{
    AvatarRecords r(&BuildTestAvatar);
    EXPECT_EQ(r.output->m_HumanPoseOutput, nullptr);
    EXPECT_EQ(r.workspace->m_BodySkeletonPoseWs, nullptr);
    ASSERT_NE(r.output->m_SkeletonPoseOutput, nullptr);
    // Neither marker would survive if a step wrote the skeleton pose or stored the feet.
    r.output->m_SkeletonPoseOutput->m_X[1].t = {7, 7, 7, 0};
    r.memory->m_LeftFootX.t = {3, 0, 0, 0};
    r.Run();
    EXPECT_EQ(r.output->m_SkeletonPoseOutput->m_X[1].t.x, 7);
    EXPECT_EQ(r.memory->m_LeftFootX.t.x, 3);
    EXPECT_FALSE(r.memory->m_SkeletonPoseOutputReady);
}

TEST(AvatarPoseSteps, TheHumanPoseReachesTheAvatarSkeletonWithItsGoalsForOneUpdate)
{
    auto setUp = [](AvatarRecords& r) {
        // The placement (1, 0, 2) and the root height 0.9 add up to the mass centre (1, 0.9, 2)
        // expected further down.
        r.memory->m_AvatarX.t = {1, 0, 2, 0};
        HumanPose& pose = r.Pose();
        pose.m_RootX.t = {0, 0.9f, 0, 0};
        pose.m_DoFArray[18] = 0.4f; // left upper leg front-back
        // Both poses get the same content, so the result does not depend on which of them the
        // retarget takes the muscles from.
        pose.m_DoFArray[1] = 0.2f;  // spine left-right
        *r.output->m_HumanPoseBaseOutput = pose;
    };
    AvatarRecords r;
    setUp(r);
    r.Run();
    ASSERT_TRUE(r.memory->m_SkeletonPoseOutputReady);
    // The muscle values come back unchanged as axes values: 0.2 in the spine's y, 0.4 in the upper
    // leg's z.
    ExpectNear4(r.Values(human::kSpine), {0, 0.2f, 0, 0});
    // The twist pass shares the leg's twist (none here) without changing the bend.
    EXPECT_NEAR(r.Values(human::kLeftUpperLeg).z, 0.4f, 1e-4f);
    // No muscle or look-at drives the head here, which gives the baseline for the look-at case
    // below.
    ExpectNear4(r.Values(human::kHead), {0, 0, 0, 0});
    // The avatar root carries the placement; the hips' world position is where the retarget put them,
    // with the mass centre on the pose's root.
    SkeletonPose* global = CreateSkeletonPose(*r.avatar->m_AvatarSkeleton, r.allocator);
    // The output pose is relative to each node's parent, so it is made global before positions are
    // compared.
    SkeletonPoseComputeGlobal(*r.avatar->m_AvatarSkeleton, *r.output->m_SkeletonPoseOutput, *global);
    ExpectNear4(r.output->m_SkeletonPoseOutput->m_X[0].t, {1, 0, 2, 0});
    SkeletonPose* human = CreateSkeletonPose(*r.avatar->m_Human->m_Skeleton, r.allocator);
    SkeletonPoseComputeGlobal(*r.avatar->m_Human->m_Skeleton, *r.workspace->m_BodySkeletonPoseWs, *human);
    const uint32_t hips = uint32_t(r.avatar->m_Human->m_HumanBoneIndex[human::kHips]);
    ExpectNear4(global->m_X[hips].t, human->m_X[hips].t, 1e-4f);
    ExpectNear4(HumanComputeMassCenter(*r.avatar->m_Human, *global), {1, 0.9f, 2, 0}, 1e-4f);

    // A look-at turns the head for this update only.
    AvatarRecords look;
    setUp(look);
    look.Pose().m_LookAtPosition = {3, 1.5f, 4, 0};
    look.Pose().m_LookAtWeight = {0, 0, 1, 0};
    look.Run();
    // The turn may be split between the two axes, so their sizes are summed.
    EXPECT_GT(std::fabs(look.Values(human::kHead).y) + std::fabs(look.Values(human::kHead).z), 0.05f);
    // The run clears the weight, so a caller has to set the look-at again for each update.
    ExpectNear4(look.Pose().m_LookAtWeight, {0, 0, 0, 0}, 0);
}

TEST(AvatarPoseSteps, WithoutWeightsTheIKStepOnlyKeepsTheFeet)
{
    AvatarRecords r;
    HumanPose& pose = r.Pose();
    // Only positions are set; the goals' weights stay as created, so no limb should be pulled
    // towards them.
    pose.m_GoalArray[human::kLeftFootGoal].m_X.t = {-0.1f, 0.1f, 0.2f, 0};
    pose.m_GoalArray[human::kRightFootGoal].m_X.t = {0.1f, 0.1f, -0.2f, 0};
    AvatarRetargetStep(*r.avatar, *r.input, *r.output, *r.memory, *r.workspace, r.controller);
    SkeletonPose* before = CreateSkeletonPose(*r.avatar->m_Human->m_Skeleton, r.allocator);
    // Copied between the two steps, since the IK step changes this pose in place and nothing else
    // would hold the retarget's result.
    SkeletonPoseCopy(*r.workspace->m_BodySkeletonPoseWs, *before);
    r.workspace->m_BodySkeletonPoseWsA->m_X[3].t = {9, 9, 9, 0}; // no global pose is computed
    AvatarIKStep(*r.avatar, *r.output, *r.memory, *r.workspace, r.controller);
    EXPECT_EQ(r.workspace->m_BodySkeletonPoseWsA->m_X[3].t.x, 9);
    // Starts at node 1, so the root's rotation is not compared.
    for (uint32_t i = 1; i < before->m_X.count; ++i)
        ExpectNear4(r.workspace->m_BodySkeletonPoseWs->m_X[i].q, before->m_X[i].q, 0);
    // The feet are remembered even when the goals have no weight.
    ExpectNear4(r.memory->m_LeftFootX.t, pose.m_GoalArray[human::kLeftFootGoal].m_X.t, 0);
    ExpectNear4(r.memory->m_RightFootX.t, pose.m_GoalArray[human::kRightFootGoal].m_X.t, 0);
}

TEST(AvatarPoseSteps, ASeparateMuscleSourceOnlyWithSeveralLayers)
{
    for (uint32_t layers : {1u, 2u})
    {
        AvatarRecords r;
        // Only the count is lowered; the second layer stays in the array but is no longer seen.
        r.controller->m_LayerArray.count = layers;
        // The same muscle differs between the poses, so the angle tells which was the source: 0.1
        // from the base pose with one layer, 0.5 from the final pose with two.
        r.output->m_HumanPoseBaseOutput->m_DoFArray[18] = 0.1f;
        r.Pose().m_DoFArray[18] = 0.5f;
        AvatarRetargetStep(*r.avatar, *r.input, *r.output, *r.memory, *r.workspace, r.controller);
        float4 v;
        SkeletonGetAxesValues(v, *r.avatar->m_Human->m_Skeleton, *r.workspace->m_BodySkeletonPoseWs,
                              r.avatar->m_Human->m_HumanBoneIndex[human::kLeftUpperLeg]);
        EXPECT_NEAR(v.z, layers == 1 ? 0.1f : 0.5f, 1e-4f) << layers;
    }
    // Layers that move the mass centre: the first pose takes the second whole.
    AvatarRecords r;
    r.input->m_LayersAffectMassCenter = true;
    r.Pose().m_RootX.t = {0, 0.7f, 0, 0};
    AvatarRetargetStep(*r.avatar, *r.input, *r.output, *r.memory, *r.workspace, r.controller);
    // The retarget writes into the base pose here, so the root height 0.7 set on the final pose
    // turns up in it.
    EXPECT_FLOAT_EQ(r.output->m_HumanPoseBaseOutput->m_RootX.t.y, 0.7f);
}

TEST(AvatarPoseSteps, FootStabilisationKeepsAPlantedFootAndFreesAMovingOne)
{
    // The remembered foot is at the origin, as the memory is new. A goal 0.05 away is pulled back
    // to 0 and one 0.3 away goes half the way, to 0.15. A turn of 2 radians or a movement of 0.2
    // leaves the goal at its own 0.05.
    const struct
    {
        const char* name;
        float4 goal;
        float turn, movement;
        float expectedX;
    } cases[] = {{"planted", {0.05f, 0, 0, 0}, 0, 0, 0},
                 {"halfway", {0.3f, 0, 0, 0}, 0, 0, 0.15f},
                 {"turned away", {0.05f, 0, 0, 0}, 2.0f, 0, 0.05f},
                 {"moving", {0.05f, 0, 0, 0}, 0, 0.2f, 0.05f}};
    for (const auto& c : cases)
    {
        AvatarRecords r;
        r.input->m_StabilizeFeet = true;
        // Marks the memory as holding an earlier update, so that there is a foot position to keep.
        r.memory->m_FirstEval = false;
        // The x component measures the left foot, the one under test.
        r.workspace->m_FeetMeasure.x = c.movement;
        HumanGoal& goal = r.Pose().m_GoalArray[human::kLeftFootGoal];
        goal.m_X.t = c.goal;
        goal.m_X.q = AxisAngle({0, 1, 0, 0}, c.turn);
        AvatarStabilizeFoot(human::kLeftFootGoal, *r.avatar, *r.input, *r.memory, *r.workspace, *r.output);
        EXPECT_NEAR(goal.m_X.t.x, c.expectedX, 1e-5f) << c.name;
        // The goal gets full weight in every case, including those where its position is left
        // alone.
        EXPECT_EQ(goal.m_WeightT, 1) << c.name;
        EXPECT_EQ(goal.m_WeightR, 1) << c.name;
    }
}

TEST(AvatarPoseSteps, ValuesAndSkeletonPosesMoveThroughTheBindings)
{
    memory::ChainedAllocator allocator(1 << 14);
    AvatarConstant* avatar = BuildTestAvatar(allocator);
    const Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    ValueArrayConstant* table = CreateValueArrayConstant(kPositionType, 2, allocator);
    ValueArray* values = nullptr;
    {
        // Two positions, a rotation and a scale.
        Builder b{allocator};
        table = b.New<ValueArrayConstant>();
        // The last number is the slot within the type's own array, so the two positions take 0 and
        // 1 while rotation and scale each start at 0.
        b.Array(table->m_ValueArray, {ValueConstant{1, 0, kPositionType, 0}, ValueConstant{2, 0, kPositionType, 1},
                                      ValueConstant{3, 0, kQuaternionType, 0}, ValueConstant{4, 0, kScaleType, 0}});
        values = CreateValueArray(*table, allocator);
    }
    values->m_PositionValues[0] = {1, 2, 3, 0};
    values->m_PositionValues[1] = {4, 5, 6, 0};
    values->m_QuaternionValues[0] = AxisAngle({0, 1, 0, 0}, 0.5f);
    values->m_ScaleValues[0] = {2, 2, 2, 1};
    // Node 1 bound for its rotation only; node 2 for all three; node 3 for its position, but owned by the human.
    const int32_t bindings[] = {-1, -1, -1, -1, 0, -1, 0, -1, 0, 1, -1, -1};
    // Bindings go three to a node, as position, rotation and scale slots, with -1 for unbound:
    // node 2 has entries 6 to 8, position 0 and scale 0. In this array an entry other than -1
    // marks a node the human drives, here node 3.
    const int32_t reverse[] = {-1, -1, -1, 0};
    SkeletonPose* pose = CreateSkeletonPose(skeleton, allocator);
    // Node 3 is bound to position (4, 5, 6), so keeping the 8s proves that the human's ownership
    // wins over the binding.
    pose->m_X[3].t = {8, 8, 8, 0};
    SkeletonPoseFromValues(skeleton, *avatar->m_DefaultPose, *values, bindings, *pose, reverse, 1);
    // Parts without a binding are filled from the default pose, not left as they were.
    ExpectNear4(pose->m_X[1].t, avatar->m_DefaultPose->m_X[1].t, 0);
    ExpectNear4(pose->m_X[1].q, values->m_QuaternionValues[0], 0);
    ExpectNear4(pose->m_X[1].s, avatar->m_DefaultPose->m_X[1].s, 0);
    ExpectNear4(pose->m_X[2].t, {1, 2, 3, 0}, 0);
    ExpectNear4(pose->m_X[2].s, {2, 2, 2, 1}, 0);
    ExpectNear4(pose->m_X[3].t, {8, 8, 8, 0}, 0);

    pose->m_X[3].t = {9, 9, 9, 0};
    // This direction takes no ownership array, so node 3 is written too and replaces (4, 5, 6) in
    // position slot 1.
    ValuesFromSkeletonPose(skeleton, *pose, bindings, *values);
    ExpectNear4(values->m_PositionValues[1], {9, 9, 9, 0}, 0);
}
