/*
 * Turns surface, compute, program, texture, buffer and draw commands into calls on the real device
 * and hands results back to the client. Each method serves one group of ids and returns false for
 * an id outside it. Created objects are stored in records or cells whose addresses later commands
 * carry, so a create has to run before its uses. Payloads are read even when their target is
 * missing, since the next command id follows directly behind them. Compute and draw commands share
 * m_ScratchData, so its contents last until the next command that resizes it. Commands the client
 * waits on end with SignalReply.
 */
#include "Runtime/GfxDevice/GfxDeviceWorker.h"

#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramFogVariants.h"
#include "Runtime/Shaders/TexEnv.h"

// The render thread's commands that carry records by address or runs of data: surfaces, compute, programs,
// textures and vertex buffers.

namespace
{
RenderSurfaceHandle RealSurface(const ClientRenderSurface* record)
{
    // Null stands both for no record and for a record whose surface has not been made; the callers
    // decide what that means.
    return record ? record->real : nullptr;
}
} // namespace

// The handled cases share the release at the end of the method, so they leave the switch with
// break and not with return.
bool GfxDeviceWorker::ExecuteSurfaceCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_CreateRenderColorSurface:
    {
        // The record's address comes before the description. The client is not signalled here:
        // later commands find the surface through the record, which must therefore outlive them.
        auto* record = ReadGfxMutablePointer<ClientRenderSurface>(stream);
        const GfxCmdCreateColorSurface c = ReadGfxValue<GfxCmdCreateColorSurface>(stream);
        record->real = device.CreateRenderColorSurface(TextureID(uint32_t(c.texture)), c.width, c.height, c.samples, 0,
                                                       TextureDimension(c.dimension), RenderTextureFormat(c.format),
                                                       c.createFlags);
        break;
    }
    case kGfxCmd_CreateRenderDepthSurface:
    {
        auto* record = ReadGfxMutablePointer<ClientRenderSurface>(stream);
        const GfxCmdCreateDepthSurface c = ReadGfxValue<GfxCmdCreateDepthSurface>(stream);
        record->real = device.CreateRenderDepthSurface(TextureID(uint32_t(c.texture)), c.width, c.height, c.samples,
                                                       TextureDimension(c.dimension), DepthBufferFormat(c.depthFormat),
                                                       c.createFlags);
        break;
    }
    case kGfxCmd_DestroyRenderSurface:
    {
        auto* record = ReadGfxMutablePointer<ClientRenderSurface>(stream);
        // Leaving the switch here still reaches the shared release below.
        if (record == nullptr)
            break;
        RenderSurfaceHandle real = record->real;
        device.DestroyRenderSurface(real);
        // The record is freed on this thread, after the device's surface. Commands queued earlier
        // with its address have run by now, and no later command may carry it.
        delete record;
        break;
    }
    case kGfxCmd_DiscardContents:
    {
        RenderSurfaceHandle real = RealSurface(ReadGfxPointer<ClientRenderSurface>(stream));
        device.DiscardContents(real);
        break;
    }
    case kGfxCmd_SetRenderTargets:
    case kGfxCmd_SetRenderTargetsWithFlags:
    {
        const GfxCmdSetRenderTargets t = ReadGfxValue<GfxCmdSetRenderTargets>(stream);
        // The flags word follows the record for the second id alone. Reading it for the plain id
        // would swallow the start of the next command.
        const uint32_t flags = id == kGfxCmd_SetRenderTargetsWithFlags ? ReadGfxValue<uint32_t>(stream) : 0;
        // A surface not made yet (or none) is the back buffer's.
        RenderSurfaceHandle colors[4] = {};
        // Keeps the count within the four color slots: -1 becomes 0 and 6 becomes 4. With 0 the
        // loop is skipped and only depth is resolved.
        const int count = t.count < 0 ? 0 : t.count > 4 ? 4 : t.count;
        for (int i = 0; i < count; ++i)
        {
            colors[i] = RealSurface(static_cast<const ClientRenderSurface*>(t.color[i]));
            if (colors[i] == nullptr)
                colors[i] = device.GetBackBufferColorSurface();
        }
        // Depth falls back to the back buffer by the same rule as the colors, independently of
        // them.
        RenderSurfaceHandle depth = RealSurface(static_cast<const ClientRenderSurface*>(t.depth));
        if (depth == nullptr)
            depth = device.GetBackBufferDepthSurface();
        if (id == kGfxCmd_SetRenderTargetsWithFlags)
            device.SetRenderTargetsWithFlags(count, colors, depth, t.mipLevel, t.face, flags);
        else
            device.SetRenderTargets(count, colors, depth, t.mipLevel, t.face);
        break;
    }
    case kGfxCmd_ResolveColorSurface:
    {
        // Two separate reads keep the order source, then destination. Nested in the call's
        // arguments, they could be evaluated the other way round.
        RenderSurfaceHandle source = RealSurface(ReadGfxPointer<ClientRenderSurface>(stream));
        RenderSurfaceHandle destination = RealSurface(ReadGfxPointer<ClientRenderSurface>(stream));
        device.ResolveColorSurface(source, destination);
        break;
    }
    case kGfxCmd_ResolveDepthIntoTexture:
    {
        RenderSurfaceHandle color = RealSurface(ReadGfxPointer<ClientRenderSurface>(stream));
        RenderSurfaceHandle depth = RealSurface(ReadGfxPointer<ClientRenderSurface>(stream));
        device.ResolveDepthIntoTexture(color, depth);
        break;
    }
    case kGfxCmd_SetSurfaceFlags:
    {
        RenderSurfaceHandle surface = RealSurface(ReadGfxPointer<ClientRenderSurface>(stream));
        const auto words = ReadGfxValue<GfxWords<2>>(stream);
        device.SetSurfaceFlags(surface, uint32_t(words.v[0]), uint32_t(words.v[1]));
        break;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        const GfxCmdGrabIntoRenderTexture g = ReadGfxValue<GfxCmdGrabIntoRenderTexture>(stream);
        // Unlike the render target case, a missing surface is passed on as null with no back
        // buffer in its place.
        device.GrabIntoRenderTexture(RealSurface(static_cast<const ClientRenderSurface*>(g.color)),
                                     RealSurface(static_cast<const ClientRenderSurface*>(g.depth)), g.x, g.y, g.width,
                                     g.height);
        break;
    }
    default: return false;
    }
    // Comes after the device calls, and also covers a destroy that named no record.
    stream.ReadReleaseData();
    return true;
}

