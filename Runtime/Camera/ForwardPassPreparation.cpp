// The forward loop's preparation: each object's subshader, light block and usable passes, made into pass
// items and sorted into the order they draw in.
#include "Runtime/Camera/ForwardPassList.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"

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

namespace ForwardLoop
{
ForwardFrameSettings GatherFrameSettings(bool linear)
{
    ForwardFrameSettings settings;
    const QualitySettings* quality = GetQualitySettingsPtr();
    settings.pixelLightCount = quality ? quality->GetCurrent().pixelLightCount : 0;
    settings.qualityOptions = GetSoftVegetation() ? kPassOptionSoftVegetation : 0u;
    settings.preferRGBMLightmaps = false; // no device of this engine decodes RGBM lightmaps
    settings.lightmapSettings = GetLightmapSettingsPtr();
    settings.dualLightmaps = settings.lightmapSettings && settings.lightmapSettings->m_LightmapsMode == 1;
    settings.renderSettings = GetRenderSettingsPtr();
    settings.ambient = settings.renderSettings ? settings.renderSettings->m_AmbientLight : ColorRGBAf(0, 0, 0, 1);
    if (linear)
        settings.ambient = GammaToLinearColor(settings.ambient);
    const QualitySetting& level = GetCurrentQualitySetting();
    settings.shadows = DeviceSupportsShadows() && level.shadows != 0 && level.shadowDistance > 0.0f;
    return settings;
}

ForwardLoopScratch& GetScratch(RenderLoop& loop)
{
    if (loop.forwardScratch == nullptr)
        loop.forwardScratch = ZANTH_NEW(ForwardLoopScratch, kMemRenderer)();
    return *loop.forwardScratch;
}
} // namespace ForwardLoop

using namespace ForwardLoop;

