#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoop.h"

struct ActiveLights;
class RenderTexture;

// Strict order of the deferred base and final passes: sorting layer, sorting order, queue, lightmap,
// static batch (descending), material, then nearest first (an unordered distance after every number).
struct PrePassBaseSorter
{
    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const;
};

// The stencil bits of the layers some light leaves out: the first four such layers, in layer order, get
// the bits 8, 4, 2 and 1 (0 for every other layer), so a light skips their pixels.
struct LightLayerStencilBits
{
    uint32_t excludedMask = 0;
    uint8_t bits[32] = {};
    int excludedCount = 0;
};
LightLayerStencilBits BuildLightLayerStencilBits(uint32_t excludedMask);
// The layers that some enabled light with a culling mask leaves out (0 without lights).
uint32_t GetLightExcludedLayers();

// What the deferred path hands back to the frame: the camera's depth texture (the separate depth render),
// its depth-normals texture when it asked for one, and the main directional light's screen-space shadows.
// Every one is a temporary texture of the loop, released after the camera.
struct PrePassOutputs
{
    RenderTexture* depth = nullptr;
    RenderTexture* depthNormals = nullptr;
    RenderTexture* mainShadows = nullptr;
    bool separateDepth = false;
};

// Draws the opaque list with deferred lighting: the objects with a deferred subshader write their normals
// and depth and mark their lighting class in the stencil buffer; each light adds itself into a light
// buffer through its volume, limited by the stencil; a final pass draws each object again with the light
// it received. Objects without a deferred subshader go to leftovers for the forward loop.
void DoPrePassRenderLoop(RenderLoop& loop, RenderObjectDataList& objects, RenderObjectDataList& leftovers,
                         PrePassOutputs& outputs, const ActiveLights* activeLights, bool linear);
