#pragma once

#include <cstdint>

#include "Runtime/Kinovel/KinovelMath.h"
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

// The muscle clip's field "m_MuscleClip" through each stream. Reading fills the constant in place and
// takes every array and missing referenced record from the allocator; the other streams ignore it.
void TransferMuscleClip(BinaryReadTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator);
void TransferMuscleClip(BinaryWriteTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator);
void TransferMuscleClip(TypeTreeGenerateTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator);
} // namespace kinovel
