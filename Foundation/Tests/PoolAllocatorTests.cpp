/*
 * Exercises the fixed-size block pool and the id free list, both of which hand the most recently
 * freed item out first. Page counts show when a pool had to grow, and the last pool test covers
 * the list that owns registered pools.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/IndexFreeList.h"
#include "Foundation/Utilities/PoolAllocator.h"

namespace
{
TEST(PoolAllocator, SmallBlocksHoldTheFreeListLink)
{
    PoolAllocator pool("tiny", 2, 1024, kMemPoolAlloc);
    // A free block stores the link to the next one, so the requested 2 bytes are raised to the
    // size of a pointer.
    EXPECT_EQ(pool.GetBlockSize(), int(sizeof(void*)));
    EXPECT_EQ(pool.GetPageCount(), 0u);
    char* a = static_cast<char*>(pool.Allocate());
    char* b = static_cast<char*>(pool.Allocate());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + sizeof(void*)); // threaded in address order
}

TEST(PoolAllocator, PagesGrowWhenTheFreeListRunsOut)
{
    PoolAllocator pool("EventManager", 24, 16384, kMemPoolAlloc);
    // 16384 / 24 rounds down to 682 blocks, using 16368 bytes and leaving 16 unused. The 683rd
    // allocation therefore needs a second page.
    EXPECT_EQ(pool.GetBlocksPerPage(), 682);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 682; ++i)
    {
        auto* block = static_cast<unsigned char*>(pool.Allocate());
        ASSERT_NE(block, nullptr);
        std::memset(block, i & 0xFF, 24);
        blocks.push_back(block);
    }
    EXPECT_EQ(pool.GetPageCount(), 1u);
    blocks.push_back(static_cast<unsigned char*>(pool.Allocate()));
    EXPECT_EQ(pool.GetPageCount(), 2u);
    std::memset(blocks.back(), 0xEE, 24);
    // Filling blocks did not disturb each other.
    for (int i = 0; i < 682; ++i)
        ASSERT_EQ(blocks[size_t(i)][23], i & 0xFF);
    // A set drops duplicates, so equal sizes mean no address was handed out twice.
    EXPECT_EQ(std::set<unsigned char*>(blocks.begin(), blocks.end()).size(), blocks.size());
}

TEST(PoolAllocator, MostRecentlyFreedBlockComesBackFirst)
{
    PoolAllocator pool("Remapper pool", 12, 120, kMemPoolAlloc);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(b);
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.Allocate(), a);
    // Unaligned 12-byte blocks across a page change.
    for (int i = 0; i < 30; ++i)
        ASSERT_NE(pool.Allocate(12), nullptr);
    // A 120-byte page holds 10 blocks. With a and b, 32 are live, and three pages hold only 30.
    EXPECT_EQ(pool.GetPageCount(), 4u);
}

TEST(PoolAllocator, OversizedRequestsAndUnusablePagesGiveNull)
{
    LogCapture capture;
    PoolAllocator pool("mempoolalloc", 16, 4096, kMemPoolAlloc);
    EXPECT_EQ(pool.Allocate(17), nullptr);
    EXPECT_TRUE(capture.Contains("requested larger amount than block size! requested: 17, blocksize: 16"));
    // The size is checked before a page is requested, so a refused call leaves the pool empty.
    EXPECT_EQ(pool.GetPageCount(), 0u);

    // A 64-byte block does not fit in a 32-byte page, so growing yields no block.
    PoolAllocator noRoom("mempoolalloc", 64, 32, kMemPoolAlloc);
    EXPECT_EQ(noRoom.Allocate(), nullptr);
    EXPECT_TRUE(capture.Contains("out of memory!"));
}

TEST(PoolAllocator, ShutdownDestroysRegisteredPools)
{
    // The foundation module's start-up and shut-down steps, twice.
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        CreatePoolAllocatorList();
        for (int i = 0; i < 3; ++i)
        {
            PoolAllocator* pool = ZANTH_NEW(PoolAllocator, kMemUtility)("QuadTreeNodeRenderer", 32, 4096, kMemPoolAlloc);
            ASSERT_NE(pool->Allocate(), nullptr);
            // The list must exist before this call. From here on it owns the pool, so the test
            // does not delete it.
            RegisterPoolAllocator(pool);
        }
        // Pages and pools are released here; the sanitizer build reports anything left behind.
        DestroyPoolAllocatorList();
    }
}

TEST(IndexFreeList, HandsOutIncreasingIdsAndReusesTheLastFreed)
{
    // Ids start at 1. Freeing 1 and then 3 returns 3 first, and new ids resume at 4 once the freed
    // ones are used up.
    IndexFreeList list;
    EXPECT_EQ(list.Allocate(), 1);
    EXPECT_EQ(list.Allocate(), 2);
    EXPECT_EQ(list.Allocate(), 3);
    list.Free(1);
    list.Free(3);
    EXPECT_EQ(list.Allocate(), 3);
    EXPECT_EQ(list.Allocate(), 1);
    EXPECT_EQ(list.Allocate(), 4);
    list.Free(2);
    list.Free(0);   // never handed out
    list.Free(100); // never handed out
    EXPECT_EQ(list.Allocate(), 2);
    // Had 0 or 100 been accepted, one of them would have come back here instead of the fresh id 5.
    EXPECT_EQ(list.Allocate(), 5);
}
}
