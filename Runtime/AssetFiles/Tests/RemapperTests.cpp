/*
 * Checks the two-way mapping between instance ids and pairs of file index and local id. Ids are
 * even and rise by two from the highest one so far, and a pair keeps its id until removed. A
 * reserved block instead computes the ids of one file from its local ids, without storing them.
 * Each test uses its own Remapper, so the expected numbers depend just on the calls made in it.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/AssetFiles/Remapper.h"
#include "Runtime/AssetFiles/Tests/LoadTestObjects.h"

namespace
{
class RemapperTest : public ::testing::Test
{
protected:
    void SetUp() override { StartLoadTests(); }
};

TEST_F(RemapperTest, HandsOutEvenIdsInOrderOfRequestAndKeepsThem)
{
    Remapper remapper;
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 5}), 2);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 5}), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 1}), 6);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 5}), 2);
    // A negative file index names no file and gets the null id 0, without using up a number.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({-1, 5}), 0);

    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(4, identifier));
    EXPECT_EQ(identifier, (SerializedObjectIdentifier{1, 5}));
    // 8 has not been handed out yet. A failed lookup also resets the output, so the earlier {1, 5}
    // does not linger.
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(8, identifier));
    EXPECT_EQ(identifier, (SerializedObjectIdentifier{-1, 0}));

    // Removing forgets the pair; the id is not handed out again.
    remapper.Remove(4);
    remapper.Remove(12345);
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(4, identifier));
    // The highest id so far is 6, so the pair that had 4 now gets 8.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 5}), 8);

    remapper.RaiseHighestInstanceID(10000);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({2, 1}), 10002);
}

TEST_F(RemapperTest, ReservedBlockComputesIdsBothWays)
{
    Remapper remapper;
    remapper.RaiseHighestInstanceID(10000);
    // The block starts at 10002 and covers local ids 0 to 5 of file 3. Local id 4 becomes 10002 +
    // 2 * 4 = 10010, and the last id is 10012.
    ASSERT_TRUE(remapper.ReserveInstanceIDRange(3, 5));
    EXPECT_EQ(remapper.GetReservedLowest(), 10002);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 4}), 10010);
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(10010, identifier));
    EXPECT_EQ(identifier, (SerializedObjectIdentifier{3, 4}));
    EXPECT_TRUE(remapper.IsReserved(10012));
    // Computed ids are not stored.
    EXPECT_EQ(remapper.size(), 0u);
    // Other files still get stored ids after the block.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({4, 1}), 10014);

    remapper.ClearReservedInstanceIDRange();
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(10010, identifier));
    // With the block gone the pair gets a stored id, the next after 10014, not its former 10010.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 4}), 10016);
}

// A block for large local ids would pass the largest 32-bit id: nothing is reserved.
TEST_F(RemapperTest, ReservingPastTheLargestIdIsRefused)
{
    Remapper remapper;
    remapper.RaiseHighestInstanceID(10000);
    // 10002 + 2 * 0x40000000 is 2147493650, above INT_MAX at 2147483647. A refusal must leave the
    // highest id unchanged.
    EXPECT_FALSE(remapper.ReserveInstanceIDRange(0, 0x40000000));
    EXPECT_FALSE(remapper.ReserveInstanceIDRange(0, INT_MAX));
    EXPECT_FALSE(remapper.IsReserved(10002));
    EXPECT_EQ(remapper.GetHighestInstanceID(), 10000);
    // The largest local id that fits: 1073736822, whose id is 10002 + 2147473644 = 2147483646.
    EXPECT_TRUE(remapper.ReserveInstanceIDRange(0, (INT_MAX - 10002) / 2));
}

TEST_F(RemapperTest, ManyIdentifiersRoundTripThroughThePool)
{
    Remapper remapper;
    for (int32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(remapper.GetOrCreateInstanceID({i % 7, i}), 2 * (i + 1));
    // Removes ids 2, 6, 10 and so on, half of the 5000. Id 4, made for i = 1 as {1, 1}, must
    // survive its neighbours' removal.
    for (int32_t i = 0; i < 5000; i += 2)
        remapper.Remove(2 * (i + 1));
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(4, identifier));
    EXPECT_EQ(identifier, (SerializedObjectIdentifier{1, 1}));
    EXPECT_EQ(remapper.size(), 2500u);
}
} // namespace
