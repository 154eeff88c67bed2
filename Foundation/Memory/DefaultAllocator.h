#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Memory/HeapLock.h"
#include "Foundation/Memory/LowLevelAllocator.h"

// One bit per 16-byte address unit recording which addresses start a live block, for user-space
// addresses of up to 47 bits. Levels are taken zeroed when first needed; a leaf is freed when its last
// bit clears. Not locked: the owner holds its own lock.
class AllocationPointerTable
{
public:
    // Bits of address the table covers.
    static constexpr unsigned kAddressBits = 47;

    AllocationPointerTable() = default;
    ~AllocationPointerTable();
    AllocationPointerTable(const AllocationPointerTable&) = delete;
    AllocationPointerTable& operator=(const AllocationPointerTable&) = delete;

    // Sets the bit of an address; false when a level cannot be had or the address lies beyond the
    // table. overheadDelta receives the bytes of tables taken.
    bool Insert(const void* p, size_t& overheadDelta)
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        Leaf* leaf = CachedLeaf(a);
        if (__builtin_expect(leaf == nullptr, 0))
            return InsertSlow(a, overheadDelta);
        overheadDelta = 0;
        uint64_t& word = leaf->words[WordIndex(a)];
        uint64_t bit = Bit(a);
        leaf->count += (word & bit) == 0;
        word |= bit;
        return true;
    }
    // Clears the bit of an address and says whether it was set; overheadDelta receives the bytes of
    // tables freed.
    bool Remove(const void* p, size_t& overheadDelta)
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        Leaf* leaf = CachedLeaf(a);
        if (__builtin_expect(leaf == nullptr, 0))
            return RemoveSlow(a, overheadDelta);
        overheadDelta = 0;
        uint64_t& word = leaf->words[WordIndex(a)];
        uint64_t bit = Bit(a);
        if ((word & bit) == 0)
            return false;
        word &= ~bit;
        if (--leaf->count == 0)
            FreeLeaf(m_CachedLow->leaves[LeafIndex(a)], overheadDelta);
        return true;
    }
    // Insert and Remove for an address under the low table reached last, with no table taken or freed:
    // false (nothing changed) when the address needs the full operation.
    bool InsertCached(const void* p)
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        Leaf* leaf = CachedLeaf(a);
        if (__builtin_expect(leaf == nullptr, 0))
            return false;
        uint64_t& word = leaf->words[WordIndex(a)];
        uint64_t bit = Bit(a);
        leaf->count += (word & bit) == 0;
        word |= bit;
        return true;
    }
    // The answer of Remove when known without freeing a table: 1 removed, 0 not set; -1 otherwise.
    int RemoveCached(const void* p)
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        Leaf* leaf = CachedLeaf(a);
        if (__builtin_expect(leaf == nullptr, 0))
            return -1;
        uint64_t& word = leaf->words[WordIndex(a)];
        uint64_t bit = Bit(a);
        if ((word & bit) == 0)
            return 0;
        if (__builtin_expect(leaf->count == 1, 0))
            return -1;
        word &= ~bit;
        --leaf->count;
        return 1;
    }
    // Whether the bit of an address is set.
    bool Contains(const void* p) const
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        Leaf* leaf = CachedLeaf(a);
        if (__builtin_expect(leaf == nullptr, 0))
            leaf = FindLeaf(a);
        return leaf != nullptr && (leaf->words[WordIndex(a)] & Bit(a)) != 0;
    }
    // Clears the bit of an address but keeps its leaf, for a block whose memory is being resized; false
    // when the bit was not set. After a true answer, Restore sets the bit again or Release gives the
    // leaf up (the bit may belong to a new block by then); overheadDelta receives the bytes freed.
    bool Suspend(const void* p);
    void Restore(const void* p);
    void Release(const void* p, size_t& overheadDelta);

    // Bytes of one table of each level, as counted in the owner's overhead.
    static size_t RootBytes();
    static size_t MiddleBytes();
    static size_t LowBytes();
    static size_t LeafBytes();

