/*
 * Creates, copies and remaps skeleton poses and converts them between local transforms, relative
 * to the parent, and global ones. Conversions cover a whole pose, selected nodes with their
 * ancestors, or one chain between a node and a stop node, some for rotations only. They rely on
 * parents having smaller indices than their children, so a forward loop finds each parent's global
 * finished. Chain versions also trust the global transform above the stop node, which the caller
 * must have brought up to date. The batch versions do the same work for many poses, four to a
 * group in lanes where the trees or chains match and interleaved otherwise.
 */
#include "Runtime/Kinovel/SkeletonPose.h"

#include <algorithm>

#include "Runtime/Kinovel/AxesLanes.h"
#include "Runtime/Kinovel/KinovelAllocator.h"
#include "Runtime/Kinovel/LaneGroups.h"

namespace kinovel
{
// The pose and its transform array are separate allocations, so both must go back through
// DestroySkeletonPose with the same allocator. Null when the pose itself cannot be allocated.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    auto* pose = memory::New<SkeletonPose>(allocator);
    if (pose != nullptr)
        memory::AllocateArray(pose->m_X, skeleton.NodeCount(), allocator);
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    // The array goes first, as the pose holds the only reference to it used here.
    memory::FreeArray(pose->m_X, allocator);
    memory::Delete(allocator, pose);
}

void SkeletonPoseCopy(const SkeletonPose& src, SkeletonPose& dst)
{
    // Only the nodes both poses have are copied; further nodes of a larger dst keep their values.
    std::copy_n(src.m_X.begin(), std::min(src.m_X.count, dst.m_X.count), dst.m_X.begin());
}

// Scatters: entry i names the destination of source node i. With {2, -1, 0}, node 0 goes to 2,
// node 1 is dropped and node 2 goes to 0. Destination nodes that no entry names keep their values.
void SkeletonPoseCopyByIndex(const SkeletonPose& src, SkeletonPose& dst, uint32_t count, const int32_t* indexArray)
{
    const xform* in = src.m_X.begin();
    xform* out = dst.m_X.begin();
    for (uint32_t i = 0; i < count; ++i)
        if (indexArray[i] >= 0)
            out[indexArray[i]] = in[i];
}

// A linear search that returns the first match when an id occurs twice.
int32_t FindIndexInBlobArray(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t count = std::min(skeleton.NodeCount(), skeleton.m_ID.count);
    for (uint32_t i = 0; i < count; ++i)
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    return -1;
}

// Writes one entry per source node that has an id, -1 where dst lacks it. The cost is the product
// of both node counts, so the result is worth keeping rather than rebuilding.
void SkeletonBuildIndexArray(int32_t* out, const Skeleton& src, const Skeleton& dst)
{
    const uint32_t count = std::min(src.NodeCount(), src.m_ID.count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = FindIndexInBlobArray(dst, src.m_ID[i]);
}

// Inverts a map from src to dst: {1, -1, 0} with three dst nodes becomes {2, 0, -1}. out needs
// room for every dst node, and when two source nodes share a target the later one wins.
void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* indexArray, const Skeleton& src, const Skeleton& dst)
{
    std::fill_n(out, dst.NodeCount(), -1);
    for (uint32_t i = 0; i < src.NodeCount(); ++i)
        if (indexArray[i] != -1)
            out[indexArray[i]] = int32_t(i);
}

namespace
{
// Local to global in node order (parents come before their children), over the marked nodes before end
// or, without marks, over all: one loop, so both passes keep the transform product inline.
void GlobalPass(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, const bool* marked, uint32_t end = ~0u)
{
    const uint32_t count = std::min(skeleton.NodeCount(), end);
    if (count == 0)
        return;
    const SkeletonNode* nodes = skeleton.m_Node.begin();
    const xform* in = local.m_X.begin();
    xform* out = global.m_X.begin();
    // Node 0 is the root: its local transform is its global one, and its parent index is never
    // used.
    if (marked == nullptr || marked[0])
        out[0] = in[0];
    // The parent is read from the output, so under marks it has to be marked as well, or already
    // hold a current value.
    for (uint32_t i = 1; i < count; ++i)
        if (marked == nullptr || marked[i])
            out[i] = XformMul(out[nodes[i].m_ParentId], in[i]);
}
} // namespace

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    GlobalPass(skeleton, local, global, nullptr);
}

