/*
 * Turns vertex and index data into OpenGL ES 2 draws, from GL buffers or straight from client
 * memory. GLES2VBO keeps mesh data and picks the storage on each update; its draws resolve
 * channels to addresses and pass through DrawIndexedGLES2. DynamicGLES2VBO lends out a
 * client-memory chunk that must go through GetChunk, ReleaseChunk and DrawChunk in that order.
 * Both paths point their attributes in SetupVertexAttribsGLES2, which shares one file-wide mask of
 * enabled arrays, so code that switches arrays behind its back leaves the mask stale. After a
 * context loss, Recreate forgets the old GL names so that new ones get generated.
 */
#include "Runtime/GfxDevice/opengles/VBOGLES20.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Foundation/Memory/MemoryManager.h"

namespace
{
// Bits are numbered by target, not by attribute index: attribute 3 serves target 5 and is tracked
// as bit 5 (0x20).
uint32_t gEnabledArrays = 0;

// Attribute a serves target kAttributeTargets[a].
constexpr int kAttributeTargets[11] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
// The target bits a missing source channel takes out of the wanted set.
constexpr uint32_t kMissingTargetBits[6] = {0x2, 0x8, 0x4, 0x20, 0x40, 0x80};

// The memory must be released with std::free. aligned_alloc expects a size that is a multiple of
// the alignment, which the 1024-byte rounding of the callers provides.
uint8_t* AllocateAligned(uint32_t bytes)
{
    return static_cast<uint8_t*>(std::aligned_alloc(32, bytes));
}

uint32_t RoundUpTo1024(uint32_t bytes)
{
    // Adds 1023 and clears the low ten bits: 1 gives 1024, 1024 stays 1024, 1025 gives 2048, and 0
    // stays 0.
    return (bytes + 1023u) & ~1023u;
}

// Describes interleaved vertices: the channels differ in offset, component count and type but
// share one stride. Channels absent from the vertex are filled in too, so the caller has to name
// them as missing when it sets up the attributes.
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

// Compares the arrays this draw wants with those already enabled and issues enable or disable
// calls just for the differences; pointers are set again for each wanted array. The
// GL_ARRAY_BUFFER binding must be in place before the call, because glVertexAttribPointer captures
// it and so decides whether an address is a buffer offset or a client pointer.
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
        // VertexChannelsGLES20 is filled for six channels, so a target fed by any other source has
        // no array to read and is dropped.
        if ((wanted & bit) && source >= 6)
            wanted &= ~bit;
        if (wanted & bit)
        {
            if (!(gEnabledArrays & bit))
                gGL.glEnableVertexAttribArray(GLuint(a));
            const uint32_t type = channels.types[source];
            // Attribute 1 carries the colour target, whose bytes must reach the shader as 0 to 1.
            // Attribute 0 is never normalised, and the others are normalised just for signed
            // bytes.
            const GLboolean normalised = a == 1 || (a != 0 && type == GL_BYTE);
            gGL.glVertexAttribPointer(GLuint(a), channels.components[source], type, normalised,
                                      channels.strides[source], reinterpret_cast<const void*>(channels.addresses[source]));
        }
        else if (gEnabledArrays & bit)
            gGL.glDisableVertexAttribArray(GLuint(a));
    }
    // Stored before the texgen passes below, which add the bits of the arrays they enable on top
    // of it.
    gEnabledArrays = wanted;

    // Fixed-function texgen reads positions or normals through the texture-coordinate attributes.
    const int units = std::min(gGraphicsCaps.maxTexUnits, 8);
    const uint32_t sources = bindings.GetSourceMask();
    // Pass 0 feeds positions and pass 1 normals. A unit that asks for both ends up with normals,
    // as the second pass overwrites the pointer of the first.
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
            // Texture units start at attribute 3, so unit 0 uses attribute 3 and unit 7 attribute
            // 10, the last table entry. The cap of 8 units keeps this index within the table.
            const int a = 3 + unit;
            const uint32_t bit = 1u << kAttributeTargets[a];
            if (!(gEnabledArrays & bit))
                gGL.glEnableVertexAttribArray(GLuint(a));
            gGL.glVertexAttribPointer(GLuint(a), channels.components[channel], channels.types[channel], GL_FALSE,
                                      channels.strides[channel],
                                      reinterpret_cast<const void*>(channels.addresses[channel]));
            // Recording the bit lets the next setup disable this array again if its bindings do
            // not want it.
            gEnabledArrays |= bit;
        }
    }
}

