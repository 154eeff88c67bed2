/*
 * Draws meshes and short-lived geometry through OpenGL ES 3 buffers acquired from one shared
 * manager. Mesh streams are filled by the update calls or by mapping, and each stream rotates
 * through three slots so that new data need not overwrite a buffer still in flight. Every draw
 * resolves the channel bindings into a per-attribute setup, adds inputs for generated texture
 * coordinates, points the attributes, and only then binds the indices. Chunks must go through
 * GetChunk, ReleaseChunk and DrawChunk in that order, and live either in a GL buffer or in
 * processor memory. After a draw no element buffer stays bound.
 */
#include "Runtime/GfxDevice/opengles/VBOGLES30.h"

#include <algorithm>
#include <cstring>

#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// The binding target that feeds each GL attribute.
const int kAttributeTargets[11] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
// Indexed by the low two bits of a channel format, so the order here must match the format values.
const GLenum kChannelTypes[4] = {GL_FLOAT, GL_HALF_FLOAT, GL_UNSIGNED_BYTE, GL_BYTE};
// Chunks below this many bytes stay in processor memory and are drawn from client pointers, unless
// the caps prefer mapping.
const uint32_t kClientChunkBytes = 1024;

// Rounds up to a multiple of 64: 0 stays 0, 64 stays 64 and 65 becomes 128. GetChunk and
// ReleaseChunk both use it, so a flushed range fits the mapped one as long as the actual count is
// within the maximum asked for.
uint32_t RoundUp64(uint32_t bytes)
{
    return (bytes + 63u) & ~63u;
}

// Quads have no GL mode and would fall to the default, which is why DrawVBO rewrites them as a
// triangle list before it draws.
GLenum IndexedMode(GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStripDeprecated: return GL_TRIANGLE_STRIP;
    case kPrimitiveLines: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitivePoints: return GL_POINTS;
    default: return GL_TRIANGLES;
    }
}

// Derives the primitive count from the index count, dropping incomplete primitives: 10 quad
// indices give 10 / 4 * 2 = 4 triangles, and a strip of 2 indices is clamped to 0 rather than
// going negative. Lines and points add to the primitives but report 0 triangles.
void AddIndexedStats(GfxDevice& device, GfxPrimitiveType topology, int count, int vertices)
{
    int primitives = 0;
    switch (topology)
    {
    case kPrimitiveTriangles: primitives = count / 3; break;
    case kPrimitiveTriangleStripDeprecated: primitives = std::max(count - 2, 0); break;
    case kPrimitiveQuads: primitives = count / 4 * 2; break;
    case kPrimitiveLines: primitives = count / 2; break;
    case kPrimitiveLineStrip: primitives = std::max(count - 1, 0); break;
    default: primitives = count; break;
    }
    const bool triangles = topology == kPrimitiveTriangles || topology == kPrimitiveTriangleStripDeprecated ||
                           topology == kPrimitiveQuads;
    device.GetFrameStats().AddToDraw(triangles ? primitives : 0, primitives, vertices);
}

// Feeds the attributes of fixed-function units that generate coordinates from position or normal, from
// attributes 0 and 2 of sources.
void AddTexGenInputs(GfxDeviceGLES30& device, VertexAttributeSetupGLES30& setup,
                     const VertexAttributeSetupGLES30& sources, bool hasPosition, bool hasNormal)
{
    // An input counts only if the geometry has the channel and at least one unit asks for it; most
    // draws can then leave before the loop over the units.
    const bool position = hasPosition && device.IsPositionRequiredForTexGenAny();
    const bool normal = hasNormal && device.IsNormalRequiredForTexGenAny();
    if (!position && !normal)
        return;
    // Unit n is fed through attribute 3 + n, so the limit of 8 keeps the last one at attribute 10,
    // the end of the setup arrays.
    const int units = std::min(gGraphicsCaps.maxTexUnits, 8);
    for (int unit = 0; unit < units; ++unit)
    {
        int source = -1;
        // Position wins when a unit asks for both. The entry written below replaces whatever the
        // bindings had put on that attribute, so this has to run after they are resolved.
        if (position && device.IsPositionRequiredForTexGen(unit))
            source = 0;
        else if (normal && device.IsNormalRequiredForTexGen(unit))
            source = 2;
        if (source < 0)
            continue;
        const int attribute = 3 + unit;
        setup.enabled |= 1u << attribute;
        setup.buffers[attribute] = sources.buffers[source];
        setup.offsets[attribute] = sources.offsets[source];
        setup.formats[attribute] = sources.formats[source];
        setup.dimensions[attribute] = sources.dimensions[source];
        setup.strides[attribute] = sources.strides[source];
    }
}
} // namespace