// Brings the listed nodes and their ancestors up to date. Other globals keep their old values only
// in skeletons of up to 256 nodes; larger ones get the full pass, so callers must not count on the
// rest staying unchanged.
void SkeletonPoseComputeGlobalOf(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, const int32_t* nodes,
                                 uint32_t count)
{
    constexpr uint32_t kRoom = 256;
    const uint32_t nodeCount = skeleton.NodeCount();
    if (nodeCount > kRoom)
        return GlobalPass(skeleton, local, global, nullptr);
    bool marked[kRoom];
    std::fill_n(marked, nodeCount, false);
    const SkeletonNode* tree = skeleton.m_Node.begin();
    uint32_t end = 0; // past the last marked node
    for (uint32_t k = 0; k < count; ++k)
    {
        // Ancestors have smaller indices, so the highest listed node bounds the pass: nodes 5 and
        // 2 give end = 6. An entry of -1 adds nothing here and marks nothing below.
        end = std::max(end, uint32_t(nodes[k] + 1));
        // Stops at the first marked node, since its ancestors were marked along with it; shared
        // ancestors are thus walked once.
        for (int32_t i = nodes[k]; i >= 0 && !marked[i]; i = tree[i].m_ParentId)
            marked[i] = true;
    }
    GlobalPass(skeleton, local, global, marked, end);
}

void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    const SkeletonNode* nodes = skeleton.m_Node.begin();
    const xform* in = global.m_X.begin();
    xform* out = local.m_X.begin();
    // Runs from the last node down, so when both arguments are the same pose, each parent's global
    // is still unconverted when its children need it.
    for (uint32_t i = skeleton.NodeCount(); i-- > 1;)
        out[i] = XformInvMul(in[nodes[i].m_ParentId], in[i]);
    if (skeleton.NodeCount() > 0)
        out[0] = in[0];
}

namespace
{
// The chain's nodes from index up to stop (or to the root, which keeps its local xform), child first;
// 0 when it is longer than the room, and the caller walks it by recursion instead.
constexpr int kChainRoom = 64;
int ChainNodes(const Skeleton& skeleton, int32_t index, int32_t stop, int32_t* path)
{
    const SkeletonNode* nodes = skeleton.m_Node.begin();
    int n = 0;
    for (int32_t i = index;; i = nodes[i].m_ParentId)
    {
        // Tested before the write, so a chain of exactly 64 nodes still fits and one of 65 returns
        // 0. Any other result is at least 1, which keeps 0 free as the signal.
        if (n == kChainRoom)
            return 0;
        path[n++] = i;
        // The stop node is part of the chain. A stop that is not an ancestor of index is never
        // met, and the walk runs on to the root.
        if (nodes[i].m_ParentId == -1 || i == stop)
            return n;
    }
}

void GlobalChainByRecursion(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t index, int32_t stop)
{
    const int32_t parent = skeleton.m_Node[uint32_t(index)].m_ParentId;
    if (parent == -1)
    {
        global.m_X[uint32_t(index)] = local.m_X[uint32_t(index)];
        return;
    }
    // Recurses before multiplying so that the parent's global is ready; at stop it takes the
    // parent's global as it stands.
    if (index != stop)
        GlobalChainByRecursion(skeleton, local, global, parent, stop);
    global.m_X[uint32_t(index)] = XformMul(global.m_X[uint32_t(parent)], local.m_X[uint32_t(index)]);
}

// Touches rotations only: the global translations and scales along the chain keep their old
// values.
void GlobalChainQByRecursion(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t index, int32_t stop)
{
    const int32_t parent = skeleton.m_Node[uint32_t(index)].m_ParentId;
    if (parent == -1)
    {
        global.m_X[uint32_t(index)].q = local.m_X[uint32_t(index)].q;
        return;
    }
    if (index != stop)
        GlobalChainQByRecursion(skeleton, local, global, parent, stop);
    global.m_X[uint32_t(index)].q = QuatNormalize(QuatMul(global.m_X[uint32_t(parent)].q, local.m_X[uint32_t(index)].q));
}
} // namespace