namespace
{
// The tables of UpdateComputeResources, read from the stream; a list longer than a table is refused.
void UpdateComputeResources(GfxDevice& device, CommandStreamBuffer& stream)
{
    // These arrays have a fixed size, while the counts come from the stream. That is why entries
    // past the end are dropped and the call is refused as a whole.
    TextureID textures[kGfxMaxComputeEntries];
    int textureBinds[kGfxMaxComputeEntries] = {};
    unsigned samplers[kGfxMaxComputeEntries] = {};
    ComputeBufferID inputs[kGfxMaxComputeEntries];
    int inputBinds[kGfxMaxComputeEntries] = {};
    ComputeBufferID outputs[kGfxMaxComputeEntries];
    int outputBinds[kGfxMaxComputeEntries] = {};
    uint32_t outputFlags[kGfxMaxComputeEntries] = {};
    bool refused = false;
    // Each list's entries are read in full; only the first entries of the table are kept.
    auto readList = [&](int words, auto&& keep) {
        const uint32_t count = uint32_t(ReadGfxValue<int32_t>(stream));
        for (uint32_t i = 0; i < count; ++i)
        {
            // An entry has one to three words; those a list does not use stay 0.
            int32_t entry[3] = {};
            for (int w = 0; w < words; ++w)
                entry[w] = ReadGfxValue<int32_t>(stream);
            if (i < kGfxMaxComputeEntries)
                keep(i, entry);
        }
        // One list that is too long marks the whole call as refused, and later lists cannot clear
        // the mark. With a table of N, a list of N + 1 is read to its end, loses its last entry
        // here and is then refused.
        refused |= count > kGfxMaxComputeEntries;
        return count;
    };
    // The lists follow each other in the stream as textures, samplers, inputs and outputs, so
    // these four calls must stay in this order.
    const uint32_t textureCount = readList(2, [&](uint32_t i, const int32_t* e) {
        textures[i] = TextureID(uint32_t(e[0]));
        textureBinds[i] = e[1];
    });
    const uint32_t samplerCount = readList(1, [&](uint32_t i, const int32_t* e) { samplers[i] = unsigned(e[0]); });
    const uint32_t inputCount = readList(2, [&](uint32_t i, const int32_t* e) {
        inputs[i] = ComputeBufferID{uint32_t(e[0])};
        inputBinds[i] = e[1];
    });
    const uint32_t outputCount = readList(3, [&](uint32_t i, const int32_t* e) {
        outputs[i] = ComputeBufferID{uint32_t(e[0])};
        outputBinds[i] = e[1];
        outputFlags[i] = uint32_t(e[2]);
    });
    // The check comes after the last list, when the stream already stands at the next command. The
    // counts handed to the device are the full ones, which is correct only if no list was cut
    // short.
    if (refused)
        LogErrorFormatAt(0, "Compute resources not bound: more than %u entries in a list", kGfxMaxComputeEntries);
    else
        device.UpdateComputeResources(textureCount, textures, textureBinds, samplerCount, samplers, inputBinds,
                                      outputCount, outputs, outputBinds, outputFlags);
    (void)inputs, (void)inputCount;
}
} // namespace

