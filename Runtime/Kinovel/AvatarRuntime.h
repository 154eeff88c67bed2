#pragma once

#include <cstdint>

#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/ClipMuscleConstant.h"

// The avatar side of an animator's runtime records: the input of an update, the memory kept between
// updates, the scratch of one evaluation and its output, and the root-motion record every clip, blend
// input and layer produces. All come from and return to the caller's allocator.
namespace kinovel
{
struct AvatarCarry;
struct AvatarFrames;
struct ControllerMemory;
struct ControllerWorkspace;
struct GotoStateInfo;
struct HumanLanes;
struct ValueArray;

// The root motion of one clip, blend input, layer or animator.
struct alignas(16) MotionOutput
{
    xform m_DX; // the motion of this update
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    xform m_TargetX;
    float m_GravityWeight = 0;
};

struct AvatarInput
{
    GotoStateInfo* m_GotoStateInfos = nullptr; // one a layer, attached by the controller side
    float m_DeltaTime = 0;
    int32_t m_TargetIndex = -1; // the match target's goal, clamped to 0-5 when clips read it
    float m_TargetTime = 1;
    float m_FeetPivotActive = 1;
    bool m_StabilizeFeet = false;
    bool m_ForceStateTime = false;
    float m_StateTime = 0;
    // The layers above the first move the body as well: the first output pose copies the second.
    bool m_LayersAffectMassCenter = false;
};

struct alignas(16) AvatarMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    xform m_AvatarX; // the animator's root placement
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

struct alignas(16) AvatarWorkspace
{
    // Human skeleton poses: local, global and scratch.
    SkeletonPose* m_BodySkeletonPoseWs = nullptr;
    SkeletonPose* m_BodySkeletonPoseWsA = nullptr;
    SkeletonPose* m_BodySkeletonPoseWsB = nullptr;
    SkeletonPose* m_RootMotionSkeletonPoseWsA = nullptr;
    SkeletonPose* m_RootMotionSkeletonPoseWsB = nullptr;
    HumanPose* m_HumanPoseWs = nullptr;
    const HumanLanes* m_HumanLanes = nullptr; // the human's frames for the muscle and twist passes
    const AvatarCarry* m_Carry = nullptr;     // where the avatar pose's nodes come from after the IK
    AvatarFrames* m_OwnFrames = nullptr;      // built for this workspace when the avatar's were not given
    ControllerWorkspace* m_ControllerWorkspace = nullptr; // attached by the controller side
    xform m_BodyX; // the body placement of this evaluation
    float4 m_FeetMeasure; // largest left and right foot movement in x and z
    bool m_IKOnFeet = false;
};

struct AvatarOutput
{
    ValueArray* m_DynamicValuesOutput = nullptr; // owned once attached
    SkeletonPose* m_SkeletonPoseOutput = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    HumanPose* m_HumanPoseBaseOutput = nullptr; // the layers that move the body
    HumanPose* m_HumanPoseOutput = nullptr;     // every layer
};

// Whether the avatar's records carry motion: a human or a root-motion bone.
inline bool AvatarHasMotion(const AvatarConstant& avatar) { return avatar.IsHuman() || avatar.m_RootMotionBoneIndex != -1; }

AvatarInput* CreateAvatarInput(memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
// What the human steps read of the avatar constant alone, worked out once per avatar and read by the
// workspaces of all its animators; nothing writes it after building. Null when the avatar is not human
// or has no skeleton.
struct AvatarFrames
{
    HumanLanes* lanes = nullptr;
    AvatarCarry* carry = nullptr;
};
AvatarFrames* CreateAvatarFrames(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarFrames(AvatarFrames* frames, memory::Allocator& allocator);

// shared: the avatar's frames, kept at least as long as the workspace; without them it builds its own.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator,
                                       const AvatarFrames* shared = nullptr);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
// The skeleton pose is left out when the animator binds its hierarchy and the avatar is not human.
AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hierarchyForm, memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);
} // namespace kinovel
