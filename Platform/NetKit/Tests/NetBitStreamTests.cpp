#include <gtest/gtest.h>

#include <cstring>

#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetTypes.h"

TEST(NetBitStream, FieldsFollowOneAnotherUnalignedAndBigEndian)
{
    NetBitStream s;
    s.WriteBit(true);
    s.Write(uint32_t(0x01020304));
    s.Write(int16_t(-2));
    s.Write(1.5f);
    s.Write(uint64_t(0x1122334455667788ull));
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 1u + 32 + 16 + 32 + 64);
    // The first byte holds the flag and the top 7 bits of 0x01.
    EXPECT_EQ(s.GetData()[0], 0x80);
    EXPECT_EQ(s.GetData()[1], 0x81);

    bool flag = false;
    uint32_t a = 0;
    int16_t b = 0;
    float c = 0;
    uint64_t d = 0;
    ASSERT_TRUE(s.ReadBit(flag) && s.Read(a) && s.Read(b) && s.Read(c) && s.Read(d));
    EXPECT_TRUE(flag);
    EXPECT_EQ(a, 0x01020304u);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 1.5f);
    EXPECT_EQ(d, 0x1122334455667788ull);
    EXPECT_EQ(s.GetNumberOfUnreadBits(), 0u);
}

TEST(NetBitStream, AShortReadFailsAndConsumesNothing)
{
    NetBitStream s;
    s.Write(uint16_t(7));
    uint32_t big = 0;
    EXPECT_FALSE(s.Read(big));
    EXPECT_EQ(s.GetReadOffset(), 0u);
    uint16_t small = 0;
    EXPECT_TRUE(s.Read(small));
    EXPECT_EQ(small, 7);
}

TEST(NetBitStream, FieldsAreWrittenLowByteFirstWithTheLastByteRightAligned)
{
    NetBitStream s;
    s.WriteField(0x3ABC, 14); // low byte 0xBC whole, then the low 6 bits of 0x3A
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 14u);
    EXPECT_EQ(s.GetData()[0], 0xBC);
    EXPECT_EQ(s.GetData()[1], uint8_t(0x3A << 2));
    uint32_t v = 0;
    ASSERT_TRUE(s.ReadField(v, 14));
    EXPECT_EQ(v, 0x3ABCu);
}

TEST(NetBitStream, CompressedStringsRoundTripAndRefuseWhatDoesNotFit)
{
    struct Case
    {
        const char* text;
        size_t buffer;
        bool fits;
    } cases[] = {{"", 4, true}, {"hello", 16, true}, {"caf\xc3\xa9", 16, true}, {"hello", 5, false}};
    for (const Case& c : cases)
    {
        NetBitStream s;
        s.WriteCompressedString(c.text);
        char out[16] = "x";
        EXPECT_EQ(s.ReadCompressedString(out, c.buffer), c.fits) << c.text;
        if (c.fits)
            EXPECT_STREQ(out, c.text);
        else
            EXPECT_STREQ(out, "");
    }
    // A length beyond the data is refused.
    NetBitStream damaged;
    damaged.Write(uint16_t(500));
    damaged.WriteBit(true);
    char out[1024];
    EXPECT_FALSE(damaged.ReadCompressedString(out, sizeof(out)));
}

TEST(NetBitStream, AddressesTravelInvertedAndRoundTrip)
{
    SystemAddress a;
    ASSERT_TRUE(a.SetBinaryAddress("127.0.0.1"));
    a.port = 25000;
    EXPECT_EQ(a.ToString(), "127.0.0.1:25000");
    EXPECT_TRUE(a.IsLoopback());
    NetBitStream s;
    a.Write(s);
    EXPECT_EQ(s.GetData()[0], uint8_t(~127));
    SystemAddress b;
    ASSERT_TRUE(b.Read(s));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(b.Read(s));
}
