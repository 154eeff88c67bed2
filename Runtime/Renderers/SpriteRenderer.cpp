#include "Runtime/Renderers/SpriteRenderer.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

static_assert(sizeof(SpriteVertex) == 20, "sprite source vertices are position and uv");

namespace
{
PPtr<Material> gDefaultSpriteMaterial;
int gMainTexID = -1;
int gMainTexTexelSizeID = -1;

uint8_t PackComponent(float c)
{
    // NaN (from a file) packs as 0 like a negative value.
    if (!(c > 0.0f))
        return 0;
    if (c > 1.0f)
        return 255;
    return uint8_t(c * 255.0f + 0.5f);
}
} // namespace

uint32_t PackSpriteVertexColor(const ColorRGBAf& color, bool linear)
{
    float r = color.r, g = color.g, b = color.b;
    if (linear)
    {
        r = GammaToLinearSpace(r);
        g = GammaToLinearSpace(g);
        b = GammaToLinearSpace(b);
    }
    return uint32_t(PackComponent(r)) | uint32_t(PackComponent(g)) << 8 | uint32_t(PackComponent(b)) << 16 |
           uint32_t(PackComponent(color.a)) << 24;
}

bool SpriteBatchRunBuilder::Add(size_t index, uint32_t indexCount, uint32_t vertexCount, SpriteBatchRun& closed)
{
    bool closedRun = false;
    if (current.count > 0 && current.indexCount + indexCount > SpriteRenderer::kMaxBatchIndices)
    {
        closed = current;
        closedRun = true;
        current = {index, 0, 0, 0};
    }
    if (current.count == 0)
        current.first = index;
    ++current.count;
    current.indexCount += indexCount;
    current.vertexCount += vertexCount;
    return closedRun;
}

size_t SplitSpriteBatches(const uint32_t* indexCounts, const uint32_t* vertexCounts, size_t count,
                          SpriteBatchRun* outRuns)
{
    size_t runs = 0;
    SpriteBatchRunBuilder builder;
    for (size_t i = 0; i < count; ++i)
        if (builder.Add(i, indexCounts[i], vertexCounts[i], outRuns[runs]))
            ++runs;
    if (builder.HasOpenRun())
        outRuns[runs++] = builder.current;
    return runs;
}

static_assert(sizeof(SpriteVertex) == 20, "the device's sprite writer reads 20-byte vertices");

void SpriteRenderer::RegisterClass() { RegisterObjectClass<SpriteRenderer>(kConcreteClass); }

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode)
{
    m_CastShadows = false;
    m_ReceiveShadows = false;
}

SpriteRenderer::~SpriteRenderer() = default;

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Sprite);
    TRANSFER(m_Color);
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(SpriteRenderer)

void SpriteRenderer::InitializeClass()
{
    gMainTexID = FastPropertyName().Init("_MainTex");
    gMainTexTexelSizeID = FastPropertyName().Init("_MainTex_TexelSize");
    GlobalCallbacks::Get().graphicsInitialized.Register(&SpriteRenderer::LoadDefaultSpriteMaterial);
}

void SpriteRenderer::CleanupClass()
{
    GlobalCallbacks::Get().graphicsInitialized.Unregister(&SpriteRenderer::LoadDefaultSpriteMaterial);
    gDefaultSpriteMaterial = PPtr<Material>();
}

void SpriteRenderer::LoadDefaultSpriteMaterial()
{
    Object* object = GetBuiltinResourceTable().GetResource(Material::kClassID, EngineString("Sprites-Default.mat"));
    gDefaultSpriteMaterial = static_cast<Material*>(object);
}

Material* SpriteRenderer::GetDefaultSpriteMaterial() { return gDefaultSpriteMaterial; }

void SpriteRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    TransformChanged();
    UpdateTextureProperties();
}

void SpriteRenderer::SmartReset()
{
    SetMaterialCount(1);
    SetMaterial(gDefaultSpriteMaterial, 0);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    TransformChanged();
    UpdateTextureProperties();
}