// Expects setup to be complete. An attribute with buffer 0 carries a client memory address in its
// offset; with another buffer the same field is a byte offset into it.
void SetupVertexAttributesGLES30(GfxDeviceGLES30& device, const VertexAttributeSetupGLES30& setup)
{
    // Makes the real binding agree with the tracked value of 0 below. Without it, a client memory
    // attribute could be pointed while some earlier buffer is still bound, and its address would
    // be taken as an offset.
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    uint32_t bound = 0;
    for (int i = 0; i < 11; ++i)
    {
        if (!(setup.enabled & (1u << i)))
            continue;
        // glVertexAttribPointer captures the buffer bound at the time of the call, so the bind
        // must come first. Interleaved attributes share a buffer and bind it once.
        if (setup.buffers[i] != bound)
        {
            gGL.glBindBuffer(GL_ARRAY_BUFFER, setup.buffers[i]);
            bound = setup.buffers[i];
        }
        const uint8_t format = setup.formats[i];
        // Colours and signed bytes are scaled to the unit range, so a colour byte of 255 reaches
        // the shader as 1.0. Attribute 0 is exempt and keeps its raw values.
        const bool normalized = i != 0 && (format == kChannelFormatColor || format == kChannelFormatByte);
        gGL.glVertexAttribPointer(GLuint(i), setup.dimensions[i], kChannelTypes[format & 3],
                                  normalized ? GL_TRUE : GL_FALSE, setup.strides[i],
                                  reinterpret_cast<const void*>(setup.offsets[i]));
    }
    // Bit i stands for attribute i here, unlike the target encoding of the ES 2 path, where
    // attribute 0 is bit 0x2.
    device.ApplyAttributeArrays(setup.enabled);
}

GLES3VBO::~GLES3VBO()
{
    FreeDeviceBuffers();
}

// Drops the GL buffers and the vertex copies but keeps the channel masks, so a stream that had
// channels now counts as lost and DrawIndexed skips the mesh until it is filled again. The index
// copy stays.
void GLES3VBO::FreeDeviceBuffers()
{
    if (m_IndexBuffer)
        m_IndexBuffer->Release();
    m_IndexBuffer = nullptr;
    for (Stream& stream : m_StreamData)
    {
        for (DataBufferGLES30*& buffer : stream.buffers)
        {
            if (buffer)
                buffer->Release();
            buffer = nullptr;
        }
        // clear alone would keep the capacity allocated; the shrink asks for the memory back.
        stream.data.clear();
        stream.data.shrink_to_fit();
    }
}

int GLES3VBO::StreamUsage(int stream) const
{
    return m_StreamModes[stream] == kStreamModeDynamic ? kDataBufferDynamicVertex : kDataBufferStaticVertex;
}

// Replaces all streams at once: the buffers of every slot are released and each stream that has
// channels starts again in slot 0. The index data is not touched.
void GLES3VBO::UpdateVertexData(const VertexBufferData& buffer)
{
    BufferManagerGLES30& pool = GetBufferManagerGLES30();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        Stream& stream = m_StreamData[s];
        for (DataBufferGLES30*& ring : stream.buffers)
        {
            if (ring)
                ring->Release();
            ring = nullptr;
        }
        stream.data.clear();
        stream.ring = 0;
        const StreamInfo& info = buffer.streams[s];
        stream.channelMask = info.channelMask;
        stream.stride = info.stride;
        // A stream without channels gets no buffer, and IsVertexBufferLost does not miss one
        // there.
        if (!info.channelMask)
            continue;
        // Computed in 64 bits so that a large count times stride cannot wrap and pass the range
        // check. With 100 vertices of stride 32 at offset 0 the source must hold 3200 bytes; a
        // shorter or null source still yields a buffer of that size, with a zeroed processor copy.
        const uint64_t size = uint64_t(buffer.vertexCount) * info.stride;
        const bool hasBytes = buffer.buffer && uint64_t(info.offset) + size <= buffer.bufferSize;
        DataBufferGLES30* gl = pool.AcquireBuffer(int(size), StreamUsage(s));
        gl->Recreate(int(size), hasBytes ? buffer.buffer + info.offset : nullptr);
        stream.buffers[0] = gl;
        if (m_NoClientCopy && m_StreamModes[s] == kStreamModeStatic)
        {
            // The owner fills a lost static stream again: no copy is kept for it.
            stream.data.shrink_to_fit();
            continue;
        }
        stream.data.resize(size_t(size));
        if (hasBytes)
            std::memcpy(stream.data.data(), buffer.buffer + info.offset, size_t(size));
    }
    m_VertexCount = buffer.vertexCount;
    // The layout is copied by value, since BuildAttributeSetup reads it at each later draw.
    std::memcpy(m_Channels, buffer.channels, sizeof(m_Channels));
}

