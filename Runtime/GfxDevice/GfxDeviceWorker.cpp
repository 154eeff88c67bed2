#include "Runtime/GfxDevice/GfxDeviceWorker.h"

#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramFogVariants.h"

namespace
{
std::atomic<int> gLastCommandId{0};

template<class T>
const T* ReadGfxPointer(CommandStreamBuffer& stream)
{
    return reinterpret_cast<const T*>(ReadGfxValue<uintptr_t>(stream));
}
template<class T>
T* ReadGfxMutablePointer(CommandStreamBuffer& stream)
{
    return reinterpret_cast<T*>(ReadGfxValue<uintptr_t>(stream));
}
} // namespace

void GfxStreamContext::Reset()
{
    notRecordable = false;
    shadersSet = false;
    std::memset(activeTypes, 0, sizeof(activeTypes));
    fogOffset = -1;
    if (stream.GetMode() == CommandStreamBuffer::kModeGrowable)
        stream.ResetGrowable();
    patches.Clear();
}

ThreadedDisplayList::ThreadedDisplayList(const void* data, uint32_t size)
{
    m_Recorded.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

ThreadedDisplayList::ThreadedDisplayList(const void* data, uint32_t size, const GfxStreamContext& context)
    : ThreadedDisplayList(data, size)
{
    const GfxPatchInfo& patches = context.patches;
    m_Recorded.patches.floatPatches.assign(patches.floatPatches.begin(), patches.floatPatches.end());
    m_Recorded.patches.vectorPatches.assign(patches.vectorPatches.begin(), patches.vectorPatches.end());
    m_Recorded.patches.arrayPatches.assign(patches.arrayPatches.begin(), patches.arrayPatches.end());
    m_Recorded.patches.bufferPatches.assign(patches.bufferPatches.begin(), patches.bufferPatches.end());
    m_Recorded.patches.texturePatches.assign(patches.texturePatches.begin(), patches.texturePatches.end());
    m_ShadersSet = context.shadersSet;
    std::memcpy(m_ActiveTypes, context.activeTypes, sizeof(m_ActiveTypes));
    m_FogOffset = context.fogOffset;
    if (m_FogOffset < 0 || uint32_t(m_FogOffset) + sizeof(GfxFogParams) > size)
        return;
    // The fog block is read back by the client after each play: it keeps a copy with its own patches.
    const uint32_t begin = uint32_t(m_FogOffset);
    const uint32_t end = begin + uint32_t(sizeof(GfxFogParams));
    m_Extra.bytes.assign(GetData() + begin, GetData() + end);
    auto rebase = [&](const DynamicArray<GfxPatch>& from, DynamicArray<GfxPatch>& to) {
        for (GfxPatch patch : from)
            if (patch.patchOffset >= begin && patch.patchOffset < end)
            {
                patch.patchOffset -= begin;
                to.push_back(patch);
            }
    };
    rebase(patches.floatPatches, m_Extra.patches.floatPatches);
    rebase(patches.vectorPatches, m_Extra.patches.vectorPatches);
    rebase(patches.arrayPatches, m_Extra.patches.arrayPatches);
    rebase(patches.bufferPatches, m_Extra.patches.bufferPatches);
    m_FogOffset = 0;
}

namespace
{
// The current values of patched properties are looked up by id: a stored address into a sheet would not
// survive the sheet growing between plays.
const float* PatchFloat(const GfxPatch& patch)
{
    return Prismol::PropertySheet::FindFloat(nullptr, patch.nameIndex, nullptr);
}
const float* PatchVector(const GfxPatch& patch)
{
    return &Prismol::PropertySheet::FindVector(nullptr, patch.nameIndex, nullptr)->x;
}
// A matrix missing or shorter than 16 values is the identity.
const float* PatchMatrix(const GfxPatch& patch)
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int count = 0;
    PropertySource source = kPropertySourceDefault;
    const float* values = Prismol::PropertySheet::FindMatrix(nullptr, patch.nameIndex, 16, &count, &source);
    return values && count >= 16 && source != kPropertySourceDefault ? values : kIdentity;
}
const uint32_t* PatchBuffer(const GfxPatch& patch)
{
    return Prismol::PropertySheet::FindBuffer(nullptr, patch.nameIndex, nullptr);
}
void PatchTexture(const GfxTexturePatch& patch, TexEnvData& data)
{
    TexEnv* env = Prismol::PropertySheet::FindTexEnv(nullptr, patch.nameIndex, patch.dim, nullptr);
    std::memset(&data, 0, sizeof(data));
    if (env)
        env->PrepareData(patch.nameIndex, patch.matrixName, nullptr, data);
}
// Matrices sit behind their value count in the packed values.
constexpr uint32_t kMatrixValuesOffset = 4;

bool Fits(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t size)
{
    return uint64_t(offset) + size <= bytes.size();
}
} // namespace

void ThreadedDisplayList::Refresh(GfxPatchedData& data)
{
    std::vector<uint8_t>& bytes = data.bytes;
    const GfxPatchInfo& p = data.patches;
    for (const GfxPatch& patch : p.floatPatches)
        if (Fits(bytes, patch.patchOffset, 4))
            std::memcpy(&bytes[patch.patchOffset], PatchFloat(patch), 4);
    for (const GfxPatch& patch : p.vectorPatches)
        if (Fits(bytes, patch.patchOffset, 16))
            std::memcpy(&bytes[patch.patchOffset], PatchVector(patch), 16);
    for (const GfxPatch& patch : p.arrayPatches)
        if (Fits(bytes, patch.patchOffset + kMatrixValuesOffset, 64))
            std::memcpy(&bytes[patch.patchOffset + kMatrixValuesOffset], PatchMatrix(patch), 64);
    for (const GfxTexturePatch& patch : p.texturePatches)
    {
        TexEnvData env;
        PatchTexture(patch, env);
        if ((patch.patchFlags & 1) && Fits(bytes, patch.patchOffset, 16))
            std::memcpy(&bytes[patch.patchOffset], &env, 16);
        if ((patch.patchFlags & 2) && Fits(bytes, patch.patchOffset + 16, 64))
            std::memcpy(&bytes[patch.patchOffset + 16], env.matrix, 64);
    }
    for (const GfxPatch& patch : p.bufferPatches)
        if (Fits(bytes, patch.patchOffset, 4))
            std::memcpy(&bytes[patch.patchOffset], PatchBuffer(patch), 4);
}

