/*
 * Cuts a sprite's pixel rectangle out of a texture, traces its alpha into closed paths and turns
 * those into outline points and a triangle mesh around the pivot. GenerateSpriteOutlineFromPixels
 * drives it: CalculateSpritePixelRect picks the pixels, SpriteOutlineTracer yields the paths,
 * TriangulateOutline fills them through the GLU tessellator, and StoreSpriteMesh narrows the
 * indices to 16 bits. The work stays in pixels, counted from the cut block's corner, until
 * triangulation is done, because that step rounds to whole pixels; scaling to units comes last.
 */
#include "Runtime/Sprites/SpriteOutline.h"
#include "Runtime/Math/FloatConversion.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Sprites/SpriteOutlineTracer.h"

namespace
{
// Sprite meshes index their vertices with 16 bits.
const size_t kMaxSpriteVertices = 65535;

// Measures from p to the nearest point of the segment, not of the endless line: clamping t keeps
// the tip of a spike, such as (5, 0) between (0, 0) and (2, 0). When a and b coincide, t is 0 and
// the distance to a decides.
bool LiesOnSegment(Vector2f p, Vector2f a, Vector2f b)
{
    Vector2f ab = b - a;
    Vector2f ap = p - a;
    float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    float t = lengthSquared > 0 ? (ap.x * ab.x + ap.y * ab.y) / lengthSquared : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    Vector2f nearest = a + ab * t;
    Vector2f d = p - nearest;
    return std::sqrt(d.x * d.x + d.y * d.y) <= 1e-4f;
}

// The tessellator's output, gathered through its callbacks.
struct Tessellation
{
    std::deque<std::array<double, 3>> vertices; // stable addresses: the tessellator keeps pointers to them
    std::vector<Vector2f> corners;              // three per triangle
};

void TessVertex(void* vertexData, void* polygonData)
{
    const double* v = static_cast<const double*>(vertexData);
    static_cast<Tessellation*>(polygonData)->corners.emplace_back(float(v[0]), float(v[1]));
}

// GLU calls this where contours cross or points merge and a new vertex is needed. The neighbours
// and weights are ignored since a vertex carries nothing but its position; the pointer handed back
// comes in again as TessVertex's vertexData.
void TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** outData, void* polygonData)
{
    Tessellation& tess = *static_cast<Tessellation*>(polygonData);
    tess.vertices.push_back({coords[0], coords[1], coords[2]});
    *outData = tess.vertices.back().data();
}

// Registering an edge-flag callback makes the tessellator emit plain triangles only.
void TessEdgeFlag(GLboolean, void*) {}
// With plain triangles only, the primitive type need not be tracked: each three corners in arrival
// order form a triangle.
void TessBegin(GLenum, void*) {}
void TessEnd(void*) {}
// Only logs; TriangulateOutline carries on with the corners gathered so far.
void TessError(GLenum error, void*)
{
    ZANTH_LOG_ERROR("Sprite outline tessellation failed: %s", reinterpret_cast<const char*>(gluErrorString(error)));
}
} // namespace

// Treats the points as a closed loop. A point that repeats its neighbour counts as lying on the
// segment and goes too; lists of fewer than three points stay as they are.
void RemoveCollinearPoints(std::vector<Vector2f>& points)
{
    size_t k = 0;
    while (k + 2 < points.size())
    {
        // After an erase k stays put, so the point that moved up is tested against the same start:
        // a straight run shrinks to its two ends.
        if (LiesOnSegment(points[k + 1], points[k], points[k + 2]))
            points.erase(points.begin() + k + 1);
        else
            ++k;
    }
    // The loop above never tests the first and last points, whose neighbours lie across the seam.
    if (points.size() >= 3 && LiesOnSegment(points.front(), points.back(), points[1]))
        points.erase(points.begin());
    if (points.size() >= 3 && LiesOnSegment(points.back(), points[points.size() - 2], points.front()))
        points.pop_back();
}