// Null indices are accepted and leave an empty index buffer and an empty copy.
void GLES3VBO::UpdateIndexData(const IndexBufferData& buffer)
{
    const int size = buffer.indices ? int(buffer.count * 2) : 0;
    // A buffer still in flight is swapped for another instead of being rewritten; an idle one is
    // kept and respecified.
    if (m_IndexBuffer && m_IndexBuffer->IsInFlight())
    {
        m_IndexBuffer->Release();
        m_IndexBuffer = nullptr;
    }
    if (!m_IndexBuffer)
        m_IndexBuffer = GetBufferManagerGLES30().AcquireBuffer(
            size, m_IndicesDynamic ? kDataBufferDynamicIndex : kDataBufferStaticIndex);
    m_IndexBuffer->Recreate(size, buffer.indices);
    // The copy serves DrawVBO, which expands quads from it, and Recreate, which fills the new
    // index buffer from it.
    m_Indices.assign(buffer.indices, buffer.indices + (buffer.indices ? buffer.count : 0));
}

// Turns the bindings into GL attribute entries. The buffer names come from each stream's current
// slot, so a setup holds for one draw only: mapping or skinning may move the slot afterwards.
void GLES3VBO::BuildAttributeSetup(const ChannelBindings& channels, VertexAttributeSetupGLES30& setup) const
{
    uint32_t available = 0;
    for (const Stream& stream : m_StreamData)
        available |= stream.channelMask;
    // Fills one attribute from one mesh channel. Colours are four packed bytes, so their dimension
    // is fixed at 4 whatever the channel says. The stream index is masked to stay within 0 to 3.
    auto feed = [&](VertexAttributeSetupGLES30& into, int attribute, int channel) {
        const ChannelInfo& info = m_Channels[channel];
        const Stream& stream = m_StreamData[info.stream & 3];
        into.enabled |= 1u << attribute;
        into.formats[attribute] = info.format;
        into.dimensions[attribute] = info.format == kChannelFormatColor ? 4 : info.dimension;
        into.offsets[attribute] = info.offset;
        into.strides[attribute] = uint16_t(stream.stride);
        into.buffers[attribute] = stream.buffers[stream.ring] ? stream.buffers[stream.ring]->GetName() : 0;
    };
    for (int i = 0; i < 11; ++i)
    {
        const int target = kAttributeTargets[i];
        if (!(channels.GetTargetMask() & (1u << target)))
            continue;
        const uint8_t source = channels.GetSourceForTarget(target);
        // Skips sources that are flagged by the high bit, lie past the six mesh channels, or are
        // held by no stream. The attribute then stays out of the enabled mask.
        if ((source & 0x80) || source >= 6 || !(available & (1u << source)))
            continue;
        feed(setup, i, source);
    }
    // Position and normal are resolved separately because a unit may generate coordinates from
    // them even when the bindings do not ask for them. Only the entries for attributes 0 and 2 are
    // read, not the enabled mask.
    VertexAttributeSetupGLES30 sources;
    if (available & 1u)
        feed(sources, 0, kShaderChannelVertex);
    if (available & 2u)
        feed(sources, 2, kShaderChannelNormal);
    AddTexGenInputs(m_Device, setup, sources, (available & 1u) != 0, (available & 2u) != 0);
}

