#pragma once

#include <cstddef>
#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"

struct ActiveLight;
struct ActiveLights;
class Light;

// What the light blocks need of one visible node and its renderer. The camera fills it from the node
// (world and local bounds, inverse scale) and the renderer (layer, kind, use-light-probes flag,
// light-probe position when it has its own, cached tetrahedron).
struct LightNodeInfo
{
    AABB worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    float inverseScale = 1.0f;
    int layer = 0;
    int rendererKind = 1; // 9: intermediate renderer
    bool useLightProbes = false;
    bool hasLightProbePosition = false;
    Vector3f lightProbePosition = Vector3f(0, 0, 0);
    int32_t* lightProbeTetrahedron = nullptr; // the renderer's cache (in/out); null for none
};

// The lights of one forward-rendered object. additiveLightCount + vertexLightCount pointers follow the
// record in the buffer: the additive lights first, then the vertex lights.
struct ForwardLightBlock
{
    float sh[27];                          // nine coefficients, r g b each
    const ActiveLight* mainLight;          // the base pass's directional light, or null
    int32_t additiveLightCount;
    int32_t vertexLightCount;
    float lastAdditiveFade;
    float lastVertexFade;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* GetAdditiveLights() const { return GetLights(); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + additiveLightCount; }
};

// The lights of one vertex-lit object; count pointers follow the record.
struct VertexLightBlock
{
    int32_t count;
    int32_t padding;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
};

typedef DynamicArray<uint8_t> LightBlockBuffer;

template<class Block>
const Block& GetLightBlock(const LightBlockBuffer& buffer, size_t offset)
{
    return *reinterpret_cast<const Block*>(buffer.data() + offset);
}

// Appends one forward block for the node's count light indices; returns its byte offset. pixelLightCount
// is the quality level's; ambient is already in the active colour space.
size_t BuildForwardLightBlock(LightBlockBuffer& buffer, const int* indices, int count, const ActiveLights& activeLights,
                              const LightNodeInfo& node, bool lightmapped, bool dualLightmaps, bool vertexLit,
                              int pixelLightCount, bool allLightsInBasePass, const ColorRGBAf& ambient);
// Appends one vertex block (up to 8 lights, off-screen ones included); returns its byte offset.
size_t BuildVertexLightBlock(LightBlockBuffer& buffer, const int* indices, int count, const ActiveLights& activeLights,
                             const LightNodeInfo& node);

void AddLightToSH(const LightNodeInfo& node, const Light& light, float sh[27], float weight);
// The seven spherical-harmonics shader vectors of the current device.
void SetSHConstants(const float sh[27]);
// The base pass's lights: spherical harmonics, up to four vertex lights, the main light.
void SetupForwardBaseLights(const ForwardLightBlock& block);
// Fixed-function vertex lights from active lights, each with its fade.
void SetupVertexLights(int count, const ActiveLight* const* lights);