void ThreadedDisplayList::WritePatchValues(CommandStreamBuffer& stream) const
{
    const GfxPatchInfo& p = m_Recorded.patches;
    for (const GfxPatch& patch : p.floatPatches)
        WriteGfxValue(stream, *PatchFloat(patch));
    for (const GfxPatch& patch : p.vectorPatches)
        WriteGfxValue(stream, *reinterpret_cast<const GfxVectorBlock*>(PatchVector(patch)));
    for (const GfxPatch& patch : p.arrayPatches)
        WriteGfxValue(stream, *reinterpret_cast<const GfxMatrixBlock*>(PatchMatrix(patch)));
    for (const GfxTexturePatch& patch : p.texturePatches)
    {
        TexEnvData env;
        PatchTexture(patch, env);
        if (patch.patchFlags & 1)
            WriteGfxValue(stream, *reinterpret_cast<const GfxWords<4>*>(&env));
        if (patch.patchFlags & 2)
            WriteGfxValue(stream, *reinterpret_cast<const GfxMatrixBlock*>(env.matrix));
    }
    for (const GfxPatch& patch : p.bufferPatches)
        WriteGfxValue(stream, *PatchBuffer(patch));
}

void ThreadedDisplayList::ReadPatchValues(CommandStreamBuffer& stream)
{
    std::vector<uint8_t>& bytes = m_Recorded.bytes;
    const GfxPatchInfo& p = m_Recorded.patches;
    auto read = [&](uint32_t offset, uint32_t size) {
        const void* value = stream.GetReadDataPointer(size, kGfxStreamAlignment);
        if (value && Fits(bytes, offset, size))
            std::memcpy(&bytes[offset], value, size);
    };
    for (const GfxPatch& patch : p.floatPatches)
        read(patch.patchOffset, 4);
    for (const GfxPatch& patch : p.vectorPatches)
        read(patch.patchOffset, 16);
    for (const GfxPatch& patch : p.arrayPatches)
        read(patch.patchOffset + kMatrixValuesOffset, 64);
    for (const GfxTexturePatch& patch : p.texturePatches)
    {
        if (patch.patchFlags & 1)
            read(patch.patchOffset, 16);
        if (patch.patchFlags & 2)
            read(patch.patchOffset + 16, 64);
    }
    for (const GfxPatch& patch : p.bufferPatches)
        read(patch.patchOffset, 4);
}

void ThreadedDisplayList::Call()
{
    auto* client = dynamic_cast<GfxDeviceClient*>(&GetGfxDevice());
    if (client == nullptr)
    {
        LogErrorAt(0, "A display list plays only on the device that recorded it");
        return;
    }
    if (client->IsSerializing())
    {
        CommandStreamBuffer& stream = client->GetCurrentStream();
        // The reader's reference: it drops it at the list's end. A call recorded into another list is
        // played as often as that list, and each of those plays takes its own.
        if (client->GetRecordingDepth() == 0)
            AddRef();
        WriteGfxCommand(stream, kGfxCmd_CallDisplayList);
        WriteGfxValue<uintptr_t>(stream, reinterpret_cast<uintptr_t>(this));
        WritePatchValues(stream);
    }
    else
    {
        Refresh(m_Recorded);
        client->GetWorker()->PlayDisplayList(*this);
    }
    UpdateClient();
}

void ThreadedDisplayList::UpdateClient() const
{
    auto* client = static_cast<GfxDeviceClient*>(&GetGfxDevice());
    if (m_FogOffset == -2)
        client->SetFogFromList(nullptr);
    else if (m_FogOffset >= 0 && m_Extra.bytes.size() >= sizeof(GfxFogParams))
    {
        GfxPatchedData extra = m_Extra;
        Refresh(extra);
        GfxFogParams fog;
        std::memcpy(&fog, extra.bytes.data(), sizeof(fog));
        client->SetFogFromList(&fog);
    }
    if (m_ShadersSet)
        client->SetActiveTypesFromList(m_ActiveTypes);
}

GfxDeviceWorker::GfxDeviceWorker(int maxCallDepth, CommandStreamBuffer* queue)
    : m_MaxCallDepth(maxCallDepth), m_CurrentStream(queue), m_Queue(queue)
{
    m_FrameStats.ResetFrameStats();
    m_CallStreams = new CommandStreamBuffer[size_t(maxCallDepth)];
    m_CallLists = new ThreadedDisplayList*[size_t(maxCallDepth)]();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread)
    {
        m_Thread->SignalQuit();
        // A stopped worker only discards words: one more wakes it to see the quit request.
        if (IsStopped())
        {
            WriteGfxCommand(*m_Queue, kGfxCmd_Quit);
            m_Queue->WriteSubmitData();
        }
        m_Thread->WaitForExit(true);
        delete m_Thread;
        m_Thread = nullptr;
        // The render thread let the device go when it left; this thread takes it to destroy it.
        if (m_Device)
            m_Device->AcquireThreadOwnership();
    }
    SetRealGfxDeviceThreadOwnership();
    if (m_Device)
        DestroyRealGfxDevice();
    for (int level = 0; level < m_MaxCallDepth; ++level)
        if (m_CallLists[level])
            m_CallLists[level]->Release();
    delete[] m_CallStreams;
    delete[] m_CallLists;
}