// The common end of the mesh draws. The offset is in bytes into the given index buffer, and
// statsVertexCount goes to the statistics only. The caller keeps ownership of the index buffer.
void GLES3VBO::DrawIndexed(DataBufferGLES30* indices, const ChannelBindings& channels, GfxPrimitiveType topology,
                           uint32_t indexCount, uintptr_t offset, uint32_t statsVertexCount)
{
    // A lost stream has no buffer to point at until its owner fills it again.
    if (!indices || indexCount == 0 || IsVertexBufferLost())
        return;
    // The colour flag changes with the bindings, so it is set anew for each draw, ahead of the
    // device's own preparation.
    m_Device.SetVertexColorPresent(channels.GetSourceForTarget(kVertexCompColor) == kShaderChannelColor);
    m_Device.BeforeDrawCall(false);
    VertexAttributeSetupGLES30 setup;
    BuildAttributeSetup(channels, setup);
    SetupVertexAttributesGLES30(m_Device, setup);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->GetName());
    gGL.glDrawElements(IndexedMode(topology), GLsizei(indexCount), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(offset));
    AddIndexedStats(m_Device, topology, int(indexCount), int(statsVertexCount));
    // With a buffer left bound, a later draw passing a client index pointer would have that
    // pointer read as an offset.
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The current buffer of each stream is recorded, even if this draw read none of its channels.
    // MapVertexStream, UpdateIndexData and GetSkinningTargetBuffer ask whether a buffer is in
    // flight before they reuse it.
    for (Stream& stream : m_StreamData)
        if (stream.buffers[stream.ring])
            stream.buffers[stream.ring]->RecordUse();
    indices->RecordUse();
}

// Draws a range of the mesh's own indices. Other topologies use the index buffer directly, with
// firstIndexByte as the offset; quads need a temporary triangle list on each call.
void GLES3VBO::DrawVBO(const ChannelBindings& channels, uint32_t firstIndexByte, uint32_t indexCount,
                       GfxPrimitiveType topology, uint32_t, uint32_t vertexCount)
{
    if (topology != kPrimitiveQuads)
    {
        DrawIndexed(m_IndexBuffer, channels, topology, indexCount, firstIndexByte, vertexCount);
        return;
    }
    // Quads become two triangles each from the processor copy; a partial quad at the end is dropped.
    const uint32_t first = firstIndexByte / 2;
    // Keeps the unsigned subtraction below from wrapping when the range starts past the end of the
    // copy.
    if (first > m_Indices.size())
        return;
    // The count is clamped to what the copy holds. With firstIndexByte 24 and 10 indices, reading
    // starts at index 12 and yields 2 quads, hence 12 triangle indices or 24 bytes.
    const uint32_t quads = std::min<uint32_t>(indexCount, uint32_t(m_Indices.size()) - first) / 4;
    if (!quads)
        return;
    std::vector<uint16_t> triangles(quads * 6, 0);
    FillIndexBufferForQuads(triangles.data(), int(quads * 12), m_Indices.data() + first, int(quads));
    DataBufferGLES30* buffer = GetBufferManagerGLES30().AcquireBuffer(int(quads * 12), kDataBufferDynamicIndex);
    buffer->Upload(0, int(quads * 12), triangles.data());
    DrawIndexed(buffer, channels, kPrimitiveTriangles, quads * 6, 0, vertexCount);
    // The list is needed for this draw alone; its use was recorded in DrawIndexed before the
    // release here.
    buffer->Release();
}

// Draws the mesh's vertices with indices from the caller, copied to a temporary buffer, so the
// array need not outlive the call. The vertex range feeds the statistics only, and an empty or
// reversed one counts as 0.
void GLES3VBO::DrawCustomIndexed(const ChannelBindings& channels, const uint16_t* indices, uint32_t indexCount,
                                 GfxPrimitiveType topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd,
                                 uint32_t)
{
    if (!indices || !indexCount)
        return;
    DataBufferGLES30* buffer = GetBufferManagerGLES30().AcquireBuffer(int(indexCount * 2), kDataBufferDynamicIndex);
    buffer->Upload(0, int(indexCount * 2), indices);
    DrawIndexed(buffer, channels, topology, indexCount, 0,
                vertexRangeEnd > vertexRangeBegin ? vertexRangeEnd - vertexRangeBegin : 0);
    buffer->Release();
}

