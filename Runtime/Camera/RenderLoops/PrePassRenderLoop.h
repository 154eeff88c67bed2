#pragma once

#include "Runtime/Camera/RenderLoop.h"

struct ActiveLights;

// Strict order of the deferred base and final passes: sorting layer, sorting order, queue, lightmap,
// static batch (descending), material, then nearest first (an unordered distance after every number).
struct PrePassBaseSorter
{
    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const;
};

// Draws the opaque list with deferred lighting: the objects with a deferred subshader write their normals
// and depth, the lights are added one by one into a light buffer, and a final pass draws each object again
// with the light it received. Objects without a deferred subshader go to leftovers for the forward loop.
void DoPrePassRenderLoop(RenderLoop& loop, RenderObjectDataList& objects, RenderObjectDataList& leftovers,
                         const ActiveLights* activeLights, bool linear);
