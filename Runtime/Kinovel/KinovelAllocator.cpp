/*
 * Serves memory for animation data in three ways: straight from the labelled heap, by bumping a
 * cursor through a chain of heap blocks, or by bumping one inside a caller's buffer. The chain
 * grows at its tail when a request does not fit, and its blocks go back to the heap together.
 * Running out of room yields null in all three.
 */
#include "Runtime/Kinovel/KinovelAllocator.h"

#include <algorithm>

#include "Foundation/Memory/MemoryManager.h"

namespace kinovel::memory
{
void* KinovelAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateWithLabel(size, std::max<size_t>(alignment, 4), m_Label, kAllocateOptionReturnNullIfOutOfMemory,
                             __FILE__, __LINE__);
}

void KinovelAllocator::Deallocate(void* pointer) { FreeWithLabel(pointer, m_Label); }

bool ChainedAllocator::AppendBlock(size_t capacity)
{
    const size_t total = capacity + sizeof(Block) + 15;
    void* memory = AllocateWithLabel(total, 16, kMemAnimation, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    // Failing before any link is touched leaves the existing chain and cursor usable.
    if (memory == nullptr)
        return false;
    Block* block = static_cast<Block*>(memory);
    // The 15 spare bytes cover this rounding: a 24-byte header on a 16-byte boundary puts the data
    // at offset 32.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block + 1) + 15) & ~uintptr_t(15);
    block->next = nullptr;
    block->data = reinterpret_cast<uint8_t*>(start);
    block->capacity = capacity;
    if (m_Tail != nullptr)
        m_Tail->next = block;
    else
        m_Head = block;
    m_Tail = block;
    m_Current = block->data;
    return true;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (m_Tail == nullptr && !AppendBlock(m_BlockSize))
        return nullptr;
    // the aligned position must fit; a fresh block's data is 16-byte aligned, so it fits the request exactly
    auto alignedIn = [&](uint8_t* current) { return current + ((0 - reinterpret_cast<uintptr_t>(current)) & (alignment - 1)); };
    // Moving to a new block abandons what is left of the old tail. Beyond 16-byte alignment the
    // block needs padding room: size 100 at alignment 64 asks for at least 163 bytes.
    if (alignedIn(m_Current) + size > m_Tail->data + m_Tail->capacity &&
        !AppendBlock(std::max(m_BlockSize, alignment <= 16 ? size : size + alignment - 1)))
        return nullptr;
    uint8_t* aligned = alignedIn(m_Current);
    m_Current = aligned + size;
    return aligned;
}

void ChainedAllocator::AddBlock(size_t size)
{
    if (size == 0)
        return;
    AppendBlock(m_Tail == nullptr ? size : std::max(size, m_BlockSize));
}

void ChainedAllocator::Reset()
{
    for (Block* block = m_Head; block != nullptr;)
    {
        // The link lives inside the block, so it is read before the block is freed.
        Block* next = block->next;
        FreeWithLabel(block, kMemAnimation);
        block = next;
    }
    m_Head = m_Tail = nullptr;
    m_Current = nullptr;
}

int ChainedAllocator::GetBlockCount() const
{
    int count = 0;
    for (Block* block = m_Head; block != nullptr; block = block->next)
        ++count;
    return count;
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    const size_t used = size_t(m_Cursor - m_Base);
    // Bytes up to the next multiple of alignment: an address ending in 5 with alignment 8 gives 3.
    const size_t pad = (0 - reinterpret_cast<uintptr_t>(m_Cursor)) & (alignment - 1);
    // Testing pad first keeps the second subtraction from wrapping below zero; a refused request
    // leaves the cursor where it was.
    if (pad > m_Capacity - used || size > m_Capacity - used - pad)
        return nullptr;
    uint8_t* aligned = m_Cursor + pad;
    m_Cursor = aligned + size;
    return aligned;
}
} // namespace kinovel::memory
