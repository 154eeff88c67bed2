/*
 * Handles the slower paths of the stack: blocks that overflow to the memory manager, resizing, and
 * changes to the size of the stack block itself. The address decides the route: what lies in the
 * block has a Header in front of it, and everything else is treated as overflow. The block is
 * replaced only while m_Top is null, because live pointers and the previousTop links point into
 * it.
 */
#include "Foundation/Memory/StackAllocator.h"

#include <cstring>

#include "Foundation/Memory/LowLevelAllocator.h"
#include "Foundation/Memory/MemoryManager.h"

namespace
{
constexpr size_t kMegabyte = 1048576;

// The manager rounds it up to its multiple of 16.
size_t OverflowAlignment(int alignment) { return alignment > 0 ? size_t(alignment) : 0; }

BaseAllocator* OverflowAllocator() { return GetMemoryManager().GetAllocator(kMemTempOverflow); }
}

StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name), m_Block(static_cast<char*>(LowLevelAllocator::Malloc(blockSize))), m_BlockSize(blockSize)
{
    // With a size of 0, InBlock is false for every address and TryPush finds no room, so all
    // requests go to the overflow path.
    if (m_Block == nullptr)
        m_BlockSize = 0;
    m_ReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator() { LowLevelAllocator::Free(m_Block); }

void* StackAllocator::AllocateOverflow(size_t size, int alignment)
{
    // Silent on failure: the caller falls back to "Default", which reports.
    void* p = GetMemoryManager().Allocate(size, OverflowAlignment(alignment), kMemTempOverflow,
                                          kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (p == nullptr)
        return nullptr;
    // Counts the size the overflow allocator reports, not the size requested, so that FreeOverflow
    // can subtract the same measure.
    m_OverflowBytes += OverflowAllocator()->GetPtrSize(p);
    if (m_OverflowBytes > m_PeakOverflowBytes)
        m_PeakOverflowBytes = m_OverflowBytes;
    return p;
}

void StackAllocator::FreeOverflow(void* p)
{
    // The size must be read before the block is given back.
    uint64_t size = OverflowAllocator()->GetPtrSize(p);
    // A "Default" block freed here was never counted: keep the counter from wrapping.
    m_OverflowBytes -= size < m_OverflowBytes ? size : m_OverflowBytes;
    GetMemoryManager().Deallocate(p, kMemTempOverflow);
}

void* StackAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (!InBlock(p))
    {
        // An overflow block stays in overflow even if the stack has room again. Its old size is
        // read first, since the call may release the old address.
        uint64_t oldSize = OverflowAllocator()->GetPtrSize(p);
        void* moved = GetMemoryManager().Reallocate(p, size, OverflowAlignment(alignment),
                                                    kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory,
                                                    __FILE__, __LINE__);
        if (moved == nullptr)
            return nullptr;
        m_OverflowBytes -= oldSize < m_OverflowBytes ? oldSize : m_OverflowBytes;
        m_OverflowBytes += OverflowAllocator()->GetPtrSize(moved);
        if (m_OverflowBytes > m_PeakOverflowBytes)
            m_PeakOverflowBytes = m_OverflowBytes;
        return moved;
    }

    Header* header = HeaderOf(p);
    size_t oldSize = header->sizeAndFreed >> 1;
    // In place, the top block may grow or shrink, but a lower one may only shrink because another
    // block follows it. Shrinking a lower block gives no room back until it is popped, as
    // FreeStart looks at the top block alone.
    bool aligned = (reinterpret_cast<uintptr_t>(p) & uintptr_t(alignment - 1)) == 0;
    if (aligned && (p == m_Top || size <= oldSize))
    {
        size_t room = static_cast<size_t>(m_Block + m_BlockSize - FreeStart());
        // The limit is strict: with an old size of 64 and 100 bytes of room, 163 bytes stay in
        // place and 164 move.
        if (size < oldSize + room)
        {
            header->sizeAndFreed = (size << 1) | (header->sizeAndFreed & 1);
            RegisterResize(oldSize, size);
            return p;
        }
    }
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, p, oldSize < size ? oldSize : size);
    // If the new block was pushed, the old one now lies below the top and is only marked; if it
    // overflowed, an old top block is popped.
    Deallocate(p);
    return moved;
}

bool StackAllocator::Contains(const void* p)
{
    // While the stack is empty, addresses in the block are not reported as contained.
    if (p != nullptr && (p == m_Top || (m_Top != nullptr && InBlock(p))))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Contains(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    if (InBlock(p))
        return SizeOf(p);
    BaseAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->GetPtrSize(p) : 0;
}

void StackAllocator::FrameMaintenance(bool)
{
    if (m_Top != nullptr || m_OverflowBytes != 0 || m_PeakOverflowBytes == 0)
        return;
    // Doubles up to 2 MB, then adds 1 MB steps: a 4 MB block with a 100 KB peak grows to 5 MB.
    uint64_t target = m_BlockSize + m_PeakOverflowBytes;
    uint64_t size = 1;
    while (size < target)
        size = size <= kMegabyte ? size * 2 : size + kMegabyte;
    // Taken before the old block is freed, so a failure leaves the stack usable and the peak in
    // place for another try at the next call.
    char* block = static_cast<char*>(LowLevelAllocator::Malloc(static_cast<size_t>(size)));
    if (block == nullptr)
        return;
    LowLevelAllocator::Free(m_Block);
    m_Block = block;
    m_BlockSize = static_cast<size_t>(size);
    m_ReservedBytes = m_BlockSize;
    m_OverflowBytes = 0;
    m_PeakOverflowBytes = 0;
}

bool StackAllocator::SetBlockSize(size_t blockSize)
{
    if (m_Top != nullptr)
        return false;
    char* block = static_cast<char*>(LowLevelAllocator::Realloc(m_Block, blockSize));
    if (block == nullptr)
        return false;
    // The overflow peak is left as it is, so a later FrameMaintenance can still grow the block
    // from this new size.
    m_Block = block;
    m_BlockSize = blockSize;
    m_ReservedBytes = blockSize;
    return true;
}