// Rebuilds the GL buffers from the processor copies. The old objects are made to forget their GL
// names and are deleted, rather than released as elsewhere.
void GLES3VBO::Recreate()
{
    BufferManagerGLES30& pool = GetBufferManagerGLES30();
    if (m_IndexBuffer)
    {
        m_IndexBuffer->ForgetName();
        delete m_IndexBuffer;
    }
    m_IndexBuffer = pool.AcquireBuffer(int(m_Indices.size() * 2),
                                       m_IndicesDynamic ? kDataBufferDynamicIndex : kDataBufferStaticIndex);
    m_IndexBuffer->Recreate(int(m_Indices.size() * 2), m_Indices.empty() ? nullptr : m_Indices.data());
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        Stream& stream = m_StreamData[s];
        for (DataBufferGLES30*& buffer : stream.buffers)
        {
            if (buffer)
            {
                buffer->ForgetName();
                delete buffer;
            }
            buffer = nullptr;
        }
        stream.ring = 0;
        // A stream without a copy, such as a static one under m_NoClientCopy, stays without a
        // buffer. IsVertexBufferLost then reports it and draws are skipped until the owner fills
        // it.
        if (!stream.data.empty())
        {
            stream.buffers[0] = pool.AcquireBuffer(int(stream.data.size()), StreamUsage(s));
            stream.buffers[0]->Recreate(int(stream.data.size()), stream.data.data());
        }
    }
}

// Lends memory for all vertices of one stream; UnmapVertexStream must follow before the mesh is
// drawn. The caller should write every vertex and read nothing back, because a mapped buffer is
// write-only and its old contents are discarded.
bool GLES3VBO::MapVertexStream(VertexStreamData& out, unsigned s)
{
    if (s >= kMaxVertexStreams)
        return false;
    Stream& stream = m_StreamData[s];
    const int size = int(m_VertexCount * stream.stride);
    // Moves on by one slot when the current buffer may still be read by the GPU, so slot 2 is
    // followed by slot 0. An idle buffer is reused in place.
    if (stream.buffers[stream.ring] && stream.buffers[stream.ring]->IsInFlight())
        stream.ring = (stream.ring + 1) % 3;
    if (!stream.buffers[stream.ring])
        stream.buffers[stream.ring] = GetBufferManagerGLES30().AcquireBuffer(size, StreamUsage(int(s)));
    stream.data.resize(size_t(size));
    void* pointer = stream.data.data();
    if (gGraphicsCaps.gles.mapBuffersForDynamicGeometry)
    {
        stream.buffers[stream.ring]->EnsureSize(size);
        // The unsynchronized flag tells the driver not to wait for pending draws; the slot change
        // above is what keeps the write away from the buffer just drawn.
        pointer = stream.buffers[stream.ring]->Map(0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT |
                                                                GL_MAP_UNSYNCHRONIZED_BIT);
    }
    out.buffer = static_cast<uint8_t*>(pointer);
    out.channelMask = stream.channelMask;
    out.stride = stream.stride;
    out.vertexCount = m_VertexCount;
    m_IsStreamMapped[s] = 1;
    return true;
}

// Finishes the write begun by MapVertexStream: either unmaps the buffer or uploads the processor
// copy that was lent instead. It looks up the current slot again, so the slot must not move
// between the two calls.
void GLES3VBO::UnmapVertexStream(unsigned s)
{
    if (s >= kMaxVertexStreams)
        return;
    Stream& stream = m_StreamData[s];
    DataBufferGLES30* buffer = stream.buffers[stream.ring];
    if (buffer)
    {
        if (gGraphicsCaps.gles.mapBuffersForDynamicGeometry)
            buffer->Unmap();
        else
            buffer->Recreate(int(m_VertexCount * stream.stride), stream.data.data());
    }
    m_IsStreamMapped[s] = 0;
}

// Looks at the current slot only; empty slots elsewhere in the rotation are normal, as they are
// filled on demand.
bool GLES3VBO::IsVertexBufferLost() const
{
    for (const Stream& stream : m_StreamData)
        if (stream.channelMask != 0 && stream.buffers[stream.ring] == nullptr)
            return true;
    return false;
}

// Counts the index buffer and all slots of every stream, so a rotating stream weighs up to three
// times its size. Processor copies are not included.
int GLES3VBO::GetRuntimeMemorySize() const
{
    int total = m_IndexBuffer ? m_IndexBuffer->GetSize() : 0;
    for (const Stream& stream : m_StreamData)
        for (const DataBufferGLES30* buffer : stream.buffers)
            if (buffer)
                total += buffer->GetSize();
    return total;
}