// Disables all eleven arrays without consulting the mask, so GL and the mask agree afterwards even
// if they had drifted apart.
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

namespace
{
// Indexed by topology value. Quads map to GL_TRIANGLES because ES 2 has no quad mode; their
// indices have to be expanded to triangles before the draw.
const GLenum kDrawModes[kPrimitiveTypeCount] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLES,
                                                GL_LINES,     GL_LINE_STRIP,     GL_POINTS};

// Counts for the statistics, with quads counted as two triangles: 8 quad indices give 4. Strips
// too short to form a primitive are clamped to 0 instead of going negative.
int PrimitiveCount(GfxPrimitiveType topology, int indexCount)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return indexCount / 3;
    case kPrimitiveTriangleStripDeprecated: return std::max(indexCount - 2, 0);
    case kPrimitiveQuads: return indexCount / 4 * 2;
    case kPrimitiveLines: return indexCount / 2;
    case kPrimitiveLineStrip: return std::max(indexCount - 1, 0);
    default: return indexCount;
    }
}
} // namespace

// A vertexBuffer of 0 means the channel addresses are client pointers, and an indexBuffer of 0
// means the same for indices; otherwise both are byte offsets. Indices are 16-bit in either case.
void DrawIndexedGLES2(GfxDevice& device, DrawStateGLES20& state, const VertexChannelsGLES20& channels,
                      const ChannelBindings& bindings, uint32_t missingChannels, uint32_t vertexBuffer,
                      uint32_t indexBuffer, const void* indices, uint32_t indexCount, GfxPrimitiveType topology,
                      uint32_t vertexCount)
{
    const uint8_t colorSource = bindings.GetSourceForTarget(2);
    // Colour counts as present when the colour target is fed by the colour channel itself and the
    // vertices really contain that channel.
    state.vertexColorPresent = colorSource == kShaderChannelColor && !(missingChannels & (1u << kShaderChannelColor));
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    SetupVertexAttribsGLES2(device, bindings, channels, missingChannels);
    state.topology = int(topology);
    device.BeforeDrawCall(false);
    // A topology outside the table is drawn as triangles rather than used as an index.
    const int mode = topology >= 0 && topology < kPrimitiveTypeCount ? int(topology) : 0;
    gGL.glDrawElements(kDrawModes[mode], GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
    // Quads reach here as triangles: count them as the quads they were.
    const int primitives = topology == kPrimitiveQuads ? int(indexCount) / 3 : PrimitiveCount(topology, int(indexCount));
    // For quads the count is already 6 per quad, so 2 quads arrive as 12 indices and count as 4
    // triangles.
    device.GetFrameStats().AddToDraw(primitives, primitives, int(vertexCount));
}

GLES2VBO::~GLES2VBO()
{
    FreeBuffers();
}

// External allocations are registered under the address of the member that holds the name, so the
// same address must be used to unregister them. Zeroing the names makes a second call harmless and
// lets later uploads generate new buffers.
void GLES2VBO::FreeBuffers()
{
    for (uint32_t& name : m_VertexBuffers)
        if (name)
        {
            UnregisterExternalAllocation(&name);
            gGL.glDeleteBuffers(1, &name);
            name = 0;
        }
    m_BufferCount = 0;
    if (m_IndexBuffer)
    {
        UnregisterExternalAllocation(&m_IndexBuffer);
        gGL.glDeleteBuffers(1, &m_IndexBuffer);
        m_IndexBuffer = 0;
    }
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLES2VBO::UpdateVertexData(const VertexBufferData& buffer)
{
    // Read before BufferAllVertices, so that the check below compares the size already held by GL
    // with the new one. Without a buffer the old size counts as 0.
    const uint32_t oldSize = m_VertexBuffers[0] ? m_VertexDataSize : 0;
    std::copy(buffer.streams, buffer.streams + kMaxVertexStreams, m_Streams);
    BufferAllVertices(buffer);
    const bool dynamic = HasStreamWithMode(kStreamModeDynamic);
    // Small dynamic geometry is cheaper from client memory; a render thread needs buffers.
    m_UsesVertexBuffer = !(dynamic && GetGfxThreadingMode() == kGfxThreadingNone && m_VertexDataSize <= 1024);
    m_VertexUsage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    bool respecify = m_VertexBuffers[0] == 0 || m_VertexDataSize > oldSize;
    // Dynamic data gets three buffers, which MapVertexStream rotates through; static data needs
    // one.
    const int wanted = dynamic ? 3 : 1;
    if (m_BufferCount != wanted)
    {
        // Going from dynamic to static deletes buffers 1 and 2. Any change of count also forces
        // new stores, since the usage hint changes with it.
        for (int i = wanted; i < 3; ++i)
            if (m_VertexBuffers[i])
            {
                UnregisterExternalAllocation(&m_VertexBuffers[i]);
                gGL.glDeleteBuffers(1, &m_VertexBuffers[i]);
                m_VertexBuffers[i] = 0;
            }
        respecify = true;
        m_BufferCount = wanted;
    }
    if (m_UsesVertexBuffer)
    {
        UploadVertices(respecify);
        // The CPU copy is given up after the upload just when no stream is dynamic or writable.
        if (!dynamic && !HasStreamWithMode(kStreamModeWritable))
            UnloadSourceVertices();
    }
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    // UploadVertices has put the same data in all buffers in use, so drawing can restart from the
    // first.
    m_CurrentBuffer = 0;
}

// Fills each buffer in use with the full vertex data. glBufferSubData needs a store that is
// already large enough, so respecify must be true after growth; once a missing name is generated,
// it also stays true for the remaining buffers.
void GLES2VBO::UploadVertices(bool respecify)
{
    GfxDeviceStats::StateStats& stats = m_Device.GetFrameStats().GetState();
    for (int i = 0; i < m_BufferCount; ++i)
    {
        if (!m_VertexBuffers[i])
        {
            gGL.glGenBuffers(1, &m_VertexBuffers[i]);
            respecify = true;
        }
        gGL.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
        if (respecify)
        {
            gGL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_VertexDataSize), m_VertexData, m_VertexUsage);
            // Removes the record of the previous size before the new one is registered under the
            // same key.
            UnregisterExternalAllocation(&m_VertexBuffers[i]);
            RegisterExternalAllocation(&m_VertexBuffers[i], m_VertexDataSize, nullptr, __FILE__, __LINE__);
        }
        else
            gGL.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(m_VertexDataSize), m_VertexData);
        ++stats.vboUploads;
        stats.vboUploadBytes += int32_t(m_VertexDataSize);
    }
}

