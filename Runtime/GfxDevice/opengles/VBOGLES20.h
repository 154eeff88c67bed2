#pragma once

#include <cstdint>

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