bool GfxDeviceWorker::ExecuteComputeCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_SetComputeBufferData:
    {
        const ComputeBufferID buffer{uint32_t(ReadGfxValue<int32_t>(stream))};
        const uint32_t size = uint32_t(ReadGfxValue<int32_t>(stream));
        // The run may arrive in pieces, so it is gathered in scratch memory to give the device one
        // continuous block. The pointer holds until the next resize.
        m_ScratchData.resize(size);
        stream.ReadStreamingData(m_ScratchData.data(), size, kGfxStreamAlignment, kGfxStreamChunkSize);
        device.SetComputeBufferData(buffer, m_ScratchData.data(), size);
        break;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        const ComputeBufferID buffer{uint32_t(ReadGfxValue<int32_t>(stream))};
        const uint32_t size = uint32_t(ReadGfxValue<int32_t>(stream));
        // This is the waiting client's own memory, written directly by the device call. The reply
        // comes after that call, so the client must keep the memory alive until then.
        void* destination = ReadGfxMutablePointer<void>(stream);
        device.GetComputeBufferData(buffer, destination, size);
        SignalReply();
        break;
    }
    case kGfxCmd_UpdateComputeConstantBuffers:
    {
        // Every entry is read, whatever the count, so the stream stays in step; a count past the table is
        // refused rather than written past it.
        const uint32_t count = uint32_t(ReadGfxValue<int32_t>(stream));
        const uint32_t dirtyMask = uint32_t(ReadGfxValue<int32_t>(stream));
        ComputeConstantBufferHandle handles[kGfxMaxComputeEntries] = {};
        uint32_t sizes[kGfxMaxComputeEntries] = {}, offsets[kGfxMaxComputeEntries] = {};
        int bindPoints[kGfxMaxComputeEntries] = {};
        // The loop also ends once the worker has stopped, since there is then nothing more to keep
        // in step.
        for (uint32_t i = 0; i < count && !IsStopped(); ++i)
        {
            const auto* cell = ReadGfxPointer<ComputeConstantBufferHandle>(stream);
            const auto words = ReadGfxValue<GfxWords<3>>(stream);
            // The check comes after both reads, so an entry past the table still moves the stream
            // forward.
            if (i >= kGfxMaxComputeEntries)
                continue;
            // The handle is fetched from its cell as the command runs, so it is the value current
            // at that point of the queue. A missing cell gives a null handle and keeps its place
            // in the table.
            handles[i] = cell ? *cell : nullptr;
            sizes[i] = uint32_t(words.v[0]);
            offsets[i] = uint32_t(words.v[1]);
            bindPoints[i] = words.v[2];
        }
        const uint32_t dataSize = uint32_t(ReadGfxValue<int32_t>(stream));
        m_ScratchData.resize(dataSize);
        // One data block for all the buffers follows the entries. It is read before the count is
        // judged, so a refused call also leaves the stream at the next command.
        stream.ReadStreamingData(m_ScratchData.data(), dataSize, kGfxStreamAlignment, kGfxStreamChunkSize);
        if (count > kGfxMaxComputeEntries)
            LogErrorFormatAt(0, "Compute constant buffers not updated: %u buffers, at most %u a call", count,
                             kGfxMaxComputeEntries);
        else
            device.UpdateComputeConstantBuffers(count, handles, dirtyMask, dataSize, m_ScratchData.data(), sizes,
                                                offsets, bindPoints);
        break;
    }
    case kGfxCmd_UpdateComputeResources: UpdateComputeResources(device, stream); break;
    case kGfxCmd_DispatchComputeProgram:
    {
        const auto* cell = ReadGfxPointer<ComputeProgramHandle>(stream);
        const auto words = ReadGfxValue<GfxWords<3>>(stream);
        // The group counts have been read by now, so a missing program skips the dispatch without
        // disturbing the stream.
        if (cell)
            device.DispatchComputeProgram(*cell, unsigned(words.v[0]), unsigned(words.v[1]), unsigned(words.v[2]));
        break;
    }
    default: return false;
    }
    return true;
}

