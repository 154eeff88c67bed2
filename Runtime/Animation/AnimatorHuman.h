#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Kinovel/AvatarPoseSteps.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"

class Transform;

// The avatar side of an animator's runtime set for an avatar with root motion: the avatar records its
// evaluation fills and, for a human avatar, the steps that carry the human pose into the avatar skeleton
// and the transforms of the human's nodes that pose goes to.
struct AnimatorAvatarRecords
{
    kinovel::AvatarInput* input = nullptr;
    kinovel::AvatarMemory* memory = nullptr;
    kinovel::AvatarWorkspace* workspace = nullptr;
    kinovel::AvatarOutput* output = nullptr;
    std::vector<std::pair<Transform*, uint32_t>> targets; // human nodes of the avatar skeleton with a transform

    // Null when the avatar has no root motion (neither human nor a root-motion bone) or a record could not
    // be made. frames: the avatar's, or null for the workspace to build its own. paths: every transform below
    // the root by the hash of its path (the avatar nodes' ids).
    static AnimatorAvatarRecords* Create(const kinovel::AvatarConstant& avatar, const kinovel::AvatarFrames* frames, bool hierarchyForm,
                                        const std::vector<std::pair<uint32_t, Transform*>>& paths,
                                        kinovel::memory::Allocator& allocator);
    static void Destroy(AnimatorAvatarRecords* records, kinovel::memory::Allocator& allocator);

    kinovel::AvatarEvaluation Evaluation(const kinovel::AvatarConstant& avatar) const
    {
        return {&avatar, input, output, memory, workspace};
    }
    // This animator's part in the human steps below.
    kinovel::AvatarStepEntry Steps(const kinovel::AvatarConstant& avatar, const kinovel::ControllerConstant& controller) const
    {
        return {&avatar, input, output, memory, workspace, &controller};
    }
    // The human poses onto the human skeletons with each avatar root where memory->m_AvatarX puts it; the
    // goals then stand in the world. Several animators at once, so their chains of products overlap;
    // each gets what it would get alone.
    static void RetargetMany(const kinovel::AvatarStepEntry* entries, uint32_t count);
    // The IK goals and look-at (spent by it), then the carry into the avatar skeleton pose, the same way.
    static void SolveIKMany(const kinovel::AvatarStepEntry* entries, uint32_t count);
    // The human nodes' local transforms from the avatar skeleton pose.
    void WriteTransforms() const;
    // Script goals: the look-at target (world space) and its weights (clamp, body, head, eyes), kept
    // until the next IK step spends them.
    void SetLookAt(const kinovel::float4& position, const kinovel::float4& weights);
    void SetLookAtPosition(const kinovel::float4& position);
    void SetLookAtWeight(const kinovel::float4& weights);
    // A limb's goal (0 left foot, 1 right foot, 2 left hand, 3 right hand) for the next IK step.
    kinovel::HumanGoal& Goal(int32_t goal) const;
};
