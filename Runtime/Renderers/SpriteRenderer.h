#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ObjectModel/PPtr.h"

class Sprite;
struct SpriteRenderData;
class Texture2D;
struct BatchInstanceData;

// Draws one sprite tinted by a colour. The sprite's small mesh is copied into the device's dynamic
// buffer at every draw with the tint as vertex colour; its texture reaches the shader through the
// renderer's property block, so that every sprite renderer can share one material and batch.
class SpriteRenderer : public Renderer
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
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    const ColorRGBAf& GetColor() const { return m_Color; }

    // Index and vertex counts of the sprite's mesh; both 0 without a sprite or indices.
    void GetMeshCounts(uint32_t& indexCount, uint32_t& vertexCount) const;

    // The batch draw of two or more consecutive sprite entries of one pass.
    static void RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelBindings& channels);
    static void RenderBatch(const BatchInstanceData* entries, size_t count, uint32_t indexCount, uint32_t vertexCount,
                            const ChannelBindings& channels);

    void UpdateTextureProperties();

private:
    // The sprite's data when it has something to draw, else null.
    SpriteRenderData* DrawnRenderData() const;
    // The batch draw over sprites already resolved (null for one that draws nothing) with their packed
    // tints.
    static void DrawBatch(const BatchInstanceData* entries, SpriteRenderData* const* data, const uint32_t* colors,
                          size_t count, uint32_t indexCount, uint32_t vertexCount, const ChannelBindings& channels);

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1, 1, 1, 1};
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

// Grows runs entry by entry: an entry that would take the current run past kMaxBatchIndices indices
// starts the next one (an entry larger than that is a run of its own).
struct SpriteBatchRunBuilder
{
    SpriteBatchRun current = {0, 0, 0, 0};
    // Adds entry `index`; true when it closed the current run first (then `closed` holds that run).
    bool Add(size_t index, uint32_t indexCount, uint32_t vertexCount, SpriteBatchRun& closed);
    bool HasOpenRun() const { return current.count > 0; }
};

// Splits entries (their index and vertex counts) into runs of at most kMaxBatchIndices indices; an
// entry larger than that is a run of its own. Returns the number of runs written.
size_t SplitSpriteBatches(const uint32_t* indexCounts, const uint32_t* vertexCounts, size_t count,
                          SpriteBatchRun* outRuns);

// The sprites' vertex writer is the device's (TransformSpriteVertices in GfxDevice.h).