GfxDevice* GfxDeviceWorker::Startup(GfxDeviceRenderer kind, bool threaded)
{
    GfxDevice* device = CreateRealGfxDevice(kind, threaded);
    if (device == nullptr)
        return nullptr;
    m_Device = device;
    SetRealGfxDevice(device);
    if (threaded)
    {
        m_Thread = new Thread();
        m_Thread->SetName("ZanthGfxDeviceWorker");
        // The context is current on one thread at a time: this one lets it go for the render thread.
        device->ReleaseThreadOwnership();
        m_Thread->Run(&GfxDeviceWorker::ThreadMain, this);
        m_Thread->SetPriority(Thread::kNormalPriority);
    }
    return device;
}

int GfxDeviceWorker::ThreadMain(void* data)
{
    auto* worker = static_cast<GfxDeviceWorker*>(data);
    worker->m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    while (!worker->m_Quit && !worker->IsStopped())
        worker->ExecuteCommand(*worker->m_CurrentStream);
    if (worker->IsStopped())
    {
        // Keep the writer from waiting on a full ring for a reader that no longer reads.
        CommandStreamBuffer& queue = *worker->m_Queue;
        for (uint32_t words = 1; !worker->m_Thread->IsQuitSignaled(); ++words)
        {
            queue.GetReadDataPointer(4, kGfxStreamAlignment);
            if (words % 64 == 0)
                queue.ReadReleaseData();
        }
        queue.ReadReleaseData();
    }
    worker->m_Device->ReleaseThreadOwnership();
    return 0;
}

int GfxDeviceWorker::GetLastCommandId()
{
    return gLastCommandId.load(std::memory_order_relaxed);
}

void GfxDeviceWorker::Stop()
{
    m_Stopped.store(true, std::memory_order_release);
    // Whoever waits now, or later, must not wait for a reader that has stopped.
    m_ReplySemaphore.Signal();
    m_PresentSemaphore.Signal();
}

void GfxDeviceWorker::ExecuteCommand(CommandStreamBuffer& stream)
{
    // Every earlier command is done with its bytes: they go back when a sixteenth of the ring has been read
    // since the last release, or before waiting for the next id. Many commands give nothing back themselves;
    // held any longer, a writer waiting for room and this thread waiting for words could wait for each other.
    if (&stream == m_Queue)
    {
        const CommandStreamPosition& reader = stream.GetReaderPosition();
        const uint32_t held = reader.lap != reader.publishedLap ? UINT32_MAX : reader.position - reader.publishedPosition;
        if (held > 0 && (held > stream.GetBufferSize() / 16 || ((reader.position + 3u) & ~3u) + 4u > reader.limit))
            stream.ReadReleaseData();
    }
    const int id = ReadGfxValue<int32_t>(stream);
    const int last = gLastCommandId.exchange(id, std::memory_order_relaxed);
    // Without its payload's length the stream cannot be read past an unknown command: stop there.
    if (!IsGfxCommandId(id) || !Execute(id, stream))
    {
        LogErrorFormatAt(0, "Gfx command not handled: %d (Last command: %d)", id, last);
        Stop();
    }
}

const uint8_t* GfxDeviceWorker::ReadBulkData(CommandStreamBuffer& stream, uint32_t size)
{
    if (m_CallDepth == 0 && size > stream.GetBufferSize() / 2)
    {
        m_ScratchData.resize(size);
        stream.ReadStreamingData(m_ScratchData.data(), size, kGfxStreamAlignment, kGfxStreamChunkSize);
        return m_ScratchData.data();
    }
    stream.ReadReleaseData();
    return static_cast<const uint8_t*>(stream.GetReadDataPointer((size + 3) & ~3u, kGfxStreamAlignment));
}

void GfxDeviceWorker::WaitForReply()
{
    if (!IsStopped())
        m_ReplySemaphore.WaitForSignal();
}

void GfxDeviceWorker::WaitForPresentDone()
{
    if (!IsStopped())
        m_PresentSemaphore.WaitForSignal();
}

void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    while (int32_t(fence - uint32_t(GetPassedFenceCount())) > 0 && !IsStopped())
        Thread::Sleep(0.001);
}

void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& stats)
{
    MutexLock lock(m_StatsMutex);
    stats.CopyAllStats(m_FrameStats);
}

void GfxDeviceWorker::PlayDisplayList(ThreadedDisplayList& list)
{
    list.AddRef();
    PushDisplayList(&list);
    while (m_CallDepth > 0 && !IsStopped())
        ExecuteCommand(*m_CurrentStream);
}

void GfxDeviceWorker::PushDisplayList(ThreadedDisplayList* list)
{
    // The stack has a fixed depth: deeper nesting is refused rather than written past it.
    if (m_CallDepth >= m_MaxCallDepth)
    {
        LogErrorFormatAt(0, "Display list not played: lists nest at most %d levels deep", m_MaxCallDepth);
        list->Release();
        return;
    }
    const int level = m_CallDepth;
    m_CallLists[level] = list;
    m_CallStreams[level].CreateReadOnly(list->GetData(), list->GetSize());
    m_CurrentStream = &m_CallStreams[level];
    m_CallDepth = level + 1;
}

void GfxDeviceWorker::PopDisplayList()
{
    if (m_CallDepth == 0)
    {
        LogErrorAt(0, "DisplayListEnd outside a display list");
        Stop();
        return;
    }
    const int level = --m_CallDepth;
    m_CallLists[level]->Release();
    m_CallLists[level] = nullptr;
    m_CurrentStream = m_CallDepth > 0 ? &m_CallStreams[m_CallDepth - 1] : m_Queue;
}

