#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include <cstring>

#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/ThreadedVBO.h"

// Batches and skinning jobs of the main thread: it records what goes into them, the render thread does
// the vertex transforms and writes (GfxDeviceWorkerBatching.cpp). The vertex, index and sprite data stays
// where the caller keeps it; the callers fence it before they change it.

namespace
{
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr int kStaticBatchIndexCapacity = 0xC000;

VBO** CellOf(VBO* vbo)
{
    auto* threaded = dynamic_cast<ThreadedVBO*>(vbo);
    return threaded ? threaded->GetHandleCell() : nullptr;
}

VBO* RealOf(VBO* vbo)
{
    auto* threaded = dynamic_cast<ThreadedVBO*>(vbo);
    return threaded ? threaded->GetRealBuffer() : vbo;
}
} // namespace

// The main thread's stand-in for a skinning object of the real device. The destination buffer is the
// proxy's own (a threaded buffer, whose real buffer the render thread hands the real object when it
// skins); the other settings are kept here and passed on to the real object only when they change, after
// the render thread is done with it, so the two threads never touch them at once.
class ClientGPUSkinningInfo : public GPUSkinningInfo
{
public:
    ClientGPUSkinningInfo(GfxDeviceClient& client, GPUSkinningInfo* real) : m_Client(client), m_Real(real)
    {
        m_VertexCount = real->GetVertexCount();
        m_ChannelMask = real->GetChannelMask();
        m_Stride = real->GetStride();
        m_BonesPerVertex = real->GetBonesPerVertex();
    }
    GPUSkinningInfo* GetReal() const { return m_Real; }
    // A command naming the real object went to the render thread.
    void NoteSent() { m_Sent = true; }

    void SetVertexCount(uint32_t count) override
    {
        if (Changes(m_VertexCount, count))
            m_Real->SetVertexCount(count);
    }
    void SetChannelMask(uint32_t mask) override
    {
        if (Changes(m_ChannelMask, mask))
            m_Real->SetChannelMask(mask);
    }
    void SetStride(int stride) override
    {
        if (Changes(m_Stride, stride))
            m_Real->SetStride(stride);
    }
    void SetBonesPerVertex(uint32_t bones) override
    {
        if (Changes(m_BonesPerVertex, bones))
            m_Real->SetBonesPerVertex(bones);
    }
    // The work goes through the device's calls, which carry the real object.
    void UpdateSourceData(const void*, const BoneInfluence*, bool) override {}
    void UpdateSourceBones(int, const float*) override {}
    void SkinMesh(bool) override {}

private:
    template<class T>
    bool Changes(T& field, T value)
    {
        if (field == value)
            return false;
        field = value;
        // The render thread may still be skinning with the old value.
        if (m_Sent)
            m_Client.WaitOnCPUFence(m_Client.InsertCPUFence());
        m_Sent = false;
        return true;
    }

    GfxDeviceClient& m_Client;
    GPUSkinningInfo* m_Real;
    bool m_Sent = false;
};

void GfxDeviceClient::NoteBatchWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World, matrix, sizeof(m_World));
    m_TransformDirty |= 1;
}

// --- Skinning on the processor ---

void GfxDeviceClient::BeginSkinning(int maxSkinCount)
{
    if (SendsBatches())
        WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_BeginSkinning, maxSkinCount);
    // Skins into the processor's own memory still run here.
    GfxDevice::BeginSkinning(maxSkinCount);
}

bool GfxDeviceClient::SkinMesh(const SkinMeshInfo& skin, VBO* vbo)
{
    VBO** cell = SendsBatches() ? CellOf(vbo) : nullptr;
    uint8_t* output = nullptr;
    std::memcpy(&output, reinterpret_cast<const uint8_t*>(&skin) + kGfxSkinMeshInfoOutputOffset, sizeof(output));
    if (cell == nullptr || output != nullptr)
        return GfxDevice::SkinMesh(skin, vbo);
    // The render thread maps the destination itself and runs the job into it.
    GfxCmdSkinMesh record;
    std::memcpy(record.info, &skin, kGfxSkinMeshInfoSize);
    record.cell = cell;
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SkinMesh, record);
    m_CurrentStream->WriteSubmitData();
    return true;
}

int GfxDeviceClient::EndSkinning()
{
    if (SendsBatches())
        WriteGfxCommand(*m_CurrentStream, kGfxCmd_EndSkinning);
    return GfxDevice::EndSkinning();
}

// --- Static batches ---

bool GfxDeviceClient::BeginStaticBatching(const ChannelBindings& channels, GfxPrimitiveType topology)
{
    if (!SendsBatches())
        return m_Real->BeginStaticBatching(channels, topology);
    if (topology == kPrimitiveLineStrip)
        return false;
    m_StaticBatchDraws = 0;
    m_StaticBatchIndices = 0;
    m_StaticBatchStrip = topology == kPrimitiveTriangleStripDeprecated;
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_BeginStaticBatching, GfxCmdBeginStaticBatching{channels, topology});
    return true;
}

