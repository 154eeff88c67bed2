/*
 * Assembles controller records and a 24-bone humanoid avatar directly in memory from values given
 * in code. The builder calls work from the inside out: leaves and blend nodes are gathered into a
 * tree, the tree goes into a state, and states and transitions go into a state machine. A step
 * returns a raw pointer that the next one links in, and the data comes from the builder's
 * allocator. Matching counts and valid indices are up to the caller, as the inputs are not
 * checked.
 */
#include "Runtime/Kinovel/Figures/KinovelFigures.h"

#include <string>

#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/SkeletonPose.h"

namespace kinovel::figures
{
TransitionConstant* Builder::Transition(uint32_t destination, float duration, std::initializer_list<ConditionConstant> conditions,
                                        bool atomic)
{
    auto* t = New<TransitionConstant>();
    memory::AllocateArray(t->m_ConditionConstantArray, uint32_t(conditions.size()), allocator);
    uint32_t i = 0;
    // Each condition is copied into a record of its own, because the initializer list does not
    // outlive the call.
    for (const ConditionConstant& c : conditions)
    {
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

// Children and thresholds are stored in the order given and their lengths are not compared, so the
// caller keeps them paired.
BlendTreeNodeConstant* Builder::Blend1D(uint32_t parameter, std::initializer_list<uint32_t> children,
                                        std::initializer_list<float> thresholds)
{
    auto* node = New<BlendTreeNodeConstant>();
    node->m_BlendType = kSimple1D;
    node->m_BlendEventID = parameter;
    Array(node->m_ChildIndices, children);
    node->m_Blend1dData.Set(New<Blend1dDataConstant>());
    Array(node->m_Blend1dData->m_ChildThresholdArray, thresholds);
    return node;
}

// Only the 2D data is made, whatever type is passed, so type has to name a 2D blend.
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

// The order of the list becomes the order of m_NodeArray, which also fixes the order in which
// State collects the leaf clip IDs.
BlendTreeConstant* Builder::Tree(std::initializer_list<BlendTreeNodeConstant*> nodes)
{
    auto* tree = New<BlendTreeConstant>();
    Records(tree->m_NodeArray, nodes);
    return tree;
}

// A state holds at most one tree, shared by all its motion sets: each set refers to tree 0, or to
// -1 when tree is null. The sets also get the same leaf offset and the same leaf IDs.
StateConstant* Builder::State(uint32_t nameID, BlendTreeConstant* tree, uint32_t leafOffset, uint32_t motionSets)
{
    auto* state = New<StateConstant>();
    state->m_NameID = state->m_PathID = nameID;
    memory::AllocateArray(state->m_BlendTreeConstantIndexArray, motionSets, allocator);
    memory::AllocateArray(state->m_LeafInfoArray, motionSets, allocator);
    for (uint32_t set = 0; set < motionSets; ++set)
    {
        state->m_BlendTreeConstantIndexArray[set] = tree != nullptr ? 0 : -1;
        std::vector<uint32_t> ids;
        // Blend nodes are skipped: a tree of one blend node and leaves with clip IDs 7 and 9 gives
        // {7, 9}. Without a tree the list stays empty.
        if (tree != nullptr)
            for (const auto& node : tree->m_NodeArray)
                if (node->IsLeaf())
                    ids.push_back(node->m_ClipID);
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

// Makes an array with the layout of the parameters; no values are copied into it here.
ValueArray* Builder::Defaults(const ValueArrayConstant& parameters) { return CreateValueArray(parameters, allocator); }

// The motion set count is stored as given and not derived from the states, so it has to match the
// count they were built with.
StateMachineConstant* Builder::StateMachine(std::initializer_list<StateConstant*> states,
                                            std::initializer_list<TransitionConstant*> any, uint32_t motionSets)
{
    auto* sm = New<StateMachineConstant>();
    Records(sm->m_StateConstantArray, states);
    Records(sm->m_AnyStateTransitionConstantArray, any);
    sm->m_MotionSetCount = motionSets;
    return sm;
}

// Node 0 is an added root and bone b sits at node b + 1, which gives 25 nodes for 24 bones. The
// human and the avatar share one skeleton and one pose, so a change made through either shows in
// both, and neither record may be released twice.
AvatarConstant* BuildHumanoid(memory::Allocator& allocator, std::initializer_list<int32_t> missingBones, uint32_t axesType)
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
    std::vector<SkeletonNode> nodes{{-1, -1}};
    std::vector<uint32_t> ids{Crc32("")};
    std::vector<std::string> paths{""};
    for (int32_t bone = 0; bone < 24; ++bone)
    {
        // Shifts from bone to node numbering: the hips' parent -1 becomes node 0, and the left
        // lower leg's parent, bone 1, becomes node 2. Parents stand before their children in the
        // table, so the parent's path is already there to extend.
        const int32_t parentNode = kBones[bone].parent + 1;
        nodes.push_back({parentNode, bone});
        // A bone directly under the root takes its bare name, such as Hips; the next one down
        // becomes Hips/LeftUpperLeg.
        paths.push_back(paths[size_t(parentNode)].empty() ? kBones[bone].name : paths[size_t(parentNode)] + "/" + kBones[bone].name);
        ids.push_back(Crc32(paths.back()));
    }
    b.Array(skeleton->m_Node, nodes);
    b.Array(skeleton->m_ID, ids);
    memory::AllocateArray(skeleton->m_AxesArray, 24, allocator);
    for (Axes& axes : skeleton->m_AxesArray)
    {
        axes.m_Limit = {{-1, -1, -1, 0}, {1, 1, 1, 0}};
        axes.m_Type = axesType;
        axes.m_Length = 0.1f;
    }
    auto* pose = CreateSkeletonPose(*skeleton, allocator);
    // Offsets are relative to the parent. With unrotated, unscaled nodes the left leg's heights
    // run 1, 0.55 and 0.1 from hip to foot.
    for (int32_t bone = 0; bone < 24; ++bone)
        pose->m_X[uint32_t(bone) + 1].t = kBones[bone].offset;

    auto* human = b.New<Human>();
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    for (int32_t bone = 0; bone < 24; ++bone)
        human->m_HumanBoneIndex[bone] = bone + 1;
    // Runs after the full mapping so that it wins. A missing bone loses only its human index; its
    // node stays in the skeleton.
    for (int32_t bone : missingBones)
        human->m_HumanBoneIndex[bone] = -1;

    auto* avatar = b.New<AvatarConstant>();
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_AvatarSkeletonPose.Set(pose);
    avatar->m_DefaultPose.Set(pose);
    std::vector<uint32_t> names;
    std::vector<int32_t> identity;
    for (uint32_t i = 0; i < nodes.size(); ++i)
    {
        // These hashes are of the bare names, unlike the skeleton's IDs, which hash the whole
        // paths.
        names.push_back(Crc32(i == 0 ? "root" : kBones[i - 1].name));
        identity.push_back(int32_t(i));
    }
    b.Array(avatar->m_SkeletonNameIDArray, names);
    avatar->m_Human.Set(human);
    // Both skeletons are the same record, so the mapping is the identity and serves in either
    // direction.
    b.Array(avatar->m_HumanSkeletonIndexArray, identity);
    b.Array(avatar->m_HumanSkeletonReverseIndexArray, identity);
    return avatar;
}
} // namespace kinovel::figures
