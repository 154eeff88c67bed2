/*
 * Reads the batching and skinning commands from the stream and forwards them to the real device.
 * The two methods are switches over the command id: a case reads its payload in the order it was
 * written, calls the device and in many cases gives the read bytes back to the writer. A batch
 * spans several commands, begin, meshes or sprites, then end, and its state stays in the device
 * between them, so stream order is what ties them together. An id outside the switch returns false
 * with nothing read.
 */
#include "Runtime/GfxDevice/GfxDeviceWorker.h"

#include <cstring>

#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// The render thread's batching and skinning: the main thread records what goes into a batch or a skinning
// job, and the vertex transforms and writes happen here, on the real device's own batch state.

namespace
{
template<class T>
T* ReadPointer(CommandStreamBuffer& stream)
{
    // The stream carries the address as a plain integer, so the object it names must stay alive
    // until this command has run.
    return reinterpret_cast<T*>(ReadGfxValue<uintptr_t>(stream));
}

VBO* BufferInCell(VBO** cell)
{
    // The slot is looked up when the command runs, not when it was recorded, so a buffer stored
    // there by an earlier kGfxCmd_VBOCreate is found. No cell and an empty cell both give null.
    return cell ? *cell : nullptr;
}
} // namespace

bool GfxDeviceWorker::ExecuteBatchCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_BeginStaticBatching:
    {
        const GfxCmdBeginStaticBatching b = ReadGfxValue<GfxCmdBeginStaticBatching>(stream);
        device.BeginStaticBatching(b.channels, GfxPrimitiveType(b.topology));
        break;
    }
    case kGfxCmd_StaticBatchMesh:
    {
        // No index data follows the record in the stream; the indices are reached through the
        // record itself.
        const GfxCmdStaticBatchMesh m = ReadGfxValue<GfxCmdStaticBatchMesh>(stream);
        device.StaticBatchMesh(m.firstVertex, m.vertexCount, m.indices, m.firstIndexByte, m.indexCount);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_EndStaticBatching:
    {
        const GfxCmdEndStaticBatching e = ReadGfxValue<GfxCmdEndStaticBatching>(stream);
        // With no buffer the end is skipped, yet the payload has been read and its bytes are still
        // released.
        if (VBO* vbo = BufferInCell(e.cell))
            device.EndStaticBatching(*vbo, e.matrix, e.transformType, e.sourceChannels);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_BeginDynamicBatching:
    {
        const GfxCmdBeginDynamicBatching b = ReadGfxValue<GfxCmdBeginDynamicBatching>(stream);
        // A chunk the real buffer cannot lend leaves the batch closed: its meshes and its end do nothing.
        device.BeginDynamicBatching(b.channels, b.channelMask, b.maxVertices, b.maxIndices,
                                    GfxPrimitiveType(b.topology));
        break;
    }
    case kGfxCmd_DynamicBatchMesh:
    {
        const GfxCmdDynamicBatchMesh m = ReadGfxValue<GfxCmdDynamicBatchMesh>(stream);
        const BatchVertexData vertices{m.vertices.buffer, m.vertices.channels, m.vertices.streams,
                                       m.vertices.vertexCount};
        device.DynamicBatchMesh(m.matrix, vertices, m.firstVertex, m.vertexCount, m.indices, m.firstIndexByte,
                                m.indexCount);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_DynamicBatchSprite:
    {
        const GfxCmdDynamicBatchSprite s = ReadGfxValue<GfxCmdDynamicBatchSprite>(stream);
        const DynamicBatchSpriteSource source{s.matrix, s.vertices, s.indices, s.vertexCount, s.indexCount, s.color};
        // Each command holds one sprite, so the count is 1 and a run of sprites is a run of
        // commands.
        device.DynamicBatchSprites(&source, 1);
        // A run of sprites may be longer than the ring: each gives its bytes back.
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_EndDynamicBatching:
        device.EndDynamicBatching(ReadGfxValue<uint32_t>(stream));
        stream.ReadReleaseData();
        break;
    case kGfxCmd_AddBatchingStats:
    {
        const auto words = ReadGfxValue<GfxWords<3>>(stream);
        device.AddBatchingStats(words.v[0], words.v[1], words.v[2]);
        stream.ReadReleaseData();
        break;
    }
    default: return false;
    }
    return true;
}

bool GfxDeviceWorker::ExecuteSkinningCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_BeginSkinning: device.BeginSkinning(ReadGfxValue<int32_t>(stream)); break;
    case kGfxCmd_SkinMesh:
    {
        GfxCmdSkinMesh record = ReadGfxValue<GfxCmdSkinMesh>(stream);
        // The record is a local copy, so its stream bytes can go back to the writer before the
        // skinning work starts.
        stream.ReadReleaseData();
        SkinMeshInfo& info = *reinterpret_cast<SkinMeshInfo*>(record.info);
        // The device maps the destination's stream 0 and hands the job its memory; a destination that
        // cannot be mapped makes no job, and what the record holds is freed here.
        VBO* vbo = BufferInCell(record.cell);
        // Without a buffer the device is not called at all. Either failure leads to a single
        // ReleaseInfo, while after a successful SkinMesh the info is left to the device.
        if (vbo == nullptr || !device.SkinMesh(info, vbo))
            GetIGfxSkinning().ReleaseInfo(info);
        break;
    }
    case kGfxCmd_EndSkinning: device.EndSkinning(); break;
    case kGfxCmd_DeleteGPUSkinningInfo:
        device.DeleteGPUSkinningInfo(ReadPointer<GPUSkinningInfo>(stream));
        break;
    case kGfxCmd_SkinOnGPU:
    {
        // The values are read into locals one statement at a time, because C++ leaves the
        // evaluation order of call arguments open and the stream has a fixed order.
        GPUSkinningInfo* info = ReadPointer<GPUSkinningInfo>(stream);
        VBO* destination = BufferInCell(ReadPointer<VBO*>(stream));
        const bool last = ReadGfxFlag(stream);
        // A null info skips the destination, but the call below is still made so that the device
        // sees the last flag.
        if (info)
            info->SetDestVBO(destination);
        device.SkinOnGPU(info, last);
        break;
    }
    case kGfxCmd_UpdateSkinSourceData:
    {
        GPUSkinningInfo* info = ReadPointer<GPUSkinningInfo>(stream);
        // The vertices and influences come as addresses, not as stream data, so both arrays must
        // outlive the recording of this command.
        const void* vertices = ReadPointer<const void>(stream);
        const BoneInfluence* influences = ReadPointer<const BoneInfluence>(stream);
        const bool dirty = ReadGfxFlag(stream);
        device.UpdateSkinSourceData(info, vertices, influences, dirty);
        break;
    }
    case kGfxCmd_UpdateSkinBonePoses:
    {
        GPUSkinningInfo* info = ReadPointer<GPUSkinningInfo>(stream);
        const int32_t count = ReadGfxValue<int32_t>(stream);
        // A pose is 64 bytes, or 16 floats: 3 poses take 192 bytes. A zero or negative count has
        // no data behind it and reads nothing.
        const uint32_t bytes = count > 0 ? uint32_t(count) * 64u : 0u;
        const void* poses = bytes ? stream.GetReadDataPointer(bytes, kGfxStreamAlignment) : nullptr;
        // The poses are used in place in the stream's memory, so the release has to wait until the
        // device call returns. If there is no data the count is passed as 0 to match the null
        // pointer.
        device.UpdateSkinBonePoses(info, poses ? count : 0, static_cast<const float*>(poses));
        stream.ReadReleaseData();
        break;
    }
    default: return false;
    }
    return true;
}
