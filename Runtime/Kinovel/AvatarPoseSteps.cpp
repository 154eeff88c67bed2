#include "Runtime/Kinovel/AvatarPoseSteps.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Kinovel/ControllerConstant.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanLanes.h"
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

namespace
{
constexpr uint32_t kBatch = 8;

void RetargetBatch(const AvatarStepEntry* e, uint32_t n)
{
    HumanRetargetEntry retargets[kBatch]{};
    uint32_t placed[kBatch];
    uint32_t count = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        const AvatarStepEntry& a = e[k];
        if (a.controller == nullptr || !HumanReady(*a.avatar, *a.output, *a.workspace))
            continue;
        HumanPose& first = *a.output->m_HumanPoseBaseOutput;
        HumanPose& second = *a.output->m_HumanPoseOutput;
        const HumanPose* muscles = nullptr;
        if (a.input->m_LayersAffectMassCenter)
            HumanPoseCopy(first, second);
        else if (a.controller->m_LayerArray.count >= 2 && a.workspace->m_HumanPoseWs != nullptr)
        {
            // The second pose becomes the placed pose: keep its muscles and goals apart first.
            *a.workspace->m_HumanPoseWs = second;
            muscles = a.workspace->m_HumanPoseWs;
        }
        retargets[count] = {a.avatar->m_Human.Get(), &first,  muscles, a.memory->m_AvatarX, &second, a.workspace->m_BodySkeletonPoseWs,
                            a.workspace->m_BodySkeletonPoseWsA, a.workspace->m_HumanLanes};
        placed[count++] = k;
    }
    HumanPoseToSkeletonPoseMany(retargets, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AvatarStepEntry& a = e[placed[i]];
        if (a.workspace->m_IKOnFeet)
            for (int32_t foot : {human::kLeftFootGoal, human::kRightFootGoal})
                AvatarStabilizeFoot(foot, *a.avatar, *a.input, *a.memory, *a.workspace, *a.output);
    }
}

void IKBatch(const AvatarStepEntry* e, uint32_t n)
{
    HumanIKEntry solves[kBatch]{};
    bool ready[kBatch];
    uint32_t count = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        const AvatarStepEntry& a = e[k];
        ready[k] = a.controller != nullptr && HumanReady(*a.avatar, *a.output, *a.workspace);
        if (!ready[k])
            continue;
        const Human& human = *a.avatar->m_Human;
        HumanPose& pose = *a.output->m_HumanPoseOutput;
        bool needed = pose.m_LookAtWeight.x > 0 || pose.m_LookAtWeight.y > 0 || pose.m_LookAtWeight.z > 0 || pose.m_LookAtWeight.w > 0;
        for (const HumanGoal& goal : pose.m_GoalArray)
            needed = needed || goal.m_WeightT > 0 || goal.m_WeightR > 0;
        SkeletonPose& local = *a.workspace->m_BodySkeletonPoseWs;
        local.m_X[0] = pose.m_RootX;
        if (needed)
            solves[count++] = {&human, &pose, &local, a.workspace->m_BodySkeletonPoseWsA};
    }
    HumanSolveIKMany(solves, count);
    for (uint32_t k = 0; k < n; ++k)
    {
        if (!ready[k])
            continue;
        HumanPose& pose = *e[k].output->m_HumanPoseOutput;
        AvatarMemory& memory = *e[k].memory;
        memory.m_LeftFootX = pose.m_GoalArray[human::kLeftFootGoal].m_X;
        memory.m_RightFootX = pose.m_GoalArray[human::kRightFootGoal].m_X;
        pose.m_LookAtWeight = {};
        for (HumanGoal& goal : pose.m_GoalArray)
            goal.m_WeightT = goal.m_WeightR = 0;
    }
}

