/*
 * Checks a growable array's capacity steps, its element order under insert and erase, its handling
 * of borrowed memory, and the lifetime of its elements. Strings serve as elements where
 * construction and destruction matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/Utilities/DynamicArray.h"

namespace
{
TEST(DynamicArray, GrowsByDoublingFromOne)
{
    DynamicArray<int> a;
    // Capacity after each push: the fifth element finds 4 places full and doubles them to 8, the
    // ninth goes to 16.
    size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        EXPECT_EQ(a.capacity(), expected[i]);
    }
    EXPECT_EQ(a.get_label(), kMemDynamicArray);
    a.push_back(a[0]); // an element of the array itself survives the growth
    EXPECT_EQ(a.back(), 0);
}

TEST(DynamicArray, InsertAndEraseKeepOrder)
{
    DynamicArray<std::string> a(kMemUtility);
    a.push_back("b");
    a.insert(a.begin(), "a");
    a.insert(a.end(), "d");
    a.insert(a.begin() + 2, "c");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0] + a[1] + a[2] + a[3], "abcd");
    // The range excludes its end, so "b" and "c" go and "d" moves down.
    a.erase(a.begin() + 1, a.begin() + 3);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0] + a[1], "ad");
    DynamicArray<std::string> copy(a);
    a.clear_dealloc();
    EXPECT_EQ(copy[1], "d");
}

TEST(DynamicArray, ExternalMemoryIsCopiedBeforeGrowthAndNeverFreed)
{
    int storage[3] = {1, 2, 3};
    {
        DynamicArray<int> a;
        // Size and capacity are both 3, so the next push has no room and must move to owned
        // memory.
        a.assign_external(storage, storage + 3);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.capacity(), 3u);
        a.push_back(4);
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(a.data(), storage);
        EXPECT_EQ(a[0] + a[1] + a[2] + a[3], 10);
    }
    EXPECT_EQ(storage[2], 3);
}

TEST(DynamicArray, ResizeConstructsAndDestroys)
{
    DynamicArray<std::string> a;
    a.resize(3, "x");
    a.resize(1);
    // The second element is constructed anew as an empty string; the "x" dropped by the shrink
    // must not reappear.
    a.resize(2);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], "x");
    EXPECT_EQ(a[1], "");
    DynamicArray<std::string> moved(std::move(a));
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(moved.size(), 2u);
}
}
