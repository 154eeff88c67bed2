#pragma once

#include <cstdint>

#include "Runtime/Kinovel/AvatarRuntime.h"

// The animator's later steps for a human avatar, after the controller produced its human poses: retarget
// onto the human skeleton (and steady the feet), the IK pass, then twist and the carry into the avatar
// skeleton pose. Each returns at once for an avatar that is not human.
namespace kinovel
{
struct ControllerConstant;
struct ValueArray;

void AvatarRetargetStep(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                        AvatarWorkspace& workspace, const ControllerConstant* controller);
// Keeps the feet goals in memory and clears the goal and look-at weights, so a script's goals last one update.
void AvatarIKStep(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                  const ControllerConstant* controller);
void AvatarAfterIKStep(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace);
// The three steps over several animators at once, each animator with the bits of its own call: the
// animators' dependent chains of products run side by side. Entries share no input, output, memory or
// workspace.
struct AvatarStepEntry
{
    const AvatarConstant* avatar;
    const AvatarInput* input;
    AvatarOutput* output;
    AvatarMemory* memory;
    AvatarWorkspace* workspace;
    const ControllerConstant* controller;
};
void AvatarRetargetSteps(const AvatarStepEntry* entries, uint32_t count);
void AvatarIKSteps(const AvatarStepEntry* entries, uint32_t count);
void AvatarAfterIKSteps(const AvatarStepEntry* entries, uint32_t count);
// Where the step after the IK takes the avatar pose's nodes from, worked out once per avatar: the
// avatar nodes that take their rest xform (those no human node lands on, and the human root's node and
// its ancestors, which the step reads before the human nodes land), and the runs of human nodes that
// land on consecutive avatar nodes, in the human's node order.
struct AvatarCarryRun
{
    uint32_t from, to, count;
};
struct AvatarCarry
{
    const AvatarConstant* avatar = nullptr;
    uint32_t nodeCount = 0; // the avatar pose's
    BlobArray<uint32_t> restNodes;
    BlobArray<AvatarCarryRun> runs;
};
// Null when the avatar is not human, has no skeleton or rest pose, or maps a human node off its skeleton
// (the step then copies node by node).
AvatarCarry* CreateAvatarCarry(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarCarry(AvatarCarry* carry, memory::Allocator& allocator);
// Pulls one foot goal (0 left, 1 right) of the placed pose back toward where the foot was kept while it
// stays planted.
void AvatarStabilizeFoot(int32_t foot, const AvatarConstant& avatar, const AvatarInput& input, const AvatarMemory& memory,
                         const AvatarWorkspace& workspace, AvatarOutput& output);

// Three value indices a node (position, rotation, scale), -1 where the node's part is not animated.
// Nodes from first on take their bound values, else the default pose's; nodes the reverse index array
// maps (the human skeleton's) are left alone.
void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const int32_t* bindings, SkeletonPose& pose, const int32_t* reverseIndex, uint32_t firstNode);
void ValuesFromSkeletonPose(const Skeleton& skeleton, const SkeletonPose& pose, const int32_t* bindings, ValueArray& values);
} // namespace kinovel