Sprite* SpriteRenderer::GetSprite() const { return m_Sprite; }

void SpriteRenderer::UpdateTextureProperties()
{
    Sprite* sprite = m_Sprite;
    if (sprite == nullptr)
        return;
    MaterialPropertyBlock& block = GetOrCreateCustomProperties();
    Texture2D* texture = sprite->GetRenderData().texture;
    float texelSize[4] = {0, 0, 0, 0};
    int textureID = 0;
    if (texture)
    {
        textureID = int(texture->GetTextureID().m_ID);
        texelSize[0] = texture->GetTexelSizeX();
        texelSize[1] = texture->GetTexelSizeY();
        texelSize[2] = float(texture->GetWidth());
        texelSize[3] = float(texture->GetHeight());
    }
    block.ReplacePropertyTexture(gMainTexID, kTexDim2D, textureID);
    block.ReplacePropertyVector(gMainTexTexelSizeID, texelSize);
    ComputeCustomPropertiesHash();
}

void SpriteRenderer::UpdateTransformInfo()
{
    if (GetGameObjectPtr() == nullptr || GetGameObject().GetTransformComponent() == nullptr)
        return;
    Transform& transform = GetTransformForRendering();
    if (m_TransformDirty)
    {
        // Sprites are drawn with the full matrix; their normals are always renormalised.
        const uint32_t type = uint32_t(transform.CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix));
        m_TransformInfo.transformType = (type & ~3u) | 2u;
        m_TransformInfo.invScale = 1.0f;
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    m_TransformInfo.worldAABB = TransformAABBSlow(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
}

void SpriteRenderer::UpdateLocalAABB()
{
    if (Sprite* sprite = m_Sprite)
        m_TransformInfo.localAABB = sprite->CalculateBounds();
    else
        m_TransformInfo.localAABB = AABB(Vector3f::zero, Vector3f::zero);
}

void SpriteRenderer::GetMeshCounts(uint32_t& indexCount, uint32_t& vertexCount) const
{
    indexCount = vertexCount = 0;
    Sprite* sprite = m_Sprite;
    if (sprite == nullptr || sprite->GetRenderData().indices.empty())
        return;
    indexCount = uint32_t(sprite->GetRenderData().indices.size());
    vertexCount = uint32_t(sprite->GetRenderData().vertices.size());
}

void SpriteRenderer::Render(int, const ChannelBindings& channels)
{
    Sprite* sprite = m_Sprite;
    uint32_t indexCount, vertexCount;
    GetMeshCounts(indexCount, vertexCount);
    if (sprite == nullptr || indexCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const uint32_t mask = GetSpriteAvailableChannels(channels.GetSourceMask());
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(mask, vertexCount, indexCount, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices))
        return;
    const SpriteRenderData& data = sprite->GetRenderData();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    TransformSpriteVertices(identity, reinterpret_cast<const uint8_t*>(data.vertices.data()), int(vertexCount),
                            static_cast<uint8_t*>(vertices), GetDefaultVertexStride(mask),
                            PackSpriteVertexColor(m_Color, IsActiveColorSpaceLinear()), (mask & 2u) != 0,
                            (mask & 32u) != 0);
    std::memcpy(indices, data.indices.data(), indexCount * sizeof(uint16_t));
    vbo.ReleaseChunk(vertexCount, indexCount);
    if (m_CustomProperties)
        device.SetMaterialProperties(*m_CustomProperties);
    vbo.DrawChunk(channels);
}

SpriteRenderData* SpriteRenderer::DrawnRenderData() const
{
    Sprite* sprite = m_Sprite;
    SpriteRenderData* rd = sprite != nullptr ? &sprite->GetRenderData() : nullptr;
    return rd != nullptr && !rd->indices.empty() ? rd : nullptr;
}

void SpriteRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelBindings& channels)
{
    // Each sprite is resolved and its tint packed once, in one visit of each renderer; entries whose
    // sprite is gone count for nothing and are passed over. A run is drawn as soon as it closes, while
    // its entries are still in the cache.
    DynamicArray<SpriteRenderData*> data(kMemTempAlloc);
    DynamicArray<uint32_t> colors(kMemTempAlloc);
    data.resize_uninitialized(count);
    colors.resize_uninitialized(count);
    const bool linear = IsActiveColorSpaceLinear();
    auto draw = [&](const SpriteBatchRun& run) {
        if (run.indexCount > 0)
            DrawBatch(entries + run.first, data.data() + run.first, colors.data() + run.first, run.count,
                      run.indexCount, run.vertexCount, channels);
    };
    // Each renderer's sprite and tint are a cache miss of their own: asked for a few entries ahead, the
    // misses overlap instead of following one another.
    constexpr size_t kAhead = 8;
    auto prefetch = [entries](size_t i) {
        const SpriteRenderer* renderer = static_cast<const SpriteRenderer*>(entries[i].renderer);
        __builtin_prefetch(&renderer->m_Sprite);
        __builtin_prefetch(&renderer->m_Color.a);
    };
    for (size_t i = 0; i < count && i < kAhead; ++i)
        prefetch(i);
    SpriteBatchRunBuilder runs;
    SpriteBatchRun closed;
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kAhead < count)
            prefetch(i + kAhead);
        const SpriteRenderer* renderer = static_cast<SpriteRenderer*>(entries[i].renderer);
        SpriteRenderData* rd = renderer->DrawnRenderData();
        data[i] = rd;
        colors[i] = rd ? PackSpriteVertexColor(renderer->m_Color, linear) : 0u;
        if (runs.Add(i, rd ? uint32_t(rd->indices.size()) : 0u, rd ? uint32_t(rd->vertices.size()) : 0u, closed))
            draw(closed);
    }
    if (runs.HasOpenRun())
        draw(runs.current);
}

