/*
 * Draws meshes and short-lived geometry through Metal, keeping mesh data in buffers of their own
 * and transient vertices and indices in per-frame scratch rings. A ring is used in three steps:
 * reserve room, write at the offset, then advance the offset past what was written. Reserving
 * never advances it, and may swap the buffer and reset the offset, so both are read from the ring
 * after the reservation. The rings for a frame have to be selected before its first reservation.
 * The draw paths bind vertex buffers first, then fetch a layout and prepare the draw, and encode
 * only if that succeeds.
 */
#include "Runtime/GfxDevice/metal/VBOMetal.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalStateCaches.h"

namespace
{
// Shared by all MetalVBO objects for converted quads and caller-supplied indices. DynamicMetalVBO
// does not use it; its chunks have index rings of their own.
MetalScratchRingSet gIndexRings;

uint32_t RoundUp64(uint32_t value)
{
    // Adding 63 and clearing the low six bits rounds up to a multiple of 64: 100 gives 163, then
    // 128, while 0 and 64 stay as they are.
    return (value + 63u) & ~63u;
}

MTLPrimitiveType PrimitiveType(GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStripDeprecated: return MTLPrimitiveTypeTriangleStrip;
    case kPrimitiveLines: return MTLPrimitiveTypeLine;
    case kPrimitiveLineStrip: return MTLPrimitiveTypeLineStrip;
    case kPrimitivePoints: return MTLPrimitiveTypePoint;
    // Triangle lists land here. DrawVBO sends quads down its own path, where they have already
    // become triangle lists.
    default: return MTLPrimitiveTypeTriangle;
    }
}

// Quads count as two triangles each and the division comes first, so an incomplete quad adds
// nothing: 10 indices give 10 / 4 * 2 = 4. A strip shares vertices between neighbours, so a
// triangle strip of 10 indices counts 8 and a line strip 9.
int PrimitiveCount(GfxPrimitiveType topology, uint32_t indices)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return int(indices / 3);
    case kPrimitiveTriangleStripDeprecated: return int(indices) - 2;
    case kPrimitiveQuads: return int(indices / 4 * 2);
    case kPrimitiveLines: return int(indices / 2);
    case kPrimitiveLineStrip: return int(indices) - 1;
    case kPrimitivePoints: return int(indices);
    default: return 0;
    }
}

// Called once per engine draw, after the loop that may have split it into several encoder calls,
// so the statistics count the request and not its pieces.
void CountDraw(int primitives, int vertices)
{
    GetRealGfxDevice().GetFrameStats().AddToDraw(primitives, primitives, vertices);
}

// With bytes, the new buffer starts as a copy of them; with null it is only allocated. Options 0
// means shared storage, which the code here depends on when it writes and reads through
// contents().
MTLRef<MTLBuffer> NewBuffer(const void* bytes, size_t length)
{
    MTLDevice& device = *GetMetalGlobals().device;
    return bytes ? device.newBufferWithBytes(bytes, length, 0) : device.newBufferWithLength(length, 0);
}

// Replaces the buffer when missing, forced or of another length; else copies the bytes in.
MTLRef<MTLBuffer> UpdateMetalBuffer(MTLRef<MTLBuffer> buffer, const void* bytes, size_t length)
{
    if (!buffer || buffer->length() != length)
        return NewBuffer(bytes, length);
    if (bytes)
        std::memcpy(buffer->contents(), bytes, length);
    return buffer;
}

GfxDeviceMetal& Device()
{
    return static_cast<GfxDeviceMetal&>(GetRealGfxDevice());
}
} // namespace

void ReserveMetalScratch(MetalScratchRing& ring, uint32_t length)
{
    // The bytes already used this frame are part of the required size, so a replacement is larger
    // than the space handed out so far. With offset 128 and length 100 the ring needs 256 bytes.
    const uint32_t required = RoundUp64(ring.offset + length);
    if (ring.capacity >= required && ring.buffer)
        return;
    ring.buffer = NewBuffer(nullptr, required);
    ring.capacity = required;
    // The new buffer is empty, so writing starts at its beginning. An offset a caller took before
    // this call no longer fits the ring's buffer.
    ring.offset = 0;
}

