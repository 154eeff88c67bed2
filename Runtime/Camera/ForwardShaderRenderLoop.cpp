// The forward loop: the batch key and the renderers as the batcher sees them, the drawer of the sorted
// pass items and the shadow maps of one call.
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ForwardPassList.h"
#include "Runtime/Camera/KeptFrame.h"
#include "Runtime/Camera/OpaqueCover.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderLoops/LoopHelpers.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightBlocks.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

using namespace ForwardLoop;

// A reset key matches no key built from an item: the null light block alone makes
// ForwardBatchKeysEqual refuse it, even against another reset key.
void ForwardBatchKey::Reset()
{
    rendererType = -1;
    transformType = -1;
    inverseScale = 0;
    lodFade = 0;
    material = nullptr;
    shader = nullptr;
    subShaderIndex = -1;
    lightMode = kLightModeNone;
    passIndex = -1;
    lightBlock = nullptr;
    // MakeBatchKey writes 0 or 1 here, so -1 stands for no object at all.
    receivesMainShadow = -1;
    lightmapIndex = -1;
    lightmapST[0] = lightmapST[1] = lightmapST[2] = lightmapST[3] = 0;
    customPropertiesHash = 0;
}

namespace
{
bool LightBlocksEqual(const ForwardLightBlock& a, const ForwardLightBlock& b)
{
    // Objects with the same lights share one block.
    if (&a == &b)
        return true;
    // The counts must agree before the loop below, which reads b's lights with a's count.
    if (a.mainLight != b.mainLight || a.additiveLightCount != b.additiveLightCount ||
        a.vertexLightCount != b.vertexLightCount)
        return false;
    // Lights are compared by pointer and in order, so the same lights in another order count as
    // different and split the batch.
    const int lights = a.additiveLightCount + a.vertexLightCount;
    for (int i = 0; i < lights; ++i)
        if (a.GetLights()[i] != b.GetLights()[i])
            return false;
    // The SH values are compared byte by byte with no tolerance; only the two fades below may
    // differ slightly.
    if (std::memcmp(a.sh, b.sh, sizeof(a.sh)) != 0)
        return false;
    return std::fabs(a.lastAdditiveFade - b.lastAdditiveFade) <= 1e-6f &&
           std::fabs(a.lastVertexFade - b.lastVertexFade) <= 1e-6f;
}
} // namespace

// Equality with tolerances is not transitive, so a run of items has to be compared with the item
// that opened it and not each with its neighbour; ChangeState keeps to this.
bool ForwardBatchKeysEqual(const ForwardBatchKey& a, const ForwardBatchKey& b)
{
    if (&a == &b)
        return true;
    if (a.rendererType != b.rendererType || a.transformType != b.transformType || a.material != b.material ||
        a.shader != b.shader)
        return false;
    // A missing block never matches.
    if (a.lightBlock == nullptr || b.lightBlock == nullptr || !LightBlocksEqual(*a.lightBlock, *b.lightBlock))
        return false;
    if (a.subShaderIndex != b.subShaderIndex || a.lightMode != b.lightMode || a.passIndex != b.passIndex)
        return false;
    // A fade difference of exactly 0.0625 still matches: 0.5 and 0.5625 share a batch, 0.5 and
    // 0.57 do not. NearlySameScaleAndFade repeats these limits for the short path, so the two must
    // change together.
    if (std::fabs(a.inverseScale - b.inverseScale) > 1e-6f || std::fabs(a.lodFade - b.lodFade) > 0.0625f)
        return false;
    if (a.receivesMainShadow != b.receivesMainShadow || a.lightmapIndex != b.lightmapIndex)
        return false;
    // Compared by value, so a NaN component never equals itself. AssignStateId checks for that
    // before it lets two objects share an id, which keeps the short path in step with this one.
    for (int i = 0; i < 4; ++i)
        if (a.lightmapST[i] != b.lightmapST[i])
            return false;
    return a.customPropertiesHash == b.customPropertiesHash;
}

