/*
 * Draws sprites by writing their tinted vertices into the device's dynamic buffers, singly or many
 * to a draw. A renderer caches the render data it resolved and its packed tint; DrawnRenderData
 * and PackedColor refresh these at the next use once the sprite, colour or colour space has
 * changed. RenderMultiple gathers its entries into runs that fit the index limit and passes each
 * to DrawBatch, while RenderBatch takes the totals from its caller. DrawBatch stamps the sprites
 * it reads with the fence that follows the draw. The texture travels in the custom property block,
 * not with the vertices.
 */
#include "Runtime/Renderers/SpriteRenderer.h"

#include <cstring>

#include "Foundation/Utilities/GlobalCallbacks.h"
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

// Clamps to the range 0 to 1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5, so 128.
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

// Red lands in the lowest byte and alpha in the highest, which HasInvisibleTint and GetOpaqueCover
// rely on when they shift by 24. Opaque red is 0xFF0000FF.
uint32_t PackSpriteVertexColor(const ColorRGBAf& color, bool linear)
{
    float r = color.r, g = color.g, b = color.b;
    // Alpha is coverage, not light, so it stays out of the conversion.
    if (linear)
    {
        r = GammaToLinearSpace(r);
        g = GammaToLinearSpace(g);
        b = GammaToLinearSpace(b);
    }
    return uint32_t(PackComponent(r)) | uint32_t(PackComponent(g)) << 8 | uint32_t(PackComponent(b)) << 16 |
           uint32_t(PackComponent(color.a)) << 24;
}

// Greedy split in input order; entries are never reordered. With a limit of 100 indices, counts
// 60, 30 and 20 would give a run of two entries with 90 and a run of one with 20. outRuns needs
// room for count runs, the case where no two entries fit together.
size_t SplitSpriteBatches(const uint32_t* indexCounts, const uint32_t* vertexCounts, size_t count,
                          SpriteBatchRun* outRuns)
{
    size_t runs = 0;
    SpriteBatchRun current = {0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i)
    {
        if (!SpriteRunTakes(current.count == 0, current.indexCount, indexCounts[i]))
        {
            outRuns[runs++] = current;
            current = {i, 0, 0, 0};
        }
        if (current.count == 0)
            current.first = i;
        ++current.count;
        current.indexCount += indexCounts[i];
        current.vertexCount += vertexCounts[i];
    }
    if (current.count > 0)
        outRuns[runs++] = current;
    return runs;
}

static_assert(sizeof(SpriteVertex) == 20, "the device's sprite writer reads 20-byte vertices");

void SpriteRenderer::RegisterClass() { RegisterObjectClass<SpriteRenderer>(kConcreteClass); }

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSprite, label, mode), m_SpriteUser(this, this)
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
    // A colour read from a stream is packed again at the next draw.
    m_PackedColorSpace = -1;
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(SpriteRenderer)

void SpriteRenderer::InitializeClass()
{
    gMainTexID = FastPropertyName().Init("_MainTex");
    gMainTexTexelSizeID = FastPropertyName().Init("_MainTex_TexelSize");
    // The material is loaded from the callback, so the default is not available until that has
    // run.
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

// Loading writes m_Sprite directly, without SetSprite, so the bounds and texture properties that
// depend on it are brought up to date here.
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

// Leaves the cached render data alone: the changed instance id makes DrawnRenderData resolve
// again. TransformChanged is needed because the bounds come from the sprite.
void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    TransformChanged();
    UpdateTextureProperties();
}

Sprite* SpriteRenderer::GetSprite() const { return m_Sprite; }

// Marks the packed tint stale instead of packing at once, so several changes between draws cost
// one conversion.
void SpriteRenderer::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    m_PackedColorSpace = -1;
}

void SpriteRenderer::OnUserListObjectDeleted()
{
    // The sprite is going: the next draw resolves the pointer again (to nothing, or to what is loaded then).
    m_DrawnData = nullptr;
    m_DrawnSpriteID = 0;
}

