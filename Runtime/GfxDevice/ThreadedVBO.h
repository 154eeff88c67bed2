#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/VBO.h"

class GfxDeviceClient;

// The main thread's stand-in for a vertex buffer the render thread owns. Commands name the buffer's handle
// cell, which the render thread fills when it makes the real buffer, so a command can be queued before the
// buffer exists. Vertex and index data travel inside the stream; a processor copy keeps what may be mapped.
class ThreadedVBO : public BufferedVBO
{
public:
    explicit ThreadedVBO(GfxDeviceClient& client);
    ~ThreadedVBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ChannelBindings& channels, uint32_t firstIndexByte, uint32_t indexCount,
                 GfxPrimitiveType topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelBindings& channels, const uint16_t* indices, uint32_t indexCount,
                           GfxPrimitiveType topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd,
                           uint32_t drawVertexCount) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    bool IsIndexBufferLost() const override;
    void SetVertexStreamMode(unsigned stream, StreamMode mode) override;
    void SetIndicesDynamic(bool dynamic) override;
    int GetRuntimeMemorySize() const override;
    void MarkBuffersLost() override { m_VertexBufferLost = m_IndexBufferLost = true; }
    void MarkAsGPUSkinningTarget() override;
    // Marks the vertices lost when a stream is rewritten often (it must be filled again after a loss).
    void MarkDynamicStreamsLost();

    // The cell the render thread keeps the real buffer in.
    VBO** GetHandleCell() const { return m_Cell; }
    // The real buffer, for calls made while the main thread owns the device.
    VBO* GetRealBuffer() const { return RealBuffer(); }

private:
    // The buffer in the cell: used while the main thread owns the device.
    VBO* RealBuffer() const { return m_Real ? m_Real : *m_Cell; }

    GfxDeviceClient& m_Client;
    VBO** m_Cell;
    VBO* m_Real = nullptr;
    uint32_t m_VertexDataSize = 0;
    uint32_t m_IndexDataSize = 0;
    bool m_VertexBufferLost = false;
    bool m_IndexBufferLost = false;
};

// The client's dynamic buffer: chunks are built in arrays of the main thread and sent whole when released.
class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode, void** outVB,
                  void** outIB) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelBindings& channels) override;

private:
    GfxDeviceClient& m_Client;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    bool m_HasIndices = false;
    bool m_HasChunk = false;
    // Set while a chunk is lent by the real buffer (the main thread owns the device).
    bool m_LentByReal = false;
};
