/*
 * Implements a heap that puts a small header before each block and records each block's address in
 * a bit table, so that it can tell whether a pointer is its own. The table is a four-level tree of
 * arrays created on demand, with one bit for every 16 bytes of address space. It has no lock of
 * its own: the allocator guards it, together with its byte counters, with m_Mutex. Freeing clears
 * the bit before the memory goes back to the system, because the address can be handed out again
 * at once.
 */
#include "Runtime/Foundation/Memory/DefaultAllocator.h"

#include <cstring>

#include "Runtime/Foundation/Memory/LowLevelAllocator.h"

// Address split: root bits 35..46, middle 25..34, low 16..24, leaf word 10..15, bit 4..9.
namespace
{
// A leaf covers 64 * 64 * 16 bytes = 64 KB, a low table 32 MB and a middle table 32 GB. Address
// 0x10001230 uses root 0, middle 8, low 0, word 4 and bit 35. The lowest four bits are ignored, so
// addresses in the same 16-byte slot share a bit.
constexpr unsigned kRootShift = 35, kRootCount = 1u << 12;
constexpr unsigned kMiddleShift = 25, kMiddleCount = 1u << 10;
constexpr unsigned kLowShift = 16, kLowCount = 1u << 9;
constexpr unsigned kLeafWordShift = 10, kLeafWordCount = 1u << 6;
constexpr unsigned kLeafBitShift = 4;
}

struct AllocationPointerTable::Leaf
{
    uint64_t words[kLeafWordCount];
    // Number of bits set in words; when it drops to 0, Remove frees the leaf.
    uint64_t count;
};
struct AllocationPointerTable::Low
{
    Leaf* leaves[kLowCount];
};
struct AllocationPointerTable::Middle
{
    Low* lows[kMiddleCount];
};
struct AllocationPointerTable::Root
{
    Middle* middles[kRootCount];
};

size_t AllocationPointerTable::RootBytes() { return sizeof(Root); }
size_t AllocationPointerTable::MiddleBytes() { return sizeof(Middle); }
size_t AllocationPointerTable::LowBytes() { return sizeof(Low); }
size_t AllocationPointerTable::LeafBytes() { return sizeof(Leaf); }

AllocationPointerTable::~AllocationPointerTable()
{
    if (m_Root == nullptr)
        return;
    // Children are freed before their parent, since the parent holds the only pointers to them.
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
}

// Sets the bit for p and creates the missing tables on the way. It returns false for an address
// beyond kAddressBits or when a table cannot be allocated. Tables created before such a failure
// stay linked, so the caller has to add overheadDelta in that case too.
bool AllocationPointerTable::Insert(const void* p, size_t& overheadDelta)
{
    overheadDelta = 0;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if ((a >> kAddressBits) != 0)
        return false;
    if (m_Root == nullptr)
    {
        // Zeroed memory matters at each level: null entries mean a missing table, and a new leaf
        // starts with no bits and a count of 0.
        m_Root = static_cast<Root*>(LowLevelAllocator::Calloc(1, sizeof(Root)));
        if (m_Root == nullptr)
            return false;
        overheadDelta += sizeof(Root);
    }
    Middle*& middle = m_Root->middles[(a >> kRootShift) & (kRootCount - 1)];
    if (middle == nullptr)
    {
        middle = static_cast<Middle*>(LowLevelAllocator::Calloc(1, sizeof(Middle)));
        if (middle == nullptr)
            return false;
        overheadDelta += sizeof(Middle);
    }
    Low*& low = middle->lows[(a >> kMiddleShift) & (kMiddleCount - 1)];
    if (low == nullptr)
    {
        low = static_cast<Low*>(LowLevelAllocator::Calloc(1, sizeof(Low)));
        if (low == nullptr)
            return false;
        overheadDelta += sizeof(Low);
    }
    Leaf*& leaf = low->leaves[(a >> kLowShift) & (kLowCount - 1)];
    if (leaf == nullptr)
    {
        leaf = static_cast<Leaf*>(LowLevelAllocator::Calloc(1, sizeof(Leaf)));
        if (leaf == nullptr)
            return false;
        overheadDelta += sizeof(Leaf);
    }
    uint64_t& word = leaf->words[(a >> kLeafWordShift) & (kLeafWordCount - 1)];
    uint64_t bit = uint64_t(1) << ((a >> kLeafBitShift) & 63);
    // Inserting the same address twice succeeds without raising the count, which therefore keeps
    // matching the bits.
    if ((word & bit) == 0)
    {
        word |= bit;
        leaf->count++;
    }
    return true;
}

