#include "Runtime/Camera/ForwardShaderRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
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
#include "Runtime/Textures/RenderTexture.h"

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
    receivesMainShadow = -1;
    lightmapIndex = -1;
    lightmapST[0] = lightmapST[1] = lightmapST[2] = lightmapST[3] = 0;
    customPropertiesHash = 0;
}

namespace
{
bool LightBlocksEqual(const ForwardLightBlock& a, const ForwardLightBlock& b)
{
    if (a.mainLight != b.mainLight || a.additiveLightCount != b.additiveLightCount ||
        a.vertexLightCount != b.vertexLightCount)
        return false;
    const int lights = a.additiveLightCount + a.vertexLightCount;
    for (int i = 0; i < lights; ++i)
        if (a.GetLights()[i] != b.GetLights()[i])
            return false;
    if (std::memcmp(a.sh, b.sh, sizeof(a.sh)) != 0)
        return false;
    return std::fabs(a.lastAdditiveFade - b.lastAdditiveFade) <= 1e-6f &&
           std::fabs(a.lastVertexFade - b.lastVertexFade) <= 1e-6f;
}
} // namespace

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
    if (std::fabs(a.inverseScale - b.inverseScale) > 1e-6f || std::fabs(a.lodFade - b.lodFade) > 0.0625f)
        return false;
    if (a.receivesMainShadow != b.receivesMainShadow || a.lightmapIndex != b.lightmapIndex)
        return false;
    for (int i = 0; i < 4; ++i)
        if (a.lightmapST[i] != b.lightmapST[i])
            return false;
    return a.customPropertiesHash == b.customPropertiesHash;
}

bool CanUseForwardPass(uint32_t qualityOptions, uint32_t requiredOptions, int lightMode, bool lightmapped,
                       bool preferRGBMLightmaps, bool vertexLitSubShader, bool hasAdditiveLights)
{
    if ((requiredOptions & qualityOptions) != requiredOptions)
        return false;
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
    case kLightModeForwardAdd: return hasAdditiveLights;
    default: return false;
    }
}

namespace
{
// The batcher queues renderers as Renderer*; every one is a renderer base (static_cast back is exact).
class RendererBatching : public IBatchRendering
{
public:
    int GetKind(Renderer* renderer) override
    {
        switch (static_cast<BaseRenderer*>(renderer)->GetRendererType())
        {
        case kRendererMesh: return kBatchKindMesh;
        case kRendererSprite: return kBatchKindSprite;
        case kRendererParticleSystem: return kBatchKindParticle;
        default: return kBatchKindNone;
        }
    }
    void SetupObjectMatrix(const float matrix[16], uint32_t transformType) override
    {
        ::SetupObjectMatrix(*reinterpret_cast<const Matrix4x4f*>(matrix), int(transformType));
    }
    void Render(Renderer* renderer, int subsetIndex, const ChannelBindings& channels) override
    {
        static_cast<BaseRenderer*>(renderer)->Render(subsetIndex, channels);
    }
    void RenderBatch(int, const BatchInstanceData* instances, size_t count, const ChannelBindings& channels) override
    {
        static_cast<BaseRenderer*>(instances[0].renderer)->RenderBatch(instances, count, channels);
    }
};
RendererBatching gRendererBatching;
} // namespace

IBatchRendering& GetRendererBatching() { return gRendererBatching; }

