#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/GfxDevice/ChannelBindings.h"

class BaseRenderer;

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
    BaseRenderer* renderer;
    int32_t subsetIndex;
    int32_t transformType;
};

// What batching needs of the renderers it queues. The camera module, which owns the renderer base,
// installs it; the default batches nothing and draws nothing.
class IBatchRendering
{
public:
    virtual ~IBatchRendering() = default;
    // kBatchKindMesh, kBatchKindSprite, kBatchKindParticle or kBatchKindNone (never batched).
    virtual int GetKind(BaseRenderer* renderer)
    {
        (void)renderer;
        return kBatchKindNone;
    }
    // A particle renderer of render mode 4 never batches.
    virtual int GetParticleRenderMode(BaseRenderer* renderer)
    {
        (void)renderer;
        return 0;
    }
    virtual void SetupObjectMatrix(const float matrix[16], uint32_t transformType) { (void)matrix, (void)transformType; }
    // Draws one renderer's subset with the pass's bindings.
    virtual void Render(BaseRenderer* renderer, int subsetIndex, const ChannelBindings& channels)
    {
        (void)renderer, (void)subsetIndex, (void)channels;
    }
    // The batch draw of two or more renderers of one kind.
    virtual void RenderBatch(int kind, const BatchInstanceData* instances, size_t count, const ChannelBindings& channels)
    {
        (void)kind, (void)instances, (void)count, (void)channels;
    }
};
IBatchRendering& GetIBatchRendering();
// Installs the batching's renderers (null puts the default back).
void SetIBatchRendering(IBatchRendering* rendering);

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
    void Add(BaseRenderer* renderer, int subsetIndex, const ChannelBindings* channels, const float matrix[16],
             uint32_t transformType);
    // The same for a renderer whose kind the caller has already asked of GetIBatchRendering().
    void AddOfKind(BaseRenderer* renderer, int kind, int subsetIndex, const ChannelBindings* channels,
                   const float matrix[16], uint32_t transformType);
    // Whether renderers of the kind may join the open batch without being added one by one: the previous
    // add, with the same bindings object and kind, was queued, and so, as long as the caller sets no device
    // state, its decision stands for them. Never for particle renderers, which are asked one by one.
    bool CanAppendToOpenBatch(int kind, const ChannelBindings* channels) const
    {
        return channels != nullptr && channels == m_QueuedChannels && kind == m_ActiveType && kind != kBatchKindParticle;
    }
    // After CanAppendToOpenBatch: room for up to count more entries of the open batch, uninitialised;
    // CommitAppended(n) then adds the first n, which the caller has filled whole.
    BatchInstanceData* GetAppendRoom(size_t count)
    {
        const size_t first = m_BatchInstances.size();
        if (first + count > m_BatchInstances.capacity())
            GrowQueue(first + count);
        return m_BatchInstances.data() + first;
    }
    void CommitAppended(size_t count) { m_BatchInstances.resize_uninitialized(m_BatchInstances.size() + count); }
    // Draws what is queued: one entry by itself, more through the batch draw of their kind.
    void Flush();

    size_t GetQueuedCount() const { return m_BatchInstances.size(); }
    // How many draws (single or batched) this batcher has made: a caller that set device state before
    // an Add knows the state still stands while the count stays.
    uint32_t GetDrawCount() const { return m_DrawCount; }

private:
    void RenderOne(BaseRenderer* renderer, int subsetIndex, const ChannelBindings& channels, const float matrix[16],
                   uint32_t transformType);
    // Room for at least count entries, doubling.
    void GrowQueue(size_t count);

    uint32_t m_DrawCount = 0;
    DynamicArray<BatchInstanceData> m_OwnInstances;
    DynamicArray<BatchInstanceData>& m_BatchInstances;
    ChannelBindings m_ActiveChannels;
    bool m_HasActiveChannels = false;
    int m_ActiveType = kBatchKindNone;
    // The bindings object of the last add when it was queued, else null.
    const ChannelBindings* m_QueuedChannels = nullptr;
};

// The number of 16-bit indices the static-batch scratch holds.
int GetStaticBatchIndexCapacity();
// Appends n indices (stitching strips with degenerate indices) and advances count.
void AppendBatchIndices(uint16_t* scratch, int& count, const uint16_t* indices, int n, bool strip);
// Copies n indices from byte firstByte of src with baseVertex - firstVertex added; returns the number written.
// existing is the number of indices already in dst (strips stitch onto the last one).
uint32_t CopyBatchIndicesWithOffset(uint16_t* dst, const uint8_t* src, uint32_t firstByte, uint32_t n, int firstVertex,
                                    int baseVertex, bool strip, uint32_t existing);