// Clears the bit for p and does nothing if it was not set. overheadDelta is the number of bytes
// freed, as a positive value that the caller subtracts.
void AllocationPointerTable::Remove(const void* p, size_t& overheadDelta)
{
    overheadDelta = 0;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if ((a >> kAddressBits) != 0 || m_Root == nullptr)
        return;
    Middle* middle = m_Root->middles[(a >> kRootShift) & (kRootCount - 1)];
    if (middle == nullptr)
        return;
    Low* low = middle->lows[(a >> kMiddleShift) & (kMiddleCount - 1)];
    if (low == nullptr)
        return;
    Leaf*& leaf = low->leaves[(a >> kLowShift) & (kLowCount - 1)];
    if (leaf == nullptr)
        return;
    uint64_t& word = leaf->words[(a >> kLeafWordShift) & (kLeafWordCount - 1)];
    uint64_t bit = uint64_t(1) << ((a >> kLeafBitShift) & 63);
    if ((word & bit) == 0)
        return;
    word &= ~bit;
    if (--leaf->count == 0)
    {
        // Only the leaf is given back; the upper tables stay for later inserts until the
        // destructor runs. Clearing the parent's entry through the reference keeps later lookups
        // away from the freed leaf.
        LowLevelAllocator::Free(leaf);
        leaf = nullptr;
        overheadDelta = sizeof(Leaf);
    }
}

bool AllocationPointerTable::Contains(const void* p) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if ((a >> kAddressBits) != 0 || m_Root == nullptr)
        return false;
    const Middle* middle = m_Root->middles[(a >> kRootShift) & (kRootCount - 1)];
    if (middle == nullptr)
        return false;
    const Low* low = middle->lows[(a >> kMiddleShift) & (kMiddleCount - 1)];
    if (low == nullptr)
        return false;
    const Leaf* leaf = low->leaves[(a >> kLowShift) & (kLowCount - 1)];
    if (leaf == nullptr)
        return false;
    return (leaf->words[(a >> kLeafWordShift) & (kLeafWordCount - 1)] >> ((a >> kLeafBitShift) & 63)) & 1;
}

template<class LLAlloc>
ZanthDefaultAllocator<LLAlloc>::ZanthDefaultAllocator(const char* name) : BaseAllocator(name)
{
}

template<class LLAlloc>
ZanthDefaultAllocator<LLAlloc>::~ZanthDefaultAllocator() = default;

template<class LLAlloc>
void* ZanthDefaultAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    // The header word holds the size in 31 bits.
    if (size > HeapBlockHeader::kMaxSize)
        return nullptr;
    size_t rawSize = HeapBlockHeader::RawSize(size, alignment);
    void* raw = LLAlloc::Malloc(rawSize);
    if (raw == nullptr)
        return nullptr;
    void* p = HeapBlockHeader::Place(raw, size, alignment);

    // The system allocation above runs outside the lock, which only has to cover the table and the
    // counters.
    MutexLock lock(m_Mutex);
    size_t tableBytes = 0;
    bool recorded = m_Table.Insert(p, tableBytes);
    // Added before the result is checked, because a failed insert can leave new upper tables
    // behind.
    m_OverheadBytes += tableBytes;
    if (!recorded)
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    RegisterAllocation(size, HeapBlockHeader::kOverhead);
    m_ReservedBytes += size + HeapBlockHeader::kOverhead;
    return p;
}

template<class LLAlloc>
void ZanthDefaultAllocator<LLAlloc>::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    {
        MutexLock lock(m_Mutex);
        // Has to come before the free: it reads the size from the block's header, and a bit
        // cleared later might already belong to a new block at the same address.
        Unregister(p);
    }
    LLAlloc::Free(HeapBlockHeader::Raw(p));
}