void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t index, int32_t stop)
{
    int32_t path[kChainRoom];
    const int n = ChainNodes(skeleton, index, stop, path);
    if (n == 0)
        return GlobalChainByRecursion(skeleton, local, global, index, stop);
    xform* out = global.m_X.begin();
    const xform* in = local.m_X.begin();
    const SkeletonNode* nodes = skeleton.m_Node.begin();
    // The path lists the child first, so walking it backward starts at the root-most node and
    // finishes each parent before its child.
    for (int k = n; k-- > 0;)
    {
        const int32_t i = path[k], parent = nodes[i].m_ParentId;
        out[i] = parent == -1 ? in[i] : XformMul(out[parent], in[i]);
    }
}

void SkeletonPoseComputeGlobalChainQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t index, int32_t stop)
{
    int32_t path[kChainRoom];
    const int n = ChainNodes(skeleton, index, stop, path);
    if (n == 0)
        return GlobalChainQByRecursion(skeleton, local, global, index, stop);
    xform* out = global.m_X.begin();
    const xform* in = local.m_X.begin();
    const SkeletonNode* nodes = skeleton.m_Node.begin();
    for (int k = n; k-- > 0;)
    {
        const int32_t i = path[k], parent = nodes[i].m_ParentId;
        // Normalizing at each link keeps rounding errors from growing along the chain, since each
        // result is a factor of the next.
        out[i].q = parent == -1 ? in[i].q : QuatNormalize(QuatMul(out[parent].q, in[i].q));
    }
}

namespace
{
// Skeletons whose nodes have the same parents, so their passes can go in lanes.
bool SameTree(const Skeleton& a, const Skeleton& b)
{
    // Poses of one shared skeleton, the cheapest case, skip the comparison of nodes.
    if (&a == &b)
        return true;
    const uint32_t n = a.NodeCount();
    if (b.NodeCount() != n)
        return false;
    const SkeletonNode* x = a.m_Node.begin();
    const SkeletonNode* y = b.m_Node.begin();
    // Only parent indices are compared, as the pass uses nothing else of the tree; skeletons with
    // different node ids can share lanes.
    for (uint32_t i = 0; i < n; ++i)
        if (x[i].m_ParentId != y[i].m_ParentId)
            return false;
    return true;
}

// Four same-tree poses' whole passes, a pose a lane; the globals stay in lanes for the children.
constexpr uint32_t kLaneRoom = 128;

// Needs four entries of the same tree with at least one and at most kLaneRoom nodes: node 0 is
// read unconditionally, and the array of globals has a fixed size.
void GlobalPassLanes(const GlobalPassEntry* const* e)
{
    const uint32_t count = e[0]->skeleton->NodeCount();
    const SkeletonNode* nodes = e[0]->skeleton->m_Node.begin();
    const xform* in[4];
    xform* out[4];
    for (int l = 0; l < 4; ++l)
    {
        in[l] = e[l]->local->m_X.begin();
        out[l] = e[l]->global->m_X.begin();
    }
    lanes::XformLanes global[kLaneRoom];
    global[0] = lanes::GatherXform(in[0][0], in[1][0], in[2][0], in[3][0]);
    for (int l = 0; l < 4; ++l)
        out[l][0] = in[l][0];
    for (uint32_t i = 1; i < count; ++i)
    {
        // The parent comes from the lane array rather than from the poses just written, which
        // saves gathering it again for each child.
        global[i] = lanes::XformMul(global[nodes[i].m_ParentId], lanes::GatherXform(in[0][i], in[1][i], in[2][i], in[3][i]));
        lanes::ScatterXform(global[i], out[0][i], out[1][i], out[2][i], out[3][i]);
    }
}
} // namespace

