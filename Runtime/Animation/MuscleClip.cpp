/*
 * Carries a muscle clip through three kinds of stream: binary read, binary write and type tree
 * generation. A single walk names the fields in stored order, and a walker class adapts each shape
 * of data to the stream at compile time, so the three forms share one layout. Reading takes memory
 * for variable-length arrays and absent records from the caller's allocator; writing and tree
 * generation allocate nothing through it. Changing the order or type of a field in the walk
 * changes the stored format in all three at once.
 */
#include "Runtime/Animation/MuscleClip.h"

#include <new>
#include <type_traits>

#include "Runtime/Animation/KinovelAllocator.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeGenerateTransfer.h"

namespace kinovel
{
// Starts every channel at -1, a value no real index can have. A stored array shorter than this one
// leaves the remaining slots untouched on reading, so they keep the -1 set here.
ClipMuscleConstant::ClipMuscleConstant()
{
    for (int32_t& index : m_IndexArray)
        index = -1;
}

namespace
{
// Walks the muscle clip's fields through one stream: plain fields go straight to it, nodes, fixed
// arrays, blob arrays and referenced records take the stream's own form.
template<class TransferFunction>
class MuscleWalker
{
public:
    // Both flags are compile-time constants, so each stream type compiles only its own branches;
    // neither flag set means a binary write.
    static constexpr bool kTree = TransferFunction::kIsTypeTreeTransfer;
    static constexpr bool kRead = TransferFunction::kIsReading;

    MuscleWalker(TransferFunction& transfer, memory::Allocator& allocator) : m_Transfer(transfer), m_Allocator(allocator) {}

    // Wraps a group of fields in a named node. Only the type tree gets the name and type; binary
    // streams hold just the fields the body passes on, with no marker around them.
    template<class Body>
    void Node(const char* name, const char* type, const void* field, Body&& body)
    {
        if constexpr (kTree)
            m_Transfer.BeginTransfer(name, type, field, 0);
        body();
        if constexpr (kTree)
            m_Transfer.EndTransfer();
    }

    template<class T>
    void Value(T& value, const char* name) { m_Transfer.Transfer(value, name); }

    void Float4(float4& v, const char* name)
    {
        Node(name, "float4", &v, [&] {
            Value(v.x, "x");
            Value(v.y, "y");
            Value(v.z, "z");
            Value(v.w, "w");
        });
    }

    void Xform(xform& v, const char* name)
    {
        Node(name, "xform", &v, [&] {
            Float4(v.t, "t");
            Float4(v.q, "q");
            Float4(v.s, "s");
        });
    }

    // A fixed-length array: the length is stored as its count; a read keeps the first slots of a longer
    // one and leaves the rest of a shorter one as they were.
    template<class T, size_t N, class Element>
    void StaticArray(T (&slots)[N], const char* name, size_t elementBytes, Element&& element)
    {
        Node(name, "staticvector", slots, [&] {
            if constexpr (kTree)
            {
                // The tree needs the element's layout only once, so the first slot stands for all
                // of them.
                int32_t size = int32_t(N);
                m_Transfer.BeginArrayTransfer("Array", "Array", &size, 0);
                element(slots[0], "data");
                m_Transfer.EndArrayTransfer();
            }
            else if constexpr (kRead)
            {
                // With four slots and six stored values, the first four fill the slots and the
                // last two are read into a throwaway. Skipping that read would leave the stream in
                // the middle of the array and shift every later field.
                const size_t count = ReadCount(elementBytes);
                for (size_t i = 0; i < count; ++i)
                {
                    if (i < N)
                        element(slots[i], "data");
                    else
                    {
                        T surplus{};
                        element(surplus, "data");
                    }
                }
            }
            else
            {
                int32_t size = int32_t(N);
                m_Transfer.Transfer(size, "size");
                for (T& slot : slots)
                    element(slot, "data");
            }
        });
    }

