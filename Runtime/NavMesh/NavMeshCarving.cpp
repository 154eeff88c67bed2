/*
 * Cuts obstacle boxes out of a navigation tile and swaps the result into the mesh. CarveTile
 * drives the work: BuildCarveHull grows each box into a set of planes, Carve replaces the polygons
 * a hull meets by convex pieces of what lies outside it, Compact renumbers and reconnects them,
 * and BuildCarvedTileData lays them out as tile data. Each piece carries the index of the polygon
 * it came from, which later supplies its area and detail. Corners are snapped to one grid, so
 * shared points can be compared exactly.
 */
#include "Runtime/NavMesh/NavMeshCarving.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"

namespace
{
// Must stay one more than the mask in BucketOf, which indexes the buckets without a further check.
constexpr int kWeldBuckets = 4096;
// Set on edges that run along a hull plane, with the plane's index in the low seven bits. Without
// it the tag is the index of the polygon vertex where the edge ends, so both must stay below 128.
constexpr uint8_t kCutTag = 0x80;

struct TaggedVertex
{
    Vector3f p;
    uint8_t tag;
};

float SignOf(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// Twice the signed area of the triangle seen in the xz plane; height is ignored. Positive is the
// winding used here: (x, z) = (0, 0), (0, 1), (1, 1) gives 1, and three points in line give 0.
float ConvexTurn(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
}

bool SamePoint(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Sutherland-Hodgman against every plane, keeping for each vertex the tag of the edge that ends at it.
std::vector<TaggedVertex> ClipByHull(const std::vector<Vector3f>& poly, const CarveHull& hull, float q)
{
    std::vector<TaggedVertex> in(poly.size());
    for (size_t i = 0; i < poly.size(); ++i)
        in[i] = {poly[i], uint8_t(i)};
    std::vector<TaggedVertex> out;
    std::vector<float> dist;
    for (int pi = 0; pi < hull.count && !in.empty(); ++pi)
    {
        const CarvePlane& plane = hull.planes[pi];
        dist.resize(in.size());
        bool allOut = true, allIn = true;
        for (size_t i = 0; i < in.size(); ++i)
        {
            // Positive is outside the plane. Anything closer than one weld step counts as lying on
            // it, so no sliver thinner than the grid is cut off.
            float d = Dot(plane.n, in[i].p) + plane.w;
            if (std::fabs(d) < q)
                d = 0.0f;
            dist[i] = d;
            allOut = allOut && d > 0.0f;
            allIn = allIn && d < 0.0f;
        }
        // One plane with the whole polygon strictly outside settles it. A polygon that merely
        // touches the plane goes on and may shrink to one or two points.
        if (allOut)
            return {};
        if (allIn)
            continue;
        out.clear();
        const size_t m = in.size();
        for (size_t cur = 0; cur < m; ++cur)
        {
            const size_t prev = (cur + m - 1) % m;
            const float dp = dist[prev], dc = dist[cur];
            // Worked out for every edge but used only when the signs differ, where the divisor
            // cannot be zero. With dp = 2 and dc = -1 the factor is 1/3: the crossing lies a third
            // of the way from cur back to prev.
            const Vector3f crossing = in[cur].p + (in[prev].p - in[cur].p) * (dc / (dc - dp));
            // Coming in from outside, the output edge ending at the crossing runs along the plane
            // and takes its tag. Going out, the crossing still lies on the polygon's own edge and
            // keeps that edge's tag.
            if (dp > 0.0f && dc < 0.0f)
                out.push_back({crossing, uint8_t(pi | kCutTag)});
            else if (dp < 0.0f && dc > 0.0f)
                out.push_back({crossing, in[cur].tag});
            // A vertex on the plane reached from outside also ends an edge along the plane, as the
            // stretch before it was cut away.
            if (dc <= 0.0f)
                out.push_back({in[cur].p, (dp > 0.0f && dc == 0.0f) ? uint8_t(pi | kCutTag) : in[cur].tag});
        }
        in.swap(out);
    }
    return in;
}

struct Subtraction
{
    const std::vector<Vector3f>& P;
    std::vector<Vector3f> I; // welded
    std::vector<std::vector<Vector3f>>& triangles;

    static bool Degenerate(const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        return SqrMagnitude(Cross(b - a, c - a)) == 0.0f;
    }
    // Emits (I[i], b, c), dropping it when it has no area before or after the welding.
    bool Emit(const Vector3f& rawI, const Vector3f& weldedI, const Vector3f& b, const Vector3f& c)
    {
        // The raw point is tested as well as the welded one, since snapping can give area to a
        // flat triangle or take it from a thin one. The walks below stop on false.
        if (Degenerate(rawI, b, c) || Degenerate(weldedI, b, c))
            return false;
        triangles.push_back({weldedI, b, c});
        return true;
    }
};

// The part of P outside the intersection I, as triangles.
void SubtractIntersection(const CarveMesh& mesh, const std::vector<Vector3f>& P, const std::vector<TaggedVertex>& I,
                          const CarveHull& hull, std::vector<std::vector<Vector3f>>& triangles)
{
    const int n = int(P.size()), m = int(I.size());
    std::vector<uint8_t> marked(size_t(n), 0);
    std::vector<Vector3f> welded(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i)
    {
        welded[size_t(i)] = mesh.Weld(I[size_t(i)].p);
        if (!(I[size_t(i)].tag & kCutTag) && I[size_t(i)].tag < n)
            marked[I[size_t(i)].tag] = 1;
    }
    Subtraction out{P, welded, triangles};
    auto emit = [&](int i, const Vector3f& b, const Vector3f& c) { return out.Emit(I[size_t(i)].p, welded[size_t(i)], b, c); };
    if (m == 1)
    {
        for (int j = 0; j < n; ++j)
            if (!marked[size_t(j)])
                emit(0, P[size_t(j)], P[size_t((j + 1) % n)]);
        return;
    }
    std::vector<int> first(size_t(m), -1), last(size_t(m), -1);
    for (int i = 0; i < m; ++i)
    {
        if (!(I[size_t(i)].tag & kCutTag))
            continue;
        const CarvePlane& plane = hull.planes[I[size_t(i)].tag & 0x7F];
        const int p = (i + m - 1) % m;
        int best = -1;
        float bestDistance = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            // Only strictly positive distances count, so a plane with no vertex of P beyond it
            // gives no triangle. On a tie the lowest index wins.
            const float d = Dot(plane.n, P[size_t(j)]) + plane.w;
            if (d > bestDistance)
            {
                bestDistance = d;
                best = j;
            }
        }
        if (best < 0)
            continue;
        // The same vertex starts the fan at the cut edge's end and finishes the fan at its
        // beginning, so neighbouring triangles share whole sides.
        first[size_t(i)] = best;
        last[size_t(p)] = best;
        // (I[i], I[p], P[best]): the cut edge walked backwards keeps the polygon's winding.
        out.Emit(I[size_t(i)].p, welded[size_t(i)], welded[size_t(p)], P[size_t(best)]);
    }
    for (int i = 0; i < m; ++i)
    {
        const int f = first[size_t(i)], l = last[size_t(i)];
        if (f != -1 && f != l)
        {
            int j = f;
            for (int guard = 0; guard < n; ++guard)
            {
                const int next = (j + 1) % n;
                // A refused triangle means this corner lies in line with the edge, so the fan has
                // reached its end.
                if (marked[size_t(next)] || !emit(i, P[size_t(j)], P[size_t(next)]))
                    break;
                marked[size_t(next)] = 1;
                j = next;
                if (next == l)
                    break;
            }
        }
        // The same walk backwards, for corners that have only a last vertex. If the forward walk
        // got all the way to l, that edge is already marked and this one ends at once.
        if (l != -1 && l != f)
        {
            int j = l;
            for (int guard = 0; guard < n; ++guard)
            {
                if (marked[size_t(j)])
                    break;
                const int prev = (j + n - 1) % n;
                if (!emit(i, P[size_t(prev)], P[size_t(j)]))
                    break;
                marked[size_t(j)] = 1;
                j = prev;
                if (prev == f)
                    break;
            }
        }
    }
}

// Joins two convex pieces across a shared side, which they run along in opposite directions. The
// two shared corners are counted once, so two triangles give 3 + 3 - 2 = 4 vertices. merged holds
// a usable polygon only when true comes back.
bool TryMerge(const std::vector<Vector3f>& A, const std::vector<Vector3f>& B, std::vector<Vector3f>& merged)
{
    const int na = int(A.size()), nb = int(B.size());
    if (na < 3 || nb < 3 || na + nb - 2 > kNavMaxPolyVerts)
        return false;
    for (int i = 0; i < na; ++i)
        for (int c = 0; c < nb; ++c)
        {
            // Exact comparison works because the corners of the pieces have been snapped by Weld.
            if (!SamePoint(A[size_t(i)], B[size_t(c)]) || !SamePoint(A[size_t((i + 1) % na)], B[size_t((c + nb - 1) % nb)]))
                continue;
            const Vector3f& aPrev = A[size_t((i + na - 1) % na)];
            const Vector3f& aNext2 = A[size_t((i + 2) % na)];
            const Vector3f& bNext = B[size_t((c + 1) % nb)];
            const Vector3f& bPrev2 = B[size_t((c + nb - 2) % nb)];
            // Only the two corners where the outlines join can turn inwards, so they are tested
            // before anything is copied.
            if (!(ConvexTurn(aPrev, A[size_t(i)], bNext) > 0.0f) || !(ConvexTurn(bPrev2, A[size_t((i + 1) % na)], aNext2) > 0.0f))
                return false;
            merged.clear();
            // A contributes everything but A[i], starting after it; B contributes everything but
            // B[c - 1], starting at c. The order keeps the winding of both.
            for (int k = 0; k < na - 1; ++k)
                merged.push_back(A[size_t((i + 1 + k) % na)]);
            for (int k = 0; k < nb - 1; ++k)
                merged.push_back(B[size_t((c + k) % nb)]);
            const int nm = int(merged.size());
            // Stricter than the test above: corners that are nearly straight are refused too, at
            // 0.01 for twice the area of the corner's triangle.
            for (int k = 0; k < nm; ++k)
                if (!(ConvexTurn(merged[size_t(k)], merged[size_t((k + 1) % nm)], merged[size_t((k + 2) % nm)]) > 0.01f))
                    return false;
            return true;
        }
    return false;
}

void MergePieces(std::vector<std::vector<Vector3f>>& pieces)
{
    std::vector<Vector3f> merged;
    // A greedy single pass. Walking j downwards keeps the indices still to be tried valid after an
    // erase; pieces already refused are not tried again once piece i has grown.
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = pieces.size() - 1; j > i; --j)
            if (TryMerge(pieces[i], pieces[j], merged))
            {
                pieces[i] = merged;
                pieces.erase(pieces.begin() + std::ptrdiff_t(j));
            }
}

uint8_t* AllocZeroed(size_t size)
{
    uint8_t* data = static_cast<uint8_t*>(NavAlloc(size));
    if (data)
        std::memset(data, 0, size);
    return data;
}
} // namespace