bool GfxDeviceWorker::Execute(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_InvalidateState: device.InvalidateState(); break;
    case kGfxCmd_SetCurrentTargetFlags: device.SetCurrentTargetFlags(ReadGfxValue<int32_t>(stream)); break;
    case kGfxCmd_Clear:
    {
        const GfxCmdClear& clear = ReadGfxValue<GfxCmdClear>(stream);
        device.Clear(uint32_t(clear.flags), clear.color, clear.depth, clear.stencil);
        break;
    }
    case kGfxCmd_SetUserBackfaceMode: device.SetUserBackfaceMode(ReadGfxValue<int32_t>(stream) != 0); break;
    case kGfxCmd_SetInvertProjectionMatrix:
        device.SetInvertProjectionMatrix(ReadGfxValue<int32_t>(stream) != 0);
        break;
    case kGfxCmd_CreateBlendState:
    {
        auto* record = ReadGfxMutablePointer<ClientBlendState>(stream);
        record->real = device.CreateBlendState(record->description);
        break;
    }
    case kGfxCmd_CreateDepthState:
    {
        auto* record = ReadGfxMutablePointer<ClientDepthState>(stream);
        record->real = device.CreateDepthState(record->description);
        break;
    }
    case kGfxCmd_CreateStencilState:
    {
        auto* record = ReadGfxMutablePointer<ClientStencilState>(stream);
        record->real = device.CreateStencilState(record->description);
        break;
    }
    case kGfxCmd_CreateRasterState:
    {
        auto* record = ReadGfxMutablePointer<ClientRasterState>(stream);
        record->real = device.CreateRasterState(record->description);
        break;
    }
    case kGfxCmd_SetBlendState:
    {
        const ClientBlendState* record = ReadGfxPointer<ClientBlendState>(stream);
        const float alphaRef = ReadGfxValue<float>(stream);
        device.SetBlendState(record ? record->real : nullptr, alphaRef);
        break;
    }
    case kGfxCmd_SetDepthState:
    {
        const ClientDepthState* record = ReadGfxPointer<ClientDepthState>(stream);
        device.SetDepthState(record ? record->real : nullptr);
        break;
    }
    case kGfxCmd_SetStencilState:
    {
        const ClientStencilState* record = ReadGfxPointer<ClientStencilState>(stream);
        const int stencilRef = ReadGfxValue<int32_t>(stream);
        device.SetStencilState(record ? record->real : nullptr, stencilRef);
        break;
    }
    case kGfxCmd_SetRasterState:
    {
        const ClientRasterState* record = ReadGfxPointer<ClientRasterState>(stream);
        device.SetRasterState(record ? record->real : nullptr);
        break;
    }
    case kGfxCmd_SetSRGBWrite: device.SetSRGBWrite(ReadGfxValue<int32_t>(stream) != 0); break;
    case kGfxCmd_SetWorldMatrix: device.SetWorldMatrix(ReadGfxValue<GfxMatrixBlock>(stream).m); break;
    case kGfxCmd_SetViewMatrix: device.SetViewMatrix(ReadGfxValue<GfxMatrixBlock>(stream).m); break;
    case kGfxCmd_SetProjectionMatrix: device.SetProjectionMatrix(ReadGfxValue<GfxMatrixBlock>(stream).m); break;
    case kGfxCmd_SetInverseScale: device.SetInverseScale(ReadGfxValue<float>(stream)); break;
    case kGfxCmd_SetNormalizationBackface:
    {
        const auto valuesBlock = ReadGfxValue<GfxWords<2>>(stream);
        const int32_t* values = valuesBlock.v;
        device.SetNormalizationBackface(values[0], values[1] != 0);
        break;
    }
    case kGfxCmd_SetFFLighting:
    {
        const auto valuesBlock = ReadGfxValue<GfxWords<2>>(stream);
        const int32_t* values = valuesBlock.v;
        device.SetFFLighting((values[0] & 0xFF) != 0, (values[0] >> 8) != 0, values[1]);
        break;
    }
    case kGfxCmd_SetMaterial:
    {
        const GfxCmdSetMaterial& m = ReadGfxValue<GfxCmdSetMaterial>(stream);
        device.SetMaterial(m.ambient, m.diffuse, m.specular, m.emissive, m.shininess);
        break;
    }
    case kGfxCmd_SetColor: device.SetColor(ReadGfxValue<GfxVectorBlock>(stream).v); break;
    case kGfxCmd_SetViewport:
    {
        const GfxCmdRect& r = ReadGfxValue<GfxCmdRect>(stream);
        device.SetViewport(r.x, r.y, r.width, r.height);
        break;
    }
    case kGfxCmd_SetScissorRect:
    {
        const GfxCmdRect& r = ReadGfxValue<GfxCmdRect>(stream);
        device.SetScissorRect(r.x, r.y, r.width, r.height);
        break;
    }
    case kGfxCmd_DisableScissor: device.DisableScissor(); break;
    case kGfxCmd_SetTexture:
    {
        const GfxCmdSetTexture& t = ReadGfxValue<GfxCmdSetTexture>(stream);
        device.SetTexture(ShaderType(t.shaderType), t.unit, t.samplerUnit, TextureID(uint32_t(t.texture)),
                          TextureDimension(t.dimension), t.bias);
        break;
    }
    case kGfxCmd_SetTextureParams:
    {
        const GfxCmdSetTextureParams& p = ReadGfxValue<GfxCmdSetTextureParams>(stream);
        device.SetTextureParams(TextureID(uint32_t(p.texture)), TextureDimension(p.dimension),
                                TextureFilterMode(p.filter), TextureWrapMode(p.wrap), p.anisoLevel, p.hasMipMap != 0,
                                p.colorSpace);
        break;
    }
    case kGfxCmd_SetTextureTransform:
    {
        const GfxCmdSetTextureTransform& t = ReadGfxValue<GfxCmdSetTextureTransform>(stream);
        device.SetTextureTransform(t.unit, TextureDimension(t.dimension), t.texGen, t.identity != 0, t.matrix);
        break;
    }
    case kGfxCmd_SetTextureName:
    {
        const auto nameBlock = ReadGfxValue<GfxWords<2>>(stream);
        const int32_t* block = nameBlock.v;
        const TextureID texture{uint32_t(block[0])};
        const uint32_t length = uint32_t(block[1]);
        const uint8_t* name = ReadGfxBytes(stream, length);
        if (name && length > 0 && name[length - 1] == 0)
            device.SetTextureName(texture, reinterpret_cast<const char*>(name));
        break;
    }
    case kGfxCmd_DisableLights: device.DisableLights(ReadGfxValue<int32_t>(stream)); break;
    case kGfxCmd_SetLight:
    {
        const int light = ReadGfxValue<int32_t>(stream);
        const GfxVertexLight& data = ReadGfxValue<GfxVertexLight>(stream);
        device.SetLight(light, data);
        break;
    }
    case kGfxCmd_SetAmbient: device.SetAmbient(ReadGfxValue<GfxVectorBlock>(stream).v); break;
    case kGfxCmd_EnableFog: device.EnableFog(ReadGfxValue<GfxFogParams>(stream)); break;
    case kGfxCmd_DisableFog: device.DisableFog(); break;
    case kGfxCmd_UploadTexture2D:
    {
        const GfxCmdUploadTexture2D u = ReadGfxValue<GfxCmdUploadTexture2D>(stream);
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
    case kGfxCmd_GetTextureSizeAlignment:
    {
        const GfxCmdTextureSizeAlignment q = ReadGfxValue<GfxCmdTextureSizeAlignment>(stream);
        const std::pair<int, int> alignment =
            device.GetTextureSizeAlignment(q.args[0], q.args[1], q.args[2], q.args[3], q.args[4], q.args[5]);
        if (q.result)
        {
            q.result[0] = alignment.first;
            q.result[1] = alignment.second;
        }
        SignalReply();
        break;
    }
    case kGfxCmd_SetConstantBufferInfo:
    {
        const int bufferId = ReadGfxValue<int32_t>(stream);
        device.SetConstantBufferInfo(bufferId, ReadGfxValue<int32_t>(stream));
        break;
    }
    case kGfxCmd_DeleteTexture: device.DeleteTexture(TextureID(uint32_t(ReadGfxValue<int32_t>(stream)))); break;
    case kGfxCmd_BeginFrame: device.BeginFrame(); break;
    case kGfxCmd_EndFrame: device.EndFrame(); break;
    case kGfxCmd_PresentFrame:
    {
        const GfxCmdPresentFrame present = ReadGfxValue<GfxCmdPresentFrame>(stream);
        if (present.flags & kGfxPresentWithData)
            device.PresentFrameWithData(stream.GetReadDataPointer(40, kGfxStreamAlignment));
        else
            device.PresentFrame();
        stream.ReadReleaseData();
        if (present.flags & kGfxPresentSignal)
            SignalPresentDone();
        break;
    }
    case kGfxCmd_FinishRendering:
        device.FinishRendering();
        SignalReply();
        break;
    case kGfxCmd_InsertCPUFence: m_PassedFenceCount.fetch_add(1, std::memory_order_release); break;
    case kGfxCmd_ImmediateVertex:
    case kGfxCmd_ImmediateNormal:
    case kGfxCmd_ImmediateTexCoordAll:
    {
        const auto vBlock = ReadGfxValue<GfxFloats<3>>(stream);
        const float* v = vBlock.v;
        if (id == kGfxCmd_ImmediateVertex)
            device.ImmediateVertex(v[0], v[1], v[2]);
        else if (id == kGfxCmd_ImmediateNormal)
            device.ImmediateNormal(v[0], v[1], v[2]);
        else
            device.ImmediateTexCoordAll(v[0], v[1], v[2]);
        break;
    }
    case kGfxCmd_ImmediateColor:
    {
        const auto cBlock = ReadGfxValue<GfxVectorBlock>(stream);
        const float* c = cBlock.v;
        device.ImmediateColor(c[0], c[1], c[2], c[3]);
        break;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        const GfxCmdImmediateTexCoord& t = ReadGfxValue<GfxCmdImmediateTexCoord>(stream);
        device.ImmediateTexCoord(t.unit, t.x, t.y, t.z);
        break;
    }
    case kGfxCmd_ImmediateBegin: device.ImmediateBegin(GfxPrimitiveType(ReadGfxValue<int32_t>(stream))); break;
    case kGfxCmd_ImmediateEnd: device.ImmediateEnd(); break;
    case kGfxCmd_CaptureScreenshot:
    {
        const GfxCmdCaptureScreenshot c = ReadGfxValue<GfxCmdCaptureScreenshot>(stream);
        const bool done = device.CaptureScreenshot(c.left, c.bottom, c.width, c.height, c.rgba32);
        if (c.result)
            *c.result = done;
        SignalReply();
        break;
    }
    case kGfxCmd_SetAntiAliasFlag:
        device.SetAntiAliasFlag(ReadGfxValue<int32_t>(stream));
        SignalReply();
        break;
    case kGfxCmd_ResetFrameStats: device.ResetFrameStats(); break;
    case kGfxCmd_BeginFrameStats: device.BeginFrameStats(); break;
    case kGfxCmd_EndFrameStats: device.EndFrameStats(); break;
    case kGfxCmd_SaveStats: device.SaveStats(); break;
    case kGfxCmd_RestoreStats: device.RestoreStats(); break;
    case kGfxCmd_SynchronizeStats:
    {
        MutexLock lock(m_StatsMutex);
        m_FrameStats.CopyAllStats(device.GetFrameStats());
        break;
    }
    case kGfxCmd_SetWireframe: device.SetWireframe(ReadGfxValue<int32_t>(stream) != 0); break;
    case kGfxCmd_Quit:
        m_Quit = true;
        stream.ReadReleaseData();
        SignalReply();
        break;
    case kGfxCmd_CallDisplayList:
    {
        auto* list = ReadGfxMutablePointer<ThreadedDisplayList>(stream);
        if (list == nullptr)
            break;
        list->ReadPatchValues(stream);
        // From the queue the writer's reference comes along; a call recorded inside a list is played as
        // often as that list, so each play takes a reference of its own.
        if (m_CallDepth > 0)
            list->AddRef();
        PushDisplayList(list);
        break;
    }
    case kGfxCmd_DisplayListEnd: PopDisplayList(); break;
    case kGfxCmd_AcquireThreadOwnership:
        device.AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
        SignalReply();
        break;
    case kGfxCmd_ReleaseThreadOwnership:
        device.ReleaseThreadOwnership();
        SignalReply();
        break;
    case kGfxCmd_RunNativeRenderCallbacks: device.RunNativeRenderCallbacks(ReadGfxValue<int32_t>(stream)); break;
    case kGfxCmd_SetOptionA: device.SetOptionA(ReadGfxValue<int32_t>(stream)); break;
    case kGfxCmd_SetOptionB: device.SetOptionB(ReadGfxValue<int32_t>(stream)); break;
    default:
        return ExecuteSurfaceCommand(id, stream) || ExecuteComputeCommand(id, stream) ||
               ExecuteProgramCommand(id, stream) || ExecuteBufferCommand(id, stream) ||
               ExecuteBatchCommand(id, stream);
    }
    return true;
}