void SelectMetalScratchRing(MetalScratchRingSet& set, uint32_t frameID)
{
    MetalScratchRing& ring = set.rings[frameID % 3];
    // Frame ids are compared by signed difference, which still works when the 32-bit counter
    // wraps. Example: frame 8 selects ring 2, last used by frame 5; if only frame 4 is complete, 5
    // - 4 > 0 and the capacity drops to 0, so the next reservation of any length allocates. If
    // frame 5 is complete, the buffer is reused from offset 0.
    const uint32_t completed = GetMetalGlobals().completedFrame.load(std::memory_order_acquire);
    // The GPU may still read a buffer of a frame it has not finished: the next reservation replaces it.
    if (int32_t(ring.frameID - completed) > 0)
        ring.capacity = 0;
    ring.frameID = frameID;
    ring.offset = 0;
    set.current = &ring;
}

void SelectMetalScratchRing(uint32_t frameID)
{
    SelectMetalScratchRing(gIndexRings, frameID);
}

MetalScratchRingSet& GetMetalIndexRings()
{
    return gIndexRings;
}

// Drops the references to the buffers and points current back at the first ring, so a later
// AllocMetalQuadIndices starts from an empty ring and allocates again.
void ReleaseMetalScratchRings()
{
    for (MetalScratchRing& ring : gIndexRings.rings)
        ring = MetalScratchRing();
    gIndexRings.current = &gIndexRings.rings[0];
}

// Clamps count to the limit and reports the bytes granted, so callers must cut longer lists
// themselves. The offset is left alone: the caller draws from ring.offset and then advances it,
// otherwise the next allocation would overwrite these indices.
uint16_t* AllocMetalQuadIndices(uint32_t count, uint32_t& outBytes)
{
    outBytes = 2 * std::min<uint32_t>(count, kMetalMaxScratchIndices);
    MetalScratchRing& ring = *gIndexRings.current;
    if (!ring.buffer)
    {
        // The first buffer holds at least 131072 bytes, enough for one full piece of 64000 indices
        // (128000 bytes).
        ring.buffer = NewBuffer(nullptr, std::max<uint32_t>(131072, outBytes));
        ring.capacity = uint32_t(ring.buffer->length());
        ring.offset = 0;
    }
    ReserveMetalScratch(ring, outBytes);
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(ring.buffer->contents()) + ring.offset);
}

// --- MetalVBO ---

MetalVBO::MetalVBO() = default;

MetalVBO::~MetalVBO() = default;

void MetalVBO::UpdateVertexData(const VertexBufferData& data)
{
    m_Strides = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        m_Streams[s] = data.streams[s];
        const uint32_t bytes = data.vertexCount * data.streams[s].stride;
        // The end of the stream is computed in 64 bits so that a large offset cannot wrap past the
        // size test. A stream that is empty, has no source data or does not fit loses its buffer
        // and keeps stride 0.
        if (bytes != 0 && data.buffer && uint64_t(data.streams[s].offset) + bytes <= data.bufferSize)
        {
            m_StreamBuffers[s] = UpdateMetalBuffer(m_StreamBuffers[s], data.buffer + data.streams[s].offset, bytes);
            // Strides are packed one byte per stream, stream 0 lowest: strides 24 and 8 give
            // 0x0818. The layout lookup in Prepare and GetRuntimeMemorySize both read this packed
            // form, so a stride has to fit in eight bits.
            m_Strides |= uint32_t(data.streams[s].stride) << (8 * s);
        }
        else
            m_StreamBuffers[s].reset();
    }
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    m_VertexCount = data.vertexCount;
}