// Returns 0 both for a stream out of range and for one without a current buffer.
uint32_t GLES3VBO::GetStreamBufferName(int s) const
{
    if (s < 0 || s >= kMaxVertexStreams)
        return 0;
    const Stream& stream = m_StreamData[s];
    return stream.buffers[stream.ring] ? stream.buffers[stream.ring]->GetName() : 0;
}

// Picks the buffer of stream 0 that skinning output is written to, and makes it the current slot
// so that the next draw reads it. A buffer of another usage is replaced in place; a transform
// feedback buffer in flight is left alone and the next slot is taken, replaced too if it is
// missing or of another usage.
uint32_t GLES3VBO::GetSkinningTargetBuffer()
{
    Stream& stream = m_StreamData[0];
    const int size = int(m_VertexCount * stream.stride);
    BufferManagerGLES30& pool = GetBufferManagerGLES30();
    auto replace = [&](DataBufferGLES30*& slot) {
        if (slot)
            slot->Release();
        slot = pool.AcquireBuffer(size, kDataBufferTransformFeedback);
        slot->RecreateWithSize(size);
    };
    DataBufferGLES30*& current = stream.buffers[stream.ring];
    if (!current || current->GetUsage() != kDataBufferTransformFeedback)
        replace(current);
    else if (current->IsInFlight())
    {
        stream.ring = (stream.ring + 1) % 3;
        DataBufferGLES30*& following = stream.buffers[stream.ring];
        if (!following || following->GetUsage() != kDataBufferTransformFeedback)
            replace(following);
    }
    DataBufferGLES30* target = stream.buffers[stream.ring];
    target->RecordUpdate();
    return target->GetName();
}

DynamicGLES3VBO::~DynamicGLES3VBO()
{
    ReleaseBuffers();
    if (m_QuadIndices)
        m_QuadIndices->Release();
}

// Lets go of the current chunk's buffers. The quad list is left out because it does not depend on
// the chunk and is kept from one to the next.
void DynamicGLES3VBO::ReleaseBuffers()
{
    if (m_VertexBuffer)
        m_VertexBuffer->Release();
    if (m_IndexBuffer)
        m_IndexBuffer->Release();
    m_VertexBuffer = m_IndexBuffer = nullptr;
    // GetChunk tests these pointers to decide whether processor memory is needed, so one left from
    // the last chunk would be lent again.
    m_MappedVertices = m_MappedIndices = nullptr;
}

void DynamicGLES3VBO::Recreate()
{
    ReleaseBuffers();
    if (m_QuadIndices)
        m_QuadIndices->Release();
    m_QuadIndices = nullptr;
    m_QuadIndexCapacity = 0;
}

// Lends room for one chunk and drops the previous one. Vertices and indices choose between mapped
// buffer and processor memory independently, so a chunk may use one of each. Both output pointers
// are optional.
bool DynamicGLES3VBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                               void** outVB, void** outIB)
{
    ReleaseBuffers();
    m_Vertices.clear();
    m_IndexArray.clear();
    // The layout follows from the channel mask alone; DrawChunk derives the channel offsets from
    // the same mask, so the caller must write its vertices in that default layout.
    const uint32_t stride = GetDefaultVertexStride(channelMask);
    const uint32_t vertexBytes = RoundUp64(maxVertices * stride);
    const uint32_t indexBytes = RoundUp64(maxIndices * 2);
    const GraphicsCapsGLES& caps = gGraphicsCaps.gles;
    const uint32_t access =
        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    if (caps.mapBuffersForDynamicGeometry)
    {
        // The threshold looks at the bytes asked for; rounding only helps the pool reuse sizes.
        if (maxVertices * stride >= kClientChunkBytes || caps.preferBufferMapping)
        {
            m_VertexBuffer = GetBufferManagerGLES30().AcquireBuffer(int(vertexBytes), kDataBufferDynamicVertex);
            m_VertexBuffer->EnsureSize(int(vertexBytes));
            m_MappedVertices = m_VertexBuffer->Map(0, int(vertexBytes), access);
        }
        // A chunk without indices must not get here even when mapping is preferred, since GL
        // rejects a mapping of length zero.
        if (indexBytes && (maxIndices * 2 >= kClientChunkBytes || caps.preferBufferMapping))
        {
            m_IndexBuffer = GetBufferManagerGLES30().AcquireBuffer(int(indexBytes), kDataBufferDynamicIndex);
            m_IndexBuffer->EnsureSize(int(indexBytes));
            m_MappedIndices = m_IndexBuffer->Map(0, int(indexBytes), access);
        }
    }
    // Also covers a mapping that returned null: the caller still gets memory to write to.
    if (!m_MappedVertices)
        m_Vertices.resize(vertexBytes);
    if (!m_MappedIndices)
        m_IndexArray.resize(indexBytes / 2);
    if (outVB)
        *outVB = m_MappedVertices ? m_MappedVertices : m_Vertices.data();
    if (outIB)
        *outIB = m_MappedIndices ? m_MappedIndices : m_IndexArray.data();
    m_Mode = mode;
    m_ChannelMask = channelMask;
    m_Stride = stride;
    m_LendedChunk = true;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastChunkStride = stride;
    m_LastRenderMode = int32_t(mode);
    return true;
}

