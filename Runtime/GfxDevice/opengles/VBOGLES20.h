#pragma once

#include <cstdint>

#include <vector>

#include "Runtime/GfxDevice/VBO.h"

class ChannelBindings;
class GfxDevice;

// The per-draw facts the OpenGL ES 2 buffers hand to the device before each draw.
struct DrawStateGLES20
{
    int topology = 0;              // 0 triangles, 1 strip, 3 lines, 5 points
    bool vertexColorPresent = true; // the colour attribute is fed by the colour channel
};

// Attributes 0 to 10 of one draw, by source channel: address (or buffer offset), stride, components, GL type.
struct VertexChannelsGLES20
{
    uintptr_t addresses[6] = {};
    int strides[6] = {};
    int components[6] = {};
    uint32_t types[6] = {};
};

// Enables and points the attributes the bindings want (minus the default targets of the missing source
// channels), disabling the others; arrays are enabled or disabled only when the wanted set changes.
void SetupVertexAttribsGLES2(GfxDevice& device, const ChannelBindings& bindings, const VertexChannelsGLES20& channels,
                             uint32_t missingChannels);
// Disables every attribute array and forgets the cache.
void DisableAllVertexArraysGLES();
// The attribute arrays enabled in GL, in the bindings' target encoding (attribute 0 is bit 0x2).
uint32_t GetEnabledVertexArraysGLES2();

// Binds the buffers (0: client memory), points the attributes at the channels and draws indexCount 16-bit
// indices of the topology (quads already turned into triangles); counts the draw.
void DrawIndexedGLES2(GfxDevice& device, DrawStateGLES20& state, const VertexChannelsGLES20& channels,
                      const ChannelBindings& bindings, uint32_t missingChannels, uint32_t vertexBuffer,
                      uint32_t indexBuffer, const void* indices, uint32_t indexCount, GfxPrimitiveType topology,
                      uint32_t vertexCount);

// A mesh buffer of the OpenGL ES 2 device: GL buffer objects, or its processor copy for small dynamic
// geometry; dynamic vertex data rotates through three buffers.
class GLES2VBO : public BufferedVBO
{
public:
    GLES2VBO(GfxDevice& device, DrawStateGLES20& state) : m_Device(device), m_State(state) {}
    ~GLES2VBO() override;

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
    bool IsVertexBufferLost() const override { return m_UsesVertexBuffer && m_VertexBuffers[m_CurrentBuffer] == 0; }
    bool IsIndexBufferLost() const override { return m_UsesIndexBuffer && m_IndexBuffer == 0; }
    bool IsUsingSourceVertices() const override { return m_VertexBuffers[0] == 0; }
    bool IsUsingSourceIndices() const override { return m_IndexBuffer == 0; }
    int GetRuntimeMemorySize() const override { return 0; }
    void MarkBuffersLost() override;
    // Deletes the GL buffers (the destructor's work too).
    void FreeBuffers();

    uint32_t GetVertexBuffer(int index) const { return m_VertexBuffers[index]; }
    uint32_t GetIndexBuffer() const { return m_IndexBuffer; }

private:
    void UploadVertices(bool respecify);
    void UploadIndices();
    void Draw(const ChannelBindings& channels, uint32_t indexBuffer, const void* indices, uint32_t indexCount,
              GfxPrimitiveType topology, uint32_t vertexCount);

    GfxDevice& m_Device;
    DrawStateGLES20& m_State;
    // A copy of the indices: the caller's memory need not outlive the upload.
    std::vector<uint16_t> m_Indices;
    uint32_t m_VertexBuffers[3] = {};
    int m_BufferCount = 0;
    int m_CurrentBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    uint32_t m_IndexBufferSize = 0;
    uint32_t m_VertexUsage = 0x88E4; // GL_STATIC_DRAW
    uint32_t m_IndexUsage = 0x88E4;
    bool m_UsesVertexBuffer = false;
    bool m_UsesIndexBuffer = false;
    bool m_MappedWhole = false;
};

// The chunk lender of the OpenGL ES 2 device: chunks live in processor memory, quads are drawn through one
// shared index list.
class DynamicGLES2VBO : public DynamicVBO
{
public:
    // Quads the shared index list covers; larger quad draws go in several parts.
    static constexpr uint32_t kQuadListQuads = 16380;

    DynamicGLES2VBO(GfxDevice& device, DrawStateGLES20& state);
    ~DynamicGLES2VBO() override;

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode, void** outVB,
                  void** outIB) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelBindings& channels) override;
    void Recreate() override;

    uint32_t GetVertexChunkCapacity() const { return m_VertexCapacity; }
    // The client vertex chunk grown to at least bytes (immediate mode copies its vertices there).
    uint8_t* GetClientVertexChunk(uint32_t bytes);
    uint32_t GetIndexChunkCapacity() const { return m_IndexCapacity; }

private:
    void DrawQuads(const ChannelBindings& channels, VertexChannelsGLES20& setup, uint32_t missing);

    GfxDevice& m_Device;
    DrawStateGLES20& m_State;
    uintptr_t m_ChannelOffsets[6] = {};
    RenderMode m_Mode = kDrawIndexedTriangles;
    uint32_t m_QuadIndexBuffer = 0;
    uint8_t* m_Vertices = nullptr;
    uint32_t m_VertexCapacity = 0;
    uint8_t* m_Indices = nullptr;
    uint32_t m_IndexCapacity = 0;
    uint32_t m_ChannelMask = 0;
    uint32_t m_Stride = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
};