void MetalVBO::UpdateIndexData(const IndexBufferData& data)
{
    if (data.indices && data.count > 0)
    {
        m_Indices = UpdateMetalBuffer(m_Indices, data.indices, 2 * size_t(data.count));
        // The buffer length is exactly two bytes per index, because UpdateMetalBuffer replaces a
        // buffer of any other length. DrawVBO checks its range against this value.
        m_IndexBytes = uint32_t(m_Indices->length());
    }
    else
    {
        m_Indices.reset();
        m_IndexBytes = 0;
    }
}

// Stream s goes to buffer index s + 1, so the first stream sits at index 1, the same index the
// dynamic draws use. The layout is looked up from the stored channels and packed strides, which is
// why UpdateVertexData must have run first.
bool MetalVBO::Prepare(const ChannelBindings& channels)
{
    GfxDeviceMetal& device = Device();
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamBuffers[s])
            device.BindVertexBuffer(m_StreamBuffers[s], 0, s + 1);
    const MetalVertexLayout* layout = device.GetVertexLayout(channels, m_Channels, m_Strides);
    if (layout && layout->readsWhite)
        device.BindDefaultColorBuffer();
    return device.PrepareMetalDraw(layout, channels);
}

void MetalVBO::DrawVBO(const ChannelBindings& channels, uint32_t firstIndexByte, uint32_t indexCount,
                       GfxPrimitiveType topology, uint32_t, uint32_t vertexCount)
{
    // A mesh without indices is a normal case and draws nothing, silently. Only a mesh that has
    // indices but no first stream is reported below.
    if (m_IndexBytes == 0)
        return;
    if (!m_StreamBuffers[0] || !m_Indices)
    {
        PrintConsole("metal: VB or IB is null\n");
        return;
    }
    // Widened to 64 bits because doubling a large index count could wrap in 32 bits and pass the
    // test.
    if (uint64_t(firstIndexByte) + 2ull * indexCount > m_IndexBytes)
    {
        ZANTH_LOG_ERROR("metal: %u indices from byte %u pass the index buffer of %u bytes", indexCount, firstIndexByte,
                        m_IndexBytes);
        return;
    }
    if (!Prepare(channels))
        return;
    MTLRenderCommandEncoder* encoder = Device().Encoder();
    if (topology == kPrimitiveQuads)
    {
        // Converted through the index scratch, at most 10 666 quads at a time.
        const uint16_t* source = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(m_Indices->contents()) + firstIndexByte);
        uint32_t quads = indexCount / 4;
        // 64000 / 6 gives 10666 quads, or 63996 indices, so AllocMetalQuadIndices never has to
        // clamp a piece and bytes is always 12 * n.
        const uint32_t perDraw = kMetalMaxScratchIndices / 6;
        while (quads > 0)
        {
            const uint32_t n = std::min(quads, perDraw);
            uint32_t bytes = 0;
            uint16_t* destination = AllocMetalQuadIndices(n * 6, bytes);
            FillIndexBufferForQuads(destination, int(bytes), source, int(n));
            // Fetched after the allocation, which may have replaced the ring's buffer and reset
            // its offset.
            MetalScratchRing& ring = *GetMetalIndexRings().current;
            encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, bytes / 2, MTLIndexTypeUInt16, ring.buffer,
                                           ring.offset);
            ring.offset += bytes;
            source += n * 4;
            quads -= n;
        }
    }
    else
        encoder->drawIndexedPrimitives(PrimitiveType(topology), indexCount, MTLIndexTypeUInt16, m_Indices, firstIndexByte);
    CountDraw(PrimitiveCount(topology, indexCount), int(vertexCount));
}