    // A count and the elements, the elements read into a block of the allocator.
    template<class T, class Element>
    void Blob(BlobArray<T>& array, const char* name, size_t elementBytes, Element&& element)
    {
        Node(name, "vector", &array, [&] {
            if constexpr (kTree)
            {
                int32_t size = 0;
                // A tree describes the element type, not the contents, so a default element is
                // walked even when the array is empty.
                T sample{};
                m_Transfer.BeginArrayTransfer("Array", "Array", &size, 0);
                element(sample, "data");
                m_Transfer.EndArrayTransfer();
            }
            else if constexpr (kRead)
            {
                const size_t count = ReadCount(elementBytes);
                // An empty array takes no memory and ends with a null pointer and a count of 0.
                T* elements = count == 0 ? nullptr
                                         : static_cast<T*>(m_Allocator.Allocate(count * sizeof(T), alignof(T)));
                // If the allocation fails the array is left empty, but the loop below still runs
                // over the stored count, so the stream ends up at the next field.
                array.count = elements != nullptr ? uint32_t(count) : 0;
                array.data.Set(elements);
                for (size_t i = 0; i < count; ++i)
                {
                    // The allocator returns raw memory, so each element is constructed in place
                    // before its fields are read into it.
                    if (elements != nullptr)
                        element(*new (elements + i) T(), "data");
                    else
                    {
                        T skipped{};
                        element(skipped, "data");
                    }
                }
            }
            else
            {
                int32_t size = int32_t(array.count);
                m_Transfer.Transfer(size, "size");
                for (T& value : array)
                    element(value, "data");
            }
        });
    }

    // A referenced record, stored as its fields under "data"; a missing one is made on reading and
    // written as a default one.
    template<class T, class Body>
    void Referenced(OffsetPtr<T>& pointer, const char* name, const char* type, Body&& body)
    {
        Node(name, "OffsetPtr", &pointer, [&] {
            // Stands in when there is no record to walk. It has to be declared outside the inner
            // node, since the body works on it through the target pointer.
            T fallback;
            T* target = pointer.Get();
            // An existing record is read in place; only a null pointer leads to an allocation, and
            // the pointer is set only when that succeeds.
            if (target == nullptr && kRead)
            {
                if (void* memory = m_Allocator.Allocate(sizeof(T), alignof(T)))
                {
                    target = new (memory) T();
                    pointer.Set(target);
                }
            }
            // Reached with null when writing or describing a missing record, or when the
            // allocation failed. The default record keeps the layout identical, and the caller's
            // pointer stays null.
            if (target == nullptr)
                target = &fallback;
            Node("data", type, target, [&] { body(*target); });
        });
    }

    void Align() { m_Transfer.Align(); }

private:
    // Reads an array's length and tests it before anything is allocated. elementBytes is the
    // stored size of one element, so a count of 1000 with 4-byte elements needs 4000 bytes left in
    // the stream. A zero or negative count, or one the stream cannot hold, gives 0, and the caller
    // then reads no elements.
    size_t ReadCount(size_t elementBytes)
    {
        int32_t count = 0;
        m_Transfer.Transfer(count, "size");
        if constexpr (kRead)
        {
            if (count <= 0 || !m_Transfer.GetCachedReader().CheckAvailable(size_t(count) * elementBytes))
                return 0;
        }
        return size_t(count);
    }

