/*
 * Tracks heap blocks by address and moves their memory between the system allocator, a per-thread
 * cache and a per-heap chunk pool. The bitmap table records ownership: a block is entered once its
 * header is written and removed before its memory is given back, so a reused address is not taken
 * for the old block. Blocks of run chunks have no bit and are recognised by their chunk's class
 * word. Neither table nor pool locks; the heap holds its lock while it changes them, but frees or
 * resizes a system block outside it.
 */
#include "Foundation/Memory/DefaultAllocator.h"

#include <cstring>
#include <pthread.h>
#include <sys/mman.h>

#include "Foundation/Memory/LowLevelAllocator.h"

// Each entry leads to 32 MB of addresses, so one middle table spans 32 GB.
struct AllocationPointerTable::Middle
{
    Low* lows[kMiddleCount];
};
// 4096 entries of 32 GB each reach 128 TB, which is the full 47 bits.
struct AllocationPointerTable::Root
{
    Middle* middles[kRootCount];
};

size_t AllocationPointerTable::RootBytes() { return sizeof(Root); }
size_t AllocationPointerTable::MiddleBytes() { return sizeof(Middle); }
size_t AllocationPointerTable::LowBytes() { return sizeof(Low); }
size_t AllocationPointerTable::LeafBytes() { return sizeof(Leaf); }

// Works from the leaves up, because each table holds the pointers needed to free the level below
// it.
AllocationPointerTable::~AllocationPointerTable()
{
    if (m_Root == nullptr)
        return;
    for (Middle* middle : m_Root->middles)
    {
        if (middle == nullptr)
            continue;
        for (Low* low : middle->lows)
        {
            if (low == nullptr)
                continue;
            for (Leaf* leaf : low->leaves)
                LowLevelAllocator::Free(leaf);
            LowLevelAllocator::Free(low);
        }
        LowLevelAllocator::Free(middle);
    }
    LowLevelAllocator::Free(m_Root);
    m_Root = nullptr;
    // The cached low table is gone as well; no address within the table's range matches this key.
    m_CachedKey = ~uintptr_t(0);
    m_CachedLow = nullptr;
}

namespace
{
// Adds to overheadDelta instead of setting it, so one insertion can sum all the levels it took. On
// failure the delta stays as it was.
template<class T>
T* TakeZeroed(size_t& overheadDelta)
{
    // Malloc and clear rather than Calloc: an emptied leaf freed a moment ago is then taken back from
    // the system allocator's per-thread cache.
    T* table = static_cast<T*>(LowLevelAllocator::Malloc(sizeof(T)));
    if (table == nullptr)
        return nullptr;
    memset(static_cast<void*>(table), 0, sizeof(T));
    overheadDelta += sizeof(T);
    return table;
}
}

// For example, 0x12345670 goes through root entry 0, middle entry 9 and low entry 52; within the
// leaf it is word 21, bit 39. Levels taken before a failure stay linked and counted, so the caller
// must account for overheadDelta even when the result is null.
AllocationPointerTable::Leaf** AllocationPointerTable::FindSlot(uintptr_t a, bool make, size_t& overheadDelta) const
{
    // The index masks would drop the higher bits and let such an address share the slot of a lower
    // one.
    if ((a >> kAddressBits) != 0)
        return nullptr;
    if (m_Root == nullptr && (!make || (m_Root = TakeZeroed<Root>(overheadDelta)) == nullptr))
        return nullptr;
    Middle*& middle = m_Root->middles[(a >> kRootShift) & (kRootCount - 1)];
    if (middle == nullptr && (!make || (middle = TakeZeroed<Middle>(overheadDelta)) == nullptr))
        return nullptr;
    Low*& low = middle->lows[(a >> kMiddleShift) & (kMiddleCount - 1)];
    if (low == nullptr && (!make || (low = TakeZeroed<Low>(overheadDelta)) == nullptr))
        return nullptr;
    // Lookups write this cache too, although the method is const, so even a reader needs exclusive
    // access.
    m_CachedKey = a >> kMiddleShift;
    m_CachedLow = low;
    return &low->leaves[LeafIndex(a)];
}