void MetalVBO::DrawCustomIndexed(const ChannelBindings& channels, const uint16_t* indices, uint32_t indexCount,
                                 GfxPrimitiveType topology, uint32_t, uint32_t, uint32_t drawVertexCount)
{
    if (!m_StreamBuffers[0])
    {
        PrintConsole("metal: VB is null\n");
        return;
    }
    // Every primitive of a strip reuses earlier indices, so cutting one would lose the primitives
    // across the cut. Strips over the limit are therefore refused, while lists are split.
    const bool strip = topology == kPrimitiveTriangleStripDeprecated || topology == kPrimitiveLineStrip;
    if (strip && indexCount > kMetalMaxScratchIndices)
    {
        ZANTH_LOG_ERROR("metal: a strip of %u custom indices is more than the %d one draw can take; not drawn",
                        indexCount, int(kMetalMaxScratchIndices));
        return;
    }
    if (indexCount == 0 || !indices || !Prepare(channels))
        return;
    // Lists longer than the scratch takes are drawn in whole primitives of at most 64 000 indices.
    const uint32_t unit = topology == kPrimitivePoints ? 1 : topology == kPrimitiveLines ? 2 : 6;
    const uint32_t perDraw = strip ? uint32_t(kMetalMaxScratchIndices) : uint32_t(kMetalMaxScratchIndices) / unit * unit;
    MTLRenderCommandEncoder* encoder = Device().Encoder();
    for (uint32_t done = 0; done < indexCount;)
    {
        const uint32_t n = std::min(indexCount - done, perDraw);
        uint32_t bytes = 0;
        uint16_t* destination = AllocMetalQuadIndices(n, bytes);
        std::memcpy(destination, indices + done, 2 * size_t(n));
        MetalScratchRing& ring = *GetMetalIndexRings().current;
        encoder->drawIndexedPrimitives(PrimitiveType(topology), n, MTLIndexTypeUInt16, ring.buffer, ring.offset);
        ring.offset = RoundUp64(ring.offset + 2 * n);
        done += n;
    }
    CountDraw(PrimitiveCount(topology, indexCount), int(drawVertexCount));
}

// Hands out a pointer straight into the stream's shared buffer, with no staging copy, so writes
// land in the mesh itself and unmapping has nothing to do.
bool MetalVBO::MapVertexStream(VertexStreamData& out, unsigned stream)
{
    if (stream >= kMaxVertexStreams || !m_StreamBuffers[stream])
    {
        PrintConsole("metal: attempt to map null vertex buffer\n");
        return false;
    }
    out.buffer = static_cast<uint8_t*>(m_StreamBuffers[stream]->contents());
    out.channelMask = m_Streams[stream].channelMask;
    out.stride = m_Streams[stream].stride;
    out.vertexCount = m_VertexCount;
    return true;
}

// Adds up the packed strides, so streams that were dropped cost nothing. With 300 indices and 100
// vertices of strides 24 and 8 the result is 600 + 3200 = 3800 bytes.
int MetalVBO::GetRuntimeMemorySize() const
{
    uint32_t strides = 0;
    for (int s = 0; s < 4; ++s)
        strides += (m_Strides >> (8 * s)) & 0xFF;
    return int(m_IndexBytes + m_VertexCount * strides);
}

// --- DynamicMetalVBO ---

DynamicMetalVBO::DynamicMetalVBO(uint32_t vertexBytes, uint32_t indexBytes)
{
    for (MetalScratchRing& ring : m_VertexRings.rings)
    {
        ring.buffer = NewBuffer(nullptr, vertexBytes);
        ring.capacity = vertexBytes;
    }
    for (MetalScratchRing& ring : m_IndexRings.rings)
    {
        ring.buffer = NewBuffer(nullptr, indexBytes);
        ring.capacity = indexBytes;
    }
}

// Moves both sets to the same frame together, so a chunk's vertices and indices come from rings of
// equal age. Chunks taken before the switch can no longer be drawn, since DrawChunk reads the
// current rings.
void DynamicMetalVBO::SelectRings(uint32_t frameID)
{
    SelectMetalScratchRing(m_VertexRings, frameID);
    SelectMetalScratchRing(m_IndexRings, frameID);
}