int GfxDeviceClient::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const BatchIndexData& indices,
                                     int firstIndexByte, int indexCount)
{
    if (!SendsBatches())
        return m_Real->StaticBatchMesh(firstVertex, vertexCount, indices, firstIndexByte, indexCount);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_StaticBatchMesh,
                 GfxCmdStaticBatchMesh{firstVertex, vertexCount, indices, firstIndexByte, indexCount});
    // The render thread skips a mesh past the index capacity (and says so): the answer follows it.
    const int added = indexCount + (m_StaticBatchStrip && m_StaticBatchIndices > 0 ? 2 : 0) +
                      (m_StaticBatchStrip && (indexCount & 1) ? 1 : 0);
    if (m_StaticBatchIndices + indexCount + (m_StaticBatchStrip ? 3 : 0) > kStaticBatchIndexCapacity)
        return m_StaticBatchDraws;
    m_StaticBatchIndices += added;
    return ++m_StaticBatchDraws;
}

void GfxDeviceClient::EndStaticBatching(VBO& vbo, const float matrix[16], uint32_t transformType, int sourceChannels)
{
    NoteBatchWorldMatrix(matrix);
    BeforeDrawCall(false);
    if (!SendsBatches())
    {
        if (VBO* real = RealOf(&vbo))
            m_Real->EndStaticBatching(*real, matrix, transformType, sourceChannels);
        return;
    }
    GfxCmdEndStaticBatching end{CellOf(&vbo), {}, transformType, sourceChannels};
    std::memcpy(end.matrix, matrix, sizeof(end.matrix));
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_EndStaticBatching, end);
    m_CurrentStream->WriteSubmitData();
}

// --- Dynamic batches ---

bool GfxDeviceClient::BeginDynamicBatching(const ChannelBindings& channels, uint32_t channelMask, uint32_t maxVertices,
                                           uint32_t maxIndices, GfxPrimitiveType topology)
{
    if (!SendsBatches())
        return m_Real->BeginDynamicBatching(channels, channelMask, maxVertices, maxIndices, topology);
    if (topology == kPrimitiveLineStrip)
        return false;
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_BeginDynamicBatching,
                 GfxCmdBeginDynamicBatching{channels, channelMask, maxVertices, maxIndices, topology});
    return true;
}

void GfxDeviceClient::DynamicBatchMesh(const float matrix[16], const BatchVertexData& vertices, uint32_t firstVertex,
                                       uint32_t vertexCount, const BatchIndexData& indices, uint32_t firstIndexByte,
                                       uint32_t indexCount)
{
    if (!SendsBatches())
        return m_Real->DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, firstIndexByte,
                                        indexCount);
    GfxCmdDynamicBatchMesh mesh{{}, {}, firstVertex, vertexCount, indices, firstIndexByte, indexCount};
    std::memcpy(mesh.matrix, matrix, sizeof(mesh.matrix));
    // The layout is copied: the caller's record of it may be gone before the render thread reads it.
    if (vertices.channels)
        std::memcpy(mesh.vertices.channels, vertices.channels, sizeof(mesh.vertices.channels));
    if (vertices.streams)
        std::memcpy(mesh.vertices.streams, vertices.streams, sizeof(mesh.vertices.streams));
    mesh.vertices.buffer = const_cast<uint8_t*>(vertices.data);
    mesh.vertices.vertexCount = vertices.vertexCount;
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_DynamicBatchMesh, mesh);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::DynamicBatchSprites(const DynamicBatchSpriteSource* sprites, size_t count)
{
    if (!SendsBatches())
        return m_Real->DynamicBatchSprites(sprites, count);
    // One command a sprite: the id, then the block.
    CommandStreamBuffer& stream = *m_CurrentStream;
    constexpr uint32_t kCommandSize = 4 + sizeof(GfxCmdDynamicBatchSprite);
    static_assert(kCommandSize % kGfxStreamAlignment == 0, "commands follow each other without padding");
    const CommandStreamPosition& writer = stream.GetWriterPosition();
    const uint64_t start = (uint64_t(writer.position) + 3) & ~uint64_t(3);
    if (start + uint64_t(count) * kCommandSize <= writer.limit)
    {
        // The whole run fits before the stream must wrap or wait: the same bytes, reserved at once.
        auto* out = static_cast<uint8_t*>(stream.GetWriteDataPointer(uint32_t(count) * kCommandSize, kGfxStreamAlignment));
        const int32_t id = kGfxCmd_DynamicBatchSprite;
        for (size_t i = 0; i < count && out; ++i, out += kCommandSize)
        {
            const DynamicBatchSpriteSource& s = sprites[i];
            const GfxCmdDynamicBatchSprite sprite{{}, s.vertices, s.indices, s.vertexCount, s.indexCount, s.color, 0};
            std::memcpy(out, &id, 4);
            std::memcpy(out + 4, &sprite, sizeof(sprite));
            std::memcpy(out + 4, s.matrix, sizeof(sprite.matrix));
        }
        stream.WriteSubmitData();
        return;
    }
    // Item by item, as the reader reads them: where the ring wraps, both sides wrap at the same item.
    for (size_t i = 0; i < count; ++i)
    {
        const DynamicBatchSpriteSource& s = sprites[i];
        WriteGfxCommand(stream, kGfxCmd_DynamicBatchSprite);
        auto* block = static_cast<uint8_t*>(
            stream.GetWriteDataPointer(sizeof(GfxCmdDynamicBatchSprite), kGfxStreamAlignment));
        if (block == nullptr)
            return;
        const GfxCmdDynamicBatchSprite sprite{{}, s.vertices, s.indices, s.vertexCount, s.indexCount, s.color, 0};
        std::memcpy(block, &sprite, sizeof(sprite));
        std::memcpy(block, s.matrix, sizeof(sprite.matrix));
    }
    stream.WriteSubmitData();
}