private:
    // Address split: root bits 35..46, middle 25..34, low 16..24, leaf word 10..15, bit 4..9.
    static constexpr unsigned kRootShift = 35, kRootCount = 1u << 12;
    static constexpr unsigned kMiddleShift = 25, kMiddleCount = 1u << 10;
    static constexpr unsigned kLowShift = 16, kLowCount = 1u << 9;
    static constexpr unsigned kLeafWordShift = 10, kLeafWordCount = 1u << 6;
    static constexpr unsigned kLeafBitShift = 4;

    struct Leaf
    {
        uint64_t words[kLeafWordCount];
        uint64_t count; // bits set, plus blocks being resized
    };
    struct Low
    {
        Leaf* leaves[kLowCount];
    };
    struct Middle;
    struct Root;

    static size_t LeafIndex(uintptr_t a) { return (a >> kLowShift) & (kLowCount - 1); }
    static size_t WordIndex(uintptr_t a) { return (a >> kLeafWordShift) & (kLeafWordCount - 1); }
    static uint64_t Bit(uintptr_t a) { return uint64_t(1) << ((a >> kLeafBitShift) & 63); }
    // The leaf of an address under the low table reached last, else null. Addresses beyond the table
    // never match: cached keys stay below 1 << (kAddressBits - kMiddleShift).
    Leaf* CachedLeaf(uintptr_t a) const
    {
        return (a >> kMiddleShift) == m_CachedKey ? m_CachedLow->leaves[LeafIndex(a)] : nullptr;
    }
    // The slot that holds the leaf of an address, or null when a level above it is missing or the
    // address lies beyond the table; with make, missing levels above the leaf are taken. Caches the
    // low table found.
    Leaf** FindSlot(uintptr_t a, bool make, size_t& overheadDelta) const;
    Leaf* FindLeaf(uintptr_t a) const;
    bool InsertSlow(uintptr_t a, size_t& overheadDelta);
    bool RemoveSlow(uintptr_t a, size_t& overheadDelta);
    static void FreeLeaf(Leaf*& leaf, size_t& overheadDelta);

    mutable Root* m_Root = nullptr;
    // The low table reached last (32 MB of addresses) and the address bits that lead to it: blocks
    // mostly share one. It stays valid while the table lives, since only leaves are ever freed.
    mutable uintptr_t m_CachedKey = ~uintptr_t(0);
    mutable Low* m_CachedLow = nullptr;
};

// Small raw blocks that the default heaps gave back, kept by the thread that freed them for its next
// request of about the same size: taking and giving back a block then costs a few instructions instead
// of the system allocator's work. Blocks are sorted by their raw size in steps of 16 bytes, a list per
// step linked through the blocks; a block serves a request when its raw size is at least the one
// needed. A thread keeps at most kBudget bytes and gives them back to the system when it ends. Builds
// that check memory use keep nothing, so that every free reaches the checker.
class SmallBlockCache
{
public:
    // Largest raw size kept: a 256-byte block at the default alignment.
    static constexpr size_t kMaxRaw = 256 + 16 + 3;
    static constexpr size_t kBudget = 64 * 1024;
    static constexpr size_t kLists = (kMaxRaw - 1) / 16 + 1;
    // False in builds that check memory use.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool kEnabled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    static constexpr bool kEnabled = false;
#else
    static constexpr bool kEnabled = true;
#endif
#else
    static constexpr bool kEnabled = true;
#endif