AllocationPointerTable::Leaf* AllocationPointerTable::FindLeaf(uintptr_t a) const
{
    size_t unused = 0;
    Leaf** slot = FindSlot(a, false, unused);
    return slot != nullptr ? *slot : nullptr;
}

// Takes the slot by reference so that the low table's entry becomes null too; a later lookup then
// finds a missing leaf instead of freed memory.
void AllocationPointerTable::FreeLeaf(Leaf*& leaf, size_t& overheadDelta)
{
    LowLevelAllocator::Free(leaf);
    leaf = nullptr;
    overheadDelta = sizeof(Leaf);
}

bool AllocationPointerTable::InsertSlow(uintptr_t a, size_t& overheadDelta)
{
    overheadDelta = 0;
    Leaf** slot = FindSlot(a, true, overheadDelta);
    if (slot == nullptr)
        return false;
    if (*slot == nullptr && (*slot = TakeZeroed<Leaf>(overheadDelta)) == nullptr)
        return false;
    // FindSlot has cached the low table and the leaf now exists, so Insert takes its direct path
    // and cannot return here. Its own delta of 0 is dropped to keep the sum gathered above.
    size_t unused;
    return Insert(reinterpret_cast<const void*>(a), unused);
}

bool AllocationPointerTable::RemoveSlow(uintptr_t a, size_t& overheadDelta)
{
    overheadDelta = 0;
    // This lookup also caches the low table, which lets Remove reach the leaf directly.
    Leaf* leaf = FindLeaf(a);
    return leaf != nullptr && Remove(reinterpret_cast<const void*>(a), overheadDelta);
}

// The leaf's count is left alone: it still includes this block, so removing the leaf's other
// blocks cannot bring it to 0 and free it.
bool AllocationPointerTable::Suspend(const void* p)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    Leaf* leaf = FindLeaf(a);
    if (leaf == nullptr)
        return false;
    uint64_t& word = leaf->words[WordIndex(a)];
    bool was = (word & Bit(a)) != 0;
    word &= ~Bit(a);
    return was;
}

// Only the bit is set, since Suspend never lowered the count.
void AllocationPointerTable::Restore(const void* p)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (Leaf* leaf = FindLeaf(a))
        leaf->words[WordIndex(a)] |= Bit(a);
}

// Gives up the count kept by Suspend without touching the bit. If a new block was recorded at the
// old address meanwhile, Insert raised the count from 1 to 2, and this brings it back to 1 for the
// new block.
void AllocationPointerTable::Release(const void* p, size_t& overheadDelta)
{
    overheadDelta = 0;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    size_t unused = 0;
    Leaf** slot = FindSlot(a, false, unused);
    if (slot != nullptr && *slot != nullptr && --(*slot)->count == 0)
        FreeLeaf(*slot, overheadDelta);
}

// Starts zeroed in each thread, so the budget of 0 sends the first block given back to GiveSlow.
__thread SmallBlockCache::State SmallBlockCache::t_State;

namespace
{
pthread_key_t g_CacheKey;
bool g_CacheKeyMade = false;
pthread_once_t g_CacheKeyOnce = PTHREAD_ONCE_INIT;

void ReleaseCacheAtThreadEnd(void*) { SmallBlockCache::Release(true); }
void MakeCacheKey() { g_CacheKeyMade = pthread_key_create(&g_CacheKey, &ReleaseCacheAtThreadEnd) == 0; }
}

