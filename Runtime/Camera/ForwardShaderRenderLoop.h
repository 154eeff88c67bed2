#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoop.h"

class IBatchRendering;

struct ActiveLights;
struct ForwardLightBlock;

// The draw state of one pass item, compared with the previous item's to reuse the applied pass and to
// batch.
struct ForwardBatchKey
{
    int32_t rendererType;
    int32_t transformType;
    float inverseScale;
    float lodFade;
    const Material* material;
    const Shader* shader;
    int32_t subShaderIndex;
    int32_t lightMode;
    int32_t passIndex;
    const ForwardLightBlock* lightBlock;
    int32_t receivesMainShadow;
    int32_t lightmapIndex;
    float lightmapST[4];
    uint32_t customPropertiesHash;

    // The key no item matches.
    void Reset();
};

bool ForwardBatchKeysEqual(const ForwardBatchKey& a, const ForwardBatchKey& b);

// Quality option bit 0: soft vegetation.
enum ForwardPassOption : uint32_t
{
    kPassOptionSoftVegetation = 1u,
};

// Whether an object draws a pass of its subshader in the forward loop.
bool CanUseForwardPass(uint32_t qualityOptions, uint32_t requiredOptions, int lightMode, bool lightmapped,
                       bool preferRGBMLightmaps, bool vertexLitSubShader, bool hasAdditiveLights);

// Draws one list of render objects with the forward lighting model: a light block per object, one item
// per usable pass, sorted by the list's queue order, drawn with dynamic batching where the state allows,
// camera renderables run between queues. Shadow maps are not rendered: no object receives shadows.
void DoForwardShaderRenderLoop(RenderLoop& loop, RenderObjectDataList& objects, bool opaque, bool noDynamicBatching,
                               RenderTexture* mainShadowMap, const ActiveLights* activeLights, bool linear,
                               bool clearFirst);

// The renderers as the device's batcher sees them (kind, object matrix, single and batch draws); the
// camera module installs it.
IBatchRendering& GetRendererBatching();
