#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Sprites/SpriteOutline.h"

// The opaque inside of a sprite: a few rectangles of whole texels, in the mesh's units, where every
// texel and each of its eight neighbours has alpha 255 and which the sprite's own mesh covers. A
// bilinear sample anywhere inside reads only such texels, so the sprite drawn there is opaque and hides
// what is behind it; the draw can skip what lies under it. The neighbours of the rectangle's outer
// texels are the ones a sample reads there: the texture's own beside the rectangle, and past the
// texture's edge the ones its wrap mode gives; so a sprite opaque to its edges is opaque to its edges.
// The wrap modes as the texture's settings number them.
constexpr int kSpriteTextureRepeat = 0;
constexpr int kSpriteTextureClamp = 1;
struct SpriteOpaqueInsideRequest
{
    Rectf rect;                       // the sprite's rectangle, texture pixels
    Vector4f uvTransform{1, 0, 1, 0}; // position to texel, as the sprite's render data has it
    const std::vector<SpriteVertex>* meshVertices = nullptr;
    const std::vector<uint16_t>* meshIndices = nullptr;
    std::vector<SpriteVertex>* outVertices = nullptr;
    std::vector<uint16_t>* outIndices = nullptr;
    // the texture's wrap mode, which a sample past its edge reads by (another value: nothing past it)
    int wrapMode = -1;
};

// At most this many rectangles, the largest first, each of at least kMinOpaqueInsideTexels texels: every
// rectangle costs vertices at each draw, and a small one hides little.
constexpr int kMaxOpaqueInsideRects = 8;
constexpr int kMinOpaqueInsideTexels = 64;

// Fills the outputs (emptied first) from width x height RGBA32 pixels, row 0 at the bottom.
void BuildSpriteOpaqueInside(const uint8_t* pixels, int textureWidth, int textureHeight,
                             const SpriteOpaqueInsideRequest& request);