void SmallBlockCache::GiveSlow(void* block)
{
    State& state = t_State;
    size_t n = LowLevelAllocator::GetSize(block);
    // A stopped thread is excluded because its lists have already been emptied at thread end. A
    // size of 0 would wrap to a huge value and fail the range test.
    if (kEnabled && n - 1 < kMaxRaw && state.budget == 0 && !state.stopped)
    {
        // The thread's first block: its blocks go back when it ends (the key's value must not be null).
        pthread_once(&g_CacheKeyOnce, &MakeCacheKey);
        if (g_CacheKeyMade && pthread_setspecific(g_CacheKey, &state) == 0)
        {
            // The budget must be set before Give is called, or Give would come straight back here.
            state.budget = kBudget;
            Give(block);
            return;
        }
    }
    LowLevelAllocator::Free(block);
}

void SmallBlockCache::Release(bool stop)
{
    State& state = t_State;
    for (void*& head : state.heads)
        while (head != nullptr)
        {
            // The link lies inside the block, so it must be read before the block is freed.
            void* next = *static_cast<void**>(head);
            LowLevelAllocator::Free(head);
            head = next;
        }
    state.bytes = 0;
    if (stop)
    {
        state.stopped = true;
        state.budget = 0;
    }
}

SizeClassPool::~SizeClassPool()
{
    if (m_Reserved != 0 && m_Live == 0)
        munmap(reinterpret_cast<void*>(m_Base), m_Reserved);
}

char* SizeClassPool::TakeChunk()
{
    if (m_FreeChunks != nullptr)
    {
        char* chunk = m_FreeChunks;
        // The link shares offset 8 with the balance of a run chunk, which is no longer needed once
        // the chunk is free.
        m_FreeChunks = *reinterpret_cast<char**>(chunk + 8);
        return chunk;
    }
    if (m_Reserved == 0)
    {
        if (m_Unavailable)
            return nullptr;
        void* range = mmap(nullptr, kRangeSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED)
        {
            // Remembered so that later requests do not repeat the failed mmap.
            m_Unavailable = true;
            return nullptr;
        }
        // The base is stored before the size is released. Owns loads the size with acquire, so a
        // thread that sees a non-zero size also sees the base.
        __atomic_store_n(&m_Base, reinterpret_cast<uintptr_t>(range), __ATOMIC_RELAXED);
        __atomic_store_n(&m_Reserved, kRangeSize, __ATOMIC_RELEASE);
    }
    // The 512 MB range holds 8192 chunks. After that a small request falls through to TakeRaw in
    // AllocateBlock.
    if (m_Used + kChunkSize > m_Reserved)
        return nullptr;
    char* chunk = reinterpret_cast<char*>(m_Base + m_Used);
    m_Used += kChunkSize;
    return chunk;
}

// A request of 40 raw bytes has class 2 and gets a 48-byte block; the 65520 usable bytes of a
// chunk hold 1365 of them.
void* SizeClassPool::Carve(size_t sizeClass)
{
    const size_t blockSize = (sizeClass + 1) * 16;
    // Both pointers start null, so a class's first request starts a chunk. A tail shorter than a
    // block is left unused: class 1 carves 2047 blocks of 32 bytes and leaves 16 bytes.
    if (size_t(m_Limit[sizeClass] - m_Cursor[sizeClass]) < blockSize)
    {
        char* chunk = TakeChunk();
        if (chunk == nullptr)
            return nullptr;
        *reinterpret_cast<uint32_t*>(chunk) = uint32_t(sizeClass);
        m_Cursor[sizeClass] = chunk + kChunkHeader;
        m_Limit[sizeClass] = chunk + kChunkSize;
    }
    void* block = m_Cursor[sizeClass];
    m_Cursor[sizeClass] += blockSize;
    ++m_Live;
    return block;
}

char* SizeClassPool::TakeRunChunk()
{
    char* chunk = TakeChunk();
    if (chunk == nullptr)
        return nullptr;
    *reinterpret_cast<uint32_t*>(chunk) = kRunChunk;
    Balance(chunk) = kRunHold;
    // The whole chunk counts as one live block, which keeps the destructor from unmapping the
    // range while the chunk is in use.
    ++m_Live;
    return chunk;
}

