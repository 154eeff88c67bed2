/*
 * Cuts a set of closed paths into convex polygons that Box2D accepts. DecomposePolygon2D maps and
 * welds the path points, feeds them to the GLU tessellator and gets triangle corners back through
 * the Tess callbacks, which share one Tessellation passed as user data. The triangles are turned
 * counter-clockwise, merged greedily with their neighbours, and the results go through
 * ValidatePolygon2D before they are handed out. Corners are indices into the vertex list, so its
 * order must stay fixed from the first gluTessVertex to the end of the merge.
 */
#include "Runtime/Physics2D/PolygonDecomposition2D.h"

#include <GL/glu.h>

#include <cmath>
#include <deque>
#include <map>
#include <utility>

#include "Runtime/Sprites/Polygon2D.h"

namespace
{
constexpr int kMaxPolygonVertices = 8;
// Distances are compared squared to spare the root: 0.0025 is 0.05 squared, and the path weld of
// 0.000025 further down is 0.005 squared.
constexpr float kWeldDistanceSquared = 0.0025f;
constexpr float kEpsilonSquared = 1.4210855e-14f;
constexpr float kMinimumArea = 1.1920929e-7f;
constexpr float kPathPointWeldSquared = 0.000025f;
constexpr double kPathLimitSquared = 1000000000000.0;

// Positive when b points to the left of a, which is what makes the counter-clockwise tests below
// work.
float Cross(const Vector2f& a, const Vector2f& b) { return a.x * b.y - a.y * b.x; }
float LengthSquared(const Vector2f& v) { return v.x * v.x + v.y * v.y; }

struct TessVertex
{
    GLdouble coords[3];
    int index;
};

// What the tessellator hands back: its vertices (stable addresses) and whole triangles of indices.
struct Tessellation
{
    // A deque because push_back leaves references to its earlier elements valid. GLU keeps the
    // vertex pointers until gluTessEndPolygon, and a growing vector would leave them dangling.
    std::deque<TessVertex> vertices;
    std::vector<int> corners;
};

// Needs no primitive type: with an edge flag callback set GLU emits separate triangles, so the
// corners can go into one flat list.
void TessBegin(GLenum, void*) {}
void TessEdgeFlag(GLboolean, void*) {} // asking for edge flags makes the tessellator give plain triangles
void TessEnd(void*) {}
void TessError(GLenum, void*) {}

void TessVertexCallback(void* vertexData, void* userData)
{
    static_cast<Tessellation*>(userData)->corners.push_back(static_cast<TessVertex*>(vertexData)->index);
}

// GLU calls this where contours cross or vertices coincide and it needs a new vertex. The index is
// taken before the push, so it equals the new element's position: after 8 input points the first
// crossing gets index 8.
void TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* userData)
{
    auto* tess = static_cast<Tessellation*>(userData);
    tess->vertices.push_back({{coords[0], coords[1], coords[2]}, int(tess->vertices.size())});
    *out = &tess->vertices.back();
}

// The turn at the middle one of three successive corners, positive for a left turn: (0,0), (1,0),
// (1,1) gives 1. Widening to double before subtracting keeps float rounding out of the sign.
double CrossAt(const std::vector<Vector2f>& points, const std::vector<int>& cycle, size_t i)
{
    const size_t n = cycle.size();
    const Vector2f& a = points[size_t(cycle[i])];
    const Vector2f& b = points[size_t(cycle[(i + 1) % n])];
    const Vector2f& c = points[size_t(cycle[(i + 2) % n])];
    return (double(b.x) - a.x) * (double(c.y) - b.y) - (double(b.y) - a.y) * (double(c.x) - b.x);
}

bool IsConvex(const std::vector<Vector2f>& points, const std::vector<int>& cycle)
{
    // Expects a counter-clockwise cycle. The small negative tolerance lets collinear corners count
    // as convex.
    for (size_t i = 0; i < cycle.size(); ++i)
        if (CrossAt(points, cycle, i) < -1e-12)
            return false;
    return true;
}