// The preparation asks this for each pass of an object's subshader; a refused pass gets no item
// and does not count towards the multi-pass mark.
bool CanUseForwardPass(uint32_t qualityOptions, uint32_t requiredOptions, int lightMode, bool lightmapped,
                       bool preferRGBMLightmaps, bool vertexLitSubShader, bool hasAdditiveLights)
{
    // Every required bit must be among the offered ones: a pass that requires 0 passes this test,
    // one that requires a bit missing from the quality options is dropped.
    if ((requiredOptions & qualityOptions) != requiredOptions)
        return false;
    // In a vertex-lit subshader one of the three vertex modes fits any given object: Vertex
    // without a lightmap, else VertexLM or VertexLMRGBM by the preference.
    if (vertexLitSubShader)
    {
        switch (lightMode)
        {
        case kLightModeAlways: return true;
        case kLightModeVertex: return !lightmapped;
        case kLightModeVertexLM: return lightmapped && !preferRGBMLightmaps;
        case kLightModeVertexLMRGBM: return lightmapped && preferRGBMLightmaps;
        default: return false;
        }
    }
    switch (lightMode)
    {
    case kLightModeAlways:
    case kLightModeForwardBase: return true;
    // Without additive lights the item would draw nothing, yet it would mark the object's other
    // passes as multi-pass and so keep them out of dynamic batches.
    case kLightModeForwardAdd: return hasAdditiveLights;
    default: return false;
    }
}

namespace
{
// The batcher queues renderer bases: one-frame renderers are no Renderer components.
class RendererBatching : public IBatchRendering
{
public:
    // The kind follows from the renderer's type alone: the forward loop asks once per run of one type.
    int GetKind(BaseRenderer* renderer) override
    {
        switch (renderer->GetRendererType())
        {
        case kRendererMesh: return kBatchKindMesh;
        case kRendererSprite: return kBatchKindSprite;
        case kRendererParticleSystem: return kBatchKindParticle;
        default: return kBatchKindNone;
        }
    }
    // The cast relies on Matrix4x4f being sixteen packed floats, the same layout JoinRun copies
    // into an instance. The leading :: in the body is needed because this method hides the free
    // function of the same name.
    void SetupObjectMatrix(const float matrix[16], uint32_t transformType) override
    {
        ::SetupObjectMatrix(*reinterpret_cast<const Matrix4x4f*>(matrix), int(transformType));
    }
    void Render(BaseRenderer* renderer, int subsetIndex, const ChannelBindings& channels) override
    {
        renderer->Render(subsetIndex, channels);
    }
    void RenderBatch(int, const BatchInstanceData* instances, size_t count, const ChannelBindings& channels) override
    {
        // The first instance's renderer draws for the whole batch, so count must be at least 1.
        instances[0].renderer->RenderBatch(instances, count, channels);
    }
};
RendererBatching gRendererBatching;
} // namespace

IBatchRendering& GetRendererBatching() { return gRendererBatching; }

namespace
{
void FlipLightScissor(GfxDevice&, int rect[4])
{
    // The four ints are x, y, width and height; the rectangle is changed in place and written back
    // for the caller.
    RectInt r(rect[0], rect[1], rect[2], rect[3]);
    FlipScreenRectIfNeeded(r);
    rect[0] = r.x, rect[1] = r.y, rect[2] = r.width, rect[3] = r.height;
}

void SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& st, int mode)
{
    // Without lightmap settings no object is lightmapped and the keywords stay off.
    if (settings != nullptr)
        SetupObjectLightmaps(*settings, lightmapIndex, st, mode);
}

// Compares bits, not values: a NaN equals itself, while 0.0 and -0.0 differ and merely cause the
// values to be sent again.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

RenderLoop::~RenderLoop()
{
    // GetScratch creates the scratch on first use, so a loop that never drew forward has none. The
    // memory label must be the one it was allocated with.
    if (forwardScratch != nullptr)
        ZANTH_DELETE(forwardScratch, kMemRenderer);
    DeleteKeptFrame(keptFrame);
}

namespace
{
// Draws the sorted items: reuses the applied pass while the batch key stays, batches what it can, draws
// additive passes once per light and runs the camera renderables between queues.
// The shadow maps one call rendered, as the drawer reads them.
struct ForwardShadows
{
    // Stays null unless the main map was rendered; an object whose block names another main light
    // is drawn without this map.
    const ActiveLight* mainLight = nullptr;
    // A temporary buffer held until ReleaseForwardShadows gives it back, after the last draw that
    // reads it.
    RenderTexture* mainMap = nullptr;
    Matrix4x4f mainMatrix;
    // Points at the loop's own array, null when shadows are off for the call; the array must not
    // change while the drawer lives.
    const DynamicArray<ShadowedLightEntry>* entries = nullptr;
    bool soft = false;
};

// The order is Begin, then Draw for one item and JoinRun from the next index, repeated to the
// list's end, then End. The previous item is remembered by pointers into the objects, records and
// light blocks, so none of those arrays may be resized in between.
class ForwardDrawer
{
public:
    // The settings and shadows are kept by reference and must outlive the drawer; loop.camera must
    // not be null.
    ForwardDrawer(RenderLoop& loop, GfxDevice& device, const ForwardFrameSettings& settings, bool noDynamicBatching,
                  const ForwardShadows& shadows)
        : m_Loop(loop), m_Device(device), m_Camera(*loop.camera), m_Settings(settings), m_Shadows(shadows),
          m_NoDynamicBatching(noDynamicBatching), m_Batcher(loop.batchInstances),
          m_Renderables(*loop.camera, loop.queueStart, loop.skipCameraRenderables), m_LastQueue(loop.queueStart)
    {}