// Example: an owner carves 3 blocks and one is freed, giving the hold minus 1. Letting go adds 3
// minus the hold, which leaves 2, and the last two frees bring it to 0. Frees and release may
// therefore come in either order.
bool SizeClassPool::Settle(char* chunk, int64_t change)
{
    int64_t& balance = Balance(chunk);
    balance += change;
    if (balance != 0)
        return false;
    // Nothing of it is live and nobody carves from it: the chunk serves the next taker whole.
    *reinterpret_cast<uint32_t*>(chunk) = kFreeChunk;
    *reinterpret_cast<char**>(chunk + 8) = m_FreeChunks;
    m_FreeChunks = chunk;
    --m_Live;
    return true;
}

template<class LLAlloc>
ZanthDefaultAllocator<LLAlloc>::ZanthDefaultAllocator(const char* name, bool pooled)
    : BaseAllocator(name), m_Pooled(pooled && SizeClassPool::kEnabled)
{
}

template<class LLAlloc>
ZanthDefaultAllocator<LLAlloc>::~ZanthDefaultAllocator() = default;

template<class LLAlloc>
void* ZanthDefaultAllocator<LLAlloc>::RecordSlow(void* raw, void* p, size_t size, bool taken)
{
    size_t tableBytes;
    bool recorded = m_Table.Insert(p, tableBytes);
    // Added even when the insertion failed, since upper levels taken on the way stay in the table.
    m_OverheadBytes += tableBytes;
    if (recorded)
        RegisterBlock(size);
    // A pool block must return to its list while the lock is still held; a system block is freed
    // after unlocking.
    if (!recorded && m_Pool.Owns(raw))
    {
        m_Pool.Give(raw);
        m_Lock.Unlock(taken);
        return nullptr;
    }
    m_Lock.Unlock(taken);
    if (!recorded)
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    return p;
}

template<class LLAlloc>
char* ZanthDefaultAllocator<LLAlloc>::TakeRunChunk()
{
    if (!m_Pooled)
        return nullptr;
    HeapLockGuard lock(m_Lock);
    char* chunk = m_Pool.TakeRunChunk();
    if (chunk != nullptr)
        RegisterBlock(SizeClassPool::kChunkSize);
    return chunk;
}

template<class LLAlloc>
void ZanthDefaultAllocator<LLAlloc>::ReleaseRunChunk(char* chunk, size_t carved)
{
    // While carved blocks are still live the chunk stays registered, and FreeRunBlock unregisters
    // it with the last of them.
    HeapLockGuard lock(m_Lock);
    if (m_Pool.ReleaseRunChunk(chunk, carved))
        UnregisterBlock(SizeClassPool::kChunkSize, 0);
}

// Releases the lock on both paths, so callers must not touch the heap's state afterwards.
template<class LLAlloc>
bool ZanthDefaultAllocator<LLAlloc>::FreeRunBlock(void* p, bool taken)
{
    if (!m_Pool.IsRunBlock(p))
    {
        m_Lock.Unlock(taken);
        return false;
    }
    if (m_Pool.ReleaseRunBlock(p))
        UnregisterBlock(SizeClassPool::kChunkSize, 0);
    m_Lock.Unlock(taken);
    return true;
}

template<class LLAlloc>
bool ZanthDefaultAllocator<LLAlloc>::TryDeallocateSlow(void* p, bool taken)
{
    // A run block has no bit: its chunk says so before the table is walked for it.
    if (m_Pool.IsRunBlock(p))
        return FreeRunBlock(p, taken);
    size_t tableBytes;
    if (!m_Table.Remove(p, tableBytes))
    {
        m_Lock.Unlock(taken);
        return false;
    }
    // The header is read before ReleaseRaw, which may overwrite the block with a list link or free
    // it.
    UnregisterBlock(HeapBlockHeader::Size(p), tableBytes);
    ReleaseRaw(HeapBlockHeader::Raw(p), taken);
    return true;
}

