/*
 * Turns vertex buffer calls into commands for a render thread, or passes them straight to the real
 * buffer when the client is not serializing. Commands carry the address of a heap cell holding the
 * real buffer's pointer, so creation, updates, draws and deletion rely on their order in the
 * queue. Stream modes, layouts and lost flags are also kept here, so that they can be read without
 * waiting for the render thread. The dynamic buffer fills its own arrays, sends the used part on
 * release and then draws the chunk released last.
 */
#include "Runtime/GfxDevice/ThreadedVBO.h"

#include <cstring>

#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"

namespace
{
// Sends the cell's address and not the pointer inside it, because the cell may still be empty when
// the command is written.
void WriteCell(CommandStreamBuffer& stream, GfxCommand command, VBO** cell)
{
    WriteGfxCommand(stream, command);
    WriteGfxValue<uintptr_t>(stream, reinterpret_cast<uintptr_t>(cell));
}
} // namespace

// Makes the buffer in one of three ways. Only the case without a render thread also sets m_Real;
// in the other two it stays null and the cell is the one route to the buffer.
ThreadedVBO::ThreadedVBO(GfxDeviceClient& client) : m_Client(client), m_Cell(new VBO*(nullptr))
{
    if (!client.IsThreaded())
        *m_Cell = m_Real = client.GetRealDevice()->CreateVBO();
    else if (client.HoldsRealDevice())
        // The render thread waits without the context: the buffer is made here, in the cell it will use.
        *m_Cell = client.GetRealDevice()->CreateVBO();
    else
    {
        // Buffers are made through the main queue: a display list may name the cell, never make it.
        CommandStreamBuffer& queue = *client.GetMainQueue();
        WriteCell(queue, kGfxCmd_VBOCreate, m_Cell);
        queue.WriteSubmitData();
    }
}

// On the queued path the cell is not deleted here, because commands written earlier still refer to
// it.
ThreadedVBO::~ThreadedVBO()
{
    if (m_Client.HoldsRealDevice())
    {
        // Nothing queued names the cell any more: the render thread ran all of it before it let go.
        m_Client.GetRealDevice()->DeleteVBO(RealBuffer());
        delete m_Cell;
    }
    else
        WriteCell(*m_Client.GetMainQueue(), kGfxCmd_VBODelete, m_Cell);
}

void ThreadedVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    if (m_Client.IsSerializing())
    {
        CommandStreamBuffer& stream = m_Client.GetCurrentStream();
        // The reader has to take the parts in this order: cell, layout, then the vertex bytes if
        // there were any.
        WriteCell(stream, kGfxCmd_VBOUpdateVertexData, m_Cell);
        WriteGfxValue(stream, buffer);
        if (buffer.buffer)
            WriteGfxBulkData(stream, buffer.buffer, buffer.bufferSize);
        // Without a client copy, later calls to MapVertexStream fail while serializing. Otherwise
        // the streams that are not static are copied, ready to be mapped.
        if (m_NoClientCopy)
            UnloadSourceVertices();
        else
            BufferMappableVertices(buffer);
    }
    else
        RealBuffer()->UpdateVertexData(buffer);
    // Needed on both paths, since HasStreamWithMode reads the channel masks from here.
    std::memcpy(m_Streams, buffer.streams, sizeof(m_Streams));
    // This class's own member hides the base's m_VertexDataSize: it holds the caller's size, not
    // the size after alignment.
    m_VertexDataSize = buffer.bufferSize;
    m_VertexBufferLost = false;
}

void ThreadedVBO::UpdateIndexData(const IndexBufferData& buffer)
{
    if (m_Client.IsSerializing())
    {
        CommandStreamBuffer& stream = m_Client.GetCurrentStream();
        // Null indices are sent as a count of 0, so the count in the command agrees with the data
        // that follows.
        const uint32_t count = buffer.indices ? buffer.count : 0;
        WriteGfxCommand(stream, kGfxCmd_VBOUpdateIndexData);
        WriteGfxValue(stream, GfxCmdVBOUpdateIndexData{m_Cell, int32_t(count), buffer.reserved});
        WriteGfxBulkData(stream, buffer.indices, count * 2);
    }
    else
        RealBuffer()->UpdateIndexData(buffer);
    m_IndexDataSize = buffer.count * 2;
    m_IndexBufferLost = false;
}

void ThreadedVBO::DrawVBO(const ChannelBindings& channels, uint32_t firstIndexByte, uint32_t indexCount,
                          GfxPrimitiveType topology, uint32_t firstVertex, uint32_t vertexCount)
{
    // Comes before the draw command is written, so anything this call adds to the stream precedes
    // the draw.
    m_Client.BeforeDrawCall(false);
    if (!m_Client.IsSerializing())
        return RealBuffer()->DrawVBO(channels, firstIndexByte, indexCount, topology, firstVertex, vertexCount);
    CommandStreamBuffer& stream = m_Client.GetCurrentStream();
    WriteGfxCommand(stream, kGfxCmd_VBODrawVBO);
    WriteGfxValue(stream, GfxCmdVBODraw{m_Cell, channels, firstIndexByte, indexCount, int32_t(topology), firstVertex,
                                        vertexCount});
    stream.WriteSubmitData();
}