    // A kept block of at least n raw bytes (of the size list of n), or null.
    static void* Take(size_t n)
    {
        if (!kEnabled || n - 1 >= kMaxRaw)
            return nullptr;
        State& state = t_State;
        void*& head = state.heads[(n - 1) >> 4];
        void* block = head;
        if (block == nullptr)
            return nullptr;
        size_t kept = LowLevelAllocator::GetSize(block);
        if (kept < n)
            return nullptr;
        head = *static_cast<void**>(block);
        state.bytes -= kept;
        return block;
    }
    // Keeps a block of LowLevelAllocator, or gives it back to the system.
    static void Give(void* block)
    {
        size_t n = LowLevelAllocator::GetSize(block);
        State& state = t_State;
        if (kEnabled && n - 1 < kMaxRaw && state.bytes + n <= state.budget)
        {
            void*& head = state.heads[(n - 1) >> 4];
            *static_cast<void**>(block) = head;
            head = block;
            state.bytes += n;
            return;
        }
        GiveSlow(block);
    }
    // Gives the calling thread's blocks back to the system; with stop, it keeps none after.
    static void Release(bool stop);
    // Raw bytes the calling thread keeps.
    static size_t KeptBytes() { return t_State.bytes; }

private:
    struct State
    {
        void* heads[kLists];
        size_t bytes;
        // 0 until the thread's first block is kept (and again once it stopped keeping).
        size_t budget;
        bool stopped;
    };
    // A block that did not fit: the thread's first (its end is then watched for), or one over budget.
    __attribute__((noinline)) static void GiveSlow(void* block);

    static __thread State t_State;
};

// Small raw blocks of one heap carved from an address range it reserves on first use, a free list per
// 16-byte size class: a block freed goes back to its class's list and serves the next request of that
// class, so many small blocks taken and freed in a row never reach the system allocator. Each 64 KB
// chunk of the range holds blocks of one class, recorded in its first 16 bytes. Memory taken stays with
// the pool. Not locked: the owning heap holds its lock. Builds that check memory use keep no pool.
class SizeClassPool
{
public:
    // Largest raw size served: a 512-byte block at the default alignment.
    static constexpr size_t kMaxRaw = 512 + 16 + 3;
    static constexpr size_t kClasses = (kMaxRaw - 1) / 16 + 1;
    static constexpr size_t kChunkSize = 64 * 1024;
    static constexpr size_t kChunkHeader = 16;
    // Address space reserved; pages are taken from the system as blocks are first carved from them.
    static constexpr size_t kRangeSize = size_t(512) << 20;
    static constexpr bool kEnabled = SmallBlockCache::kEnabled;

    SizeClassPool() = default;
    SizeClassPool(const SizeClassPool&) = delete;
    SizeClassPool& operator=(const SizeClassPool&) = delete;
    // Gives the range back when no block of it is live; otherwise leaves it to its holders.
    ~SizeClassPool();

    static bool Serves(size_t n) { return kEnabled && n - 1 < kMaxRaw; }
    // A block of at least n raw bytes (n served), or null when the range is used up or cannot be had.
    void* Take(size_t n)
    {
        size_t sizeClass = (n - 1) >> 4;
        void* block = m_Heads[sizeClass];
        if (__builtin_expect(block == nullptr, 0))
            return Carve(sizeClass);
        m_Heads[sizeClass] = *static_cast<void**>(block);
        ++m_Live;
        return block;
    }
    // Whether a raw block lies in the range; safe without the lock (a block of the range was handed
    // out after the range was published).
    bool Owns(const void* raw) const
    {
        size_t reserved = __atomic_load_n(&m_Reserved, __ATOMIC_ACQUIRE);
        return uintptr_t(raw) - __atomic_load_n(&m_Base, __ATOMIC_RELAXED) < reserved;
    }
    // Puts an owned block back on its class's list.
    void Give(void* raw)
    {
        uintptr_t offset = uintptr_t(raw) - m_Base;
        size_t sizeClass = *reinterpret_cast<const uint32_t*>(m_Base + (offset & ~(kChunkSize - 1)));
        *static_cast<void**>(raw) = m_Heads[sizeClass];
        m_Heads[sizeClass] = raw;
        --m_Live;
    }
    // Blocks handed out and not given back (a run chunk counts as one).
    size_t LiveBlocks() const { return m_Live; }

