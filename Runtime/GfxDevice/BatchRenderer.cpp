/*
 * Each added renderer is either appended to the open batch or, when it has bindings but cannot be
 * batched, drawn at once through the installed IBatchRendering. A change of kind or bindings
 * flushes the queue before the new state is taken over, so the queued entries share one
 * m_ActiveType and one m_ActiveChannels. What is still queued after the last add is drawn only by
 * a call to Flush; destroying the batcher draws nothing.
 */
#include "Runtime/GfxDevice/BatchRenderer.h"

#include <cstring>

#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
DoorSlot<IBatchRendering> gBatchRendering;
}

void SetIBatchRendering(IBatchRendering* rendering)
{
    gBatchRendering.Set(rendering);
}

IBatchRendering& GetIBatchRendering()
{
    return gBatchRendering.Get();
}

BatchRenderer::BatchRenderer() : m_OwnInstances(kMemRenderer), m_BatchInstances(m_OwnInstances)
{
    m_BatchInstances.reserve(128);
}

// The storage is held by reference and must outlive this object; entries it already held are
// dropped.
BatchRenderer::BatchRenderer(DynamicArray<BatchInstanceData>& storage)
    : m_OwnInstances(kMemRenderer), m_BatchInstances(storage)
{
    m_BatchInstances.clear();
}

void BatchRenderer::RenderOne(BaseRenderer* renderer, int subsetIndex, const ChannelBindings& channels,
                              const float matrix[16], uint32_t transformType)
{
    ++m_DrawCount;
    gBatchRendering.Get().SetupObjectMatrix(matrix, transformType);
    gBatchRendering.Get().Render(renderer, subsetIndex, channels);
}

void BatchRenderer::Add(BaseRenderer* renderer, int subsetIndex, const ChannelBindings* channels, const float matrix[16],
                        uint32_t transformType)
{
    AddOfKind(renderer, gBatchRendering.Get().GetKind(renderer), subsetIndex, channels, matrix, transformType);
}

void BatchRenderer::AddOfKind(BaseRenderer* renderer, int kind, int subsetIndex, const ChannelBindings* channels,
                              const float matrix[16], uint32_t transformType)
{
    // Bindings are compared by value here, so an equal copy extends the batch, while null never
    // matches and always flushes.
    bool sameChannels = m_HasActiveChannels && channels && *channels == m_ActiveChannels;
    if (!sameChannels || kind != m_ActiveType)
    {
        // Flush draws with the old bindings and then resets them, so it must run before the new
        // ones are stored.
        Flush();
        if (channels)
        {
            m_ActiveChannels = *channels;
            m_HasActiveChannels = true;
        }
        m_ActiveType = kind;
    }

    GfxDevice& device = GetGfxDevice();
    bool batchable = channels && (channels->GetSourceMask() & 1u) != 0 && !device.IsPositionRequiredForTexGenAny() &&
                     !device.IsNormalRequiredForTexGenAny() &&
                     (kind == kBatchKindMesh || kind == kBatchKindSprite ||
                      (kind == kBatchKindParticle &&
                       gBatchRendering.Get().GetParticleRenderMode(renderer) != 4));
    if (!batchable)
    {
        // A null here makes CanAppendToOpenBatch refuse until an add is queued again.
        m_QueuedChannels = nullptr;
        if (channels)
            RenderOne(renderer, subsetIndex, *channels, matrix, transformType);
        return;
    }
    m_QueuedChannels = channels;
    // The room is uninitialised, so every field is written before CommitAppended counts the entry.
    BatchInstanceData& instance = *GetAppendRoom(1);
    std::memcpy(instance.matrix, matrix, sizeof(instance.matrix));
    instance.renderer = renderer;
    instance.subsetIndex = subsetIndex;
    instance.transformType = int32_t(transformType);
    CommitAppended(1);
}

void BatchRenderer::GrowQueue(size_t count)
{
    // The new capacity is at least 128: from 0 it becomes 128, and from 128 with 300 wanted it
    // goes 256, then 512. Growing may move the entries, so pointers from an earlier GetAppendRoom
    // no longer hold.
    size_t capacity = m_BatchInstances.capacity() < 64 ? 128 : m_BatchInstances.capacity() * 2;
    while (capacity < count)
        capacity *= 2;
    m_BatchInstances.reserve(capacity);
}

void BatchRenderer::Flush()
{
    size_t count = m_BatchInstances.size();
    if (count == 1)
    {
        const BatchInstanceData& one = m_BatchInstances[0];
        RenderOne(one.renderer, one.subsetIndex, m_ActiveChannels, one.matrix, uint32_t(one.transformType));
    }
    else if (count > 1)
    {
        ++m_DrawCount;
        gBatchRendering.Get().RenderBatch(m_ActiveType, m_BatchInstances.data(), count, m_ActiveChannels);
    }
    // Cleared only after the draws, which read the entries in place.
    m_BatchInstances.clear();
    m_QueuedChannels = nullptr;
    m_HasActiveChannels = false;
    m_ActiveChannels = ChannelBindings();
    m_ActiveType = kBatchKindNone;
}
