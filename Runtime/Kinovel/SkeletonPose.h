#pragma once

#include <cstdint>

#include "Runtime/Kinovel/AvatarConstant.h"

namespace kinovel
{
// An identity xform per node of the skeleton (no array for a skeleton without nodes); null when the
// allocator has no room for the record.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
// The first min(counts) nodes of src over dst.
void SkeletonPoseCopy(const SkeletonPose& src, SkeletonPose& dst);
// dst[indexArray[i]] = src[i]; entries of -1 are skipped.
void SkeletonPoseCopyByIndex(const SkeletonPose& src, SkeletonPose& dst, uint32_t count, const int32_t* indexArray);

// The lowest node with that id, -1 when none.
int32_t FindIndexInBlobArray(const Skeleton& skeleton, uint32_t id);
// out[i] = the node of dst with the id of src's node i.
void SkeletonBuildIndexArray(int32_t* out, const Skeleton& src, const Skeleton& dst);
// out[j] = the src node that indexArray maps onto dst node j (the higher one wins), else -1.
void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* indexArray, const Skeleton& src, const Skeleton& dst);

// Local to global over every node; local and global may be one pose.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
// The global xforms of the count nodes and of their ancestors only, each once, with the bits the whole
// pass gives them; the other nodes keep what they held.
void SkeletonPoseComputeGlobalOf(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, const int32_t* nodes,
                                 uint32_t count);
// The global xform of index and its ancestors up to stop (-1: the root), root-most first.
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t index, int32_t stop);
void SkeletonPoseComputeGlobalChainQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t index, int32_t stop);
// The local xform of index and its ancestors up to stop, child first; may run in place.
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t index, int32_t stop);
void SkeletonPoseComputeLocalChainQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t index, int32_t stop);

// Several independent poses' passes at once; each pose gets the bits of its own pass. Four poses of
// skeletons with the same parents (or four chains of the same nodes) go in the four lanes of one product;
// the rest node by node across the poses (or link by link across the chains), so that one pose's
// dependent products run beside another's. The poses of different entries must not overlap.
struct GlobalPassEntry
{
    const Skeleton* skeleton;
    const SkeletonPose* local;
    SkeletonPose* global;
};
void SkeletonPoseComputeGlobalMany(const GlobalPassEntry* entries, uint32_t count);
struct GlobalChainEntry
{
    const Skeleton* skeleton;
    const SkeletonPose* local;
    SkeletonPose* global;
    int32_t index, stop;
};
void SkeletonPoseComputeGlobalChainMany(const GlobalChainEntry* entries, uint32_t count);
// Global to local over every node (children first, so it may run in place).
void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);
} // namespace kinovel
