/*
 * Builds small controllers, avatars and clips in code, and passes controllers and avatars through
 * the binary stream. The Builder methods allocate records from one allocator and link them into
 * their owners; the Build functions combine these pieces, using list positions as the numbers for
 * child nodes, destination states and state machines, so reordering a list means renumbering what
 * refers to it. WriteBytes and ReadBytes hold the stream set-up shared by both kinds of constant,
 * while a lambda picks the transfer function. The results live in the caller's allocator and must
 * not be used after its memory is gone.
 */
#include "Runtime/Kinovel/Tests/KinovelTestSupport.h"

#include <string>

#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace kinovel::fixtures
{
// The extern declaration in the header gives these constants external linkage; without it, a const
// at namespace scope would be private to this file.
const uint32_t kSpeedID = Crc32("Speed"), kDirectionID = Crc32("Direction"), kGoID = Crc32("Go"), kJumpID = Crc32("Jump"),
               kCountID = Crc32("Count");

TransitionConstant* Builder::Transition(uint32_t destination, float duration, std::initializer_list<ConditionConstant> conditions,
                                        bool atomic)
{
    auto* t = New<TransitionConstant>();
    memory::AllocateArray(t->m_ConditionConstantArray, uint32_t(conditions.size()), allocator);
    uint32_t i = 0;
    for (const ConditionConstant& c : conditions)
    {
        // Each condition is copied into a record of its own, because the array holds pointers and
        // the initializer list's elements last only until the caller's statement ends.
        auto* record = New<ConditionConstant>();
        *record = c;
        t->m_ConditionConstantArray[i++].Set(record);
    }
    t->m_DestinationState = destination;
    t->m_TransitionDuration = duration;
    t->m_Atomic = atomic;
    return t;
}

BlendTreeNodeConstant* Builder::Leaf(uint32_t clipID, uint32_t clipIndex, float duration)
{
    auto* node = New<BlendTreeNodeConstant>();
    node->m_ClipID = clipID;
    node->m_ClipIndex = clipIndex;
    node->m_Duration = duration;
    return node;
}

// Child i goes with threshold i, so both lists need the same length and order. The children are
// positions in the node list later given to Tree.
BlendTreeNodeConstant* Builder::Blend1D(uint32_t parameter, std::initializer_list<uint32_t> children,
                                        std::initializer_list<float> thresholds)
{
    auto* node = New<BlendTreeNodeConstant>();
    node->m_BlendType = kSimple1D;
    node->m_BlendEventID = parameter;
    Array(node->m_ChildIndices, children);
    // The data record has to be attached first, since the next line reaches the threshold array
    // through it.
    node->m_Blend1dData.Set(New<Blend1dDataConstant>());
    Array(node->m_Blend1dData->m_ChildThresholdArray, thresholds);
    return node;
}

// Works like Blend1D, but the caller chooses the blend type and each child has a point instead of
// a threshold: x is compared along the first parameter and y along the second. With Speed and
// Direction, the point (1, 0) stands for Speed 1 and Direction 0.
BlendTreeNodeConstant* Builder::Blend2D(uint32_t type, uint32_t x, uint32_t y, std::initializer_list<uint32_t> children,
                                        std::vector<Vector2f> positions)
{
    auto* node = New<BlendTreeNodeConstant>();
    node->m_BlendType = type;
    node->m_BlendEventID = x;
    node->m_BlendEventYID = y;
    Array(node->m_ChildIndices, children);
    node->m_Blend2dData.Set(New<Blend2dDataConstant>());
    Array(node->m_Blend2dData->m_ChildPositionArray, positions);
    return node;
}

// The order of the nodes becomes the numbering that child indices use. The test trees put the
// blend node first, as node 0, so their leaves start at 1.
BlendTreeConstant* Builder::Tree(std::initializer_list<BlendTreeNodeConstant*> nodes)
{
    auto* tree = New<BlendTreeConstant>();
    Records(tree->m_NodeArray, nodes);
    return tree;
}

StateConstant* Builder::State(uint32_t nameID, BlendTreeConstant* tree, uint32_t leafOffset, uint32_t motionSets)
{
    auto* state = New<StateConstant>();
    state->m_NameID = state->m_PathID = nameID;
    memory::AllocateArray(state->m_BlendTreeConstantIndexArray, motionSets, allocator);
    memory::AllocateArray(state->m_LeafInfoArray, motionSets, allocator);
    // Every motion set gets the same contents: one shared tree, the same leaf ids and the same
    // leaf offset.
    for (uint32_t set = 0; set < motionSets; ++set)
    {
        // The value is a position in m_BlendTreeConstantArray, which holds a single tree at most,
        // so it is 0 with a tree and -1 without one.
        state->m_BlendTreeConstantIndexArray[set] = tree != nullptr ? 0 : -1;
        std::vector<uint32_t> ids;
        if (tree != nullptr)
            for (const auto& node : tree->m_NodeArray)
                if (node->IsLeaf())
                    ids.push_back(node->m_ClipID);
        // Leaf ids are gathered in node order, with blend nodes skipped. For the Idle tree, node 0
        // is the blend and the list becomes 100, 101; without a tree it is empty.
        Array(state->m_LeafInfoArray[set].m_IDArray, ids);
        state->m_LeafInfoArray[set].m_IndexOffset = leafOffset;
    }
    if (tree != nullptr)
        Records(state->m_BlendTreeConstantArray, {tree});
    return state;
}

ValueArrayConstant* Builder::Parameters(std::initializer_list<ValueConstant> values)
{
    auto* constant = New<ValueArrayConstant>();
    Array(constant->m_ValueArray, values);
    return constant;
}

ValueArray* Builder::Defaults(const ValueArrayConstant& parameters) { return CreateValueArray(parameters, allocator); }

// Transition destinations are positions in states, so the order given here fixes their meaning.
// The motion set count should equal the one passed to State for each of these states.
StateMachineConstant* Builder::StateMachine(std::initializer_list<StateConstant*> states,
                                            std::initializer_list<TransitionConstant*> any, uint32_t motionSets)
{
    auto* sm = New<StateMachineConstant>();
    Records(sm->m_StateConstantArray, states);
    Records(sm->m_AnyStateTransitionConstantArray, any);
    sm->m_MotionSetCount = motionSets;
    return sm;
}

ControllerConstant* BuildTestController(memory::Allocator& allocator)
{
    Builder b{allocator};
    auto* controller = b.New<ControllerConstant>();
    // The last number of each entry counts within a kind of value: the floats Speed and Direction
    // take 0 and 1, the trigger Go and the bool Jump share one count with 0 and 1, and the int
    // Count starts again at 0.
    ValueArrayConstant* parameters = b.Parameters({{kSpeedID, 0, kFloatType, 0},
                                                   {kDirectionID, 0, kFloatType, 1},
                                                   {kGoID, 0, kTriggerType, 0},
                                                   {kJumpID, 0, kBoolType, 1},
                                                   {kCountID, 0, kIntType, 0}});
    controller->m_Values.Set(parameters);
    // The defaults are made from the same description as the parameters, so the two agree in
    // layout.
    controller->m_DefaultValues.Set(b.Defaults(*parameters));

    BlendTreeConstant* idleTree = b.Tree({b.Blend1D(kSpeedID, {1, 2}, {0, 1}), b.Leaf(100, 0), b.Leaf(101, 1)});
    BlendTreeConstant* moveTree = b.Tree({b.Blend2D(kSimpleDirectional2D, kSpeedID, kDirectionID, {1, 2, 3, 4, 5},
                                                    {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}}),
                                          b.Leaf(200, 2), b.Leaf(201, 3), b.Leaf(202, 4), b.Leaf(203, 5), b.Leaf(204, 6)});
    // The last argument is the number of leaves in the states before this one: Idle has clips 0
    // and 1, Move starts at 2 and has five, so Jump starts at 7. The clip indices of the leaves
    // above follow the same numbering, so adding a leaf to Idle shifts everything after it.
    StateConstant* idle = b.State(Crc32("Idle"), idleTree, 0);
    StateConstant* move = b.State(Crc32("Move"), moveTree, 2);
    StateConstant* jump = b.State(Crc32("Jump"), nullptr, 7);
    idle->m_Loop = move->m_Loop = true;
    // A condition's third number is its threshold and its fourth the exit time: this one tests
    // Speed against 0.5, while the one on the next line names no parameter and waits for 0.9.
    // Destinations 1 and 0 are Move and Idle in the list given to StateMachine.
    b.Records(idle->m_TransitionConstantArray, {b.Transition(1, 0.25f, {{3, kSpeedID, 0.5f, 0}})});
    b.Records(move->m_TransitionConstantArray, {b.Transition(0, 0.25f, {{5, 0, 0, 0.9f}})});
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
    // The order must match m_StateMachineIndex of the layers: base is 0 for the first layer and
    // upper is 1 for the second.
    b.Records(controller->m_StateMachineArray, {base, upper});
    return controller;
}

