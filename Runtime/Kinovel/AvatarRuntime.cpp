/*
 * Builds and frees the records an animator needs, giving each only the parts its avatar calls for:
 * a human gets human poses and, with a skeleton, body poses and frames, while another avatar gets
 * root-motion poses if it has a root-motion bone. A workspace only borrows the lanes and carry it
 * reads, so shared frames must be destroyed after every workspace that uses them. Each record goes
 * back to the allocator it came from, parts first and the record last.
 */
#include "Runtime/Kinovel/AvatarRuntime.h"

#include "Runtime/Kinovel/AvatarPoseSteps.h"
#include "Runtime/Kinovel/HumanLanes.h"
#include "Runtime/Kinovel/KinovelAllocator.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/ValueArray.h"

namespace kinovel
{
AvatarInput* CreateAvatarInput(memory::Allocator& allocator) { return memory::New<AvatarInput>(allocator); }

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    // The array is attached after creation but freed with the input, so it must come from this
    // same allocator. Its elements are released as raw memory, with no destructor run.
    if (input != nullptr && input->m_GotoStateInfos != nullptr)
        allocator.Deallocate(input->m_GotoStateInfos);
    memory::Delete(allocator, input);
}

AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator) { return memory::New<AvatarMemory>(allocator); }
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator) { memory::Delete(allocator, memory); }

AvatarFrames* CreateAvatarFrames(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    // The human test comes first because m_Human is dereferenced below.
    if (!avatar.IsHuman() || avatar.m_AvatarSkeleton.IsNull())
        return nullptr;
    auto* frames = memory::New<AvatarFrames>(allocator);
    if (frames == nullptr)
        return nullptr;
    frames->lanes = memory::New<HumanLanes>(allocator);
    if (frames->lanes != nullptr)
        BuildHumanLanes(*avatar.m_Human, *frames->lanes);
    // A null carry is a valid result: the step after the IK then copies node by node.
    frames->carry = CreateAvatarCarry(avatar, allocator);
    return frames;
}

void DestroyAvatarFrames(AvatarFrames* frames, memory::Allocator& allocator)
{
    if (frames == nullptr)
        return;
    memory::Delete(allocator, frames->lanes);
    DestroyAvatarCarry(frames->carry, allocator);
    memory::Delete(allocator, frames);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator, const AvatarFrames* shared)
{
    auto* workspace = memory::New<AvatarWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    if (avatar.IsHuman())
    {
        // A human without an avatar skeleton skips this block and gets only m_HumanPoseWs.
        if (!avatar.m_AvatarSkeleton.IsNull())
        {
            const Skeleton& human = *avatar.m_Human->m_Skeleton;
            workspace->m_BodySkeletonPoseWs = CreateSkeletonPose(human, allocator);
            workspace->m_BodySkeletonPoseWsA = CreateSkeletonPose(human, allocator);
            workspace->m_BodySkeletonPoseWsB = CreateSkeletonPose(human, allocator);
            // Frames built here are also recorded in m_OwnFrames, which is what marks them for
            // release with the workspace. Given frames leave that field null and stay with their
            // owner.
            if (shared == nullptr)
                shared = workspace->m_OwnFrames = CreateAvatarFrames(avatar, allocator);
            if (shared != nullptr)
            {
                workspace->m_HumanLanes = shared->lanes;
                workspace->m_Carry = shared->carry;
            }
        }
        workspace->m_HumanPoseWs = memory::New<HumanPose>(allocator);
    }
    else if (avatar.m_RootMotionBoneIndex != -1 && !avatar.m_RootMotionSkeleton.IsNull())
    {
        workspace->m_RootMotionSkeletonPoseWsA = CreateSkeletonPose(*avatar.m_RootMotionSkeleton, allocator);
        workspace->m_RootMotionSkeletonPoseWsB = CreateSkeletonPose(*avatar.m_RootMotionSkeleton, allocator);
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // At least two of these five are null for any avatar, since the body poses and the root-motion
    // poses exclude each other.
    for (SkeletonPose* pose : {workspace->m_BodySkeletonPoseWs, workspace->m_BodySkeletonPoseWsA, workspace->m_BodySkeletonPoseWsB,
                               workspace->m_RootMotionSkeletonPoseWsA, workspace->m_RootMotionSkeletonPoseWsB})
        DestroySkeletonPose(pose, allocator);
    memory::Delete(allocator, workspace->m_HumanPoseWs);
    // Null when the frames were shared, and DestroyAvatarFrames then returns at once.
    // m_ControllerWorkspace is not released here.
    DestroyAvatarFrames(workspace->m_OwnFrames, allocator);
    memory::Delete(allocator, workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hierarchyForm, memory::Allocator& allocator)
{
    auto* output = memory::New<AvatarOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    const bool human = avatar.IsHuman();
    // A generic avatar with 40 nodes gets a pose only when hierarchyForm is false; a human with
    // the same skeleton gets one either way.
    if (!avatar.m_AvatarSkeleton.IsNull() && avatar.m_AvatarSkeleton->NodeCount() > 0 && (!hierarchyForm || human))
        output->m_SkeletonPoseOutput = CreateSkeletonPose(*avatar.m_AvatarSkeleton, allocator);
    if (AvatarHasMotion(avatar))
        output->m_MotionOutput = memory::New<MotionOutput>(allocator);
    if (human)
    {
        output->m_HumanPoseBaseOutput = memory::New<HumanPose>(allocator);
        output->m_HumanPoseOutput = memory::New<HumanPose>(allocator);
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // The values are attached after creation, yet the output owns them from then on, so they must
    // come from this allocator too.
    DestroyValueArray(output->m_DynamicValuesOutput, allocator);
    DestroySkeletonPose(output->m_SkeletonPoseOutput, allocator);
    memory::Delete(allocator, output->m_MotionOutput);
    memory::Delete(allocator, output->m_HumanPoseBaseOutput);
    memory::Delete(allocator, output->m_HumanPoseOutput);
    memory::Delete(allocator, output);
}
} // namespace kinovel
