/*
 * Sets the defaults of an avatar's constant data, moves that data through the streams, and checks
 * it before it is used. One set of Walk templates describes the layout for the read, write and
 * type tree transfers alike, so the order of the calls in them is the order of the fields in the
 * stream. AvatarCheckConsistency can repair the human-to-avatar index array, which has to happen
 * ahead of ValidateAvatarConstant, because that rejects a human avatar whose array still has the
 * wrong length. Validation then bounds the counts and indices, so that later steps can follow them
 * without checks of their own.
 */
#include "Runtime/Kinovel/AvatarConstant.h"

#include "Runtime/Kinovel/BlobTransfer.h"
#include "Runtime/Kinovel/SkeletonPose.h"

namespace kinovel
{
Hand::Hand()
{
    // -1 stands for a bone the hand does not have; validation accepts it as well as any index
    // inside the human skeleton.
    for (int32_t& index : m_HandBoneIndex)
        index = -1;
}

Human::Human()
{
    // Hips, legs, feet, spine, chest, neck, head, shoulders, arms, hands, toes, eyes, jaw; normalised below.
    static constexpr float kMass[kBoneCount] = {12, 10, 10, 4, 4, 0.8f, 0.8f, 2.5f, 24, 1, 4, 0.5f,
                                                0.5f, 2, 2, 1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};
    float sum = 0;
    for (float mass : kMass)
        sum += mass;
    for (int i = 0; i < kBoneCount; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        // The table adds up to 82.5, so the hips get 12 / 82.5, about 0.145, and the 24 masses
        // together make 1. Changing one entry of the table shifts the share of each bone that has
        // a mass.
        m_HumanBoneMass[i] = kMass[i] / sum;
        m_ColliderIndex[i] = -1;
    }
}

namespace
{
// Nodes, ids and axes are three separate arrays, each with its own count. Nothing here compares
// the counts; ValidateSkeleton does that afterwards.
template<class W>
void WalkSkeleton(W& w, Skeleton& skeleton)
{
    auto u32 = [&](uint32_t& v, const char* n) { w.Value(v, n); };
    w.Blob(skeleton.m_Node, "m_Node", 8, [&](SkeletonNode& node, const char* n) {
        w.Node(n, "Node", &node, [&] {
            w.Value(node.m_ParentId, "m_ParentId");
            w.Value(node.m_AxesId, "m_AxesId");
        });
    });
    w.Blob(skeleton.m_ID, "m_ID", 4, u32);
    w.Blob(skeleton.m_AxesArray, "m_AxesArray", 72, [&](Axes& axes, const char* n) {
        w.Node(n, "Axes", &axes, [&] {
            w.Float4(axes.m_PreQ, "m_PreQ");
            w.Float4(axes.m_PostQ, "m_PostQ");
            w.Float4(axes.m_Sgn, "m_Sgn");
            w.Node("m_Limit", "Limit", &axes.m_Limit, [&] {
                w.Float4(axes.m_Limit.m_Min, "m_Min");
                w.Float4(axes.m_Limit.m_Max, "m_Max");
            });
            w.Value(axes.m_Length, "m_Length");
            w.Value(axes.m_Type, "m_Type");
        });
    });
}

template<class W>
void WalkSkeletonPointer(W& w, OffsetPtr<Skeleton>& pointer, const char* name)
{
    w.Referenced(pointer, name, "Skeleton", [&](Skeleton& skeleton) { WalkSkeleton(w, skeleton); });
}

template<class W>
void WalkPosePointer(W& w, OffsetPtr<SkeletonPose>& pointer, const char* name)
{
    w.Referenced(pointer, name, "SkeletonPose", [&](SkeletonPose& pose) {
        w.Blob(pose.m_X, "m_X", 48, [&](xform& x, const char* n) { w.Xform(x, n); });
    });
}

template<class W>
void WalkHand(W& w, OffsetPtr<Hand>& pointer, const char* name)
{
    w.Referenced(pointer, name, "Hand", [&](Hand& hand) {
        w.StaticArray(hand.m_HandBoneIndex, "m_HandBoneIndex", 4, [&](int32_t& v, const char* n) { w.Value(v, n); });
    });
}

// Fields are visited in stream order. Moving, adding or removing a call changes the layout for
// reading, writing and the type tree at once, and data written before the change would no longer
// line up.
template<class W>
void WalkHuman(W& w, Human& human)
{
    auto i32 = [&](int32_t& v, const char* n) { w.Value(v, n); };
    w.Xform(human.m_RootX, "m_RootX");
    WalkSkeletonPointer(w, human.m_Skeleton, "m_Skeleton");
    WalkPosePointer(w, human.m_SkeletonPose, "m_SkeletonPose");
    WalkHand(w, human.m_LeftHand, "m_LeftHand");
    WalkHand(w, human.m_RightHand, "m_RightHand");
    w.Blob(human.m_Handles, "m_Handles", 56, [&](Handle& handle, const char* n) {
        w.Node(n, "Handle", &handle, [&] {
            w.Xform(handle.m_X, "m_X");
            w.Value(handle.m_ParentHumanIndex, "m_ParentHumanIndex");
            w.Value(handle.m_ID, "m_ID");
        });
    });
    w.Blob(human.m_ColliderArray, "m_ColliderArray", 80, [&](HumanCollider& c, const char* n) {
        w.Node(n, "Collider", &c, [&] {
            w.Xform(c.m_X, "m_X");
            w.Value(c.m_Type, "m_Type");
            w.Value(c.m_XMotionType, "m_XMotionType");
            w.Value(c.m_YMotionType, "m_YMotionType");
            w.Value(c.m_ZMotionType, "m_ZMotionType");
            w.Value(c.m_MinLimitX, "m_MinLimitX");
            w.Value(c.m_MaxLimitX, "m_MaxLimitX");
            w.Value(c.m_MaxLimitY, "m_MaxLimitY");
            w.Value(c.m_MaxLimitZ, "m_MaxLimitZ");
        });
    });
    w.StaticArray(human.m_HumanBoneIndex, "m_HumanBoneIndex", 4, i32);
    w.StaticArray(human.m_HumanBoneMass, "m_HumanBoneMass", 4, [&](float& v, const char* n) { w.Value(v, n); });
    w.StaticArray(human.m_ColliderIndex, "m_ColliderIndex", 4, i32);
    w.Value(human.m_Scale, "m_Scale");
    w.Value(human.m_ArmTwist, "m_ArmTwist");
    w.Value(human.m_ForeArmTwist, "m_ForeArmTwist");
    w.Value(human.m_UpperLegTwist, "m_UpperLegTwist");
    w.Value(human.m_LegTwist, "m_LegTwist");
    w.Value(human.m_ArmStretch, "m_ArmStretch");
    w.Value(human.m_LegStretch, "m_LegStretch");
    w.Value(human.m_FeetSpacing, "m_FeetSpacing");
    w.Value(human.m_HasLeftHand, "m_HasLeftHand");
    w.Value(human.m_HasRightHand, "m_HasRightHand");
    w.Align();
}

// The single description of the constant that the three public overloads share. The transfer type
// decides whether a visited field is read, written or described, so a field handled here needs no
// second entry elsewhere in this walk.
template<class TransferFunction>
void WalkAvatar(TransferFunction& transfer, AvatarConstant& avatar, memory::Allocator& allocator)
{
    BlobWalker<TransferFunction> w(transfer, allocator);
    auto i32 = [&](int32_t& v, const char* n) { w.Value(v, n); };
    w.Node("m_Avatar", "AvatarConstant", &avatar, [&] {
        w.Version(3);
        WalkSkeletonPointer(w, avatar.m_AvatarSkeleton, "m_AvatarSkeleton");
        WalkPosePointer(w, avatar.m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        WalkPosePointer(w, avatar.m_DefaultPose, "m_DefaultPose");
        w.Blob(avatar.m_SkeletonNameIDArray, "m_SkeletonNameIDArray", 4, [&](uint32_t& v, const char* n) { w.Value(v, n); });
        w.Referenced(avatar.m_Human, "m_Human", "Human", [&](Human& human) { WalkHuman(w, human); });
        w.Blob(avatar.m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray", 4, i32);
        w.Blob(avatar.m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray", 4, i32);
        w.Value(avatar.m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        w.Xform(avatar.m_RootMotionBoneX, "m_RootMotionBoneX");
        WalkSkeletonPointer(w, avatar.m_RootMotionSkeleton, "m_RootMotionSkeleton");
        WalkPosePointer(w, avatar.m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        w.Blob(avatar.m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray", 4, i32);
        w.Align();
    });
}

// Each entry -1 or below the bound.
bool IndicesWithin(const int32_t* indices, uint32_t count, uint32_t bound)
{
    // Negative values are settled before the cast, since -1 as unsigned would be 4294967295 and
    // fail the bound. With a bound of 0 the sole value that passes is -1, and an empty array
    // passes with any bound.
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] < -1 || (indices[i] >= 0 && uint32_t(indices[i]) >= bound))
            return false;
    return true;
}

// Returns false so that a check can store its message and leave in one statement.
bool Fail(std::string& error, const char* what)
{
    error = what;
    return false;
}

// A present pose must cover the skeleton it poses.
bool PoseFits(const OffsetPtr<SkeletonPose>& pose, const Skeleton* skeleton)
{
    // An absent pose passes, and so does one with more entries than the skeleton has nodes.
    // Without a skeleton the needed size is 0.
    return pose.IsNull() || pose->m_X.count >= (skeleton != nullptr ? skeleton->NodeCount() : 0);
}
} // namespace

void TransferAvatarConstant(BinaryReadTransfer& transfer, AvatarConstant& avatar, memory::Allocator& allocator)
{
    WalkAvatar(transfer, avatar, allocator);
}
void TransferAvatarConstant(BinaryWriteTransfer& transfer, AvatarConstant& avatar, memory::Allocator& allocator)
{
    WalkAvatar(transfer, avatar, allocator);
}
void TransferAvatarConstant(TypeTreeGenerateTransfer& transfer, AvatarConstant& avatar, memory::Allocator& allocator)
{
    WalkAvatar(transfer, avatar, allocator);
}

void AvatarCheckConsistency(AvatarConstant& avatar, memory::Allocator& allocator)
{
    // IsHuman has already established that the human and its skeleton exist and have at least one
    // node, which makes the dereferences below valid.
    if (!avatar.IsHuman() || avatar.m_AvatarSkeleton.IsNull())
        return;
    const Skeleton& human = *avatar.m_Human->m_Skeleton;
    // The rebuild matches nodes by id, so it needs an id for each human node. With too few ids the
    // array is left as it was, and validation has to judge it.
    if (avatar.m_HumanSkeletonIndexArray.count == human.NodeCount() || human.m_ID.count < human.NodeCount())
        return;
    BlobArray<int32_t> rebuilt;
    // If the allocation fails, the old array and its count stay in place together.
    if (memory::AllocateArray(rebuilt, human.NodeCount(), allocator))
    {
        SkeletonBuildIndexArray(rebuilt.begin(), human, *avatar.m_AvatarSkeleton);
        // The constant's memory is the owner's chained block: the old array goes with it.
        avatar.m_HumanSkeletonIndexArray.count = rebuilt.count;
        avatar.m_HumanSkeletonIndexArray.data.Set(rebuilt.begin());
    }
}

// Establishes the order that other code relies on: a loop over rising indices meets a parent
// before its children, and a walk up the parents must end at node 0. An empty skeleton passes when
// its id array is empty too.
bool ValidateSkeleton(const Skeleton& skeleton, std::string& error)
{
    const uint32_t count = skeleton.NodeCount();
    if (skeleton.m_ID.count != count)
        return Fail(error, "a skeleton's node and id counts differ");
    for (uint32_t i = 0; i < count; ++i)
    {
        const SkeletonNode& node = skeleton.m_Node[i];
        // Node 0 must be the root and no other node may be one. Node 3, for instance, may name 0,
        // 1 or 2 as its parent; naming itself or a later node could make a walk upwards run
        // forever.
        if (i == 0 ? node.m_ParentId != -1 : (node.m_ParentId < 0 || uint32_t(node.m_ParentId) >= i))
            return Fail(error, "a skeleton node's parent does not precede it");
        // -1 means the node has no axes; any other value must index the axes array.
        if (node.m_AxesId < -1 || (node.m_AxesId >= 0 && uint32_t(node.m_AxesId) >= skeleton.m_AxesArray.count))
            return Fail(error, "a skeleton node's axes index is out of range");
    }
    return true;
}

// Checks run from the containers to what refers to them: a skeleton is validated first, then the
// poses, maps and bone indices measured against its node count. The first failure ends the run,
// and its message is the one left in the error string.
bool ValidateAvatarConstant(const AvatarConstant& avatar, std::string& error)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // A missing skeleton counts as 0 nodes, so the index checks further down then accept nothing
    // but -1.
    const uint32_t nodes = skeleton != nullptr ? skeleton->NodeCount() : 0;
    if (skeleton != nullptr && !ValidateSkeleton(*skeleton, error))
        return false;
    if (!PoseFits(avatar.m_AvatarSkeletonPose, skeleton) || !PoseFits(avatar.m_DefaultPose, skeleton))
        return Fail(error, "an avatar pose is smaller than its skeleton");
    // The name ids are optional, but a partly filled array is refused.
    if (avatar.m_SkeletonNameIDArray.count != 0 && avatar.m_SkeletonNameIDArray.count != nodes)
        return Fail(error, "the avatar's name id count is not its node count");
    if (avatar.m_RootMotionBoneIndex < -1 || (avatar.m_RootMotionBoneIndex >= 0 && uint32_t(avatar.m_RootMotionBoneIndex) >= nodes))
        return Fail(error, "the root motion bone index is out of range");

    const Skeleton* rootMotion = avatar.m_RootMotionSkeleton.Get();
    const uint32_t rootMotionNodes = rootMotion != nullptr ? rootMotion->NodeCount() : 0;
    if (rootMotion != nullptr && !ValidateSkeleton(*rootMotion, error))
        return false;
    if (!PoseFits(avatar.m_RootMotionSkeletonPose, rootMotion))
        return Fail(error, "the root motion pose is smaller than its skeleton");
    const auto& rootMotionMap = avatar.m_RootMotionSkeletonIndexArray;
    // The array has one entry per root motion node, while its values are avatar nodes, so the
    // length and the values are held against different skeletons.
    if ((rootMotionMap.count != 0 && rootMotionMap.count != rootMotionNodes) ||
        !IndicesWithin(rootMotionMap.begin(), rootMotionMap.count, nodes))
        return Fail(error, "the root motion index array does not fit the skeletons");

    const Human* human = avatar.m_Human.Get();
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    const uint32_t humanNodes = humanSkeleton != nullptr ? humanSkeleton->NodeCount() : 0;
    if (humanSkeleton != nullptr && !ValidateSkeleton(*humanSkeleton, error))
        return false;
    const auto& forward = avatar.m_HumanSkeletonIndexArray;
    const auto& reverse = avatar.m_HumanSkeletonReverseIndexArray;
    // The two maps mirror each other. With 25 human nodes and 60 avatar nodes, the forward array
    // has 25 entries from -1 to 59 and the reverse array 60 entries from -1 to 24. Either may be
    // empty at this point.
    if ((forward.count != 0 && forward.count != humanNodes) || !IndicesWithin(forward.begin(), forward.count, nodes))
        return Fail(error, "the human skeleton index array does not fit the skeletons");
    if ((reverse.count != 0 && reverse.count != nodes) || !IndicesWithin(reverse.begin(), reverse.count, humanNodes))
        return Fail(error, "the human skeleton reverse index array does not fit the skeletons");
    // The maps were checked before this exit with a human node count of 0, so without a human a
    // forward map that has entries has already failed.
    if (human == nullptr)
        return true;
    if (!PoseFits(human->m_SkeletonPose, humanSkeleton))
        return Fail(error, "the human pose is smaller than its skeleton");
    if (!IndicesWithin(human->m_HumanBoneIndex, Human::kBoneCount, humanNodes) ||
        !IndicesWithin(human->m_ColliderIndex, Human::kBoneCount, human->m_ColliderArray.count))
        return Fail(error, "a human bone or collider index is out of range");
    for (const OffsetPtr<Hand>* hand : {&human->m_LeftHand, &human->m_RightHand})
        if (!hand->IsNull() && !IndicesWithin((*hand)->m_HandBoneIndex, Hand::kBoneCount, humanNodes))
            return Fail(error, "a hand bone index is out of range");
    // The parent index is unsigned and has no value for "none": each handle must name one of the
    // 24 human bones.
    for (const Handle& handle : human->m_Handles)
        if (handle.m_ParentHumanIndex >= uint32_t(Human::kBoneCount))
            return Fail(error, "a handle's parent bone is out of range");
    // A human record without a skeleton, or with an empty one, is accepted as not human, and the
    // stricter demands below do not apply to it.
    if (!avatar.IsHuman())
        return true;
    // The retarget, twist and IK steps follow these without a check.
    if (human->m_SkeletonPose.IsNull() || avatar.m_AvatarSkeletonPose.IsNull() || forward.count != humanNodes ||
        forward[0] < 0)
        return Fail(error, "a human avatar lacks its default pose or its root's place in the avatar skeleton");
    // Hips, legs, feet, spine, head, arms and hands; chest, neck, shoulders, toes, eyes and jaw may be missing.
    static constexpr int kRequired[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 13, 14, 15, 16, 17, 18};
    // Index 0 is refused along with -1, because node 0 is the human skeleton's root and not a
    // bone. For the hips this also means that their chain up to the root has at least two nodes.
    for (int bone : kRequired)
        if (human->m_HumanBoneIndex[bone] <= 0)
            return Fail(error, "a human avatar lacks a required bone");
    return true;
}
} // namespace kinovel
