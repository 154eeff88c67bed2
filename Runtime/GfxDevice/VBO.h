#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ChannelBindings;

enum { kMaxVertexStreams = 4 };

// How one channel of a vertex is stored.
enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2, // four unsigned bytes counted as one component
    kChannelFormatByte = 3,
};

struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0; // 0: absent

    bool IsValid() const { return dimension != 0; }
};
static_assert(sizeof(ChannelInfo) == 4, "");

struct StreamInfo
{
    uint32_t channelMask = 0; // 0: the stream holds nothing
    uint32_t offset = 0;      // first vertex in the vertex data block
    uint16_t frequency = 0;
    uint8_t stride = 0;
    uint8_t dividerOp = 0;

    friend bool operator==(const StreamInfo&, const StreamInfo&) = default;
};
static_assert(sizeof(StreamInfo) == 12, "");

typedef ChannelInfo ChannelInfoArray[6];
typedef StreamInfo StreamInfoArray[kMaxVertexStreams];

struct VertexBufferData
{
    ChannelInfoArray channels;
    StreamInfoArray streams;
    uint8_t* buffer = nullptr; // null: layout only
    uint32_t bufferSize = 0;
    uint32_t vertexCount = 0;
};

struct IndexBufferData
{
    const uint16_t* indices = nullptr;
    uint32_t count = 0;
    uint32_t reserved = 0; // forwarded, never read
};

struct VertexStreamData
{
    uint8_t* buffer = nullptr;
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
};

// The device's intrusive list link of live buffers.
struct VBOListLink
{
    VBOListLink* prev = nullptr;
    VBOListLink* next = nullptr;

    bool IsLinked() const { return prev != nullptr; }
    // Links this after node.
    void InsertAfter(VBOListLink& node);
    // Unlinks when linked and clears both links.
    void Unlink();
};

// A device vertex and index buffer with up to four vertex streams. Only the device creates and deletes
// buffers (GfxDevice::CreateVBO, GfxDevice::DeleteVBO).
class VBO : public VBOListLink
{
public:
    enum StreamMode : uint8_t
    {
        kStreamModeStatic = 0,   // uploaded; cannot be mapped
        kStreamModeWritable = 1, // mappable, rarely rewritten
        kStreamModeDynamic = 2,  // mappable, rewritten often
        kStreamModeCount
    };

    VBO();
    // Unlinks from the device list when linked.
    virtual ~VBO();

    virtual void UpdateVertexData(const VertexBufferData& buffer) = 0;
    virtual void UpdateIndexData(const IndexBufferData& buffer) = 0;
    // Draws indexCount of the own indices from byte firstIndexByte; quads are drawn as triangles.
    virtual void DrawVBO(const ChannelBindings& channels, uint32_t firstIndexByte, uint32_t indexCount,
                         GfxPrimitiveType topology, uint32_t firstVertex, uint32_t vertexCount) = 0;
    // Draws the vertices with caller indices; the range and the count feed the statistics.
    virtual void DrawCustomIndexed(const ChannelBindings& channels, const uint16_t* indices, uint32_t indexCount,
                                   GfxPrimitiveType topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd,
                                   uint32_t drawVertexCount) = 0;
    // Rebuilds device buffers after a lost context.
    virtual void Recreate() {}
    virtual bool MapVertexStream(VertexStreamData& outData, unsigned stream) = 0;
    virtual void UnmapVertexStream(unsigned stream) = 0;
    virtual bool IsVertexStreamMapped(unsigned stream) const { return m_IsStreamMapped[stream] != 0; }
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsIndexBufferLost() const { return false; }
    virtual bool IsUsingSourceVertices() const { return false; }
    virtual bool IsUsingSourceIndices() const { return false; }
    virtual void UnloadSourceVertices() {}
    // The owner keeps the vertices and fills the buffer again when it reports itself lost: static streams
    // need no processor copy. Read at the next UpdateVertexData.
    void SetNoClientCopy(bool value) { m_NoClientCopy = value; }
    bool GetNoClientCopy() const { return m_NoClientCopy; }
    virtual void SetVertexStreamMode(unsigned stream, StreamMode mode) { m_StreamModes[stream] = mode; }
    virtual void SetIndicesDynamic(bool dynamic) { m_IndicesDynamic = dynamic; }
    virtual int GetRuntimeMemorySize() const = 0;
    // Forgets the device buffers so that Recreate rebuilds them.
    virtual void MarkBuffersLost() {}
    virtual void MarkAsGPUSkinningTarget() {}

