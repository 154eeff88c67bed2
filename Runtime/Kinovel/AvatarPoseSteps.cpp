#include "Runtime/Kinovel/AvatarPoseSteps.h"

#include <cmath>

#include "Runtime/Kinovel/ControllerConstant.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/HumanRetarget.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/ValueArray.h"

namespace kinovel
{
namespace
{
bool HumanReady(const AvatarConstant& avatar, const AvatarOutput& output, const AvatarWorkspace& workspace)
{
    return avatar.IsHuman() && output.m_HumanPoseOutput != nullptr && output.m_HumanPoseBaseOutput != nullptr &&
           workspace.m_BodySkeletonPoseWs != nullptr && workspace.m_BodySkeletonPoseWsA != nullptr &&
           workspace.m_BodySkeletonPoseWsB != nullptr;
}

// The turn about the vertical between two rotations, 0 to pi.
float YawBetween(const float4& from, const float4& to)
{
    const float4 d = QuatMul(QuatConj(from), to);
    return std::fabs(2 * std::atan2(std::fabs(d.y), std::fabs(d.w)));
}
} // namespace

void AvatarStabilizeFoot(int32_t foot, const AvatarConstant& avatar, const AvatarInput& input, const AvatarMemory& memory,
                         const AvatarWorkspace& workspace, AvatarOutput& output)
{
    const Human& human = *avatar.m_Human;
    HumanPose& pose = *output.m_HumanPoseOutput;
    HumanGoal& goal = pose.m_GoalArray[foot];
    goal.m_WeightT = 1;
    goal.m_WeightR = 1;
    if (input.m_StabilizeFeet && !memory.m_FirstEval)
    {
        const xform& kept = foot == human::kLeftFootGoal ? memory.m_LeftFootX : memory.m_RightFootX;
        const float dx = goal.m_X.t.x - kept.t.x, dz = goal.m_X.t.z - kept.t.z;
        const float displacement = std::sqrt(dx * dx + dz * dz);
        const float turn = YawBetween(kept.q, goal.m_X.q);
        const float movement = foot == human::kLeftFootGoal ? workspace.m_FeetMeasure.x : workspace.m_FeetMeasure.z;
        // Planted: stays where it was kept; free (a wide turn, or the clip moving it): stays at its goal;
        // in between: halfway.
        float pull = 0.5f;
        if (turn > 1.7453293f || movement >= 0.1f)
            pull = 0;
        else if (displacement < 0.1f && turn < 0.17453292f)
            pull = 1;
        if (pull > 0)
        {
            goal.m_X.t = goal.m_X.t + (kept.t - goal.m_X.t) * pull;
            const float4 q = Dot4(goal.m_X.q, kept.q) < 0 ? kept.q * -1.0f : kept.q;
            goal.m_X.q = QuatNormalize(goal.m_X.q + (q - goal.m_X.q) * pull);
        }
    }
    const float side = (foot == human::kLeftFootGoal ? -1.0f : 1.0f) * human.m_FeetSpacing * human.m_Scale;
    goal.m_X.t = goal.m_X.t + QuatRotate(pose.m_RootX.q, {side, 0, 0, 0});
    goal.m_X.t.w = 0;
}

void AvatarRetargetStep(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                        AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    if (controller == nullptr || !HumanReady(avatar, output, workspace))
        return;
    const xform root = memory.m_AvatarX;
    HumanPose& first = *output.m_HumanPoseBaseOutput;
    HumanPose& second = *output.m_HumanPoseOutput;
    const HumanPose* muscles = nullptr;
    if (input.m_LayersAffectMassCenter)
        HumanPoseCopy(first, second);
    else if (controller->m_LayerArray.count >= 2 && workspace.m_HumanPoseWs != nullptr)
    {
        // The second pose becomes the placed pose: keep its muscles and goals apart first.
        *workspace.m_HumanPoseWs = second;
        muscles = workspace.m_HumanPoseWs;
    }
    HumanPoseToSkeletonPose(*avatar.m_Human, first, muscles, root, second, *workspace.m_BodySkeletonPoseWs,
                            *workspace.m_BodySkeletonPoseWsA);
    if (workspace.m_IKOnFeet)
        for (int32_t foot : {human::kLeftFootGoal, human::kRightFootGoal})
            AvatarStabilizeFoot(foot, avatar, input, memory, workspace, output);
}

void AvatarIKStep(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                  const ControllerConstant* controller)
{
    if (controller == nullptr || !HumanReady(avatar, output, workspace))
        return;
    const Human& human = *avatar.m_Human;
    HumanPose& pose = *output.m_HumanPoseOutput;
    bool needed = pose.m_LookAtWeight.x > 0 || pose.m_LookAtWeight.y > 0 || pose.m_LookAtWeight.z > 0 || pose.m_LookAtWeight.w > 0;
    for (const HumanGoal& goal : pose.m_GoalArray)
        needed = needed || goal.m_WeightT > 0 || goal.m_WeightR > 0;
    SkeletonPose& local = *workspace.m_BodySkeletonPoseWs;
    local.m_X[0] = pose.m_RootX;
    if (needed)
    {
        HumanComputeIKGlobals(human, pose, local, *workspace.m_BodySkeletonPoseWsA);
        HumanSolveIK(human, pose, local, *workspace.m_BodySkeletonPoseWsA);
    }
    memory.m_LeftFootX = pose.m_GoalArray[human::kLeftFootGoal].m_X;
    memory.m_RightFootX = pose.m_GoalArray[human::kRightFootGoal].m_X;
    pose.m_LookAtWeight = {};
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 0;
}

void AvatarAfterIKStep(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace)
{
    if (!HumanReady(avatar, output, workspace) || output.m_SkeletonPoseOutput == nullptr)
        return;
    const Human& human = *avatar.m_Human;
    const Skeleton& humanSkeleton = *human.m_Skeleton;
    const Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton;
    SkeletonPose& body = *workspace.m_BodySkeletonPoseWsA;
    SkeletonPoseCopy(*workspace.m_BodySkeletonPoseWs, body);
    HumanTwistSolve(human, body);

    SkeletonPose& out = *output.m_SkeletonPoseOutput;
    SkeletonPoseCopy(*avatar.m_AvatarSkeletonPose, out);
    out.m_X[0] = memory.m_AvatarX;
    // The human's root sits on its avatar node r; the hips hang below it where the retarget put them.
    const int32_t r = avatar.m_HumanSkeletonIndexArray[0];
    const int32_t hips = human.m_HumanBoneIndex[human::kHips];
    SkeletonPoseComputeGlobalChain(avatarSkeleton, out, out, r, -1);
    SkeletonPoseComputeGlobalChain(humanSkeleton, body, body, hips, -1);
    body.m_X[0] = out.m_X[uint32_t(r)];
    SkeletonPoseComputeLocalChain(avatarSkeleton, out, out, r, -1);
    SkeletonPoseComputeLocalChain(humanSkeleton, body, body, hips, -1);
    body.m_X[0] = out.m_X[uint32_t(r)];
    SkeletonPoseCopyByIndex(body, out, humanSkeleton.NodeCount(), avatar.m_HumanSkeletonIndexArray.begin());
    memory.m_SkeletonPoseOutputReady = true;
}

void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const int32_t* bindings, SkeletonPose& pose, const int32_t* reverseIndex, uint32_t firstNode)
{
    for (uint32_t node = firstNode; node < skeleton.NodeCount(); ++node)
    {
        if (reverseIndex != nullptr && reverseIndex[node] != -1)
            continue;
        const int32_t* b = bindings + 3 * node;
        xform& x = pose.m_X[node];
        const xform& d = defaultPose.m_X[node];
        x.t = b[0] != -1 ? values.m_PositionValues[uint32_t(b[0])] : d.t;
        x.q = b[1] != -1 ? values.m_QuaternionValues[uint32_t(b[1])] : d.q;
        x.s = b[2] != -1 ? values.m_ScaleValues[uint32_t(b[2])] : d.s;
    }
}

void ValuesFromSkeletonPose(const Skeleton& skeleton, const SkeletonPose& pose, const int32_t* bindings, ValueArray& values)
{
    for (uint32_t node = 0; node < skeleton.NodeCount(); ++node)
    {
        const int32_t* b = bindings + 3 * node;
        const xform& x = pose.m_X[node];
        if (b[0] != -1)
            values.m_PositionValues[uint32_t(b[0])] = x.t;
        if (b[1] != -1)
            values.m_QuaternionValues[uint32_t(b[1])] = x.q;
        if (b[2] != -1)
            values.m_ScaleValues[uint32_t(b[2])] = x.s;
    }
}
} // namespace kinovel
