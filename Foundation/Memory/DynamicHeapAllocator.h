#pragma once

#include <cstddef>

#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Threads/Mutex.h"

// Heap of TLSF pools taken from LLAlloc one pool increment at a time, with large requests straight from
// LLAlloc. Requests below the split limit and the others keep separate pool lists; a pool is returned to
// the system as soon as its last block is freed.
template<class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    // poolIncrement: bytes of each new pool; splitLimit: requests needing fewer bytes use the first list.
    DynamicHeapAllocator(size_t poolIncrement, size_t splitLimit, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    bool CheckIntegrity() override;
    void GetFreeBlockHistogram(int* counts, int bucketCount) override;
    void GetUsedBlockHistogram(int* counts, int bucketCount) override;
    size_t GetPtrSize(const void* p) const override;
    void* GetAllocationHeader(const void* p) const override;

    // Number of pools alive in both lists.
    int GetPoolCount();
    // Number of live large allocations.
    int GetLargeAllocationCount();

private:
    struct PoolElement
    {
        PoolElement* previous;
        PoolElement* next;
        void* tlsf;
        char* memory;
        size_t size;
        size_t allocationCount;
        size_t bytesUsed;
        bool Holds(const void* p) const { return p >= memory && p < memory + size; }
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* userPtr;
        size_t size;
    };
    // Circular list with a head element that holds no pool.
    struct PoolList
    {
        PoolElement head;
        void Init() { head.previous = head.next = &head; }
        bool Empty() const { return head.next == &head; }
    };

    static size_t RoundRequest(size_t n);
    PoolList& ListFor(size_t n) { return n < m_SplitLimit ? m_SmallPools : m_LargePools; }
    void PushFront(PoolList& list, PoolElement* pool);
    void Unlink(PoolElement* pool);
    PoolElement* FindPool(const void* raw);
    void* AllocateLarge(size_t size, size_t n, int alignment);
    void Lock() { if (m_UseLocking) m_Mutex.Lock(); }
    void Unlock() { if (m_UseLocking) m_Mutex.Unlock(); }
    void WalkUsedOrFree(int* counts, int bucketCount, bool used);

    size_t m_SplitLimit;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    Mutex m_Mutex;
    bool m_UseLocking;
    size_t m_PoolIncrement;
    LargeAllocation* m_LargeAllocations = nullptr;
};

struct LowLevelAllocator;
extern template class DynamicHeapAllocator<LowLevelAllocator>;