    // True when a stream of that mode holds channels.
    bool HasStreamWithMode(StreamMode mode) const;
    StreamMode GetVertexStreamMode(unsigned stream) const { return StreamMode(m_StreamModes[stream]); }
    bool GetIndicesDynamic() const { return m_IndicesDynamic; }

    StreamInfoArray m_Streams;
    uint8_t m_StreamModes[kMaxVertexStreams];
    uint8_t m_IsStreamMapped[kMaxVertexStreams];
    bool m_IndicesDynamic;
    bool m_NoClientCopy = false;
};

// A VBO that keeps a processor-side copy of its vertex data: one block, each stream 16-byte aligned.
class BufferedVBO : public VBO
{
public:
    BufferedVBO();
    ~BufferedVBO() override;

    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    void UnloadSourceVertices() override;
    int GetRuntimeMemorySize() const override { return int(m_AllocatedSize); }

    // Copies the streams whose mode is admitted (indexed by stream mode) into the block.
    void BufferSourceVertices(const VertexBufferData& data, const bool copyModes[kStreamModeCount]);
    void BufferAllVertices(const VertexBufferData& data);
    void BufferMappableVertices(const VertexBufferData& data);

    uint8_t* GetStreamSourceData(unsigned stream) const { return m_VertexData + m_BufferedStreams[stream].offset; }
    // Null and stride 0 for an absent channel.
    uint8_t* GetChannelDataAndStride(unsigned channel, uint32_t* outStride) const;
    void GetChannelDataAndStrides(void* outData[6], uint32_t outStrides[6]) const;
    void GetChannelOffsetsAndStrides(void* outOffsets[6], uint32_t outStrides[6]) const;

    ChannelInfoArray m_Channels;
    StreamInfoArray m_BufferedStreams;
    uint8_t* m_VertexData;
    uint32_t m_VertexDataSize;
    uint32_t m_VertexCount;
    uint32_t m_AllocatedSize;
};

// The device's one shared buffer lending per-frame chunks for geometry built on the processor.
class DynamicVBO
{
public:
    enum RenderMode
    {
        kDrawIndexedTriangles = 0,
        kDrawTriangleStrip = 1,       // no indices
        kDrawQuads = 2,               // no indices, four vertices per quad
        kDrawIndexedTriangleStrip = 3,
        kDrawIndexedLines = 4,
        kDrawIndexedPoints = 5,
        kDrawIndexedTrianglesFromQuads = 6, // drawn as triangles
        kDrawModeCount
    };

    DynamicVBO() = default;
    virtual ~DynamicVBO() = default;

    virtual bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                          void** outVB, void** outIB) = 0;
    virtual void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) = 0;
    virtual void DrawChunk(const ChannelBindings& channels) = 0;
    virtual void Recreate() {}

    bool IsChunkLent() const { return m_LendedChunk; }

    uint32_t m_LastChunkShaderChannelMask = 0;
    uint32_t m_LastChunkStride = 0;
    uint32_t m_LastChunkVertices = 0;
    uint32_t m_LastChunkIndices = 0;
    int32_t m_LastRenderMode = 0;
    bool m_LendedChunk = false;
};

// The default chunk layout: byte size, format and dimension of each of the six channels.
int GetDefaultChannelByteSize(int channel);
int GetDefaultChannelFormat(int channel);
int GetDefaultChannelDimension(int channel);
// Bytes per vertex of a chunk with a channel mask, and the offset of one channel in it.
uint32_t GetDefaultVertexStride(uint32_t channelMask);
uint32_t GetDefaultChannelOffset(uint32_t channelMask, int channel);

// Writes a, b, c, a, c, d for each quad that fits (12 bytes each) into dest.
void FillIndexBufferForQuads(uint16_t* dest, int destBytes, const uint16_t* quadIndices, int quadCount);