void GLES2VBO::UpdateIndexData(const IndexBufferData& buffer)
{
    // A null index pointer yields an empty list whatever the count says. The copy is kept even
    // when a GL buffer is used, because DrawVBO checks ranges against it and expands quads from
    // it.
    m_Indices.assign(buffer.indices, buffer.indices + (buffer.indices ? buffer.count : 0));
    m_IndexUsage = m_IndicesDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // The limit of 512 indices is 1024 bytes, the same size limit as for vertices.
    m_UsesIndexBuffer = !(m_IndicesDynamic && GetGfxThreadingMode() == kGfxThreadingNone && m_Indices.size() <= 512);
    if (!m_UsesIndexBuffer)
    {
        // DrawVBO chooses its index source by whether this name is set, so the old buffer has to
        // go or its outdated indices would be drawn.
        if (m_IndexBuffer)
        {
            UnregisterExternalAllocation(&m_IndexBuffer);
            gGL.glDeleteBuffers(1, &m_IndexBuffer);
            m_IndexBuffer = 0;
        }
        m_IndexBufferSize = uint32_t(m_Indices.size() * 2);
        return;
    }
    UploadIndices();
}

void GLES2VBO::UploadIndices()
{
    if (!m_IndexBuffer)
        gGL.glGenBuffers(1, &m_IndexBuffer);
    m_IndexBufferSize = uint32_t(m_Indices.size() * 2);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    gGL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_IndexBufferSize), m_Indices.empty() ? nullptr : m_Indices.data(),
                     m_IndexUsage);
    UnregisterExternalAllocation(&m_IndexBuffer);
    RegisterExternalAllocation(&m_IndexBuffer, m_IndexBufferSize, nullptr, __FILE__, __LINE__);
    GfxDeviceStats::StateStats& stats = m_Device.GetFrameStats().GetState();
    ++stats.ibUploads;
    stats.ibUploadBytes += int32_t(m_IndexBufferSize);
}