    // A whole chunk for one owner to carve blocks from in turn (its first kChunkHeader bytes are the
    // pool's), or null when the range is used up or cannot be had. It stays the pool's until every
    // block carved from it is freed and its owner has let it go (ReleaseRunBlock, ReleaseRunChunk).
    char* TakeRunChunk();
    // Whether an address lies in a run chunk still held or holding blocks.
    bool IsRunBlock(const void* p) const
    {
        return Owns(p) && *reinterpret_cast<const uint32_t*>(ChunkOf(p)) == kRunChunk;
    }
    // One block of a run chunk freed; true when it was the chunk's last and the chunk went back.
    bool ReleaseRunBlock(const void* p) { return Settle(ChunkOf(p), -1); }
    // The owner lets go of its chunk, of which it carved the given number of blocks; true when none of
    // them is live and the chunk went back.
    bool ReleaseRunChunk(char* chunk, size_t carved) { return Settle(chunk, int64_t(carved) - kRunHold); }

private:
    // The class word of a chunk that serves one owner in turn, and of a chunk given back whole.
    static constexpr uint32_t kRunChunk = 0xFFFFFFFFu;
    static constexpr uint32_t kFreeChunk = 0xFFFFFFFEu;
    // A run chunk's balance starts here while its owner holds it: its blocks freed count down, and
    // the owner's release adds the blocks it carved less this hold, so that it reaches 0 exactly once.
    static constexpr int64_t kRunHold = int64_t(1) << 40;

    char* ChunkOf(const void* p) const
    {
        return reinterpret_cast<char*>(m_Base + ((uintptr_t(p) - m_Base) & ~(kChunkSize - 1)));
    }
    static int64_t& Balance(char* chunk) { return *reinterpret_cast<int64_t*>(chunk + 8); }
    bool Settle(char* chunk, int64_t change);
    // A fresh chunk: one given back whole, else the next of the range (reserving it on first use).
    char* TakeChunk();
    // Takes a block from the class's chunk, starting a new chunk (and reserving the range) when needed.
    __attribute__((noinline)) void* Carve(size_t sizeClass);

    // Chunks given back whole, linked through their second word.
    char* m_FreeChunks = nullptr;
    void* m_Heads[kClasses] = {};
    // The free part of each class's newest chunk.
    char* m_Cursor[kClasses] = {};
    char* m_Limit[kClasses] = {};
    uintptr_t m_Base = 0;
    // Bytes of the range reserved (0 until then), and handed to chunks.
    size_t m_Reserved = 0;
    size_t m_Used = 0;
    size_t m_Live = 0;
    bool m_Unavailable = false;
};

// General heap: every block comes from LLAlloc with the heap block header in front; a pointer table
// makes Contains a few lookups. Every operation takes the heap's lock for its bookkeeping; the system
// allocator is called outside it. Small blocks go through the freeing thread's SmallBlockCache.
template<class LLAlloc>
class ZanthDefaultAllocator final : public BaseAllocator
{
public:
    // A pooled heap serves its small blocks from its own SizeClassPool.
    explicit ZanthDefaultAllocator(const char* name, bool pooled = false);
    ~ZanthDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override { return AllocateBlock(size, alignment); }
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    // Ownership check and bookkeeping under one hold of the lock.
    bool TryDeallocate(void* p) override { return TryDeallocateBlock(p); }
    size_t GetPtrSize(const void* p) const override;
    void* GetAllocationHeader(const void* p) const override;
    // Every live block reserves its size and the fixed overhead.
    size_t GetReservedMemorySize() const override
    {
        return m_AllocatedBytes + m_NumAllocations * HeapBlockHeader::kOverhead;
    }

    // A chunk of the heap's pool for an AllocationRun (null when the heap keeps no pool or it is used
    // up); its blocks are freed one by one through the heap like any other. The chunk counts as one
    // block of kChunkSize bytes from here until its last block is freed and the run let it go.
    char* TakeRunChunk();
    void ReleaseRunChunk(char* chunk, size_t carved);
    bool IsPooled() const { return m_Pooled; }

