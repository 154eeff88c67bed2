// The engine's path search and its corners against the least the same answer costs: a flat A* over the
// same polygons (a node a polygon, at the middle of the portal it was reached through) and a funnel over
// the corridor it finds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/NavMesh/Benchmarks/NavBenchMesh.h"

namespace
{
// The corner buffers below sit on the stack at this size, and it is the limit handed to both
// StraightPath and the funnel.
constexpr int kMaxBenchCorners = 256;

// The engine's search, then its corners along the polygons found.
int EngineCorners(BenchMesh& bench, dtPolyRef* path, int& count, Vector3f* corners)
{
    int expanded = 0;
    count = bench.Search(path, kMaxBenchPath, expanded);
    if (count == 0)
        return 0;
    uint8_t flags[kMaxBenchCorners];
    dtPolyRef refs[kMaxBenchCorners];
    int cornerCount = 0;
    // The status must equal kNavSuccess exactly, so one with further bits set gives 0 as well,
    // which tells the caller that there are no corners to use.
    if (bench.query->StraightPath(bench.start, bench.end, path, count, corners, flags, refs, &cornerCount,
                                  kMaxBenchCorners) != kNavSuccess)
        return 0;
    return cornerCount;
}

void NavMeshPathAndCorners(benchmark::State& state)
{
    BenchMesh bench(int(state.range(0)));
    dtPolyRef path[kMaxBenchPath];
    Vector3f corners[kMaxBenchCorners];
    int count = 0, cornerCount = 0;
    for (auto _ : state)
    {
        cornerCount = EngineCorners(bench, path, count, corners);
        if (cornerCount == 0)
        {
            state.SkipWithError("the search did not reach its end");
            break;
        }
        benchmark::DoNotOptimize(corners);
    }
    state.counters["polygons"] = double(count);
    state.counters["corners"] = double(cornerCount);
}
BENCHMARK(NavMeshPathAndCorners)->Arg(0)->Arg(1);

// The mesh as flat arrays made once: each ground polygon passing the filter a node (its area's cost, its
// reference) and its neighbours with their portals, as the engine's portal lookup gives them.
class FlatAStar
{
public:
    // The mask keeps a reference's tile and polygon bits and drops the salt: 2 tile bits and 10
    // polygon bits give 4095, hence 4096 nodes. The bits must sum to less than 32 for the shift to
    // hold.
    FlatAStar(const dtNavMesh* mesh, const dtQueryFilter& filter)
        : m_Mask((1u << (mesh->tileBits + mesh->polyBits)) - 1), m_PolyBits(mesh->polyBits)
    {
        // One offset more than there are nodes, so that m_First[i + 1] ends the edges of node i
        // even for the last node.
        m_First.assign(size_t(m_Mask) + 2, 0);
        m_Nodes.resize(size_t(m_Mask) + 1);
        // Edges are gathered by polygon first, as a link may lead to a tile not read yet, whose
        // polygons are not known to be usable until the whole mesh is done.
        std::vector<std::vector<Edge>> edges(size_t(m_Mask) + 1);
        for (int t = 0; t < mesh->maxTiles; ++t)
        {
            const dtMeshTile& tile = mesh->tiles[t];
            if (tile.header == nullptr)
                continue;
            for (int p = 0; p < tile.header->polyCount; ++p)
            {
                const NavPoly& poly = tile.polys[p];
                // The same number as the reference under m_Mask: tile 3, polygon 5 with 10 polygon
                // bits is 3077.
                const uint32_t index = (uint32_t(t) << m_PolyBits) | uint32_t(p);
                Node& node = m_Nodes[index];
                node.ref = EncodePolyRef(mesh, tile.salt, uint32_t(t), uint32_t(p));
                node.usable = poly.Type() == 0 && (poly.flags & filter.includeFlags) != 0;
                node.areaCost = filter.areaCost[poly.Area() & 31];
                for (uint32_t l = poly.firstLink; l != kNavNullLink; l = tile.links[l].next)
                {
                    const NavLink& link = tile.links[l];
                    const Vector3f& v0 = tile.verts[poly.verts[link.edge]];
                    const Vector3f& v1 = tile.verts[poly.verts[(link.edge + 1) % poly.vertCount]];
                    Edge e{link.ref & m_Mask, v0, v1, {}};
                    // A link with a side may cover only part of its edge, with its ends in 255ths:
                    // bmin 51 and bmax 204 put left at 0.2 and right at 0.8 of the way from v0 to
                    // v1. Other links keep the exact vertices.
                    if (link.side != kNavNoSide && (link.bmin != 0 || link.bmax != 255))
                    {
                        e.left = NavLerp(v0, v1, std::max(link.bmin / 255.0f, 0.0f));
                        e.right = NavLerp(v0, v1, std::min(link.bmax / 255.0f, 1.0f));
                    }
                    e.middle = (e.left + e.right) * 0.5f;
                    edges[index].push_back(e);
                }
            }
        }
        for (size_t i = 0; i < edges.size(); ++i)
        {
            m_First[i] = uint32_t(m_Edges.size());
            // Edges into unusable polygons are left out here, so neither the search nor the funnel
            // tests the filter again.
            for (const Edge& e : edges[i])
                if (m_Nodes[e.to].usable)
                    m_Edges.push_back(e);
        }
        m_First.back() = uint32_t(m_Edges.size());
        // A node is expanded at most once in a search, so each edge pushes at most one entry, and
        // the start adds one. With this much reserved, a timed search does not allocate.
        m_Heap.reserve(m_Edges.size() + 1);
    }

