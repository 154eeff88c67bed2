/*
 * Draws a game object's mesh, alone through Render or many entries at a time through
 * RenderMultiple. UpdateCachedMesh resolves the shared reference to a plain pointer and links the
 * renderer to that mesh, and the messages registered in InitializeClass mark cached state stale
 * when the transform or the mesh changes. The repair waits for the draw, where GetMeshForRendering
 * bakes a non-uniform scale into a private copy of the mesh. RenderMultiple first gathers what
 * each entry draws, then walks the entries in order and cuts them into static runs, dynamic runs
 * and single draws.
 */
#include "Runtime/Renderers/MeshRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Renderers/RendererTransform.h"

namespace
{
constexpr int kMaxDynamicBatchVertices = 300;
// Vertices times channels: 300 vertices may carry 3 channels, but with 4 channels the limit falls
// to 225 vertices.
constexpr uint32_t kMaxDynamicBatchChannelProducts = 900;
constexpr uint32_t kDynamicBatchVertexLimit = 65536; // a run stays below it
constexpr uint32_t kDynamicBatchIndexLimit = 32000;
constexpr float kScaleEpsilon = 0.00001f;

void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<MeshRenderer*>(receiver)->OnTransformChangedMask(data.GetInt());
}
void HandleMeshBounds(Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->OnMeshBoundsChanged(); }
void HandleMeshDeleted(Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->OnMeshDeleted(); }
void HandleMeshModified(Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->OnMeshModified(); }

bool ScaleMatricesMatch(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The test is written as a negated "less than" so that a NaN element counts as a mismatch and
    // the copy is rebuilt.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) < kScaleEpsilon))
            return false;
    return true;
}


void SetupObjectMatrixForBatch(const float matrix[16], uint32_t transformType)
{
    // The cast relies on Matrix4x4f being laid out as 16 consecutive floats.
    SetupObjectMatrix(*reinterpret_cast<const Matrix4x4f*>(matrix), int(transformType));
}

// What the batch draw reads of one entry.
struct BatchItem
{
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    uint32_t maskedChannels = 0;
    // Zero when the entry belongs to no static batch, otherwise the same number for entries that
    // share a combined mesh.
    int staticKey = 0;
    const SubMesh* submesh = nullptr;
    int topology = 0;
    // For a triangle strip this is one more than the submesh's own count, so draw calls take the
    // count from submesh and only the batch totals use this one.
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    int transformType = 0;
    // When this is false GatherBatchItems has left submesh null, so it must be tested before
    // submesh is read.
    bool Drawable() const { return mesh != nullptr && vbo != nullptr; }
};
} // namespace

void MeshRenderer::RegisterClass() { RegisterObjectClass<MeshRenderer>(kConcreteClass); }

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode), m_MeshUserNode(this)
{
}

MeshRenderer::~MeshRenderer()
{
    DestroyScaledMesh();
    // The node sits in a list that belongs to the mesh, which would otherwise keep pointing at a
    // destroyed renderer.
    m_MeshUserNode.RemoveFromList();
}

void MeshRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshBounds, &HandleMeshBounds, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &HandleMeshDeleted, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMesh, &HandleMeshModified, 0);
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    DestroyScaledMesh();
}

void MeshRenderer::SetSubsetIndex(int index, int value)
{
    Super::SetSubsetIndex(index, value);
    // A renderer with subset indices draws the cached mesh itself, yet GetMeshForRendering would
    // still return an existing scaled copy, so the copy has to go.
    DestroyScaledMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_SharedMesh = mesh;
    UpdateCachedMesh();
}

// Brings the cached pointer in line with m_SharedMesh and marks what depended on the old mesh as
// stale. Setting the same mesh again returns early and so keeps the subset indices and the scaled
// copy.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_SharedMesh;
    if (mesh == m_CachedMesh)
        return;
    // Static-batch subsets index the old combined mesh.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_ScaledMeshDirty = true;
    m_MeshChanged = true;
    m_CachedMesh = mesh;
    m_TransformDirty = true;
    TransformChanged();
    // The node can be in only one mesh's list, so it leaves the old one before it joins the new
    // one. With a null mesh it stays unlinked.
    m_MeshUserNode.RemoveFromList();
    if (mesh != nullptr)
        m_MeshUserNode.InsertInList(*mesh);
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    // The copy is an engine object and goes through DestroyObjectImmediate, while the small record
    // that holds it is a plain allocation.
    if (m_ScaledMesh->mesh != nullptr)
        DestroyObjectImmediate(m_ScaledMesh->mesh);
    delete m_ScaledMesh;
    m_ScaledMesh = nullptr;
    m_ScaledMeshDirty = false;
}