// Fills hull with planes relative to center, their normals pointing out. The box is grown by the
// agent's size, so that testing a point of the floor answers whether an agent standing there would
// touch the box. False when an axis of the matrix is shorter than 0.0001, since its direction
// could not be normalised.
bool BuildCarveHull(const Matrix4x4f& m, const Vector3f& e, const Vector3f& center, float r, float h, CarveHull& hull)
{
    hull.count = 0;
    const Vector3f axes[3] = {Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)), Vector3f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1)),
                              Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2))};
    const Vector3f t = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3)) - center;
    for (const Vector3f& a : axes)
        if (SqrMagnitude(a) < 1e-8f)
            return false;
    Vector3f normals[3];
    for (int k = 0; k < 3; ++k)
    {
        normals[k] = axes[k] / Magnitude(axes[k]);
        for (float s : {-1.0f, 1.0f})
        {
            const Vector3f d = normals[k] * s;
            // A point of the grown face. Downward faces drop by h, which cuts floor with too
            // little headroom under the box; upward faces do not rise. A face square to x moves
            // out by r, one with normal (0.6, 0, 0.8) by 0.6r + 0.8r = 1.4r, and a zero component
            // adds nothing.
            const Vector3f support =
                t + axes[k] * (s * e[k]) + Vector3f(SignOf(d.x) * r, d.y < 0.0f ? -h : 0.0f, SignOf(d.z) * r);
            hull.planes[hull.count++] = {d, -Dot(d, support)};
        }
    }
    // The box's corners, for the bevels.
    Vector3f lo(kNavFloatMax, kNavFloatMax, kNavFloatMax), hi(-kNavFloatMax, -kNavFloatMax, -kNavFloatMax);
    for (int corner = 0; corner < 8; ++corner)
    {
        Vector3f p = t;
        for (int k = 0; k < 3; ++k)
            p += axes[k] * (((corner >> k) & 1) ? e[k] : -e[k]);
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    lo = lo - Vector3f(r, h, r);
    hi = hi + Vector3f(r, 0.0f, r);
    // Moving slanted faces outwards leaves sharp corners that reach too far, so they are cut back
    // to the grown bounds. A box with half extents of 1 turned 45 degrees about y, with r = 0.5,
    // would reach about 2.41 along x; the bevel stops it at 1.41 + 0.5 = 1.91.
    for (int u = 0; u < 3; ++u)
    {
        bool aligned = false;
        // The cosine of 10 degrees: a face this close to the axis makes the bevel needless. With
        // three bevelled axes the hull has its maximum of 6 + 6 = 12 planes.
        for (const Vector3f& n : normals)
            aligned = aligned || std::fabs(n[u]) > 0.9848077f;
        if (aligned)
            continue;
        Vector3f axis(0.0f, 0.0f, 0.0f);
        axis[u] = 1.0f;
        // Distance is lo - x for the lower plane and x - hi for the upper one, positive outside as
        // with the faces.
        hull.planes[hull.count++] = {-axis, lo[u]};
        hull.planes[hull.count++] = {axis, -hi[u]};
    }
    return true;
}