    void Begin(bool srgbWrite, bool clearFirst)
    {
        // Read once here because additive lights narrow the scissor; it is put back from these
        // values after each such light and again in End. The viewport is what the lights' screen
        // rectangles are set up against.
        m_ScissorWasEnabled = m_Device.IsScissorEnabled() ? 1 : 0;
        m_Device.GetScissorRect(m_SavedScissor);
        m_Device.GetViewport(m_Viewport);
        // Rendering a shadow map sets the view matrix too, so the loop's own is set again before
        // anything is drawn.
        m_Device.SetViewMatrix(m_Loop.viewMatrix.GetPtr());
        m_Device.SetSRGBWrite(srgbWrite);
        // The clear follows the sRGB switch so that it runs under the same write mode as the
        // draws.
        if (clearFirst)
            m_Camera.Clear();
    }

    void Draw(const ForwardPassItem& item, const RenderObjectData& ro, const ObjectRecord& rec,
              const ForwardLightBlock& block);
    // The common case: from begin on, the items that join the open batch with their key unchanged, no
    // flush, no camera renderable and no object state to set first, queued at once; the index after them.
    size_t JoinRun(const DynamicArray<ForwardPassItem>& items, size_t begin, const RenderObjectData* objects,
                   const ObjectRecord* records);

    void End()
    {
        // Queued instances still depend on the applied pass and scissor, so they are drawn before
        // either is reset.
        m_Batcher.Flush();
        SetNoShadowsKeywords();
        RestoreScissorState(m_ScissorWasEnabled, m_SavedScissor, m_Device);
        // Runs the camera renderables that no object's queue has reached yet, still under the
        // call's sRGB write mode.
        m_Renderables.RunUpTo(m_Loop.queueEnd, false);
        m_Device.SetSRGBWrite(false);
        m_Device.SetViewMatrix(m_Loop.viewMatrix.GetPtr());
    }

private:
    // Whether the item's key differs from the previous one (then it becomes the previous one).
    bool ChangeState(const ForwardPassItem& item, const RenderObjectData& ro, const ObjectRecord& rec,
                     const ForwardLightBlock& block);
    // Whether the item's key equals the previous one's: the state ids spare comparing the rest.
    bool SameKeyAsPrevious(const ForwardPassItem& item, const RenderObjectData& ro, const ObjectRecord& rec,
                           const ForwardLightBlock& block) const;
    // The values sent last still hold if no batch was drawn and no camera renderable ran since,
    // which the two counters show, and if this object's scale and fade have the very same bits.
    bool ObjectStateStands(const ObjectRecord& rec) const
    {
        return m_ObjectStateValid && m_ObjectStateDraws == m_Batcher.GetDrawCount() &&
               m_ObjectStateRenderables == m_Renderables.GetRunCount() && SameBits(m_ObjectStateLodFade, rec.lodFade) &&
               SameBits(m_ObjectStateInvScale, rec.invScale);
    }
    void DrawAdditiveLights(const RenderObjectData& ro, const ObjectRecord& rec, const ForwardLightBlock& block,
                            int passIndex);
    void ApplyLighting(int lightMode, const RenderObjectData& ro, const ObjectRecord& rec, const ForwardLightBlock& block,
                       const Vector4f& st);
    // The receiver values and keywords of a light's shadow map, for the pass about to be applied.
    void SetupReceiver(const ActiveLight& light, RenderTexture* map, const Matrix4x4f& worldToShadow);
    // The ambient and the object's scale and LOD fade; an item repeats the previous item's values only
    // when something may have changed them since (a draw, a camera renderable, a pass set-up).
    void SetupObjectState(const ObjectRecord& rec, bool stateChanged);