void ThreadedVBO::DrawCustomIndexed(const ChannelBindings& channels, const uint16_t* indices, uint32_t indexCount,
                                    GfxPrimitiveType topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd,
                                    uint32_t drawVertexCount)
{
    m_Client.BeforeDrawCall(false);
    if (!m_Client.IsSerializing())
        return RealBuffer()->DrawCustomIndexed(channels, indices, indexCount, topology, vertexRangeBegin,
                                               vertexRangeEnd, drawVertexCount);
    CommandStreamBuffer& stream = m_Client.GetCurrentStream();
    WriteGfxCommand(stream, kGfxCmd_VBODrawCustomIndexed);
    WriteGfxValue(stream, GfxCmdVBODrawCustomIndexed{m_Cell, channels, indexCount, int32_t(topology),
                                                     vertexRangeBegin, vertexRangeEnd, drawVertexCount});
    // The indices follow the fixed part, whose indexCount gives their length: 300 indices are 600
    // bytes.
    WriteGfxStreamedData(stream, indices, indexCount * 2);
}

void ThreadedVBO::Recreate()
{
    if (!m_Client.IsSerializing())
        return RealBuffer()->Recreate();
    WriteCell(m_Client.GetCurrentStream(), kGfxCmd_VBORecreate, m_Cell);
}

bool ThreadedVBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    // While serializing, the caller gets the processor copy and the change is sent at unmap.
    if (m_Client.IsSerializing())
        return BufferedVBO::MapVertexStream(outData, stream);
    const bool mapped = RealBuffer()->MapVertexStream(outData, stream);
    // Mirrored because IsVertexStreamMapped looks at this object's flags and not at the real
    // buffer's.
    m_IsStreamMapped[stream] = mapped ? 1 : 0;
    return mapped;
}

void ThreadedVBO::UnmapVertexStream(unsigned stream)
{
    if (!m_Client.IsSerializing())
    {
        RealBuffer()->UnmapVertexStream(stream);
        m_IsStreamMapped[stream] = 0;
        return;
    }
    m_IsStreamMapped[stream] = 0;
    // The whole stream is sent, however little was changed: 3 vertices with a stride of 4 make 12
    // bytes.
    const uint32_t size = m_VertexCount * m_BufferedStreams[stream].stride;
    CommandStreamBuffer& commands = m_Client.GetCurrentStream();
    WriteGfxCommand(commands, kGfxCmd_VBOUnmapVertexStream);
    WriteGfxValue(commands, GfxCmdVBOStream{m_Cell, int32_t(stream), int32_t(size)});
    WriteGfxStreamedData(commands, m_VertexData ? GetStreamSourceData(stream) : nullptr, m_VertexData ? size : 0);
}

// With a render thread the answer is the local flag, which MarkBuffersLost or
// MarkDynamicStreamsLost sets and the next UpdateVertexData clears.
bool ThreadedVBO::IsVertexBufferLost() const
{
    return m_Real ? m_Real->IsVertexBufferLost() : m_VertexBufferLost;
}

bool ThreadedVBO::IsIndexBufferLost() const
{
    return m_Real ? m_Real->IsIndexBufferLost() : m_IndexBufferLost;
}

void ThreadedVBO::SetVertexStreamMode(unsigned stream, StreamMode mode)
{
    if (m_StreamModes[stream] == mode)
        return;
    // The local mode matters too: it decides what MapVertexStream admits and what the next
    // UpdateVertexData copies. A static stream made dynamic gets its processor copy at that
    // update.
    VBO::SetVertexStreamMode(stream, mode);
    if (!m_Client.IsSerializing())
        return RealBuffer()->SetVertexStreamMode(stream, mode);
    WriteGfxCommand(m_Client.GetCurrentStream(), kGfxCmd_VBOSetVertexStreamMode);
    // The mode travels in the field that an unmap command uses for the byte size.
    WriteGfxValue(m_Client.GetCurrentStream(), GfxCmdVBOStream{m_Cell, int32_t(stream), int32_t(mode)});
}

void ThreadedVBO::SetIndicesDynamic(bool dynamic)
{
    if (m_IndicesDynamic == dynamic)
        return;
    VBO::SetIndicesDynamic(dynamic);
    if (!m_Client.IsSerializing())
        return RealBuffer()->SetIndicesDynamic(dynamic);
    WriteGfxCommand(m_Client.GetCurrentStream(), kGfxCmd_VBOSetIndicesDynamic);
    // Here the flag takes the place of the stream index, and the last field is unused.
    WriteGfxValue(m_Client.GetCurrentStream(), GfxCmdVBOStream{m_Cell, dynamic ? 1 : 0, 0});
}