// The grid step is about 1/16384 of the tile's width, adjusted so that a whole number of steps
// fits one unit: a width of 30 gives 1/s = 546.1 and a step of 1/546. Tiles wider than 16384 would
// truncate to zero and keep s.
float CarveWeldStep(const NavTileHeader& header)
{
    const float s = (header.bmax.x - header.bmin.x) / 16384.0f;
    const float whole = std::trunc(1.0f / s);
    return whole > 0.0f ? 1.0f / whole : s;
}

// The chain has an entry for each possible 16-bit index, so Link needs no bounds check;
// kCarveNoVertex ends a chain.
CarveMesh::CarveMesh(float q) : m_Q(q), m_Buckets(kWeldBuckets, kCarveNoVertex), m_Chain(65536, kCarveNoVertex) {}

// Rounds each coordinate to the nearest multiple of the step, halves upwards: with a step of 0.25,
// 0.3 becomes 0.25 and 0.375 becomes 0.5. Equal multiples give identical floats, which SamePoint
// depends on.
Vector3f CarveMesh::Weld(const Vector3f& p) const
{
    return Vector3f(m_Q * std::floor(p.x / m_Q + 0.5f), m_Q * std::floor(p.y / m_Q + 0.5f), m_Q * std::floor(p.z / m_Q + 0.5f));
}

