#pragma once

// What the forward loop's preparation hands its drawer: each object's record, the call's settings, the
// shadowed lights and the sorted pass list, all in arrays the loop keeps between calls.

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Camera/OpaqueCover.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Lighting/LightBlocks.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

class LightmapSettings;
class RenderSettings;
class RenderTexture;
struct ActiveLight;
struct ActiveLights;
struct CameraCullRecord;
struct ShadowCullData;

namespace ForwardLoop
{
struct ObjectRecord
{
    float invScale;
    float lodFade;
    int32_t lightBlockOffset;
    int32_t subShaderIndex;
    // Equal for neighbouring objects (in list order) whose batch key differs in nothing but the scale,
    // the LOD fade, the pass and the light mode: two items with one state id need only those compared.
    uint32_t stateId;
    bool vertexLit;
    // In the shadow range and receiving shadows (when shadows are on for the call).
    bool receivesShadows;
};

// What the loop reads once per call from the quality, lightmap and render settings.
struct ForwardFrameSettings
{
    int pixelLightCount;
    uint32_t qualityOptions;
    bool preferRGBMLightmaps;
    LightmapSettings* lightmapSettings;
    bool dualLightmaps;
    RenderSettings* renderSettings;
    ColorRGBAf ambient;
    bool shadows;
};

ForwardFrameSettings GatherFrameSettings(bool linear);
} // namespace ForwardLoop

// A light other than the main one casting shadows onto objects of the list.
struct ShadowedLightEntry
{
    const ActiveLight* light;
    RenderTexture* shadowMap;
    Matrix4x4f worldToShadow;
    MinMaxAABB receivers;
};

struct ForwardLoopScratch
{
    DynamicArray<ShadowedLightEntry> shadowedLights{kMemRenderer};
    DynamicArray<ForwardLoop::ObjectRecord> records{kMemRenderer};
    LightBlockBuffer blocks{kMemRenderer};
    DynamicArray<ForwardPassItem> items{kMemRenderer};
    DynamicArray<ForwardSortKey> keys{kMemRenderer};
    DynamicArray<ForwardPassItem> sortedItems{kMemRenderer};
    OpaqueCoverScratch cover;
};

namespace ForwardLoop
{
ForwardLoopScratch& GetScratch(RenderLoop& loop);

// Per object: its record and light block; per usable pass: one item. The arrays are the loop's, emptied
// for this call.
struct ForwardPassList
{
    ForwardPassList(RenderLoop& loop, size_t count)
        : records(GetScratch(loop).records), blocks(GetScratch(loop).blocks), items(GetScratch(loop).items),
          keys(GetScratch(loop).keys), sortedItems(GetScratch(loop).sortedItems),
          shadowedLights(GetScratch(loop).shadowedLights)
    {
        records.resize_uninitialized(count);
        blocks.clear();
        items.clear();
        items.reserve(count * 2);
        shadowedLights.clear();
    }

    DynamicArray<ObjectRecord>& records;
    LightBlockBuffer& blocks;
    DynamicArray<ForwardPassItem>& items;
    DynamicArray<ForwardSortKey>& keys;
    DynamicArray<ForwardPassItem>& sortedItems;
    // Shadows: on for this call when the camera has a shadow range; the main directional light's
    // receivers and the other shadowed lights.
    const ShadowCullData* shadowCull = nullptr;
    const ActiveLight* mainShadowLight = nullptr;
    MinMaxAABB mainShadowReceivers;
    DynamicArray<ShadowedLightEntry>& shadowedLights;
};

// The items are sorted by their packed keys; the sorters themselves decide only for lists the keys
// cannot stand for. Frames of a still scene cull into the order they draw in: the sort is spared then.
void PrepareAndSort(ForwardPassList& list, RenderObjectDataList& objects, const CameraCullRecord& record,
                    const ActiveLights& lights, const ForwardFrameSettings& settings, bool opaque);
} // namespace ForwardLoop