// Lends room without claiming it: ReleaseChunk advances the rings, so a chunk must be released
// before the next is taken or both would share the same memory. Asking for 0 vertices still
// reserves room for 8.
bool DynamicMetalVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                               void** outVB, void** outIB)
{
    m_LendedChunk = true;
    m_LastRenderMode = mode;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastChunkStride = GetDefaultVertexStride(channelMask);
    MetalScratchRing& vertices = *m_VertexRings.current;
    ReserveMetalScratch(vertices, m_LastChunkStride * (maxVertices ? maxVertices : 8));
    // Recorded after the reservation, which may have reset the offset, and kept because
    // ReleaseChunk moves the ring's own offset on before DrawChunk runs.
    m_VertexOffset = vertices.offset;
    *outVB = static_cast<uint8_t*>(vertices.buffer->contents()) + vertices.offset;
    if (outIB)
        *outIB = nullptr;
    // Plain strips and quads need no caller indices: strips are drawn unindexed and quads use the
    // shared quad list. For them the index pointer stays null.
    if (maxIndices != 0 && mode != kDrawTriangleStrip && mode != kDrawQuads)
    {
        MetalScratchRing& indices = *m_IndexRings.current;
        ReserveMetalScratch(indices, 2 * maxIndices);
        m_IndexOffset = indices.offset;
        if (outIB)
            *outIB = static_cast<uint8_t*>(indices.buffer->contents()) + indices.offset;
    }
    return true;
}

// Claims only what was written, not the maximum reserved: 5 vertices of 24 bytes move an offset of
// 0 to 128. An empty chunk, or one lacking the indices its mode needs, claims nothing and clears
// the channel mask, which makes DrawChunk return at once.
void DynamicMetalVBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    m_LendedChunk = false;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    const bool noIndices = m_LastRenderMode == kDrawTriangleStrip || m_LastRenderMode == kDrawQuads;
    if (actualVertices > 0 && (actualIndices > 0 || noIndices))
    {
        m_VertexRings.current->offset = RoundUp64(m_VertexRings.current->offset + actualVertices * m_LastChunkStride);
        if (!noIndices)
            m_IndexRings.current->offset = RoundUp64(m_IndexRings.current->offset + 2 * actualIndices);
    }
    else
        m_LastChunkShaderChannelMask = 0;
}

// Built on first use and then kept. Its 16380 quads refer to 65520 vertices, so the highest index,
// 65519, fits in 16 bits. Quad 1 becomes 5, 6, 4, 6, 7, 4.
const MTLRef<MTLBuffer>& DynamicMetalVBO::QuadIndexBuffer()
{
    if (!m_QuadIndices)
    {
        std::vector<uint16_t> indices(size_t(kMetalQuadListQuads) * 6);
        for (uint32_t q = 0; q < kMetalQuadListQuads; ++q)
        {
            const uint16_t v = uint16_t(4 * q);
            const uint16_t quad[6] = {uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3), v};
            std::memcpy(&indices[size_t(q) * 6], quad, sizeof(quad));
        }
        m_QuadIndices = NewBuffer(indices.data(), indices.size() * 2);
    }
    return m_QuadIndices;
}

// Expects the caller to have bound the vertices at index 1 for the first piece. Later pieces move
// the binding because the list always counts from 0: 70000 vertices are 17500 quads, drawn as
// 16380 and then 1120 starting 65520 vertices further on.
void DynamicMetalVBO::DrawQuads(const MTLRef<MTLBuffer>& vertices, uint32_t offset, uint32_t stride,
                                uint32_t vertexCount)
{
    GfxDeviceMetal& device = Device();
    const MTLRef<MTLBuffer>& quadIndices = QuadIndexBuffer();
    uint32_t quads = vertexCount / 4;
    for (uint32_t first = 0; quads > 0;)
    {
        const uint32_t n = std::min<uint32_t>(quads, kMetalQuadListQuads);
        if (first > 0)
            device.BindVertexBuffer(vertices, offset + first * 4 * stride, 1);
        device.Encoder()->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, n * 6, MTLIndexTypeUInt16, quadIndices, 0);
        first += n;
        quads -= n;
    }
}