bool GfxDeviceWorker::ExecuteProgramCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    // Stays null for a device that is not threadable. The cases that need this interface still
    // read their whole payload and then skip the call.
    auto* threadable = device.IsThreadable() ? static_cast<GfxThreadableDevice*>(&device) : nullptr;
    switch (id)
    {
    case kGfxCmd_CreateGpuProgram:
    {
        const GfxCmdCreateGpuProgram c = ReadGfxValue<GfxCmdCreateGpuProgram>(stream);
        // The source and output are reached by address in the client's memory, which stays valid
        // because the client waits for the reply.
        GpuProgram* program = device.CreateGpuProgram(*c.source, *c.output);
        // Keeps the writes that built the program ahead of the store of its pointer, so a thread
        // that sees the pointer does not see a half-built program.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        *c.result = program;
        SignalReply();
        break;
    }
    case kGfxCmd_CreateShaderParameters:
    {
        const GfxCmdCreateShaderParameters c = ReadGfxValue<GfxCmdCreateShaderParameters>(stream);
        if (threadable)
            threadable->CreateShaderParameters(c.program, FogMode(c.fogMode));
        // Signalled even when the device took no call, because the client would otherwise stay
        // blocked in WaitForReply.
        SignalReply();
        break;
    }
    case kGfxCmd_DestroySubProgram:
        device.DestroySubProgram(ReadGfxMutablePointer<GpuProgramFogVariants>(stream));
        // After this reply the client can rely on the device call having returned.
        SignalReply();
        break;
    case kGfxCmd_SetShadersMainThread:
    {
        // Copied out first: reading the values may give the block's bytes back to the writer.
        const GfxCmdSetShaders table = ReadGfxValue<GfxCmdSetShaders>(stream);
        GpuProgram* programs[kShaderTypeCount];
        const GpuProgramParameters* params[kShaderTypeCount];
        const uint8_t* buffers[kShaderTypeCount] = {};
        for (int slot = 0; slot < kShaderTypeCount; ++slot)
        {
            programs[slot] = table.programs[slot];
            params[slot] = table.params[slot];
            // Value bytes follow the table in slot order, and only for slots with a size above 0.
            // With sizes 64 and 0 in the first two slots, slot 0 gets 64 bytes and slot 1 reads
            // nothing and keeps a null buffer.
            if (table.valueSizes[slot] > 0)
                buffers[slot] = ReadGfxBytes(stream, uint32_t(table.valueSizes[slot]));
        }
        if (threadable)
            threadable->SetShadersThreadable(0, programs, params, buffers);
        break;
    }
    case kGfxCmd_CreateTextureCombiners:
    {
        auto* record = ReadGfxMutablePointer<GfxClientCombiners>(stream);
        // The stages are read from the client's record by address. The resulting handle is kept in
        // the same record for the set and delete commands.
        record->real = device.CreateTextureCombiners(record->count, record->stages, nullptr,
                                                     record->hasVertexColorOrLighting != 0,
                                                     record->usesAddSpecular != 0);
        break;
    }
    case kGfxCmd_DeleteTextureCombiners:
    {
        auto* record = ReadGfxMutablePointer<GfxClientCombiners>(stream);
        if (record == nullptr)
            break;
        device.DeleteTextureCombiners(record->real);
        // The command hands over the record together with its stage array. The array goes first
        // because its pointer is stored in the record.
        delete[] record->stages;
        delete record;
        break;
    }
    case kGfxCmd_SetTextureCombiners:
    {
        const auto* record = ReadGfxPointer<GfxClientCombiners>(stream);
        const int count = ReadGfxValue<int32_t>(stream);
        // Both tables below hold 8 stages. Nothing behind the count has been read at this point,
        // so the stream cannot be moved to the next command; returning false reports the command
        // as one that could not be run.
        if (count < 0 || count > 8)
        {
            LogErrorFormatAt(0, "Texture combiners of %d stages cannot be read", count);
            return false;
        }
        TexEnvData data[8];
        float colors[8][4];
        // All stages come first and all colors after them, so the two loops cannot be merged. For
        // a count of 2 the stream holds stage 0, stage 1, color 0, color 1.
        for (int i = 0; i < count; ++i)
            data[i] = ReadGfxValue<TexEnvData>(stream);
        for (int i = 0; i < count; ++i)
        {
            const GfxVectorBlock color = ReadGfxValue<GfxVectorBlock>(stream);
            // 16 bytes are the four floats of one color.
            std::memcpy(colors[i], color.v, 16);
        }
        // A combiner the device refused has no handle: its stages are read and nothing is bound.
        if (threadable && record && record->real)
            threadable->SetTextureCombinersThreadable(record->real, data, colors);
        break;
    }
    default: return false;
    }
    return true;
}