// Translates the channel layout into GL terms and finds which channels the bindings ask for but
// the vertices lack.
void GLES2VBO::Draw(const ChannelBindings& channels, uint32_t indexBuffer, const void* indices, uint32_t indexCount,
                    GfxPrimitiveType topology, uint32_t vertexCount)
{
    // A 0 here means the component count comes from the channel's own dimension; the packed byte
    // format has 4 regardless.
    static const int kComponents[4] = {0, 0, 4, 0};
    static const uint32_t kTypes[4] = {GL_FLOAT, 0, GL_UNSIGNED_BYTE, GL_BYTE};
    const uint32_t vertexBuffer = m_UsesVertexBuffer ? m_VertexBuffers[m_CurrentBuffer] : 0;
    VertexChannelsGLES20 setup;
    uint32_t present = 0;
    for (int c = 0; c < 6; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (!info.IsValid())
            continue;
        present |= 1u << c;
        const StreamInfo& stream = m_BufferedStreams[info.stream & 3];
        const uintptr_t offset = uintptr_t(stream.offset) + info.offset;
        // With a buffer the address is an offset, otherwise a pointer into m_VertexData. A stream
        // at 1024 with a channel at 12 gives offset 1036 or m_VertexData + 1036.
        setup.addresses[c] = vertexBuffer ? offset : reinterpret_cast<uintptr_t>(m_VertexData) + offset;
        setup.strides[c] = stream.stride;
        if (info.format > kChannelFormatByte)
        {
            ZANTH_LOG_ERROR("Vertex channel has invalid type for GLES");
            continue;
        }
        // The half-float enum differs between ES versions and extensions, so it is taken from the
        // caps instead of the table.
        setup.types[c] = info.format == kChannelFormatFloat16 ? gGraphicsCaps.gles.halfFloatType : kTypes[info.format];
        setup.components[c] = kComponents[info.format] ? kComponents[info.format] : info.dimension;
    }
    const uint32_t missing = channels.GetSourceMask() & ~present;
    DrawIndexedGLES2(m_Device, m_State, setup, channels, missing, vertexBuffer, indexBuffer, indices, indexCount,
                     topology, vertexCount);
}

void GLES2VBO::DrawVBO(const ChannelBindings& channels, uint32_t firstIndexByte, uint32_t indexCount,
                       GfxPrimitiveType topology, uint32_t, uint32_t vertexCount)
{
    // Computed in 64 bits so that large arguments cannot wrap past the check. With 600 indices
    // (1200 bytes), a draw from byte 600 may use 300 indices; 301 would end at 1202 and is
    // rejected.
    if (uint64_t(firstIndexByte) + uint64_t(indexCount) * 2 > uint64_t(m_Indices.size()) * 2)
    {
        ZANTH_LOG_ERROR("Draw of %u indices from byte %u reads past the %u indices of the buffer", indexCount,
                        firstIndexByte, unsigned(m_Indices.size()));
        return;
    }
    const uint8_t* own = reinterpret_cast<const uint8_t*>(m_Indices.data()) + firstIndexByte;
    if (topology == kPrimitiveQuads)
    {
        // Each 4 quad indices become 6 triangle indices, or 12 bytes, and an incomplete last quad
        // is dropped: 10 indices give 2 quads. The temporary list is drawn from client memory, so
        // it must outlive the Draw call.
        const int quads = int(indexCount / 4);
        std::vector<uint16_t> triangles(size_t(quads) * 6);
        FillIndexBufferForQuads(triangles.data(), quads * 12, reinterpret_cast<const uint16_t*>(own), quads);
        Draw(channels, 0, triangles.data(), uint32_t(quads) * 6, topology, vertexCount);
        return;
    }
    if (m_IndexBuffer)
        Draw(channels, m_IndexBuffer, reinterpret_cast<const void*>(uintptr_t(firstIndexByte)), indexCount, topology,
             vertexCount);
    else
        Draw(channels, 0, own, indexCount, topology, vertexCount);
}

