#include <gtest/gtest.h>

#include "Runtime/Math/RadixSorter.h"

TEST(RadixSorter, SortsStablyAndChainsPasses)
{
    RadixSorter sorter;
    const uint32_t keys[] = {5, 0x10000, 5, 0, 0xFFFFFFFFu, 0x10000, 3, 5};
    const uint32_t* ranks = sorter.Sort(keys, 8);
    const uint32_t expected[] = {3, 6, 0, 2, 7, 1, 5, 4};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ranks[i], expected[i]) << i;

    // Sorting by a second key from the current ranks keeps the first key's order among equals.
    const uint32_t major[] = {1, 0, 1, 0, 0, 1, 0, 0};
    ranks = sorter.Sort(major, 8, true);
    const uint32_t chained[] = {3, 6, 7, 1, 4, 0, 2, 5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ranks[i], chained[i]) << i;

    const uint32_t same[] = {9, 9, 9};
    ranks = sorter.Sort(same, 3);
    EXPECT_EQ(ranks[0], 0u);
    EXPECT_EQ(ranks[1], 1u);
    EXPECT_EQ(ranks[2], 2u);
}