namespace
{
RenderSurfaceHandle RealSurface(const ClientRenderSurface* record)
{
    return record ? record->real : nullptr;
}
} // namespace

bool GfxDeviceWorker::ExecuteSurfaceCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_CreateRenderColorSurface:
    {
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
        if (record == nullptr)
            break;
        RenderSurfaceHandle real = record->real;
        device.DestroyRenderSurface(real);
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
        const uint32_t flags = id == kGfxCmd_SetRenderTargetsWithFlags ? ReadGfxValue<uint32_t>(stream) : 0;
        // A surface not made yet (or none) is the back buffer's.
        RenderSurfaceHandle colors[4] = {};
        const int count = t.count < 0 ? 0 : t.count > 4 ? 4 : t.count;
        for (int i = 0; i < count; ++i)
        {
            colors[i] = RealSurface(static_cast<const ClientRenderSurface*>(t.color[i]));
            if (colors[i] == nullptr)
                colors[i] = device.GetBackBufferColorSurface();
        }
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
        device.GrabIntoRenderTexture(RealSurface(static_cast<const ClientRenderSurface*>(g.color)),
                                     RealSurface(static_cast<const ClientRenderSurface*>(g.depth)), g.x, g.y, g.width,
                                     g.height);
        break;
    }
    default: return false;
    }
    stream.ReadReleaseData();
    return true;
}