void GLES2VBO::DrawCustomIndexed(const ChannelBindings& channels, const uint16_t* indices, uint32_t indexCount,
                                 GfxPrimitiveType topology, uint32_t, uint32_t, uint32_t drawVertexCount)
{
    Draw(channels, 0, indices, indexCount, topology, drawVertexCount);
}

void GLES2VBO::Recreate()
{
    // Must come first: with the names zeroed, the uploads below generate new buffers instead of
    // binding names from the old context.
    MarkBuffersLost();
    if (m_VertexData && m_VertexDataSize > 0)
    {
        if (m_UsesVertexBuffer)
            UploadVertices(true);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (m_UsesIndexBuffer && !m_Indices.empty())
        UploadIndices();
}

// Forgets the names without deleting them. After a context loss the objects no longer exist, and a
// delete could hit new objects that were given the same numbers.
void GLES2VBO::MarkBuffersLost()
{
    for (uint32_t& name : m_VertexBuffers)
    {
        if (name)
            UnregisterExternalAllocation(&name);
        name = 0;
    }
    if (m_IndexBuffer)
        UnregisterExternalAllocation(&m_IndexBuffer);
    m_IndexBuffer = 0;
    if (!m_UsesVertexBuffer)
        UnloadSourceVertices();
    m_UsesVertexBuffer = m_UsesIndexBuffer = true;
}

bool GLES2VBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return false;
    // Moves on to the next of the three buffers (0, 1, 2, 0), so the write avoids the one last
    // drawn from. Draw reads m_CurrentBuffer and follows.
    if (m_StreamModes[stream] == kStreamModeDynamic && m_BufferCount == 3)
        m_CurrentBuffer = (m_CurrentBuffer + 1) % 3;
    const StreamInfo& info = m_BufferedStreams[stream];
    const uint32_t size = m_VertexCount * info.stride;
    // True when this stream fills the entire buffer, for example 100 vertices of stride 32 in 3200
    // bytes of data.
    const bool whole = info.offset == 0 && size == m_VertexDataSize;
    const bool range = gGraphicsCaps.gles.hasMapBufferRange && gGLExtensions.mapBufferRange;
    const bool oes = gGraphicsCaps.gles.hasMapBuffer && gGLExtensions.mapBuffer;
    // Range mapping can expose a single stream, while plain mapBuffer takes no range and is used
    // just when the stream is the whole buffer. In other cases the base class does the mapping.
    if (m_UsesVertexBuffer && m_VertexBuffers[m_CurrentBuffer] && (range || (oes && whole)))
    {
        gGL.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
        uint8_t* address = nullptr;
        if (range)
        {
            using MapRange = void* (*)(GLenum, GLintptr, GLsizeiptr, GLbitfield);
            // Invalidation frees the driver from preserving the old contents, so the caller must
            // write the stream in full; whatever it skips is undefined.
            const GLbitfield access = GL_MAP_WRITE_BIT | (whole ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT);
            address = static_cast<uint8_t*>(
                reinterpret_cast<MapRange>(gGLExtensions.mapBufferRange)(GL_ARRAY_BUFFER, info.offset, size, access));
        }
        else
        {
            using Map = void* (*)(GLenum, GLenum);
            uint8_t* base = static_cast<uint8_t*>(reinterpret_cast<Map>(gGLExtensions.mapBuffer)(GL_ARRAY_BUFFER, 0x88B9));
            address = base ? base + info.offset : nullptr;
        }
        if (!address)
            return false;
        outData.buffer = address;
        outData.channelMask = info.channelMask;
        outData.stride = info.stride;
        outData.vertexCount = m_VertexCount;
        UnloadSourceVertices();
        m_IsStreamMapped[stream] = 1;
        m_MappedWhole = whole && oes;
        return true;
    }
    return BufferedVBO::MapVertexStream(outData, stream);
}