// Works through batches of eight, so 20 entries go as 8, 8 and 4. Poses within a batch advance
// together, so no entry may read a pose that another entry writes.
void SkeletonPoseComputeGlobalMany(const GlobalPassEntry* entries, uint32_t count)
{
    constexpr uint32_t kBatch = 8;
    for (uint32_t first = 0; first < count; first += kBatch)
    {
        const GlobalPassEntry* e = entries + first;
        const uint32_t batch = std::min(count - first, kBatch);
        const LaneGroups lanes = SortIntoLanes(batch, [&](uint32_t a, uint32_t b) {
            // Checking the size of a alone is enough, because SameTree also requires equal node
            // counts.
            return e[a].skeleton->NodeCount() <= kLaneRoom && SameTree(*e[a].skeleton, *e[b].skeleton);
        });
        for (uint32_t g = 0; g < lanes.groupCount; ++g)
        {
            const GlobalPassEntry* group[4];
            for (int l = 0; l < 4; ++l)
                group[l] = &e[lanes.groups[g][l]];
            // Empty skeletons match one another and can form a group, but have no node 0 to read.
            if (group[0]->skeleton->NodeCount() > 0)
                GlobalPassLanes(group);
        }
        // The rest node by node across the poses, so one pose's dependent products run beside another's.
        uint32_t most = 0;
        for (uint32_t r = 0; r < lanes.restCount; ++r)
        {
            const GlobalPassEntry& p = e[lanes.rest[r]];
            const uint32_t n = p.skeleton->NodeCount();
            most = std::max(most, n);
            if (n > 0)
                p.global->m_X[0] = p.local->m_X[0];
        }
        // Going up by node index keeps parents ahead of children in each pose; a smaller skeleton
        // simply drops out once i passes its last node.
        for (uint32_t i = 1; i < most; ++i)
            for (uint32_t r = 0; r < lanes.restCount; ++r)
            {
                const GlobalPassEntry& p = e[lanes.rest[r]];
                if (i >= p.skeleton->NodeCount())
                    continue;
                xform* out = p.global->m_X.begin();
                out[i] = XformMul(out[p.skeleton->m_Node[i].m_ParentId], p.local->m_X[i]);
            }
    }
}

