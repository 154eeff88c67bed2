#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoop.h"

struct ActiveLights;

// One usable pass of an object in the vertex-lit loop.
struct VertexPassItem
{
    enum : uint32_t
    {
        kPassIndexMask = 0xFFu,
        kFirstPassBit = 1u << 16,
        kMultiPassBit = 1u << 17,
    };

    int32_t objectIndex;
    uint32_t passWord;

    int GetPassIndex() const { return int(passWord & kPassIndexMask); }
    bool IsFirstPass() const { return (passWord & kFirstPassBit) != 0; }
    bool IsMultiPass() const { return (passWord & kMultiPassBit) != 0; }
};

// Whether a pass of a vertex-lit subshader draws for an object: its options are on, and its light mode
// serves the object's lightmapping.
bool CanUseVertexPass(uint32_t qualityOptions, uint32_t requiredOptions, int lightMode, bool lightmapped,
                      bool preferRGBMLightmaps);

// Strict orders of vertex-lit items over one list: true when a draws before b. An unordered distance
// sorts after every number.
struct VertexOpaqueSorter
{
    const RenderObjectData* objects;
    bool operator()(const VertexPassItem& a, const VertexPassItem& b) const;
};
struct VertexTransparentSorter
{
    const RenderObjectData* objects;
    bool operator()(const VertexPassItem& a, const VertexPassItem& b) const;
};

// Draws one list with per-vertex lighting: every object with its shader's vertex-lit subshader, the lights
// as the device's vertex lights, no shadows.
void DoForwardVertexRenderLoop(RenderLoop& loop, RenderObjectDataList& objects, bool opaque,
                               const ActiveLights* activeLights, bool linear, bool clearFirst);