    // The corridor's length in polygons (0 when the end is not reached); the nodes expanded go to expanded.
    int Search(dtPolyRef start, dtPolyRef end, const Vector3f& a, const Vector3f& b, dtPolyRef* path, int maxPath,
               int& expanded)
    {
        // A new stamp makes the nodes of earlier searches stale without clearing them. It is
        // raised before use because untouched nodes carry stamp 0.
        ++m_Stamp;
        expanded = 0;
        const uint32_t first = start & m_Mask, last = end & m_Mask;
        m_Heap.clear();
        Reach(first, a, 0.0f, 0, b);
        while (!m_Heap.empty())
        {
            // std::greater turns the standard heap into one with the smallest total on top; equal
            // totals go by the lower node index.
            std::pop_heap(m_Heap.begin(), m_Heap.end(), std::greater<>());
            const auto [total, bi] = m_Heap.back();
            m_Heap.pop_back();
            Node& best = m_Nodes[bi];
            if (best.closed || total > best.total)
                continue; // an older entry of a node reached again more cheaply
            best.closed = true;
            ++expanded;
            if (bi == last)
                return Write(bi, path, maxPath);
            const float areaCost = best.areaCost;
            for (uint32_t e = m_First[bi]; e < m_First[bi + 1]; ++e)
            {
                const uint32_t ni = m_Edges[e].to;
                // The polygon just come from is closed, so Reach would refuse it anyway; this
                // saves the distance. For the start, parent 0 wraps to the largest uint32_t, which
                // is no node.
                if (ni == best.parent - 1)
                    continue;
                // The last polygon is entered at b itself, so its estimate is 0 and its total is
                // the full cost of the path.
                const Vector3f& at = ni == last ? b : m_Edges[e].middle;
                // The step is priced by the area of the polygon being crossed, not of the one
                // entered.
                Reach(ni, at, best.cost + Magnitude(at - best.at) * areaCost, bi + 1, b);
            }
        }
        return 0;
    }

