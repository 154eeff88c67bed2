/*
 * Builds small controller, avatar and clip records in code, and passes controllers and avatars
 * through the binary stream and back. The record builders work through a Builder over the caller's
 * allocator and return plain pointers that outlive it, so the allocator has to live as long as the
 * records are used. Parts refer to each other by index or name hash, which makes the order of the
 * lists below part of the data. Writing and reading each have one template that owns the stream
 * handling, and the public functions supply the transfer call for their record type.
 */
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

#include <string>

#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace kinovel::fixtures
{
// The same hashes key the parameter table, the blend trees and the transition conditions below; a
// hash missing from the table would leave its user without a parameter.
const uint32_t kSpeedID = Crc32("Speed"), kDirectionID = Crc32("Direction"), kGoID = Crc32("Go"), kJumpID = Crc32("Jump"),
               kCountID = Crc32("Count");

ControllerConstant* BuildTestController(memory::Allocator& allocator)
{
    Builder b{allocator};
    auto* controller = b.New<ControllerConstant>();
    // The last number is the slot within the parameter's storage: Speed and Direction are floats 0
    // and 1, Count is int 0. Go and Jump take slots 0 and 1 together, since a trigger is stored
    // among the bools.
    ValueArrayConstant* parameters = b.Parameters({{kSpeedID, 0, kFloatType, 0},
                                                   {kDirectionID, 0, kFloatType, 1},
                                                   {kGoID, 0, kTriggerType, 0},
                                                   {kJumpID, 0, kBoolType, 1},
                                                   {kCountID, 0, kIntType, 0}});
    controller->m_Values.Set(parameters);
    // The defaults are laid out from the table, so the table has to be complete first.
    controller->m_DefaultValues.Set(b.Defaults(*parameters));

    // A blend node names its children by their place in this list, so 1 and 2 are the two leaves.
    // The last number of a leaf counts on across both trees: 0 and 1 here, 2 to 6 in the next.
    BlendTreeConstant* idleTree = b.Tree({b.Blend1D(kSpeedID, {1, 2}, {0, 1}), b.Leaf(100, 0), b.Leaf(101, 1)});
    BlendTreeConstant* moveTree = b.Tree({b.Blend2D(kSimpleDirectional2D, kSpeedID, kDirectionID, {1, 2, 3, 4, 5},
                                                    {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}}),
                                          b.Leaf(200, 2), b.Leaf(201, 3), b.Leaf(202, 4), b.Leaf(203, 5), b.Leaf(204, 6)});
    // The last argument continues that count: Idle's leaves begin at 0, Move's at 2 after Idle's
    // two, and Jump's would begin at 7 after Move's five.
    StateConstant* idle = b.State(Crc32("Idle"), idleTree, 0);
    StateConstant* move = b.State(Crc32("Move"), moveTree, 2);
    StateConstant* jump = b.State(Crc32("Jump"), nullptr, 7);
    idle->m_Loop = move->m_Loop = true;
    // The first argument is the target's place in the state list given to the machine, here 1 for
    // Move. A condition holds mode, parameter, threshold and exit time: mode 3 wants Speed above
    // 0.5, and mode 5 below names no parameter and waits for time 0.9.
    b.Records(idle->m_TransitionConstantArray, {b.Transition(1, 0.25f, {{3, kSpeedID, 0.5f, 0}})});
    b.Records(move->m_TransitionConstantArray, {b.Transition(0, 0.25f, {{5, 0, 0, 0.9f}})});
    // Reordering these states changes what the transitions lead to: 0 is Idle, 1 is Move, 2 is
    // Jump.
    StateMachineConstant* base = b.StateMachine({idle, move, jump}, {b.Transition(2, 0.1f, {{1, kGoID, 0, 0}})});
    StateMachineConstant* upper = b.StateMachine({b.State(Crc32("Wave"), nullptr, 0)}, {});

    auto* layer0 = b.New<LayerConstant>();
    layer0->m_StateMachineIndex = 0;
    layer0->m_DefaultWeight = 1;
    auto* layer1 = b.New<LayerConstant>();
    layer1->m_StateMachineIndex = 1;
    layer1->m_LayerBlendingMode = 1;
    layer1->m_DefaultWeight = 0.5f;
    layer1->m_SkeletonMask.Set(b.New<SkeletonMask>());
    b.Array(layer1->m_SkeletonMask->m_Data, {SkeletonMaskElement{Crc32("root/hips"), 1}});
    b.Records(controller->m_LayerArray, {layer0, layer1});
    // The order must match m_StateMachineIndex of the layers: base at 0, upper at 1.
    b.Records(controller->m_StateMachineArray, {base, upper});
    return controller;
}

