/*
 * Pins down the block layout, the byte and block accounting, the ownership answers and the reuse
 * order of the engine's allocators. A typical test allocates, fills the block with a byte pattern,
 * resizes or frees it, checks pattern and counters, and at the end expects the counters back at
 * zero. The heap tests build heaps of their own, but the small-block cache belongs to the thread
 * and outlives them, so tests that depend on it empty it first. Many expectations are exact
 * figures that follow from header size, rounding and thresholds, and have to move together with
 * those.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Memory/DefaultAllocator.h"
#include "Foundation/Memory/DynamicHeapAllocator.h"
#include "Foundation/Memory/LowLevelAllocator.h"
#include "Foundation/Memory/NewLabelAllocator.h"
#include "Foundation/Memory/StackAllocator.h"
#include "Foundation/Memory/TLSAllocator.h"
#include "Foundation/Memory/TLSF.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"

namespace
{
typedef ZanthDefaultAllocator<LowLevelAllocator> DefaultHeap;
typedef DynamicHeapAllocator<LowLevelAllocator> PoolHeap;

constexpr size_t kMegabyte = 1048576;

// Byte i holds seed + 7 * i modulo 256, so seed 5 gives 5, 12, 19 and so on. Since 7 is odd the
// values repeat only after 256 bytes, which makes contents shifted by a smaller distance show up.
void FillWithPattern(void* p, size_t n, unsigned char seed)
{
    for (size_t i = 0; i < n; ++i)
        static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(seed + i * 7);
}
// Also takes a shorter n than was filled, which is how the tests check the prefix that survives a
// shrinking reallocation.
bool HoldsPattern(const void* p, size_t n, unsigned char seed)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<const unsigned char*>(p)[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}
// Counts in 32-bit words back from the block: words = 1 reads the four bytes just before p, words
// = 2 the four before those.
uint32_t WordBefore(const void* p, int words) { return reinterpret_cast<const uint32_t*>(p)[-words]; }

// Stack allocators overflow through the manager, which must be active.
class StackAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureEngineMemoryInitialized(); }
};
}

TEST(DefaultHeap, BlockLayoutHasGapHeaderAndRequestedSize)
{
    // A block this thread kept could be larger than the request: the block comes from the system.
    SmallBlockCache::Release(false);
    DefaultHeap heap("TEST_DEFAULT");
    void* p = heap.Allocate(100, 16);
    ASSERT_NE(p, nullptr);
    // With alignment 16 the user pointer sits 16 bytes into the system block: a 12-byte gap and a
    // 4-byte header word.
    char* raw = static_cast<char*>(p) - 16;
    // The system layer keeps 16-byte alignment, so an alignment of 16 needs a 12-byte gap.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(raw) % 16, 0u);
    // The word two back holds the gap length; the word next to the block holds the size shifted
    // left by one with bit 0 set, here 201.
    EXPECT_EQ(WordBefore(p, 2), 12u);
    EXPECT_EQ(WordBefore(p, 1), (100u << 1) | 1u);
    EXPECT_EQ(heap.GetPtrSize(p), 100u);
    EXPECT_EQ(heap.GetAllocationHeader(p), p);
    // The request grows by 16 + 3 bytes, so 100 becomes 119; the reserved and overhead figures
    // below rest on the same 19.
    EXPECT_EQ(LowLevelAllocator::GetSize(raw), 100u + 16 + 3);

    // Recording the first block builds one path of lookup tables from the root to a leaf, and the
    // heap counts them as overhead.
    const size_t tables = AllocationPointerTable::RootBytes() + AllocationPointerTable::MiddleBytes() +
                          AllocationPointerTable::LowBytes();
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 100u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 119u);
    EXPECT_EQ(heap.GetOverheadSize(), 19 + tables + AllocationPointerTable::LeafBytes());
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1u);

    heap.Deallocate(p);
    // The emptied leaf is freed; the higher tables stay.
    EXPECT_EQ(heap.GetOverheadSize(), tables);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), 100u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0u);
}

TEST(DefaultHeap, SmallFreedBlocksServeTheThreadsNextRequestsWithinABudget)
{
    if (!SmallBlockCache::kEnabled)
        GTEST_SKIP() << "this build keeps no blocks";
    SmallBlockCache::Release(false);
    DefaultHeap heap("TEST_DEFAULT");
    DefaultHeap other("TEST_OTHER");
    void* p = heap.Allocate(64, 16);
    void* big = heap.Allocate(257, 16);
    heap.Deallocate(p);
    heap.Deallocate(big);
    // The cache counts whole system blocks, so the 64-byte request stands for 83 bytes.
    EXPECT_EQ(SmallBlockCache::KeptBytes(), 64u + 19) << "a block above 256 bytes goes back to the system";
    EXPECT_FALSE(heap.Contains(p));

    // The kept block serves the next request of its size in any heap, recorded there as a new block.
    void* q = other.Allocate(64, 16);
    EXPECT_EQ(q, p);
    EXPECT_TRUE(other.Contains(q));
    EXPECT_FALSE(heap.Contains(q));
    EXPECT_EQ(other.GetPtrSize(q), 64u);
    EXPECT_EQ(other.GetReservedMemorySize(), 64u + 19);
    EXPECT_EQ(SmallBlockCache::KeptBytes(), 0u);

    // A block of the same size list that is too small for the request is left for later.
    other.Deallocate(q);
    // The kept block has 83 bytes and this request needs 76 + 19 = 95, so a new block is taken.
    void* r = heap.Allocate(76, 16);
    EXPECT_NE(r, q);
    EXPECT_EQ(SmallBlockCache::KeptBytes(), 64u + 19);
    heap.Deallocate(r);

    std::vector<void*> blocks;
    // Allocates about twice the budget before freeing anything, since a freed block would
    // otherwise serve the next request and the cache would never fill.
    for (size_t kept = 0; kept < 2 * SmallBlockCache::kBudget; kept += 256 + 19)
        blocks.push_back(heap.Allocate(256, 16));
    for (void* block : blocks)
        heap.Deallocate(block);
    EXPECT_LE(SmallBlockCache::KeptBytes(), SmallBlockCache::kBudget);
    // A block is turned away only when it would pass the budget, so less than one 275-byte block
    // of room is left.
    EXPECT_GT(SmallBlockCache::KeptBytes(), SmallBlockCache::kBudget - (256 + 19));
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0u);
    SmallBlockCache::Release(false);
    EXPECT_EQ(SmallBlockCache::KeptBytes(), 0u);
}

TEST(DefaultHeap, ContainsExactlyItsLiveBlockStarts)
{
    DefaultHeap heap("TEST_DEFAULT");
    DefaultHeap other("TEST_OTHER");
    std::vector<void*> blocks;
    // Sizes stay within 1 to 5000 (1, 132, 263, ...) and alignments cycle through 16, 32 and 64,
    // spreading the starts over many addresses.
    for (int i = 0; i < 3000; ++i)
        blocks.push_back(heap.Allocate(static_cast<size_t>(1 + (i * 131) % 5000), 16 << (i % 3)));
    void* foreign = other.Allocate(64, 16);
    void* system = malloc(64);
    for (void* p : blocks)
    {
        ASSERT_TRUE(heap.Contains(p));
        // An address 16 bytes on is aligned like a block start yet is none, so ownership must be
        // matched by exact start and not by range.
        ASSERT_FALSE(heap.Contains(static_cast<char*>(p) + 16));
    }
    EXPECT_FALSE(heap.Contains(foreign));
    EXPECT_FALSE(heap.Contains(system));
    EXPECT_FALSE(heap.Contains(nullptr));
    EXPECT_FALSE(heap.Contains(reinterpret_cast<void*>(uintptr_t(1) << 50)));
    for (size_t i = 0; i < blocks.size(); i += 2)
        heap.Deallocate(blocks[i]);
    for (size_t i = 0; i < blocks.size(); ++i)
        ASSERT_EQ(heap.Contains(blocks[i]), i % 2 == 1) << i;
    for (size_t i = 1; i < blocks.size(); i += 2)
        heap.Deallocate(blocks[i]);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    other.Deallocate(foreign);
    free(system);
}

TEST(DefaultHeap, ReallocateKeepsContentsAcrossSizesAndAlignments)
{
    DefaultHeap heap("TEST_DEFAULT");
    struct Case
    {
        size_t from, to;
        int alignFrom, alignTo;
    };
    // The cases grow, shrink, keep the size while raising the alignment, and lower the alignment;
    // in each the smaller of the two sizes must survive, 10 bytes for 10 to 5000 and also for 5000
    // to 10.
    const Case cases[] = {{10, 5000, 16, 16}, {5000, 10, 16, 16}, {100, 100, 16, 64}, {300, 200, 64, 16}, {1, 100000, 32, 128}};
    for (const Case& c : cases)
    {
        void* p = heap.Allocate(c.from, c.alignFrom);
        FillWithPattern(p, c.from, 5);
        void* q = heap.Reallocate(p, c.to, c.alignTo);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % c.alignTo, 0u);
        EXPECT_TRUE(HoldsPattern(q, c.from < c.to ? c.from : c.to, 5)) << c.from << " -> " << c.to;
        EXPECT_EQ(heap.GetPtrSize(q), c.to);
        EXPECT_TRUE(heap.Contains(q));
        // The block may stay or move; after a move the old address must have left the heap's
        // records.
        EXPECT_TRUE(q == p || !heap.Contains(p));
        EXPECT_EQ(heap.GetAllocatedMemorySize(), c.to);
        heap.Deallocate(q);
    }
    // A block that cannot grow stays valid.
    void* p = heap.Allocate(64, 16);
    FillWithPattern(p, 64, 1);
    // A request of 2^40 bytes (1 TiB) is expected to fail, and as with realloc the old block then
    // still belongs to the caller, who must free it.
    EXPECT_EQ(heap.Reallocate(p, size_t(1) << 40, 16), nullptr);
    EXPECT_TRUE(heap.Contains(p));
    EXPECT_TRUE(HoldsPattern(p, 64, 1));
    heap.Deallocate(p);
    EXPECT_EQ(heap.Allocate(size_t(1) << 40, 16), nullptr);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0u);
}

// Eight threads allocate, resize, pass on and free blocks of one shared heap, with and without the
// pool. A lost or doubly served block shows as a broken pattern, and a lost counter update as a
// total that is not zero at the end.
TEST(DefaultHeap, ConcurrentUseKeepsBlocksAndReturnsStatisticsToZero)
{
  for (bool pooled : {false, true})
  {
    SCOPED_TRACE(pooled ? "pooled" : "unpooled");
    DefaultHeap heap("TEST_DEFAULT", pooled);
    constexpr int kThreads = 8;
    constexpr int kRounds = 3000;
    // Blocks handed from one thread to another, so that frees also come from threads that did not
    // allocate.
    std::mutex exchangeMutex;
    std::vector<std::pair<void*, unsigned char>> exchange;
    std::atomic<int> failures{0};
    auto check = [&](bool ok) {
        if (!ok)
            failures.fetch_add(1);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1);
            std::vector<std::pair<void*, unsigned char>> live;
            for (int i = 0; i < kRounds; ++i)
            {
                unsigned char seed = static_cast<unsigned char>(i + t);
                // At least 8 bytes, here and in the reallocation below, because the 8-byte pattern
                // is all that is written and checked.
                size_t size = 8 + random() % 300;
                void* p = heap.Allocate(size, 16 << (random() % 3));
                check(p != nullptr && heap.Contains(p) && heap.GetPtrSize(p) == size);
                FillWithPattern(p, 8, seed);
                live.push_back({p, seed});
                switch (random() % 4)
                {
                case 0:
                {
                    // Grow or shrink the newest block, moving it or not.
                    auto& [q, s] = live.back();
                    void* moved = heap.Reallocate(q, 8 + random() % 2000, 16);
                    check(moved != nullptr && heap.Contains(moved) && HoldsPattern(moved, 8, s));
                    // q refers to the pair in the list, so this stores the block's new address
                    // there.
                    q = moved;
                    break;
                }
                case 1:
                {
                    std::lock_guard<std::mutex> lock(exchangeMutex);
                    exchange.push_back(live.back());
                    live.pop_back();
                    break;
                }
                case 2:
                {
                    std::pair<void*, unsigned char> taken{nullptr, 0};
                    {
                        // The lock covers just the hand-over; checking and freeing happen outside
                        // it, so the heap itself has to cope with frees from several threads at
                        // once.
                        std::lock_guard<std::mutex> lock(exchangeMutex);
                        if (!exchange.empty())
                        {
                            taken = exchange.back();
                            exchange.pop_back();
                        }
                    }
                    if (taken.first != nullptr)
                    {
                        check(heap.Contains(taken.first) && HoldsPattern(taken.first, 8, taken.second));
                        check(heap.TryDeallocate(taken.first));
                    }
                    break;
                }
                default:
                    // The list cannot be empty here, as this round has just added a block to it.
                    check(heap.Contains(live.front().first) && HoldsPattern(live.front().first, 8, live.front().second));
                    heap.Deallocate(live.front().first);
                    live.erase(live.begin());
                    break;
                }
            }
            for (auto& [p, seed] : live)
            {
                check(heap.Contains(p) && HoldsPattern(p, 8, seed));
                heap.Deallocate(p);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Blocks handed over but never taken are still live after the join, and have to go before the
    // totals can be zero.
    for (auto& [p, seed] : exchange)
    {
        EXPECT_TRUE(HoldsPattern(p, 8, seed));
        heap.Deallocate(p);
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_GT(heap.GetPeakAllocatedMemorySize(), 0u);
    // Only higher tables remain: each is a whole number of low tables, which a leaf is not.
    EXPECT_EQ(AllocationPointerTable::RootBytes() % AllocationPointerTable::LowBytes(), 0u);
    EXPECT_EQ(AllocationPointerTable::MiddleBytes() % AllocationPointerTable::LowBytes(), 0u);
    EXPECT_NE(AllocationPointerTable::LeafBytes() % AllocationPointerTable::LowBytes(), 0u);
    EXPECT_GE(heap.GetOverheadSize(), AllocationPointerTable::RootBytes());
    EXPECT_EQ(heap.GetOverheadSize() % AllocationPointerTable::LowBytes(), 0u);
  }
}

TEST(DefaultHeap, PooledSmallBlocksAreReusedByClassAndFreedInAnyOrder)
{
    if (!SizeClassPool::kEnabled)
        GTEST_SKIP() << "this build keeps no pool";
    DefaultHeap heap("TEST_POOLED", true);
    DefaultHeap other("TEST_OTHER");
    std::mt19937 random(17);
    struct Live
    {
        void* p;
        size_t size;
        unsigned char seed;
    };
    std::vector<Live> live;
    size_t bytes = 0;
    for (int i = 0; i < 20000; ++i)
    {
        size_t size = 1 + random() % 700; // past the largest pooled size too
        int alignment = 16 << (random() % 3);
        void* p = heap.Allocate(size, alignment);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % uintptr_t(alignment), 0u);
        ASSERT_EQ(heap.GetPtrSize(p), size);
        // The index is cut to a byte, so seeds repeat every 256 blocks, and the same cut value is
        // stored for the later check.
        FillWithPattern(p, size, static_cast<unsigned char>(i));
        live.push_back({p, size, static_cast<unsigned char>(i)});
        bytes += size;
    }
    EXPECT_EQ(heap.GetNumberOfAllocations(), live.size());
    EXPECT_EQ(heap.GetAllocatedMemorySize(), bytes);
    // The reserved total charges 19 bytes a block, whatever its alignment and whether or not the
    // pool served it.
    EXPECT_EQ(heap.GetReservedMemorySize(), bytes + live.size() * 19);
    std::shuffle(live.begin(), live.end(), random);
    // Every block kept its bytes, belongs to this heap alone, and leaves it when freed.
    for (size_t i = 0; i < live.size(); ++i)
    {
        const Live& block = live[i];
        ASSERT_TRUE(HoldsPattern(block.p, block.size, block.seed)) << i;
        ASSERT_TRUE(heap.Contains(block.p));
        ASSERT_FALSE(other.Contains(block.p));
        // Frees every other block in shuffled order, so that the odd entries remain to show that
        // their neighbours were not touched.
        if (i % 2 == 0)
        {
            ASSERT_TRUE(heap.TryDeallocate(block.p));
            ASSERT_FALSE(heap.Contains(block.p));
            ASSERT_FALSE(heap.TryDeallocate(block.p)) << "a freed block is no longer the heap's";
        }
    }
    // A freed small block serves the next request of its size class.
    void* p = heap.Allocate(40, 16);
    heap.Deallocate(p);
    // 40 and 44 bytes fall into one size class, and the block freed last is handed out first,
    // hence the same address.
    EXPECT_EQ(heap.Allocate(44, 16), p);
    heap.Deallocate(p);
    // A pooled block resized keeps its bytes, within the pool and beyond it.
    Live& resized = live[1];
    size_t kept = resized.size;
    for (size_t to : {size_t(300), size_t(5000), size_t(60), size_t(8)})
    {
        void* moved = heap.Reallocate(resized.p, to, 16);
        ASSERT_NE(moved, nullptr);
        // What survives is bounded by the smallest size so far: a 500-byte block keeps 300 bytes,
        // still 300 at 5000, then 60, then 8.
        kept = std::min(kept, to);
        EXPECT_TRUE(HoldsPattern(moved, kept, resized.seed)) << to;
        EXPECT_EQ(heap.GetPtrSize(moved), to);
        resized = {moved, to, resized.seed};
    }
    for (size_t i = 1; i < live.size(); i += 2)
    {
        ASSERT_TRUE(HoldsPattern(live[i].p, live[i].size, live[i].seed)) << i;
        heap.Deallocate(live[i].p);
    }
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(PoolHeap, RequestsAreRoundedBeforeThePoolSearch)
{
    PoolHeap heap(kMegabyte, 0, true, "TEST_POOL");
    struct Case
    {
        size_t size;
        size_t poolBlock;
    };
    // 1000 + 16 + 3 = 1019 rounds to 1024; 40 + 16 + 3 = 59 stays 59 (TLSF itself rounds to 60);
    // 4019 rounds to a multiple of 64.
    const Case cases[] = {{1000, 1024}, {40, 60}, {1, 20}, {4000, 4032}};
    for (const Case& c : cases)
    {
        void* p = heap.Allocate(c.size, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(heap.GetPtrSize(p), c.size);
        // The pool knows the block by its raw start, before gap and header, so the user pointer is
        // translated first.
        EXPECT_EQ(tlsf_block_size(HeapBlockHeader::Raw(p)), c.poolBlock) << c.size;
        heap.Deallocate(p);
    }
}

TEST(PoolHeap, LargeRequestsBypassThePools)
{
    PoolHeap heap(kMegabyte, 0, true, "TEST_POOL");
    // 300 KB is more than a quarter of the 1 MB pool size, so with no pool yet it gets a block of
    // its own, counted by its own size, whereas the 200 KB request below creates a pool that
    // counts as a whole megabyte.
    void* large = heap.Allocate(300 * 1024, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 300u * 1024);
    EXPECT_TRUE(heap.Contains(large));
    FillWithPattern(large, 300 * 1024, 2);

    void* pooled = heap.Allocate(200 * 1024, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedMemorySize(), 300u * 1024 + kMegabyte);
    EXPECT_TRUE(heap.Contains(pooled));

    // With a pool at the front that has room, the 300 KB request is served from it.
    void* fromPool = heap.Allocate(300 * 1024, 16);
    // The pool has a little under 824 KB free after the 200 KB block, so the count of large blocks
    // stays at one.
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 1);

    EXPECT_TRUE(HoldsPattern(large, 300 * 1024, 2));
    heap.Deallocate(large);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    EXPECT_FALSE(heap.Contains(large));
    EXPECT_EQ(heap.GetReservedMemorySize(), kMegabyte);

    heap.Deallocate(fromPool);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(pooled);
    // The pool's last block is gone: so is the pool.
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0u);
}

TEST(PoolHeap, SplitLimitSeparatesSmallAndLargeRequestsIntoTheirOwnPools)
{
    // Requests are split at 256 bytes: 100 and 50 share one pool and 1000 gets another, so three
    // blocks give two pools, and freeing the 1000-byte block, alone in its pool, removes that
    // pool.
    PoolHeap heap(64 * 1024, 256, false, "TEST_POOL");
    void* small = heap.Allocate(100, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    void* big = heap.Allocate(1000, 16);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    void* small2 = heap.Allocate(50, 16);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    heap.Deallocate(big);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(small);
    heap.Deallocate(small2);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(PoolHeap, FullPoolsMakeNewOnesAndReallocateKeepsContents)
{
    PoolHeap heap(64 * 1024, 0, true, "TEST_POOL");
    std::mt19937 random(42);
    std::vector<std::pair<void*, size_t>> live;
    for (int i = 0; i < 4000; ++i)
    {
        // Half of the draws allocate and a quarter free, so about a thousand blocks pile up and
        // outgrow a 64 KB pool many times over.
        int op = static_cast<int>(random() % 4);
        if (op < 2 || live.empty())
        {
            size_t size = 1 + random() % 3000;
            void* p = heap.Allocate(size, 16 << (random() % 3));
            ASSERT_NE(p, nullptr);
            // The seed is the low byte of the size, so the stored pair of address and size is
            // enough to check the contents later.
            FillWithPattern(p, size, static_cast<unsigned char>(size));
            live.push_back({p, size});
        }
        else if (op == 2)
        {
            size_t index = random() % live.size();
            size_t size = 1 + random() % 20000; // sometimes beyond a quarter of the increment
            void* q = heap.Reallocate(live[index].first, size, 16);
            ASSERT_NE(q, nullptr);
            size_t kept = size < live[index].second ? size : live[index].second;
            ASSERT_TRUE(HoldsPattern(q, kept, static_cast<unsigned char>(live[index].second)));
            FillWithPattern(q, size, static_cast<unsigned char>(size));
            live[index] = {q, size};
        }
        else
        {
            size_t index = random() % live.size();
            ASSERT_TRUE(HoldsPattern(live[index].first, live[index].second, static_cast<unsigned char>(live[index].second)));
            heap.Deallocate(live[index].first);
            live[index] = live.back();
            live.pop_back();
        }
        if (i % 500 == 0)
        {
            ASSERT_TRUE(heap.CheckIntegrity());
        }
    }
    EXPECT_GT(heap.GetPoolCount(), 1);
    int used[32], free[32];
    heap.GetUsedBlockHistogram(used, 32);
    heap.GetFreeBlockHistogram(free, 32);
    int usedBlocks = 0;
    for (int count : used)
        usedBlocks += count;
    // A live block is either in a pool or on the large list, so the two counts have to add up to
    // the list's length.
    EXPECT_EQ(static_cast<size_t>(usedBlocks) + static_cast<size_t>(heap.GetLargeAllocationCount()), live.size());
    EXPECT_EQ(used[0] + used[1] + used[2] + used[3], 0); // no pool block is below 16 bytes
    for (auto& block : live)
        heap.Deallocate(block.first);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
}

TEST(PoolHeap, FreeingAForeignBlockIsReportedAndChangesNothing)
{
    PoolHeap heap(kMegabyte, 0, true, "TEST_POOL");
    PoolHeap other(kMegabyte, 0, true, "TEST_OTHER");
    void* mine = heap.Allocate(64, 16);
    void* foreign = other.Allocate(64, 16);
    EXPECT_FALSE(heap.Contains(foreign));
    {
        LogCapture capture;
        heap.Deallocate(foreign);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, "Could not find reallocpointer in LargeAllocationlist");
        EXPECT_EQ(capture.Entries()[0].type, kLogTypeError);
    }
    // heap still has just its own 64 bytes, and foreign stays valid for its owner to free.
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 64u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1u);
    heap.Deallocate(mine);
    other.Deallocate(foreign);
}

TEST(TLSF, PoolSizeLimits)
{
    // The control structure takes 3188 bytes. The smallest pool adds 20 and the largest 2^30 + 8,
    // which is 8 bytes of bookkeeping around a block of 12 or of 2^30 bytes.
    EXPECT_EQ(tlsf_size(), 3188u);
    EXPECT_EQ(tlsf_pool_size_min(), 3208u);
    EXPECT_EQ(tlsf_pool_size_max(), 1073745020u);
    std::vector<char> memory(8192);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlsf_create(memory.data(), 3207), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_create: Pool size must be between 3208 and 1073745020 bytes.\n");

    tlsf_t tlsf = tlsf_create(memory.data(), 3208);
    ASSERT_NE(tlsf, nullptr);
    // A pool of the least size has room for a single 12-byte block, so a further 4 bytes are
    // refused.
    void* only = tlsf_malloc(tlsf, 12);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(tlsf_malloc(tlsf, 4), nullptr);
    tlsf_free(tlsf, only);
    EXPECT_EQ(tlsf_check(tlsf), 0);
    EXPECT_EQ(tlsf_malloc(tlsf, 0), nullptr);
    EXPECT_EQ(tlsf_malloc(tlsf, size_t(1) << 30), nullptr);
}

TEST(TLSF, SplitsMergesAndWalksBlocks)
{
    std::vector<char> memory(64 * 1024);
    tlsf_t tlsf = tlsf_create(memory.data(), memory.size());
    ASSERT_NE(tlsf, nullptr);
    void* a = tlsf_malloc(tlsf, 100);
    void* b = tlsf_malloc(tlsf, 200);
    // c sits between b and the free rest of the pool, so a freed b remains a gap of exactly 200
    // bytes.
    void* c = tlsf_malloc(tlsf, 300);
    EXPECT_EQ(tlsf_block_size(a), 100u);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 104);
    // A block is split only when at least 16 bytes remain: 24 bytes left over stay free, 12 do not.
    tlsf_free(tlsf, b);
    void* fits = tlsf_malloc(tlsf, 176);
    EXPECT_EQ(fits, b);
    tlsf_free(tlsf, fits);
    fits = tlsf_malloc(tlsf, 188);
    EXPECT_EQ(fits, b);
    EXPECT_EQ(tlsf_block_size(fits), 200u);
    tlsf_free(tlsf, fits);

    // Growing in place into the free neighbour.
    EXPECT_EQ(tlsf_realloc(tlsf, a, 250), a);
    EXPECT_EQ(tlsf_check(tlsf), 0);

    testing::internal::CaptureStdout();
    tlsf_walk_pool(tlsf_get_pool(tlsf), nullptr, nullptr);
    std::string walk = testing::internal::GetCapturedStdout();
    // 252 is fc in hexadecimal, the size block a has after growing.
    EXPECT_NE(walk.find(" used size: fc ("), std::string::npos) << walk;
    EXPECT_NE(walk.find(" free size: "), std::string::npos);

    tlsf_free(tlsf, a);
    tlsf_free(tlsf, c);
    EXPECT_EQ(tlsf_check(tlsf), 0);
    EXPECT_EQ(tlsf_check_pool(tlsf_get_pool(tlsf)), 0);
    // Everything merged back into one block.
    int blocks = 0;
    tlsf_walk_pool(tlsf_get_pool(tlsf), [](void*, size_t, int, void* user) { ++*static_cast<int*>(user); }, &blocks);
    EXPECT_EQ(blocks, 1);
}

TEST_F(StackAllocatorTest, OutOfOrderFreeMarksUntilTheTopPops)
{
    StackAllocator stack(4096, "TEST_STACK");
    EXPECT_EQ(stack.GetReservedMemorySize(), 4096u);
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 16);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(stack.GetPtrSize(b), 200u);
    stack.Deallocate(b); // below the top: only marked
    // 600 bytes were allocated and the marked 200 already count as freed, though their room is not
    // yet reusable.
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 400u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2u);
    stack.Deallocate(c); // pops c and the marked b, and stops at a
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 100u);
    void* again = stack.Allocate(200, 16);
    // With the top back at the end of a, the same request lands on b's old address.
    EXPECT_EQ(again, b);
    stack.Deallocate(again);
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.Allocate(100, 16), a);
}

TEST_F(StackAllocatorTest, FreeingLowerBlocksFirstThenTheTopPopsAll)
{
    StackAllocator stack(4096, "TEST_STACK");
    void* a = stack.Allocate(64, 16);
    void* b = stack.Allocate(64, 16);
    void* c = stack.Allocate(64, 16);
    stack.Deallocate(a);
    stack.Deallocate(b);
    EXPECT_FALSE(stack.IsEmpty());
    // A marked block still counts as inside the stack until it is popped.
    EXPECT_TRUE(stack.Contains(a));
    stack.Deallocate(c);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack.GetOverheadSize(), 0u);
    EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 192u);
}

TEST_F(StackAllocatorTest, BlocksKeepTheirAlignment)
{
    StackAllocator stack(8192, "TEST_STACK");
    std::vector<void*> blocks;
    // Dropping from 128 to 16 and then asking for 256 calls for gaps of differing length between
    // blocks, which the frees must step back over.
    for (int alignment : {16, 32, 64, 128, 16, 256})
    {
        void* p = stack.Allocate(24, alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(alignment), 0u) << alignment;
        EXPECT_TRUE(stack.InBlock(p));
        blocks.push_back(p);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        stack.Deallocate(*it);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST_F(StackAllocatorTest, OverflowGoesToTempOverflowAndRegrowsTheBlock)
{
    StackAllocator stack(1024, "TEST_STACK");
    void* inside = stack.Allocate(500, 16);
    // 2048 bytes cannot fit in a 1024-byte block, so the request goes to the manager's overflow
    // allocator while the stack still answers for its size and ownership.
    void* overflow = stack.Allocate(2048, 16);
    ASSERT_NE(overflow, nullptr);
    EXPECT_FALSE(stack.InBlock(overflow));
    EXPECT_TRUE(stack.Contains(overflow));
    EXPECT_EQ(GetMemoryManager().GetAllocatorContainingPtr(overflow), GetMemoryManager().GetAllocator(kMemTempOverflow));
    EXPECT_EQ(stack.GetOverflowBytes(), 2048u);
    EXPECT_EQ(stack.GetPtrSize(overflow), 2048u);

    FillWithPattern(overflow, 2048, 4);
    overflow = stack.Reallocate(overflow, 3000, 16);
    EXPECT_TRUE(HoldsPattern(overflow, 2048, 4));
    // The resized block replaces the old 2048 in the count; both figures are 3000, not 5048.
    EXPECT_EQ(stack.GetOverflowBytes(), 3000u);
    EXPECT_EQ(stack.GetPeakOverflowBytes(), 3000u);

    stack.FrameMaintenance(false); // blocks are live: nothing changes
    EXPECT_EQ(stack.GetBlockSize(), 1024u);
    stack.Deallocate(overflow);
    EXPECT_EQ(stack.GetOverflowBytes(), 0u);
    stack.Deallocate(inside);

    // 1024 + 3000 = 4024: doubling from 1 gives 4096.
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSize(), 4096u);
    EXPECT_EQ(stack.GetReservedMemorySize(), 4096u);
    EXPECT_EQ(stack.GetPeakOverflowBytes(), 0u);
    void* fits = stack.Allocate(3000, 16);
    EXPECT_TRUE(stack.InBlock(fits));
    stack.Deallocate(fits);
}

TEST_F(StackAllocatorTest, RegrowthAddsWholeMegabytesPastOneMegabyte)
{
    StackAllocator stack(kMegabyte, "TEST_STACK");
    void* overflow = stack.Allocate(kMegabyte + 10, 16);
    // The stack must be empty before maintenance may replace its block, but the peak of this
    // overflow is still remembered.
    stack.Deallocate(overflow);
    stack.FrameMaintenance(false);
    // 2 MB + 10 bytes: doubling reaches 2 MB, then one more megabyte.
    EXPECT_EQ(stack.GetBlockSize(), 3 * kMegabyte);
}

TEST_F(StackAllocatorTest, ReallocateResizesTheTopInPlaceAndMovesOthers)
{
    StackAllocator stack(4096, "TEST_STACK");
    void* low = stack.Allocate(100, 16);
    FillWithPattern(low, 100, 8);
    void* top = stack.Allocate(100, 16);
    FillWithPattern(top, 100, 9);

    // top is the last block, so it grows in place; the total becomes 100 + 1000.
    EXPECT_EQ(stack.Reallocate(top, 1000, 16), top);
    EXPECT_EQ(stack.GetPtrSize(top), 1000u);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 1100u);
    EXPECT_EQ(stack.Reallocate(low, 50, 16), low); // shrinking in place
    EXPECT_TRUE(HoldsPattern(low, 50, 8));

    void* moved = stack.Reallocate(low, 400, 16); // growing below the top
    EXPECT_NE(moved, low);
    EXPECT_TRUE(stack.InBlock(moved));
    // 50 bytes, not 100: the shrink before had already given up the rest of low.
    EXPECT_TRUE(HoldsPattern(moved, 50, 8));
    EXPECT_TRUE(HoldsPattern(top, 100, 9));

    // Larger than the whole block: the top moves to an overflow block.
    void* overflow = stack.Reallocate(moved, 8000, 16);
    EXPECT_FALSE(stack.InBlock(overflow));
    EXPECT_TRUE(HoldsPattern(overflow, 50, 8));
    stack.Deallocate(overflow);
    // low was marked free when it moved, so popping top empties the stack as well.
    stack.Deallocate(top);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
}

TEST_F(StackAllocatorTest, BlockResizeIsRefusedWhileBlocksAreLive)
{
    StackAllocator stack(4096, "TEST_STACK");
    void* p = stack.Allocate(10, 16);
    // Replacing the block would leave p pointing into memory that is gone, so the call refuses
    // while p lives.
    EXPECT_FALSE(stack.SetBlockSize(0x40000));
    stack.Deallocate(p);
    EXPECT_TRUE(stack.SetBlockSize(0x40000));
    EXPECT_EQ(stack.GetBlockSize(), 0x40000u);
    EXPECT_EQ(stack.GetReservedMemorySize(), 0x40000u);
    EXPECT_TRUE(stack.InBlock(stack.Allocate(0x30000, 16)));
}

TEST_F(StackAllocatorTest, SecondTLSAllocatorIsReported)
{
    LogCapture capture;
    // The fixture has already started the engine's memory, so this instance is one too many;
    // construction goes on and the error is reported through the log.
    TLSAllocator<StackAllocator> second("SECOND");
    EXPECT_TRUE(capture.Contains("Only one instance of the TLS allocator is allowed because of TLS implementation"));
    EXPECT_FALSE(second.Contains(&capture));
}

TEST(NewLabelAllocator, AlignedBlocksAndSafeOwnership)
{
    IphoneNewLabelAllocator allocator("TEST_NEW");
    void* system = malloc(32);
    DefaultHeap heap("TEST_DEFAULT");
    void* heapBlock = heap.Allocate(32, 16);
    EXPECT_FALSE(allocator.Contains(system));
    EXPECT_FALSE(allocator.Contains(heapBlock));
    EXPECT_FALSE(allocator.Contains(nullptr));
    EXPECT_EQ(allocator.GetSystemBlockSize(system), 0u);

    for (int alignment : {4, 16, 64, 4096})
    {
        void* p = allocator.Allocate(100, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(alignment), 0u);
        EXPECT_TRUE(allocator.Contains(p));
        // At least 100, because the figure is that of the system block and may be larger than the
        // request.
        EXPECT_GE(allocator.GetSystemBlockSize(p), 100u);
        FillWithPattern(p, 100, 3);
        void* q = allocator.Reallocate(p, 5000, alignment);
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(HoldsPattern(q, 100, 3));
        EXPECT_TRUE(allocator.Contains(q));
        EXPECT_TRUE(q == p || !allocator.Contains(p));
        allocator.Deallocate(q);
        EXPECT_FALSE(allocator.Contains(q));
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    heap.Deallocate(heapBlock);
    free(system);
}
