/*
 * Checks how the chained allocator fills and adds blocks, and how empty requests, freeing and
 * resetting affect its position and counts.
 */
#include <gtest/gtest.h>

#include "Runtime/Kinovel/KinovelAllocator.h"

using kinovel::memory::ChainedAllocator;

TEST(ChainedAllocatorTests, PresizedBlockHoldsExactlyItsBytesThenDefaultBlocksFollow)
{
    ChainedAllocator allocator(4096);
    allocator.AddBlock(1000);
    for (int i = 0; i < 250; ++i)
        ASSERT_NE(allocator.Allocate(4, 4), nullptr);
    // 250 requests of 4 bytes fill the 1000 bytes exactly, so the next one needs a second block.
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    allocator.Allocate(4, 4);
    EXPECT_EQ(allocator.GetBlockCount(), 2);
}

TEST(ChainedAllocatorTests, LargeRequestsZeroSizesAndResets)
{
    ChainedAllocator allocator(64);
    auto* big = static_cast<uint8_t*>(allocator.Allocate(1000, 16));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 16, 0u);
    EXPECT_EQ(allocator.GetCurrent(), big + 1000);
    uint8_t* before = allocator.GetCurrent();
    void* empty = allocator.Allocate(0, 4);
    EXPECT_EQ(allocator.GetCurrent(), empty);
    EXPECT_GE(static_cast<uint8_t*>(empty), before);
    allocator.Deallocate(big);
    // Freeing does not move the position back.
    EXPECT_EQ(allocator.GetCurrent(), empty);
    allocator.Reset();
    EXPECT_EQ(allocator.GetBlockCount(), 0);
    // Resetting with no blocks left is allowed.
    allocator.Reset();
    EXPECT_EQ(allocator.GetBlockSize(), 64u);
}
