/*
 * Exercises the processor-side vertex copy, the default chunk layout and the quad index expansion
 * without a graphics device. A stub subclass supplies empty device calls, so what the buffering
 * tests observe comes from the buffered base alone. The layout helper fills a byte vector that the
 * returned description points into, so the vector has to outlive the description.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/VBO.h"

namespace
{
// The buffered base with the device parts left empty.
class TestVBO : public BufferedVBO
{
public:
    void UpdateVertexData(const VertexBufferData&) override {}
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const ChannelBindings&, uint32_t, uint32_t, GfxPrimitiveType, uint32_t, uint32_t) override {}
    void DrawCustomIndexed(const ChannelBindings&, const uint16_t*, uint32_t, GfxPrimitiveType, uint32_t, uint32_t,
                           uint32_t) override {}
    bool IsVertexBufferLost() const override { return false; }
};

// Two streams: positions (12 bytes) in stream 0, colours (4 bytes) in stream 1, three vertices.
VertexBufferData TwoStreams(std::vector<uint8_t>& bytes, uint32_t vertexCount)
{
    VertexBufferData data;
    data.channels[0] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    data.channels[2] = ChannelInfo{1, 0, kChannelFormatColor, 1};
    // Masks hold one bit per channel: 1 is channel 0 and 4 is channel 2, matching the two entries
    // above.
    data.streams[0].channelMask = 1;
    data.streams[0].stride = 12;
    data.streams[0].offset = 0;
    data.streams[1].channelMask = 4;
    data.streams[1].stride = 4;
    // Source streams are packed without padding: with 3 vertices stream 1 starts at byte 36, which
    // is off a 16-byte boundary and makes the repacking visible.
    data.streams[1].offset = 12 * vertexCount;
    bytes.resize(16 * vertexCount);
    // Each of the 48 bytes holds its own index, so a copy from a wrong offset shows up.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    data.buffer = bytes.data();
    data.bufferSize = uint32_t(bytes.size());
    data.vertexCount = vertexCount;
    return data;
}
}

TEST(BufferedVBO, RepacksStreamsSixteenByteAligned)
{
    TestVBO vbo;
    std::vector<uint8_t> bytes;
    VertexBufferData data = TwoStreams(bytes, 3);
    vbo.BufferAllVertices(data);
    EXPECT_EQ(vbo.m_BufferedStreams[0].offset, 0u);
    EXPECT_EQ(vbo.m_BufferedStreams[1].offset, 48u); // 36 rounded up to 48
    EXPECT_EQ(vbo.m_VertexDataSize, 64u);             // 48 + 12 rounded up
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 80);        // 16 spare bytes
    EXPECT_EQ(uintptr_t(vbo.m_VertexData) % 32, 0u);
    EXPECT_EQ(std::memcmp(vbo.GetStreamSourceData(1), bytes.data() + 36, 12), 0);

    uint32_t stride = 0;
    EXPECT_EQ(vbo.GetChannelDataAndStride(2, &stride), vbo.m_VertexData + 48);
    EXPECT_EQ(stride, 4u);
    EXPECT_EQ(vbo.GetChannelDataAndStride(1, &stride), nullptr); // absent channel
    EXPECT_EQ(stride, 0u);

    uint8_t* block = vbo.m_VertexData;
    vbo.BufferAllVertices(data);
    EXPECT_EQ(vbo.m_VertexData, block); // same size: the block is reused
}

TEST(BufferedVBO, OnlyMappableStreamsAndEmptyData)
{
    TestVBO vbo;
    std::vector<uint8_t> bytes;
    VertexBufferData data = TwoStreams(bytes, 3);
    // Buffering reads the modes, so this has to come first; streams start out static.
    vbo.SetVertexStreamMode(1, VBO::kStreamModeDynamic);
    vbo.BufferMappableVertices(data);
    EXPECT_EQ(vbo.m_BufferedStreams[0], StreamInfo()); // static stream 0 is not copied
    // A skipped stream takes no space, so the first copied one starts at 0.
    EXPECT_EQ(vbo.m_BufferedStreams[1].offset, 0u);
    std::memcpy(vbo.m_Streams, data.streams, sizeof(vbo.m_Streams)); // as a device's UpdateVertexData keeps it
    // Reads the channel masks in m_Streams, which buffering leaves alone.
    EXPECT_TRUE(vbo.HasStreamWithMode(VBO::kStreamModeDynamic));

    VertexStreamData mapped;
    EXPECT_FALSE(vbo.MapVertexStream(mapped, 0));
    ASSERT_TRUE(vbo.MapVertexStream(mapped, 1));
    EXPECT_EQ(mapped.stride, 4u);
    EXPECT_EQ(mapped.vertexCount, 3u);
    EXPECT_TRUE(vbo.IsVertexStreamMapped(1));
    vbo.UnmapVertexStream(1);
    EXPECT_FALSE(vbo.IsVertexStreamMapped(1));

    // No vertices: a 16-byte block, nothing copied.
    VertexBufferData empty = TwoStreams(bytes, 0);
    vbo.BufferAllVertices(empty);
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 16);

    vbo.UnloadSourceVertices();
    // Stream 1 is still dynamic here; the missing block is what refuses the mapping.
    EXPECT_FALSE(vbo.MapVertexStream(mapped, 1));
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 0);

    // A dynamic stream without channels does not count.
    TestVBO other;
    other.SetVertexStreamMode(2, VBO::kStreamModeDynamic);
    EXPECT_FALSE(other.HasStreamWithMode(VBO::kStreamModeDynamic));
}

TEST(VBO, QuadIndicesAndDefaultChunkLayout)
{
    const uint16_t quads[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    uint16_t dest[18];
    std::memset(dest, 0xFF, sizeof(dest));
    // One quad needs 12 bytes, so 11 leave the fill pattern untouched.
    FillIndexBufferForQuads(dest, 11, quads, 3);
    EXPECT_EQ(dest[0], 0xFFFF);
    // The byte limit counts, not the array: 24 bytes take two quads, though dest has room for the
    // third.
    FillIndexBufferForQuads(dest, 24, quads, 3);
    const uint16_t expected[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(dest, expected, sizeof(expected)), 0);
    EXPECT_EQ(dest[12], 0xFFFF);

    EXPECT_EQ(GetDefaultVertexStride(0x3F), 12u + 12 + 4 + 8 + 8 + 16);
    // Channels 0 and 2 lie before channel 3: 12 + 4 = 16.
    EXPECT_EQ(GetDefaultChannelOffset(1 | 4 | 8, 3), 16u);
    EXPECT_EQ(GetDefaultChannelFormat(2), kChannelFormatColor);
    EXPECT_EQ(GetDefaultChannelDimension(5), 4);

    TestVBO unlinked; // destroyed without ever being linked: no list is touched
    EXPECT_FALSE(unlinked.IsLinked());
}