template<class LLAlloc>
void ZanthDefaultAllocator<LLAlloc>::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    bool taken = m_Lock.Lock();
    if (m_Pool.IsRunBlock(p))
    {
        FreeRunBlock(p, taken);
        return;
    }
    size_t tableBytes = 0;
    m_Table.Remove(p, tableBytes);
    UnregisterBlock(HeapBlockHeader::Size(p), tableBytes);
    ReleaseRaw(HeapBlockHeader::Raw(p), taken);
}

template<class LLAlloc>
void* ZanthDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, int alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (size > HeapBlockHeader::kMaxSize)
        return nullptr;

    // Read now, because the old header may be gone after the realloc.
    size_t oldSize = HeapBlockHeader::Size(p);
    size_t oldGap = HeapBlockHeader::GapOf(p);
    void* oldRaw = HeapBlockHeader::Raw(p);

    // A pool block cannot be resized where it lies: it moves to a new block.
    if (m_Pool.Owns(oldRaw))
    {
        void* moved = AllocateBlock(size, alignment);
        if (moved == nullptr)
            return nullptr;
        memcpy(moved, p, oldSize < size ? oldSize : size);
        Deallocate(p);
        return moved;
    }

    // The system realloc runs outside the lock. Once it releases the old address another heap may get
    // it, so the old bit is cleared first; its leaf is kept until the outcome is known, so that a
    // failure can set the bit again without taking a table.
    bool held;
    {
        HeapLockGuard lock(m_Lock);
        held = m_Table.Suspend(p);
    }
    char* raw = static_cast<char*>(LLAlloc::Realloc(oldRaw, HeapBlockHeader::ReallocRawSize(p, size, alignment)));
    if (raw == nullptr)
    {
        HeapLockGuard lock(m_Lock);
        if (held)
            m_Table.Restore(p);
        return nullptr;
    }
    size_t newGap = HeapBlockHeader::Gap(raw, alignment);
    // The bytes move before Place writes the new header. If the gap grows from 12 to 44, Place
    // writes at raw + 40 and raw + 44, inside the old bytes that start at raw + 16.
    if (newGap != oldGap)
        memmove(raw + newGap + 4, raw + oldGap + 4, oldSize < size ? oldSize : size);
    void* moved = HeapBlockHeader::Place(raw, size, alignment);

    bool recorded = true;
    {
        HeapLockGuard lock(m_Lock);
        if (moved == p)
        {
            if (held)
                m_Table.Restore(p);
        }
        else
        {
            // The new address is inserted before the old one is released, so a leaf they share is
            // not freed and taken again. Insert's delta is added first because Release overwrites
            // it.
            size_t tableBytes = 0;
            recorded = m_Table.Insert(moved, tableBytes);
            m_OverheadBytes += tableBytes;
            if (held)
            {
                m_Table.Release(p, tableBytes);
                m_OverheadBytes -= tableBytes;
            }
        }
        if (recorded)
            RegisterResize(oldSize, size);
        else
            RegisterDeallocation(oldSize, HeapBlockHeader::kOverhead);
    }
    if (!recorded)
    {
        // Only when a table cannot be had: an unrecorded block would later be freed through the wrong
        // owner, so it is given up.
        LLAlloc::Free(raw);
        return nullptr;
    }
    return moved;
}

template<class LLAlloc>
bool ZanthDefaultAllocator<LLAlloc>::Contains(const void* p)
{
    // Needed for a pure query too, since the table lookup may change its cached low table.
    HeapLockGuard lock(m_Lock);
    return m_Table.Contains(p) || m_Pool.IsRunBlock(p);
}

template<class LLAlloc>
size_t ZanthDefaultAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    // Reads the word in front of p without the lock, so p must be a live block with this header
    // layout.
    return HeapBlockHeader::Size(p);
}

template<class LLAlloc>
void* ZanthDefaultAllocator<LLAlloc>::GetAllocationHeader(const void* p) const
{
    return const_cast<void*>(p);
}

// The header declares this instantiation extern, so the members defined here reach other sources
// through this line; another LLAlloc would need its own.
template class ZanthDefaultAllocator<LowLevelAllocator>;