// Rounds outward: x 10.25 with width 4.5 gives x0 = 10 and x1 = 15. A rectangle wholly to the
// right of the texture gets x1 = x0, an empty range.
void CalculateSpritePixelRect(int textureWidth, int textureHeight, const Rectf& rect, int& x0, int& y0, int& x1,
                              int& y1)
{
    // A rectangle starting left of or below the texture is cut at its edge rather than read from before
    // the pixels.
    // The rectangle may come from a file: values that are not finite or lie beyond int count as their clamp.
    x0 = std::max(0, FloatConversion::FloorToInt(rect.x));
    y0 = std::max(0, FloatConversion::FloorToInt(rect.y));
    // The far sides stay between the near ones and the texture's edge, so x1 - x0 and y1 - y0 can
    // neither go negative nor overflow, whichever way the rectangle lies.
    x1 = std::max(x0, std::min(textureWidth, FloatConversion::CeilToInt(rect.x + rect.width)));
    y1 = std::max(y0, std::min(textureHeight, FloatConversion::CeilToInt(rect.y + rect.height)));
}

void TriangulateOutline(const std::vector<std::vector<Vector2f>>& paths, std::vector<Vector2f>& vertices,
                        std::vector<uint32_t>& indices)
{
    vertices.clear();
    indices.clear();
    if (paths.empty())
        return;

    GLUtesselator* tesselator = gluNewTess();
    if (tesselator == nullptr)
        return;
    Tessellation tess;
    gluTessProperty(tesselator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // Fixes the projection to the xy plane, so GLU need not derive a normal from the points.
    gluTessNormal(tesselator, 0, 0, 1);
    gluTessCallback(tesselator, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&TessBegin));
    gluTessCallback(tesselator, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&TessVertex));
    gluTessCallback(tesselator, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&TessEnd));
    gluTessCallback(tesselator, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&TessCombine));
    gluTessCallback(tesselator, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&TessEdgeFlag));
    gluTessCallback(tesselator, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&TessError));

    gluTessBeginPolygon(tesselator, &tess);
    for (const std::vector<Vector2f>& path : paths)
    {
        // A copy, because the caller's paths must keep their points.
        std::vector<Vector2f> points = path;
        RemoveCollinearPoints(points);
        if (points.empty())
            continue;
        gluTessBeginContour(tesselator);
        for (Vector2f p : points)
        {
            // The same address serves as the coordinates and as the vertex data passed to
            // TessVertex. GLU may read it until gluTessEndPolygon, so the point has to live in
            // tess and not in a local.
            tess.vertices.push_back({double(p.x), double(p.y), 0.0});
            gluTessVertex(tesselator, tess.vertices.back().data(), tess.vertices.back().data());
        }
        gluTessEndContour(tesselator);
    }
    gluTessEndPolygon(tesselator);
    gluDeleteTess(tesselator);

    // Whole triangles only; corners that coincide share one vertex.
    size_t cornerCount = tess.corners.size() - tess.corners.size() % 3;
    for (size_t c = 0; c < cornerCount; ++c)
    {
        Vector2f corner = tess.corners[c];
        size_t index = 0;
        // A linear search for each corner, so the cost grows with corners times vertices.
        for (; index < vertices.size(); ++index)
            if (std::fabs(vertices[index].x - corner.x) <= 1e-5f && std::fabs(vertices[index].y - corner.y) <= 1e-5f)
                break;
        if (index == vertices.size())
            vertices.push_back(corner);
        indices.push_back(uint32_t(index));
    }
    // Rounding follows the merging, so vertices that land on the same pixel here, such as 3.3 and
    // 3.4, remain separate and the indices stay valid.
    for (Vector2f& v : vertices)
        v = Vector2f(std::floor(v.x + 0.5f), std::floor(v.y + 0.5f));
}

bool StoreSpriteMesh(const std::vector<Vector2f>& positions, const std::vector<uint32_t>& indices,
                     std::vector<SpriteVertex>& outVertices, std::vector<uint16_t>& outIndices)
{
    if (positions.size() > kMaxSpriteVertices)
    {
        ZANTH_LOG_ERROR("Sprite outline mesh has %d vertices; a sprite mesh holds at most %d.",
                         int(positions.size()), int(kMaxSpriteVertices));
        return false;
    }
    // Both refusals come before the outputs are cleared, so a failed call leaves the old mesh
    // whole.
    if (indices.empty())
        return false;
    outVertices.clear();
    outIndices.clear();
    // Reading backwards turns 0, 1, 2 into 2, 1, 0 and also puts the last triangle first.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        outIndices.push_back(uint16_t(*it));
    for (Vector2f position : positions)
        outVertices.push_back({Vector3f(position.x, position.y, 0), Vector2f(0, 0)});
    return true;
}