    // The corners of the corridor by the funnel over its portals, from a to b.
    int Funnel(const dtPolyRef* path, int count, const Vector3f& a, const Vector3f& b, Vector3f* corners,
               int maxCorners) const
    {
        int n = 0;
        // The start is written without a check, so maxCorners must be at least 1. Add also relies
        // on this first corner to compare with.
        corners[n++] = a;
        Vector3f apex = a, left = a, right = a;
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        // Portal i lies between path[i] and path[i + 1]. The last pass has no next polygon and
        // uses b for both sides, which closes the funnel on the end.
        for (int i = 0; i < count && n < maxCorners; ++i)
        {
            Vector3f l = b, r = b;
            if (i + 1 < count && !Portal(path[i], path[i + 1], l, r))
                return 0;
            // The start on the first portal adds no turn.
            if (i == 0 && DistanceToSegment2DSquared(apex, l, r) < 1.0000001e-6f)
                continue;
            // Seen on x and z with the apex at (0, 0), left at (-1, 1) and right at (1, 1): a new
            // r at (0, 1) gives -1 here and 1 against left, so the right side tightens. An r at
            // (-2, 1) gives -3 here but -1 against left: it has crossed over, and left becomes a
            // corner.
            if (Area(apex, right, r) <= 0.0f)
            {
                if (Same(apex, right) || Area(apex, left, r) > 0.0f)
                    right = r, rightIndex = i;
                else
                {
                    apex = left, apexIndex = leftIndex;
                    Add(corners, n, apex);
                    left = right = apex;
                    // Portals after the new apex were judged from the old one, so the scan goes
                    // back to the apex's portal and, after the loop's increment, resumes at the
                    // next.
                    leftIndex = rightIndex = i = apexIndex;
                    continue;
                }
            }
            if (Area(apex, left, l) >= 0.0f)
            {
                // The mirror of the right side: l may tighten the funnel until it crosses right,
                // which then becomes the corner. A side still on the apex has no direction and
                // takes the new point at once.
                if (Same(apex, left) || Area(apex, right, l) < 0.0f)
                    left = l, leftIndex = i;
                else
                {
                    apex = right, apexIndex = rightIndex;
                    Add(corners, n, apex);
                    left = right = apex;
                    leftIndex = rightIndex = i = apexIndex;
                    continue;
                }
            }
        }
        // A full buffer drops the end point, and Add drops it when it coincides with the last
        // corner.
        if (n < maxCorners)
            Add(corners, n, b);
        return n;
    }

    // Whether the polygons are neighbours here.
    bool Linked(dtPolyRef from, dtPolyRef to) const
    {
        Vector3f l, r;
        return Portal(from, to, l, r);
    }

private:
    struct Node
    {
        Vector3f at;
        float cost = 0, total = 0, areaCost = 1;
        uint32_t parent = 0; // index + 1
        // The search that last wrote this node. Unless it equals m_Stamp, at, cost, total, parent
        // and closed are leftovers; areaCost, usable and ref come from the constructor and hold
        // for every search.
        uint32_t stamp = 0;
        bool closed = false, usable = false;
        dtPolyRef ref = 0;
    };
    struct Edge
    {
        uint32_t to;
        Vector3f left, right, middle;
    };

    void Reach(uint32_t ni, const Vector3f& at, float cost, uint32_t parent, const Vector3f& b)
    {
        Node& n = m_Nodes[ni];
        const float total = cost + Magnitude(b - at);
        // A node of this search is changed only while open and only by a strictly smaller total,
        // so the first of two equal ways keeps its parent.
        if (n.stamp == m_Stamp && (n.closed || total >= n.total))
            return;
        n.stamp = m_Stamp;
        n.closed = false;
        n.at = at;
        n.cost = cost;
        n.total = total;
        n.parent = parent;
        // An older entry is not moved. A node entered at 10 and then at 8 has two: the 8 closes
        // it, and Search discards the 10 when it comes up.
        m_Heap.emplace_back(total, ni);
        std::push_heap(m_Heap.begin(), m_Heap.end(), std::greater<>());
    }
    int Write(uint32_t node, dtPolyRef* path, int maxPath) const
    {
        int n = 0;
        // The walk runs from the end back to the start, so a path longer than maxPath loses the
        // polygons nearest the start.
        for (uint32_t i = node + 1; i && n < maxPath; i = m_Nodes[i - 1].parent)
            path[n++] = m_Nodes[i - 1].ref;
        std::reverse(path, path + n);
        return n;
    }
    // The sides are as seen when leaving from; left and right stay untouched when there is no
    // edge. With several edges to the same polygon the first one counts.
    bool Portal(dtPolyRef from, dtPolyRef to, Vector3f& left, Vector3f& right) const
    {
        const uint32_t fi = from & m_Mask, ti = to & m_Mask;
        for (uint32_t e = m_First[fi]; e < m_First[fi + 1]; ++e)
            if (m_Edges[e].to == ti)
            {
                left = m_Edges[e].left, right = m_Edges[e].right;
                return true;
            }
        return false;
    }
    static float Area(const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        // Twice the signed area on x and z; height plays no part in the turns.
        return (c.x - a.x) * (b.z - a.z) - (b.x - a.x) * (c.z - a.z);
    }
    static bool Same(const Vector3f& a, const Vector3f& b) { return SqrMagnitude(a - b) < (1.0f / 16384.0f) * (1.0f / 16384.0f); }
    static float DistanceToSegment2DSquared(const Vector3f& p, const Vector3f& a, const Vector3f& b)
    {
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float d = dx * dx + dz * dz;
        // The last portal is the single point b, where d is 0; t then stays 0 and the distance is
        // to that point.
        const float t = d > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / d, 0.0f, 1.0f) : 0.0f;
        const float ex = a.x + t * dx - p.x, ez = a.z + t * dz - p.z;
        return ex * ex + ez * ez;
    }
    // There is no bound check here: the callers have tested n against maxCorners, and a pass of
    // the funnel adds at most one corner.
    static void Add(Vector3f* corners, int& n, const Vector3f& p)
    {
        if (!Same(corners[n - 1], p))
            corners[n++] = p;
    }