namespace
{
// The option bits a pass needs (the low 16 bits of its flags).
uint32_t PassRequirements(SubShader& subShader, int pass)
{
    return uint32_t(subShader.GetPass(pass)->GetPassFlags(nullptr)) & 0xFFFFu;
}

// The subshader the object draws with, or -1: its own choice, else the forward one, else the vertex-lit one
// (marking the record vertex-lit).
int ChooseSubShader(const RenderObjectData& ro, const ParsedShader& parsed, bool lightmapped, ObjectRecord& rec)
{
    int subShaderIndex = ro.subShaderIndex;
    if (subShaderIndex == -1)
    {
        subShaderIndex = parsed.subShaderIndexPerPath[2];
        if (subShaderIndex == -1)
        {
            subShaderIndex = parsed.subShaderIndexPerPath[lightmapped ? 1 : 0];
            rec.vertexLit = true;
        }
    }
    return subShaderIndex >= 0 && subShaderIndex < int(parsed.subShaders.size()) ? subShaderIndex : -1;
}

// The pass words of one subshader under one set of conditions: the first is marked, and all are
// multi-pass when two or more passes are usable.
struct PassWords
{
    static const int kCapacity = 16;
    const SubShader* subShader = nullptr;
    bool lightmapped = false, vertexLit = false, hasAdditiveLights = false;
    int count = -1; // -1: not cached (too many usable passes)
    uint32_t words[kCapacity];
};

void ComputePassWords(PassWords& out, SubShader& subShader, const ForwardFrameSettings& settings, bool lightmapped,
                      bool vertexLit, bool hasAdditiveLights)
{
    out.subShader = &subShader;
    out.lightmapped = lightmapped, out.vertexLit = vertexLit, out.hasAdditiveLights = hasAdditiveLights;
    out.count = 0;
    const int passCount = subShader.GetPassCount();
    int usableIndices[PassWords::kCapacity];
    int usableModes[PassWords::kCapacity];
    int usable = 0;
    for (int j = 0; j < passCount; ++j)
    {
        const int lightMode = subShader.GetPass(j)->GetLightMode();
        if (!CanUseForwardPass(settings.qualityOptions, PassRequirements(subShader, j), lightMode, lightmapped,
                               settings.preferRGBMLightmaps, vertexLit, hasAdditiveLights))
            continue;
        if (usable == PassWords::kCapacity)
        {
            out.count = -1;
            return;
        }
        usableIndices[usable] = j;
        usableModes[usable] = lightMode;
        ++usable;
    }
    for (int k = 0; k < usable; ++k)
        out.words[k] = MakeForwardPassWord(usableIndices[k], usableModes[k], k == 0, usable >= 2);
    out.count = usable;
}

// One item per pass the object can draw. Consecutive objects mostly share their subshader: its words
// are worked out once (a pass's light mode is a tag lookup and a parse).
void AddPassItems(ForwardPassList& list, PassWords& cache, size_t objectIndex, SubShader& subShader,
                  const ForwardFrameSettings& settings, bool lightmapped, bool vertexLit, bool hasAdditiveLights)
{
    if (cache.subShader != &subShader || cache.lightmapped != lightmapped || cache.vertexLit != vertexLit ||
        cache.hasAdditiveLights != hasAdditiveLights)
        ComputePassWords(cache, subShader, settings, lightmapped, vertexLit, hasAdditiveLights);
    if (cache.count >= 0)
    {
        for (int k = 0; k < cache.count; ++k)
            list.items.push_back({int32_t(objectIndex), cache.words[k]});
        return;
    }
    const int passCount = subShader.GetPassCount();
    int usable = 0;
    for (int j = 0; j < passCount && usable < 2; ++j)
        if (CanUseForwardPass(settings.qualityOptions, PassRequirements(subShader, j), subShader.GetPass(j)->GetLightMode(),
                              lightmapped, settings.preferRGBMLightmaps, vertexLit, hasAdditiveLights))
            ++usable;
    bool first = true;
    for (int j = 0; j < passCount; ++j)
    {
        const int lightMode = subShader.GetPass(j)->GetLightMode();
        if (!CanUseForwardPass(settings.qualityOptions, PassRequirements(subShader, j), lightMode, lightmapped,
                               settings.preferRGBMLightmaps, vertexLit, hasAdditiveLights))
            continue;
        list.items.push_back({int32_t(objectIndex), MakeForwardPassWord(j, lightMode, first, usable >= 2)});
        first = false;
    }
}

bool LightBlocksIdentical(const LightBlockBuffer& blocks, size_t a, size_t b, size_t size)
{
    const ForwardLightBlock& x = GetLightBlock<ForwardLightBlock>(blocks, a);
    const ForwardLightBlock& y = GetLightBlock<ForwardLightBlock>(blocks, b);
    if (x.mainLight != y.mainLight || x.additiveLightCount != y.additiveLightCount ||
        x.vertexLightCount != y.vertexLightCount || std::memcmp(x.sh, y.sh, sizeof(x.sh)) != 0 ||
        std::memcmp(&x.lastAdditiveFade, &y.lastAdditiveFade, sizeof(float)) != 0 ||
        std::memcmp(&x.lastVertexFade, &y.lastVertexFade, sizeof(float)) != 0)
        return false;
    const size_t lights = size - sizeof(ForwardLightBlock);
    return lights == 0 || std::memcmp(&x + 1, &y + 1, lights) == 0;
}


// Whether two objects' batch keys agree in what the state id stands for, apart from the lightmap
// offsets.
bool SameObjectState(const RenderObjectData& a, const ObjectRecord& ra, const RenderObjectData& b, const ObjectRecord& rb)
{
    const VisibleNode& na = *a.node;
    const VisibleNode& nb = *b.node;
    return a.material == b.material && a.shader == b.shader && a.lightmapIndex == b.lightmapIndex &&
           ra.lightBlockOffset == rb.lightBlockOffset && ra.subShaderIndex == rb.subShaderIndex &&
           ra.receivesShadows == rb.receivesShadows &&
           na.customPropertiesHash == nb.customPropertiesHash && na.rendererType == nb.rendererType &&
           na.transformType == nb.transformType;
}

// The subshader choice of the previous object: neighbours mostly share their shader.
struct SubShaderChoice
{
    const Shader* shader = nullptr;
    int subShaderRequest = -2; // never an object's
    bool lightmapped = false;
    int subShaderIndex = -1;
    bool vertexLit = false;
    SubShader* subShader = nullptr;
};

// What PrepareObject carries from one object to the next.
struct PrepareState
{
    PassWords passWords;
    SubShaderChoice subShader;
    size_t lastBlockOffset = SIZE_MAX;
    size_t lastBlockSize = 0;
    // The last block is what an object without lights gets when no light is active: 0 or 1 for the
    // vertex-lit flag it was built with, -1 when it is not such a block.
    int lastBlockUnlit = -1;
    uint32_t stateId = 0;
    // The last object that got a state id, its lightmap scale and offset, and whether they are ordered.
    const RenderObjectData* lastObject = nullptr;
    const ObjectRecord* lastRecord = nullptr;
    Vector4f lastLightmapST = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    bool lastLightmapSTOrdered = false;
    // No light is active and no object has lights: every block is an unlit one.
    bool noLights = false;
    // Without lights, an object of the last object's shader, subshader request and lightmapping gets
    // the last object's subshader, block and pass words.
    bool lastRepeats = false;
};

// Gives the object the state id of the last one when their keys agree in what it stands for. The key
// compares the lightmap offsets by value; equal bits without an unordered value are equal values (other
// bits for equal values only cost the id, and the full key comparison still finds them equal).
inline void AssignStateId(PrepareState& state, const RenderObjectData& ro, const ObjectRecord& rec)
{
    const Vector4f st = ObjectLightmapST(ro);
    uint64_t bits[2], lastBits[2];
    static_assert(sizeof(bits) == sizeof(Vector4f), "four packed floats");
    std::memcpy(bits, &st, sizeof(bits));
    std::memcpy(lastBits, &state.lastLightmapST, sizeof(lastBits));
    const bool sameBits = bits[0] == lastBits[0] && bits[1] == lastBits[1];
    if (state.lastObject == nullptr || !sameBits)
        state.lastLightmapSTOrdered = st.x == st.x && st.y == st.y && st.z == st.z && st.w == st.w;
    if (state.lastObject == nullptr || !sameBits || !state.lastLightmapSTOrdered ||
        !SameObjectState(ro, rec, *state.lastObject, *state.lastRecord))
        ++state.stateId;
    state.lastObject = &ro;
    state.lastRecord = &rec;
    state.lastLightmapST = st;
}

void ChooseSubShaderCached(SubShaderChoice& choice, const RenderObjectData& ro, bool lightmapped)
{
    if (choice.shader == ro.shader && choice.subShaderRequest == ro.subShaderIndex && choice.lightmapped == lightmapped)
        return;
    choice.shader = ro.shader;
    choice.subShaderRequest = ro.subShaderIndex;
    choice.lightmapped = lightmapped;
    choice.subShaderIndex = -1;
    choice.vertexLit = false;
    choice.subShader = nullptr;
    ParsedShader* parsed = ro.shader ? ro.shader->GetParsedForm() : nullptr;
    if (parsed == nullptr)
        return;
    ObjectRecord scratch;
    scratch.vertexLit = false;
    choice.subShaderIndex = ChooseSubShader(ro, *parsed, lightmapped, scratch);
    choice.vertexLit = scratch.vertexLit;
    if (choice.subShaderIndex != -1)
        choice.subShader = parsed->subShaders[size_t(choice.subShaderIndex)];
}

void Encapsulate(MinMaxAABB& box, const AABB& bounds)
{
    box.Encapsulate(bounds.GetMin());
    box.Encapsulate(bounds.GetMax());
}

// An object in the shadow range that receives shadows: its bounds join the receivers of its main light
// when that light casts shadows, and of each shadowed additive light its subshader takes shadows from.
void NoteShadowReceiver(ForwardPassList& list, const VisibleNode& node, const SubShader& subShader,
                        const ForwardLightBlock& block, ObjectRecord& rec)
{
    if (!IsInShadowRange(*list.shadowCull, node.worldAABB) || !node.renderer->GetReceiveShadows())
        return;
    rec.receivesShadows = true;
    const ActiveLight* main = block.mainLight;
    if (main != nullptr && main->light->m_Shadows.m_Type != 0)
    {
        if (list.mainShadowLight == nullptr)
            list.mainShadowLight = main;
        if (main == list.mainShadowLight)
            Encapsulate(list.mainShadowReceivers, node.worldAABB);
    }
    if (!subShader.HasForwardAddShadows())
        return;
    for (int k = 0; k < block.additiveLightCount; ++k)
    {
        const ActiveLight* active = block.GetAdditiveLights()[k];
        if (active->light->m_Shadows.m_Type == 0)
            continue;
        ShadowedLightEntry* entry = nullptr;
        for (ShadowedLightEntry& existing : list.shadowedLights)
            if (existing.light == active)
                entry = &existing;
        if (entry == nullptr)
        {
            if (active->type != kLightDirectional)
            {
                // A light wholly beyond the shadow distance casts nothing the camera shows shadowed.
                const Matrix4x4f& view = list.shadowCull->camera->GetWorldToCameraMatrix();
                const float depth = -view.MultiplyPoint3(active->light->GetWorldPosition()).z;
                if (depth - active->light->m_Range > GetCurrentQualitySetting().shadowDistance)
                    continue;
            }
            entry = &list.shadowedLights.emplace_back();
            entry->light = active;
            entry->shadowMap = nullptr;
            entry->worldToShadow.SetIdentity();
            entry->receivers = MinMaxAABB();
        }
        Encapsulate(entry->receivers, node.worldAABB);
    }
}

// The record, light block and pass items of one object; an object without a usable subshader gets none.
// A block equal in every byte of meaning to the previous object's is dropped for that one, so the draw
// loop sees one block and compares no lights.
void PrepareObject(ForwardPassList& list, PrepareState& state, size_t objectIndex, RenderObjectData& ro,
                   const CameraCullRecord& record, const ActiveLights& lights, const ForwardFrameSettings& settings)
{
    VisibleNode& node = *ro.node;
    // The renderer's lightmap index as the object was built (below 254: lightmapped).
    const bool lightmapped = ro.lightmapIndex < 254;
    ObjectRecord& rec = list.records[objectIndex];
    const SubShaderChoice& choice = state.subShader;
    if (state.lastRepeats && choice.shader == ro.shader && choice.subShaderRequest == ro.subShaderIndex &&
        choice.lightmapped == lightmapped)
    {
        rec.invScale = ro.invScale;
        rec.lodFade = ro.lodFade;
        rec.lightBlockOffset = int32_t(state.lastBlockOffset);
        rec.subShaderIndex = choice.subShaderIndex;
        rec.vertexLit = choice.vertexLit;
        rec.receivesShadows = false;
        AssignStateId(state, ro, rec);
        rec.stateId = state.stateId;
        for (int k = 0; k < state.passWords.count; ++k)
            list.items.push_back({int32_t(objectIndex), state.passWords.words[k]});
        return;
    }
    state.lastRepeats = false;
    ChooseSubShaderCached(state.subShader, ro, lightmapped);
    rec.vertexLit = state.subShader.vertexLit;
    rec.subShaderIndex = -1;
    const int subShaderIndex = state.subShader.subShaderIndex;
    if (subShaderIndex == -1)
        return;
    SubShader& subShader = *state.subShader.subShader;
    const bool allLightsInBasePass = !subShader.HasForwardAdd();
    rec.invScale = ro.invScale;
    rec.lodFade = ro.lodFade;
    rec.subShaderIndex = subShaderIndex;
    rec.lightBlockOffset = int32_t(list.blocks.size());

    const int* lightIndices = nullptr;
    int lightCount = 0;
    if (!state.noLights)
        GetNodeLights(record, size_t(&node - record.visibleNodes.data()), lightIndices, lightCount);
    // Without any active light an object's block holds only the ambient, the same for every object of
    // the call with the same vertex-lit flag: the previous one is reused without building it again.
    const int unlit = lightCount == 0 && lights.lights.empty() ? int(rec.vertexLit) : -1;
    if (unlit >= 0 && state.lastBlockUnlit == unlit)
        rec.lightBlockOffset = int32_t(state.lastBlockOffset);
    else
    {
        BuildForwardLightBlock(list.blocks, lightIndices, lightCount, lights, MakeLightNodeInfo(node), lightmapped,
                               settings.dualLightmaps, rec.vertexLit, settings.pixelLightCount, allLightsInBasePass,
                               settings.ambient);
        const size_t offset = size_t(rec.lightBlockOffset);
        const size_t size = list.blocks.size() - offset;
        if (state.lastBlockOffset != SIZE_MAX && state.lastBlockSize == size &&
            LightBlocksIdentical(list.blocks, state.lastBlockOffset, offset, size))
        {
            list.blocks.resize_uninitialized(offset);
            rec.lightBlockOffset = int32_t(state.lastBlockOffset);
            // The kept block has the same bytes: it serves unlit objects too when this one is.
            if (unlit >= 0)
                state.lastBlockUnlit = unlit;
        }
        else
        {
            state.lastBlockOffset = offset;
            state.lastBlockSize = size;
            state.lastBlockUnlit = unlit;
        }
    }

    rec.receivesShadows = false;
    if (list.shadowCull != nullptr && !state.noLights)
        NoteShadowReceiver(list, node, subShader, GetLightBlock<ForwardLightBlock>(list.blocks, size_t(rec.lightBlockOffset)),
                           rec);
    AssignStateId(state, ro, rec);
    rec.stateId = state.stateId;

    const bool hasAdditiveLights =
        GetLightBlock<ForwardLightBlock>(list.blocks, size_t(rec.lightBlockOffset)).additiveLightCount > 0;
    AddPassItems(list, state.passWords, objectIndex, subShader, settings, lightmapped, rec.vertexLit, hasAdditiveLights);
    // The block is the last one and the pass words are cached for this subshader: the next object of the
    // same choice would get both again.
    state.lastRepeats = state.noLights && rec.lightBlockOffset == int32_t(state.lastBlockOffset) &&
                        state.passWords.count >= 0 && state.passWords.subShader == &subShader &&
                        state.passWords.lightmapped == lightmapped && state.passWords.vertexLit == rec.vertexLit &&
                        state.passWords.hasAdditiveLights == hasAdditiveLights;
}
} // namespace

