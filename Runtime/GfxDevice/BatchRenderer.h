#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/DynamicArray.h"
#include "Runtime/GfxDevice/ChannelBindings.h"

class Renderer;

// Renderer kinds that batch together.
enum
{
    kBatchKindNone = 0,
    kBatchKindMesh = 1,
    kBatchKindSprite = 4,
    kBatchKindParticle = 8,
};

// One queued renderer of a batch.
struct BatchInstanceData
{
    float matrix[16];
    Renderer* renderer;
    int32_t subsetIndex;
    int32_t transformType;
};

// What batching needs of renderers; set by the modules that own them.
struct BatchRendererHooks
{
    int (*getKind)(Renderer* renderer) = nullptr;                 // 1 mesh, 4 sprite, 8 particle
    int (*getParticleRenderMode)(Renderer* renderer) = nullptr;   // render mode 4 never batches
    void (*setupObjectMatrix)(const float matrix[16], uint32_t transformType) = nullptr;
    void (*render)(Renderer* renderer, int subsetIndex, const ChannelBindings& channels) = nullptr;
    // The batch draw of a kind: mesh, sprite, particle.
    void (*renderMeshBatch)(const BatchInstanceData* instances, size_t count, const ChannelBindings& channels) = nullptr;
    void (*renderSpriteBatch)(const BatchInstanceData* instances, size_t count, const ChannelBindings& channels) = nullptr;
    void (*renderParticleBatch)(const BatchInstanceData* instances, size_t count, const ChannelBindings& channels) = nullptr;
};
void SetBatchRendererHooks(const BatchRendererHooks& hooks);
const BatchRendererHooks& GetBatchRendererHooks();

// Collects consecutive renderers of one kind that share a pass and channel bindings and hands them over
// as one group to the batch draw of their kind.
class BatchRenderer
{
public:
    BatchRenderer();
    // Queues into the caller's storage, which keeps its capacity from frame to frame (a frame of
    // thousands of sprites would otherwise grow a fresh array every time).
    explicit BatchRenderer(DynamicArray<BatchInstanceData>& storage);
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Queues a renderer (flushing first when the bindings or the kind change), or draws it at once when
    // it cannot be batched.
    void Add(Renderer* renderer, int subsetIndex, const ChannelBindings* channels, const float matrix[16],
             uint32_t transformType);
    // Draws what is queued: one entry by itself, more through the batch draw of their kind.
    void Flush();

    size_t GetQueuedCount() const { return m_BatchInstances.size(); }

private:
    DynamicArray<BatchInstanceData> m_OwnInstances;
    DynamicArray<BatchInstanceData>& m_BatchInstances;
    ChannelBindings m_ActiveChannels;
    bool m_HasActiveChannels = false;
    int m_ActiveType = kBatchKindNone;
};

// The number of 16-bit indices the static-batch scratch holds.
int GetStaticBatchIndexCapacity();
// Appends n indices (stitching strips with degenerate indices) and advances count.
void AppendBatchIndices(uint16_t* scratch, int& count, const uint16_t* indices, int n, bool strip);
// Copies n indices from byte firstByte of src with baseVertex - firstVertex added; returns the number written.
// existing is the number of indices already in dst (strips stitch onto the last one).
uint32_t CopyBatchIndicesWithOffset(uint16_t* dst, const uint8_t* src, uint32_t firstByte, uint32_t n, int firstVertex,
                                    int baseVertex, bool strip, uint32_t existing);
