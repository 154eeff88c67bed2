/*
 * Draws a camera's objects with vertex-lit passes, opaque or transparent. Each object first gets a
 * record with its subshader and light block, and one item for each pass it can use; the items are
 * then sorted and drawn in order. While drawing, a key of the draw state decides whether an item
 * joins the current batch or flushes it and applies its pass anew. Items and records refer to
 * objects by index, so the object list must not change between preparation and the last draw. The
 * camera's own renderables are run in between, as the render queue advances.
 */
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/LoopHelpers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightBlocks.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Textures/RenderTexture.h"

bool CanUseVertexPass(uint32_t qualityOptions, uint32_t requiredOptions, int lightMode, bool lightmapped,
                      bool preferRGBMLightmaps)
{
    // Every required bit must be among the quality options: a pass requiring none always gets
    // through, while one requiring soft vegetation fails when the options are 0.
    if ((requiredOptions & qualityOptions) != requiredOptions)
        return false;
    switch (lightMode)
    {
    case kLightModeAlways: return true;
    case kLightModeVertex: return !lightmapped;
    case kLightModeVertexLM: return lightmapped && !preferRGBMLightmaps;
    case kLightModeVertexLMRGBM: return lightmapped && preferRGBMLightmaps;
    default: return false;
    }
}

namespace
{
// Three-way result for the chains below: a nonzero value decides the order, and 0 passes on to the
// next criterion.
template<class T>
int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A missing object counts as ID 0, so items without a material can still be ordered.
int InstanceIDOf(const Object* object) { return object ? object->GetInstanceID() : 0; }

int CompareLayerOrderQueue(const RenderObjectData& a, const RenderObjectData& b)
{
    if (int c = Compare(a.sortingLayerValue, b.sortingLayerValue))
        return c;
    if (int c = Compare(a.sortingOrder, b.sortingOrder))
        return c;
    return Compare(a.queue, b.queue);
}

int CompareFirstPass(const VertexPassItem& a, const VertexPassItem& b)
{
    return a.IsFirstPass() == b.IsFirstPass() ? 0 : (a.IsFirstPass() ? -1 : 1);
}

// Lightmap, static batch (ascending here), slot, material and pass: what both orders share.
int CompareState(const VertexPassItem& ia, const VertexPassItem& ib, const RenderObjectData& a, const RenderObjectData& b)
{
    if (int c = Compare(a.lightmapIndex, b.lightmapIndex))
        return c;
    if (int c = Compare(a.staticBatchIndex, b.staticBatchIndex))
        return c;
    // The batch indices are equal by now, so testing one is enough. Objects of the same static
    // batch skip the slot comparison and are grouped by material directly.
    if (a.staticBatchIndex == 0)
        if (int c = Compare(a.materialIndex, b.materialIndex))
            return c;
    if (a.material != b.material)
        if (int c = Compare(InstanceIDOf(a.material), InstanceIDOf(b.material)))
            return c;
    return Compare(ia.GetPassIndex(), ib.GetPassIndex());
}
} // namespace

bool VertexOpaqueSorter::operator()(const VertexPassItem& ia, const VertexPassItem& ib) const
{
    const RenderObjectData& a = objects[ia.objectIndex];
    const RenderObjectData& b = objects[ib.objectIndex];
    if (int c = CompareLayerOrderQueue(a, b))
        return c < 0;
    // This comes before state and distance, so within a layer, order and queue the first passes of
    // all objects are drawn before any object's further passes.
    if (int c = CompareFirstPass(ia, ib))
        return c < 0;
    if (int c = CompareState(ia, ib, a, b))
        return c < 0;
    if (int c = CompareSortDistances(a.sortDistance, b.sortDistance, true))
        return c < 0;
    if (a.renderQueueTag != b.renderQueueTag)
        return a.renderQueueTag > b.renderQueueTag;
    // std::sort does not keep the order of equal items, so the list index settles what is left and
    // the result is the same each time.
    return ia.objectIndex < ib.objectIndex;
}