    uint32_t m_Mask;
    uint32_t m_PolyBits;
    std::vector<uint32_t> m_First;
    std::vector<Edge> m_Edges;
    std::vector<Node> m_Nodes;
    std::vector<std::pair<float, uint32_t>> m_Heap;
    uint32_t m_Stamp = 0;
};

float PathLength(const Vector3f* corners, int count)
{
    float length = 0;
    for (int i = 1; i < count; ++i)
        length += Magnitude(corners[i] - corners[i - 1]);
    return length;
}

// Checked before it is timed: its corridor joins the engine's end polygons through neighbours in as many
// polygons as the engine's, its funnel gives the engine's corners along that corridor, and its path is no
// longer than the engine's.
void FlatAStarWithFunnel(benchmark::State& state)
{
    BenchMesh bench(int(state.range(0)));
    FlatAStar search(bench.mesh, bench.filter);
    dtPolyRef path[kMaxBenchPath], enginePath[kMaxBenchPath];
    Vector3f corners[kMaxBenchCorners], engineCorners[kMaxBenchCorners];
    int engineCount = 0, expanded = 0;
    const int engineCornerCount = EngineCorners(bench, enginePath, engineCount, engineCorners);
    int count = search.Search(bench.startRef, bench.endRef, bench.start, bench.end, path, kMaxBenchPath, expanded);
    int cornerCount = search.Funnel(path, count, bench.start, bench.end, corners, kMaxBenchCorners);
    bool valid = count == engineCount && count > 0 && path[0] == bench.startRef && path[count - 1] == bench.endRef &&
                 engineCornerCount > 0;
    for (int i = 0; valid && i + 1 < count; ++i)
        valid = search.Linked(path[i], path[i + 1]);
    uint8_t flags[kMaxBenchCorners];
    dtPolyRef refs[kMaxBenchCorners];
    Vector3f along[kMaxBenchCorners];
    int alongCount = 0;
    // The engine's corners are taken along this search's own corridor, since two corridors of
    // equal length may still run through different polygons.
    valid = valid && bench.query->StraightPath(bench.start, bench.end, path, count, along, flags, refs, &alongCount,
                                               kMaxBenchCorners) == kNavSuccess;
    valid = valid && alongCount == cornerCount;
    // The squared distance of 1e-8 lets a corner differ by up to 0.0001 units.
    for (int i = 0; valid && i < cornerCount; ++i)
        valid = SqrMagnitude(along[i] - corners[i]) < 1e-8f;
    // The factor leaves 0.01 percent for rounding, so a path of 100 may measure up to 100.01.
    if (!valid || PathLength(corners, cornerCount) > PathLength(engineCorners, engineCornerCount) * 1.0001f)
    {
        state.SkipWithError("not a path between the engine's ends as short as the engine's");
        return;
    }
    for (auto _ : state)
    {
        count = search.Search(bench.startRef, bench.endRef, bench.start, bench.end, path, kMaxBenchPath, expanded);
        cornerCount = search.Funnel(path, count, bench.start, bench.end, corners, kMaxBenchCorners);
        benchmark::DoNotOptimize(corners);
    }
    state.counters["polygons"] = double(count);
    state.counters["expanded"] = double(expanded);
    state.counters["corners"] = double(cornerCount);
}
BENCHMARK(FlatAStarWithFunnel)->Arg(0)->Arg(1);
} // namespace