// Expects a welded point, so that equal points land in the same bucket. The unsigned arithmetic
// lets negative grid coordinates wrap without harm.
uint32_t CarveMesh::BucketOf(const Vector3f& welded) const
{
    const int32_t ix = int32_t(std::lround(welded.x / m_Q)), iy = int32_t(std::lround(welded.y / m_Q)),
                  iz = int32_t(std::lround(welded.z / m_Q));
    return (uint32_t(ix) * 835u - uint32_t(iy) * 1983u + uint32_t(iz) * 799u) & 0xFFFu;
}

void CarveMesh::Link(uint16_t index, uint32_t bucket)
{
    m_Chain[index] = m_Buckets[bucket];
    m_Buckets[bucket] = index;
}

// Appends without looking for a duplicate, so vertices loaded in tile order keep their indices and
// CarveTile can copy the polygons' vertex lists as they are.
uint16_t CarveMesh::AddVertex(const Vector3f& point)
{
    if (vertices.size() >= kCarveNoVertex)
    {
        m_Overflow = true;
        return kCarveNoVertex;
    }
    const Vector3f welded = Weld(point);
    const uint16_t index = uint16_t(vertices.size());
    vertices.push_back(welded);
    Link(index, BucketOf(welded));
    return index;
}

// Returns the index of an equal vertex if there is one, which is how neighbouring pieces come to
// share vertices and Compact can find their common edges.
uint16_t CarveMesh::AddWeldedVertex(const Vector3f& point)
{
    const Vector3f welded = Weld(point);
    const uint32_t bucket = BucketOf(welded);
    for (uint16_t i = m_Buckets[bucket]; i != kCarveNoVertex; i = m_Chain[i])
        if (SamePoint(vertices[i], welded))
            return i;
    if (vertices.size() >= kCarveNoVertex)
    {
        m_Overflow = true;
        return kCarveNoVertex;
    }
    const uint16_t index = uint16_t(vertices.size());
    vertices.push_back(welded);
    Link(index, bucket);
    return index;
}

void CarveMesh::AddPolygon(const CarvePoly& poly, int data)
{
    // The two arrays run in parallel: polygonData[k] belongs to polygons[k] through each removal
    // and reordering.
    polygons.push_back(poly);
    polygonData.push_back(data);
}

// Returns whether a hull met a polygon. When the vertices run out it stops halfway and leaves the
// lists unfit for use, so Overflowed must be checked before going on.
bool CarveMesh::Carve(const std::vector<CarveHull>& hulls)
{
    bool cut = false;
    std::vector<Vector3f> P;
    std::vector<std::vector<Vector3f>> pieces;
    for (const CarveHull& hull : hulls)
    {
        // Pieces are appended behind count and skipped for this hull, which they already lie
        // outside of; the next hull sees them like other polygons.
        const size_t count = polygons.size();
        std::vector<uint8_t> consumed(count, 0);
        for (size_t k = 0; k < count; ++k)
        {
            P.clear();
            for (int v = 0; v < polygons[k].vertCount; ++v)
                P.push_back(vertices[polygons[k].verts[v]]);
            const std::vector<TaggedVertex> I = ClipByHull(P, hull, m_Q);
            if (I.empty())
                continue;
            pieces.clear();
            SubtractIntersection(*this, P, I, hull, pieces);
            MergePieces(pieces);
            // With no pieces left the polygon lay wholly inside the hull and simply disappears.
            consumed[k] = 1;
            cut = true;
            const int data = polygonData[k];
            for (const std::vector<Vector3f>& piece : pieces)
            {
                CarvePoly poly{};
                poly.vertCount = uint8_t(piece.size());
                poly.created = 1;
                for (size_t v = 0; v < piece.size(); ++v)
                    poly.verts[v] = AddWeldedVertex(piece[v]);
                if (m_Overflow)
                    return cut;
                AddPolygon(poly, data);
            }
        }
        // Closes the gaps left by consumed polygons while keeping the order of the rest.
        size_t kept = 0;
        for (size_t k = 0; k < polygons.size(); ++k)
        {
            if (k < count && consumed[k])
                continue;
            polygons[kept] = polygons[k];
            polygonData[kept] = polygonData[k];
            ++kept;
        }
        polygons.resize(kept);
        polygonData.resize(kept);
    }
    return cut;
}

