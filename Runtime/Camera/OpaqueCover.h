#pragma once

// Under a transparent list of built-in sprites drawn back to front, the parts of them that are opaque
// hide what lies behind: drawn first into the depth buffer alone, each at a depth by its object's place
// in the draw order, they let the list's own depth test reject the hidden pixels before their texels are
// read. A texel of alpha 1 blended over anything is the texel, so the picture does not change.

#include <cstddef>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderLoop.h"

struct OpaqueCoverScratch
{
    struct Cover
    {
        BaseRenderer::OpaqueCover mesh;
        const Matrix4x4f* matrix; // the object's own
        float z;                  // world z of its depth in the cover
        int place;                // in the draw order
    };
    DynamicArray<VisibleNode> nodes{kMemRenderer};
    RenderObjectDataList objects{kMemRenderer};
    std::vector<Cover> covers; // back to front
    std::vector<int> places;
    const Shader* spriteShader = nullptr;
};

// Whether the sorted items of a transparent list qualify (an orthographic camera cleared to a colour over
// its whole target with a depth buffer and nothing drawn before, built-in sprites only, one item each, at
// least one with an opaque cover); then `scratch.objects` is the list to draw, each node's matrix putting
// its vertices at the depth of its place.
bool PrepareOpaqueCover(RenderLoop& loop, const RenderObjectDataList& objects, const ForwardPassItem* items, size_t count,
                        OpaqueCoverScratch& scratch);
// Draws the covers into the depth buffer: after the camera's clear, before the list.
void DrawOpaqueCover(const OpaqueCoverScratch& scratch);
// Gives the depth buffer back as the clear left it, after the list.
void EndOpaqueCover();
// Whether the shader is the built-in sprite shader; `known` keeps the one found, sparing the name's
// comparison next time.
bool IsBuiltinSpriteShader(const Shader* shader, const Shader*& known);
