#pragma once

#include <cstddef>
#include <cstdint>

#include "Foundation/Memory/BaseAllocator.h"

// Short-lived memory served from one block by a pointer bump, without a lock: blocks are pushed on a
// stack and popped when freed (a block freed below the top is only marked and popped later). What does
// not fit overflows to the memory manager under "TempOverflow".
class StackAllocator final : public BaseAllocator
{
public:
    // Takes its block of blockSize bytes at once.
    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override
    {
        void* p = TryPush(size, alignment);
        return p ? p : AllocateOverflow(size, alignment);
    }
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override
    {
        if (p != nullptr && !TryPop(p))
            FreeOverflow(p);
    }
    bool Contains(const void* p) override;
    size_t GetPtrSize(const void* p) const override;
    // After an overflow, once the stack is empty: grows the block by the overflow peak.
    void FrameMaintenance(bool cleanup) override;

    // Reallocates the block to blockSize bytes, keeping its contents; refused (false) while blocks are
    // live, since their addresses would move.
    bool SetBlockSize(size_t blockSize);
    // Bytes of the block.
    size_t GetBlockSize() const { return m_BlockSize; }
    // True when the address lies in the block.
    bool InBlock(const void* p) const { return p >= m_Block && p < m_Block + m_BlockSize; }
    // True when no block is pushed.
    bool IsEmpty() const { return m_Top == nullptr; }
    // Bytes of live overflow blocks.
    uint64_t GetOverflowBytes() const { return m_OverflowBytes; }
    // Highest overflow bytes since the last regrowth.
    uint64_t GetPeakOverflowBytes() const { return m_PeakOverflowBytes; }

    // Pushes a block when it fits in the stack block; null otherwise.
    void* TryPush(size_t size, int alignment)
    {
        uintptr_t start = AlignUp(reinterpret_cast<uintptr_t>(FreeStart()), static_cast<size_t>(alignment));
        uintptr_t end = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
        size_t headerArea = AlignUp(sizeof(Header), static_cast<size_t>(alignment));
        if (start >= end || size > (SIZE_MAX >> 2) || end - start < AlignUp(headerArea + size, static_cast<size_t>(alignment)))
            return nullptr;
        char* p = reinterpret_cast<char*>(start) + headerArea;
        Header* header = HeaderOf(p);
        header->previousTop = m_Top;
        header->sizeAndFreed = size << 1;
        m_Top = p;
        RegisterAllocation(size, sizeof(Header));
        return p;
    }
    // Pops (or, below the top, marks) a block of the stack; false when the stack is empty or the address
    // lies outside its block.
    bool TryPop(void* p)
    {
        if (m_Top == nullptr || !InBlock(p))
            return false;
        Header* header = HeaderOf(p);
        RegisterDeallocation(header->sizeAndFreed >> 1, sizeof(Header));
        if (p != m_Top)
        {
            header->sizeAndFreed |= 1;
            return true;
        }
        m_Top = header->previousTop;
        while (m_Top != nullptr && (HeaderOf(m_Top)->sizeAndFreed & 1))
            m_Top = HeaderOf(m_Top)->previousTop;
        return true;
    }

private:
    struct Header
    {
        char* previousTop;
        size_t sizeAndFreed; // size << 1, bit 0: freed while not on top
    };
    static Header* HeaderOf(const void* p) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p))) - 1; }
    static size_t SizeOf(const void* p) { return HeaderOf(p)->sizeAndFreed >> 1; }
    char* FreeStart() const { return m_Top ? m_Top + SizeOf(m_Top) : m_Block; }
    void* AllocateOverflow(size_t size, int alignment);
    void FreeOverflow(void* p);
    static uintptr_t AlignUp(uintptr_t value, size_t alignment) { return (value + alignment - 1) & ~uintptr_t(alignment - 1); }

    char* m_Block;
    size_t m_BlockSize;
    char* m_Top = nullptr;
    uint64_t m_OverflowBytes = 0;
    uint64_t m_PeakOverflowBytes = 0;
};