AvatarConstant* BuildTestAvatar(memory::Allocator& allocator)
{
    Builder b{allocator};
    auto* avatar = b.New<AvatarConstant>();
    auto* skeleton = b.New<Skeleton>();
    // The first number is the parent's position: the hips hang from node 0, and both spine and leg
    // from node 1. Parents come before their children.
    b.Array(skeleton->m_Node, {SkeletonNode{-1, -1}, SkeletonNode{0, -1}, SkeletonNode{1, -1}, SkeletonNode{1, -1}});
    // These ids are hashes of paths below the root, whose own path is empty, whereas
    // m_SkeletonNameIDArray further down hashes the bare names. Both lists follow the node order.
    b.Array(skeleton->m_ID, {Crc32(""), Crc32("hips"), Crc32("hips/spine"), Crc32("hips/leg")});
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_AvatarSkeletonPose.Set(CreateSkeletonPose(*skeleton, allocator));
    // A second pose is created rather than the first one reused, so that moving the spine, node 2,
    // changes the default pose alone.
    avatar->m_DefaultPose.Set(CreateSkeletonPose(*skeleton, allocator));
    avatar->m_DefaultPose->m_X[2].t = {0, 1, 0, 0};
    b.Array(avatar->m_SkeletonNameIDArray, {Crc32("root"), Crc32("hips"), Crc32("spine"), Crc32("leg")});
    avatar->m_Human.Set(b.New<Human>());
    return avatar;
}