// Returns the mesh to draw, or null without one. With a non-uniform scale this is a private copy
// whose vertices already carry the scale. The copy is rebuilt only when the dirty flag is set and
// either the scale or the mesh has really changed, so most calls just return a pointer.
Mesh* MeshRenderer::GetMeshForRendering()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    // Static-batched renderers never get a scaled copy made here: their subsets index a combined
    // mesh shared with others.
    if (!m_ScaledMeshDirty || !m_SubsetIndices.empty() || FindOwnTransform(*this) == nullptr)
        return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : m_CachedMesh;

    m_ScaledMeshDirty = false;
    Matrix4x4f world, scale;
    float uniformScale;
    const int type = GetTransformForRendering().CalculateSplitWorldMatrices(world, scale, uniformScale);
    // Without non-uniform scale the original mesh will do, and without vertex data in memory there
    // is nothing to transform. Both cases drop a copy left from an earlier scale.
    if ((type & Transform::kNonUniformScaleTransform) == 0 || m_CachedMesh->GetVertexData().GetDataPtr() == nullptr)
    {
        DestroyScaledMesh();
        m_MeshChanged = false;
        return m_CachedMesh;
    }
    if (m_ScaledMesh != nullptr)
    {
        // The dirty flag may have been set by a change that left the scale within the tolerance,
        // so the copy is kept unless the mesh itself changed too.
        if (ScaleMatricesMatch(m_ScaledMesh->scale, scale) && !m_MeshChanged)
            return m_ScaledMesh->mesh;
        m_MeshChanged = false;
        m_ScaledMesh->scale = scale;
        m_ScaledMesh->mesh->CopyTransformed(*m_CachedMesh, scale);
        return m_ScaledMesh->mesh;
    }
    Mesh* copy = NewMeshObject();
    if (copy == nullptr)
        return m_CachedMesh;
    copy->SetHideFlags(13);
    m_ScaledMesh = new ScaledMesh{scale, copy};
    m_MeshChanged = false;
    copy->CopyTransformed(*m_CachedMesh, scale);
    return copy;
}

