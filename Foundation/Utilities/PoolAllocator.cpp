/*
 * Serves fixed-size blocks out of larger pages and keeps a process-wide list of pools that are
 * destroyed together. Allocate pops the head of a singly linked free list and Deallocate pushes
 * onto it; when the list is empty, Allocate has AllocNewPage carve up another page. The links live
 * inside the free blocks, so the pool keeps no record per block. The mutex guards the list of
 * pools, not the free list of a pool.
 */
#include "Foundation/Utilities/PoolAllocator.h"

#include <cstring>
#include <mutex>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"

namespace
{
// A free block's first bytes hold the next free block; blocks need not be pointer-aligned.
inline void* NextOf(void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}
inline void SetNext(void* block, void* next) { std::memcpy(block, &next, sizeof(next)); }

typedef DynamicArray<PoolAllocator*, 16> PoolList;
PoolList* g_Pools = nullptr;
std::mutex g_PoolsMutex; // pools are created under once-guards on any thread
} // namespace

void CreatePoolAllocatorList()
{
    std::lock_guard<std::mutex> lock(g_PoolsMutex);
    if (g_Pools == nullptr)
        g_Pools = ZANTH_NEW(PoolList, kMemUtility)(kMemPoolAlloc);
}

void DestroyPoolAllocatorList()
{
    std::lock_guard<std::mutex> lock(g_PoolsMutex);
    if (g_Pools == nullptr)
        return;
    for (PoolAllocator*& pool : *g_Pools)
    {
        // The pool's destructor runs with the mutex held, and std::mutex is not recursive, so
        // nothing it reaches may register a pool.
        ZANTH_DELETE(pool, kMemUtility);
        pool = nullptr;
    }
    g_Pools->clear_dealloc();
    ZANTH_DELETE(g_Pools, kMemUtility);
    g_Pools = nullptr;
}

PoolAllocator::PoolAllocator(const char*, int blockSize, int pageSize, MemoryLabel label)
    // The link of a free block is a pointer: 8 bytes here where the original target had 4.
    : m_BlockSize(blockSize < int(sizeof(void*)) ? int(sizeof(void*)) : blockSize)
    , m_PageSize(pageSize)
    , m_BlocksPerPage(pageSize > 0 ? pageSize / m_BlockSize : 0)
    , m_Pages(label)
    , m_Label(label)
{
}

PoolAllocator::~PoolAllocator()
{
    for (void* page : m_Pages)
        FreeWithLabel(page, m_Label);
    m_Pages.clear_dealloc();
}

void* PoolAllocator::Allocate(size_t size)
{
    if (size > size_t(m_BlockSize))
    {
        LogErrorFormatAt(144, "requested larger amount than block size! requested: %d, blocksize: %d", int(size),
                         m_BlockSize);
        return nullptr;
    }
    if (m_FreeList == nullptr)
        AllocNewPage();
    if (m_FreeList == nullptr)
        return nullptr;
    void* block = m_FreeList;
    m_FreeList = NextOf(block);
    return block;
}

void PoolAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // The link overwrites the block's first sizeof(void*) bytes, so the old contents do not
    // survive this call.
    SetNext(block, m_FreeList);
    m_FreeList = block;
}

void PoolAllocator::AllocNewPage()
{
    if (!m_MayGrow)
        return;
    // A page smaller than one block gives 0 blocks per page and is handled like a failed
    // allocation.
    char* page = m_BlocksPerPage > 0
                     ? static_cast<char*>(AllocateWithLabel(size_t(m_PageSize), 16, m_Label,
                                                            kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__))
                     : nullptr;
    if (page == nullptr)
    {
        LogErrorAt(125, "out of memory!");
        return;
    }
    m_Pages.push_back(page);
    const size_t stride = size_t(m_BlockSize);
    // With 24-byte blocks and a 100-byte page, 4 blocks start at 0, 24, 48 and 72; the last 4
    // bytes stay unused.
    for (int i = 0; i + 1 < m_BlocksPerPage; ++i)
        SetNext(page + i * stride, page + (i + 1) * stride);
    // The last block leads on to the blocks already free, so growing a pool that still has some
    // loses none.
    SetNext(page + (m_BlocksPerPage - 1) * stride, m_FreeList);
    m_FreeList = page;
}

void RegisterPoolAllocator(PoolAllocator* pool)
{
    if (pool == nullptr)
        return;
    // A pool may be made before the list's start-up ran (tools, tests); the list is then made here.
    CreatePoolAllocatorList();
    std::lock_guard<std::mutex> lock(g_PoolsMutex);
    g_Pools->push_back(pool);
}
