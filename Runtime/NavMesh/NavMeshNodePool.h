#pragma once

// The search nodes of the graph searches: a fixed pool found through a small hash, and a binary min-heap
// ordered by each node's total cost.

#include "Runtime/NavMesh/NavMeshTypes.h"

enum : uint32_t
{
    kNavNodeParentMask = 0x3FFFFFFFu,
    kNavNodeOpen = 0x40000000u,
    kNavNodeClosed = 0x80000000u,
};
constexpr uint16_t kNavNullIndex = 0xFFFF;
constexpr int kNavMaxPoolNodes = 65535;

struct dtNode
{
    Vector3f pos;
    float cost;
    float total;
    uint32_t parentAndFlags; // low 30 bits: 1-based parent index
    dtPolyRef id;

    uint32_t Parent() const { return parentAndFlags & kNavNodeParentMask; }
    void SetParent(uint32_t index) { parentAndFlags = (parentAndFlags & ~kNavNodeParentMask) | (index & kNavNodeParentMask); }
};

struct dtNodePool
{
    dtNode* nodes = nullptr;
    uint16_t* first = nullptr;
    uint16_t* next = nullptr;
    int capacity = 0;
    int hashSize = 0;
    int count = 0;
};

struct dtNodeQueue
{
    dtNode** heap = nullptr;
    int capacity = 0;
    int count = 0;
};

// Allocates the pool (at most 65535 nodes, hashSize a power of two); false when memory runs out.
bool InitNodePool(dtNodePool& pool, int capacity, int hashSize);
void FreeNodePool(dtNodePool& pool);
void ClearNodePool(dtNodePool& pool);
// Inline, as the path search looks up every neighbour it reaches.
inline uint32_t NodeBucketOf(dtPolyRef r, int hashSize)
{
    r += ~(r << 15);
    r ^= (r >> 10);
    r += (r << 3);
    r ^= (r >> 6);
    r += ~(r << 11);
    r ^= (r >> 16);
    return r & uint32_t(hashSize - 1);
}

inline dtNode* FindNodeInBucket(const dtNodePool& pool, dtPolyRef ref, uint32_t bucket)
{
    for (uint16_t i = pool.first[bucket]; i != kNavNullIndex; i = pool.next[i])
        if (pool.nodes[i].id == ref)
            return &pool.nodes[i];
    return nullptr;
}

inline dtNode* FindNode(const dtNodePool& pool, dtPolyRef ref)
{
    return pool.first ? FindNodeInBucket(pool, ref, NodeBucketOf(ref, pool.hashSize)) : nullptr;
}

// The node of ref, made when new; null when the pool is full.
inline dtNode* GetNode(dtNodePool& pool, dtPolyRef ref)
{
    if (!pool.first)
        return nullptr;
    const uint32_t bucket = NodeBucketOf(ref, pool.hashSize);
    if (dtNode* existing = FindNodeInBucket(pool, ref, bucket))
        return existing;
    if (pool.count >= pool.capacity)
        return nullptr;
    const uint16_t i = uint16_t(pool.count++);
    dtNode& node = pool.nodes[i];
    node.cost = 0.0f;
    node.total = 0.0f;
    node.parentAndFlags = 0;
    node.id = ref;
    pool.next[i] = pool.first[bucket];
    pool.first[bucket] = i;
    return &node;
}

inline uint32_t NodeIndexOf(const dtNodePool& pool, const dtNode* node)
{
    return node ? uint32_t(node - pool.nodes) + 1 : 0;
}
inline dtNode* NodeAtIndex(const dtNodePool& pool, uint32_t index) { return index ? &pool.nodes[index - 1] : nullptr; }

bool InitOpenList(dtNodeQueue& list, int capacity);
void FreeOpenList(dtNodeQueue& list);
inline void ClearOpenList(dtNodeQueue& list) { list.count = 0; }
void PushOpen(dtNodeQueue& list, dtNode* node);
dtNode* PopOpen(dtNodeQueue& list);
void UpdateOpen(dtNodeQueue& list, dtNode* node);

// The smallest power of two at least value (1 for 0 or less).
int NavNextPow2(int value);
// log2 of a power of two.
uint32_t NavIlog2(uint32_t value);