// The shoelace sum, positive for counter-clockwise cycles: (0,0), (1,0), (0,1) gives 0.5.
double SignedArea(const std::vector<Vector2f>& points, const std::vector<int>& cycle)
{
    double area = 0;
    for (size_t i = 0; i < cycle.size(); ++i)
    {
        const Vector2f& a = points[size_t(cycle[i])];
        const Vector2f& b = points[size_t(cycle[(i + 1) % cycle.size()])];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    return area * 0.5;
}

// The two cycles joined along their shared edge (a, b) of the first, (b, a) of the second.
std::vector<int> Join(const std::vector<int>& first, size_t edgeInFirst, const std::vector<int>& second)
{
    const int a = first[edgeInFirst];
    size_t start = 0;
    // Has no end check: the second cycle must contain a, which the edge lookup in MergeTriangles
    // provides.
    while (second[start] != a)
        ++start;
    // From b around the first cycle back to a, then along the second from a's successor to b's predecessor.
    std::vector<int> joined;
    // With first {0,1,2}, edge 0 and second {1,0,3}, this loop gives 1, 2, 0 and the next one adds
    // 3: the quad {1,2,0,3}.
    for (size_t k = 0; k < first.size(); ++k)
        joined.push_back(first[(edgeInFirst + 1 + k) % first.size()]);
    for (size_t k = 1; k + 1 < second.size(); ++k)
        joined.push_back(second[(start + k) % second.size()]);
    return joined;
}

// Greedy merging of neighbouring convex parts while the union stays convex and small enough.
void MergeTriangles(const std::vector<Vector2f>& points, std::vector<std::vector<int>>& parts)
{
    std::vector<bool> alive(parts.size(), true);
    bool merged = true;
    while (merged)
    {
        merged = false;
        // Keyed by directed edge. Two counter-clockwise neighbours walk their shared edge in
        // opposite directions, so the neighbour across (a, b) is the owner of (b, a).
        std::map<std::pair<int, int>, size_t> edgeOwner;
        for (size_t p = 0; p < parts.size(); ++p)
            if (alive[p])
                for (size_t e = 0; e < parts[p].size(); ++e)
                    edgeOwner[{parts[p][e], parts[p][(e + 1) % parts[p].size()]}] = p;
        for (size_t p = 0; p < parts.size(); ++p)
        {
            if (!alive[p])
                continue;
            for (size_t e = 0; e < parts[p].size(); ++e)
            {
                const int a = parts[p][e], b = parts[p][(e + 1) % parts[p].size()];
                auto it = edgeOwner.find({b, a});
                // The alive test is needed because the map still holds the inner edge of a
                // swallowed part after a merge.
                if (it == edgeOwner.end() || it->second == p || !alive[it->second])
                    continue;
                const size_t q = it->second;
                // The joined cycle loses two corners, as both ends of the shared edge occur in
                // both parts: 5 + 5 gives 8 and fits, 5 + 6 gives 9 and does not.
                if (parts[p].size() + parts[q].size() - 2 > size_t(kMaxPolygonVertices))
                    continue;
                std::vector<int> joined = Join(parts[p], e, parts[q]);
                if (!IsConvex(points, joined))
                    continue;
                alive[q] = false;
                parts[p] = std::move(joined);
                // Edges taken over from q must name p now, or later lookups would reach the dead
                // part and miss possible merges.
                for (size_t k = 0; k < parts[p].size(); ++k)
                    edgeOwner[{parts[p][k], parts[p][(k + 1) % parts[p].size()]}] = p;
                merged = true;
                e = size_t(-1); // the part changed: walk its edges again
            }
        }
    }
    std::vector<std::vector<int>> kept;
    for (size_t p = 0; p < parts.size(); ++p)
        if (alive[p])
            kept.push_back(std::move(parts[p]));
    parts = std::move(kept);
}
} // namespace

// Works in three stages: weld near points, wrap the hull of what is left, then check its edges and
// area. The input may be in any order, as the hull is built from scratch.
bool ValidatePolygon2D(const Vector2f* points, int count)
{
    if (count < 3 || count > kMaxPolygonVertices)
        return false;
    Vector2f kept[kMaxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        bool unique = true;
        // Compares with the points kept so far. Of (0,0), (0.03,0), (1,0), (0,1) the second is
        // dropped, since 0.0009 is below 0.0025, and three remain.
        for (int j = 0; j < n && unique; ++j)
            unique = LengthSquared(points[i] - kept[j]) >= kWeldDistanceSquared;
        if (unique)
            kept[n++] = points[i];
    }
    if (n < 3)
        return false;

    // The rightmost point, the lowest one on a tie, is certain to be a hull corner, so the
    // wrapping can start there.
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int hull[kMaxPolygonVertices];
    int m = 0;
    int current = start;
    for (;;)
    {
        // Bounds the walk if rounding keeps it from returning to the start, which would otherwise
        // write past the end of hull.
        if (m >= kMaxPolygonVertices)
            break;
        hull[m] = current;
        int choice = 0;
        for (int j = 1; j < n; ++j)
        {
            if (choice == current)
            {
                choice = j;
                continue;
            }
            const Vector2f r = kept[choice] - kept[hull[m]];
            const Vector2f v = kept[j] - kept[hull[m]];
            // A negative cross product means j lies to the right of the current choice, so the
            // walk ends up with the rest on its left, counter-clockwise. On a collinear tie the
            // farther point wins, which drops points in the middle of an edge.
            const float c = Cross(r, v);
            if (c < 0.0f || (c == 0.0f && LengthSquared(v) > LengthSquared(r)))
                choice = j;
        }
        ++m;
        current = choice;
        if (choice == start)
            break;
    }
    if (m < 3)
        return false;
    float area = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % m]];
        if (LengthSquared(b - a) <= kEpsilonSquared)
            return false;
        area += 0.5f * Cross(a, b);
    }
    return std::isfinite(area) && area > kMinimumArea;
}

