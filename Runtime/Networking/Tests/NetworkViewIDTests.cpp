/*
 * Checks view ids from their bits up to their owners. The first test writes ids at the limits of
 * each encoded form and reads them back, the second feeds hand-built bits to the reader, and the
 * third asks an allocator who owns an id. Each test builds its own streams and allocators, so they
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "Runtime/Networking/NetworkViewID.h"
#include "Platform/NetKit/NetBitStream.h"

TEST(NetworkViewID, EncodingsTakeTheirSizeAtTheBoundariesAndRoundTrip)
{
    // A scene id takes 16 bits while its index fits 10 bits and its prefix 4, and 32 bits while
    // they fit 14 and 15. An allocated id has 14 or 29 bits for its number. The cases sit on both
    // sides of each limit.
    struct Case
    {
        NetworkViewID id;
        size_t bits; // 0: fits no form
    } cases[] = {
        {NetworkViewID::Scene(1023, 15), 16},      {NetworkViewID::Scene(1024, 15), 32},
        {NetworkViewID::Scene(1023, 16), 32},      {NetworkViewID::Scene(16383, 32767), 32},
        {NetworkViewID::Scene(16384, 0), 0},       {NetworkViewID::Scene(5, 32768), 0},
        {NetworkViewID::Allocated(16383), 16},     {NetworkViewID::Allocated(16384), 32},
        {NetworkViewID::Allocated(536870911), 32}, {NetworkViewID::Allocated(536870912), 0},
    };
    for (const Case& c : cases)
    {
        NetBitStream s;
        s.WriteBit(true); // a field before, so the id is unaligned
        EXPECT_EQ(c.id.Write(s), c.bits != 0) << c.id.ToString();
        // For an id that fits no form this expects 1 + 0 bits: a refused write leaves the stream
        // as it was.
        EXPECT_EQ(s.GetNumberOfBitsUsed(), 1 + c.bits) << c.id.ToString();
        if (c.bits == 0)
            continue;
        bool first = false;
        s.ReadBit(first);
        NetworkViewID back;
        ASSERT_TRUE(back.Read(s));
        EXPECT_EQ(back, c.id) << c.id.ToString();
    }
}

TEST(NetworkViewID, ReadsFailOnShortStreamsAndAcceptTheReservedForm)
{
    NetBitStream shortStream;
    // 15 bits are one short of the smallest form.
    shortStream.WriteField(0, 15);
    // The id starts out set, so IsUnset below shows that a failed read clears it.
    NetworkViewID id = NetworkViewID::Scene(3);
    EXPECT_FALSE(id.Read(shortStream));
    EXPECT_TRUE(id.IsUnset());

    // A leading 1 promises 32 bits.
    NetBitStream truncated;
    truncated.WriteBit(true), truncated.WriteBit(false);
    // With the two bits above, 22 of the 32 bits are there.
    truncated.WriteField(0, 20);
    EXPECT_FALSE(id.Read(truncated));

    for (bool allocated : {true, false})
    {
        NetBitStream reserved;
        reserved.WriteBit(true), reserved.WriteBit(true), reserved.WriteBit(allocated);
        // 61 further ones follow the three leading bits. The read offset of 3 and the zero fields
        // below show that none of them is taken.
        reserved.WriteField(0xFFFFFFFF, 32), reserved.WriteField(0xFFFFFFFF, 29);
        ASSERT_TRUE(id.Read(reserved));
        EXPECT_EQ(id.m_ID, 0u);
        EXPECT_EQ(id.m_LevelPrefix, 0u);
        EXPECT_EQ(id.m_Type, allocated ? 0u : 1u);
        EXPECT_EQ(reserved.GetReadOffset(), 3u);
    }
    EXPECT_EQ(NetworkViewID::Scene(7, 2).ToString(), "SceneID: 7 Level Prefix: 2");
    EXPECT_EQ(NetworkViewID::Allocated(9).ToString(), "AllocatedID: 9");
}

TEST(NetworkViewID, TheAllocatorNamesOwnersOnServerAndClient)
{
    NetworkViewIDAllocator server;
    // Batches hold 50 ids here: batch 0 covers 0 to 49 and batch 1 covers 50 to 99. Id 100 falls
    // into batch 2, which nobody was given, so the server answers -1.
    server.Clear(50, 100, 0, 0);
    EXPECT_EQ(server.AssignBatch(0), 0u);
    EXPECT_EQ(server.AssignBatch(3), 1u);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(49)), 0);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(50)), 3);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(100)), -1);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Scene(7)), 0);

    NetworkViewIDAllocator client;
    client.Clear(50, 100, 0, 5);
    // Batch 4 covers 200 to 249, which the client reports as its own, player 5. For ids outside
    // its batches it answers 0, not -1.
    client.FeedBatch(4);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(200)), 5);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(249)), 5);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(250)), 0);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(199)), 0);
}
