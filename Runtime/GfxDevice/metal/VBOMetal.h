#pragma once

#include <cstdint>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/VBO.h"

// Per-frame scratch memory: a buffer, its capacity, the write offset and the frame that last used it. A
// set is three rings; frame f uses ring f mod 3.
struct MetalScratchRing
{
    MTLRef<MTLBuffer> buffer;
    uint32_t capacity = 0;
    uint32_t offset = 0;
    uint32_t frameID = 0;
};
struct MetalScratchRingSet
{
    MetalScratchRing rings[3];
    MetalScratchRing* current = &rings[0];
};

// Room for length bytes at the ring's offset (a bigger buffer replaces one that is too small).
void ReserveMetalScratch(MetalScratchRing& ring, uint32_t length);
// The ring of a frame; a buffer the GPU may still read is dropped before its next reservation.
void SelectMetalScratchRing(MetalScratchRingSet& set, uint32_t frameID);
// The device's index rings (caller-supplied and converted quad indices).
void SelectMetalScratchRing(uint32_t frameID);
MetalScratchRingSet& GetMetalIndexRings();
void ReleaseMetalScratchRings();
// Indices one draw may use from the index scratch: longer lists are drawn in pieces.
enum { kMetalMaxScratchIndices = 64000, kMetalQuadListQuads = 16380 };
// Room for count indices (at most kMetalMaxScratchIndices) in the current index ring; the write pointer.
uint16_t* AllocMetalQuadIndices(uint32_t count, uint32_t& outBytes);

// A mesh's buffers: one shared buffer a stream and one for the indices, replaced when their length changes.
class MetalVBO : public VBO
{
public:
    MetalVBO();
    ~MetalVBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ChannelBindings& channels, uint32_t firstIndexByte, uint32_t indexCount,
                 GfxPrimitiveType topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelBindings& channels, const uint16_t* indices, uint32_t indexCount,
                           GfxPrimitiveType topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd,
                           uint32_t drawVertexCount) override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned) override {}
    bool IsVertexBufferLost() const override { return false; }
    int GetRuntimeMemorySize() const override;

    const MTLRef<MTLBuffer>& GetStreamBuffer(int stream) const { return m_StreamBuffers[stream]; }
    const MTLRef<MTLBuffer>& GetIndexBuffer() const { return m_Indices; }

private:
    // Binds the streams and the layout and prepares the draw; false skips it.
    bool Prepare(const ChannelBindings& channels);

    MTLRef<MTLBuffer> m_StreamBuffers[kMaxVertexStreams];
    MTLRef<MTLBuffer> m_Indices;
    ChannelInfo m_Channels[6];
    uint32_t m_IndexBytes = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_Strides = 0;
};

// The device's one chunk lender: vertex and index rings per frame, and the shared quad index list.
class DynamicMetalVBO : public DynamicVBO
{
public:
    DynamicMetalVBO(uint32_t vertexBytes, uint32_t indexBytes);

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode, void** outVB,
                  void** outIB) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelBindings& channels) override;
    void SelectRings(uint32_t frameID);
    // Immediate-mode vertices (76 bytes each) drawn with the primitive type.
    void DrawImmediate(GfxPrimitiveType type, int texCoordCount, const ChannelBindings& channels, uint32_t count,
                       const void* vertices);
    const MetalScratchRingSet& GetVertexRings() const { return m_VertexRings; }

private:
    const MTLRef<MTLBuffer>& QuadIndexBuffer();
    // Quads in pieces the shared list can index, the vertex buffer bound at each piece's first vertex.
    void DrawQuads(const MTLRef<MTLBuffer>& vertices, uint32_t offset, uint32_t stride, uint32_t vertexCount);

    MetalScratchRingSet m_IndexRings;
    MetalScratchRingSet m_VertexRings;
    uint32_t m_VertexOffset = 0;
    uint32_t m_IndexOffset = 0;
    MTLRef<MTLBuffer> m_QuadIndices;
};