    RenderLoop& m_Loop;
    GfxDevice& m_Device;
    Camera& m_Camera;
    const ForwardFrameSettings& m_Settings;
    const ForwardShadows& m_Shadows;
    // Set by SetupReceiver and cleared once the pass is applied, so the keywords are reset only
    // when they were turned on.
    bool m_ShadowKeywordsSet = false;
    const bool m_NoDynamicBatching;
    BatchRenderer m_Batcher;
    CameraRenderables m_Renderables;
    int m_LastQueue;
    // The item whose key the following ones are compared with; none at first (the key no item matches).
    struct PreviousItem
    {
        uint32_t passWord = 0;
        const RenderObjectData* ro = nullptr;
        const ObjectRecord* rec = nullptr;
        const ForwardLightBlock* block = nullptr;
    } m_Previous;
    // What the last SetPassWithShader returned. If it is null, the items that repeat the key are
    // passed over too, without another try.
    const ChannelBindings* m_Channels = nullptr;
    int m_ScissorWasEnabled = 0;
    int m_SavedScissor[4] = {};
    int m_Viewport[4] = {};
    bool m_ObjectStateValid = false;
    uint32_t m_ObjectStateDraws = 0, m_ObjectStateRenderables = 0;
    float m_ObjectStateLodFade = 0, m_ObjectStateInvScale = 0;
    // The batch kind of the last renderer type seen: the camera module's kinds follow the renderer type
    // (RendererBatching::GetKind), so a run of one type asks once instead of visiting every renderer.
    int m_KindRendererType = -1;
    int m_Kind = kBatchKindNone;
};

void ForwardDrawer::SetupObjectState(const ObjectRecord& rec, bool stateChanged)
{
    if (!stateChanged && ObjectStateStands(rec))
        return;
    if (m_Settings.renderSettings)
        m_Settings.renderSettings->SetupAmbient();
    SetupObjectScaleAndLODFade(m_Device, rec.lodFade, rec.invScale);
    m_ObjectStateValid = true;
    // Both counters are read after the values are sent; a later draw or camera renderable moves
    // one of them and makes ObjectStateStands fail.
    m_ObjectStateDraws = m_Batcher.GetDrawCount();
    m_ObjectStateRenderables = m_Renderables.GetRunCount();
    m_ObjectStateLodFade = rec.lodFade;
    m_ObjectStateInvScale = rec.invScale;
}

ForwardBatchKey MakeBatchKey(uint32_t passWord, const RenderObjectData& ro, const ObjectRecord& rec,
                             const ForwardLightBlock& block)
{
    const VisibleNode& node = *ro.node;
    // Built only to decode the pass word; the object index 0 is not used.
    const ForwardPassItem item{0, passWord};
    const Vector4f st = ObjectLightmapST(ro);
    ForwardBatchKey key;
    key.rendererType = node.rendererType;
    key.transformType = int32_t(node.transformType);
    key.inverseScale = rec.invScale;
    key.lodFade = rec.lodFade;
    key.material = ro.material;
    key.shader = ro.shader;
    key.subShaderIndex = rec.subShaderIndex;
    key.lightMode = item.GetLightMode();
    key.passIndex = item.GetPassIndex();
    // The key borrows the block, so it is good only while the list's light blocks stay where they
    // are.
    key.lightBlock = &block;
    key.receivesMainShadow = rec.receivesShadows ? 1 : 0;
    key.lightmapIndex = ro.lightmapIndex;
    key.lightmapST[0] = st.x, key.lightmapST[1] = st.y, key.lightmapST[2] = st.z, key.lightmapST[3] = st.w;
    key.customPropertiesHash = node.customPropertiesHash;
    return key;
}

// The part of a pass word that belongs to the batch key. The multi-pass mark is left out and asked
// for separately, since it decides whether an item may be batched and not which state it needs.
const uint32_t kPassAndLightModeBits = ForwardPassItem::kPassIndexMask | (0xFFu << ForwardPassItem::kLightModeShift);

// The batch key's tolerances for the object scale and the LOD fade.
bool NearlySameScaleAndFade(const ObjectRecord& a, const ObjectRecord& b)
{
    // Within the limits both edges count: fades 0.25 and 0.3125 match, 0.25 and 0.32 do not.
    return std::fabs(a.invScale - b.invScale) <= 1e-6f && std::fabs(a.lodFade - b.lodFade) <= 0.0625f;
}

uint32_t FloatBits(float value)
{
    // The copy reads the bits without breaking the aliasing rules; JoinRun then compares plain
    // integers for each item.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Returns begin when nothing can join, and the caller then hands that item to Draw. It leaves
// m_Previous alone, so later items are still measured against the one that opened the key.
size_t ForwardDrawer::JoinRun(const DynamicArray<ForwardPassItem>& items, size_t begin, const RenderObjectData* objects,
                              const ObjectRecord* records)
{
    if (begin >= items.size() || m_Previous.ro == nullptr || !m_Batcher.CanAppendToOpenBatch(m_Kind, m_Channels))
        return begin;
    // What holds for the whole run is asked once: the previous item's light mode and renderer type (an item
    // of its state id and pass has them too), and object state that stands, set with a scale and fade
    // within the key's tolerances of the previous item's (so an item with those same bits is within them).
    const ObjectRecord& previous = *m_Previous.rec;
    // Checks the scale and fade the device holds, which may differ slightly from the previous
    // item's. With 0.50 in the key and 0.55 standing, the gap of 0.05 is allowed: items with
    // exactly 0.55 join here, while one with 0.50 goes through Draw, which sends its value.
    ObjectRecord standing = previous;
    standing.invScale = m_ObjectStateInvScale;
    standing.lodFade = m_ObjectStateLodFade;
    // Additive items draw once per light and never enter the queue. The other tests are the
    // conditions under which Draw would have had something to set up first.
    if (ForwardPassItem{0, m_Previous.passWord}.GetLightMode() == kLightModeForwardAdd ||
        m_Previous.ro->node->rendererType != m_KindRendererType || !m_ObjectStateValid ||
        m_ObjectStateDraws != m_Batcher.GetDrawCount() || m_ObjectStateRenderables != m_Renderables.GetRunCount() ||
        !NearlySameScaleAndFade(standing, previous))
        return begin;
    const uint32_t stateId = previous.stateId;
    const uint32_t passBits = m_Previous.passWord & kPassAndLightModeBits;
    const uint32_t scaleBits = FloatBits(m_ObjectStateInvScale), fadeBits = FloatBits(m_ObjectStateLodFade);

    // Room is taken a slice at a time: the queue grows with the batches, not with the list.
    const size_t kSlice = 1024;
    size_t end = begin;
    while (end < items.size())
    {
        // With begin at 1 and 2500 items, the slices end at 1025, 2049 and 2500.
        const size_t sliceEnd = std::min(items.size(), end + kSlice);
        BatchInstanceData* instance = m_Batcher.GetAppendRoom(sliceEnd - end);
        const size_t sliceBegin = end;
        for (; end < sliceEnd; ++end, ++instance)
        {
            const ForwardPassItem item = items[end];
            const ObjectRecord& rec = records[item.objectIndex];
            const RenderObjectData& ro = objects[item.objectIndex];
            // A higher queue ends the run because Draw must first let the camera renderables up to
            // that queue run. Objects with a static batch index other than 0 may join even when
            // dynamic batching is off.
            if (rec.stateId != stateId || (item.passWord & kPassAndLightModeBits) != passBits ||
                FloatBits(rec.invScale) != scaleBits || FloatBits(rec.lodFade) != fadeBits || ro.queue > m_LastQueue ||
                // A pass that is never batched flushes first.
                (ro.staticBatchIndex == 0 && (m_NoDynamicBatching || item.IsMultiPass())))
                break;
            const VisibleNode& node = *ro.node;
            std::memcpy(instance->matrix, node.worldMatrix.GetPtr(), sizeof(instance->matrix));
            instance->renderer = node.renderer;
            instance->subsetIndex = ro.subsetIndex;
            instance->transformType = int32_t(node.transformType);
        }
        // Room was taken for the whole slice, but only the instances filled in count; this is 0
        // when the slice's first item did not fit.
        m_Batcher.CommitAppended(end - sliceBegin);
        // Stopping short of the slice's end means an item broke the run; otherwise the next slice
        // continues it.
        if (end < sliceEnd)
            break;
    }
    return end;
}

bool ForwardDrawer::SameKeyAsPrevious(const ForwardPassItem& item, const RenderObjectData& ro, const ObjectRecord& rec,
                                      const ForwardLightBlock& block) const
{
    if (m_Previous.ro == nullptr)
        return false;
    // Equal state ids vouch for everything but pass, light mode, scale and fade; the XOR under the
    // mask is 0 when pass and light mode agree.
    if (rec.stateId == m_Previous.rec->stateId && ((item.passWord ^ m_Previous.passWord) & kPassAndLightModeBits) == 0)
        return NearlySameScaleAndFade(rec, *m_Previous.rec);
    // Different ids do not prove different keys, since ids are given by comparing neighbours
    // before the sort. Objects alike in the order A, B, A get ids 1, 2, 3; sorted side by side,
    // the two A items are found equal only here.
    return ForwardBatchKeysEqual(MakeBatchKey(item.passWord, ro, rec, block),
                                 MakeBatchKey(m_Previous.passWord, *m_Previous.ro, *m_Previous.rec, *m_Previous.block));
}

bool ForwardDrawer::ChangeState(const ForwardPassItem& item, const RenderObjectData& ro, const ObjectRecord& rec,
                                const ForwardLightBlock& block)
{
    const bool noBatch = ro.staticBatchIndex == 0 && (m_NoDynamicBatching || item.IsMultiPass());
    // The previous item is not replaced on a match, so small differences cannot add up: with fades
    // 0.50, 0.55 and 0.60 the second matches, but the third is 0.10 from the first and starts a
    // new key.
    if (item.GetLightMode() != kLightModeForwardAdd && SameKeyAsPrevious(item, ro, rec, block))
    {
        // The applied pass still serves this item, but it may not share a batch with the ones
        // queued before it.
        if (noBatch)
            m_Batcher.Flush();
        return false;
    }
    // The queue must be drawn before the caller changes lights, keywords or pass, on which the
    // queued instances depend.
    m_Batcher.Flush();
    m_Previous = {item.passWord, &ro, &rec, &block};
    return true;
}

void ForwardDrawer::DrawAdditiveLights(const RenderObjectData& ro, const ObjectRecord& rec,
                                       const ForwardLightBlock& block, int passIndex)
{
    // One draw per additive light; never batched.
    const VisibleNode& node = *ro.node;
    for (int k = 0; k < block.additiveLightCount; ++k)
    {
        const ActiveLight* active = block.GetAdditiveLights()[k];
        Light* light = active->light;
        // Only the last light is faded: with three lights and a last fade of 0.4 the draws use 1,
        // 1 and 0.4.
        const float fade = k == block.additiveLightCount - 1 ? block.lastAdditiveFade : 1.0f;
        light->SetupForPass(fade);
        const bool directional = active->type == kLightDirectional;
        if (!directional)
            SetLightScissorRect(active->screenRect, m_Viewport, false, m_Device, &FlipLightScissor);
        // The receiver set-up has to precede SetPassWithShader, which applies the pass with it. A
        // light whose map was not made, or that has no entry, draws unshadowed.
        if (rec.receivesShadows && m_Shadows.entries != nullptr && light->m_Shadows.m_Type != 0)
            for (const ShadowedLightEntry& entry : *m_Shadows.entries)
                if (entry.light == active && entry.shadowMap != nullptr)
                    SetupReceiver(*active, entry.shadowMap, entry.worldToShadow);
        if (const ChannelBindings* addChannels = ro.material->SetPassWithShader(passIndex, ro.shader, rec.subShaderIndex))
        {
            // This draw goes past the batcher, so the world matrix is set by hand and the
            // batcher's draw count does not show it; Draw therefore marks the object state as no
            // longer valid afterwards.
            SetupObjectMatrix(node.worldMatrix, int(node.transformType));
            node.renderer->Render(ro.subsetIndex, *addChannels);
        }
        // The next light may have no shadow map and must not inherit the keywords. This also runs
        // when the pass could not be applied.
        if (m_ShadowKeywordsSet)
        {
            SetNoShadowsKeywords();
            m_ShadowKeywordsSet = false;
        }
        if (!directional)
            RestoreScissorState(m_ScissorWasEnabled, m_SavedScissor, m_Device);
    }
}

void ForwardDrawer::SetupReceiver(const ActiveLight& light, RenderTexture* map, const Matrix4x4f& worldToShadow)
{
    SetupShadowReceiverParams(m_Camera, *light.light, map, worldToShadow, false);
    SetShadowsKeywords(light.light->m_Type, light.light->m_Shadows.m_Type, light.type == kLightDirectional,
                       m_Shadows.soft);
    m_ShadowKeywordsSet = true;
}

void ForwardDrawer::ApplyLighting(int lightMode, const RenderObjectData& ro, const ObjectRecord& rec,
                                  const ForwardLightBlock& block, const Vector4f& st)
{
    static const Matrix4x4f kIdentity = Matrix4x4f().SetIdentity();
    switch (lightMode)
    {
    case kLightModeVertex:
    case kLightModeVertexLM:
    case kLightModeVertexLMRGBM:
        m_Device.SetWorldMatrix(kIdentity.GetPtr());
        SetupLightmaps(m_Settings.lightmapSettings, ro.lightmapIndex, st, 1);
        SetupVertexLights(block.vertexLightCount, block.GetVertexLights());
        break;
    case kLightModeForwardBase:
        m_Device.SetWorldMatrix(kIdentity.GetPtr());
        SetupForwardBaseLights(block);
        SetupLightmaps(m_Settings.lightmapSettings, ro.lightmapIndex, st, 0);
        // One main light per call gets a map; an object lit mainly by another one must not read
        // it.
        if (rec.receivesShadows && m_Shadows.mainMap != nullptr && block.mainLight == m_Shadows.mainLight)
            SetupReceiver(*block.mainLight, m_Shadows.mainMap, m_Shadows.mainMatrix);
        break;
    default:
    {
        // A pass that takes no light must not see the lights or SH values an earlier pass left
        // behind. Additive passes do not come here, as Draw sends them to DrawAdditiveLights.
        const float zeroSH[27] = {};
        m_Device.DisableLights(0);
        SetSHConstants(zeroSH);
        SetupLightmaps(m_Settings.lightmapSettings, ro.lightmapIndex, st, 0);
        break;
    }
    }
}

void ForwardDrawer::Draw(const ForwardPassItem& item, const RenderObjectData& ro, const ObjectRecord& rec,
                         const ForwardLightBlock& block)
{
    const VisibleNode& node = *ro.node;
    BaseRenderer* renderer = node.renderer;
    // The open batch belongs to the lower queue, so it is drawn before the camera renderables that
    // come between the queues.
    if (ro.queue > m_LastQueue)
    {
        m_Batcher.Flush();
        m_Renderables.RunUpTo(ro.queue, true);
        m_LastQueue = ro.queue;
    }
    const int lightMode = item.GetLightMode();
    const int passIndex = item.GetPassIndex();
    const bool stateChanged = ChangeState(item, ro, rec, block);
    // Comes after ChangeState, whose flush still needs the old scale and fade for the instances
    // already queued.
    SetupObjectState(rec, stateChanged);
    Material* material = ro.material;
    if (material == nullptr || ro.shader == nullptr)
        return;
    // Equal keys mean the same material, pass and property hash: the previous item applied the same values.
    if (stateChanged || lightMode == kLightModeForwardAdd)
        renderer->ApplyCustomPropertiesToMaterial(*material, *ro.shader, passIndex);

    if (lightMode == kLightModeForwardAdd)
    {
        DrawAdditiveLights(ro, rec, block, passIndex);
        m_ObjectStateValid = false;
        return;
    }
    if (stateChanged)
    {
        // Lights, lightmaps and shadow keywords must be in place before the pass is applied on the
        // next line; the shadow keywords are dropped again right after.
        ApplyLighting(lightMode, ro, rec, block, ObjectLightmapST(ro));
        m_Channels = material->SetPassWithShader(passIndex, ro.shader, rec.subShaderIndex);
        if (m_ShadowKeywordsSet)
        {
            SetNoShadowsKeywords();
            m_ShadowKeywordsSet = false;
        }
        // The next item sends scale and fade again even when they are equal. JoinRun needs valid
        // object state, so of a run with one key the first two items go through Draw and the third
        // is the earliest that can join.
        m_ObjectStateValid = false;
    }
    if (m_Channels)
    {
        if (node.rendererType != m_KindRendererType)
        {
            m_Kind = GetIBatchRendering().GetKind(renderer);
            m_KindRendererType = node.rendererType;
        }
        m_Batcher.AddOfKind(renderer, m_Kind, ro.subsetIndex, m_Channels, node.worldMatrix.GetPtr(), node.transformType);
    }
}
} // namespace

namespace
{
// One light's shadow map over its receivers, with the casters' keywords while it renders.
RenderTexture* RenderLightShadowMap(const ShadowCullData& cameraCull, const ActiveLight& light, MinMaxAABB receivers,
                                    bool soft, Matrix4x4f& worldToShadow)
{
    // Gives flat receivers some depth: a floor whose box spans 0 to 0 in y becomes -0.01 to 0.01.
    // The box is a copy, so the list's own stays as gathered.
    receivers.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
    receivers.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    SetShadowsKeywords(light.light->m_Type, light.light->m_Shadows.m_Type, false, soft);
    GetGfxDevice().SetViewMatrix(cameraCull.camera->GetWorldToCameraMatrix().GetPtr());
    // Rendering works on a copy, so each light starts from the camera's unchanged culling data.
    ShadowCullData cull = cameraCull;
    ShadowCascadeInfo cascades;
    Matrix4x4f matrices[kMaxShadowCascades];
    RenderTexture* map = RenderShadowMap(cull, cascades, light, receivers, matrices);
    worldToShadow = matrices[0];
    SetNoShadowsKeywords();
    // May be null, which callers take as no shadow from this light; otherwise the caller has to
    // release it.
    return map;
}

// The main light's map and every shadowed light's; the camera's target and matrices come back after.
void RenderForwardShadows(RenderLoop& loop, ForwardPassList& list, ForwardShadows& out)
{
    // Set before the early return, so the drawer and the release step get a list even when it is
    // empty.
    out.entries = &list.shadowedLights;
    if (list.mainShadowLight == nullptr && list.shadowedLights.empty())
        return;
    out.soft = SoftShadowsAvailable();
    GfxDevice& device = GetGfxDevice();
    // Shadow maps render into targets of their own, so the current target and viewport are noted
    // first.
    RenderTexture* activeTexture = RenderTexture::GetActive();
    RenderSurfaceHandle color = device.GetActiveRenderColorSurface(0), depth = device.GetActiveRenderDepthSurface();
    int viewport[4];
    device.GetViewport(viewport);
    bool any = false;
    if (list.mainShadowLight != nullptr)
    {
        out.mainMap = RenderLightShadowMap(*list.shadowCull, *list.mainShadowLight, list.mainShadowReceivers, out.soft,
                                           out.mainMatrix);
        out.mainLight = out.mainMap != nullptr ? list.mainShadowLight : nullptr;
        any = out.mainMap != nullptr;
    }
    for (ShadowedLightEntry& entry : list.shadowedLights)
    {
        entry.shadowMap = RenderLightShadowMap(*list.shadowCull, *entry.light, entry.receivers, out.soft, entry.worldToShadow);
        any = any || entry.shadowMap != nullptr;
    }
    if (!any)
        return;
    // Without an active render texture the target is known only by its surfaces, and those are
    // bound again directly.
    if (activeTexture != nullptr)
        RenderTexture::SetActive(activeTexture);
    else
        device.SetRenderTargets(1, &color, depth, 0, -1);
    loop.camera->SetupRender(0);
    // The viewport goes last so that nothing SetupRender does can replace it.
    device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    SetNoShadowsKeywords();
}

void ReleaseForwardShadows(ForwardShadows& shadows)
{
    if (shadows.mainMap != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(shadows.mainMap);
    if (shadows.entries != nullptr)
        for (const ShadowedLightEntry& entry : *shadows.entries)
            if (entry.shadowMap != nullptr)
                GetRenderBufferManager().ReleaseTempBuffer(entry.shadowMap);
}
} // namespace

void DoForwardShaderRenderLoop(RenderLoop& loop, RenderObjectDataList& objects, bool opaque, bool noDynamicBatching,
                               RenderTexture* mainShadowMap, const ActiveLights* activeLights, bool linear,
                               bool clearFirst)
{
    // A screen-space shadow texture comes only from a device that collects shadows; none does here.
    (void)mainShadowMap;
    if (!HasGfxDevice() || loop.camera == nullptr || loop.cullRecord == nullptr)
        return;
    // Stands in when the caller passes no lights; being empty, it lets the preparation share unlit
    // blocks between objects.
    static ActiveLights noLights;
    const ActiveLights& lights = activeLights ? *activeLights : noLights;
    const ForwardFrameSettings settings = GatherFrameSettings(linear);

    // Empties and reuses the loop's scratch arrays, so two calls on one loop must not overlap.
    ForwardPassList list(loop, objects.size());
    // The transparent list casts and receives no shadows.
    if (opaque && settings.shadows && loop.shadowCullData != nullptr && loop.shadowCullData->camera != nullptr)
        list.shadowCull = loop.shadowCullData;
    PrepareAndSort(list, objects, *loop.cullRecord, lights, settings, opaque);

    SetNoShadowsKeywords();
    ForwardShadows shadows;
    if (list.shadowCull != nullptr)
        RenderForwardShadows(loop, list, shadows);

    RenderTexture* target = loop.camera->GetCurrentRenderTarget();
    // Without a render target, linear colour alone decides; a render texture must be sRGB itself.
    const bool srgbWrite = linear && (target == nullptr || target->GetSRGB());
    ForwardDrawer drawer(loop, GetGfxDevice(), settings, noDynamicBatching, shadows);
    // Follows the shadow maps because it reads the viewport and scissor the draws will use.
    drawer.Begin(srgbWrite, clearFirst);
    OpaqueCoverScratch& cover = GetScratch(loop).cover;
    const bool covered = !opaque && PrepareOpaqueCover(loop, objects, list.items.data(), list.items.size(), cover);
    if (covered)
        DrawOpaqueCover(cover);
    // The cover's objects stand in for the originals under the same indices, so the items and
    // records fit either list.
    const RenderObjectDataList& drawn = covered ? cover.objects : objects;
    for (size_t k = 0; k < list.items.size();)
    {
        const ForwardPassItem& item = list.items[k];
        const ObjectRecord& rec = list.records[size_t(item.objectIndex)];
        drawer.Draw(item, drawn[size_t(item.objectIndex)], rec,
                    GetLightBlock<ForwardLightBlock>(list.blocks, size_t(rec.lightBlockOffset)));
        // Starting at k + 1 guarantees progress even when nothing joins. If Draw takes item 1 and
        // items 2 to 39 join, the next Draw is for item 40.
        k = drawer.JoinRun(list.items, k + 1, drawn.data(), list.records.data());
    }
    drawer.End();
    if (covered && !loop.keepCoverDepth)
        EndOpaqueCover();
    // Only after End, whose flush may still draw instances that read these maps.
    ReleaseForwardShadows(shadows);
}
