/*
 * Checks path hashes, the search for an avatar's root in a hierarchy, and the conversion of
 * skeleton poses between local and global. The hierarchy tests run on a small tree of plain
 * structs seen through TreeView, and compare node addresses to tell equal copies apart. The
 * skeleton comes from the shared test avatar, whose nodes are root, hips, spine and leg, numbered
 * 0 to 3.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"
#include "Runtime/Kinovel/ValueNameTable.h"

using namespace kinovel;

namespace
{
// Children are held by value, so copying a node copies its whole subtree to new addresses.
// Pointers to nodes stay good only while the vectors holding them are unchanged.
struct TreeNode
{
    std::string name;
    std::vector<TreeNode> children;
};

// The untyped node pointers must point to TreeNode objects. Names are returned as views into the
// nodes, so the tree has to outlive them.
class TreeView : public HierarchyView
{
public:
    int GetChildCount(const void* node) const override { return int(static_cast<const TreeNode*>(node)->children.size()); }
    const void* GetChild(const void* node, int index) const override
    {
        return &static_cast<const TreeNode*>(node)->children[size_t(index)];
    }
    std::string_view GetName(const void* node) const override { return static_cast<const TreeNode*>(node)->name; }
};

void ExpectNear(const float4& a, const float4& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    EXPECT_NEAR(a.w, b.w, 1e-5f);
}
} // namespace

TEST(KinovelHashes, CrcAndPathStatesMatchThePlainCrcOfTheJoinedPath)
{
    EXPECT_EQ(Crc32("abc"), 0x352441C2u);
    const uint32_t a = AppendPathState(kEmptyPathState, "a");
    EXPECT_EQ(PathHashFromState(a), Crc32("a"));
    EXPECT_EQ(PathHashFromState(AppendPathState(a, "b")), Crc32("a/b"));
    EXPECT_EQ(PathHash("a/b"), Crc32("a/b"));
    EXPECT_STREQ(GetValueNameTable()[kGravityWeightName].name, "GravityWeight");
    EXPECT_EQ(GetValueNameId(kGravityWeightName), Crc32("GravityWeight"));
    // Compares addresses: repeated calls must return the same table.
    EXPECT_EQ(GetValueNameTable(), GetValueNameTable());
}

TEST(KinovelHashes, CrcIsZlibsOverEveryByteValueAndLength)
{
    std::string bytes;
    // 37 is odd, so any 256 values of i in a row give each byte value once, and 700 of them cover
    // the full range.
    for (int i = 0; i < 700; ++i)
        bytes.push_back(char((i * 37 + 11) & 0xFF));
    for (size_t length : {size_t(0), size_t(1), size_t(3), size_t(255), size_t(256), size_t(700)})
    {
        const std::string_view text(bytes.data(), length);
        const auto* data = reinterpret_cast<const Bytef*>(text.data());
        EXPECT_EQ(Crc32(text), uint32_t(crc32(0, data, uInt(length)))) << length;
        // A running state continued in two pieces is the CRC of the whole.
        const uint32_t half = Crc32State(0xFFFFFFFFu, text.substr(0, length / 2));
        // The state is kept without the final inversion, hence the start value of all ones and the
        // ~ here. At length 1 the first piece is empty, so continuing after no bytes is covered
        // too.
        EXPECT_EQ(~Crc32State(half, text.substr(length / 2)), uint32_t(crc32(0, data, uInt(length)))) << length;
    }
}

TEST(KinovelHashes, ChildSearchWrapsAndTheAvatarRootIsTheFirstOfTwoEqualCopies)
{
    const TreeNode skeletonCopy{"rig", {{"hips", {{"spine", {}}, {"leg", {}}}}}};
    const TreeNode world{"world", {{"props", {}}, skeletonCopy, {"other", {skeletonCopy}}}};
    TreeView view;
    uint32_t state = 0;
    const void* hips = &world.children[1].children[0];
    // A first index past the children wraps to the earlier one.
    EXPECT_EQ(FindChildByPathHash(view, &world.children[1], kEmptyPathState, Crc32("hips"), state, 5), hips);
    // The search also hands back the path state of the child it found, from which its hash
    // follows.
    EXPECT_EQ(PathHashFromState(state), Crc32("hips"));

    kinovel::memory::ChainedAllocator allocator(4096);
    AvatarConstant* avatar = fixtures::BuildTestAvatar(allocator);
    const Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    // Hips, spine and leg match; the root is not counted.
    EXPECT_EQ(CountSkeletonMatches(view, &world.children[1], skeleton, 0, kEmptyPathState), 3);
    // The copy inside "other" would match equally well, so only the address shows that the first
    // was chosen.
    EXPECT_EQ(FindAvatarRoot(skeleton, avatar->m_SkeletonNameIDArray.begin(), view, &world, 1), &world.children[1]);
    const TreeNode lone{"lone", {}};
    EXPECT_EQ(FindAvatarRoot(skeleton, avatar->m_SkeletonNameIDArray.begin(), view, &lone, 1), nullptr);
}

TEST(KinovelPoses, LocalAndGlobalRoundTripWithNonUniformScale)
{
    kinovel::memory::ChainedAllocator allocator(4096);
    AvatarConstant* avatar = fixtures::BuildTestAvatar(allocator);
    const Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    SkeletonPose* local = CreateSkeletonPose(skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(skeleton, allocator);
    ASSERT_EQ(local->m_X.count, 4u);
    ExpectNear(local->m_X[3].q, {0, 0, 0, 1});
    local->m_X[1].s = {2, 1, 1, 1};
    local->m_X[1].q = {0, 0, 0.7071068f, 0.7071068f}; // 90 degrees about z
    local->m_X[2].t = {1, 0, 0, 0};
    local->m_X[3].t = {0, 0.5f, 0, 0};
    SkeletonPoseComputeGlobal(skeleton, *local, *global);
    // Scale (2, 1, 1) doubles the child's x before the parent's rotation turns x into y.
    ExpectNear(global->m_X[2].t, {0, 2, 0, 0});
    ExpectNear(global->m_X[2].s, {2, 1, 1, 1});

    SkeletonPose* back = CreateSkeletonPose(skeleton, allocator);
    SkeletonPoseCopy(*global, *back);
    // Input and output are the same pose, so a node must be converted while its parent still holds
    // global values.
    SkeletonPoseComputeLocal(skeleton, *back, *back);
    for (uint32_t i = 0; i < 4; ++i)
    {
        ExpectNear(back->m_X[i].t, local->m_X[i].t);
        ExpectNear(back->m_X[i].q, local->m_X[i].q);
        ExpectNear(back->m_X[i].s, local->m_X[i].s);
    }
    // In place equals into another pose; a chain stopping at itself recomputes that node only.
    SkeletonPose* inPlace = CreateSkeletonPose(skeleton, allocator);
    SkeletonPoseCopy(*local, *inPlace);
    SkeletonPoseComputeGlobal(skeleton, *inPlace, *inPlace);
    ExpectNear(inPlace->m_X[3].t, global->m_X[3].t);
    // The two changes test opposite things: node 3's value must be overwritten, while node 1's
    // must be used as it stands. The leg's offset (0, 0.5, 0) turns into (-0.5, 0, 0), and adding
    // the parent's 5 gives 4.5.
    global->m_X[3].t = {9, 9, 9, 0};
    global->m_X[1].t = {5, 0, 0, 0};
    SkeletonPoseComputeGlobalChain(skeleton, *local, *global, 3, 3);
    ExpectNear(global->m_X[3].t, {4.5f, 0, 0, 0}); // from the pose's current parent, turned 90 degrees
    // With -1 the chain runs up to the root, so the changed hips are computed again from the local
    // pose.
    SkeletonPoseComputeGlobalChain(skeleton, *local, *global, 3, -1);
    ExpectNear(global->m_X[1].t, {0, 0, 0, 0});

    // Index maps: [2, 3, -1] onto four nodes reverses to [-1, -1, 0, 1].
    const int32_t forward[3] = {2, 3, -1};
    int32_t reverse[4];
    Skeleton three;
    fixtures::Builder{allocator}.Array(three.m_Node, {SkeletonNode{-1, -1}, SkeletonNode{0, -1}, SkeletonNode{1, -1}});
    // Entry i of the forward map names the target node for node i, so nodes 2 and 3 get 0 and 1.
    // Targets that no entry names get -1, and the forward -1 is skipped.
    SkeletonBuildReverseIndexArray(reverse, forward, three, skeleton);
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 4), (std::vector<int32_t>{-1, -1, 0, 1}));
    EXPECT_EQ(FindIndexInBlobArray(skeleton, Crc32("hips/leg")), 3);
    EXPECT_EQ(FindIndexInBlobArray(skeleton, 12345), -1);
}