void GfxDeviceClient::EndDynamicBatching(uint32_t transformType)
{
    NoteBatchWorldMatrix(kIdentity);
    BeforeDrawCall(false);
    if (!SendsBatches())
        return m_Real->EndDynamicBatching(transformType);
    WriteGfxCommand<uint32_t>(*m_CurrentStream, kGfxCmd_EndDynamicBatching, transformType);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls)
{
    if (!SendsBatches())
        return m_Real->AddBatchingStats(batchedTris, batchedVerts, batchedCalls);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_AddBatchingStats, GfxWords<3>{{batchedTris, batchedVerts, batchedCalls}});
}

// --- Skinning on the graphics processor ---

GPUSkinningInfo* GfxDeviceClient::CreateGPUSkinningInfo()
{
    // Making the object touches no graphics state: it is asked for here, on the main thread.
    GPUSkinningInfo* real = m_Real->CreateGPUSkinningInfo();
    return real ? new ClientGPUSkinningInfo(*this, real) : nullptr;
}

void GfxDeviceClient::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    auto* proxy = static_cast<ClientGPUSkinningInfo*>(info);
    if (proxy == nullptr)
        return;
    if (SendsBatches())
    {
        WriteGfxCommand(*m_CurrentStream, kGfxCmd_DeleteGPUSkinningInfo);
        WriteGfxPointer(*m_CurrentStream, proxy->GetReal());
        m_CurrentStream->WriteSubmitData();
    }
    else
        m_Real->DeleteGPUSkinningInfo(proxy->GetReal());
    delete proxy;
}

void GfxDeviceClient::SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame)
{
    auto* proxy = static_cast<ClientGPUSkinningInfo*>(info);
    GPUSkinningInfo* real = proxy ? proxy->GetReal() : nullptr;
    VBO* destination = proxy ? proxy->GetDestVBO() : nullptr;
    if (!SendsBatches())
    {
        if (real)
            real->SetDestVBO(RealOf(destination));
        return m_Real->SkinOnGPU(real, lastThisFrame);
    }
    if (proxy)
        proxy->NoteSent();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SkinOnGPU);
    WriteGfxPointer(*m_CurrentStream, real);
    WriteGfxPointer(*m_CurrentStream, CellOf(destination));
    WriteGfxFlag(*m_CurrentStream, lastThisFrame);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertData, const BoneInfluence* skinData,
                                           bool dirty)
{
    auto* proxy = static_cast<ClientGPUSkinningInfo*>(info);
    GPUSkinningInfo* real = proxy ? proxy->GetReal() : nullptr;
    if (!SendsBatches())
        return m_Real->UpdateSkinSourceData(real, vertData, skinData, dirty);
    if (proxy)
        proxy->NoteSent();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_UpdateSkinSourceData);
    WriteGfxPointer(*m_CurrentStream, real);
    WriteGfxPointer(*m_CurrentStream, vertData);
    WriteGfxPointer(*m_CurrentStream, skinData);
    WriteGfxFlag(*m_CurrentStream, dirty);
    m_CurrentStream->WriteSubmitData();
    // The render thread reads the caller's data: once it is past the fence the caller may free it.
    WaitOnCPUFence(InsertCPUFence());
}

void GfxDeviceClient::UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const float* poses)
{
    auto* proxy = static_cast<ClientGPUSkinningInfo*>(info);
    GPUSkinningInfo* real = proxy ? proxy->GetReal() : nullptr;
    if (!SendsBatches())
        return m_Real->UpdateSkinBonePoses(real, boneCount, poses);
    const uint32_t count = boneCount > 0 && poses ? uint32_t(boneCount) : 0u;
    if (proxy)
        proxy->NoteSent();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_UpdateSkinBonePoses);
    WriteGfxPointer(*m_CurrentStream, real);
    WriteGfxValue<int32_t>(*m_CurrentStream, int32_t(count));
    // The poses travel in the stream: the caller's copy may go at once.
    if (count > 0)
        if (void* out = m_CurrentStream->GetWriteDataPointer(count * 64u, kGfxStreamAlignment))
            std::memcpy(out, poses, size_t(count) * 64u);
    m_CurrentStream->WriteSubmitData();
}
