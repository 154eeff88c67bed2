#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <queue>
#include <unordered_map>
#include <vector>

#include "Foundation/Testing/BenchmarkRun.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Runtime/NavMesh/Crowd.h"
#include "Runtime/NavMesh/NavMeshCarving.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"

namespace
{
// 16 x 16 tiles of 4 x 4 cells, searched with a pool large enough for the open grid's ties.
struct BenchMesh
{
    BenchMesh()
    {
        EnsureEngineMemoryInitialized();
        NavGridDesc desc;
        desc.tilesX = desc.tilesZ = 16;
        desc.cellsPerTile = 4;
        set = BuildNavTileSet(desc);
        mesh = CreateNavMesh();
        LoadTileSet(mesh, set.data(), set.size());
        query = CreateNavMeshQuery(mesh, 65535);
        ResetQueryFilter(filter);
    }
    ~BenchMesh()
    {
        DestroyNavMeshQuery(query);
        DestroyNavMesh(mesh);
    }
    dtPolyRef Nearest(const Vector3f& p) const
    {
        dtPolyRef ref = 0;
        Vector3f point;
        query->findNearestPoly(p, Vector3f(0.5f, 1, 0.5f), filter, &ref, &point);
        return ref;
    }
    std::vector<uint8_t> set;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
};

// A path of 101 polygons: from cell (0, 0) to cell (50, 50).
const Vector3f kPathStart(0.5f, 0, 0.5f), kPathEnd(50.5f, 0, 50.5f);

void NavMeshPathSearch(benchmark::State& state)
{
    BenchMesh bench;
    const dtPolyRef start = bench.Nearest(kPathStart), end = bench.Nearest(kPathEnd);
    dtPolyRef path[256];
    int count = 0;
    for (auto _ : state)
    {
        dtStatus status = bench.query->BeginPathSearch(start, end, kPathStart, kPathEnd, bench.filter);
        while (NavInProgress(status))
            status = bench.query->StepPathSearch(1 << 20, nullptr);
        status = bench.query->EndPathSearch(path, &count, 256);
        if (status != kNavSuccess)
        {
            state.SkipWithError("the search did not reach its end");
            break;
        }
        benchmark::DoNotOptimize(path);
    }
    state.counters["polygons"] = double(count);
}
BENCHMARK(NavMeshPathSearch);

// The same search as a plain A* over the same polygon graph with standard containers: the same entry
// points on the portals, the same costs and the same heuristic.
void PlainAStarPathSearch(benchmark::State& state)
{
    BenchMesh bench;
    const dtNavMeshQuery& q = *bench.query;
    const dtPolyRef start = bench.Nearest(kPathStart), end = bench.Nearest(kPathEnd);
    struct Node
    {
        Vector3f pos;
        float cost;
        dtPolyRef parent;
        bool closed;
    };
    size_t count = 0;
    for (auto _ : state)
    {
        std::unordered_map<dtPolyRef, Node> nodes;
        using Entry = std::pair<float, dtPolyRef>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        auto heuristic = [&](dtPolyRef ref) {
            Vector3f closest;
            q.ClosestPointOnPolygon(ref, kPathEnd, &closest);
            return Magnitude(kPathEnd - closest) * 0.999f;
        };
        nodes[start] = {kPathStart, 0.0f, 0, false};
        open.push({heuristic(start), start});
        while (!open.empty())
        {
            const dtPolyRef ref = open.top().second;
            open.pop();
            Node& node = nodes[ref];
            if (node.closed)
                continue;
            node.closed = true;
            if (ref == end)
                break;
            const dtMeshTile* tile;
            const NavPoly* poly;
            TileAndPolygonOfRef(bench.mesh, ref, &tile, &poly);
            const Node current = node;
            for (uint32_t l = poly->firstLink; l != kNavNullLink; l = tile->links[l].next)
            {
                const dtPolyRef next = tile->links[l].ref;
                if (next == current.parent)
                    continue;
                Vector3f left, right;
                uint8_t ta, tb;
                if (NavFailed(q.PortalPoints(ref, next, left, right, ta, tb)))
                    continue;
                const Vector3f e = right - left;
                float t = Dot(current.pos - left, e) / SqrMagnitude(e);
                t = t < 0.05f ? 0.05f : (t > 0.95f ? 0.95f : t);
                const Vector3f pos = left + e * t;
                float cost = current.cost + Magnitude(pos - current.pos) * AreaCostOf(bench.mesh, bench.filter, ref);
                const float h = next == end ? 0.0f : heuristic(next);
                if (next == end)
                    cost += Magnitude(kPathEnd - pos);
                auto found = nodes.find(next);
                if (found != nodes.end() && found->second.cost <= cost)
                    continue;
                nodes[next] = {pos, cost, ref, false};
                open.push({cost + h, next});
            }
        }
        std::vector<dtPolyRef> path;
        for (dtPolyRef ref = end; ref; ref = nodes[ref].parent)
            path.push_back(ref);
        count = path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["polygons"] = double(count);
}
BENCHMARK(PlainAStarPathSearch);

// Times the crowd's main-thread steps (move requests with topology, and the grid): the update's profile.
class ProfileContext : public dtContext
{
public:
    bool TimersEnabled() const override { return true; }
    void StartTimer(int label) override { m_Start[label & 7] = std::chrono::steady_clock::now(); }
    void StopTimer(int label) override
    {
        m_Total[label & 7] += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start[label & 7]).count();
    }
    double Total(int label) const { return m_Total[label & 7]; }

private:
    std::chrono::steady_clock::time_point m_Start[8];
    double m_Total[8] = {};
};

void CrowdUpdate500Agents(benchmark::State& state)
{
    EnsureEngineMemoryInitialized();
    NavGridDesc desc;
    desc.tilesX = desc.tilesZ = 8;
    desc.cellsPerTile = 8; // 64 x 64 cells
    const std::vector<uint8_t> set = BuildNavTileSet(desc);
    dtNavMesh* mesh = CreateNavMesh();
    LoadTileSet(mesh, set.data(), set.size());
    Crowd crowd;
    InitCrowd(crowd, 512, 200);
    SetCrowdNavMesh(crowd, mesh, 0.5f);
    const int agents = 500;
    CrowdAgentParams params{};
    params.radius = 0.4f;
    params.height = 2.0f;
    params.maxAcceleration = 8.0f;
    params.maxSpeed = 3.5f;
    params.priority = 49;
    params.updateFlags = kCrowdObstacleAvoidance | kCrowdAutoTraverseOffMesh | kCrowdAutoBraking;
    params.walkableMask = 0xFFFFFFFF;
    for (int i = 0; i < agents; ++i)
    {
        int index;
        AddAgent(crowd, index, Vector3f(1.0f + float(i % 25) * 2.5f, 0, 1.0f + float(i / 25) * 3.0f), params);
        dtPolyRef ref;
        Vector3f point;
        const Vector3f target(63.0f - float(i % 25) * 2.5f, 0, 63.0f - float(i / 25) * 3.0f);
        crowd.query->findNearestPoly(target, crowd.searchExtents, GetAgentFilter(crowd, index), &ref, &point);
        RequestMoveTarget(crowd, index, ref, point);
    }
    // The argument is the worker count: the same crowd on none, one and two.
    JobScheduler scheduler(int(state.range(0)), 4);
    for (int i = 0; i < BenchmarkAmount(60, 3); ++i)
        UpdateCrowd(crowd, 1.0f / 30.0f, NullNavContext(), &scheduler);
    ProfileContext profile;
    for (auto _ : state)
        UpdateCrowd(crowd, 1.0f / 30.0f, profile, &scheduler);
    const double updates = double(state.iterations());
    state.counters["per_agent"] =
        benchmark::Counter(double(agents) * updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["requests_us"] = profile.Total(6) * 1e6 / updates;
    state.counters["grid_us"] = profile.Total(4) * 1e6 / updates;
    state.counters["workers"] = scheduler.GetWorkerCount();
    DestroyCrowd(crowd);
    DestroyNavMesh(mesh);
}
BENCHMARK(CrowdUpdate500Agents)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
// One 16 x 16 cell tile cut by a box that moves each time (the baked tile restored first), against writing
// the same tile with the box's cells blocked from scratch.
constexpr int kCarveCells = 16;

Matrix4x4f CarveBenchBox(int step)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(4.5f + float(step % 8), 0.5f, 8.5f));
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
        desc.cells.assign(size_t(kCarveCells * kCarveCells), 1);
        for (int z = 7; z < 10; ++z)
            for (int x = x0; x < x0 + 3; ++x)
                desc.cells[size_t(z * kCarveCells + x)] = 0;
        benchmark::DoNotOptimize(BuildNavTile(desc, 0, 0));
    }
}
BENCHMARK(BuildTileWithTheObstacle)->Unit(benchmark::kMicrosecond);
} // namespace