// Drops unused vertices, numbering the others in order of first use, and rebuilds the neighbour
// lists. The weld buckets and chains still hold the old indices afterwards, so no vertex may be
// added from here on.
void CarveMesh::Compact()
{
    std::vector<uint16_t> remap(vertices.size(), kCarveNoVertex);
    std::vector<Vector3f> used;
    for (CarvePoly& poly : polygons)
        for (int v = 0; v < poly.vertCount; ++v)
        {
            uint16_t& to = remap[poly.verts[v]];
            if (to == kCarveNoVertex)
            {
                to = uint16_t(used.size());
                used.push_back(vertices[poly.verts[v]]);
            }
            poly.verts[v] = to;
        }
    vertices.swap(used);

    // Edges by their lower vertex, chained; each undirected edge records both polygons that use it.
    struct Edge
    {
        uint16_t vert[2];
        uint16_t poly[2];
        uint16_t polyEdge[2];
    };
    std::vector<Edge> edges;
    std::vector<int> firstEdge(vertices.size(), -1), nextEdge;
    for (size_t i = 0; i < polygons.size(); ++i)
    {
        CarvePoly& poly = polygons[i];
        std::memset(poly.neis, 0, sizeof(poly.neis));
        for (int j = 0; j < poly.vertCount; ++j)
        {
            const uint16_t v0 = poly.verts[j], v1 = poly.verts[(j + 1) % poly.vertCount];
            if (v0 < v1)
            {
                // Each shared edge runs upwards in one polygon and downwards in the other. The
                // upward run creates the record here, and 0xFFFF marks its second side as open.
                edges.push_back({{v0, v1}, {uint16_t(i), uint16_t(i)}, {uint16_t(j), 0xFFFF}});
                nextEdge.push_back(firstEdge[v0]);
                firstEdge[v0] = int(edges.size() - 1);
            }
        }
    }
    for (size_t i = 0; i < polygons.size(); ++i)
    {
        const CarvePoly& poly = polygons[i];
        for (int j = 0; j < poly.vertCount; ++j)
        {
            const uint16_t v0 = poly.verts[j], v1 = poly.verts[(j + 1) % poly.vertCount];
            if (v0 <= v1)
                continue;
            // The downward run looks for its reverse under the lower vertex and takes the first
            // record still open, so one record never joins more than two polygons.
            for (int e = firstEdge[v1]; e != -1; e = nextEdge[size_t(e)])
                if (edges[size_t(e)].vert[1] == v0 && edges[size_t(e)].polyEdge[1] == 0xFFFF)
                {
                    edges[size_t(e)].poly[1] = uint16_t(i);
                    edges[size_t(e)].polyEdge[1] = uint16_t(j);
                    break;
                }
        }
    }
    for (const Edge& e : edges)
        if (e.polyEdge[1] != 0xFFFF && e.poly[0] != e.poly[1])
        {
            // Neighbours are stored as index plus one, leaving 0 for an edge with nothing on the
            // other side.
            polygons[e.poly[0]].neis[e.polyEdge[0]] = uint16_t(e.poly[1] + 1);
            polygons[e.poly[1]].neis[e.polyEdge[1]] = uint16_t(e.poly[0] + 1);
        }
}

