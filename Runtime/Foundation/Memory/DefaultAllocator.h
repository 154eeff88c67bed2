#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/HeapLock.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"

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

// General heap: every block comes from LLAlloc with the heap block header in front; a pointer table
// makes Contains a few lookups. Every operation takes the heap's lock for its bookkeeping; the system
// allocator is called outside it.
template<class LLAlloc>
class ZanthDefaultAllocator final : public BaseAllocator
{
public:
    explicit ZanthDefaultAllocator(const char* name);
    ~ZanthDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override { return AllocateBlock(size, alignment); }
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    // Ownership check and bookkeeping under one hold of the lock.
    bool TryDeallocate(void* p) override { return TryDeallocateBlock(p); }
    size_t GetPtrSize(const void* p) const override;
    void* GetAllocationHeader(const void* p) const override;

    // Allocate and TryDeallocate without the virtual call, for the memory manager's routing.
    void* AllocateBlock(size_t size, int alignment)
    {
        // The header word holds the size in 31 bits.
        if (size > HeapBlockHeader::kMaxSize)
            return nullptr;
        void* raw = LLAlloc::Malloc(HeapBlockHeader::RawSize(size, alignment));
        if (raw == nullptr)
            return nullptr;
        void* p = HeapBlockHeader::Place(raw, size, alignment);
        bool recorded;
        {
            HeapLockGuard lock(m_Lock);
            size_t tableBytes;
            recorded = m_Table.Insert(p, tableBytes);
            m_OverheadBytes += tableBytes;
            if (recorded)
            {
                RegisterAllocation(size, HeapBlockHeader::kOverhead);
                m_ReservedBytes += size + HeapBlockHeader::kOverhead;
            }
        }
        if (__builtin_expect(!recorded, 0))
        {
            LLAlloc::Free(raw);
            return nullptr;
        }
        return p;
    }
    bool TryDeallocateBlock(void* p)
    {
        {
            HeapLockGuard lock(m_Lock);
            size_t tableBytes;
            if (!m_Table.Remove(p, tableBytes))
                return false;
            size_t size = HeapBlockHeader::Size(p);
            RegisterDeallocation(size, HeapBlockHeader::kOverhead + tableBytes);
            m_ReservedBytes -= size + HeapBlockHeader::kOverhead;
        }
        // The bit is gone before the system can hand the address out again.
        LLAlloc::Free(HeapBlockHeader::Raw(p));
        return true;
    }

private:
    AllocationPointerTable m_Table;
    HeapLock m_Lock;
};

extern template class ZanthDefaultAllocator<LowLevelAllocator>;
