/*
 * Computes the default vertex layout, splits quads into triangles, links live buffers in a list
 * and keeps the processor copy of vertex data. The copy is built by choosing streams by their
 * mode, placing them one after another in a single aligned block and then moving their bytes.
 * Mapping and the channel queries hand out pointers into that block, which go stale when it is
 * unloaded or an update changes its size.
 */
#include "Runtime/GfxDevice/VBO.h"

#include <cstring>

#include "Foundation/Memory/MemoryManager.h"

namespace
{
const int kDefaultByteSize[6] = {12, 12, 4, 8, 8, 16};
// Channel 2 counts as one component although it takes 4 bytes, because a colour is stored as a
// unit.
const int kDefaultDimension[6] = {3, 3, 1, 2, 2, 4};
}

int GetDefaultChannelByteSize(int channel)
{
    return channel >= 0 && channel < 6 ? kDefaultByteSize[channel] : 0;
}

int GetDefaultChannelFormat(int channel)
{
    return channel == 2 ? kChannelFormatColor : kChannelFormatFloat;
}

int GetDefaultChannelDimension(int channel)
{
    return channel >= 0 && channel < 6 ? kDefaultDimension[channel] : 0;
}

uint32_t GetDefaultVertexStride(uint32_t channelMask)
{
    uint32_t stride = 0;
    for (int channel = 0; channel < 6; ++channel)
        if (channelMask & (1u << channel))
            stride += uint32_t(kDefaultByteSize[channel]);
    return stride;
}

uint32_t GetDefaultChannelOffset(uint32_t channelMask, int channel)
{
    // Channels are stored in ascending order, so the offset is the stride of the lower ones: mask
    // 13 and channel 3 leave bits 0 and 2, giving 16.
    return GetDefaultVertexStride(channelMask & ((1u << channel) - 1u));
}

void FillIndexBufferForQuads(uint16_t* dest, int destBytes, const uint16_t* quadIndices, int quadCount)
{
    // The size is in bytes, not indices, and a remainder stays unwritten: 30 bytes take 2 quads.
    int n = destBytes / 12;
    if (quadCount < n)
        n = quadCount;
    for (int i = 0; i < n; ++i)
    {
        const uint16_t* q = quadIndices + 4 * i;
        uint16_t* d = dest + 6 * i;
        d[0] = q[0];
        d[1] = q[1];
        d[2] = q[2];
        d[3] = q[0];
        d[4] = q[2];
        d[5] = q[3];
    }
}

// The node must already have a next, so an empty list needs a head linked to itself. node.next is
// replaced last because the lines before it still read it.
void VBOListLink::InsertAfter(VBOListLink& node)
{
    prev = &node;
    next = node.next;
    node.next->prev = this;
    node.next = this;
}

void VBOListLink::Unlink()
{
    // A linked node has both neighbours, so testing prev is enough; clearing the links makes a
    // second call do nothing.
    if (prev)
    {
        prev->next = next;
        next->prev = prev;
    }
    prev = next = nullptr;
}

VBO::VBO()
{
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    std::memset(m_StreamModes, 0, sizeof(m_StreamModes));
    std::memset(m_IsStreamMapped, 0, sizeof(m_IsStreamMapped));
    m_IndicesDynamic = false;
}

VBO::~VBO()
{
    Unlink();
}

bool VBO::HasStreamWithMode(StreamMode mode) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamModes[s] == mode && m_Streams[s].channelMask != 0)
            return true;
    return false;
}

BufferedVBO::BufferedVBO()
    : m_VertexData(nullptr), m_VertexDataSize(0), m_VertexCount(0), m_AllocatedSize(0)
{
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo();
    for (StreamInfo& stream : m_BufferedStreams)
        stream = StreamInfo();
}

BufferedVBO::~BufferedVBO()
{
    // A virtual call in a destructor runs this class's version, which frees the block.
    UnloadSourceVertices();
}

