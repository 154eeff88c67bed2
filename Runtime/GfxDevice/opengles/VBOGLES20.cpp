#include "Runtime/GfxDevice/opengles/VBOGLES20.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
uint32_t gEnabledArrays = 0;

// Attribute a serves target kAttributeTargets[a].
constexpr int kAttributeTargets[11] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
// The target bits a missing source channel takes out of the wanted set.
constexpr uint32_t kMissingTargetBits[6] = {0x2, 0x8, 0x4, 0x20, 0x40, 0x80};

uint8_t* AllocateAligned(uint32_t bytes)
{
    return static_cast<uint8_t*>(std::aligned_alloc(32, bytes));
}

uint32_t RoundUpTo1024(uint32_t bytes)
{
    return (bytes + 1023u) & ~1023u;
}

void FillDefaultChannels(VertexChannelsGLES20& setup, const uintptr_t* offsets, uint32_t stride)
{
    static const int kComponents[6] = {3, 3, 4, 2, 2, 4};
    static const uint32_t kTypes[6] = {GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_FLOAT, GL_FLOAT, GL_FLOAT};
    for (int c = 0; c < 6; ++c)
    {
        setup.addresses[c] = offsets[c];
        setup.strides[c] = int(stride);
        setup.components[c] = kComponents[c];
        setup.types[c] = kTypes[c];
    }
}
} // namespace

void SetupVertexAttribsGLES2(GfxDevice& device, const ChannelBindings& bindings, const VertexChannelsGLES20& channels,
                             uint32_t missingChannels)
{
    uint32_t wanted = bindings.GetTargetMask();
    for (int c = 0; c < 6; ++c)
        if (missingChannels & (1u << c))
            wanted &= ~kMissingTargetBits[c];
    for (int a = 0; a < 11; ++a)
    {
        const uint32_t bit = 1u << kAttributeTargets[a];
        const uint8_t source = bindings.GetSourceForTarget(kAttributeTargets[a]);
        if ((wanted & bit) && source >= 6)
            wanted &= ~bit;
        if (wanted & bit)
        {
            if (!(gEnabledArrays & bit))
                gGL.glEnableVertexAttribArray(GLuint(a));
            const uint32_t type = channels.types[source];
            const GLboolean normalised = a == 1 || (a != 0 && type == GL_BYTE);
            gGL.glVertexAttribPointer(GLuint(a), channels.components[source], type, normalised,
                                      channels.strides[source], reinterpret_cast<const void*>(channels.addresses[source]));
        }
        else if (gEnabledArrays & bit)
            gGL.glDisableVertexAttribArray(GLuint(a));
    }
    gEnabledArrays = wanted;

    // Fixed-function texgen reads positions or normals through the texture-coordinate attributes.
    const int units = std::min(gGraphicsCaps.maxTexUnits, 8);
    const uint32_t sources = bindings.GetSourceMask();
    for (int pass = 0; pass < 2; ++pass)
    {
        const int channel = pass == 0 ? 0 : 1;
        const bool any = pass == 0 ? device.IsPositionRequiredForTexGenAny() : device.IsNormalRequiredForTexGenAny();
        if (!any || !(sources & (1u << channel)))
            continue;
        for (int unit = 0; unit < units; ++unit)
        {
            const bool needed =
                pass == 0 ? device.IsPositionRequiredForTexGen(unit) : device.IsNormalRequiredForTexGen(unit);
            if (!needed)
                continue;
            const int a = 3 + unit;
            const uint32_t bit = 1u << kAttributeTargets[a];
            if (!(gEnabledArrays & bit))
                gGL.glEnableVertexAttribArray(GLuint(a));
            gGL.glVertexAttribPointer(GLuint(a), channels.components[channel], channels.types[channel], GL_FALSE,
                                      channels.strides[channel],
                                      reinterpret_cast<const void*>(channels.addresses[channel]));
            gEnabledArrays |= bit;
        }
    }
}

void DisableAllVertexArraysGLES()
{
    for (int a = 0; a < 11; ++a)
        gGL.glDisableVertexAttribArray(GLuint(a));
    gEnabledArrays = 0;
}

uint32_t GetEnabledVertexArraysGLES2()
{
    return gEnabledArrays;
}

DynamicGLES2VBO::DynamicGLES2VBO(GfxDevice& device, DrawStateGLES20& state) : m_Device(device), m_State(state)
{
    m_VertexCapacity = 8096;
    m_Vertices = AllocateAligned(8192);
    m_IndexCapacity = 4096;
    m_Indices = AllocateAligned(4096);
}

DynamicGLES2VBO::~DynamicGLES2VBO()
{
    if (m_QuadIndexBuffer)
        gGL.glDeleteBuffers(1, &m_QuadIndexBuffer);
    std::free(m_Vertices);
    std::free(m_Indices);
}

bool DynamicGLES2VBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                               void** outVB, void** outIB)
{
    m_LendedChunk = true;
    m_Mode = mode;
    m_ChannelMask = channelMask;
    m_Stride = GetDefaultVertexStride(channelMask);
    m_LastChunkShaderChannelMask = channelMask;
    m_LastChunkStride = m_Stride;
    m_LastRenderMode = mode;

    const uint32_t vertexBytes = RoundUpTo1024(m_Stride * (maxVertices ? maxVertices : 8));
    if (m_VertexCapacity < vertexBytes)
    {
        std::free(m_Vertices);
        m_Vertices = AllocateAligned(vertexBytes);
        m_VertexCapacity = vertexBytes;
    }
    *outVB = m_Vertices;
    if (outIB)
        *outIB = nullptr;
    if (mode != kDrawTriangleStrip && mode != kDrawQuads && maxIndices > 0)
    {
        const uint32_t indexBytes = RoundUpTo1024(maxIndices * 2);
        if (m_IndexCapacity < indexBytes)
        {
            std::free(m_Indices);
            m_Indices = AllocateAligned(indexBytes);
            m_IndexCapacity = indexBytes;
        }
        if (outIB)
            *outIB = m_Indices;
    }
    return true;
}