bool VertexTransparentSorter::operator()(const VertexPassItem& ia, const VertexPassItem& ib) const
{
    const RenderObjectData& a = objects[ia.objectIndex];
    const RenderObjectData& b = objects[ib.objectIndex];
    if (int c = CompareLayerOrderQueue(a, b))
        return c < 0;
    // Distance outranks pass and state here, so batching gives way to depth order. With objects at
    // different distances, all passes of one are drawn before the first pass of the next, unlike
    // in the opaque order.
    if (int c = CompareSortDistances(a.sortDistance, b.sortDistance, false))
        return c < 0;
    if (a.renderQueueTag != b.renderQueueTag)
        return a.renderQueueTag < b.renderQueueTag;
    if (int c = CompareFirstPass(ia, ib))
        return c < 0;
    if (int c = CompareState(ia, ib, a, b))
        return c < 0;
    return ia.objectIndex < ib.objectIndex;
}

namespace
{
// One for each object, at the same index as in the object list. When subShaderIndex is -1 the
// object has no items and the other fields are never set. The light block is held as an offset
// because the buffer may move as more blocks are added.
struct VertexRecord
{
    float invScale;
    float lodFade;
    int32_t lightBlockOffset;
    int32_t subShaderIndex;
};

// The draw state of one item, compared with the previous item's.
struct VertexBatchKey
{
    int rendererType = -1;
    int transformType = -1;
    float invScale = 0, lodFade = 0;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShaderIndex = -1, passIndex = -1;
    // Null only in a key that was never filled. Such a key equals no other, which makes the first
    // item apply its pass.
    const VertexLightBlock* lightBlock = nullptr;
    int lightmapIndex = -1;
    Vector4f lightmapST = Vector4f(0, 0, 0, 0);
    uint32_t customPropertiesHash = 0;
};

bool VertexBatchKeysEqual(const VertexBatchKey& a, const VertexBatchKey& b)
{
    if (&a == &b)
        return true;
    if (a.rendererType != b.rendererType || a.transformType != b.transformType || a.material != b.material ||
        a.shader != b.shader || a.lightBlock == nullptr || b.lightBlock == nullptr)
        return false;
    // Each object has a block of its own, so different addresses are normal and the lights
    // themselves are compared. The same lights in another order count as different.
    if (a.lightBlock != b.lightBlock)
    {
        if (a.lightBlock->count != b.lightBlock->count)
            return false;
        for (int i = 0; i < a.lightBlock->count; ++i)
            if (a.lightBlock->GetLights()[i] != b.lightBlock->GetLights()[i])
                return false;
    }
    // Fades may differ by up to 0.0625: 0.50 and 0.55 can share a batch, 0.50 and 0.60 cannot. The
    // lightmap transform has to match bit for bit.
    return a.subShaderIndex == b.subShaderIndex && a.passIndex == b.passIndex &&
           std::fabs(a.invScale - b.invScale) <= 1e-6f && std::fabs(a.lodFade - b.lodFade) <= 0.0625f &&
           a.lightmapIndex == b.lightmapIndex && std::memcmp(&a.lightmapST, &b.lightmapST, sizeof(Vector4f)) == 0 &&
           a.customPropertiesHash == b.customPropertiesHash;
}

// A lightmap the settings hold and whose texture is set; the forward loop trusts the index alone.
bool HasLightmap(const LightmapSettings* settings, int index)
{
    // A negative index needs no test of its own: converted to size_t it becomes huge and fails the
    // size comparison below.
    if (settings == nullptr || index >= 254)
        return false;
    const DynamicArray<LightmapData>& lightmaps = settings->GetLightmaps();
    return size_t(index) < lightmaps.size() && !lightmaps[size_t(index)].m_Lightmap.IsNull();
}
// Per object: its subshader, its light block and an item for each usable pass.
void PrepareVertexItems(RenderObjectDataList& objects, const CameraCullRecord& record, const ActiveLights& lights,
                        LightmapSettings* lightmapSettings, uint32_t qualityOptions, bool preferRGBM,
                        DynamicArray<VertexRecord>& records, LightBlockBuffer& blocks,
                        DynamicArray<VertexPassItem>& items)
{
    for (size_t i = 0; i < objects.size(); ++i)
    {
        RenderObjectData& ro = objects[i];
        VisibleNode& node = *ro.node;
        VertexRecord& rec = records[i];
        // The records start out uninitialised, so this mark is set before any of the early exits.
        rec.subShaderIndex = -1;
        const bool lightmapped = HasLightmap(lightmapSettings, ro.lightmapIndex);
        ParsedShader* parsed = ro.shader ? ro.shader->GetParsedForm() : nullptr;
        if (parsed == nullptr)
            continue;
        // A subshader already chosen for the object wins; otherwise the shader's choice for the
        // path is taken, entry 1 for lightmapped objects and entry 0 for the rest.
        int subShaderIndex = ro.subShaderIndex != -1 ? ro.subShaderIndex : parsed->subShaderIndexPerPath[lightmapped ? 1 : 0];
        if (subShaderIndex < 0 || subShaderIndex >= int(parsed->subShaders.size()))
            continue;
        rec.subShaderIndex = subShaderIndex;
        rec.invScale = ro.invScale;
        rec.lodFade = ro.lodFade;
        const int* lightIndices = nullptr;
        int lightCount = 0;
        // The node's index comes from its address, so ro.node must point into record.visibleNodes;
        // a copy of the node would give a meaningless index.
        GetNodeLights(record, size_t(&node - record.visibleNodes.data()), lightIndices, lightCount);
        rec.lightBlockOffset =
            int32_t(BuildVertexLightBlock(blocks, lightIndices, lightCount, lights, MakeLightNodeInfo(node)));

        SubShader& subShader = *parsed->subShaders[size_t(subShaderIndex)];
        const int passCount = subShader.GetPassCount();
        auto usable = [&](int j) {
            return CanUseVertexPass(qualityOptions, uint32_t(subShader.GetPass(j)->GetPassFlags(nullptr)) & 0xFFFFu,
                                    subShader.GetPass(j)->GetLightMode(), lightmapped, preferRGBM);
        };
        // Only one pass or several matters here, so counting stops at two.
        int usableCount = 0;
        for (int j = 0; j < passCount && usableCount < 2; ++j)
            usableCount += usable(j) ? 1 : 0;
        bool first = true;
        for (int j = 0; j < passCount; ++j)
        {
            if (!usable(j))
                continue;
            // The first-pass bit marks the first usable pass, not pass 0. If only passes 1 and 3
            // of four are usable, the items are 1 with the first and multi bits, then 3 with the
            // multi bit alone.
            uint32_t word = uint32_t(j) & VertexPassItem::kPassIndexMask;
            if (first)
                word |= VertexPassItem::kFirstPassBit;
            if (usableCount >= 2)
                word |= VertexPassItem::kMultiPassBit;
            items.push_back({int32_t(i), word});
            first = false;
        }
    }
}

// The draw state of one item, compared with the previous item's to reuse the applied pass and to batch.
VertexBatchKey MakeVertexBatchKey(const VertexPassItem& item, const RenderObjectData& ro, const VertexRecord& rec,
                                  const LightBlockBuffer& blocks)
{
    const VisibleNode& node = *ro.node;
    VertexBatchKey key;
    key.rendererType = node.rendererType;
    key.transformType = int(node.transformType);
    key.invScale = rec.invScale;
    key.lodFade = rec.lodFade;
    key.material = ro.material;
    key.shader = ro.shader;
    key.subShaderIndex = rec.subShaderIndex;
    key.passIndex = item.GetPassIndex();
    // This pointer leads into the block buffer, so keys may be made only once all blocks have been
    // built.
    key.lightBlock = &GetLightBlock<VertexLightBlock>(blocks, size_t(rec.lightBlockOffset));
    key.lightmapIndex = ro.lightmapIndex;
    key.lightmapST = ObjectLightmapST(ro);
    key.customPropertiesHash = node.customPropertiesHash;
    return key;
}
} // namespace

