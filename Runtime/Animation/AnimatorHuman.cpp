/*
 * Keeps the avatar records of one animator, runs retargeting and IK over batches of them and
 * copies a human's skeleton pose onto its transforms. Create makes the records and pairs skeleton
 * nodes with transforms; the animator's job ranges pass entries to RetargetMany and SolveIKMany,
 * and WriteTransforms applies the pose held in the output. The parts come from the caller's
 * allocator, so Destroy has to be given the same one.
 */
#include "Runtime/Animation/AnimatorHuman.h"

#include <cmath>

#include "Runtime/Kinovel/AvatarPoseSteps.h"
#include "Runtime/ObjectModel/Transform.h"

AnimatorAvatarRecords* AnimatorAvatarRecords::Create(const kinovel::AvatarConstant& avatar, const kinovel::AvatarFrames* frames,
                                                   bool hierarchyForm,
                                                   const std::vector<std::pair<uint32_t, Transform*>>& paths,
                                                   kinovel::memory::Allocator& allocator)
{
    if (!kinovel::AvatarHasMotion(avatar))
        return nullptr;
    auto* records = new AnimatorAvatarRecords();
    records->input = kinovel::CreateAvatarInput(allocator);
    records->memory = kinovel::CreateAvatarMemory(allocator);
    records->workspace = kinovel::CreateAvatarWorkspace(avatar, allocator, frames);
    records->output = kinovel::CreateAvatarOutput(avatar, hierarchyForm, allocator);
    // Checked once after all four, so a failure anywhere hands the half-made set to Destroy. A
    // missing skeleton pose counts only for a human, the one kind that gets targets to write it
    // to.
    if (records->input == nullptr || records->memory == nullptr || records->workspace == nullptr || records->output == nullptr ||
        records->output->m_MotionOutput == nullptr || (avatar.IsHuman() && records->output->m_SkeletonPoseOutput == nullptr))
    {
        Destroy(records, allocator);
        return nullptr;
    }
    if (!avatar.IsHuman())
        return records;
    // Node 0 is the animator's own root, placed by the game object.
    const kinovel::Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    const auto& reverse = avatar.m_HumanSkeletonReverseIndexArray;
    for (uint32_t node = 1; node < skeleton.NodeCount() && node < skeleton.m_ID.count; ++node)
    {
        // A node mapped to -1 gets no target; one past the array's end is still looked up. With
        // reverse {0, -1, 1} and four nodes, node 1 is skipped while 2 and 3 go on.
        if (node < reverse.count && reverse[node] == -1)
            continue;
        // The first path with the node's hash wins; a node without a match is left out of the
        // write.
        for (const auto& [hash, transform] : paths)
            if (hash == skeleton.m_ID[node])
            {
                records->targets.push_back({transform, node});
                break;
            }
    }
    return records;
}

void AnimatorAvatarRecords::Destroy(AnimatorAvatarRecords* records, kinovel::memory::Allocator& allocator)
{
    if (records == nullptr)
        return;
    kinovel::DestroyAvatarOutput(records->output, allocator);
    kinovel::DestroyAvatarInput(records->input, allocator);
    kinovel::DestroyAvatarMemory(records->memory, allocator);
    kinovel::DestroyAvatarWorkspace(records->workspace, allocator);
    delete records;
}

void AnimatorAvatarRecords::RetargetMany(const kinovel::AvatarStepEntry* entries, uint32_t count)
{
    kinovel::AvatarRetargetSteps(entries, count);
}

void AnimatorAvatarRecords::SolveIKMany(const kinovel::AvatarStepEntry* entries, uint32_t count)
{
    kinovel::AvatarIKSteps(entries, count);
    kinovel::AvatarAfterIKSteps(entries, count);
    // Cleared last, so both steps above run with the flag as the batch came in; an animator left
    // out of the batch keeps its flag.
    for (uint32_t i = 0; i < count; ++i)
        entries[i].memory->m_FirstEval = false;
}

kinovel::HumanGoal& AnimatorAvatarRecords::Goal(int32_t goal) const { return output->m_HumanPoseOutput->m_GoalArray[goal]; }

void AnimatorAvatarRecords::WriteTransforms() const
{
    if (!memory->m_SkeletonPoseOutputReady)
        return;
    const kinovel::SkeletonPose& pose = *output->m_SkeletonPoseOutput;
    for (const auto& [transform, node] : targets)
    {
        const kinovel::xform& x = pose.m_X[node];
        const float length = std::sqrt(kinovel::Dot4(x.q, x.q));
        // A rotation of (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1); one shorter than 1e-5
        // becomes the identity, as a zero length cannot be divided by.
        const kinovel::float4 q = length >= 1e-5f ? x.q * (1 / length) : kinovel::float4{0, 0, 0, 1};
        transform->SetLocalPositionIfChanged(Vector3f(x.t.x, x.t.y, x.t.z));
        transform->SetLocalRotationIfChanged(Quaternionf(q.x, q.y, q.z, q.w));
        transform->SetLocalScaleIfChanged(Vector3f(x.s.x, x.s.y, x.s.z));
    }
}

void AnimatorAvatarRecords::SetLookAt(const kinovel::float4& position, const kinovel::float4& weights)
{
    SetLookAtPosition(position);
    SetLookAtWeight(weights);
}

void AnimatorAvatarRecords::SetLookAtPosition(const kinovel::float4& position)
{
    // The caller's w is dropped and stored as 0, while SetLookAtWeight keeps all four components.
    output->m_HumanPoseOutput->m_LookAtPosition = {position.x, position.y, position.z, 0};
}

void AnimatorAvatarRecords::SetLookAtWeight(const kinovel::float4& weights) { output->m_HumanPoseOutput->m_LookAtWeight = weights; }