// The rare path of DrawnRenderData, kept out of line so that the inlined check stays small.
// Without a sprite, the user-list link, data and id are all emptied together.
__attribute__((noinline, cold)) SpriteRenderData* SpriteRenderer::ResolveSprite()
{
    Sprite* sprite = m_Sprite.GetInstanceID() != 0 ? static_cast<Sprite*>(m_Sprite) : nullptr;
    if (sprite == nullptr)
    {
        m_SpriteUser.Clear();
        m_DrawnData = nullptr;
        m_DrawnSpriteID = 0;
        return nullptr;
    }
    // m_DrawnData is a raw pointer into the sprite. Being on the sprite's user list is what brings
    // the OnUserListObjectDeleted call, which drops the pointer before it can dangle.
    sprite->GetUserList().AddUser(m_SpriteUser);
    m_DrawnData = &sprite->GetRenderData();
    m_DrawnSpriteID = m_Sprite.GetInstanceID();
    return m_DrawnData;
}

// Returns null for a missing sprite and for one without indices, so callers need one test only.
// Emptiness is tested at each call rather than cached, so indices filled in later are picked up.
inline SpriteRenderData* SpriteRenderer::DrawnRenderData()
{
    SpriteRenderData* rd = m_DrawnData;
    if (rd == nullptr || m_DrawnSpriteID != m_Sprite.GetInstanceID())
        rd = ResolveSprite();
    return rd != nullptr && !rd->indices.empty() ? rd : nullptr;
}

__attribute__((noinline, cold)) uint32_t SpriteRenderer::PackColor(bool linear)
{
    m_PackedColor = PackSpriteVertexColor(m_Color, linear);
    // Holds 0 or 1 for the space packed for; the stale mark -1 matches neither, and a switch of
    // colour space repacks as well.
    m_PackedColorSpace = int8_t(linear);
    return m_PackedColor;
}

inline uint32_t SpriteRenderer::PackedColor(bool linear)
{
    return m_PackedColorSpace == int8_t(linear) ? m_PackedColor : PackColor(linear);
}

// Publishes the sprite's texture through the property block. Without a sprite the block keeps what
// it had; with a sprite but no texture, id and sizes are written as 0, replacing the former
// texture's.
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
    // Comes after both replacements, because renderers share a batch by this hash and DrawBatch
    // applies just one block for all of them.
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
        // Replaces the low two bits by 2 and keeps the others: a type of 5 becomes 4 | 2 = 6.
        m_TransformInfo.transformType = (type & ~3u) | 2u;
        m_TransformInfo.invScale = 1.0f;
    }
    // The local box must be current before the world box is derived from it below; that one is
    // recomputed even when neither flag is set.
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

// Gives 0 for both counts when there is no sprite or it has no indices, the cases where
// DrawnRenderData returns null. It reads m_Sprite itself because a const method cannot refresh the
// cache.
void SpriteRenderer::GetMeshCounts(uint32_t& indexCount, uint32_t& vertexCount) const
{
    indexCount = vertexCount = 0;
    Sprite* sprite = m_Sprite;
    if (sprite == nullptr || sprite->GetRenderData().indices.empty())
        return;
    indexCount = uint32_t(sprite->GetRenderData().indices.size());
    vertexCount = uint32_t(sprite->GetRenderData().vertices.size());
}

// Hashes the sprite, its geometry buffers, its texture and the tint, so an altered key means the
// drawn content may have changed. The transform is not part of the key.
bool SpriteRenderer::GetDrawnContentKey(uint64_t& key) const
{
    // The sprite as the next draw resolves it (the resolved pointer may still be the last sprite's).
    const Sprite* sprite = m_Sprite;
    const SpriteRenderData* drawn = sprite != nullptr ? &sprite->GetRenderData() : nullptr;
    uint32_t color[4];
    std::memcpy(color, &m_Color, sizeof color);
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(uint64_t(uint32_t(m_Sprite.GetInstanceID())));
    mix(uint64_t(reinterpret_cast<uintptr_t>(drawn)));
    if (drawn != nullptr)
    {
        // The size is shifted into the top 16 bits before the xor, so that a changed length at the
        // same address shows up in the key.
        mix(uint64_t(reinterpret_cast<uintptr_t>(drawn->vertices.data())) ^ drawn->vertices.size() << 48);
        mix(uint64_t(reinterpret_cast<uintptr_t>(drawn->indices.data())) ^ drawn->indices.size() << 48);
        mix(uint64_t(uint32_t(drawn->texture.GetInstanceID())));
    }
    mix(uint64_t(color[0]) | uint64_t(color[1]) << 32);
    mix(uint64_t(color[2]) | uint64_t(color[3]) << 32);
    // This count belongs to the Texture class, not to this sprite's texture, so an unrelated
    // texture's change can alter the key as well.
    mix(Texture::GetContentChangeCount());
    key = h;
    return true;
}