void DoForwardVertexRenderLoop(RenderLoop& loop, RenderObjectDataList& objects, bool opaque,
                               const ActiveLights* activeLights, bool linear, bool clearFirst)
{
    if (!HasGfxDevice() || loop.camera == nullptr || loop.cullRecord == nullptr)
        return;
    // Stands in when the caller has no lights, so the preparation needs no null case.
    static ActiveLights noLights;
    const ActiveLights& lights = activeLights ? *activeLights : noLights;
    const CameraCullRecord& record = *loop.cullRecord;
    const bool preferRGBM = false; // no device of this engine decodes RGBM lightmaps
    const uint32_t qualityOptions = GetSoftVegetation() ? kPassOptionSoftVegetation : 0u;
    LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();

    DynamicArray<VertexRecord> records(kMemTempAlloc);
    LightBlockBuffer blocks(kMemTempAlloc);
    DynamicArray<VertexPassItem> items(kMemTempAlloc);
    records.resize_uninitialized(objects.size());
    // Room for three light pointers per object, an estimate to spare reallocations and not a limit
    // on the lights.
    blocks.reserve(objects.size() * (sizeof(VertexLightBlock) + 3 * sizeof(void*)));
    items.reserve(objects.size());
    PrepareVertexItems(objects, record, lights, lightmapSettings, qualityOptions, preferRGBM, records, blocks, items);
    if (opaque)
        std::sort(items.begin(), items.end(), VertexOpaqueSorter{objects.data()});
    else
        std::sort(items.begin(), items.end(), VertexTransparentSorter{objects.data()});

    RenderTexture* target = loop.camera->GetCurrentRenderTarget();
    // Conversion on write needs linear rendering and a target that is either the default one
    // (null) or marked sRGB; a linear camera drawing into a non-sRGB texture writes its values
    // unchanged.
    const bool srgbWrite = linear && (target == nullptr || target->GetSRGB());
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(loop.viewMatrix.GetPtr());
    device.SetSRGBWrite(srgbWrite);
    if (clearFirst)
        loop.camera->Clear();

    RenderSettings* renderSettings = GetRenderSettingsPtr();
    CameraRenderables renderables(*loop.camera, loop.queueStart, loop.skipCameraRenderables);
    BatchRenderer batcher(loop.batchInstances);
    int lastQueue = loop.queueStart;
    VertexBatchKey previous;
    const ChannelBindings* channels = nullptr;
    static const Matrix4x4f kIdentity = Matrix4x4f().SetIdentity();
    for (const VertexPassItem& item : items)
    {
        const RenderObjectData& ro = objects[size_t(item.objectIndex)];
        const VertexRecord& rec = records[size_t(item.objectIndex)];
        const VisibleNode& node = *ro.node;
        BaseRenderer* renderer = node.renderer;
        // The pending batch is flushed first, so that it is drawn before the renderables of the
        // new queue. Queues can fall again when the sorting layer or order changes: after 3000, an
        // item at 2000 triggers nothing, and no range is run twice.
        if (ro.queue > lastQueue)
        {
            batcher.Flush();
            renderables.RunUpTo(ro.queue, true);
            lastQueue = ro.queue;
        }
        const VertexBatchKey key = MakeVertexBatchKey(item, ro, rec, blocks);
        // An item of a multi-pass object outside a static batch always starts anew, even when its
        // key equals the previous one.
        const bool changed = (ro.staticBatchIndex == 0 && item.IsMultiPass()) || !VertexBatchKeysEqual(key, previous);
        if (changed)
        {
            batcher.Flush();
            // The key is replaced only on a change, so items are compared with the one that began
            // the batch. Fades of 0.50, 0.55 and 0.60 therefore split at the third and cannot
            // drift further step by step.
            previous = key;
        }
        // The key was noted already, but a later item with an equal key has the same null material
        // and is skipped here too.
        if (ro.material == nullptr || ro.shader == nullptr)
            continue;
        // The object's own matrix goes to the batcher with each Add, so the device's world matrix
        // is held at identity.
        device.SetWorldMatrix(kIdentity.GetPtr());
        if (renderSettings != nullptr)
            renderSettings->SetupAmbient();
        SetupObjectScaleAndLODFade(device, rec.lodFade, rec.invScale);
        renderer->ApplyCustomPropertiesToMaterial(*ro.material, *ro.shader, item.GetPassIndex());
        if (changed)
        {
            // Lightmaps and lights are set before the pass is applied. Items that keep the key
            // reuse all of this, along with the channels the pass returned.
            if (lightmapSettings != nullptr)
                SetupObjectLightmaps(*lightmapSettings, ro.lightmapIndex, key.lightmapST, 1);
            SetupVertexLights(key.lightBlock->count, key.lightBlock->GetLights());
            channels = ro.material->SetPassWithShader(item.GetPassIndex(), ro.shader, rec.subShaderIndex);
        }
        // A pass that could not be applied leaves this null, which drops its items until the next
        // change of state.
        if (channels != nullptr)
            batcher.Add(renderer, ro.subsetIndex, channels, node.worldMatrix.GetPtr(), node.transformType);
    }
    // The last batch is still pending and has to go out before the sRGB write is switched off.
    batcher.Flush();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.viewMatrix.GetPtr());
    // Runs the renderables left up to the end of the range; this happens even when the object list
    // was empty.
    renderables.RunUpTo(loop.queueEnd, false);
}