void SpriteRenderer::RenderBatch(const BatchInstanceData* entries, size_t count, uint32_t indexCount,
                                 uint32_t vertexCount, const ChannelBindings& channels)
{
    DynamicArray<SpriteRenderData*> data(kMemTempAlloc);
    DynamicArray<uint32_t> colors(kMemTempAlloc);
    data.resize_uninitialized(count);
    colors.resize_uninitialized(count);
    const bool linear = IsActiveColorSpaceLinear();
    for (size_t i = 0; i < count; ++i)
    {
        const SpriteRenderer* renderer = static_cast<SpriteRenderer*>(entries[i].renderer);
        data[i] = renderer->DrawnRenderData();
        colors[i] = data[i] ? PackSpriteVertexColor(renderer->m_Color, linear) : 0u;
    }
    DrawBatch(entries, data.data(), colors.data(), count, indexCount, vertexCount, channels);
}

void SpriteRenderer::DrawBatch(const BatchInstanceData* entries, SpriteRenderData* const* data, const uint32_t* colors,
                               size_t count, uint32_t indexCount, uint32_t vertexCount, const ChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    // One batch shares one property hash, so the first block stands for all (the shared texture).
    SpriteRenderer* first = static_cast<SpriteRenderer*>(entries[0].renderer);
    if (first->GetCustomProperties())
        device.SetMaterialProperties(*first->GetCustomProperties());
    const uint32_t mask = GetSpriteAvailableChannels(channels.GetSourceMask());
    // The fence inserted after the draw: every sprite read by this batch is in use until it passes.
    const uint32_t fence = device.GetNextCPUFence();
    if (!device.BeginDynamicBatching(channels, mask, vertexCount, indexCount, kPrimitiveTriangles))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        SpriteRenderData* rd = data[i];
        if (rd == nullptr)
            continue;
        rd->cpuFence = fence;
        rd->fencePending = true;
        device.DynamicBatchSprite(entries[i].matrix, reinterpret_cast<const uint8_t*>(rd->vertices.data()),
                                  int(rd->vertices.size()), rd->indices.data(), int(rd->indices.size()), colors[i]);
    }
    device.SetInverseScale(1.0f);
    device.EndDynamicBatching(0);
    device.InsertCPUFence();
}