void GenerateSpriteOutlineFromPixels(const uint8_t* pixels, int textureWidth, int textureHeight,
                                     const SpriteOutlineRequest& request)
{
    int x0, y0, x1, y1;
    CalculateSpritePixelRect(textureWidth, textureHeight, request.rect, x0, y0, x1, y1);
    int w = std::max(0, x1 - x0), h = std::max(0, y1 - y0);

    std::vector<uint8_t> block(size_t(w) * size_t(h) * 4);
    for (int row = 0; row < h; ++row)
        std::copy_n(pixels + (size_t(y0 + row) * size_t(textureWidth) + size_t(x0)) * 4, size_t(w) * 4,
                    block.data() + size_t(row) * size_t(w) * 4);

    // The request gives the share to keep and the tracer takes the opposite: 0.25 becomes 0.75,
    // and 1 or more becomes 0. A negative value passes through as the sign for automatic.
    float detail = request.detail < 0 ? request.detail : 1 - std::min(1.0f, request.detail);
    // The solid area grows by at least one pixel, even for an extrude of 0, and by at most 32.
    int radius = request.extrude == 0 ? 1 : int(std::min(request.extrude, 32u));
    SpriteOutlineTracer tracer;
    tracer.Trace(block.data(), w, h, detail, request.alphaTolerance, request.holeDetection, radius, 1.0f);
    const std::vector<OutlinePath>& traced = tracer.GetPaths();

    const float p = request.pixelsToUnits;
    const float cx = float(w) * 0.5f + request.offset.x - (request.rect.x - float(x0));
    const float cy = float(h) * 0.5f + request.offset.y - (request.rect.y - float(y0));
    auto toPosition = [&](Vector2f point) { return Vector2f((point.x - cx) / p, (point.y - cy) / p); };

    // The inverse of toPosition, leading to texture pixels rather than the block's. For a
    // rectangle at x = 32, 64 wide, no offset and 100 pixels per unit, cx is 32: block point 48
    // becomes position 0.16, and 0.16 * 100 + 64 is texel 80, which is 32 + 48.
    if (request.outUVTransform != nullptr)
        *request.outUVTransform = Vector4f(p, cx + request.rect.x, p, cy + request.rect.y);

    std::vector<std::vector<Vector2f>> paths(traced.size());
    for (size_t i = 0; i < traced.size(); ++i)
        for (const OutlinePoint& point : traced[i].points)
            paths[i].push_back(point.Position());

    if (request.outPaths != nullptr)
    {
        request.outPaths->resize(paths.size());
        for (size_t i = 0; i < paths.size(); ++i)
        {
            std::vector<Vector2f> points = paths[i];
            RemoveCollinearPoints(points);
            OutlinePoints& out = (*request.outPaths)[i];
            out.clear();
            for (Vector2f point : points)
                out.push_back(toPosition(point));
        }
    }

    if (request.outVertices != nullptr && request.outIndices != nullptr)
    {
        std::vector<Vector2f> vertices;
        std::vector<uint32_t> indices;
        TriangulateOutline(paths, vertices, indices);
        for (Vector2f& vertex : vertices)
            vertex = toPosition(vertex);
        // The result is not passed on: when the mesh is refused or has no triangles, the caller's
        // vertices and indices keep their earlier contents.
        StoreSpriteMesh(vertices, indices, *request.outVertices, *request.outIndices);
    }

    // With no path found, the whole block is reported, measured from its own corner.
    if (request.outTextureRect != nullptr)
    {
        Rectf bounds;
        *request.outTextureRect = tracer.GetBounds(bounds) ? bounds : Rectf(0, 0, float(w), float(h));
    }
}
