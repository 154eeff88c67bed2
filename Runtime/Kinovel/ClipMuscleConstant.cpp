/*
 * Describes the serialized layout of a muscle clip once and runs that description for reading,
 * writing and type tree generation. The walk functions are templates over a walker that wraps the
 * transfer, and the three TransferMuscleClip overloads differ only in the transfer they pass. The
 * order of the calls is the order of the fields in the data, so moving, adding or dropping one
 * changes the format for all three at once.
 */
#include "Runtime/Kinovel/ClipMuscleConstant.h"

#include "Runtime/Kinovel/BlobTransfer.h"

namespace kinovel
{
// Marks each channel as having no curve. A default of 0 would name the clip's first curve instead.
ClipMuscleConstant::ClipMuscleConstant()
{
    for (int32_t& index : m_IndexArray)
        index = -1;
}

namespace
{
// Walks only the fields; the caller opens the node around them, since the goal's name comes from
// its array.
template<class W>
void WalkHumanGoal(W& w, HumanGoal& goal)
{
    w.Xform(goal.m_X, "m_X");
    w.Value(goal.m_WeightT, "m_WeightT");
    w.Value(goal.m_WeightR, "m_WeightR");
}

// The name is a parameter because the left and right hands share this layout.
template<class W>
void WalkHandPose(W& w, HandPose& hand, const char* name)
{
    w.Node(name, "HandPose", &hand, [&] {
        w.Xform(hand.m_GrabX, "m_GrabX");
        w.StaticArray(hand.m_DoFArray, "m_DoFArray", 4, [&](float& v, const char* n) { w.Value(v, n); });
        w.Value(hand.m_Override, "m_Override");
        w.Value(hand.m_CloseOpen, "m_CloseOpen");
        w.Value(hand.m_InOut, "m_InOut");
        w.Value(hand.m_Grab, "m_Grab");
    });
}

template<class W>
void WalkHumanPose(W& w, HumanPose& pose)
{
    w.Node("m_DeltaPose", "HumanPose", &pose, [&] {
        w.Xform(pose.m_RootX, "m_RootX");
        w.Float4(pose.m_LookAtPosition, "m_LookAtPosition");
        w.Float4(pose.m_LookAtWeight, "m_LookAtWeight");
        // Each element opens a node of its own, inside which the goal's fields are walked.
        w.StaticArray(pose.m_GoalArray, "m_GoalArray", 56, [&](HumanGoal& goal, const char* n) {
            w.Node(n, "HumanGoal", &goal, [&] { WalkHumanGoal(w, goal); });
        });
        WalkHandPose(w, pose.m_LeftHandPose, "m_LeftHandPose");
        WalkHandPose(w, pose.m_RightHandPose, "m_RightHandPose");
        w.StaticArray(pose.m_DoFArray, "m_DoFArray", 4, [&](float& v, const char* n) { w.Value(v, n); });
    });
}

template<class W>
void WalkClip(W& w, Clip& clip)
{
    // Shared by the dense samples and the constant values, which are both plain arrays of floats.
    auto floatElement = [&](float& v, const char* n) { w.Value(v, n); };
    w.Node("m_StreamedClip", "StreamedClip", &clip.m_StreamedClip, [&] {
        // The stream goes through as plain 32-bit words even though many of them hold float bits.
        // The evaluation turns those back into floats as it reads.
        w.Blob(clip.m_StreamedClip.data, "data", 4, [&](uint32_t& v, const char* n) { w.Value(v, n); });
        w.Value(clip.m_StreamedClip.curveCount, "curveCount");
    });
    w.Node("m_DenseClip", "DenseClip", &clip.m_DenseClip, [&] {
        DenseClip& dense = clip.m_DenseClip;
        w.Value(dense.m_FrameCount, "m_FrameCount");
        w.Value(dense.m_CurveCount, "m_CurveCount");
        w.Value(dense.m_SampleRate, "m_SampleRate");
        w.Value(dense.m_BeginTime, "m_BeginTime");
        w.Blob(dense.m_SampleArray, "m_SampleArray", 4, floatElement);
    });
    w.Node("m_ConstantClip", "ConstantClip", &clip.m_ConstantClip,
           [&] { w.Blob(clip.m_ConstantClip.data, "data", 4, floatElement); });
    // The binding table is reached through a reference, so its contents are walked in a callback
    // that gets the ValueArrayConstant itself.
    w.Referenced(clip.m_Binding, "m_Binding", "ValueArrayConstant", [&](ValueArrayConstant& values) {
        w.Blob(values.m_ValueArray, "m_ValueArray", 16, [&](ValueConstant& v, const char* n) {
            w.Node(n, "ValueConstant", &v, [&] {
                w.Value(v.m_ID, "m_ID");
                w.Value(v.m_TypeID, "m_TypeID");
                w.Value(v.m_Type, "m_Type");
                w.Value(v.m_Index, "m_Index");
            });
        });
    });
}

// The walk takes the clip by non-const reference even for writing, because the same code must also
// be able to fill it when reading.
template<class TransferFunction>
void WalkMuscleClip(TransferFunction& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator)
{
    BlobWalker<TransferFunction> w(transfer, allocator);
    // Everything below lies inside this one root node, down to the closing alignment.
    w.Node("m_MuscleClip", "ClipMuscleConstant", &clip, [&] {
        // Decided at compile time, so the other transfers need no SetVersion of their own. The
        // version is set before the first field is walked.
        if constexpr (TransferFunction::kIsTypeTreeTransfer)
            transfer.SetVersion(2);
        WalkHumanPose(w, clip.m_DeltaPose);
        w.Xform(clip.m_StartX, "m_StartX");
        w.Xform(clip.m_LeftFootStartX, "m_LeftFootStartX");
        w.Xform(clip.m_RightFootStartX, "m_RightFootStartX");
        w.Xform(clip.m_MotionStartX, "m_MotionStartX");
        w.Xform(clip.m_MotionStopX, "m_MotionStopX");
        w.Float4(clip.m_AverageSpeed, "m_AverageSpeed");
        // The curves record is reached by reference but walked here, between the average speed and
        // the start time.
        w.Referenced(clip.m_Clip, "m_Clip", "Clip", [&](Clip& c) { WalkClip(w, c); });
        w.Value(clip.m_StartTime, "m_StartTime");
        w.Value(clip.m_StopTime, "m_StopTime");
        w.Value(clip.m_OrientationOffsetY, "m_OrientationOffsetY");
        w.Value(clip.m_Level, "m_Level");
        w.Value(clip.m_CycleOffset, "m_CycleOffset");
        w.Value(clip.m_AverageAngularSpeed, "m_AverageAngularSpeed");
        // The constructor's -1 entries are written out like any other value, so a missing channel
        // survives a write and a read.
        w.StaticArray(clip.m_IndexArray, "m_IndexArray", 4, [&](int32_t& v, const char* n) { w.Value(v, n); });
        // A start and stop pair for each element, each pair in a node of its own.
        w.Blob(clip.m_ValueArrayDelta, "m_ValueArrayDelta", 8, [&](ValueDelta& v, const char* n) {
            w.Node(n, "ValueDelta", &v, [&] {
                w.Value(v.m_Start, "m_Start");
                w.Value(v.m_Stop, "m_Stop");
            });
        });
        // The flags follow one another with no alignment between them, so a new flag belongs
        // before the Align call that closes the run.
        w.Value(clip.m_Mirror, "m_Mirror");
        w.Value(clip.m_LoopTime, "m_LoopTime");
        w.Value(clip.m_LoopBlend, "m_LoopBlend");
        w.Value(clip.m_LoopBlendOrientation, "m_LoopBlendOrientation");
        w.Value(clip.m_LoopBlendPositionY, "m_LoopBlendPositionY");
        w.Value(clip.m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        w.Value(clip.m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        w.Value(clip.m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        w.Value(clip.m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        w.Value(clip.m_HeightFromFeet, "m_HeightFromFeet");
        w.Align();
    });
}
} // namespace

// The overloads are plain functions, so callers need only their declarations while the walk
// templates stay private to this file.
void TransferMuscleClip(BinaryReadTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator)
{
    WalkMuscleClip(transfer, clip, allocator);
}
void TransferMuscleClip(BinaryWriteTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator)
{
    WalkMuscleClip(transfer, clip, allocator);
}
// Goes through the same walk as the read and the write, so the generated type tree lists the
// fields in the order in which they are stored.
void TransferMuscleClip(TypeTreeGenerateTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator)
{
    WalkMuscleClip(transfer, clip, allocator);
}
} // namespace kinovel