int ThreadedVBO::GetRuntimeMemorySize() const
{
    if (m_Real)
        return m_Real->GetRuntimeMemorySize();
    // Written once by the render thread; an approximate figure while it is being made.
    VBO* real = __atomic_load_n(m_Cell, __ATOMIC_ACQUIRE);
    // An empty cell means the render thread has not made the buffer yet, which counts as 0 bytes.
    return real ? real->GetRuntimeMemorySize() : 0;
}

void ThreadedVBO::MarkAsGPUSkinningTarget()
{
    if (!m_Client.IsSerializing())
        return RealBuffer()->MarkAsGPUSkinningTarget();
    WriteCell(m_Client.GetCurrentStream(), kGfxCmd_VBOMarkAsGPUSkinningTarget, m_Cell);
}

// One dynamic stream marks the whole buffer lost. Only the modes are tested, so a stream without
// channels counts here, unlike in HasStreamWithMode.
void ThreadedVBO::MarkDynamicStreamsLost()
{
    for (uint8_t mode : m_StreamModes)
        if (mode == kStreamModeDynamic)
            m_VertexBufferLost = true;
}

// --- The dynamic buffer ---

bool ThreadedDynamicVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                                  void** outVB, void** outIB)
{
    if (!m_Client.IsSerializing())
    {
        // ReleaseChunk and DrawChunk follow this flag and not the client's current state, so they
        // reach the same buffer that lent the chunk.
        m_LentByReal = true;
        return m_Client.GetRealDevice()->GetDynamicVBO().GetChunk(channelMask, maxVertices, maxIndices, mode, outVB,
                                                                   outIB);
    }
    m_LentByReal = false;
    m_LendedChunk = true;
    m_LastRenderMode = mode;
    m_LastChunkShaderChannelMask = channelMask;
    // The mask keeps the six default channels; channels 0 and 2 give 12 + 4 = 16 bytes per vertex.
    m_LastChunkStride = GetDefaultVertexStride(channelMask & 0x3F);
    const size_t vertexBytes = size_t(maxVertices) * m_LastChunkStride;
    // The arrays grow but never shrink. Growing may move them, so pointers from an earlier chunk
    // must not be used after this call.
    if (m_Vertices.size() < vertexBytes)
        m_Vertices.resize(vertexBytes);
    if (m_Indices.size() < maxIndices)
        m_Indices.resize(maxIndices);
    *outVB = m_Vertices.data();
    // A chunk is indexed when indices were asked for and may be given; quads and strips ask for none.
    m_HasIndices = outIB != nullptr && maxIndices > 0;
    if (outIB)
        *outIB = m_Indices.data();
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    if (m_LentByReal)
    {
        m_Client.GetRealDevice()->GetDynamicVBO().ReleaseChunk(actualVertices, actualIndices);
        return;
    }
    m_LendedChunk = false;
    // An empty release also forgets the chunk before it, so DrawChunk does nothing instead of
    // repeating old geometry.
    if (actualVertices == 0 || (m_HasIndices && actualIndices == 0))
    {
        m_HasChunk = false;
        return;
    }
    m_HasChunk = true;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = m_HasIndices ? actualIndices : 0;
    CommandStreamBuffer& stream = m_Client.GetCurrentStream();
    WriteGfxCommand(stream, kGfxCmd_DynVBOReleaseChunk);
    WriteGfxValue(stream, GfxCmdDynamicChunk{m_LastChunkShaderChannelMask, m_LastChunkStride, actualVertices,
                                             m_LastChunkIndices, m_LastRenderMode});
    // Only the used part is sent: 100 vertices of 16 bytes are 1600 bytes, however many were
    // reserved. The index block follows only when the count in the command is above 0.
    WriteGfxStreamedData(stream, m_Vertices.data(), actualVertices * m_LastChunkStride);
    if (m_LastChunkIndices > 0)
        WriteGfxStreamedData(stream, m_Indices.data(), m_LastChunkIndices * 2);
    stream.WriteSubmitData();
}

void ThreadedDynamicVBO::DrawChunk(const ChannelBindings& channels)
{
    if (m_LentByReal)
    {
        m_Client.GetRealDevice()->GetDynamicVBO().DrawChunk(channels);
        return;
    }
    // The flag survives a draw, so one released chunk can be drawn several times. The command
    // names no chunk and relies on following its release in the stream.
    if (!m_HasChunk)
        return;
    m_Client.BeforeDrawCall(false);
    CommandStreamBuffer& stream = m_Client.GetCurrentStream();
    WriteGfxCommand(stream, kGfxCmd_DynVBODrawChunk);
    WriteGfxValue(stream, channels);
    stream.WriteSubmitData();
}
