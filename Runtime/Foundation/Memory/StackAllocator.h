#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"

// Short-lived memory served from one block by a pointer bump, without a lock: blocks are pushed on a
// stack and popped when freed (a block freed below the top is only marked and popped later). What does
// not fit overflows to the memory manager under "TempOverflow".
class StackAllocator : public BaseAllocator
{
public:
    // Takes its block of blockSize bytes at once.
    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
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
    void Pop();

    char* m_Block;
    size_t m_BlockSize;
    char* m_Top = nullptr;
    uint64_t m_OverflowBytes = 0;
    uint64_t m_PeakOverflowBytes = 0;
};