namespace
{
// Open edges that lie on the tile's sides become external links (each may take up to 4 links across the
// side); links counts the links every edge may take.
void FindBorderEdges(const CarveMesh& mesh, const Vector3f& bmin, const Vector3f& bmax, std::vector<uint16_t>& neis,
                     int& links)
{
    auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
    const int n = int(mesh.polygons.size());
    for (int i = 0; i < n; ++i)
    {
        const CarvePoly& poly = mesh.polygons[size_t(i)];
        for (int j = 0; j < poly.vertCount; ++j)
        {
            uint16_t nei = poly.neis[j];
            if (nei == 0)
            {
                const Vector3f& va = mesh.vertices[poly.verts[j]];
                const Vector3f& vb = mesh.vertices[poly.verts[(j + 1) % poly.vertCount]];
                // The direction test follows the winding: along the +x side a polygon inside the
                // tile runs towards lower z. An open edge on none of the four sides, such as the
                // rim of a cut, stays 0.
                if (vb.z < va.z && near(va.x, bmax.x) && near(vb.x, bmax.x))
                    nei = kNavExternalLink | 0;
                else if (vb.x > va.x && near(va.z, bmax.z) && near(vb.z, bmax.z))
                    nei = kNavExternalLink | 2;
                else if (vb.z > va.z && near(va.x, bmin.x) && near(vb.x, bmin.x))
                    nei = kNavExternalLink | 4;
                else if (vb.x < va.x && near(va.z, bmin.z) && near(vb.z, bmin.z))
                    nei = kNavExternalLink | 6;
            }
            neis[size_t(i) * kNavMaxPolyVerts + size_t(j)] = nei;
            // A quad with one edge on the tile's side reserves 4 + 3 = 7 links.
            links += (nei & kNavExternalLink) ? 4 : 1;
        }
    }
}

const NavPolyDetail* BakedDetail(const dtMeshTile* baked, int polyIndex)
{
    return baked->header->detailMeshCount > polyIndex ? &baked->detailMeshes[polyIndex] : nullptr;
}

// The detail vertices and triangles the carved polygons take: the baked polygon's where it is kept (or
// the tile has a height mesh), else a fan.
void CountDetail(const CarveMesh& mesh, const dtMeshTile* baked, bool heightMesh, int& detailVerts, int& detailTris)
{
    // The choice between baked detail, fan and nothing must match the one in BuildCarvedTileData,
    // because the detail sections are sized from these counts.
    const int n = int(mesh.polygons.size());
    for (int i = 0; i < n; ++i)
    {
        const CarvePoly& poly = mesh.polygons[size_t(i)];
        const NavPolyDetail* detail = BakedDetail(baked, mesh.polygonData[size_t(i)]);
        if ((heightMesh || !poly.created) && detail)
        {
            detailVerts += detail->vertCount;
            detailTris += detail->triCount;
        }
        else if (!heightMesh)
            detailTris += poly.vertCount - 2;
    }
}

// The baked polygon's detail; with a height mesh its triangles' polygon-vertex indices move by the
// carved polygon's extra vertices (shift).
void CopyBakedDetail(const dtMeshTile& baked, const NavPolyDetail& source, bool heightMesh, int shift, Vector3f* dverts,
                     uint16_t* dt, NavPolyDetail& detail)
{
    // A vertex is three floats, 12 bytes; a triangle is three indices and a flag word of 16 bits
    // each, 8 bytes.
    std::memcpy(dverts, baked.detailVerts + source.vertBase, size_t(source.vertCount) * 12);
    const uint16_t* st = reinterpret_cast<const uint16_t*>(baked.detailTris) + size_t(source.triBase) * 4;
    std::memcpy(dt, st, size_t(source.triCount) * 8);
    if (heightMesh)
        for (int k = 0; k < source.triCount; ++k)
        {
            // If a baked quad became a polygon of 6 vertices, shift is 2 and index 4 becomes 6.
            // The edge flags are cleared, as they described the baked outline.
            for (int c = 0; c < 3; ++c)
                dt[k * 4 + c] = uint16_t(dt[k * 4 + c] + shift);
            dt[k * 4 + 3] = 0;
        }
    detail.vertCount = source.vertCount;
    detail.triCount = source.triCount;
}

// A fan over the polygon's v vertices, its outer edges flagged.
void FanDetail(int v, uint16_t* dt, NavPolyDetail& detail)
{
    // Two flag bits per triangle edge, the low one set for an outer edge. The middle edge always
    // is one, the first and last only at the ends of the fan: 5 vertices give the flags 5, 4 and
    // 20, a lone triangle 21.
    for (int j = 0; j <= v - 3; ++j)
    {
        dt[j * 4 + 0] = 0;
        dt[j * 4 + 1] = uint16_t(j + 1);
        dt[j * 4 + 2] = uint16_t(j + 2);
        dt[j * 4 + 3] = uint16_t((j == 0 ? 1 : 0) + 4 + (j == v - 3 ? 16 : 0));
    }
    detail.vertCount = 0;
    detail.triCount = uint16_t(std::max(0, v - 2));
}

// The baked tile's off-mesh connections after the n carved polygons, their two vertices each appended
// from firstVertex on.
void CopyOffMeshConnections(const dtMeshTile& baked, int n, int t, int firstVertex, Vector3f* verts, NavPoly* polys,
                            NavOffMeshConnection* cons)
{
    int vnext = firstVertex;
    for (int c = 0; c < t; ++c)
    {
        NavOffMeshConnection con = baked.offMeshCons[c];
        const NavPoly& bakedPoly = baked.polys[con.poly];
        NavPoly& poly = polys[n + c];
        poly = bakedPoly;
        poly.firstLink = kNavNullLink;
        for (int k = 0; k < 2; ++k)
        {
            // Copied in world space as they stand, unlike the carved vertices, which get the
            // centre added back.
            verts[vnext] = baked.verts[bakedPoly.verts[k]];
            poly.verts[k] = uint16_t(vnext++);
        }
        // The connection must follow its polygon, whose index changed with the number of ground
        // polygons in front of it.
        con.poly = uint16_t(n + c);
        cons[c] = con;
    }
}
} // namespace