// Ends the writing and fixes the counts DrawChunk uses. They must not exceed the maxima given to
// GetChunk, or the flush would leave the mapped range.
void DynamicGLES3VBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    const uint32_t vertexBytes = actualVertices * m_Stride;
    if (m_VertexBuffer && m_MappedVertices)
    {
        // The buffer was mapped with explicit flushing, so only flushed bytes are sure to reach
        // GL. If 100 vertices of stride 24 were asked for and 50 written, 2432 bytes are mapped
        // and 1216 flushed.
        m_VertexBuffer->FlushMappedRange(0, int(RoundUp64(vertexBytes)));
        m_VertexBuffer->Unmap();
        m_MappedVertices = nullptr;
    }
    else if (vertexBytes >= kClientChunkBytes)
    {
        // Processor memory that turned out large enough is uploaded once here, so repeated draws
        // of the chunk need not pass it again. Smaller data stays put and is drawn from its
        // address.
        m_VertexBuffer = GetBufferManagerGLES30().AcquireBuffer(int(RoundUp64(vertexBytes)), kDataBufferDynamicVertex);
        m_VertexBuffer->Upload(0, int(vertexBytes), m_Vertices.data());
    }
    const uint32_t indexBytes = actualIndices * 2;
    if (m_IndexBuffer && m_MappedIndices)
    {
        m_IndexBuffer->FlushMappedRange(0, int(RoundUp64(indexBytes)));
        m_IndexBuffer->Unmap();
        m_MappedIndices = nullptr;
    }
    else if (indexBytes >= kClientChunkBytes)
    {
        m_IndexBuffer = GetBufferManagerGLES30().AcquireBuffer(int(RoundUp64(indexBytes)), kDataBufferDynamicIndex);
        m_IndexBuffer->Upload(0, int(indexBytes), m_IndexArray.data());
    }
    m_VertexCount = actualVertices;
    m_IndexCount = actualIndices;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    m_LendedChunk = false;
}

// Returns a triangle list covering the quads of vertexCount vertices, rebuilt only when a larger
// one is needed. The buffer stays owned by this object, so callers must not release it.
DataBufferGLES30* DynamicGLES3VBO::GetQuadIndexBuffer(uint32_t vertexCount)
{
    const uint32_t quads = vertexCount / 4;
    if (m_QuadIndices && m_QuadIndexCapacity >= quads * 4)
        return m_QuadIndices;
    std::vector<uint16_t> list(quads * 6);
    FillQuadIndexPatternGLES(list.data(), int(quads));
    if (m_QuadIndices && m_QuadIndices->IsInFlight())
    {
        m_QuadIndices->Release();
        m_QuadIndices = nullptr;
    }
    if (!m_QuadIndices)
        m_QuadIndices = GetBufferManagerGLES30().AcquireBuffer(int(quads * 12), kDataBufferStaticIndex);
    m_QuadIndices->Recreate(int(quads * 12), list.data());
    // Capacity is kept in vertices of whole quads: 10 vertices make 2 quads, 12 indices or 24
    // bytes, and a capacity of 8.
    m_QuadIndexCapacity = quads * 4;
    return m_QuadIndices;
}

