#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// A vertex of a sprite mesh: the position relative to the pivot in world units (z always 0) and the
// texture coordinate derived from it.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv; // derived from pos, not stored

    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos", 0x200000);
    }
};

typedef DynamicArray<Vector2f> OutlinePoints;

// What to trace from a sprite's rectangle and where the results go (every output may be null; the
// vertex and index outputs go together).
struct SpriteOutlineRequest
{
    float pixelsToUnits = 100;
    Rectf rect;               // texture pixels
    Vector2f offset{0, 0};    // pivot offset from the rectangle's centre, pixels
    float detail = -1;        // below 0: automatic; else 0..1, the share of outline points kept
    int alphaTolerance = 0;   // a pixel is solid when its alpha is above this
    bool holeDetection = true;
    unsigned extrude = 0;     // pixels the solid area grows before tracing

    std::vector<OutlinePoints>* outPaths = nullptr;
    std::vector<SpriteVertex>* outVertices = nullptr;
    std::vector<uint16_t>* outIndices = nullptr;
    Rectf* outTextureRect = nullptr;
    Vector4f* outUVTransform = nullptr;
};

// Traces the alpha of the request's rectangle of a texture's top mip level, given as width x height
// RGBA32 pixels (row 0 at the bottom), into outline paths and a tight triangle mesh.
void GenerateSpriteOutlineFromPixels(const uint8_t* pixels, int textureWidth, int textureHeight,
                                     const SpriteOutlineRequest& request);

// The whole pixels a rectangle touches, cut to the texture: x0, y0 inclusive, x1, y1 exclusive.
void CalculateSpritePixelRect(int textureWidth, int textureHeight, const Rectf& rect, int& x0, int& y0, int& x1,
                              int& y1);

// Triangles covering the paths under the non-zero winding rule, vertices shared and rounded to whole pixels.
void TriangulateOutline(const std::vector<std::vector<Vector2f>>& paths, std::vector<Vector2f>& vertices,
                        std::vector<uint32_t>& indices);

// Replaces the mesh with the triangles (indices reversed, which flips their winding) over the positions;
// refuses, with an error, more vertices than 16-bit indices reach. Nothing changes without an index.
bool StoreSpriteMesh(const std::vector<Vector2f>& positions, const std::vector<uint32_t>& indices,
                     std::vector<SpriteVertex>& outVertices, std::vector<uint16_t>& outIndices);

// Drops every point that lies on the segment between its neighbours (within 1e-4).
void RemoveCollinearPoints(std::vector<Vector2f>& points);