uint8_t* BuildCarvedTileData(const CarveMesh& mesh, const dtMeshTile* baked, const Vector3f& center, int landings,
                             int* outSize)
{
    const int n = int(mesh.polygons.size());
    if (n > kCarveMaxPolygons)
    {
        ZANTH_LOG_ERROR("NavMesh carving failed. Too many polygons created (%i where maximum is %i)", n, kCarveMaxPolygons);
        return nullptr;
    }
    const NavTileHeader& bh = *baked->header;
    const bool heightMesh = (bh.flags[0] & 1) != 0;
    const int t = bh.offMeshConCount;
    const int nverts = int(mesh.vertices.size()) + 2 * t;

    // Border edges, found first: each may take up to 4 links across the tile side.
    std::vector<uint16_t> neis(size_t(n) * kNavMaxPolyVerts, 0);
    const Vector3f bmin = bh.bmin - center, bmax = bh.bmax - center;
    // Room for the connections as well: four links for each of the tile's own, one for each that
    // may land here from elsewhere.
    int links = 4 * t + landings;
    FindBorderEdges(mesh, bmin, bmax, neis, links);

    int detailVerts = 0, detailTris = 0;
    CountDetail(mesh, baked, heightMesh, detailVerts, detailTris);

    NavTileHeader header = bh;
    header.polyCount = n + t;
    header.vertCount = nverts;
    header.maxLinkCount = links;
    header.detailMeshCount = n;
    header.detailVertCount = detailVerts;
    header.detailTriCount = detailTris;
    // The tree described the old polygons, so the carved tile goes without one and no section is
    // laid out for it.
    header.bvNodeCount = 0;
    header.offMeshConCount = t;
    header.offMeshBase = n;
    const int64_t size = NavTileDataSize(header);
    // The size goes out as an int, hence the limit of 2^31.
    uint8_t* data = size > 0 && size < (int64_t(1) << 31) ? AllocZeroed(size_t(size)) : nullptr;
    if (!data)
        return nullptr;
    std::memcpy(data, &header, sizeof(header));
    // The sections follow one another in the tile layout's order, and each step must use the count
    // put in the header, or later sections would be read from the wrong place.
    uint8_t* p = data + sizeof(NavTileHeader);
    Vector3f* verts = reinterpret_cast<Vector3f*>(p);
    p += size_t(nverts) * 12;
    NavPoly* polys = reinterpret_cast<NavPoly*>(p);
    p += size_t(n + t) * sizeof(NavPoly);
    NavLink* linkSlots = reinterpret_cast<NavLink*>(p);
    p += size_t(links) * sizeof(NavLink);
    NavPolyDetail* details = reinterpret_cast<NavPolyDetail*>(p);
    p += size_t(n) * sizeof(NavPolyDetail);
    Vector3f* dverts = reinterpret_cast<Vector3f*>(p);
    p += size_t(detailVerts) * 12;
    uint16_t* dtris = reinterpret_cast<uint16_t*>(p);
    p += size_t(detailTris) * 8;
    NavOffMeshConnection* cons = reinterpret_cast<NavOffMeshConnection*>(p);
    (void)linkSlots;

    for (size_t i = 0; i < mesh.vertices.size(); ++i)
        verts[i] = mesh.vertices[i] + center;
    int vbase = 0, tbase = 0;
    for (int i = 0; i < n; ++i)
    {
        const CarvePoly& cp = mesh.polygons[size_t(i)];
        const int from = mesh.polygonData[size_t(i)];
        const NavPoly& bakedPoly = baked->polys[from];
        NavPoly& poly = polys[i];
        poly.firstLink = kNavNullLink;
        poly.vertCount = cp.vertCount;
        for (int j = 0; j < cp.vertCount; ++j)
        {
            poly.verts[j] = cp.verts[j];
            poly.neis[j] = neis[size_t(i) * kNavMaxPolyVerts + size_t(j)];
        }
        const uint8_t area = bakedPoly.Area();
        poly.areaAndType = area;
        // The flags are derived from the area alone: area 3 gives 8, and areas from 32 up give no
        // flag.
        poly.flags = area < 32 ? 1u << area : 0u;

        NavPolyDetail& detail = details[i];
        detail.vertBase = uint32_t(vbase);
        detail.triBase = uint32_t(tbase);
        const NavPolyDetail* source = BakedDetail(baked, from);
        // A kept polygon reuses its baked detail and a cut one gets a fan. With a height mesh the
        // baked detail serves both, and a polygon without one keeps the zero counts of the cleared
        // memory.
        if ((heightMesh || !cp.created) && source)
            CopyBakedDetail(*baked, *source, heightMesh, cp.vertCount - bakedPoly.vertCount, dverts + vbase,
                            dtris + size_t(tbase) * 4, detail);
        else if (!heightMesh)
            FanDetail(cp.vertCount, dtris + size_t(tbase) * 4, detail);
        vbase += detail.vertCount;
        tbase += detail.triCount;
    }

    CopyOffMeshConnections(*baked, n, t, int(mesh.vertices.size()), verts, polys, cons);
    *outSize = int(size);
    return data;
}