bool GfxDeviceWorker::ExecuteComputeCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_SetComputeBufferData:
    {
        const ComputeBufferID buffer{uint32_t(ReadGfxValue<int32_t>(stream))};
        const uint32_t size = uint32_t(ReadGfxValue<int32_t>(stream));
        m_ScratchData.resize(size);
        stream.ReadStreamingData(m_ScratchData.data(), size, kGfxStreamAlignment, kGfxStreamChunkSize);
        device.SetComputeBufferData(buffer, m_ScratchData.data(), size);
        break;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        const ComputeBufferID buffer{uint32_t(ReadGfxValue<int32_t>(stream))};
        const uint32_t size = uint32_t(ReadGfxValue<int32_t>(stream));
        void* destination = ReadGfxMutablePointer<void>(stream);
        device.GetComputeBufferData(buffer, destination, size);
        SignalReply();
        break;
    }
    case kGfxCmd_CopyComputeBufferCount:
    {
        const auto words = ReadGfxValue<GfxWords<3>>(stream);
        device.CopyComputeBufferCount(ComputeBufferID{uint32_t(words.v[0])}, ComputeBufferID{uint32_t(words.v[1])},
                                      uint32_t(words.v[2]));
        break;
    }
    case kGfxCmd_SetRandomWriteTargetTexture:
    {
        const auto words = ReadGfxValue<GfxWords<2>>(stream);
        device.SetRandomWriteTargetTexture(words.v[0], TextureID(uint32_t(words.v[1])));
        break;
    }
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        const auto words = ReadGfxValue<GfxWords<2>>(stream);
        device.SetRandomWriteTargetBuffer(words.v[0], ComputeBufferID{uint32_t(words.v[1])});
        break;
    }
    case kGfxCmd_ClearRandomWriteTargets: device.ClearRandomWriteTargets(); break;
    case kGfxCmd_CreateComputeBuffer:
    {
        const auto words = ReadGfxValue<GfxWords<4>>(stream);
        device.CreateComputeBuffer(ComputeBufferID{uint32_t(words.v[0])}, size_t(uint32_t(words.v[1])),
                                   size_t(uint32_t(words.v[2])), uint32_t(words.v[3]));
        break;
    }
    case kGfxCmd_DestroyComputeBuffer:
        device.DestroyComputeBuffer(ComputeBufferID{uint32_t(ReadGfxValue<int32_t>(stream))});
        break;
    case kGfxCmd_UpdateComputeConstantBuffers:
    {
        // Every entry is read, whatever the count, so the stream stays in step; a count past the table is
        // refused rather than written past it.
        const uint32_t count = uint32_t(ReadGfxValue<int32_t>(stream));
        const uint32_t dirtyMask = uint32_t(ReadGfxValue<int32_t>(stream));
        ComputeConstantBufferHandle handles[kGfxMaxComputeEntries] = {};
        uint32_t sizes[kGfxMaxComputeEntries] = {}, offsets[kGfxMaxComputeEntries] = {};
        int bindPoints[kGfxMaxComputeEntries] = {};
        for (uint32_t i = 0; i < count && !IsStopped(); ++i)
        {
            const auto* cell = ReadGfxPointer<ComputeConstantBufferHandle>(stream);
            const auto words = ReadGfxValue<GfxWords<3>>(stream);
            if (i >= kGfxMaxComputeEntries)
                continue;
            handles[i] = cell ? *cell : nullptr;
            sizes[i] = uint32_t(words.v[0]);
            offsets[i] = uint32_t(words.v[1]);
            bindPoints[i] = words.v[2];
        }
        const uint32_t dataSize = uint32_t(ReadGfxValue<int32_t>(stream));
        m_ScratchData.resize(dataSize);
        stream.ReadStreamingData(m_ScratchData.data(), dataSize, kGfxStreamAlignment, kGfxStreamChunkSize);
        if (count > kGfxMaxComputeEntries)
            LogErrorFormatAt(0, "Compute constant buffers not updated: %u buffers, at most %u a call", count,
                             kGfxMaxComputeEntries);
        else
            device.UpdateComputeConstantBuffers(count, handles, dirtyMask, dataSize, m_ScratchData.data(), sizes,
                                                offsets, bindPoints);
        break;
    }
    case kGfxCmd_UpdateComputeResources:
    {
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
                int32_t entry[3] = {};
                for (int w = 0; w < words; ++w)
                    entry[w] = ReadGfxValue<int32_t>(stream);
                if (i < kGfxMaxComputeEntries)
                    keep(i, entry);
            }
            refused |= count > kGfxMaxComputeEntries;
            return count;
        };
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
        if (refused)
            LogErrorFormatAt(0, "Compute resources not bound: more than %u entries in a list", kGfxMaxComputeEntries);
        else
            device.UpdateComputeResources(textureCount, textures, textureBinds, samplerCount, samplers, inputBinds,
                                          outputCount, outputs, outputBinds, outputFlags);
        (void)inputs, (void)inputCount;
        break;
    }
    case kGfxCmd_DispatchComputeProgram:
    {
        const auto* cell = ReadGfxPointer<ComputeProgramHandle>(stream);
        const auto words = ReadGfxValue<GfxWords<3>>(stream);
        if (cell)
            device.DispatchComputeProgram(*cell, unsigned(words.v[0]), unsigned(words.v[1]), unsigned(words.v[2]));
        break;
    }
    case kGfxCmd_DrawNullGeometry:
    {
        const auto words = ReadGfxValue<GfxWords<3>>(stream);
        device.DrawNullGeometry(GfxPrimitiveType(words.v[0]), words.v[1], words.v[2]);
        break;
    }
    case kGfxCmd_DrawNullGeometryIndirect:
    {
        const auto words = ReadGfxValue<GfxWords<3>>(stream);
        device.DrawNullGeometryIndirect(GfxPrimitiveType(words.v[0]), ComputeBufferID{uint32_t(words.v[1])},
                                        uint32_t(words.v[2]));
        break;
    }
    default: return false;
    }
    return true;
}