void DecomposePolygon2D(const Polygon2D& polygon, const Matrix4x4f& matrix, ConvexDecomposition2D& out)
{
    out.polygons.clear();
    out.partsDropped = false;
    GLUtesselator* tesselator = gluNewTess();
    if (tesselator == nullptr)
        return;
    Tessellation tess;
    // With the odd rule a path lying inside another one cuts a hole, whichever way either of them
    // runs.
    gluTessProperty(tesselator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessCallback(tesselator, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&TessBegin));
    gluTessCallback(tesselator, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&TessVertexCallback));
    gluTessCallback(tesselator, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&TessEnd));
    gluTessCallback(tesselator, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&TessCombine));
    gluTessCallback(tesselator, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&TessEdgeFlag));
    gluTessCallback(tesselator, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&TessError));

    bool anyPath = false;
    gluTessBeginPolygon(tesselator, &tess);
    std::vector<Vector2f> kept;
    for (int p = 0; p < polygon.GetPathCount(); ++p)
    {
        const Polygon2D::Path& path = polygon.GetPath(p);
        if (path.size() <= 2)
            continue;
        kept.clear();
        bool usable = true;
        for (const Vector2f& point : path)
        {
            const Vector3f mapped = matrix.MultiplyPoint3(Vector3f(point.x, point.y, 0.0f));
            if (!std::isfinite(mapped.x) || !std::isfinite(mapped.y) || !std::isfinite(mapped.z) ||
                double(mapped.x) * mapped.x + double(mapped.y) * mapped.y + double(mapped.z) * mapped.z > kPathLimitSquared)
            {
                usable = false;
                break;
            }
            const Vector2f flat(mapped.x, mapped.y);
            // Welds against the last kept point, not the last read one: points spaced 0.003 apart
            // are thinned to every second one.
            if (kept.empty() || LengthSquared(flat - kept.back()) > kPathPointWeldSquared)
                kept.push_back(flat);
        }
        // One bad point discards the whole path; its contour is still opened and closed, but
        // without vertices.
        if (!usable)
            kept.clear();
        anyPath = true;
        gluTessBeginContour(tesselator);
        for (const Vector2f& point : kept)
        {
            tess.vertices.push_back({{double(point.x), double(point.y), 0.0}, int(tess.vertices.size())});
            gluTessVertex(tesselator, tess.vertices.back().coords, &tess.vertices.back());
        }
        gluTessEndContour(tesselator);
    }
    // The triangles are complete once this returns, since GLU may hold back its work, and the
    // callbacks with it, until the polygon ends.
    gluTessEndPolygon(tesselator);
    gluDeleteTess(tesselator);
    if (!anyPath)
        return;

    std::vector<Vector2f> points;
    for (const TessVertex& v : tess.vertices)
        points.emplace_back(float(v.coords[0]), float(v.coords[1]));
    std::vector<std::vector<int>> parts;
    for (size_t c = 0; c + 2 < tess.corners.size(); c += 3)
    {
        std::vector<int> triangle = {tess.corners[c], tess.corners[c + 1], tess.corners[c + 2]};
        // MergeTriangles finds neighbours by reversed edges and tests for left turns, so clockwise
        // triangles have to be flipped first.
        if (SignedArea(points, triangle) < 0.0)
            std::swap(triangle[1], triangle[2]);
        parts.push_back(std::move(triangle));
    }
    MergeTriangles(points, parts);

    for (const std::vector<int>& part : parts)
    {
        std::vector<Vector2f> vertices;
        for (int index : part)
        {
            if (vertices.size() >= size_t(kMaxPolygonVertices))
                break;
            const Vector2f& p = points[size_t(index)];
            if (vertices.empty() || LengthSquared(p - vertices.back()) > kPathPointWeldSquared)
                vertices.push_back(p);
        }
        // Slivers fail here, for instance a triangle with two corners closer than 0.05; the other
        // parts are still delivered and the flag tells the caller about the gap.
        if (vertices.size() < 3 || !ValidatePolygon2D(vertices.data(), int(vertices.size())))
        {
            out.partsDropped = true;
            continue;
        }
        out.polygons.push_back(std::move(vertices));
    }
}