// Must use the same buffer that was mapped, so m_CurrentBuffer may not change between map and
// unmap.
void GLES2VBO::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return;
    m_IsStreamMapped[stream] = 0;
    if (!m_UsesVertexBuffer || !m_VertexBuffers[m_CurrentBuffer])
        return;
    gGL.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
    // With range mapping available, a live buffer is always mapped through GL, so the caps alone
    // decide; for plain mapping m_MappedWhole tells. Otherwise the writes went to the CPU copy,
    // which is uploaded in full.
    if ((gGraphicsCaps.gles.hasMapBufferRange && gGLExtensions.mapBufferRange) || m_MappedWhole)
    {
        using Unmap = GLboolean (*)(GLenum);
        if (gGLExtensions.unmapBuffer)
            reinterpret_cast<Unmap>(gGLExtensions.unmapBuffer)(GL_ARRAY_BUFFER);
    }
    else if (m_VertexData)
        gGL.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(m_VertexDataSize), m_VertexData);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_MappedWhole = false;
}

// Shares its memory with GetChunk. Growing frees the old block without copying, so earlier
// contents and pointers are lost.
uint8_t* DynamicGLES2VBO::GetClientVertexChunk(uint32_t bytes)
{
    if (m_VertexCapacity < bytes)
    {
        const uint32_t rounded = RoundUpTo1024(bytes);
        std::free(m_Vertices);
        m_Vertices = AllocateAligned(rounded);
        m_VertexCapacity = rounded;
    }
    return m_Vertices;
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

// Lends memory that stays valid until a later request outgrows it. The caller writes vertices in
// the default layout for channelMask and then reports the amounts used through ReleaseChunk.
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

    // A request for 0 vertices reserves room for 8. With a stride of 24, 100 vertices need 2400
    // bytes and reserve 3072.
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
    // Strips are drawn without indices and quads use the shared list, so for these modes *outIB
    // stays null.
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
        // An empty channel mask marks the chunk as having nothing to draw, and DrawChunk returns
        // early on it.
        m_ChannelMask = 0;
        return;
    }
    if (actualVertices > 0 && (actualIndices > 0 || unindexed))
    {
        // These are absolute client addresses, not offsets. Absent channels get 0, which DrawQuads
        // relies on to leave them unshifted.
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
    // Created on first use, and again after Recreate has cleared the name.
    if (!m_QuadIndexBuffer)
        m_QuadIndexBuffer = CreateQuadIndexBufferGLES(int(kQuadListQuads));
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
    // The shared list covers 16,380 quads: a longer draw goes in parts, each pointed at its first vertex.
    const uint32_t quads = m_VertexCount / 4;
    // For 20,000 quads the parts hold 16,380 and 3,620. A full part spans 65,520 vertices, which
    // 16-bit indices can still address, so later parts move the vertex addresses instead of the
    // indices.
    for (uint32_t first = 0; first < quads; first += kQuadListQuads)
    {
        const uint32_t count = std::min(kQuadListQuads, quads - first);
        VertexChannelsGLES20 part = setup;
        for (int c = 0; c < 6; ++c)
            if (part.addresses[c])
                part.addresses[c] += uintptr_t(first) * 4 * m_Stride;
        // DrawChunk has already set the attributes for the first part.
        if (first > 0)
            SetupVertexAttribsGLES2(m_Device, channels, part, missing);
        gGL.glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT, nullptr);
    }
}

void DynamicGLES2VBO::DrawChunk(const ChannelBindings& channels)
{
    if (m_ChannelMask == 0)
        return;
    // The channel addresses are client pointers, and GL would take them as offsets if a buffer
    // were still bound. The index binding is cleared for the same reason, except for quads, where
    // DrawQuads binds its own list.
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (m_Mode != kDrawQuads)
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The values match the positions in kDrawModes: 1 strip, 3 lines, 5 points. Quads fall to 0
    // because they are drawn as triangles.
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
        // Four vertices make a quad of two triangles, hence half the vertex count.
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
    // The name is dropped without a delete because it belonged to the old context. Vertices and
    // indices live in client memory and need no restoring.
    m_QuadIndexBuffer = 0;
}