template<class LLAlloc>
bool ZanthDefaultAllocator<LLAlloc>::TryDeallocate(void* p)
{
    {
        MutexLock lock(m_Mutex);
        // The check and the removal share one lock, so no other thread can release the block
        // between them. A pointer that is not in the table is left untouched.
        if (!m_Table.Contains(p))
            return false;
        Unregister(p);
    }
    LLAlloc::Free(HeapBlockHeader::Raw(p));
    return true;
}

template<class LLAlloc>
void ZanthDefaultAllocator<LLAlloc>::Unregister(void* p)
{
    // The caller must hold m_Mutex. This takes back exactly what Allocate added, using the size
    // kept in the header.
    size_t size = HeapBlockHeader::Size(p);
    RegisterDeallocation(size, HeapBlockHeader::kOverhead);
    m_ReservedBytes -= size + HeapBlockHeader::kOverhead;
    size_t tableBytes = 0;
    m_Table.Remove(p, tableBytes);
    m_OverheadBytes -= tableBytes;
}

template<class LLAlloc>
void* ZanthDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, int alignment)
{
    // Resizes through the system realloc and then repairs alignment, header and table. If the size
    // is too large or the system realloc fails, null is returned and the old block stays valid and
    // recorded.
    if (p == nullptr)
        return Allocate(size, alignment);
    if (size > HeapBlockHeader::kMaxSize)
        return nullptr;

    // Read now, because the old address may no longer be readable after the realloc.
    size_t oldSize = HeapBlockHeader::Size(p);
    size_t oldGap = HeapBlockHeader::GapOf(p);
    void* oldRaw = HeapBlockHeader::Raw(p);

    // Held across the system realloc: once the old address is released another heap may get it, and
    // its bit must be gone by then.
    MutexLock lock(m_Mutex);
    char* raw = static_cast<char*>(LLAlloc::Realloc(oldRaw, HeapBlockHeader::ReallocRawSize(p, size, alignment)));
    if (raw == nullptr)
        return nullptr;
    size_t newGap = HeapBlockHeader::Gap(raw, alignment);
    // The system realloc keeps bytes at their offset from raw, but the new address may need
    // another gap. If it goes from 4 to 12, the data moves from raw + 8 to raw + 16. The ranges
    // can overlap, hence memmove, and it must come before Place, whose header would land on the
    // old data in this example.
    if (newGap != oldGap)
        memmove(raw + newGap + 4, raw + oldGap + 4, oldSize < size ? oldSize : size);
    void* moved = HeapBlockHeader::Place(raw, size, alignment);
    size_t tableBytes = 0;
    // If the address is unchanged, its bit is already set. Otherwise the new one is inserted
    // before the old one is removed, so a leaf they share is not freed and created again.
    if (moved != p)
    {
        if (!m_Table.Insert(moved, tableBytes))
        {
            // Only when a 520-byte table cannot be had: an unrecorded block would later be freed
            // through the wrong owner, so it is given up.
            m_OverheadBytes += tableBytes;
            m_Table.Remove(p, tableBytes);
            m_OverheadBytes -= tableBytes;
            RegisterDeallocation(oldSize, HeapBlockHeader::kOverhead);
            m_ReservedBytes -= oldSize + HeapBlockHeader::kOverhead;
            LLAlloc::Free(raw);
            return nullptr;
        }
        m_OverheadBytes += tableBytes;
        m_Table.Remove(p, tableBytes);
        m_OverheadBytes -= tableBytes;
    }
    RegisterResize(oldSize, size);
    // When a block shrinks, the unsigned difference wraps and the sum wraps back: going from 100
    // to 40 bytes lowers the total by 60.
    m_ReservedBytes += size - oldSize;
    return moved;
}

template<class LLAlloc>
bool ZanthDefaultAllocator<LLAlloc>::Contains(const void* p)
{
    MutexLock lock(m_Mutex);
    return m_Table.Contains(p);
}

template<class LLAlloc>
size_t ZanthDefaultAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    // Gives the size that was asked for, without header and gap. No lock is taken, as the header
    // belongs to the caller's own block.
    return HeapBlockHeader::Size(p);
}

template<class LLAlloc>
void* ZanthDefaultAllocator<LLAlloc>::GetAllocationHeader(const void* p) const
{
    return const_cast<void*>(p);
}

// The member templates are defined only in this source file, so other code can link against just
// the instantiations listed here.
template class ZanthDefaultAllocator<LowLevelAllocator>;