// Draws the released chunk, and may be called repeatedly until the next GetChunk, as it leaves the
// data in place.
void DynamicGLES3VBO::DrawChunk(const ChannelBindings& channels)
{
    // An empty chunk has to stop here, because the last vertex index computed below would wrap
    // around.
    if (m_VertexCount == 0 || m_Mode >= kDrawModeCount)
        return;
    VertexAttributeSetupGLES30 setup, sources;
    const uint32_t buffer = m_VertexBuffer ? m_VertexBuffer->GetName() : 0;
    // In processor memory the channel offsets are added to the array's address; with a buffer the
    // base is 0 and they remain plain offsets.
    const uintptr_t base = m_VertexBuffer ? 0 : reinterpret_cast<uintptr_t>(m_Vertices.data());
    auto feed = [&](VertexAttributeSetupGLES30& into, int attribute, int channel) {
        into.enabled |= 1u << attribute;
        into.formats[attribute] = uint8_t(GetDefaultChannelFormat(channel));
        into.dimensions[attribute] = channel == kShaderChannelColor ? 4 : uint8_t(GetDefaultChannelDimension(channel));
        into.offsets[attribute] = base + GetDefaultChannelOffset(m_ChannelMask, channel);
        into.strides[attribute] = uint16_t(m_Stride);
        into.buffers[attribute] = buffer;
    };
    for (int i = 0; i < 11; ++i)
    {
        const int target = kAttributeTargets[i];
        if (!(channels.GetTargetMask() & (1u << target)))
            continue;
        const uint8_t source = channels.GetSourceForTarget(target);
        if ((source & 0x80) || source >= 6 || !(m_ChannelMask & (1u << source)))
            continue;
        feed(setup, i, source);
    }
    if (m_ChannelMask & 1u)
        feed(sources, 0, kShaderChannelVertex);
    if (m_ChannelMask & 2u)
        feed(sources, 2, kShaderChannelNormal);
    AddTexGenInputs(m_Device, setup, sources, (m_ChannelMask & 1u) != 0, (m_ChannelMask & 2u) != 0);

    m_Device.SetVertexColorPresent(channels.GetSourceForTarget(kVertexCompColor) == kShaderChannelColor);
    m_Device.BeforeDrawCall(false);
    SetupVertexAttributesGLES30(m_Device, setup);
    const void* indices = m_IndexArray.data();
    if (m_IndexBuffer)
    {
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer->GetName());
        // With an element buffer bound, the pointer argument is a byte offset, so null means the
        // start of the buffer.
        indices = nullptr;
    }
    else
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const GLsizei count = GLsizei(m_IndexCount);
    // The chunk's indices address only its own vertices: told the range, the driver need not scan the
    // freshly written indices for it before every draw.
    const GLuint last = m_VertexCount - 1;
    int primitives = 0;
    bool triangles = true;
    switch (m_Mode)
    {
    case kDrawTriangleStrip:
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(m_VertexCount));
        primitives = std::max(int(m_VertexCount) - 2, 0);
        break;
    case kDrawQuads:
    {
        // Binds the shared list over the chunk's own index buffer, which this mode does not read.
        // The draw drops a partial quad: 10 vertices give 12 indices.
        DataBufferGLES30* quads = GetQuadIndexBuffer(m_VertexCount);
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quads->GetName());
        gGL.glDrawElements(GL_TRIANGLES, GLsizei(m_VertexCount / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
        quads->RecordUse();
        primitives = int(m_VertexCount / 2);
        break;
    }
    case kDrawIndexedTriangleStrip:
        gGL.glDrawRangeElements(GL_TRIANGLE_STRIP, 0, last, count, GL_UNSIGNED_SHORT, indices);
        primitives = count < 3 ? 0 : count - 2;
        break;
    case kDrawIndexedLines:
        gGL.glDrawRangeElements(GL_LINES, 0, last, count, GL_UNSIGNED_SHORT, indices);
        primitives = count;
        triangles = false;
        break;
    case kDrawIndexedPoints:
        gGL.glDrawRangeElements(GL_POINTS, 0, last, count, GL_UNSIGNED_SHORT, indices);
        primitives = count * 2;
        triangles = false;
        break;
    default:
        gGL.glDrawRangeElements(GL_TRIANGLES, 0, last, count, GL_UNSIGNED_SHORT, indices);
        primitives = count / 3;
        break;
    }
    // Recorded after the draw call, for the buffers that hold the chunk; a part in processor
    // memory has nothing to record.
    if (m_VertexBuffer)
        m_VertexBuffer->RecordUse();
    if (m_IndexBuffer)
        m_IndexBuffer->RecordUse();
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_Device.GetFrameStats().AddToDraw(triangles ? primitives : 0, primitives, int(m_VertexCount));
}