// Places all streams first and copies afterwards, because the block's size must be known before
// any byte moves.
void BufferedVBO::BufferSourceVertices(const VertexBufferData& data, const bool copyModes[kStreamModeCount])
{
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    uint32_t running = 0;
    bool copied[kMaxVertexStreams] = {false, false, false, false};
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& source = data.streams[s];
        uint8_t mode = m_StreamModes[s];
        if (mode < kStreamModeCount && copyModes[mode] && source.channelMask != 0)
        {
            m_BufferedStreams[s] = source;
            m_BufferedStreams[s].offset = running;
            // Rounds the end up to 16: a 36-byte stream puts the next one at 48, and 12 bytes
            // there end at 64.
            running = (running + uint32_t(source.stride) * data.vertexCount + 15) & ~15u;
            copied[s] = true;
        }
        else
            m_BufferedStreams[s] = StreamInfo();
    }
    // Any change of size, even a smaller one, replaces the block. The 16 spare bytes give an empty
    // layout a block too, so m_AllocatedSize is 0 when there is none.
    if (running + 16 != m_AllocatedSize)
    {
        // Must come before the new size is stored, since it resets m_AllocatedSize.
        UnloadSourceVertices();
        m_AllocatedSize = running + 16;
        m_VertexData = static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemVertexData, m_AllocatedSize, 32));
    }
    m_VertexDataSize = running;
    m_VertexCount = data.vertexCount;
    if (data.buffer == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (copied[s])
            std::memcpy(m_VertexData + m_BufferedStreams[s].offset, data.buffer + data.streams[s].offset,
                        size_t(data.streams[s].stride) * data.vertexCount);
}

void BufferedVBO::BufferAllVertices(const VertexBufferData& data)
{
    const bool modes[kStreamModeCount] = {true, true, true};
    BufferSourceVertices(data, modes);
}

void BufferedVBO::BufferMappableVertices(const VertexBufferData& data)
{
    // Leaves out static streams, which MapVertexStream refuses anyway.
    const bool modes[kStreamModeCount] = {false, true, true};
    BufferSourceVertices(data, modes);
}

bool BufferedVBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    if (m_StreamModes[stream] == kStreamModeStatic || m_VertexData == nullptr)
        return false;
    const StreamInfo& info = m_BufferedStreams[stream];
    outData.buffer = m_VertexData + info.offset;
    outData.channelMask = info.channelMask;
    outData.stride = info.stride;
    outData.vertexCount = m_VertexCount;
    m_IsStreamMapped[stream] = 1;
    return true;
}

void BufferedVBO::UnmapVertexStream(unsigned stream)
{
    m_IsStreamMapped[stream] = 0;
}

void BufferedVBO::UnloadSourceVertices()
{
    if (m_AllocatedSize != 0)
        ZANTH_FREE(kMemVertexData, m_VertexData);
    // The vertex count and stream layout remain, so m_VertexData is what tells whether a copy
    // exists.
    m_AllocatedSize = 0;
    m_VertexData = nullptr;
}

uint8_t* BufferedVBO::GetChannelDataAndStride(unsigned channel, uint32_t* outStride) const
{
    const ChannelInfo& info = m_Channels[channel];
    if (info.dimension == 0)
    {
        *outStride = 0;
        return nullptr;
    }
    const StreamInfo& stream = m_BufferedStreams[info.stream];
    *outStride = stream.stride;
    // Adds the stream's place in the block and the channel's place in the vertex: 48 + 0 for a
    // channel opening a stream at 48.
    return m_VertexData + stream.offset + info.offset;
}

void BufferedVBO::GetChannelDataAndStrides(void* outData[6], uint32_t outStrides[6]) const
{
    for (unsigned c = 0; c < 6; ++c)
        outData[c] = GetChannelDataAndStride(c, &outStrides[c]);
}

// Gives positions relative to the block in pointer form and reads no vertex memory. Absent
// channels are not singled out, so the caller checks the dimension.
void BufferedVBO::GetChannelOffsetsAndStrides(void* outOffsets[6], uint32_t outStrides[6]) const
{
    for (unsigned c = 0; c < 6; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        const StreamInfo& stream = m_BufferedStreams[info.stream];
        outOffsets[c] = reinterpret_cast<void*>(uintptr_t(stream.offset + info.offset));
        outStrides[c] = stream.stride;
    }
}