// Tests the packed byte, so an alpha that rounds to 0 counts as invisible: 0.001 gives 0.255 +
// 0.5, cut to 0.
bool SpriteRenderer::HasInvisibleTint()
{
    return (PackedColor(IsActiveColorSpaceLinear()) >> 24) == 0u;
}

// Offers the sprite's opaque geometry and refuses in doubtful cases. cover is left untouched on
// refusal; on success it points into the sprite's render data and owns nothing, so it holds only
// as long as that data does.
bool SpriteRenderer::GetOpaqueCover(OpaqueCover& cover)
{
    const SpriteRenderData* data = DrawnRenderData();
    // The tint must pack to exactly 255: an alpha of 0.999 still does, 0.99 packs to 252 and is
    // refused.
    if (data == nullptr || data->opaqueIndices.empty() || (PackedColor(IsActiveColorSpaceLinear()) >> 24) != 255u)
        return false;
    // Mip levels, repeated uploads or a different wrap mode could make the sampled alpha differ
    // from what the stored opaque area assumes.
    const Texture2D* texture = data->texture;
    if (texture == nullptr || texture->HasMipMaps() || texture->GetUploadCount() > 1 ||
        texture->GetWrapMode() != data->opaqueInsideWrapMode)
        return false;
    const TextureFormat format = texture->GetTextureFormat();
    if (format != RGBA32 && format != ARGB32 && format != BGRA32)
        return false;
    cover.positions = reinterpret_cast<const uint8_t*>(data->opaqueVertices.data());
    cover.stride = sizeof(SpriteVertex);
    cover.vertexCount = uint32_t(data->opaqueVertices.size());
    cover.indices = data->opaqueIndices.data();
    cover.indexCount = uint32_t(data->opaqueIndices.size());
    return true;
}

void SpriteRenderer::Render(int, const ChannelBindings& channels)
{
    const SpriteRenderData* data = DrawnRenderData();
    if (data == nullptr)
        return;
    const uint32_t indexCount = uint32_t(data->indices.size());
    const uint32_t vertexCount = uint32_t(data->vertices.size());
    GfxDevice& device = GetGfxDevice();
    const uint32_t mask = GetSpriteAvailableChannels(channels.GetSourceMask());
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(mask, vertexCount, indexCount, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices))
        return;
    // The vertices stay in local space here, whereas each batched entry brings its own matrix.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    TransformSpriteVertices(identity, reinterpret_cast<const uint8_t*>(data->vertices.data()), int(vertexCount),
                            static_cast<uint8_t*>(vertices), GetDefaultVertexStride(mask),
                            PackedColor(IsActiveColorSpaceLinear()), (mask & 2u) != 0, (mask & 32u) != 0);
    // The chunk holds this sprite alone, so its 16-bit indices need no offset.
    std::memcpy(indices, data->indices.data(), indexCount * sizeof(uint16_t));
    vbo.ReleaseChunk(vertexCount, indexCount);
    if (m_CustomProperties)
        device.SetMaterialProperties(*m_CustomProperties);
    vbo.DrawChunk(channels);
}

namespace
{
// Batch entries always hold a renderer.
inline SpriteRenderer* AsSpriteRenderer(BaseRenderer* renderer)
{
    // Lets the compiler drop the null test of the downcast. A null entry would be undefined
    // behaviour, so entry lists must be filled completely.
    if (renderer == nullptr)
        __builtin_unreachable();
    return static_cast<SpriteRenderer*>(renderer);
}
} // namespace

