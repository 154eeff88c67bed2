#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Renderer.h"
#include "Foundation/Utilities/UserList.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ObjectModel/PPtr.h"

class Sprite;
struct SpriteRenderData;
class Texture2D;
struct BatchInstanceData;
struct DynamicBatchSpriteSource;

// Draws one sprite tinted by a colour. The sprite's small mesh is copied into the device's dynamic
// buffer at every draw with the tint as vertex colour; its texture reaches the shader through the
// renderer's property block, so that every sprite renderer can share one material and batch.
// The sprite is resolved once after it changes (the renderer is one of its users, told when it goes) and
// the tint packed once after it or the colour space changes, so a draw reads them from the renderer.
class SpriteRenderer : public Renderer, public UserListListener
{
    ZANTH_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    // A batch holds at most this many indices (16-bit rebased indices stay in range).
    static const uint32_t kMaxBatchIndices = 2048;

    explicit SpriteRenderer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SpriteRenderer() override;

    static void InitializeClass();
    static void CleanupClass();
    // The built-in "Sprites-Default.mat"; registered as a graphics-initialised callback.
    static void LoadDefaultSpriteMaterial();
    static Material* GetDefaultSpriteMaterial();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;
    void RenderBatch(const BatchInstanceData* instances, size_t count, const ChannelBindings& channels) override
    {
        RenderMultiple(instances, count, channels);
    }

    void SetSprite(PPtr<Sprite> sprite);
    Sprite* GetSprite() const;
    PPtr<Sprite> GetSpritePPtr() const { return m_Sprite; }
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }

    // Index and vertex counts of the sprite's mesh; both 0 without a sprite or indices.
    void GetMeshCounts(uint32_t& indexCount, uint32_t& vertexCount) const;
    bool GetDrawnContentKey(uint64_t& key) const override;
    // The sprite's opaque inside, while the tint's alpha is 1 and the texture samples it as it was built:
    // without mipmaps, 8-bit alpha, its pixels unchanged since they were first uploaded.
    bool GetOpaqueCover(OpaqueCover& cover) override;
    bool HasInvisibleTint() override;

    // The batch draw of two or more consecutive sprite entries of one pass.
    static void RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelBindings& channels);
    static void RenderBatch(const BatchInstanceData* entries, size_t count, uint32_t indexCount, uint32_t vertexCount,
                            const ChannelBindings& channels);

    void UpdateTextureProperties();

    void OnUserListObjectDeleted() override;
    void OnUserListObjectModified() override {}

private:
    // The sprite's data when it has something to draw, else null.
    SpriteRenderData* DrawnRenderData();
    SpriteRenderData* ResolveSprite();
    uint32_t PackedColor(bool linear);
    uint32_t PackColor(bool linear);
    // Asks for the renderer's fields that a batch reads.
    static void PrefetchDrawRecord(BaseRenderer* renderer);
    struct RunList;
    // Adds an entry with its sprite's data (null, or without indices, for one that draws nothing) unless
    // it would take the run past kMaxBatchIndices; false then (a run's first entry always goes in).
    static bool AddToRun(RunList& run, bool first, const BatchInstanceData& entry, SpriteRenderData* rd,
                         uint32_t color);
    // Lists entries from `e` on whose renderers' sprite and tint are current into the run; stops at the
    // first that is not (returned) or that would overfill the run (`full` set, returned).
    static const BatchInstanceData* ListCurrentEntries(const BatchInstanceData* e, const BatchInstanceData* end,
                                                       const BatchInstanceData* runFirst,
                                                       const BatchInstanceData* prefetchEnd, int8_t colorSpace,
                                                       RunList& list, bool& full);
    // The batch draw of resolved sprites: `data` is each one's render data (it takes the batch's fence);
    // the first renderer's property block stands for the batch's.
    static void DrawBatch(SpriteRenderer* first, const DynamicBatchSpriteSource* sprites, SpriteRenderData* const* data,
                          size_t count, uint32_t indexCount, uint32_t vertexCount, const ChannelBindings& channels);

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1, 1, 1, 1};
    // What a draw reads, beside the fields it comes from: the resolved sprite's data (null until
    // resolved), the sprite it was resolved from, and the packed tint with the colour space it was
    // packed for (-1: not packed).
    SpriteRenderData* m_DrawnData = nullptr;
    InstanceID m_DrawnSpriteID = 0;
    uint32_t m_PackedColor = 0;
    int8_t m_PackedColorSpace = -1;
    UserListNode m_SpriteUser;
};

// The tint as the vertex stream carries it: linear in a linear project, each component clamped and
// packed to 8 bits (r in the lowest byte).
uint32_t PackSpriteVertexColor(const ColorRGBAf& color, bool linear);

// One run of consecutive batch entries drawn together.
struct SpriteBatchRun
{
    size_t first;
    size_t count;
    uint32_t indexCount;
    uint32_t vertexCount;
};

// Whether an entry of indexCount indices joins a run that holds runIndices: not when it would take the
// run past kMaxBatchIndices, unless it is the run's first (an entry larger than that is a run of its own).
inline bool SpriteRunTakes(bool first, uint32_t runIndices, uint32_t indexCount)
{
    return first || runIndices + indexCount <= SpriteRenderer::kMaxBatchIndices;
}

// Splits entries (their index and vertex counts) into runs of at most kMaxBatchIndices indices; an
// entry larger than that is a run of its own. Returns the number of runs written.
size_t SplitSpriteBatches(const uint32_t* indexCounts, const uint32_t* vertexCounts, size_t count,
                          SpriteBatchRun* outRuns);

// The sprites' vertex writer is the device's (TransformSpriteVertices in GfxDevice.h).