AvatarConstant* BuildTestHumanoid(memory::Allocator& allocator, std::initializer_list<int32_t> missingBones, uint32_t axesType)
{
    // Per bone: parent bone (-1: the root) and the offset from it.
    static const struct
    {
        const char* name;
        int32_t parent;
        float4 offset;
    } kBones[24] = {{"Hips", -1, {0, 1, 0, 0}},           {"LeftUpperLeg", 0, {-0.1f, 0, 0, 0}},
                    {"RightUpperLeg", 0, {0.1f, 0, 0, 0}}, {"LeftLowerLeg", 1, {0, -0.45f, 0, 0}},
                    {"RightLowerLeg", 2, {0, -0.45f, 0, 0}}, {"LeftFoot", 3, {0, -0.45f, 0, 0}},
                    {"RightFoot", 4, {0, -0.45f, 0, 0}},   {"Spine", 0, {0, 0.1f, 0, 0}},
                    {"Chest", 7, {0, 0.2f, 0, 0}},         {"Neck", 8, {0, 0.2f, 0, 0}},
                    {"Head", 9, {0, 0.1f, 0, 0}},          {"LeftShoulder", 8, {-0.05f, 0.15f, 0, 0}},
                    {"RightShoulder", 8, {0.05f, 0.15f, 0, 0}}, {"LeftUpperArm", 11, {-0.1f, 0, 0, 0}},
                    {"RightUpperArm", 12, {0.1f, 0, 0, 0}}, {"LeftLowerArm", 13, {-0.3f, 0, 0, 0}},
                    {"RightLowerArm", 14, {0.3f, 0, 0, 0}}, {"LeftHand", 15, {-0.25f, 0, 0, 0}},
                    {"RightHand", 16, {0.25f, 0, 0, 0}},   {"LeftToes", 5, {0, -0.05f, 0.1f, 0}},
                    {"RightToes", 6, {0, -0.05f, 0.1f, 0}}, {"LeftEye", 10, {-0.03f, 0.05f, 0.08f, 0}},
                    {"RightEye", 10, {0.03f, 0.05f, 0.08f, 0}}, {"Jaw", 10, {0, -0.02f, 0.05f, 0}}};
    Builder b{allocator};
    auto* skeleton = b.New<Skeleton>();
    // The root is node 0 with no parent and no axes. Bones follow from node 1, which is why a
    // bone's number and its node's number differ by one throughout this function.
    std::vector<SkeletonNode> nodes{{-1, -1}};
    std::vector<uint32_t> ids{Crc32("")};
    std::vector<std::string> paths{""};
    for (int32_t bone = 0; bone < 24; ++bone)
    {
        // A parent of -1 becomes node 0. The table lists each parent before its children, so the
        // parent's path is already in paths when it is needed.
        const int32_t parentNode = kBones[bone].parent + 1;
        nodes.push_back({parentNode, bone});
        // The root's empty path adds no slash, so bone 0 is "Hips" and bone 3, whose parent is
        // bone 1, becomes "Hips/LeftUpperLeg/LeftLowerLeg".
        paths.push_back(paths[size_t(parentNode)].empty() ? kBones[bone].name : paths[size_t(parentNode)] + "/" + kBones[bone].name);
        ids.push_back(Crc32(paths.back()));
    }
    b.Array(skeleton->m_Node, nodes);
    b.Array(skeleton->m_ID, ids);
    // One entry a bone and none for the root, matching the bone number stored as the second value
    // of each node.
    memory::AllocateArray(skeleton->m_AxesArray, 24, allocator);
    for (Axes& axes : skeleton->m_AxesArray)
    {
        axes.m_Limit = {{-1, -1, -1, 0}, {1, 1, 1, 0}};
        axes.m_Type = axesType;
        axes.m_Length = 0.1f;
    }
    auto* pose = CreateSkeletonPose(*skeleton, allocator);
    // The offsets are local to the parent, so heights add up along the chain: a foot stands at 1 -
    // 0.45 - 0.45 = 0.1 above the root.
    for (int32_t bone = 0; bone < 24; ++bone)
        pose->m_X[uint32_t(bone) + 1].t = kBones[bone].offset;

    auto* human = b.New<Human>();
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    for (int32_t bone = 0; bone < 24; ++bone)
        human->m_HumanBoneIndex[bone] = bone + 1;
    // Runs after the full mapping so that -1 replaces the node number. The values must be bone
    // numbers from 0 to 23; naming a bone twice changes nothing more.
    for (int32_t bone : missingBones)
        human->m_HumanBoneIndex[bone] = -1;

    auto* avatar = b.New<AvatarConstant>();
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_AvatarSkeletonPose.Set(pose);
    // The human and the avatar use one skeleton and one pose object, so a test that edits the pose
    // through one of them changes it for the others as well.
    avatar->m_DefaultPose.Set(pose);
    std::vector<uint32_t> names;
    std::vector<int32_t> identity;
    for (uint32_t i = 0; i < nodes.size(); ++i)
    {
        names.push_back(Crc32(i == 0 ? "root" : kBones[i - 1].name));
        // Entry i is i, for the root and all 24 bones. The reverse of such a map is the map
        // itself, so one list serves both directions.
        identity.push_back(int32_t(i));
    }
    b.Array(avatar->m_SkeletonNameIDArray, names);
    avatar->m_Human.Set(human);
    b.Array(avatar->m_HumanSkeletonIndexArray, identity);
    b.Array(avatar->m_HumanSkeletonReverseIndexArray, identity);
    return avatar;
}

