#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Kinovel/KinovelMath.h"
#include "Runtime/Kinovel/OffsetPtr.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeGenerateTransfer;

namespace kinovel
{
namespace memory
{
class Allocator;
}

struct SkeletonNode
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;
};

struct Limit
{
    float4 m_Min;
    float4 m_Max;
};

struct Axes
{
    float4 m_PreQ{0, 0, 0, 1};
    float4 m_PostQ{0, 0, 0, 1};
    float4 m_Sgn{1, 1, 1, 1};
    // Limits of the wrong sign map values to angles one to one.
    Limit m_Limit{{1, 1, 1, 1}, {-1, -1, -1, -1}};
    float m_Length = 1;
    uint32_t m_Type = 3;
};

// Nodes in parent-before-child order; node 0 is the root. The stream stores the node and id arrays
// with a count each: they are kept apart here and must agree (checked when the avatar is read).
struct Skeleton
{
    BlobArray<SkeletonNode> m_Node;
    BlobArray<uint32_t> m_ID;
    BlobArray<Axes> m_AxesArray;

    uint32_t NodeCount() const { return m_Node.count; }
};

struct SkeletonPose
{
    BlobArray<xform> m_X;
};

struct Hand
{
    static constexpr int kBoneCount = 15;
    int32_t m_HandBoneIndex[kBoneCount];
    Hand();
};

struct Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0;
    uint32_t m_ID = 0;
};

struct HumanCollider
{
    xform m_X;
    uint32_t m_Type = 0;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0;
    float m_MaxLimitX = 0;
    float m_MaxLimitY = 0;
    float m_MaxLimitZ = 0;
};

struct Human
{
    static constexpr int kBoneCount = 24;

    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    BlobArray<Handle> m_Handles;
    BlobArray<HumanCollider> m_ColliderArray;
    int32_t m_HumanBoneIndex[kBoneCount];
    float m_HumanBoneMass[kBoneCount];
    int32_t m_ColliderIndex[kBoneCount];
    float m_Scale = 1;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;

    Human();
};

struct AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    BlobArray<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    BlobArray<int32_t> m_HumanSkeletonIndexArray;
    BlobArray<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    BlobArray<int32_t> m_RootMotionSkeletonIndexArray;

    bool IsHuman() const { return !m_Human.IsNull() && !m_Human->m_Skeleton.IsNull() && m_Human->m_Skeleton->NodeCount() > 0; }
};

// The field "m_Avatar" through each stream. Reading fills the constant in place, every array and missing
// record from the allocator; writing gives missing records defaults from it first.
void TransferAvatarConstant(BinaryReadTransfer& transfer, AvatarConstant& avatar, memory::Allocator& allocator);
void TransferAvatarConstant(BinaryWriteTransfer& transfer, AvatarConstant& avatar, memory::Allocator& allocator);
void TransferAvatarConstant(TypeTreeGenerateTransfer& transfer, AvatarConstant& avatar, memory::Allocator& allocator);

// Rebuilds the human-to-avatar skeleton index array from the node ids when its count is not the human
// skeleton's node count.
void AvatarCheckConsistency(AvatarConstant& avatar, memory::Allocator& allocator);

// True when every count and index the evaluation follows lies inside its arrays; else false with the
// first fault described.
bool ValidateAvatarConstant(const AvatarConstant& avatar, std::string& error);
bool ValidateSkeleton(const Skeleton& skeleton, std::string& error);
} // namespace kinovel