// The chain counterpart of the pass above, with the same rule that entries of a batch must not
// depend on one another's output. Each chain needs a current global for the parent of its
// root-most node.
void SkeletonPoseComputeGlobalChainMany(const GlobalChainEntry* entries, uint32_t count)
{
    constexpr uint32_t kBatch = 8;
    for (uint32_t first = 0; first < count; first += kBatch)
    {
        const uint32_t batch = std::min(count - first, kBatch);
        const GlobalChainEntry* e = entries + first;
        int32_t path[kBatch][kChainRoom];
        int length[kBatch];
        int32_t tops[kBatch]; // the parent of each chain's root-most node
        for (uint32_t k = 0; k < batch; ++k)
        {
            length[k] = ChainNodes(*e[k].skeleton, e[k].index, e[k].stop, path[k]);
            // A chain too long for the path buffer is finished here at once. Its length of 0 then
            // keeps it out of the lanes and ends its turn in the interleaved loop before the first
            // step.
            if (length[k] == 0)
                GlobalChainByRecursion(*e[k].skeleton, *e[k].local, *e[k].global, e[k].index, e[k].stop);
            else
                tops[k] = e[k].skeleton->m_Node[uint32_t(path[k][length[k] - 1])].m_ParentId;
        }
        // Chains of the same nodes under the same parent go four in lanes, link by link.
        auto top = [&](uint32_t k) { return tops[k]; };
        const LaneGroups lanes = SortIntoLanes(batch, [&](uint32_t a, uint32_t b) {
            // The length test comes first because tops is not set for chains of length 0. Equal
            // paths under an equal top mean equal parents at every link, so different skeletons
            // may share a group.
            return length[a] > 0 && length[a] == length[b] && top(a) == top(b) &&
                   std::equal(path[a], path[a] + length[a], path[b]);
        });
        for (uint32_t g = 0; g < lanes.groupCount; ++g)
        {
            const uint32_t* k = lanes.groups[g];
            const int32_t* nodes = path[k[0]];
            const int n = length[k[0]];
            const xform* in[4];
            xform* out[4];
            for (int l = 0; l < 4; ++l)
            {
                in[l] = e[k[l]].local->m_X.begin();
                out[l] = e[k[l]].global->m_X.begin();
            }
            const int32_t root = nodes[n - 1], parent = top(k[0]);
            lanes::XformLanes x = lanes::GatherXform(in[0][root], in[1][root], in[2][root], in[3][root]);
            // Without a parent the gathered local transform is already the global one.
            if (parent != -1)
                x = lanes::XformMul(lanes::GatherXform(out[0][parent], out[1][parent], out[2][parent], out[3][parent]), x);
            lanes::ScatterXform(x, out[0][root], out[1][root], out[2][root], out[3][root]);
            // x holds the global of the node just done, which is the parent of the next node on
            // the path, so nothing is gathered back from the poses.
            for (int step = n - 2; step >= 0; --step)
            {
                const int32_t i = nodes[step];
                x = lanes::XformMul(x, lanes::GatherXform(in[0][i], in[1][i], in[2][i], in[3][i]));
                lanes::ScatterXform(x, out[0][i], out[1][i], out[2][i], out[3][i]);
            }
        }
        // The rest link by link across the chains, root-most link first in every chain.
        int most = 0;
        for (uint32_t r = 0; r < lanes.restCount; ++r)
            most = std::max(most, length[lanes.rest[r]]);
        for (int step = 0; step < most; ++step)
            for (uint32_t r = 0; r < lanes.restCount; ++r)
            {
                const uint32_t k = lanes.rest[r];
                if (step >= length[k])
                    continue;
                // Step 0 takes the path's last entry, the root-most one: a chain of length 3
                // visits path[2], path[1], path[0], while a chain of length 1 is done after the
                // first step.
                const int32_t i = path[k][length[k] - 1 - step], parent = e[k].skeleton->m_Node[uint32_t(i)].m_ParentId;
                xform* out = e[k].global->m_X.begin();
                const xform& in = e[k].local->m_X[uint32_t(i)];
                out[i] = parent == -1 ? in : XformMul(out[parent], in);
            }
    }
}

void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t index, int32_t stop)
{
    const SkeletonNode* nodes = skeleton.m_Node.begin();
    const xform* in = global.m_X.begin();
    xform* out = local.m_X.begin();
    // Walks upward, and the order does not affect the result because only globals are read. The
    // globals of the chain and of the stop node's parent must be current. With index equal to
    // stop, a single node is converted.
    for (int32_t i = index;;)
    {
        const int32_t parent = nodes[i].m_ParentId;
        if (parent == -1)
        {
            out[i] = in[i];
            return;
        }
        out[i] = XformInvMul(in[parent], in[i]);
        if (i == stop)
            return;
        i = parent;
    }
}

void SkeletonPoseComputeLocalChainQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t index, int32_t stop)
{
    for (int32_t i = index;;)
    {
        const int32_t parent = skeleton.m_Node[uint32_t(i)].m_ParentId;
        if (parent == -1)
        {
            local.m_X[uint32_t(i)].q = global.m_X[uint32_t(i)].q;
            return;
        }
        // The conjugate serves as the inverse, which holds only for unit rotations, so the
        // parent's global must be normalized. Local translations and scales stay as they were.
        local.m_X[uint32_t(i)].q = QuatNormalize(QuatMul(QuatConj(global.m_X[uint32_t(parent)].q), global.m_X[uint32_t(i)].q));
        if (i == stop)
            return;
        i = parent;
    }
}
} // namespace kinovel