void AfterIKBatch(const AvatarStepEntry* e, uint32_t n)
{
    GlobalChainEntry chains[2 * kBatch]{};
    uint32_t placed[kBatch];
    uint32_t count = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        const AvatarStepEntry& a = e[k];
        if (!HumanReady(*a.avatar, *a.output, *a.workspace) || a.output->m_SkeletonPoseOutput == nullptr)
            continue;
        const AvatarConstant& avatar = *a.avatar;
        const Human& human = *avatar.m_Human;
        SkeletonPose& body = *a.workspace->m_BodySkeletonPoseWsA;
        SkeletonPoseCopy(*a.workspace->m_BodySkeletonPoseWs, body);
        HumanLanes local;
        HumanTwistSolve(human, HumanLanesOf(human, a.workspace->m_HumanLanes, local), body);

        SkeletonPose& out = *a.output->m_SkeletonPoseOutput;
        SkeletonPoseCopy(*avatar.m_AvatarSkeletonPose, out);
        out.m_X[0] = a.memory->m_AvatarX;
        // The human's root sits on its avatar node r; the hips hang below it where the retarget put them.
        const int32_t r = avatar.m_HumanSkeletonIndexArray[0];
        const int32_t hips = human.m_HumanBoneIndex[human::kHips];
        chains[2 * count] = {avatar.m_AvatarSkeleton.Get(), &out, &out, r, -1};
        chains[2 * count + 1] = {human.m_Skeleton.Get(), &body, &body, hips, -1};
        placed[count++] = k;
    }
    SkeletonPoseComputeGlobalChainMany(chains, 2 * count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AvatarStepEntry& a = e[placed[i]];
        const AvatarConstant& avatar = *a.avatar;
        const Human& human = *avatar.m_Human;
        const Skeleton& humanSkeleton = *human.m_Skeleton;
        SkeletonPose& body = *a.workspace->m_BodySkeletonPoseWsA;
        SkeletonPose& out = *a.output->m_SkeletonPoseOutput;
        const int32_t r = avatar.m_HumanSkeletonIndexArray[0];
        const int32_t hips = human.m_HumanBoneIndex[human::kHips];
        body.m_X[0] = out.m_X[uint32_t(r)];
        SkeletonPoseComputeLocalChain(*avatar.m_AvatarSkeleton, out, out, r, -1);
        SkeletonPoseComputeLocalChain(humanSkeleton, body, body, hips, -1);
        body.m_X[0] = out.m_X[uint32_t(r)];
        SkeletonPoseCopyByIndex(body, out, humanSkeleton.NodeCount(), avatar.m_HumanSkeletonIndexArray.begin());
        a.memory->m_SkeletonPoseOutputReady = true;
    }
}

template <void (*Batch)(const AvatarStepEntry*, uint32_t)>
void InBatches(const AvatarStepEntry* entries, uint32_t count)
{
    for (uint32_t first = 0; first < count; first += kBatch)
        Batch(entries + first, std::min(count - first, kBatch));
}
} // namespace

void AvatarRetargetSteps(const AvatarStepEntry* entries, uint32_t count) { InBatches<RetargetBatch>(entries, count); }
void AvatarIKSteps(const AvatarStepEntry* entries, uint32_t count) { InBatches<IKBatch>(entries, count); }
void AvatarAfterIKSteps(const AvatarStepEntry* entries, uint32_t count) { InBatches<AfterIKBatch>(entries, count); }

void AvatarRetargetStep(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                        AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    const AvatarStepEntry entry{&avatar, &input, &output, &memory, &workspace, controller};
    RetargetBatch(&entry, 1);
}

void AvatarIKStep(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                  const ControllerConstant* controller)
{
    const AvatarStepEntry entry{&avatar, nullptr, &output, &memory, &workspace, controller};
    IKBatch(&entry, 1);
}

void AvatarAfterIKStep(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace)
{
    const AvatarStepEntry entry{&avatar, nullptr, &output, &memory, &workspace, nullptr};
    AfterIKBatch(&entry, 1);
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
