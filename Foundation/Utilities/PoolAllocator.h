#pragma once

#include <cstddef>

#include "Foundation/Memory/MemoryLabel.h"
#include "Foundation/Utilities/DynamicArray.h"

// Fixed-size blocks served from pages threaded on a free list: allocating and freeing is a pointer pop or
// push. Used by one thread at a time; a block must go back to the pool it came from.
class PoolAllocator
{
public:
    // An empty pool (no page yet). The name only describes the pool to its creator and is not kept.
    PoolAllocator(const char* name, int blockSize, int pageSize, MemoryLabel label);
    // Frees every page; blocks still in use become invalid.
    ~PoolAllocator();
    PoolAllocator(const PoolAllocator&) = delete;
    PoolAllocator& operator=(const PoolAllocator&) = delete;

    // A block of the block size, or null when no page could be had.
    void* Allocate() { return Allocate(size_t(m_BlockSize)); }
    // A block, or null (and an error) when size exceeds the block size.
    void* Allocate(size_t size);
    // Returns a block to the pool (it is handed out next); null is ignored.
    void Deallocate(void* block);
    // Adds one page of blocks to the free list.
    void AllocNewPage();

    // Bytes per block: the requested size, raised to hold the free-list link.
    int GetBlockSize() const { return m_BlockSize; }
    int GetBlocksPerPage() const { return m_BlocksPerPage; }
    size_t GetPageCount() const { return m_Pages.size(); }

private:
    int m_BlockSize;
    int m_PageSize;
    int m_BlocksPerPage;
    DynamicArray<void*> m_Pages;
    void* m_FreeList = nullptr;
    bool m_MayGrow = true;
    MemoryLabel m_Label;
};

// Hands the pool (made with ZANTH_NEW under kMemUtility) to the process-wide list that destroys it at shut-down.
void RegisterPoolAllocator(PoolAllocator* pool);

// Makes the list (the foundation's start-up; safe to call again) and destroys every pool on it with the
// list (the foundation's shut-down).
void CreatePoolAllocatorList();
void DestroyPoolAllocatorList();