// True only when the carved tile is in the mesh. On success the old tile's data has been detached,
// so the caller must fetch the tile again instead of using the pointer it passed.
bool CarveTile(dtNavMesh* mesh, const dtMeshTile* tile, int obstacleCount, const Matrix4x4f* matrices,
               const Vector3f* halfExtents)
{
    if (obstacleCount <= 0 || !tile || !tile->header)
        return false;
    const NavTileHeader& header = *tile->header;
    // Working around the centre keeps the floats fine enough for the weld grid: 10000 units from
    // the origin they are already about 0.001 apart, while a tile 32 wide has a step of 1/512.
    const Vector3f center = (header.bmin + header.bmax) * 0.5f;
    std::vector<CarveHull> hulls;
    for (int i = 0; i < obstacleCount; ++i)
    {
        CarveHull hull;
        if (BuildCarveHull(matrices[i], halfExtents[i], center, header.walkableRadius, header.walkableHeight, hull))
            hulls.push_back(hull);
    }
    CarveMesh carve(CarveWeldStep(header));
    carve.polygons.reserve(size_t(header.polyCount));
    carve.vertices.reserve(size_t(header.vertCount));
    for (int i = 0; i < header.vertCount; ++i)
        carve.AddVertex(tile->verts[i] - center);
    for (int i = 0; i < header.polyCount; ++i)
    {
        const NavPoly& poly = tile->polys[i];
        // Connection polygons are not cut; BuildCarvedTileData carries them over.
        if (poly.Type() != kNavPolyGround)
            continue;
        CarvePoly cp{};
        cp.vertCount = poly.vertCount;
        std::memcpy(cp.verts, poly.verts, sizeof(cp.verts));
        carve.AddPolygon(cp, i);
    }
    // If no hull met a polygon, the tile stays in the mesh untouched.
    if (!carve.Carve(hulls) || carve.Overflowed())
        return false;
    carve.Compact();

    // Connections of the tiles around that may land here and take a link back.
    int landings = 0;
    int cx = header.x, cy = header.y;
    const dtMeshTile* around[kNavMaxTilesPerCell];
    int n = TilesAtCell(mesh, cx, cy, around, kNavMaxTilesPerCell);
    // An upper bound: each connection of the other tiles in this cell and its eight neighbours is
    // counted, wherever it ends.
    for (int i = 0; i < n; ++i)
        if (around[i] != tile)
            landings += around[i]->header->offMeshConCount;
    for (int side = 0; side < 8; ++side)
    {
        n = NeighbourTilesAtCell(mesh, cx, cy, side, around, kNavMaxTilesPerCell);
        for (int i = 0; i < n; ++i)
            landings += around[i]->header->offMeshConCount;
    }

    int size = 0;
    uint8_t* data = BuildCarvedTileData(carve, tile, center, landings, &size);
    if (!data)
        return false;
    // The baked tile is kept until the carved one is in, so a refused insert can put it back.
    uint8_t* bakedCopy = static_cast<uint8_t*>(NavAlloc(size_t(tile->dataSize)));
    if (!bakedCopy)
    {
        NavFree(data);
        return false;
    }
    std::memcpy(bakedCopy, tile->data, size_t(tile->dataSize));
    const int bakedSize = tile->dataSize;
    // Taken together with the size and the copy before detaching, while the tile's fields are
    // still filled in.
    const dtTileRef ref = TileRefOf(mesh, tile);
    if (NavFailed(DetachTile(mesh, ref, nullptr, nullptr)))
    {
        NavFree(data);
        NavFree(bakedCopy);
        return false;
    }
    // kNavTileFreeData passes the buffer to the mesh only if the insert succeeds; after a failure
    // it still belongs to this function and is freed here.
    if (!NavFailed(InsertTile(mesh, data, size, kNavTileFreeData, 0, nullptr)))
    {
        NavFree(bakedCopy);
        return true;
    }
    NavFree(data);
    if (NavFailed(InsertTile(mesh, bakedCopy, bakedSize, kNavTileFreeData, 0, nullptr)))
        NavFree(bakedCopy);
    return false;
}
