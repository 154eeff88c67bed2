#include "Runtime/NavMesh/NavMeshNodePool.h"

#include <cstring>

int NavNextPow2(int value)
{
    if (value <= 1)
        return 1;
    uint32_t v = uint32_t(value) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v >= 0x7FFFFFFFu ? 0x40000000 : int(v + 1);
}

uint32_t NavIlog2(uint32_t v)
{
    uint32_t r = 0;
    while (v > 1)
    {
        v >>= 1;
        ++r;
    }
    return r;
}

uint32_t NodeBucketOf(dtPolyRef r, int hashSize)
{
    r += ~(r << 15);
    r ^= (r >> 10);
    r += (r << 3);
    r ^= (r >> 6);
    r += ~(r << 11);
    r ^= (r >> 16);
    return r & uint32_t(hashSize - 1);
}

bool InitNodePool(dtNodePool& pool, int capacity, int hashSize)
{
    FreeNodePool(pool);
    if (capacity < 1 || capacity > kNavMaxPoolNodes || hashSize < 1)
        return false;
    pool.nodes = static_cast<dtNode*>(NavAlloc(sizeof(dtNode) * size_t(capacity)));
    pool.next = static_cast<uint16_t*>(NavAlloc(sizeof(uint16_t) * size_t(capacity)));
    pool.first = static_cast<uint16_t*>(NavAlloc(sizeof(uint16_t) * size_t(hashSize)));
    if (!pool.nodes || !pool.next || !pool.first)
    {
        FreeNodePool(pool);
        return false;
    }
    std::memset(pool.nodes, 0, sizeof(dtNode) * size_t(capacity));
    std::memset(pool.first, 0xFF, sizeof(uint16_t) * size_t(hashSize));
    std::memset(pool.next, 0xFF, sizeof(uint16_t) * size_t(capacity));
    pool.capacity = capacity;
    pool.hashSize = hashSize;
    pool.count = 0;
    return true;
}

void FreeNodePool(dtNodePool& pool)
{
    NavFree(pool.nodes);
    NavFree(pool.next);
    NavFree(pool.first);
    pool = dtNodePool{};
}

void ClearNodePool(dtNodePool& pool)
{
    if (pool.first)
        std::memset(pool.first, 0xFF, sizeof(uint16_t) * size_t(pool.hashSize));
    pool.count = 0;
}

dtNode* FindNode(const dtNodePool& pool, dtPolyRef ref)
{
    if (!pool.first)
        return nullptr;
    for (uint16_t i = pool.first[NodeBucketOf(ref, pool.hashSize)]; i != kNavNullIndex; i = pool.next[i])
        if (pool.nodes[i].id == ref)
            return &pool.nodes[i];
    return nullptr;
}

dtNode* GetNode(dtNodePool& pool, dtPolyRef ref)
{
    if (dtNode* existing = FindNode(pool, ref))
        return existing;
    if (!pool.first || pool.count >= pool.capacity)
        return nullptr;
    const uint16_t i = uint16_t(pool.count++);
    dtNode& node = pool.nodes[i];
    node.cost = 0.0f;
    node.total = 0.0f;
    node.parentAndFlags = 0;
    node.id = ref;
    const uint32_t bucket = NodeBucketOf(ref, pool.hashSize);
    pool.next[i] = pool.first[bucket];
    pool.first[bucket] = i;
    return &node;
}

uint32_t NodeIndexOf(const dtNodePool& pool, const dtNode* node)
{
    return node ? uint32_t(node - pool.nodes) + 1 : 0;
}

bool InitOpenList(dtNodeQueue& list, int capacity)
{
    FreeOpenList(list);
    list.heap = static_cast<dtNode**>(NavAlloc(sizeof(dtNode*) * size_t(capacity + 1)));
    if (!list.heap)
        return false;
    list.capacity = capacity;
    list.count = 0;
    return true;
}

void FreeOpenList(dtNodeQueue& list)
{
    NavFree(list.heap);
    list = dtNodeQueue{};
}

namespace
{
void BubbleUp(dtNodeQueue& list, int i, dtNode* node)
{
    int parent = (i - 1) / 2;
    while (i > 0 && list.heap[parent]->total > node->total)
    {
        list.heap[i] = list.heap[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    list.heap[i] = node;
}

void TrickleDown(dtNodeQueue& list, int i, dtNode* node)
{
    int child = i * 2 + 1;
    while (child < list.count)
    {
        if (child + 1 < list.count && list.heap[child]->total > list.heap[child + 1]->total)
            ++child;
        list.heap[i] = list.heap[child];
        i = child;
        child = i * 2 + 1;
    }
    BubbleUp(list, i, node);
}
} // namespace

void PushOpen(dtNodeQueue& list, dtNode* node)
{
    // The heap holds capacity + 1 slots and never more nodes than the pool has.
    if (list.count > list.capacity)
        return;
    ++list.count;
    BubbleUp(list, list.count - 1, node);
}

dtNode* PopOpen(dtNodeQueue& list)
{
    if (list.count == 0)
        return nullptr;
    dtNode* result = list.heap[0];
    --list.count;
    TrickleDown(list, 0, list.heap[list.count]);
    return result;
}

void UpdateOpen(dtNodeQueue& list, dtNode* node)
{
    for (int i = 0; i < list.count; ++i)
        if (list.heap[i] == node)
        {
            BubbleUp(list, i, node);
            return;
        }
}