bool GfxDeviceWorker::ExecuteProgramCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    auto* threadable = device.IsThreadable() ? static_cast<GfxThreadableDevice*>(&device) : nullptr;
    switch (id)
    {
    case kGfxCmd_CreateGpuProgram:
    {
        const GfxCmdCreateGpuProgram c = ReadGfxValue<GfxCmdCreateGpuProgram>(stream);
        GpuProgram* program = device.CreateGpuProgram(*c.source, *c.output);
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
        SignalReply();
        break;
    }
    case kGfxCmd_DestroySubProgram:
        device.DestroySubProgram(ReadGfxMutablePointer<GpuProgramFogVariants>(stream));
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
        delete[] record->stages;
        delete record;
        break;
    }
    case kGfxCmd_SetTextureCombiners:
    {
        const auto* record = ReadGfxPointer<GfxClientCombiners>(stream);
        const int count = ReadGfxValue<int32_t>(stream);
        if (count < 0 || count > 8)
        {
            LogErrorFormatAt(0, "Texture combiners of %d stages cannot be read", count);
            return false;
        }
        TexEnvData data[8];
        float colors[8][4];
        for (int i = 0; i < count; ++i)
            data[i] = ReadGfxValue<TexEnvData>(stream);
        for (int i = 0; i < count; ++i)
        {
            const GfxVectorBlock color = ReadGfxValue<GfxVectorBlock>(stream);
            std::memcpy(colors[i], color.v, 16);
        }
        // A combiner the device refused has no handle: its stages are read and nothing is bound.
        if (threadable && record && record->real)
            threadable->SetTextureCombinersThreadable(record->real, data, colors);
        break;
    }
    case kGfxCmd_SetMaterialProperties:
    {
        const auto counts = ReadGfxValue<GfxWords<2>>(stream);
        const uint32_t propertyCount = uint32_t(counts.v[0]);
        const uint32_t valueCount = uint32_t(counts.v[1]);
        const uint32_t propertyBytes = propertyCount * uint32_t(sizeof(MaterialPropertyBlock::Property));
        std::vector<uint8_t> properties;
        if (const uint8_t* bytes = ReadBulkData(stream, propertyBytes))
            properties.assign(bytes, bytes + propertyBytes);
        std::vector<uint8_t> values;
        if (const uint8_t* bytes = ReadBulkData(stream, valueCount * 4))
            values.assign(bytes, bytes + valueCount * 4);
        properties.resize(propertyBytes);
        values.resize(size_t(valueCount) * 4);
        MaterialPropertyBlock block(reinterpret_cast<MaterialPropertyBlock::Property*>(properties.data()),
                                    propertyCount, reinterpret_cast<uint32_t*>(values.data()), valueCount);
        device.SetMaterialProperties(block);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_UploadTextureCube:
    {
        const GfxCmdUploadTextureCube u = ReadGfxValue<GfxCmdUploadTextureCube>(stream);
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
        const uint8_t* data = u.dataSize > 0 ? ReadBulkData(stream, uint32_t(u.dataSize)) : nullptr;
        device.UploadTextureData(u.a, u.b, u.c, u.d, data, u.dataSize, u.e);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_ReadbackImage:
    {
        const GfxCmdReadbackImage r = ReadGfxValue<GfxCmdReadbackImage>(stream);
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
    case kGfxCmd_VBOCreate:
        *ReadGfxMutablePointer<VBO*>(stream) = device.CreateVBO();
        break;
    case kGfxCmd_VBODelete:
    {
        VBO** cell = ReadGfxMutablePointer<VBO*>(stream);
        if (cell == nullptr)
            break;
        device.DeleteVBO(*cell);
        delete cell;
        break;
    }
    case kGfxCmd_VBOUpdateVertexData:
    {
        VBO** cell = ReadGfxMutablePointer<VBO*>(stream);
        VertexBufferData data = ReadGfxValue<VertexBufferData>(stream);
        if (data.buffer)
            data.buffer = const_cast<uint8_t*>(ReadBulkData(stream, data.bufferSize));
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
        data.indices = reinterpret_cast<const uint16_t*>(ReadBulkData(stream, count * 2));
        data.count = count;
        data.reserved = u.reserved;
        if (u.cell && *u.cell)
            (*u.cell)->UpdateIndexData(data);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_VBODrawVBO:
    {
        const GfxCmdVBODraw d = ReadGfxValue<GfxCmdVBODraw>(stream);
        if (d.cell && *d.cell)
            (*d.cell)->DrawVBO(d.channels, d.firstIndexByte, d.indexCount, GfxPrimitiveType(d.topology),
                               d.firstVertex, d.vertexCount);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_VBODrawCustomIndexed:
    {
        const GfxCmdVBODrawCustomIndexed d = ReadGfxValue<GfxCmdVBODrawCustomIndexed>(stream);
        m_ScratchData.resize(size_t(d.indexCount) * 2);
        stream.ReadStreamingData(m_ScratchData.data(), d.indexCount * 2, kGfxStreamAlignment, kGfxStreamChunkSize);
        if (d.cell && *d.cell)
            (*d.cell)->DrawCustomIndexed(d.channels, reinterpret_cast<const uint16_t*>(m_ScratchData.data()),
                                         d.indexCount, GfxPrimitiveType(d.topology), d.rangeBegin, d.rangeEnd,
                                         d.drawVertexCount);
        break;
    }
    case kGfxCmd_VBORecreate:
        if (VBO** cell = ReadGfxMutablePointer<VBO*>(stream); cell && *cell)
            (*cell)->Recreate();
        break;
    case kGfxCmd_VBOUnmapVertexStream:
    {
        stream.ReadReleaseData();
        const GfxCmdVBOStream u = ReadGfxValue<GfxCmdVBOStream>(stream);
        const uint32_t size = u.value > 0 ? uint32_t(u.value) : 0;
        VBO* vbo = u.cell ? *u.cell : nullptr;
        const unsigned index = unsigned(u.stream) < kMaxVertexStreams ? unsigned(u.stream) : 0;
        VertexStreamData mapped;
        const bool ok = vbo && device.IsValidState() && vbo->MapVertexStream(mapped, index);
        if (vbo && device.IsValidState() && !ok)
            LogErrorAt(0, "Failed to map vertex stream!");
        // Whatever happens to the data, it is read: the stream stays in step.
        stream.ReadStreamingData(ok ? mapped.buffer : nullptr, size, kGfxStreamAlignment, kGfxStreamChunkSize);
        if (ok && mapped.buffer)
            vbo->UnmapVertexStream(index);
        break;
    }
    case kGfxCmd_VBOSetVertexStreamMode:
    {
        const GfxCmdVBOStream u = ReadGfxValue<GfxCmdVBOStream>(stream);
        if (u.cell && *u.cell && unsigned(u.stream) < kMaxVertexStreams)
            (*u.cell)->SetVertexStreamMode(unsigned(u.stream), VBO::StreamMode(u.value));
        break;
    }
    case kGfxCmd_VBOSetIndicesDynamic:
    {
        const GfxCmdVBOStream u = ReadGfxValue<GfxCmdVBOStream>(stream);
        if (u.cell && *u.cell)
            (*u.cell)->SetIndicesDynamic(u.stream != 0);
        break;
    }
    case kGfxCmd_VBOMarkAsGPUSkinningTarget:
        if (VBO** cell = ReadGfxMutablePointer<VBO*>(stream); cell && *cell)
            (*cell)->MarkAsGPUSkinningTarget();
        break;
    case kGfxCmd_DynVBOReleaseChunk:
    {
        const GfxCmdDynamicChunk c = ReadGfxValue<GfxCmdDynamicChunk>(stream);
        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        const bool ok = vbo.GetChunk(c.channelMask, c.vertexCount, c.indexCount, DynamicVBO::RenderMode(c.renderMode),
                                     &vertices, c.indexCount > 0 ? &indices : nullptr);
        if (!ok)
            vertices = indices = nullptr;
        stream.ReadStreamingData(vertices, c.vertexCount * c.stride, kGfxStreamAlignment, kGfxStreamChunkSize);
        if (c.indexCount > 0)
            stream.ReadStreamingData(indices, c.indexCount * 2, kGfxStreamAlignment, kGfxStreamChunkSize);
        if (ok)
            vbo.ReleaseChunk(c.vertexCount, c.indexCount);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_DynVBODrawChunk:
    {
        const ChannelBindings channels = ReadGfxValue<ChannelBindings>(stream);
        device.GetDynamicVBO().DrawChunk(channels);
        stream.ReadReleaseData();
        break;
    }
    default: return false;
    }
    return true;
}
