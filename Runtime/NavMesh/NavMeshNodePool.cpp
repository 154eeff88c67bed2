/*
 * Backs graph searches with hash-chained nodes and a binary heap of pointers to them. Chains link
 * nodes by 16-bit index, while the heap borrows the pool's nodes and owns just its pointer array.
 * Heap order depends on total and cost, so a queued node whose values change needs UpdateOpen
 * before further heap work.
 */
#include "Runtime/NavMesh/NavMeshNodePool.h"

#include <cstring>

int NavNextPow2(int value)
{
    if (value <= 1)
        return 1;
    // Subtracting one first keeps exact powers unchanged: 8 becomes 7, fills to 7 and returns 8,
    // while 9 becomes 8, fills to 15 and returns 16.
    uint32_t v = uint32_t(value) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    // The cap applies where v + 1 would be 2^31, which an int cannot hold.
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
    // Bytes of 0xFF make every entry 0xFFFF, the kNavNullIndex that ends a chain.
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
    // Emptying the buckets is enough, because GetNode rewrites a node's fields and its next link
    // when handing it out again.
    if (pool.first)
        std::memset(pool.first, 0xFF, sizeof(uint16_t) * size_t(pool.hashSize));
    pool.count = 0;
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
// Smaller totals first; of equal totals the dearer one first, as it lies nearer the goal.
inline bool Before(const dtNode* a, const dtNode* b)
{
    return a->total < b->total || (a->total == b->total && a->cost > b->cost);
}

void BubbleUp(dtNodeQueue& list, int i, dtNode* node)
{
    int parent = (i - 1) / 2;
    while (i > 0 && Before(node, list.heap[parent]))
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
        if (child + 1 < list.count && Before(list.heap[child + 1], list.heap[child]))
            ++child;
        list.heap[i] = list.heap[child];
        i = child;
        child = i * 2 + 1;
    }
    // The hole sank to a leaf without comparing node, so node may now have to climb back up.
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
            // Moves towards the root only, so the node's total must have dropped, or stayed equal
            // with a cost no lower.
            BubbleUp(list, i, node);
            return;
        }
}
