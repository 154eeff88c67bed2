#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Kinovel/OffsetPtr.h"
#include "Runtime/Kinovel/ValueArray.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeGenerateTransfer;

namespace kinovel
{
namespace memory
{
class Allocator;
}

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0;
};

struct SkeletonMask
{
    BlobArray<SkeletonMaskElement> m_Data;
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
};

struct ConditionConstant
{
    uint32_t m_ConditionMode = 1;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0;
    float m_ExitTime = 0;
};

struct TransitionConstant
{
    BlobArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_Atomic = true;
    bool m_CanTransitionToSelf = false;
};

struct LeafInfoConstant
{
    BlobArray<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;
};

struct Vector2f
{
    float x = 0, y = 0;
};

struct Blend1dDataConstant
{
    BlobArray<float> m_ChildThresholdArray;
};

struct MotionNeighborList
{
    BlobArray<uint32_t> m_NeighborArray;
};

struct Blend2dDataConstant
{
    BlobArray<Vector2f> m_ChildPositionArray;
    BlobArray<float> m_ChildMagnitudeArray;
    BlobArray<Vector2f> m_ChildPairVectorArray;
    BlobArray<float> m_ChildPairAvgMagInvArray;
    BlobArray<MotionNeighborList> m_ChildNeighborListArray;
};

enum BlendTreeType : uint32_t
{
    kSimple1D = 0,
    kSimpleDirectional2D = 1,
    kFreeformDirectional2D = 2,
    kFreeformCartesian2D = 3,
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kSimple1D;
    uint32_t m_BlendEventID = kNoIndex;
    uint32_t m_BlendEventYID = kNoIndex;
    BlobArray<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    uint32_t m_ClipID = kNoIndex;
    uint32_t m_ClipIndex = kNoIndex;
    float m_Duration = 0;
    float m_CycleOffset = 0;
    bool m_Mirror = false;

    bool IsLeaf() const { return m_ClipID != kNoIndex; }
};

struct BlendTreeConstant
{
    BlobArray<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
};

// One state. The stream gives its two per-motion-set arrays a count each; both are kept, and a state
// whose counts differ from its machine's motion set count is refused when the controller is read.
struct StateConstant
{
    BlobArray<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    BlobArray<int32_t> m_BlendTreeConstantIndexArray;
    BlobArray<LeafInfoConstant> m_LeafInfoArray;
    BlobArray<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_TagID = 0;
    float m_Speed = 1;
    float m_CycleOffset = 0;
    bool m_IKOnFeet = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    // The state's tree for the motion set, or null.
    const BlendTreeConstant* GetBlendTree(uint32_t motionSet) const
    {
        if (motionSet >= m_BlendTreeConstantIndexArray.count)
            return nullptr;
        const int32_t index = m_BlendTreeConstantIndexArray[motionSet];
        return index < 0 || uint32_t(index) >= m_BlendTreeConstantArray.count ? nullptr : m_BlendTreeConstantArray[uint32_t(index)].Get();
    }
};

struct StateMachineConstant
{
    BlobArray<OffsetPtr<StateConstant>> m_StateConstantArray;
    BlobArray<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
};

struct ControllerConstant
{
    BlobArray<OffsetPtr<LayerConstant>> m_LayerArray;
    BlobArray<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
};

// The field "m_Controller" through each stream. Reading fills the constant in place, every array and
// missing record from the allocator; writing stores defaults for missing records.
void TransferControllerConstant(BinaryReadTransfer& transfer, ControllerConstant& controller, memory::Allocator& allocator);
void TransferControllerConstant(BinaryWriteTransfer& transfer, ControllerConstant& controller, memory::Allocator& allocator);
void TransferControllerConstant(TypeTreeGenerateTransfer& transfer, ControllerConstant& controller, memory::Allocator& allocator);

// True when every count and index the evaluation follows lies inside its arrays (states, destinations,
// default states, blend trees and their children, parameters and their value slots); else false with
// the first fault described. The evaluation checks none of them again.
bool ValidateControllerConstant(const ControllerConstant& controller, std::string& error);

// The largest number of leaves the tree plays at once.
uint32_t GetMaxLeafCount(const BlendTreeConstant& tree);
// The largest node count of any tree of the machine's states.
uint32_t GetMaxNodeCount(const StateMachineConstant& stateMachine);
// 2 x the largest leaf count of the trees of the machines the layers run, at least 2.
uint32_t GetLargestBlendedLeafCount(const ControllerConstant& controller);
// The flat leaf numbering's size: the largest index offset + leaf count of any state.
uint32_t GetLeafCount(const ControllerConstant& controller);
} // namespace kinovel