namespace
{
struct ObjectRecord
{
    float invScale;
    float lodFade;
    int32_t lightBlockOffset;
    int32_t subShaderIndex;
    bool vertexLit;
};

void FlipLightScissor(GfxDevice&, int rect[4])
{
    RectInt r(rect[0], rect[1], rect[2], rect[3]);
    FlipScreenRectIfNeeded(r);
    rect[0] = r.x, rect[1] = r.y, rect[2] = r.width, rect[3] = r.height;
}

// The node's lights in the cull record: its slice of the per-object light list.
void GetNodeLights(const CameraCullRecord& record, size_t nodeIndex, const int*& indices, int& count)
{
    indices = nullptr;
    count = 0;
    const DynamicArray<int32_t>& offsets = record.perObjectLightOffsets;
    if (nodeIndex >= offsets.size())
        return;
    const size_t begin = size_t(offsets[nodeIndex]);
    const size_t end = nodeIndex + 1 < offsets.size() ? size_t(offsets[nodeIndex + 1]) : record.perObjectLightIndices.size();
    if (begin >= end || end > record.perObjectLightIndices.size())
        return;
    indices = record.perObjectLightIndices.data() + begin;
    count = int(end - begin);
}

// The option bits a pass needs (the low 16 bits of its flags).
uint32_t PassRequirements(SubShader& subShader, int pass)
{
    return uint32_t(subShader.GetPass(pass)->GetPassFlags(nullptr)) & 0xFFFFu;
}

LightNodeInfo MakeLightNodeInfo(const VisibleNode& node)
{
    LightNodeInfo info;
    info.worldAABB = node.worldAABB;
    info.localAABB = node.localAABB;
    info.inverseScale = node.invScale;
    info.layer = node.renderer->GetLayer();
    info.rendererKind = node.renderer->GetRendererType();
    return info;
}

void SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& st, int mode)
{
    // Without lightmap settings no object is lightmapped and the keywords stay off.
    if (settings != nullptr)
        SetupObjectLightmaps(*settings, lightmapIndex, st, mode);
}

// The remaining camera renderables of the pass, in key order, up to and including a queue.
class CameraRenderables
{
public:
    CameraRenderables(Camera& camera, int rangeStart, bool skip) : m_Camera(camera), m_Skip(skip)
    {
        const RenderManager::Renderables& all = GetRenderManager().GetRenderables();
        m_Next = all.lower_bound(rangeStart);
        m_End = all.end();
    }
    // Runs those with keys up to the limit (inclusive or not).
    void RunUpTo(int limit, bool inclusive)
    {
        if (m_Skip)
            return;
        while (m_Next != m_End && (inclusive ? m_Next->first <= limit : m_Next->first < limit))
        {
            CameraRenderable* renderable = m_Next->second;
            ++m_Next;
            renderable->RenderRenderable(m_Camera);
        }
    }

private:
    Camera& m_Camera;
    bool m_Skip;
    RenderManager::Renderables::const_iterator m_Next, m_End;
};
} // namespace