    // Allocate and TryDeallocate without the virtual call, for the memory manager's routing.
    void* AllocateBlock(size_t size, int alignment)
    {
        // The header word holds the size in 31 bits.
        if (size > HeapBlockHeader::kMaxSize)
            return nullptr;
        size_t rawSize = HeapBlockHeader::RawSize(size, alignment);
        if (m_Pooled && SizeClassPool::Serves(rawSize))
        {
            bool taken = m_Lock.Lock();
            if (void* raw = m_Pool.Take(rawSize); __builtin_expect(raw != nullptr, 1))
            {
                void* p = HeapBlockHeader::Place(raw, size, alignment);
                if (__builtin_expect(!m_Table.InsertCached(p), 0))
                    return RecordSlow(raw, p, size, taken);
                RegisterBlock(size);
                m_Lock.Unlock(taken);
                return p;
            }
            m_Lock.Unlock(taken);
        }
        void* raw = TakeRaw(rawSize);
        if (__builtin_expect(raw == nullptr, 0))
            return nullptr;
        void* p = HeapBlockHeader::Place(raw, size, alignment);
        bool taken = m_Lock.Lock();
        if (__builtin_expect(!m_Table.InsertCached(p), 0))
            return RecordSlow(raw, p, size, taken);
        RegisterBlock(size);
        m_Lock.Unlock(taken);
        return p;
    }
    bool TryDeallocateBlock(void* p)
    {
        bool taken = m_Lock.Lock();
        int removed = m_Table.RemoveCached(p);
        if (__builtin_expect(removed < 0, 0))
            return TryDeallocateSlow(p, taken);
        if (removed == 0)
            return FreeRunBlock(p, taken);
        UnregisterBlock(HeapBlockHeader::Size(p), 0);
        ReleaseRaw(HeapBlockHeader::Raw(p), taken);
        return true;
    }

private:
    static constexpr bool kCached = std::is_same_v<LLAlloc, LowLevelAllocator>;

    static void* TakeRaw(size_t n)
    {
        if constexpr (kCached)
            if (void* raw = SmallBlockCache::Take(n))
                return raw;
        return LLAlloc::Malloc(n);
    }
    static void GiveRaw(void* raw)
    {
        if constexpr (kCached)
            SmallBlockCache::Give(raw);
        else
            LLAlloc::Free(raw);
    }
    // Gives a raw block back and releases the lock (held as taken says): a pool block goes back to its
    // list under the lock, any other after it, once its bit is gone and the system may hand the address
    // out again.
    void ReleaseRaw(void* raw, bool taken)
    {
        if (m_Pool.Owns(raw))
        {
            m_Pool.Give(raw);
            m_Lock.Unlock(taken);
            return;
        }
        m_Lock.Unlock(taken);
        GiveRaw(raw);
    }
    void RegisterBlock(size_t size)
    {
        m_AllocatedBytes += size;
        m_OverheadBytes += HeapBlockHeader::kOverhead;
        m_NumAllocations++;
        if (m_AllocatedBytes > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = m_AllocatedBytes;
    }
    void UnregisterBlock(size_t size, size_t tableBytes)
    {
        RegisterDeallocation(size, HeapBlockHeader::kOverhead + tableBytes);
    }
    // A block the table does not know: freed when it is a run block, else false. Releases the lock
    // (held as taken says).
    __attribute__((noinline)) bool FreeRunBlock(void* p, bool taken);
    // The rest of AllocateBlock when the table needs a level (the lock is held as taken says).
    __attribute__((noinline)) void* RecordSlow(void* raw, void* p, size_t size, bool taken);
    // The rest of TryDeallocateBlock when the table may free a leaf (the lock is held as taken says).
    __attribute__((noinline)) bool TryDeallocateSlow(void* p, bool taken);

    AllocationPointerTable m_Table;
    HeapLock m_Lock;
    bool m_Pooled;
    SizeClassPool m_Pool;
};

extern template class ZanthDefaultAllocator<LowLevelAllocator>;