// Without subset indices the box is that of the whole mesh. With them the mesh is a combined one,
// so only the submeshes this renderer draws count, or its box would cover the other objects as
// well.
void MeshRenderer::UpdateLocalAABB()
{
    if (m_CachedMesh == nullptr)
    {
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    if (m_SubsetIndices.empty())
    {
        m_TransformInfo.localAABB = m_CachedMesh->GetBounds();
        return;
    }
    const int materials = GetMaterialCount();
    if (materials == 1)
    {
        m_TransformInfo.localAABB = GetSubMeshClamped(*m_CachedMesh, GetSubsetIndex(0)).localAABB;
        return;
    }
    Vector3f lo(HUGE_VALF, HUGE_VALF, HUGE_VALF), hi(-HUGE_VALF, -HUGE_VALF, -HUGE_VALF);
    for (int m = 0; m < materials; ++m)
    {
        const AABB& box = GetSubMeshClamped(*m_CachedMesh, GetSubsetIndex(m)).localAABB;
        const Vector3f a = box.m_Center - box.m_Extent, b = box.m_Center + box.m_Extent;
        lo = Vector3f(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = Vector3f(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    }
    // Boxes with centre 0, extent 1 and centre 4, extent 2 on one axis span -1 to 6 and give
    // centre 2.5, extent 3.5.
    m_TransformInfo.localAABB = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

int MeshRenderer::GetStaticBatchIndex() const
{
    // The instance ID of the combined mesh is the key by which RenderMultiple recognises
    // neighbours of one static batch; 0 sends an entry down the other paths.
    return !m_SubsetIndices.empty() && m_CachedMesh != nullptr ? m_CachedMesh->GetInstanceID() : 0;
}

uint32_t MeshRenderer::GetMeshIDSmall() const
{
    return m_CachedMesh != nullptr ? m_CachedMesh->GetInternalMeshID() : 0;
}

void MeshRenderer::Render(int subsetIndex, const ChannelBindings& channels)
{
    Mesh* mesh = GetMeshForRendering();
    if (mesh == nullptr)
        return;
    if (const MaterialPropertyBlock* block = GetCustomProperties())
        GetGfxDevice().SetMaterialProperties(*block);
    DrawMeshRaw(channels, *mesh, subsetIndex);
}

void MeshRenderer::OnTransformChangedMask(int changeMask)
{
    // Moving or rotating does not touch the scaled copy; only a scale change makes
    // GetMeshForRendering look at it again.
    if (changeMask & Transform::kScaleChanged)
        m_ScaledMeshDirty = true;
    // The matrix is stale as well as the bounds.
    OnTransformChanged();
}

void MeshRenderer::OnMeshBoundsChanged()
{
    SetTransformInfoDirty();
}

void MeshRenderer::OnMeshDeleted()
{
    // Drops the pointer before it can dangle. GetMeshForRendering tests it first, so nothing is
    // drawn from then on, even if a scaled copy still exists.
    m_CachedMesh = nullptr;
}

void MeshRenderer::OnMeshModified()
{
    // Both flags are needed: the dirty flag gets GetMeshForRendering past its early return, and
    // m_MeshChanged makes it refill the copy although the scale is the same.
    m_MeshChanged = true;
    m_ScaledMeshDirty = true;
    SetTransformInfoDirty();
}

bool MeshRenderer::CanDynamicBatch(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount)
{
    if (mesh.GetStreamCompression() != 0 || mesh.GetIndexBuffer().empty() || vertexCount > kMaxDynamicBatchVertices)
        return false;
    // With 5 channels 180 vertices give 900 and pass, while 181 give 905 and do not. The vertex
    // limit tested above keeps this product small, so it cannot overflow.
    return vertexCount * uint32_t(std::popcount(channelMask)) <= kMaxDynamicBatchChannelProducts;
}

namespace
{
// One batch draw: the entries, what each reads, and the state every draw of it restores.
struct BatchDraw
{
    GfxDevice& device;
    const BatchInstanceData* instances;
    const ChannelBindings& channels;
    uint32_t channelMask;
    // The device's inverse scale from before the batch. Dynamic batches set it to 1, so each
    // single draw puts this value back first.
    float savedScale;
    const MaterialPropertyBlock* block;
    std::vector<BatchItem> items;
};

// A strip that joins a run is charged three indices beyond its own, and the strip that starts the
// run one. Strips of 10 and 8 indices therefore count as 11 + 11 = 22 against the limit.
uint32_t StripExtra(const BatchItem& item)
{
    return item.topology == kPrimitiveTriangleStripDeprecated ? 3u : 0u;
}

void GatherBatchItems(BatchDraw& draw, size_t count)
{
    draw.items.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        BatchItem& item = draw.items[i];
        auto* renderer = static_cast<MeshRenderer*>(draw.instances[i].renderer);
        // This may create or refill the scaled copy, so it is done once for each entry here, and
        // the run builders below work from the stored result.
        item.mesh = renderer->GetMeshForRendering();
        item.vbo = item.mesh != nullptr ? item.mesh->GetSharedVBO(draw.channelMask) : nullptr;
        item.transformType = draw.instances[i].transformType;
        if (!item.Drawable())
            continue;
        item.maskedChannels = item.mesh->GetVBOChannels() & draw.channelMask;
        item.staticKey = renderer->GetStaticBatchIndex();
        item.submesh = &GetSubMeshClamped(*item.mesh, draw.instances[i].subsetIndex);
        item.topology = item.submesh->topology;
        item.indexCount = item.submesh->indexCount + (item.topology == kPrimitiveTriangleStripDeprecated ? 1 : 0);
        item.vertexCount = item.submesh->vertexCount;
    }
}

// Also the fallback when the device declines a batch, so it skips undrawable entries itself and
// sets the properties, scale and matrix anew for each draw instead of counting on what came
// before.
void DrawOneByOne(const BatchDraw& draw, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
    {
        const BatchItem& item = draw.items[i];
        if (!item.Drawable())
            continue;
        if (draw.block != nullptr)
            draw.device.SetMaterialProperties(*draw.block);
        draw.device.SetInverseScale(draw.savedScale);
        SetupObjectMatrixForBatch(draw.instances[i].matrix, uint32_t(item.transformType));
        item.vbo->DrawVBO(draw.channels, item.submesh->firstByte, item.submesh->indexCount,
                          GfxPrimitiveType(item.topology), item.submesh->firstVertex, item.submesh->vertexCount);
    }
}

// The run of entries of one static batch from `first` on, drawn as one; returns the end of the run.
size_t DrawStaticRun(const BatchDraw& draw, size_t i)
{
    const BatchItem& first = draw.items[i];
    const size_t count = draw.items.size();
    size_t end = i + 1;
    uint32_t indexTotal = first.indexCount;
    const uint32_t indexLimit = uint32_t(GetStaticBatchIndexCapacity());
    for (; end < count; ++end)
    {
        const BatchItem& next = draw.items[end];
        // The Drawable test comes first because the lines after it read submesh. The other tests
        // end the run at the first entry that needs a different buffer, layout or state, so the
        // drawing order is kept.
        if (!next.Drawable() || next.transformType != first.transformType || next.staticKey != first.staticKey ||
            next.topology != first.topology || next.vbo != first.vbo || next.maskedChannels != first.maskedChannels)
            break;
        const uint32_t added = next.submesh->indexCount + StripExtra(next);
        if (indexTotal + added > indexLimit)
            break;
        indexTotal += added;
    }
    GfxDevice& device = draw.device;
    const std::vector<uint8_t>& indices = first.mesh->GetIndexBuffer();
    // A single entry gains nothing from batching, and the batch needs the indices in memory. If
    // the device refuses as well, the run is drawn entry by entry.
    if (end - i >= 2 && !indices.empty() && device.BeginStaticBatching(draw.channels, GfxPrimitiveType(first.topology)))
    {
        // The buffer is held as bytes and an index takes two of them, hence the division.
        const BatchIndexData indexData{indices.data(), uint32_t(indices.size() / 2)};
        for (size_t k = i; k < end; ++k)
        {
            const SubMesh& sm = *draw.items[k].submesh;
            device.StaticBatchMesh(sm.firstVertex, sm.vertexCount, indexData, int(sm.firstByte), int(sm.indexCount));
        }
        // One matrix, that of the first entry, places the whole run: the entries of a static batch
        // are expected to share it.
        device.EndStaticBatching(*first.vbo, draw.instances[i].matrix, uint32_t(first.transformType),
                                 int(first.mesh->GetVBOChannels()));
        // The batch was given a pointer into the mesh's own index buffer rather than a copy, so
        // the mesh receives a fence inserted after the batch.
        first.mesh->SetRenderThreadFence(device.InsertCPUFence());
    }
    else
        DrawOneByOne(draw, i, end);
    return end;
}

// The entries [begin, end) transformed into one dynamic batch.
void DrawDynamicBatch(const BatchDraw& draw, size_t begin, size_t end, uint32_t vertexTotal, uint32_t indexTotal)
{
    GfxDevice& device = draw.device;
    const BatchItem& first = draw.items[begin];
    // The number of the fence to come is fetched early so that each mesh can be tagged inside the
    // loop; InsertCPUFence at the end puts that fence in place. If the batch does not start, no
    // mesh has been tagged.
    const uint32_t fence = device.GetNextCPUFence();
    if (!device.BeginDynamicBatching(draw.channels, first.maskedChannels, vertexTotal, indexTotal,
                                     GfxPrimitiveType(first.topology)))
    {
        DrawOneByOne(draw, begin, end);
        return;
    }
    for (size_t k = begin; k < end; ++k)
    {
        const BatchItem& item = draw.items[k];
        VertexBufferData vertices;
        // Only the channels common to the whole run are fetched, the same set BeginDynamicBatching
        // was told about.
        item.mesh->GetVertexBufferData(vertices, item.maskedChannels);
        IndexBufferData indices;
        item.mesh->GetIndexBufferData(indices);
        item.mesh->SetRenderThreadFence(fence);
        const BatchVertexData vertexData{vertices.buffer, vertices.channels, vertices.streams, vertices.vertexCount};
        const BatchIndexData indexData{reinterpret_cast<const uint8_t*>(indices.indices), indices.count};
        device.DynamicBatchMesh(draw.instances[k].matrix, vertexData, item.submesh->firstVertex, item.submesh->vertexCount,
                                indexData, item.submesh->firstByte, item.submesh->indexCount);
    }
    // Scaled vertices need their normals renormalised.
    uint32_t type = uint32_t(first.transformType);
    if (type & Transform::kUniformScaleTransform)
        type = (type & ~3u) | Transform::kNonUniformScaleTransform;
    // Each entry's matrix was handed over with its vertices, so no object scale is left to undo in
    // the draw.
    device.SetInverseScale(1.0f);
    device.EndDynamicBatching(type);
    device.InsertCPUFence();
}

// The run of entries that fit one dynamic batch from `first` on; returns the end of the run.
size_t DrawDynamicRun(const BatchDraw& draw, size_t i)
{
    const BatchItem& first = draw.items[i];
    const size_t count = draw.items.size();
    size_t end = i + 1;
    // RenderMultiple has already checked the first entry against the limits; the loop checks only
    // those that follow.
    uint32_t vertexTotal = first.vertexCount, indexTotal = first.indexCount;
    for (; end < count; ++end)
    {
        const BatchItem& next = draw.items[end];
        // An entry with a static key ends the run, so that it can start a static run of its own.
        // The vertex total must stay below its limit, whereas the index total may reach its own.
        if (!next.Drawable() || next.transformType != first.transformType || next.staticKey != 0 ||
            next.topology != first.topology || !MeshRenderer::CanDynamicBatch(*next.mesh, draw.channelMask, next.vertexCount) ||
            vertexTotal + next.vertexCount >= kDynamicBatchVertexLimit ||
            indexTotal + next.submesh->indexCount + StripExtra(next) > kDynamicBatchIndexLimit ||
            next.maskedChannels != first.maskedChannels)
            break;
        vertexTotal += next.vertexCount;
        indexTotal += next.submesh->indexCount + StripExtra(next);
    }
    // A run without vertices or indices draws nothing, but its end is still returned so that the
    // caller moves past it.
    if (vertexTotal != 0 && indexTotal != 0)
    {
        // Devices without tangent support in batches are not told apart here: the flag is never set.
        if (end - i < 2)
            DrawOneByOne(draw, i, end);
        else
            DrawDynamicBatch(draw, i, end, vertexTotal, indexTotal);
    }
    return end;
}
} // namespace

void MeshRenderer::RenderMultiple(const BatchInstanceData* instances, size_t count, const ChannelBindings& channels)
{
    if (count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const float savedScale = device.GetBuiltinParamValues().GetScale().w;
    // The first entry's properties are used for the whole call, so the caller has to group entries
    // whose properties agree.
    const MaterialPropertyBlock* block = static_cast<MeshRenderer*>(instances[0].renderer)->GetCustomProperties();
    if (block != nullptr)
        device.SetMaterialProperties(*block);
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Dynamic batching is on unless build settings exist and turn it off.
    const bool dynamicBatching = settings == nullptr || settings->enableDynamicBatching;
    BatchDraw draw{device, instances, channels, channels.GetSourceMask(), savedScale, block, {}};
    GatherBatchItems(draw, count);

    size_t i = 0;
    // Each branch moves i on by at least one, since a run ends no earlier than i + 1, so the loop
    // finishes. Static entries are picked out first, because the dynamic path accepts only entries
    // with key 0.
    while (i < count)
    {
        const BatchItem& first = draw.items[i];
        if (!first.Drawable())
            ++i;
        else if (first.staticKey != 0)
            i = DrawStaticRun(draw, i);
        else if (!dynamicBatching || !CanDynamicBatch(*first.mesh, draw.channelMask, first.vertexCount) ||
                 first.indexCount >= kDynamicBatchIndexLimit || first.topology == kPrimitiveLineStrip)
        {
            DrawOneByOne(draw, i, i + 1);
            ++i;
        }
        else
            i = DrawDynamicRun(draw, i);
    }
}
