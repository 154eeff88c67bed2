/*
 * Times three parts of the navigation code: the path search, the crowd update and the recutting of
 * a tile around a box. The engine's search and a lean A* run on the same BenchMesh grids, and the
 * lean one is reported as an error unless its path and its number of expanded nodes equal the
 * engine's. The crowd benchmarks share one routine that builds a fresh crowd with the clock
 * stopped and times a fixed number of updates, varying either workers or agents. The carving
 * benchmark has a counterpart that builds the tile with the same cells blocked. Meshes are made
 * before the timed loops.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "Foundation/Testing/BenchmarkRun.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Runtime/NavMesh/Crowd.h"
#include "Runtime/NavMesh/NavMeshCarving.h"
#include "Runtime/NavMesh/NavMeshGeometry.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"
#include "Runtime/NavMesh/Tests/NavTestGrids.h"
#include "Runtime/NavMesh/Benchmarks/NavBenchMesh.h"

namespace
{
void NavMeshPathSearch(benchmark::State& state)
{
    BenchMesh bench(int(state.range(0)));
    dtPolyRef path[kMaxBenchPath];
    int count = 0, expanded = 0;
    for (auto _ : state)
    {
        count = bench.Search(path, kMaxBenchPath, expanded);
        if (count == 0)
        {
            state.SkipWithError("the search did not reach its end");
            break;
        }
        benchmark::DoNotOptimize(path);
    }
    state.counters["polygons"] = double(count);
    state.counters["expanded"] = double(expanded);
}
BENCHMARK(NavMeshPathSearch)->Arg(0)->Arg(1);

// The same search at its least: plain arrays with a node a polygon (indexed by its reference without the
// salt, stamped per search instead of cleared) and a binary heap that knows each node's place. The same
// entry points on the portals, costs, heuristic and tie-break, so the same path; ground polygons only, as
// the grids have no connections.
class LeanAStar
{
public:
    // Members are initialised in the order they are declared, and m_Nodes needs m_Mask while
    // m_Heap needs m_Nodes, so that order must stay. A node has at most one place in the heap, so
    // a heap as long as the nodes is enough and a search does not allocate.
    explicit LeanAStar(const dtNavMesh* mesh)
        : m_Mesh(mesh), m_Mask((1u << (mesh->tileBits + mesh->polyBits)) - 1), m_Nodes(size_t(m_Mask) + 1),
          m_Heap(m_Nodes.size())
    {
    }

    // The path's length in polygons (0 when the end is not reached); the nodes expanded go to expanded.
    int Search(dtPolyRef start, dtPolyRef end, const Vector3f& a, const Vector3f& b, const dtQueryFilter& filter,
               dtPolyRef* path, int maxPath, int& expanded)
    {
        ++m_Stamp;
        m_Count = 0;
        expanded = 0;
        Node& first = Open(start);
        // The start's heapIndex is set to a real place by the Push that follows. The estimate is
        // scaled by 0.999, which keeps it just under the straight distance.
        first = {a, 0.0f, Magnitude(b - a) * 0.999f, 0, m_Stamp, -1, start};
        Push(start & m_Mask);
        while (m_Count > 0)
        {
            const uint32_t bi = Pop();
            Node& best = m_Nodes[bi];
            ++expanded;
            // The search ends when the end polygon is popped, not when it is first reached,
            // because a cheaper way to it may still turn up in between.
            if (best.ref == end)
                return Write(bi, path, maxPath);
            // The tile number sits above the polygon bits: with 10 polygon bits and 2 tile bits,
            // the low bits 3077 mean tile 3, polygon 5.
            const dtMeshTile& tile = m_Mesh->tiles[(best.ref >> m_Mesh->polyBits) & ((1u << m_Mesh->tileBits) - 1)];
            const NavPoly& poly = tile.polys[best.ref & ((1u << m_Mesh->polyBits) - 1)];
            const float areaCost = filter.areaCost[poly.Area() & 31];
            // The start has no parent and gets 0 here, so the test on parentRef below then skips
            // no link to a real polygon.
            const dtPolyRef parentRef = best.parent ? m_Nodes[best.parent - 1].ref : 0;
            for (uint32_t l = poly.firstLink; l != kNavNullLink; l = tile.links[l].next)
            {
                const NavLink& link = tile.links[l];
                if (link.ref == parentRef)
                    continue;
                const dtMeshTile& ntile = m_Mesh->tiles[(link.ref >> m_Mesh->polyBits) & ((1u << m_Mesh->tileBits) - 1)];
                if (!(ntile.polys[link.ref & ((1u << m_Mesh->polyBits) - 1)].flags & filter.includeFlags))
                    continue;
                const uint32_t ni = link.ref & m_Mask;
                Node& n = m_Nodes[ni];
                // A stamp from an earlier search means that the node has not been seen in this
                // one, and its other fields are leftovers.
                const bool fresh = n.stamp != m_Stamp;
                if (fresh)
                {
                    const Vector3f& v0 = tile.verts[poly.verts[link.edge]];
                    const Vector3f& v1 = tile.verts[poly.verts[(link.edge + 1) % poly.vertCount]];
                    Vector3f left = v0, right = v1;
                    if (link.side != kNavNoSide && (link.bmin != 0 || link.bmax != 255))
                    {
                        left = NavLerp(v0, v1, link.bmin / 255.0f);
                        right = NavLerp(v0, v1, link.bmax / 255.0f);
                    }
                    const Vector3f e = right - left;
                    const float ee = SqrMagnitude(e);
                    // The entry point is the spot on the portal nearest to best.pos, held between
                    // 5 and 95 percent of its length: a t of 1.3 becomes 0.95. A portal with a
                    // squared length of 0.0001 or less uses its left end.
                    const float t = ee > 0.0001f ? std::clamp(Dot(best.pos - left, e) / ee, 0.05f, 0.95f) : 0.0f;
                    // The position is fixed by the first polygon to reach the node; later ways to
                    // it are priced to this same point.
                    n = {left + e * t, 0.0f, 0.0f, 0, m_Stamp, -2, link.ref};
                }
                float cost = best.cost + Magnitude(n.pos - best.pos) * areaCost;
                float heuristic = 0.0f;
                // For the end polygon the leg from its entry point to b is real cost, priced by
                // its own area, and nothing is left to estimate.
                if (link.ref == end)
                    cost += Magnitude(b - n.pos) * filter.areaCost[ntile.polys[link.ref & ((1u << m_Mesh->polyBits) - 1)].Area() & 31];
                else
                    heuristic = Magnitude(b - n.pos) * 0.999f;
                const float total = cost + heuristic;
                // Closed nodes pass this test too when the new total is smaller. Their heapIndex
                // is -1, so they are pushed again below, while a node still in the heap only moves
                // up.
                if (!fresh && total >= n.total)
                    continue;
                n.parent = bi + 1;
                n.cost = cost;
                n.total = total;
                if (n.heapIndex >= 0)
                    Up(n.heapIndex, ni);
                else
                    Push(ni);
            }
        }
        return 0;
    }

private:
    struct Node
    {
        Vector3f pos;
        float cost, total;
        uint32_t parent; // index + 1
        uint32_t stamp;
        int32_t heapIndex; // -1 closed, -2 not yet pushed
        dtPolyRef ref;
    };
    Node& Open(dtPolyRef ref) { return m_Nodes[ref & m_Mask]; }
    bool Before(uint32_t a, uint32_t b) const
    {
        const Node &x = m_Nodes[a], &y = m_Nodes[b];
        // Of two equal totals the one with more cost behind it goes first, as less of its total is
        // estimate. The expansion count compared with the engine's depends on this order.
        return x.total < y.total || (x.total == y.total && x.cost > y.cost);
    }
    // Slot and heapIndex are written together, so m_Heap[n.heapIndex] is n for every node in the
    // heap. Up needs that to find a node whose total fell.
    void Place(int i, uint32_t node)
    {
        m_Heap[size_t(i)] = node;
        m_Nodes[node].heapIndex = i;
    }
    // Slot i counts as empty: parents that come after the node move down into it, and the node is
    // written once where it stops. From slot 5 the parents are slots 2 and 0.
    void Up(int i, uint32_t node)
    {
        while (i > 0 && Before(node, m_Heap[size_t((i - 1) / 2)]))
        {
            Place(i, m_Heap[size_t((i - 1) / 2)]);
            i = (i - 1) / 2;
        }
        Place(i, node);
    }
    void Push(uint32_t node) { Up(m_Count++, node); }
    uint32_t Pop()
    {
        const uint32_t top = m_Heap[0];
        m_Nodes[top].heapIndex = -1;
        // The last node is taken out and sinks from the root, the better child moving up at each
        // level. The heap must not be empty on entry.
        const uint32_t last = m_Heap[size_t(--m_Count)];
        int i = 0;
        for (int c = 1; c < m_Count; c = 2 * i + 1)
        {
            if (c + 1 < m_Count && Before(m_Heap[size_t(c + 1)], m_Heap[size_t(c)]))
                ++c;
            if (!Before(m_Heap[size_t(c)], last))
                break;
            Place(i, m_Heap[size_t(c)]);
            i = c;
        }
        // When the popped node was the only one, last is that same node, and placing it would
        // overwrite the -1 that marks it closed.
        if (m_Count > 0)
            Place(i, last);
        return top;
    }
    int Write(uint32_t node, dtPolyRef* path, int maxPath) const
    {
        int n = 0;
        for (uint32_t i = node + 1; i && n < maxPath; i = m_Nodes[i - 1].parent)
            path[n++] = m_Nodes[i - 1].ref;
        std::reverse(path, path + n);
        return n;
    }

    const dtNavMesh* m_Mesh;
    uint32_t m_Mask;
    std::vector<Node> m_Nodes;
    std::vector<uint32_t> m_Heap;
    int m_Count = 0;
    uint32_t m_Stamp = 0;
};

void LeanAStarPathSearch(benchmark::State& state)
{
    BenchMesh bench(int(state.range(0)));
    LeanAStar search(bench.mesh);
    dtPolyRef path[kMaxBenchPath], enginePath[kMaxBenchPath];
    int count = 0, expanded = 0, engineExpanded = 0;
    // The engine's answer is found once, outside the timing, and compared after the loop with the
    // last path.
    const int engineCount = bench.Search(enginePath, kMaxBenchPath, engineExpanded);
    for (auto _ : state)
    {
        count = search.Search(bench.startRef, bench.endRef, bench.start, bench.end, bench.filter, path, kMaxBenchPath,
                              expanded);
        benchmark::DoNotOptimize(path);
    }
    if (count != engineCount || !std::equal(path, path + count, enginePath) || expanded != engineExpanded)
        state.SkipWithError("not the engine's path");
    state.counters["polygons"] = double(count);
    state.counters["expanded"] = double(expanded);
}
BENCHMARK(LeanAStarPathSearch)->Arg(0)->Arg(1);

// Times the crowd's main-thread steps (move requests with topology, and the grid): the update's profile.
class ProfileContext : public dtContext
{
public:
    bool TimersEnabled() const override { return true; }
    void StartTimer(int label) override { m_Start[label & 7] = std::chrono::steady_clock::now(); }
    void StopTimer(int label) override
    {
        // Times add up because a label can run more than once in an update, as 6 does in
        // UpdateCrowd. The mask by 7 makes labels that are 8 apart share a slot.
        m_Total[label & 7] += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start[label & 7]).count();
    }
    double Total(int label) const { return m_Total[label & 7]; }

private:
    std::chrono::steady_clock::time_point m_Start[8];
    double m_Total[8] = {};
};

// A crowd on the 64 x 64 grid just given its destinations: agents in rows of 25 from the low corner,
// each sent to the mirror point across the grid.
class BenchCrowd
{
public:
    BenchCrowd(dtNavMesh* mesh, int agents)
    {
        // A crowd of 800 outgrows this capacity, so AddAgent enlarges it while the crowd is being
        // set up, outside the timed updates.
        InitCrowd(m_Crowd, 512, 200);
        SetCrowdNavMesh(m_Crowd, mesh, 0.5f);
        CrowdAgentParams params{};
        params.radius = 0.4f;
        params.height = 2.0f;
        params.maxAcceleration = 8.0f;
        params.maxSpeed = 3.5f;
        params.priority = 49;
        params.updateFlags = kCrowdObstacleAvoidance | kCrowdAutoTraverseOffMesh | kCrowdAutoBraking;
        params.walkableMask = 0xFFFFFFFF;
        // Rounds up to whole rows. 500 agents make 20 rows at the full step of 3, and 800 make 32
        // rows at 60 / 32 = 1.875, so that the rows still fit on the grid.
        const int rows = (agents + 24) / 25;
        const float rowStep = std::min(3.0f, 60.0f / float(rows));
        for (int i = 0; i < agents; ++i)
        {
            int index;
            AddAgent(m_Crowd, index, Vector3f(1.0f + float(i % 25) * 2.5f, 0, 1.0f + float(i / 25) * rowStep), params);
            dtPolyRef ref;
            Vector3f point;
            // With a row step of 3, agent 26 stands at (3.5, 4) and is sent to (60.5, 60).
            const Vector3f target(63.0f - float(i % 25) * 2.5f, 0, 63.0f - float(i / 25) * rowStep);
            m_Crowd.query->findNearestPoly(target, m_Crowd.searchExtents, GetAgentFilter(m_Crowd, index), &ref, &point);
            RequestMoveTarget(m_Crowd, index, ref, point);
        }
        m_Agents = agents;
    }
    ~BenchCrowd() { DestroyCrowd(m_Crowd); }
    void Update(dtContext& context, JobScheduler* scheduler) { UpdateCrowd(m_Crowd, 1.0f / 30.0f, context, scheduler); }
    int Moving()
    {
        int moving = 0;
        // Agents are addressed by 0 to m_Agents - 1, which works because a fresh crowd hands out
        // its slots in order and none is removed.
        for (int i = 0; i < m_Agents; ++i)
            moving += SqrMagnitude(GetAgent(m_Crowd, i).vel) > 0.0f;
        return moving;
    }

private:
    Crowd m_Crowd;
    int m_Agents = 0;
};

// Every timed window is the same work: a fresh crowd's first half second (15 updates at 30 a second)
// after its agents were given their destinations.
constexpr int kCrowdWindow = 15;

void RunCrowdWindows(benchmark::State& state, int agents, int workers)
{
    EnsureEngineMemoryInitialized();
    const std::vector<uint8_t> set = BuildNavTileSet(FlatTestGrid(8, 8));
    dtNavMesh* mesh = CreateNavMesh();
    LoadTileSet(mesh, set.data(), set.size());
    JobScheduler scheduler(workers, 4);
    ProfileContext profile;
    int moving = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            // The inner block makes the crowd's destructor run while the clock is stopped; its
            // building is left out of the time in the same way.
            BenchCrowd crowd(mesh, agents);
            state.ResumeTiming();
            for (int i = 0; i < kCrowdWindow; ++i)
                crowd.Update(profile, &scheduler);
            state.PauseTiming();
            moving = crowd.Moving();
        }
        state.ResumeTiming();
    }
    const double updates = double(state.iterations()) * kCrowdWindow;
    // A rate turned upside down is time per unit: 1500 updates in 3 seconds show as 2 milliseconds
    // each.
    state.counters["per_update"] = benchmark::Counter(updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_agent"] =
        benchmark::Counter(double(agents) * updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Labels 6 and 4 are the ones UpdateCrowd starts around its request work and its grid. The
    // totals are in seconds, so 1e6 gives microseconds per update.
    state.counters["requests_us"] = profile.Total(6) * 1e6 / updates;
    state.counters["grid_us"] = profile.Total(4) * 1e6 / updates;
    state.counters["moving"] = double(moving) / double(agents);
    state.counters["workers"] = scheduler.GetWorkerCount();
    DestroyNavMesh(mesh);
}

// The argument is the worker count: the same windows on none, one and two.
void CrowdUpdate500Agents(benchmark::State& state) { RunCrowdWindows(state, 500, int(state.range(0))); }
BENCHMARK(CrowdUpdate500Agents)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The argument is the agent count, on no worker.
void CrowdUpdateAgents(benchmark::State& state) { RunCrowdWindows(state, int(state.range(0)), 0); }
BENCHMARK(CrowdUpdateAgents)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);
// One 16 x 16 cell tile cut by a box that moves each time (the baked tile restored first), against writing
// the same tile with the box's cells blocked from scratch.
constexpr int kCarveCells = 16;

Matrix4x4f CarveBenchBox(int step)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(4.5f + float(step % 8), 0.5f, 8.5f));
    // The box centre runs through x 4.5 to 11.5 in eight steps and then starts over.
    return m;
}

void RecarveMovedObstacle(benchmark::State& state)
{
    EnsureEngineMemoryInitialized();
    NavGridDesc desc;
    desc.cellsPerTile = kCarveCells;
    const std::vector<uint8_t> set = BuildNavTileSet(desc);
    dtNavMesh* mesh = CreateNavMesh();
    LoadTileSet(mesh, set.data(), set.size());
    // Half the box's size on each axis, so the box is 2 by 1 by 2.
    const Vector3f half(1.0f, 0.5f, 1.0f);
    int step = 0;
    for (auto _ : state)
    {
        RestoreTileFromSet(mesh, set.data(), set.size(), 0);
        const Matrix4x4f box = CarveBenchBox(step++);
        benchmark::DoNotOptimize(CarveTile(mesh, TileAtCell(mesh, 0, 0, 0), 1, &box, &half));
    }
    DestroyNavMesh(mesh);
}
BENCHMARK(RecarveMovedObstacle)->Unit(benchmark::kMicrosecond);

void BuildTileWithTheObstacle(benchmark::State& state)
{
    EnsureEngineMemoryInitialized();
    NavGridDesc desc;
    desc.cellsPerTile = kCarveCells;
    int step = 0;
    for (auto _ : state)
    {
        // The box grown by the agent radius covers three by three cells.
        const int x0 = 3 + step++ % 8;
        // The cells are all opened again first, since desc still holds the block of the previous
        // pass.
        desc.cells.assign(size_t(kCarveCells * kCarveCells), 1);
        // Rows 7 to 9 surround the carved box's centre at z 8.5. At step 0, columns 3 to 5
        // surround its centre at x 4.5, and both move one cell a step.
        for (int z = 7; z < 10; ++z)
            for (int x = x0; x < x0 + 3; ++x)
                desc.cells[size_t(z * kCarveCells + x)] = 0;
        benchmark::DoNotOptimize(BuildNavTile(desc, 0, 0));
    }
}
BENCHMARK(BuildTileWithTheObstacle)->Unit(benchmark::kMicrosecond);
} // namespace
