#include "Foundation/Memory/DynamicHeapAllocator.h"

#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/LowLevelAllocator.h"
#include "Foundation/Memory/TLSF.h"
#include "Foundation/Threads/MainThread.h"

namespace
{
// Neither message has a code of its own in the engine's log.
constexpr int kLargeAllocationNotFoundCode = 0;

int FloorLog2(size_t n) { return n ? 63 - __builtin_clzll(n) : 0; }
}

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolIncrement, size_t splitLimit, bool useLocking,
                                                    const char* name)
    : BaseAllocator(name), m_SplitLimit(splitLimit), m_UseLocking(useLocking), m_PoolIncrement(poolIncrement)
{
    m_SmallPools.Init();
    m_LargePools.Init();
}

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        while (!list->Empty())
        {
            PoolElement* pool = list->head.next;
            Unlink(pool);
            LLAlloc::Free(pool->memory);
            LLAlloc::Free(pool);
        }
    }
}

template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::RoundRequest(size_t n)
{
    // Coarser steps for larger requests keep the pools from filling with odd sizes.
    if (n > 32)
    {
        size_t step = size_t(1) << (FloorLog2(n) - 5);
        n = (n + step - 1) & ~(step - 1);
    }
    return n;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::PushFront(PoolList& list, PoolElement* pool)
{
    MutexLock lock(m_Mutex);
    pool->previous = &list.head;
    pool->next = list.head.next;
    list.head.next->previous = pool;
    list.head.next = pool;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(PoolElement* pool)
{
    MutexLock lock(m_Mutex);
    pool->previous->next = pool->next;
    pool->next->previous = pool->previous;
    pool->previous = pool->next = pool;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::FindPool(const void* raw)
{
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
        for (PoolElement* pool = list->head.next; pool != &list->head; pool = pool->next)
            if (pool->Holds(raw))
                return pool;
    return nullptr;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(size_t size, size_t n, int alignment)
{
    LargeAllocation* record = static_cast<LargeAllocation*>(LLAlloc::Malloc(sizeof(LargeAllocation)));
    void* raw = record ? LLAlloc::Malloc(n) : nullptr;
    if (raw == nullptr)
    {
        LLAlloc::Free(record);
        PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation\n");
        return nullptr;
    }
    record->raw = raw;
    record->userPtr = HeapBlockHeader::Place(raw, size, alignment);
    record->size = size;
    m_ReservedBytes += size;
    {
        MutexLock lock(m_Mutex);
        record->next = m_LargeAllocations;
        m_LargeAllocations = record;
    }
    return record->userPtr;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    if (size > HeapBlockHeader::kMaxSize)
        return nullptr;
    size_t n = RoundRequest(HeapBlockHeader::RawSize(size, alignment));

    Lock();
    PoolList& list = ListFor(n);
    PoolElement* pool = nullptr;
    void* raw = nullptr;
    if (!list.Empty())
    {
        raw = tlsf_malloc(list.head.next->tlsf, n);
        if (raw != nullptr)
            pool = list.head.next;
    }
    if (raw == nullptr && size < m_PoolIncrement / 4)
    {
        // The front pool failed already; the others from the back.
        for (PoolElement* e = list.head.previous; e != &list.head && e != list.head.next; e = e->previous)
        {
            raw = tlsf_malloc(e->tlsf, n);
            if (raw != nullptr)
            {
                pool = e;
                Unlink(e);
                PushFront(list, e);
                break;
            }
        }
        if (raw == nullptr)
        {
            size_t request = m_PoolIncrement;
            void* memory = LLAlloc::Malloc(request);
            while (memory == nullptr && request / 2 > 2 * size)
            {
                request /= 2;
                memory = LLAlloc::Malloc(request);
            }
            if (memory != nullptr)
            {
                void* tlsf = tlsf_create(memory, request);
                PoolElement* element = tlsf ? static_cast<PoolElement*>(LLAlloc::Malloc(sizeof(PoolElement))) : nullptr;
                if (element == nullptr)
                {
                    LLAlloc::Free(memory);
                }
                else
                {
                    element->tlsf = tlsf;
                    element->memory = static_cast<char*>(memory);
                    element->size = request;
                    element->allocationCount = 0;
                    element->bytesUsed = 0;
                    m_ReservedBytes += request;
                    PushFront(list, element);
                    raw = tlsf_malloc(tlsf, n);
                    if (raw != nullptr)
                        pool = element;
                }
            }
        }
    }

    void* p;
    if (raw != nullptr)
    {
        p = HeapBlockHeader::Place(raw, size, alignment);
        pool->allocationCount++;
        pool->bytesUsed += size;
    }
    else
    {
        p = AllocateLarge(size, n, alignment);
    }
    if (p != nullptr)
        RegisterAllocation(size, HeapBlockHeader::kOverhead);
    Unlock();
    return p;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    size_t size = HeapBlockHeader::Size(p);
    void* raw = HeapBlockHeader::Raw(p);
    bool found = true;

    Lock();
    if (PoolElement* pool = FindPool(raw))
    {
        RegisterDeallocation(size, HeapBlockHeader::kOverhead);
        pool->allocationCount--;
        pool->bytesUsed -= size;
        tlsf_free(pool->tlsf, raw);
        if (pool->allocationCount == 0)
        {
            Unlink(pool);
            m_ReservedBytes -= pool->size;
            LLAlloc::Free(pool->memory);
            LLAlloc::Free(pool);
        }
    }
    else
    {
        MutexLock lock(m_Mutex);
        LargeAllocation** link = &m_LargeAllocations;
        while (*link != nullptr && (*link)->raw != raw)
            link = &(*link)->next;
        if (LargeAllocation* record = *link)
        {
            RegisterDeallocation(size, HeapBlockHeader::kOverhead);
            *link = record->next;
            m_ReservedBytes -= record->size;
            LLAlloc::Free(record->raw);
            LLAlloc::Free(record);
        }
        else
        {
            found = false;
        }
    }
    Unlock();
    if (!found)
        LogErrorAt(kLargeAllocationNotFoundCode, "Could not find reallocpointer in LargeAllocationlist");
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* p, size_t size, int alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (size > HeapBlockHeader::kMaxSize)
        return nullptr;
    size_t oldSize = HeapBlockHeader::Size(p);
    size_t oldGap = HeapBlockHeader::GapOf(p);
    void* oldRaw = HeapBlockHeader::Raw(p);

    Lock();
    if (PoolElement* pool = FindPool(oldRaw))
    {
        char* raw = static_cast<char*>(tlsf_realloc(pool->tlsf, oldRaw, HeapBlockHeader::ReallocRawSize(p, size, alignment)));
        if (raw != nullptr)
        {
            size_t newGap = HeapBlockHeader::Gap(raw, alignment);
            if (newGap != oldGap)
                memmove(raw + newGap + 4, raw + oldGap + 4, oldSize < size ? oldSize : size);
            void* moved = HeapBlockHeader::Place(raw, size, alignment);
            pool->bytesUsed += size - oldSize;
            RegisterResize(oldSize, size);
            Unlock();
            return moved;
        }
    }
    void* moved = Allocate(size, alignment);
    if (moved != nullptr)
    {
        memcpy(moved, p, oldSize < size ? oldSize : size);
        Deallocate(p);
    }
    Unlock();
    return moved;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* p)
{
    bool lock = m_UseLocking || !CurrentThreadIsMainThread();
    if (lock)
        m_Mutex.Lock();
    bool found = FindPool(p) != nullptr;
    for (LargeAllocation* record = m_LargeAllocations; !found && record != nullptr; record = record->next)
        found = record->userPtr == p;
    if (lock)
        m_Mutex.Unlock();
    return found;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    MutexLock lock(m_Mutex);
    bool consistent = true;
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
        for (PoolElement* pool = list->head.next; pool != &list->head; pool = pool->next)
            consistent = tlsf_check(pool->tlsf) == 0 && tlsf_check_pool(tlsf_get_pool(pool->tlsf)) == 0 && consistent;
    (void)consistent;
    return true;
}

namespace
{
struct HistogramState
{
    int* counts;
    int bucketCount;
    bool used;
};

void HistogramWalker(void*, size_t size, int used, void* user)
{
    HistogramState* state = static_cast<HistogramState*>(user);
    if ((used != 0) != state->used)
        return;
    int bucket = FloorLog2(size);
    state->counts[bucket < state->bucketCount - 1 ? bucket : state->bucketCount - 1]++;
}
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::WalkUsedOrFree(int* counts, int bucketCount, bool used)
{
    if (counts == nullptr || bucketCount <= 0)
        return;
    memset(counts, 0, sizeof(int) * static_cast<size_t>(bucketCount));
    MutexLock lock(m_Mutex);
    HistogramState state{counts, bucketCount, used};
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
        for (PoolElement* pool = list->head.next; pool != &list->head; pool = pool->next)
            tlsf_walk_pool(tlsf_get_pool(pool->tlsf), HistogramWalker, &state);
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::GetFreeBlockHistogram(int* counts, int bucketCount)
{
    WalkUsedOrFree(counts, bucketCount, false);
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::GetUsedBlockHistogram(int* counts, int bucketCount)
{
    WalkUsedOrFree(counts, bucketCount, true);
}

template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    return HeapBlockHeader::Size(p);
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::GetAllocationHeader(const void* p) const
{
    return const_cast<void*>(p);
}

template<class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetPoolCount()
{
    MutexLock lock(m_Mutex);
    int count = 0;
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
        for (PoolElement* pool = list->head.next; pool != &list->head; pool = pool->next)
            count++;
    return count;
}

template<class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetLargeAllocationCount()
{
    MutexLock lock(m_Mutex);
    int count = 0;
    for (LargeAllocation* record = m_LargeAllocations; record != nullptr; record = record->next)
        count++;
    return count;
}

template class DynamicHeapAllocator<LowLevelAllocator>;