AvatarConstant* BuildTestAvatar(memory::Allocator& allocator)
{
    Builder b{allocator};
    auto* avatar = b.New<AvatarConstant>();
    auto* skeleton = b.New<Skeleton>();
    // The first number is the parent's index, -1 for the root. Spine and leg both hang from node
    // 1, and a parent stands before its children.
    b.Array(skeleton->m_Node, {SkeletonNode{-1, -1}, SkeletonNode{0, -1}, SkeletonNode{1, -1}, SkeletonNode{1, -1}});
    b.Array(skeleton->m_ID, {Crc32(""), Crc32("hips"), Crc32("hips/spine"), Crc32("hips/leg")});
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_AvatarSkeletonPose.Set(CreateSkeletonPose(*skeleton, allocator));
    avatar->m_DefaultPose.Set(CreateSkeletonPose(*skeleton, allocator));
    // Only the default pose lifts the spine, so a test can tell a value taken from it from one of
    // a newly made pose.
    avatar->m_DefaultPose->m_X[2].t = {0, 1, 0, 0};
    b.Array(avatar->m_SkeletonNameIDArray, {Crc32("root"), Crc32("hips"), Crc32("spine"), Crc32("leg")});
    // A Human is present but left empty; the pose steps treat such an avatar as generic.
    avatar->m_Human.Set(b.New<Human>());
    return avatar;
}

namespace
{
// Returns the stream as one contiguous vector, whatever number of blocks the sink needed.
template<class T, class Transfer>
std::vector<uint8_t> WriteBytes(T& record, memory::Allocator& allocator, Transfer&& transfer)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(0);
    writer.SetCacheWriter(sink);
    transfer(writer, record, allocator);
    // Writing is completed before the length is asked for, so the vector is sized for the whole
    // stream.
    writer.CompleteWriting();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    MemoryCacherReadBlocks(sink.GetBlocks(), bytes.size(), BlockMemoryCacheWriter::kBlockSize).Read(bytes.data(), 0, bytes.size());
    return bytes;
}

template<class T, class Transfer>
T* ReadBytes(const uint8_t* data, size_t size, memory::Allocator& allocator, Transfer&& transfer)
{
    // The cacher takes writable blocks while the input is const, hence the copy, which stays alive
    // until the read has ended.
    std::vector<uint8_t> copy(data, data + size);
    uint8_t* blocks[1] = {copy.data()};
    // One block spans the whole input. An empty input gets a block size of 1, so the size is never
    // zero.
    MemoryCacherReadBlocks cacher(blocks, size, size > 0 ? size : 1);
    BinaryReadTransfer reader(0);
    reader.GetCachedReader().InitRead(cacher, 0, size);
    T* record = memory::New<T>(allocator);
    if (record != nullptr)
        transfer(reader, *record, allocator);
    // Ends what InitRead began, also when the record could not be allocated and null is returned.
    reader.GetCachedReader().EndReadGetPosition();
    return record;
}
} // namespace

std::vector<uint8_t> WriteControllerBytes(ControllerConstant& controller, memory::Allocator& allocator)
{
    return WriteBytes(controller, allocator,
                      [](BinaryWriteTransfer& t, ControllerConstant& c, memory::Allocator& a) { TransferControllerConstant(t, c, a); });
}

