#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/VBO.h"

class DataBufferGLES30;
class GfxDeviceGLES30;

// Attribute arrays of one draw: GL attributes 0 to 10, each from a GL buffer (0: processor memory).
struct VertexAttributeSetupGLES30
{
    uint32_t enabled = 0;
    uint32_t buffers[11] = {};
    uintptr_t offsets[11] = {};
    uint8_t formats[11] = {};
    uint8_t dimensions[11] = {};
    uint16_t strides[11] = {};
};
// Enables, binds and points the attributes; redundant enables and binds are skipped.
void SetupVertexAttributesGLES30(GfxDeviceGLES30& device, const VertexAttributeSetupGLES30& setup);

// A mesh buffer: a processor copy of every stream (static ones only when the owner keeps no vertices of
// its own) and of the indices, three GL buffers per stream rotated when the current one may still be read
// by the GPU.
class GLES3VBO : public VBO
{
public:
    explicit GLES3VBO(GfxDeviceGLES30& device) : m_Device(device) {}
    ~GLES3VBO() override;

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
    // A stream without a buffer: a static stream kept no copy to rebuild it from after a lost context.
    bool IsVertexBufferLost() const override;
    bool IsUsingSourceVertices() const override { return m_NoClientCopy; }
    bool IsUsingSourceIndices() const override { return true; }
    int GetRuntimeMemorySize() const override;

    // The GL buffer that receives stream 0 from transform feedback.
    uint32_t GetSkinningTargetBuffer();
    void FreeDeviceBuffers();
    uint32_t GetVertexCount() const { return m_VertexCount; }
    // The GL name of a stream's current buffer, 0 when it has none.
    uint32_t GetStreamBufferName(int stream) const;

private:
    struct Stream
    {
        uint32_t channelMask = 0;
        uint32_t stride = 0;
        int ring = 0;
        DataBufferGLES30* buffers[3] = {};
        std::vector<uint8_t> data;
    };
    int StreamUsage(int stream) const;
    void BuildAttributeSetup(const ChannelBindings& channels, VertexAttributeSetupGLES30& setup) const;
    void DrawIndexed(DataBufferGLES30* indices, const ChannelBindings& channels, GfxPrimitiveType topology,
                     uint32_t indexCount, uintptr_t offset, uint32_t statsVertexCount);

    GfxDeviceGLES30& m_Device;
    Stream m_StreamData[kMaxVertexStreams];
    ChannelInfoArray m_Channels = {};
    uint32_t m_VertexCount = 0;
    std::vector<uint16_t> m_Indices;
    DataBufferGLES30* m_IndexBuffer = nullptr;
};

// The device's chunk lender: small chunks are drawn from processor memory, larger ones from pooled
// buffers mapped without synchronisation.
class DynamicGLES3VBO : public DynamicVBO
{
public:
    explicit DynamicGLES3VBO(GfxDeviceGLES30& device) : m_Device(device) {}
    ~DynamicGLES3VBO() override;

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode, void** outVB,
                  void** outIB) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelBindings& channels) override;
    void Recreate() override;

    // Whether the last chunk went to GL buffers.
    bool HasVertexChunkBuffer() const { return m_VertexBuffer != nullptr; }

private:
    void ReleaseBuffers();
    DataBufferGLES30* GetQuadIndexBuffer(uint32_t vertexCount);

    GfxDeviceGLES30& m_Device;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_IndexArray;
    DataBufferGLES30* m_VertexBuffer = nullptr;
    DataBufferGLES30* m_IndexBuffer = nullptr;
    void* m_MappedVertices = nullptr;
    void* m_MappedIndices = nullptr;
    DataBufferGLES30* m_QuadIndices = nullptr;
    uint32_t m_QuadIndexCapacity = 0; // vertices the quad list covers
    RenderMode m_Mode = kDrawIndexedTriangles;
    uint32_t m_ChannelMask = 0;
    uint32_t m_Stride = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
};