// The items are sorted by their packed keys; the sorters themselves decide only for lists the keys
// cannot stand for. Frames of a still scene cull into the order they draw in: the sort is spared then.
void ForwardLoop::PrepareAndSort(ForwardPassList& list, RenderObjectDataList& objects, const CameraCullRecord& record,
                    const ActiveLights& lights, const ForwardFrameSettings& settings, bool opaque)
{
    PrepareState state;
    state.noLights = lights.lights.empty() && record.perObjectLightIndices.empty();
    for (size_t i = 0; i < objects.size(); ++i)
        PrepareObject(list, state, i, objects[i], record, lights, settings);

    const size_t count = list.items.size();
    if (ForwardItemsInOrder(objects.data(), list.items.data(), count, opaque))
        return;
    list.keys.resize_uninitialized(count);
    if (!MakeForwardSortKeys(objects.data(), list.items.data(), count, opaque, list.keys.data()))
    {
        if (opaque)
            std::sort(list.items.begin(), list.items.end(), ForwardOpaqueSorter{objects.data()});
        else
            std::sort(list.items.begin(), list.items.end(), ForwardTransparentSorter{objects.data()});
        return;
    }
    std::sort(list.keys.begin(), list.keys.end());
    list.sortedItems.resize_uninitialized(count);
    for (size_t k = 0; k < count; ++k)
        list.sortedItems[k] = list.items[list.keys[k].GetPosition()];
    list.items.swap(list.sortedItems);
}