namespace
{
template<class T, class Transfer>
std::vector<uint8_t> WriteBytes(T& record, memory::Allocator& allocator, Transfer&& transfer)
{
    // Declared before the writer, so that it is destroyed after it.
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(0);
    writer.SetCacheWriter(sink);
    transfer(writer, record, allocator);
    // Must come before the length and the blocks are taken from the sink, so that they describe
    // the finished stream.
    writer.CompleteWriting();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    MemoryCacherReadBlocks(sink.GetBlocks(), bytes.size(), BlockMemoryCacheWriter::kBlockSize).Read(bytes.data(), 0, bytes.size());
    return bytes;
}

template<class T, class Transfer>
T* ReadBytes(const uint8_t* data, size_t size, memory::Allocator& allocator, Transfer&& transfer)
{
    // The block list takes pointers to non-const bytes, so the input is copied. The copy is gone
    // on return, and the record gets the allocator for what it has to keep.
    std::vector<uint8_t> copy(data, data + size);
    uint8_t* blocks[1] = {copy.data()};
    // The whole input is one block; for empty input the block size is 1 instead of 0.
    MemoryCacherReadBlocks cacher(blocks, size, size > 0 ? size : 1);
    BinaryReadTransfer reader(0);
    reader.GetCachedReader().InitRead(cacher, 0, size);
    T* record = memory::New<T>(allocator);
    // If the allocator gives no record, nothing is transferred and null is returned, but the read
    // begun above is still ended.
    if (record != nullptr)
        transfer(reader, *record, allocator);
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
    // Samples are stored frame by frame, so curve c at frame f is at f * curveCount + c. With 3
    // curves, curve 1 at frame 2 is sample 7, with the value 1.2.
    for (int32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < curveCount; ++c)
            samples.push_back(float(c) + float(f) / 10);
    b.Array(clip->m_DenseClip.m_SampleArray, samples);
    muscle->m_Clip.Set(clip);
    muscle->m_StartTime = 0;
    // The length counts the steps between frames, not the frames: 31 frames at 30 per second last
    // 1 second.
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
    // The first channel sets the frame count for all. The others need at least as many values, and
    // none may be empty, since the first and last values are read below.
    const int32_t frames = channels.empty() ? 0 : int32_t(channels[0].second.size());
    clip->m_DenseClip.m_CurveCount = curves;
    clip->m_DenseClip.m_FrameCount = frames;
    clip->m_DenseClip.m_SampleRate = sampleRate;
    std::vector<float> samples;
    // Turns values listed by channel into the frame-by-frame order of the dense clip: channels {0,
    // 1} and {2, 3} are stored as 0, 2, 1, 3.
    for (int32_t f = 0; f < frames; ++f)
        for (const auto& channel : channels)
            samples.push_back(channel.second[size_t(f)]);
    b.Array(clip->m_DenseClip.m_SampleArray, samples);
    std::vector<ValueDelta> deltas;
    for (uint32_t c = 0; c < curves; ++c)
    {
        // The channel number selects the entry and the curve's position is stored in it. If a
        // channel is given twice, the later curve is the one found.
        muscle->m_IndexArray[channels[c].first] = int32_t(c);
        deltas.push_back({channels[c].second.front(), channels[c].second.back()});
    }
    b.Array(muscle->m_ValueArrayDelta, deltas);
    muscle->m_Clip.Set(clip);
    // Three frames at rate 1 stop at 2. One frame or none gives 0, which also keeps an empty clip
    // from ending at a negative time.
    muscle->m_StopTime = frames > 1 ? float(frames - 1) / sampleRate : 0;
    muscle->m_KeepOriginalPositionY = false;
    return muscle;
}
} // namespace kinovel::fixtures