// Asks for the two places in the renderer that the listing loop reads. It is a hint and changes no
// result.
inline void SpriteRenderer::PrefetchDrawRecord(BaseRenderer* base)
{
    const SpriteRenderer* renderer = AsSpriteRenderer(base);
    __builtin_prefetch(&renderer->m_Sprite);
    __builtin_prefetch(&renderer->m_PackedColorSpace);
}

// The run being listed: the sprites the device writes from, their render data, and the run's counts.
struct SpriteRenderer::RunList
{
    DynamicBatchSpriteSource* out;
    SpriteRenderData** outData;
    uint32_t indices;
    uint32_t vertices;
};

// Takes one entry into the run. False means the run is full and nothing was changed, so the same
// entry has to open the next run. An accepted entry with nothing to draw adds 0 to the counts and
// is not listed.
__attribute__((always_inline)) inline bool SpriteRenderer::AddToRun(RunList& run, bool first,
                                                                    const BatchInstanceData& entry,
                                                                    SpriteRenderData* rd, uint32_t color)
{
    const bool drawn = rd != nullptr && !rd->indices.empty();
    const uint32_t indexCount = drawn ? uint32_t(rd->indices.size()) : 0u;
    const uint32_t vertexCount = drawn ? uint32_t(rd->vertices.size()) : 0u;
    if (!SpriteRunTakes(first, run.indices, indexCount))
        return false;
    run.indices += indexCount;
    run.vertices += vertexCount;
    if (drawn)
    {
        *run.out++ = {entry.matrix, reinterpret_cast<const uint8_t*>(rd->vertices.data()), rd->indices.data(),
                      vertexCount, indexCount, color};
        *run.outData++ = rd;
    }
    return true;
}

namespace
{
// Each renderer is a cache miss of its own: asked for a few entries ahead, the misses overlap instead
// of following one another.
constexpr size_t kPrefetchAhead = 8;
} // namespace

// The fast loop over renderers whose sprite and tint are up to date. It returns the first entry
// not taken: with full set, that entry starts a new run; without it, either the caller has to
// refresh that renderer or the end was reached.
const BatchInstanceData* SpriteRenderer::ListCurrentEntries(const BatchInstanceData* e, const BatchInstanceData* end,
                                                            const BatchInstanceData* runFirst,
                                                            const BatchInstanceData* prefetchEnd, int8_t colorSpace,
                                                            RunList& list, bool& full)
{
    // A function of its own without calls, so that the loop keeps the run in registers.
    RunList run = list;
    for (; e != end; ++e)
    {
        // prefetchEnd keeps the look-ahead inside the array: of 20 entries, entry 11 is the last
        // to look ahead, at entry 19.
        if (e < prefetchEnd)
            PrefetchDrawRecord(e[kPrefetchAhead].renderer);
        const SpriteRenderer* renderer = AsSpriteRenderer(e->renderer);
        SpriteRenderData* rd = renderer->m_DrawnData;
        if (rd == nullptr || renderer->m_DrawnSpriteID != renderer->m_Sprite.GetInstanceID() ||
            renderer->m_PackedColorSpace != colorSpace)
            break;
        if (!AddToRun(run, e == runFirst, *e, rd, renderer->m_PackedColor))
        {
            full = true;
            break;
        }
    }
    list = run;
    return e;
}

void SpriteRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelBindings& channels)
{
    // Run by run, one visit of each renderer reads its resolved sprite and packed tint into the list the
    // device writes from, and the run is drawn as soon as it closes, while its sprites are still in the
    // cache. A run takes entries until the next would take it past kMaxBatchIndices (SpriteRunTakes);
    // entries whose sprite is gone count for nothing and are passed over.
    DynamicArray<DynamicBatchSpriteSource> sprites(kMemTempAlloc);
    DynamicArray<SpriteRenderData*> data(kMemTempAlloc);
    // Sized for the case where one run takes all entries. Each run writes from the front again, so
    // DrawBatch must be done with the lists when it returns.
    sprites.resize_uninitialized(count);
    data.resize_uninitialized(count);
    const bool linear = IsActiveColorSpaceLinear();
    for (size_t i = 0; i < count && i < kPrefetchAhead; ++i)
        PrefetchDrawRecord(entries[i].renderer);
    const BatchInstanceData* e = entries;
    const BatchInstanceData* const end = entries + count;
    // With fewer than 8 entries, end - kPrefetchAhead would point before the array.
    const BatchInstanceData* const prefetchEnd = count > kPrefetchAhead ? end - kPrefetchAhead : entries;
    while (e != end)
    {
        const BatchInstanceData* const runFirst = e;
        RunList run = {sprites.data(), data.data(), 0, 0};
        bool full = false;
        while (!full && e != end)
        {
            e = ListCurrentEntries(e, end, runFirst, prefetchEnd, int8_t(linear), run, full);
            if (full || e == end)
                break;
            // This renderer's sprite is resolved (or found gone) and its tint packed first.
            if (e < prefetchEnd)
                PrefetchDrawRecord(e[kPrefetchAhead].renderer);
            SpriteRenderer* renderer = AsSpriteRenderer(e->renderer);
            SpriteRenderData* rd = renderer->DrawnRenderData();
            const uint32_t color = renderer->PackedColor(linear);
            // When full, e stays on this entry and the next run begins with it, its sprite and
            // tint by then refreshed.
            if (!AddToRun(run, e == runFirst, *e, rd, color))
                full = true;
            else
                ++e;
        }
        if (run.indices > 0)
            DrawBatch(AsSpriteRenderer(runFirst->renderer), sprites.data(), data.data(),
                      size_t(run.out - sprites.data()), run.indices, run.vertices, channels);
    }
}

// Draws the entries as one batch without splitting. The caller's counts size the batch, so they
// must cover the sprites listed here.
void SpriteRenderer::RenderBatch(const BatchInstanceData* entries, size_t count, uint32_t indexCount,
                                 uint32_t vertexCount, const ChannelBindings& channels)
{
    DynamicArray<DynamicBatchSpriteSource> sprites(kMemTempAlloc);
    DynamicArray<SpriteRenderData*> data(kMemTempAlloc);
    sprites.resize_uninitialized(count);
    data.resize_uninitialized(count);
    const bool linear = IsActiveColorSpaceLinear();
    size_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(entries[i].renderer);
        SpriteRenderData* rd = renderer->DrawnRenderData();
        if (rd == nullptr)
            continue;
        sprites[written] = {entries[i].matrix, reinterpret_cast<const uint8_t*>(rd->vertices.data()),
                            rd->indices.data(), uint32_t(rd->vertices.size()), uint32_t(rd->indices.size()),
                            renderer->PackedColor(linear)};
        data[written++] = rd;
    }
    // The property block comes from the first entry even if its own sprite was skipped.
    if (count > 0)
        DrawBatch(static_cast<SpriteRenderer*>(entries[0].renderer), sprites.data(), data.data(), written, indexCount,
                  vertexCount, channels);
}

// Writes all listed sprites into one dynamic batch and draws it. The fence number is read before
// the draw and the fence inserted after it, so no other fence may be inserted in between, or the
// sprites would carry the wrong number.
void SpriteRenderer::DrawBatch(SpriteRenderer* first, const DynamicBatchSpriteSource* sprites,
                               SpriteRenderData* const* data, size_t count, uint32_t indexCount, uint32_t vertexCount,
                               const ChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    // One batch shares one property hash, so the first block stands for all (the shared texture).
    if (first->GetCustomProperties())
        device.SetMaterialProperties(*first->GetCustomProperties());
    const uint32_t mask = GetSpriteAvailableChannels(channels.GetSourceMask());
    // The fence inserted after the draw: every sprite read by this batch is in use until it passes.
    const uint32_t fence = device.GetNextCPUFence();
    // Leaves before the sprites are marked: no fence is inserted on this path, so they would be
    // held for a draw that never happened.
    if (!device.BeginDynamicBatching(channels, mask, vertexCount, indexCount, kPrimitiveTriangles))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        data[i]->cpuFence = fence;
        data[i]->fencePending = true;
    }
    device.DynamicBatchSprites(sprites, count);
    device.SetInverseScale(1.0f);
    device.EndDynamicBatching(0);
    device.InsertCPUFence();
}