void DynamicGLES2VBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    m_LendedChunk = false;
    m_VertexCount = m_LastChunkVertices = actualVertices;
    m_IndexCount = m_LastChunkIndices = actualIndices;
    const bool unindexed = m_Mode == kDrawTriangleStrip || m_Mode == kDrawQuads;
    // More than the chunk holds would be read past its end.
    if (uint64_t(actualVertices) * m_Stride > m_VertexCapacity || (!unindexed && uint64_t(actualIndices) * 2 > m_IndexCapacity))
    {
        ZANTH_LOG_ERROR("Dynamic chunk released with %u vertices and %u indices, more than it holds", actualVertices,
                        actualIndices);
        m_ChannelMask = 0;
        return;
    }
    if (actualVertices > 0 && (actualIndices > 0 || unindexed))
    {
        for (int c = 0; c < 6; ++c)
            m_ChannelOffsets[c] = (m_ChannelMask & (1u << c))
                                      ? reinterpret_cast<uintptr_t>(m_Vertices) + GetDefaultChannelOffset(m_ChannelMask, c)
                                      : 0;
    }
    else
        m_ChannelMask = 0;
}

void DynamicGLES2VBO::DrawQuads(const ChannelBindings& channels, VertexChannelsGLES20& setup, uint32_t missing)
{
    if (!m_QuadIndexBuffer)
    {
        std::vector<uint16_t> indices(size_t(kQuadListQuads) * 6);
        for (uint32_t q = 0; q < kQuadListQuads; ++q)
        {
            const uint16_t v = uint16_t(q * 4);
            const uint16_t quad[6] = {uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3), v};
            std::copy(quad, quad + 6, indices.begin() + q * 6);
        }
        gGL.glGenBuffers(1, &m_QuadIndexBuffer);
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
        gGL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    }
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
    // The shared list covers 16,380 quads: a longer draw goes in parts, each pointed at its first vertex.
    const uint32_t quads = m_VertexCount / 4;
    for (uint32_t first = 0; first < quads; first += kQuadListQuads)
    {
        const uint32_t count = std::min(kQuadListQuads, quads - first);
        VertexChannelsGLES20 part = setup;
        for (int c = 0; c < 6; ++c)
            if (part.addresses[c])
                part.addresses[c] += uintptr_t(first) * 4 * m_Stride;
        if (first > 0)
            SetupVertexAttribsGLES2(m_Device, channels, part, missing);
        gGL.glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT, nullptr);
    }
}

void DynamicGLES2VBO::DrawChunk(const ChannelBindings& channels)
{
    if (m_ChannelMask == 0)
        return;
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (m_Mode != kDrawQuads)
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    switch (m_Mode)
    {
    case kDrawTriangleStrip: case kDrawIndexedTriangleStrip:
        m_State.topology = 1;
        break;
    case kDrawIndexedLines:
        m_State.topology = 3;
        break;
    case kDrawIndexedPoints:
        m_State.topology = 5;
        break;
    default:
        m_State.topology = 0;
    }
    m_State.vertexColorPresent = (m_ChannelMask & (1u << kShaderChannelColor)) != 0;
    m_Device.BeforeDrawCall(false);

    VertexChannelsGLES20 setup;
    FillDefaultChannels(setup, m_ChannelOffsets, m_Stride);
    const uint32_t missing = channels.GetSourceMask() & ~m_ChannelMask;
    SetupVertexAttribsGLES2(m_Device, channels, setup, missing);

    const void* indices = m_Indices;
    int primitives = 0;
    switch (m_Mode)
    {
    case kDrawIndexedTriangles: case kDrawIndexedTrianglesFromQuads:
        gGL.glDrawElements(GL_TRIANGLES, GLsizei(m_IndexCount), GL_UNSIGNED_SHORT, indices);
        primitives = int(m_IndexCount / 3);
        break;
    case kDrawTriangleStrip:
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(m_VertexCount));
        primitives = int(m_VertexCount) - 2;
        break;
    case kDrawQuads:
        DrawQuads(channels, setup, missing);
        primitives = int(m_VertexCount / 2);
        break;
    case kDrawIndexedTriangleStrip:
        gGL.glDrawElements(GL_TRIANGLE_STRIP, GLsizei(m_IndexCount), GL_UNSIGNED_SHORT, indices);
        primitives = int(m_IndexCount) - 2;
        break;
    case kDrawIndexedLines:
        gGL.glDrawElements(GL_LINES, GLsizei(m_IndexCount), GL_UNSIGNED_SHORT, indices);
        primitives = int(m_IndexCount / 2);
        break;
    case kDrawIndexedPoints:
        gGL.glDrawElements(GL_POINTS, GLsizei(m_IndexCount), GL_UNSIGNED_SHORT, indices);
        primitives = int(m_IndexCount);
        break;
    default:
        break;
    }
    GfxDeviceStats& stats = m_Device.GetFrameStats();
    stats.AddToDraw(primitives, primitives, int(m_VertexCount));
}

void DynamicGLES2VBO::Recreate()
{
    m_QuadIndexBuffer = 0;
}