void DoForwardShaderRenderLoop(RenderLoop& loop, RenderObjectDataList& objects, bool opaque, bool noDynamicBatching,
                               RenderTexture* mainShadowMap, const ActiveLights* activeLights, bool linear,
                               bool clearFirst)
{
    (void)opaque;
    (void)mainShadowMap;
    if (!HasGfxDevice() || loop.camera == nullptr || loop.cullRecord == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;
    CameraCullRecord& record = *loop.cullRecord;
    VisibleNode* nodesBegin = record.visibleNodes.data();

    const QualitySettings* quality = GetQualitySettingsPtr();
    const int pixelLightCount = quality ? quality->GetCurrent().pixelLightCount : 0;
    const uint32_t qualityOptions = GetSoftVegetation() ? kPassOptionSoftVegetation : 0u;
    const bool preferRGBMLightmaps = false; // no device of this engine decodes RGBM lightmaps
    LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    const bool dualLightmaps = lightmapSettings && lightmapSettings->m_LightmapsMode == 1;
    static ActiveLights noLights;
    const ActiveLights& lights = activeLights ? *activeLights : noLights;

    RenderSettings* renderSettings = GetRenderSettingsPtr();
    ColorRGBAf ambient = renderSettings ? renderSettings->m_AmbientLight : ColorRGBAf(0, 0, 0, 1);
    if (linear)
        ambient = GammaToLinearColor(ambient);

    const size_t count = objects.size();
    DynamicArray<ObjectRecord> records(kMemTempAlloc);
    records.resize_uninitialized(count);
    LightBlockBuffer blocks(kMemTempAlloc);
    blocks.reserve(count * (sizeof(ForwardLightBlock) + 3 * sizeof(void*)));
    DynamicArray<ForwardPassItem> items(kMemTempAlloc);
    items.reserve(count * 2);

    for (size_t i = 0; i < count; ++i)
    {
        RenderObjectData& ro = objects[i];
        VisibleNode& node = *ro.node;
        BaseRenderer* renderer = node.renderer;
        const bool lightmapped = renderer->IsLightmappedForRendering();
        ParsedShader* parsed = ro.shader ? ro.shader->GetParsedForm() : nullptr;
        ObjectRecord& rec = records[i];
        rec.vertexLit = false;
        rec.subShaderIndex = -1;
        if (parsed == nullptr)
            continue;
        int subShaderIndex = ro.subShaderIndex;
        if (subShaderIndex == -1)
        {
            subShaderIndex = parsed->subShaderIndexPerPath[2];
            if (subShaderIndex == -1)
            {
                subShaderIndex = parsed->subShaderIndexPerPath[lightmapped ? 1 : 0];
                rec.vertexLit = true;
            }
        }
        if (subShaderIndex < 0 || subShaderIndex >= int(parsed->subShaders.size()))
            continue;
        SubShader& subShader = *parsed->subShaders[size_t(subShaderIndex)];
        const bool allLightsInBasePass = !subShader.HasForwardAdd();
        rec.invScale = node.invScale;
        rec.lodFade = node.lodFade;
        rec.subShaderIndex = subShaderIndex;
        rec.lightBlockOffset = int32_t(blocks.size());

        const int* lightIndices;
        int lightCount;
        GetNodeLights(record, size_t(&node - nodesBegin), lightIndices, lightCount);
        BuildForwardLightBlock(blocks, lightIndices, lightCount, lights, MakeLightNodeInfo(node), lightmapped,
                               dualLightmaps, rec.vertexLit, pixelLightCount, allLightsInBasePass, ambient);
        // Shadows are not rendered in this engine yet: no receivers, no shadowed lights.

        const bool hasAdditiveLights =
            GetLightBlock<ForwardLightBlock>(blocks, size_t(rec.lightBlockOffset)).additiveLightCount > 0;
        const int passCount = subShader.GetPassCount();
        int usable = 0;
        for (int j = 0; j < passCount && usable < 2; ++j)
            if (CanUseForwardPass(qualityOptions, PassRequirements(subShader, j), subShader.GetPass(j)->GetLightMode(),
                                  lightmapped, preferRGBMLightmaps, rec.vertexLit, hasAdditiveLights))
                ++usable;
        bool first = true;
        for (int j = 0; j < passCount; ++j)
        {
            const int lightMode = subShader.GetPass(j)->GetLightMode();
            if (!CanUseForwardPass(qualityOptions, PassRequirements(subShader, j), lightMode, lightmapped,
                                   preferRGBMLightmaps, rec.vertexLit, hasAdditiveLights))
                continue;
            items.push_back({int32_t(i), MakeForwardPassWord(j, lightMode, first, usable >= 2)});
            first = false;
        }
    }

    // Frames of a still scene cull into the order they draw in: a linear check spares the sort.
    if (opaque)
    {
        const ForwardOpaqueSorter sorter{objects.data()};
        if (!std::is_sorted(items.begin(), items.end(), sorter))
            std::sort(items.begin(), items.end(), sorter);
    }
    else
    {
        const ForwardTransparentSorter sorter{objects.data()};
        if (!std::is_sorted(items.begin(), items.end(), sorter))
            std::sort(items.begin(), items.end(), sorter);
    }

    RenderTexture* target = camera.GetCurrentRenderTarget();
    const bool srgbWrite = linear && (target == nullptr || target->GetSRGB());

    // Drawing.
    int scissorWasEnabled = device.IsScissorEnabled() ? 1 : 0;
    int savedScissor[4];
    device.GetScissorRect(savedScissor);
    int viewport[4];
    device.GetViewport(viewport);
    device.SetViewMatrix(loop.viewMatrix.GetPtr());
    ForwardBatchKey previous, current;
    previous.Reset();
    device.SetSRGBWrite(srgbWrite);
    if (clearFirst)
        camera.Clear();

    BatchRenderer batcher(loop.batchInstances);
    CameraRenderables renderables(camera, loop.queueStart, loop.skipCameraRenderables);
    int lastQueue = loop.queueStart;
    const ChannelBindings* channels = nullptr;
    static const Matrix4x4f kIdentity = Matrix4x4f().SetIdentity();
    const float zeroSH[27] = {};

    for (const ForwardPassItem& item : items)
    {
        const RenderObjectData& ro = objects[size_t(item.objectIndex)];
        const ObjectRecord& rec = records[size_t(item.objectIndex)];
        const VisibleNode& node = *ro.node;
        BaseRenderer* renderer = node.renderer;
        if (ro.queue > lastQueue)
        {
            batcher.Flush();
            renderables.RunUpTo(ro.queue, true);
            lastQueue = ro.queue;
        }
        const ForwardLightBlock& block = GetLightBlock<ForwardLightBlock>(blocks, size_t(rec.lightBlockOffset));
        const int lightMode = item.GetLightMode();
        const int passIndex = item.GetPassIndex();
        const bool staticBatched = ro.staticBatchIndex != 0;

        current.rendererType = renderer->GetRendererType();
        current.transformType = int32_t(node.transformType);
        current.inverseScale = rec.invScale;
        current.lodFade = rec.lodFade;
        current.material = ro.material;
        current.shader = ro.shader;
        current.subShaderIndex = rec.subShaderIndex;
        current.lightMode = lightMode;
        current.passIndex = passIndex;
        current.lightBlock = &block;
        current.receivesMainShadow = 0;
        current.lightmapIndex = ro.lightmapIndex;
        const Vector4f st = staticBatched ? Vector4f(1, 1, 0, 0) : renderer->GetLightmapST();
        current.lightmapST[0] = st.x, current.lightmapST[1] = st.y, current.lightmapST[2] = st.z,
        current.lightmapST[3] = st.w;
        current.customPropertiesHash = renderer->GetCustomPropertiesHash();

        const bool noBatch = !staticBatched && (noDynamicBatching || item.IsMultiPass());
        bool stateChanged;
        if (lightMode != kLightModeForwardAdd && ForwardBatchKeysEqual(current, previous))
        {
            stateChanged = false;
            if (noBatch)
                batcher.Flush();
        }
        else
        {
            batcher.Flush();
            previous = current;
            stateChanged = true;
        }

        if (renderSettings)
            renderSettings->SetupAmbient();
        SetupObjectScaleAndLODFade(device, rec.lodFade, rec.invScale);
        Material* material = ro.material;
        if (material == nullptr || ro.shader == nullptr)
            continue;
        // Equal keys mean the same material, pass and property hash: the previous item applied the same values.
        if (stateChanged || lightMode == kLightModeForwardAdd)
            renderer->ApplyCustomPropertiesToMaterial(*material, *ro.shader, passIndex);

        if (lightMode == kLightModeForwardAdd)
        {
            // One draw per additive light; never batched.
            for (int k = 0; k < block.additiveLightCount; ++k)
            {
                const ActiveLight* active = block.GetAdditiveLights()[k];
                Light* light = active->light;
                const float fade = k == block.additiveLightCount - 1 ? block.lastAdditiveFade : 1.0f;
                light->SetupForPass(fade);
                const bool directional = active->type == kLightDirectional;
                if (!directional)
                    SetLightScissorRect(active->screenRect, viewport, false, device, &FlipLightScissor);
                if (const ChannelBindings* addChannels = material->SetPassWithShader(passIndex, ro.shader,
                                                                                     rec.subShaderIndex))
                {
                    SetupObjectMatrix(node.worldMatrix, int(node.transformType));
                    renderer->Render(ro.subsetIndex, *addChannels);
                }
                if (!directional)
                    RestoreScissorState(scissorWasEnabled, savedScissor, device);
            }
            continue;
        }

        if (stateChanged)
        {
            switch (lightMode)
            {
            case kLightModeVertex:
            case kLightModeVertexLM:
            case kLightModeVertexLMRGBM:
                device.SetWorldMatrix(kIdentity.GetPtr());
                SetupLightmaps(lightmapSettings, ro.lightmapIndex, st, 1);
                SetupVertexLights(block.vertexLightCount, block.GetVertexLights());
                break;
            case kLightModeForwardBase:
                device.SetWorldMatrix(kIdentity.GetPtr());
                SetupForwardBaseLights(block);
                SetupLightmaps(lightmapSettings, ro.lightmapIndex, st, 0);
                break;
            default:
                device.DisableLights(0);
                SetSHConstants(zeroSH);
                SetupLightmaps(lightmapSettings, ro.lightmapIndex, st, 0);
                break;
            }
            channels = material->SetPassWithShader(passIndex, ro.shader, rec.subShaderIndex);
        }
        if (channels)
            batcher.Add(static_cast<Renderer*>(renderer), ro.subsetIndex, channels, node.worldMatrix.GetPtr(),
                        node.transformType);
    }

    batcher.Flush();
    RestoreScissorState(scissorWasEnabled, savedScissor, device);
    renderables.RunUpTo(loop.queueEnd, false);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.viewMatrix.GetPtr());
}
