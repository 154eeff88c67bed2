/*
 * Pins down the bit layout and the failure behaviour of NetBitStream, and of SystemAddress written
 * through it. The tests write to a stream, look at its raw bytes or bit counts where the layout
 * matters, then read the values back in the order they were written. The widest test compares runs
 * of 0 to 40 bits, at eight starting offsets, with a model built one bit at a time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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
    // The last bit of 0x01 comes first, then the top 7 bits of 0x02: 1 followed by 0000001 gives
    // 0x81.
    EXPECT_EQ(s.GetData()[1], 0x81);

    bool flag = false;
    uint32_t a = 0;
    int16_t b = 0;
    float c = 0;
    uint64_t d = 0;
    // The reads must repeat the order and the types of the writes, because the stream is only
    // checked here as a plain run of bits.
    ASSERT_TRUE(s.ReadBit(flag) && s.Read(a) && s.Read(b) && s.Read(c) && s.Read(d));
    EXPECT_TRUE(flag);
    EXPECT_EQ(a, 0x01020304u);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 1.5f);
    EXPECT_EQ(d, 0x1122334455667788ull);
    EXPECT_EQ(s.GetNumberOfUnreadBits(), 0u);
}

// Whole-byte and partial writes and reads at every bit offset agree with a plain bit-by-bit model.
TEST(NetBitStream, BitRunsAtEveryOffsetMatchABitByBitModel)
{
    const uint8_t pattern[6] = {0xA5, 0x3C, 0xF0, 0x0F, 0x96, 0x7E};
    for (bool rightAligned : {true, false})
        for (size_t offset = 0; offset < 8; ++offset)
            for (size_t count = 0; count <= 40; ++count)
            {
                // The model: the bits in stream order, the last partial byte's low or high bits.
                std::vector<bool> bits(offset, true);
                for (size_t i = 0; i < count; ++i)
                {
                    // Bytes before the last partial one give 8 bits, the partial one count % 8.
                    // With count 11, byte 0 gives 8 bits and byte 1 gives 3.
                    const size_t byte = i / 8, inByte = byte == count / 8 ? count % 8 : 8;
                    // For those 3 bits of 0x3C (00111100), right alignment takes shifts 2, 1, 0
                    // and yields 1, 0, 0; left alignment takes shifts 7, 6, 5 and yields 0, 0, 1.
                    const size_t shift = rightAligned && inByte < 8 ? inByte - 1 - i % 8 : 7 - i % 8;
                    bits.push_back((pattern[byte] >> shift) & 1);
                }
                NetBitStream s;
                for (size_t i = 0; i < offset; ++i)
                    s.WriteBit(true);
                s.WriteBits(pattern, count, rightAligned);
                ASSERT_EQ(s.GetNumberOfBitsUsed(), bits.size());
                for (size_t i = 0; i < bits.size(); ++i)
                    ASSERT_EQ(bool((s.GetData()[i / 8] >> (7 - i % 8)) & 1), bits[i]) << offset << "+" << count << " bit " << i;
                if (bits.size() % 8)
                {
                    // With 13 bits in use the mask is 0xFF >> 5 = 0x07, the three bits of byte 1
                    // not yet written.
                    EXPECT_EQ(s.GetData()[bits.size() / 8] & (0xFF >> (bits.size() % 8)), 0) << "bits past the end stay zero";
                }

                uint8_t back[6] = {};
                ASSERT_TRUE(s.IgnoreBits(offset));
                ASSERT_TRUE(s.ReadBits(back, count, rightAligned));
                for (size_t i = 0; i < count / 8; ++i)
                    EXPECT_EQ(back[i], pattern[i]);
                if (count % 8)
                {
                    // Only the bits that travelled can come back: for 3 bits the mask is 0x07 when
                    // right aligned and 0xE0 when left aligned.
                    const uint8_t mask = rightAligned ? uint8_t(0xFF >> (8 - count % 8)) : uint8_t(0xFF << (8 - count % 8));
                    EXPECT_EQ(back[count / 8], pattern[count / 8] & mask) << offset << "+" << count;
                }

                // The unread bits of one stream appended to another at another offset.
                NetBitStream source;
                source.WriteBits(pattern, count, rightAligned);
                NetBitStream joined;
                joined.WriteBit(false);
                joined.WriteUnreadBitsOf(source);
                ASSERT_EQ(joined.GetNumberOfBitsUsed(), count + 1);
                uint8_t again[6] = {};
                ASSERT_TRUE(joined.IgnoreBits(1) && joined.ReadBits(again, count, rightAligned));
                // Both buffers start as zeros, so the partial last byte can be compared whole. A
                // count of 0 compares no bytes.
                EXPECT_EQ(std::memcmp(again, back, (count + 7) / 8), 0) << count;
            }
}

TEST(NetBitStream, AShortReadFailsAndConsumesNothing)
{
    NetBitStream s;
    s.Write(uint16_t(7));
    uint32_t big = 0;
    EXPECT_FALSE(s.Read(big));
    // The offset has not moved after the failed 32-bit read, which is why the 16-bit read below
    // still finds its value.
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
    // The six bits of 0x3A fill the top of the second byte, so the stream holds 0xE8 there.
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
        // Whether the text and its terminator fit: "hello" needs 6 bytes, so a buffer of 5 is
        // refused.
        bool fits;
    } cases[] = {{"", 4, true}, {"hello", 16, true}, {"caf\xc3\xa9", 16, true}, {"hello", 5, false}};
    for (const Case& c : cases)
    {
        NetBitStream s;
        s.WriteCompressedString(c.text);
        // Starts non-empty, so the refused case shows that the reader itself leaves an empty
        // string behind.
        char out[16] = "x";
        EXPECT_EQ(s.ReadCompressedString(out, c.buffer), c.fits) << c.text;
        if (c.fits)
            EXPECT_STREQ(out, c.text);
        else
            EXPECT_STREQ(out, "");
    }
    // A length beyond the data is refused.
    NetBitStream damaged;
    // The length says 500 but a single bit follows. The 1024-byte buffer is large enough that its
    // size cannot be the cause of the refusal.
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
    // The address bytes are stored as their complement: 127 (0x7F) becomes 0x80. The cast drops
    // the upper bits that ~ sets in an int.
    EXPECT_EQ(s.GetData()[0], uint8_t(~127));
    SystemAddress b;
    ASSERT_TRUE(b.Read(s));
    EXPECT_EQ(a, b);
    // The first read used up the stream, so a second address is not there to be had.
    EXPECT_FALSE(b.Read(s));
}
