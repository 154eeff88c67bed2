#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Animation/OffsetPtr.h"
#include "Runtime/ObjectModel/PPtr.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeGenerateTransfer;

namespace kinovel
{
namespace memory
{
class Allocator;
}

struct float4
{
    float x = 0, y = 0, z = 0, w = 0;
};

// Translation, rotation (x, y, z, w) and scale, four floats each.
struct xform
{
    float4 t;
    float4 q{0, 0, 0, 1};
    float4 s{1, 1, 1, 1};
};

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0;
    float m_WeightR = 0;
};

struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[20] = {};
    float m_Override = 0;
    float m_CloseOpen = 0;
    float m_InOut = 0;
    float m_Grab = 0;
};

struct HumanPose
{
    xform m_RootX;
    float4 m_LookAtPosition;
    float4 m_LookAtWeight;
    HumanGoal m_GoalArray[4];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[52] = {};
};

// One value of a value array: its id (CRC-32 of its name or path), kind and index within that kind.
struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = 10;
    uint32_t m_Index = 0;
};

struct ValueArrayConstant
{
    BlobArray<ValueConstant> m_ValueArray;
};

struct StreamedClip
{
    BlobArray<uint32_t> data;
    uint32_t curveCount = 0;
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0;
    float m_BeginTime = 0;
    BlobArray<float> m_SampleArray;
};

struct ConstantClip
{
    BlobArray<float> data;
};

// The sampled curves: streamed curves first, then dense, then constant ones.
struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;
};

struct ValueDelta
{
    float m_Start = 0;
    float m_Stop = 0;
};

// The compiled clip the animator samples: one position-independent block from the clip's allocator.
struct ClipMuscleConstant
{
    static constexpr int kIndexCount = 134;

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    float4 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0;
    float m_StopTime = 1;
    float m_OrientationOffsetY = 0;
    float m_Level = 0;
    float m_CycleOffset = 0;
    float m_AverageAngularSpeed = 0;
    int32_t m_IndexArray[kIndexCount];
    BlobArray<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant();
};

// What one curve of a muscle clip animates (20 bytes in a file).
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};

struct AnimationClipBindingConstant
{
    DynamicArray<GenericBinding> genericBindings{kMemDynamicArray};
    DynamicArray<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

// The muscle clip's field "m_MuscleClip" through each stream. Reading fills the constant in place and
// takes every array and missing referenced record from the allocator; the other streams ignore it.
void TransferMuscleClip(BinaryReadTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator);
void TransferMuscleClip(BinaryWriteTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator);
void TransferMuscleClip(TypeTreeGenerateTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator);
} // namespace kinovel