// Uses the offsets saved by GetChunk with the current rings' buffers, so it must run before
// another reservation or ring selection can change those buffers.
void DynamicMetalVBO::DrawChunk(const ChannelBindings& channels)
{
    if (m_LastChunkShaderChannelMask == 0)
        return;
    GfxDeviceMetal& device = Device();
    const MTLRef<MTLBuffer>& vertices = m_VertexRings.current->buffer;
    device.BindVertexBuffer(vertices, m_VertexOffset, 1);
    const MetalVertexLayout* layout = device.GetDefaultVertexLayout(channels, m_LastChunkShaderChannelMask);
    if (layout && layout->readsWhite)
        device.BindDefaultColorBuffer();
    if (!device.PrepareMetalDraw(layout, channels))
        return;
    MTLRenderCommandEncoder* encoder = device.Encoder();
    const MTLRef<MTLBuffer>& indices = m_IndexRings.current->buffer;
    const uint32_t v = m_LastChunkVertices, n = m_LastChunkIndices;
    int primitives = 0;
    switch (m_LastRenderMode)
    {
    case kDrawTriangleStrip:
        encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, v);
        primitives = int(v) - 2;
        break;
    case kDrawQuads:
        DrawQuads(vertices, m_VertexOffset, m_LastChunkStride, v);
        // Four vertices make two triangles, hence half the vertex count.
        primitives = int(v / 2);
        break;
    case kDrawIndexedTriangleStrip:
        encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangleStrip, n, MTLIndexTypeUInt16, indices, m_IndexOffset);
        primitives = int(n) - 2;
        break;
    case kDrawIndexedLines:
        encoder->drawIndexedPrimitives(MTLPrimitiveTypeLine, n, MTLIndexTypeUInt16, indices, m_IndexOffset);
        primitives = int(n / 2);
        break;
    case kDrawIndexedPoints:
        encoder->drawIndexedPrimitives(MTLPrimitiveTypePoint, n, MTLIndexTypeUInt16, indices, m_IndexOffset);
        primitives = int(n);
        break;
    case kDrawIndexedTriangles:
    case kDrawIndexedTrianglesFromQuads:
        encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, n, MTLIndexTypeUInt16, indices, m_IndexOffset);
        primitives = int(n / 3);
        break;
    default:
        encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, n, MTLIndexTypeUInt16, indices, m_IndexOffset);
        break;
    }
    CountDraw(primitives, int(v));
}

// Copies the vertices into the same vertex ring that chunks use, so it must not run between
// GetChunk and ReleaseChunk. Four vertices take 304 bytes and move the offset by 320.
void DynamicMetalVBO::DrawImmediate(GfxPrimitiveType type, int texCoordCount, const ChannelBindings& channels,
                                    uint32_t count, const void* vertices)
{
    GfxDeviceMetal& device = Device();
    MetalScratchRing& ring = *m_VertexRings.current;
    ReserveMetalScratch(ring, count * 76);
    // Saved before the ring moves on, since both the binding and DrawQuads need the start of this
    // batch.
    const uint32_t offset = ring.offset;
    std::memcpy(static_cast<uint8_t*>(ring.buffer->contents()) + offset, vertices, size_t(count) * 76);
    ring.offset = RoundUp64(ring.offset + count * 76);
    device.BindVertexBuffer(ring.buffer, offset, 1);
    const MetalVertexLayout* layout = device.GetImmediateVertexLayout(texCoordCount, channels.GetSourceMask());
    if (layout && layout->readsWhite)
        device.BindDefaultColorBuffer();
    if (!device.PrepareMetalDraw(layout, channels))
        return;
    MTLRenderCommandEncoder* encoder = device.Encoder();
    int primitives = 0;
    switch (type)
    {
    case kPrimitiveTriangles:
        encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, count);
        primitives = int(count / 3);
        break;
    case kPrimitiveTriangleStripDeprecated:
        encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, count);
        primitives = int(count) - 2;
        break;
    case kPrimitiveQuads:
        DrawQuads(ring.buffer, offset, 76, count);
        primitives = int(count / 2);
        break;
    case kPrimitiveLines:
        encoder->drawPrimitives(MTLPrimitiveTypeLine, 0, count);
        primitives = int(count / 2);
        break;
    default: break;
    }
    CountDraw(primitives, int(count));
}