bool GfxDeviceWorker::ExecuteTextureCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_UploadTexture2D:
    {
        const GfxCmdUploadTexture2D u = ReadGfxValue<GfxCmdUploadTexture2D>(stream);
        // The bytes may lie in the stream's own buffer, so the pointer is good only until the
        // release below, and the device must be done with it before then.
        const uint8_t* data = ReadBulkData(stream, uint32_t(u.dataSize));
        device.UploadTexture2D(TextureID(uint32_t(u.texture)), TextureDimension(u.dimension), data, u.dataSize,
                               u.width, u.height, TextureFormat(u.format), u.mipCount, u.uploadFlags,
                               u.skipMipLevels, u.usageMode, u.colorSpace);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_UploadTextureSubData2D:
    {
        const GfxCmdUploadTextureSubData2D u = ReadGfxValue<GfxCmdUploadTextureSubData2D>(stream);
        const uint8_t* data = ReadBulkData(stream, uint32_t(u.dataSize));
        device.UploadTextureSubData2D(TextureID(uint32_t(u.texture)), data, u.dataSize, u.mipLevel, u.x, u.y,
                                      u.width, u.height, TextureFormat(u.format), u.colorSpace);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_UploadTextureCube:
    {
        const GfxCmdUploadTextureCube u = ReadGfxValue<GfxCmdUploadTextureCube>(stream);
        // A size of 0 means no run follows. The device is still called, with null data, so the
        // texture command itself is not lost.
        const uint8_t* data = u.dataSize > 0 ? ReadBulkData(stream, uint32_t(u.dataSize)) : nullptr;
        device.UploadTextureCube(TextureID(uint32_t(u.texture)), data, u.dataSize, u.faceDataSize, u.size,
                                 TextureFormat(u.format), u.mipCount, u.uploadFlags, u.colorSpace);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_UploadTexture3D:
    {
        const GfxCmdUploadTexture3D u = ReadGfxValue<GfxCmdUploadTexture3D>(stream);
        const uint8_t* data = u.dataSize > 0 ? ReadBulkData(stream, uint32_t(u.dataSize)) : nullptr;
        device.UploadTexture3D(TextureID(uint32_t(u.texture)), data, u.dataSize, u.width, u.height, u.depth,
                               TextureFormat(u.format), u.mipCount, u.uploadFlags);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_UploadTextureData:
    {
        const GfxCmdUploadTextureData u = ReadGfxValue<GfxCmdUploadTextureData>(stream);
        // Follows the same rule as the cube and 3D uploads: no run is read for a size of 0 and the
        // call is made with null data.
        const uint8_t* data = u.dataSize > 0 ? ReadBulkData(stream, uint32_t(u.dataSize)) : nullptr;
        device.UploadTextureData(u.a, u.b, u.c, u.d, data, u.dataSize, u.e);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_GetTextureSizeAlignment:
    {
        const GfxCmdTextureSizeAlignment q = ReadGfxValue<GfxCmdTextureSizeAlignment>(stream);
        const std::pair<int, int> alignment =
            device.GetTextureSizeAlignment(q.args[0], q.args[1], q.args[2], q.args[3], q.args[4], q.args[5]);
        // The answer goes straight into the waiting caller's two ints, width of the write
        // included, and a caller may leave the pointer null. The reply is sent either way, after
        // the values are stored.
        if (q.result)
        {
            q.result[0] = alignment.first;
            q.result[1] = alignment.second;
        }
        SignalReply();
        break;
    }
    case kGfxCmd_ReadbackImage:
    {
        const GfxCmdReadbackImage r = ReadGfxValue<GfxCmdReadbackImage>(stream);
        // The device writes into the client's image by address. Both the image and the result flag
        // have to be finished before the reply wakes the client.
        const bool done = device.ReadbackImage(*r.image, r.left, r.bottom, r.width, r.height, r.destX, r.destY);
        if (r.result)
            *r.result = done;
        SignalReply();
        break;
    }
    default: return false;
    }
    return true;
}

bool GfxDeviceWorker::ExecuteBufferCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    // The cell exists before the buffer does: the client passes its address along in later
    // commands, and this store fills it on the render thread.
    case kGfxCmd_VBOCreate:
        *ReadGfxMutablePointer<VBO*>(stream) = device.CreateVBO();
        break;
    case kGfxCmd_VBODelete:
    {
        VBO** cell = ReadGfxMutablePointer<VBO*>(stream);
        if (cell == nullptr)
            break;
        device.DeleteVBO(*cell);
        // The cell is freed along with the buffer, so it must have come from new and no later
        // command may carry its address.
        delete cell;
        break;
    }
    case kGfxCmd_VBOUpdateVertexData:
    {
        VBO** cell = ReadGfxMutablePointer<VBO*>(stream);
        VertexBufferData data = ReadGfxValue<VertexBufferData>(stream);
        // The pointer that came with the record serves only to tell whether vertex bytes follow.
        // It is replaced by the address at which this thread reads them.
        if (data.buffer)
            data.buffer = const_cast<uint8_t*>(ReadBulkData(stream, data.bufferSize));
        // Checked after the run is read, so an empty cell drops the update but not the stream's
        // position.
        if (cell && *cell)
            (*cell)->UpdateVertexData(data);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_VBOUpdateIndexData:
    {
        const GfxCmdVBOUpdateIndexData u = ReadGfxValue<GfxCmdVBOUpdateIndexData>(stream);
        const uint32_t count = u.count > 0 ? uint32_t(u.count) : 0;
        IndexBufferData data;
        // Indices are 16 bits wide, so 300 of them take 600 bytes. A negative count was turned
        // into 0 above and reads an empty run.
        data.indices = reinterpret_cast<const uint16_t*>(ReadBulkData(stream, count * 2));
        data.count = count;
        data.reserved = u.reserved;
        if (u.cell && *u.cell)
            (*u.cell)->UpdateIndexData(data);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_VBORecreate:
        // The address is read in the if's initializer, before the test, so the stream moves on
        // even when the cell turns out to be empty.
        if (VBO** cell = ReadGfxMutablePointer<VBO*>(stream); cell && *cell)
            (*cell)->Recreate();
        break;
    case kGfxCmd_VBOUnmapVertexStream:
    {
        // Gives back what has been read so far before the vertex run is streamed. The record is
        // read after this point and copied into a local.
        stream.ReadReleaseData();
        const GfxCmdVBOStream u = ReadGfxValue<GfxCmdVBOStream>(stream);
        // In this command the record's value is the byte size of the run. The stream mode command
        // uses the same field for the mode.
        const uint32_t size = u.value > 0 ? uint32_t(u.value) : 0;
        VBO* vbo = u.cell ? *u.cell : nullptr;
        // The cast makes a negative index very large, so one comparison covers both ends of the
        // range. Any index outside it maps stream 0.
        const unsigned index = unsigned(u.stream) < kMaxVertexStreams ? unsigned(u.stream) : 0;
        VertexStreamData mapped;
        // The order of the tests matters: mapping is tried only with a buffer present and the
        // device in a valid state.
        const bool ok = vbo && device.IsValidState() && vbo->MapVertexStream(mapped, index);
        // Logs a failed map alone; a missing buffer or an invalid device state passes silently.
        if (vbo && device.IsValidState() && !ok)
            LogErrorAt(0, "Failed to map vertex stream!");
        // Whatever happens to the data, it is read: the stream stays in step.
        stream.ReadStreamingData(ok ? mapped.buffer : nullptr, size, kGfxStreamAlignment, kGfxStreamChunkSize);
        // Unmapping is paired with a successful map and comes after the data has been written into
        // the mapped memory.
        if (ok && mapped.buffer)
            vbo->UnmapVertexStream(index);
        break;
    }
    case kGfxCmd_VBOSetVertexStreamMode:
    {
        const GfxCmdVBOStream u = ReadGfxValue<GfxCmdVBOStream>(stream);
        // An index out of range drops the command here, where the unmap command falls back to
        // stream 0.
        if (u.cell && *u.cell && unsigned(u.stream) < kMaxVertexStreams)
            (*u.cell)->SetVertexStreamMode(unsigned(u.stream), VBO::StreamMode(u.value));
        break;
    }
    case kGfxCmd_VBOSetIndicesDynamic:
    {
        const GfxCmdVBOStream u = ReadGfxValue<GfxCmdVBOStream>(stream);
        // The record's stream field is used as a yes or no flag in this command, not as an index.
        if (u.cell && *u.cell)
            (*u.cell)->SetIndicesDynamic(u.stream != 0);
        break;
    }
    case kGfxCmd_VBOMarkAsGPUSkinningTarget:
        if (VBO** cell = ReadGfxMutablePointer<VBO*>(stream); cell && *cell)
            (*cell)->MarkAsGPUSkinningTarget();
        break;
    default: return false;
    }
    return true;
}

bool GfxDeviceWorker::ExecuteDrawCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_VBODrawVBO:
    {
        const GfxCmdVBODraw d = ReadGfxValue<GfxCmdVBODraw>(stream);
        // The cell is resolved at draw time, so the draw uses the buffer as the earlier create,
        // update and recreate commands left it.
        if (d.cell && *d.cell)
            (*d.cell)->DrawVBO(d.channels, d.firstIndexByte, d.indexCount, GfxPrimitiveType(d.topology),
                               d.firstVertex, d.vertexCount);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_VBODrawCustomIndexed:
    {
        const GfxCmdVBODrawCustomIndexed d = ReadGfxValue<GfxCmdVBODrawCustomIndexed>(stream);
        // Two bytes for each 16-bit index: 36 indices need 72 bytes. They are copied out of the
        // stream so that the draw gets one continuous array, and they are read whether or not
        // there is a buffer to draw.
        m_ScratchData.resize(size_t(d.indexCount) * 2);
        stream.ReadStreamingData(m_ScratchData.data(), d.indexCount * 2, kGfxStreamAlignment, kGfxStreamChunkSize);
        if (d.cell && *d.cell)
            (*d.cell)->DrawCustomIndexed(d.channels, reinterpret_cast<const uint16_t*>(m_ScratchData.data()),
                                         d.indexCount, GfxPrimitiveType(d.topology), d.rangeBegin, d.rangeEnd,
                                         d.drawVertexCount);
        break;
    }
    case kGfxCmd_DynVBOReleaseChunk:
    {
        const GfxCmdDynamicChunk c = ReadGfxValue<GfxCmdDynamicChunk>(stream);
        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        // Index memory is requested only when there are indices; otherwise the device gets null
        // for that output.
        const bool ok = vbo.GetChunk(c.channelMask, c.vertexCount, c.indexCount, DynamicVBO::RenderMode(c.renderMode),
                                     &vertices, c.indexCount > 0 ? &indices : nullptr);
        // After a failure neither pointer may be used. Null makes the reads below consume the data
        // without storing it.
        if (!ok)
            vertices = indices = nullptr;
        // The vertices go from the stream straight into the chunk, with no scratch copy. For 4
        // vertices with a stride of 24 and 6 indices, 96 bytes are read here and 12 below.
        stream.ReadStreamingData(vertices, c.vertexCount * c.stride, kGfxStreamAlignment, kGfxStreamChunkSize);
        if (c.indexCount > 0)
            stream.ReadStreamingData(indices, c.indexCount * 2, kGfxStreamAlignment, kGfxStreamChunkSize);
        // Only a chunk that was obtained is released, and only after both runs are in it.
        if (ok)
            vbo.ReleaseChunk(c.vertexCount, c.indexCount);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_DynVBODrawChunk:
    {
        const ChannelBindings channels = ReadGfxValue<ChannelBindings>(stream);
        // The draw names no chunk, it takes just the channels. It works on the state the release
        // command left in the device's dynamic buffer, so it has to follow that command in the
        // stream.
        device.GetDynamicVBO().DrawChunk(channels);
        stream.ReadReleaseData();
        break;
    }
    default: return false;
    }
    return true;
}
