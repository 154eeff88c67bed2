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
dtNode* FindNode(const dtNodePool& pool, dtPolyRef ref);
// The node of ref, made when new; null when the pool is full.
dtNode* GetNode(dtNodePool& pool, dtPolyRef ref);
uint32_t NodeIndexOf(const dtNodePool& pool, const dtNode* node);
inline dtNode* NodeAtIndex(const dtNodePool& pool, uint32_t index) { return index ? &pool.nodes[index - 1] : nullptr; }
uint32_t NodeBucketOf(dtPolyRef ref, int hashSize);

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