    TransferFunction& m_Transfer;
    memory::Allocator& m_Allocator;
};

// Twelve floats of transform and two weights make 14 values of 4 bytes, the 56 passed as element
// size for the goal array. A field added here must be counted there too.
template<class W>
void WalkHumanGoal(W& w, HumanGoal& goal)
{
    w.Xform(goal.m_X, "m_X");
    w.Value(goal.m_WeightT, "m_WeightT");
    w.Value(goal.m_WeightR, "m_WeightR");
}

// The name is a parameter because both hands share this layout and differ only in their node name.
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

// The order of the calls is the stored order, with the left hand before the right.
template<class W>
void WalkHumanPose(W& w, HumanPose& pose)
{
    w.Node("m_DeltaPose", "HumanPose", &pose, [&] {
        w.Xform(pose.m_RootX, "m_RootX");
        w.Float4(pose.m_LookAtPosition, "m_LookAtPosition");
        w.Float4(pose.m_LookAtWeight, "m_LookAtWeight");
        w.StaticArray(pose.m_GoalArray, "m_GoalArray", 56, [&](HumanGoal& goal, const char* n) {
            w.Node(n, "HumanGoal", &goal, [&] { WalkHumanGoal(w, goal); });
        });
        WalkHandPose(w, pose.m_LeftHandPose, "m_LeftHandPose");
        WalkHandPose(w, pose.m_RightHandPose, "m_RightHandPose");
        w.StaticArray(pose.m_DoFArray, "m_DoFArray", 4, [&](float& v, const char* n) { w.Value(v, n); });
    });
}

// Walks the three stores of curve data (streamed, dense and constant) and then the optional
// binding record. The sample arrays hold 4-byte elements, which is the size their length check
// uses.
template<class W>
void WalkClip(W& w, Clip& clip)
{
    auto floatElement = [&](float& v, const char* n) { w.Value(v, n); };
    w.Node("m_StreamedClip", "StreamedClip", &clip.m_StreamedClip, [&] {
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
    w.Referenced(clip.m_Binding, "m_Binding", "ValueArrayConstant", [&](ValueArrayConstant& values) {
        // Four fields of 4 bytes each give the 16 bytes per element.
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

// The one definition of the stored layout. It is a template over the stream, so a field added here
// reaches reading, writing and the type tree together and they cannot drift apart.
template<class TransferFunction>
void WalkMuscleClip(TransferFunction& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator)
{
    MuscleWalker<TransferFunction> w(transfer, allocator);
    w.Node("m_MuscleClip", "ClipMuscleConstant", &clip, [&] {
        // The version belongs to the type description, so only the tree records it; the binary
        // streams carry no version number at this point.
        if constexpr (TransferFunction::kIsTypeTreeTransfer)
            transfer.SetVersion(2);
        WalkHumanPose(w, clip.m_DeltaPose);
        w.Xform(clip.m_StartX, "m_StartX");
        w.Xform(clip.m_LeftFootStartX, "m_LeftFootStartX");
        w.Xform(clip.m_RightFootStartX, "m_RightFootStartX");
        w.Xform(clip.m_MotionStartX, "m_MotionStartX");
        w.Xform(clip.m_MotionStopX, "m_MotionStopX");
        w.Float4(clip.m_AverageSpeed, "m_AverageSpeed");
        // The nested arrays of this record are read through the same allocator as the record
        // itself, so they share its lifetime rules.
        w.Referenced(clip.m_Clip, "m_Clip", "Clip", [&](Clip& c) { WalkClip(w, c); });
        w.Value(clip.m_StartTime, "m_StartTime");
        w.Value(clip.m_StopTime, "m_StopTime");
        w.Value(clip.m_OrientationOffsetY, "m_OrientationOffsetY");
        w.Value(clip.m_Level, "m_Level");
        w.Value(clip.m_CycleOffset, "m_CycleOffset");
        w.Value(clip.m_AverageAngularSpeed, "m_AverageAngularSpeed");
        // Slots the stream does not supply keep the -1 from the constructor.
        w.StaticArray(clip.m_IndexArray, "m_IndexArray", 4, [&](int32_t& v, const char* n) { w.Value(v, n); });
        // A start and a stop value of 4 bytes each make up the 8 bytes per element.
        w.Blob(clip.m_ValueArrayDelta, "m_ValueArrayDelta", 8, [&](ValueDelta& v, const char* n) {
            w.Node(n, "ValueDelta", &v, [&] {
                w.Value(v.m_Start, "m_Start");
                w.Value(v.m_Stop, "m_Stop");
            });
        });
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
        // Pads the stream after the run of flags. It must stay the last step and run in every
        // stream, or whatever follows the clip would be read from the wrong position.
        w.Align();
    });
}
} // namespace

// Arrays and records made during the read live in this allocator's memory, so that memory must
// stay valid for as long as the clip is used.
void TransferMuscleClip(BinaryReadTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator)
{
    WalkMuscleClip(transfer, clip, allocator);
}
// The clip is not const because the walk is shared with reading; here its fields are only passed
// to the stream.
void TransferMuscleClip(BinaryWriteTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator)
{
    WalkMuscleClip(transfer, clip, allocator);
}
// Describes the layout, not the contents: arrays contribute one sample element, and a missing
// record is described from a default one.
void TransferMuscleClip(TypeTreeGenerateTransfer& transfer, ClipMuscleConstant& clip, memory::Allocator& allocator)
{
    WalkMuscleClip(transfer, clip, allocator);
}
} // namespace kinovel