ControllerConstant* ReadControllerBytes(const uint8_t* data, size_t size, memory::Allocator& allocator)
{
    return ReadBytes<ControllerConstant>(data, size, allocator, [](BinaryReadTransfer& t, ControllerConstant& c, memory::Allocator& a) {
        TransferControllerConstant(t, c, a);
    });
}

std::vector<uint8_t> WriteAvatarBytes(AvatarConstant& avatar, memory::Allocator& allocator)
{
    return WriteBytes(avatar, allocator,
                      [](BinaryWriteTransfer& t, AvatarConstant& c, memory::Allocator& a) { TransferAvatarConstant(t, c, a); });
}

AvatarConstant* ReadAvatarBytes(const uint8_t* data, size_t size, memory::Allocator& allocator)
{
    return ReadBytes<AvatarConstant>(data, size, allocator, [](BinaryReadTransfer& t, AvatarConstant& c, memory::Allocator& a) {
        TransferAvatarConstant(t, c, a);
    });
}

ClipMuscleConstant* BuildDenseClip(memory::Allocator& allocator, uint32_t curveCount, int32_t frames)
{
    Builder b{allocator};
    auto* muscle = b.New<ClipMuscleConstant>();
    auto* clip = b.New<Clip>();
    clip->m_DenseClip.m_CurveCount = curveCount;
    clip->m_DenseClip.m_FrameCount = frames;
    clip->m_DenseClip.m_SampleRate = 30;
    std::vector<float> samples;
    // Samples lie frame by frame, so curve c of frame f is at f * curveCount + c. With 3 curves,
    // sample 7 is curve 1 of frame 2, with value 1.2.
    for (int32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < curveCount; ++c)
            samples.push_back(float(c) + float(f) / 10);
    b.Array(clip->m_DenseClip.m_SampleArray, samples);
    muscle->m_Clip.Set(clip);
    muscle->m_StartTime = 0;
    // The time spans the gaps between frames: 31 frames last one second.
    muscle->m_StopTime = float(frames - 1) / 30;
    return muscle;
}

ClipMuscleConstant* BuildMuscleClip(memory::Allocator& allocator, const std::vector<std::pair<int, std::vector<float>>>& channels,
                                    float sampleRate)
{
    Builder b{allocator};
    auto* muscle = b.New<ClipMuscleConstant>();
    auto* clip = b.New<Clip>();
    const uint32_t curves = uint32_t(channels.size());
    // The first channel sets the frame count for all, so no other may be shorter. Each needs at
    // least one value, as its first and last are read below.
    const int32_t frames = channels.empty() ? 0 : int32_t(channels[0].second.size());
    clip->m_DenseClip.m_CurveCount = curves;
    clip->m_DenseClip.m_FrameCount = frames;
    clip->m_DenseClip.m_SampleRate = sampleRate;
    std::vector<float> samples;
    for (int32_t f = 0; f < frames; ++f)
        for (const auto& channel : channels)
            samples.push_back(channel.second[size_t(f)]);
    b.Array(clip->m_DenseClip.m_SampleArray, samples);
    std::vector<ValueDelta> deltas;
    for (uint32_t c = 0; c < curves; ++c)
    {
        // Maps the channel number to its curve: channels numbered 7 and 2, in that order, give
        // m_IndexArray[7] = 0 and m_IndexArray[2] = 1. If a number is given twice, the later curve
        // wins.
        muscle->m_IndexArray[channels[c].first] = int32_t(c);
        deltas.push_back({channels[c].second.front(), channels[c].second.back()});
    }
    b.Array(muscle->m_ValueArrayDelta, deltas);
    muscle->m_Clip.Set(clip);
    // Five frames at rate 1 stop at 4. A single frame or none stops at 0 instead of before the
    // start.
    muscle->m_StopTime = frames > 1 ? float(frames - 1) / sampleRate : 0;
    muscle->m_KeepOriginalPositionY = false;
    return muscle;
}
} // namespace kinovel::fixtures
