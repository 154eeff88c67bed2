#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/NavMesh/Tests/NavMeshTestSupport.h"

namespace
{
// 32 x 32 cells: scattered blocked cells, a band of dear ground (area 1) and one of less dear ground
// (area 2), and steps in height the agents can climb.
NavGridDesc MixedTestGrid()
{
    NavGridDesc desc = FlatTestGrid(4, 8);
    const int n = desc.Columns();
    desc.cells.assign(size_t(n) * size_t(n), 1);
    desc.heights.assign(desc.cells.size(), 0.0f);
    uint32_t seed = 12345;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            const size_t i = size_t(z) * size_t(n) + size_t(x);
            seed = seed * 1664525u + 1013904223u;
            if ((seed >> 24) < 40)
                desc.cells[i] = 0;
            else if (x >= 10 && x < 14)
                desc.cells[i] = 2;
            else if (z >= 20 && z < 23)
                desc.cells[i] = 3;
            desc.heights[i] = 0.2f * float((x / 5 + z / 7) % 3);
        }
    return desc;
}

// 32 x 32 cells, a third of them blocked at random: many dead ends.
NavGridDesc ScatterTestGrid()
{
    NavGridDesc desc = FlatTestGrid(4, 8);
    const int n = desc.Columns();
    desc.cells.assign(size_t(n) * size_t(n), 1);
    uint32_t seed = 777;
    for (auto& cell : desc.cells)
    {
        seed = seed * 1664525u + 1013904223u;
        if ((seed >> 24) < 85)
            cell = 0;
    }
    return desc;
}

struct NamedGrid
{
    const char* name;
    NavGridDesc desc;
};

std::vector<NamedGrid> RecordedGrids()
{
    return {{"flat", FlatTestGrid()},       {"island", IslandTestGrid()},       {"hall", HallTestGrid()},
            {"strip", StripTestGrid(16)},   {"open64", OpenBenchGrid()},        {"walls64", ThreeWallsBenchGrid()},
            {"mixed", MixedTestGrid()},     {"scatter", ScatterTestGrid()}};
}

dtQueryFilter RecordedFilter()
{
    dtQueryFilter filter = DefaultTestFilter();
    filter.areaCost[1] = 4.0f;
    filter.areaCost[2] = 1.5f;
    return filter;
}

struct SearchResult
{
    dtStatus status = 0;
    std::vector<dtPolyRef> path;
};

SearchResult Search(dtNavMeshQuery& query, const dtQueryFilter& filter, const Vector3f& a, const Vector3f& b)
{
    SearchResult result;
    dtPolyRef start = 0, end = 0;
    Vector3f p;
    query.findNearestPoly(a, Vector3f(0.5f, 1.0f, 0.5f), filter, &start, &p);
    query.findNearestPoly(b, Vector3f(0.5f, 1.0f, 0.5f), filter, &end, &p);
    result.path.assign(512, 0);
    dtStatus status = query.BeginPathSearch(start, end, a, b, filter);
    while (NavInProgress(status))
        status = query.StepPathSearch(64, nullptr);
    int count = 0;
    result.status = query.EndPathSearch(result.path.data(), &count, 512);
    result.path.resize(size_t(count));
    return result;
}

// The cost of walking a path as the search prices it: each polygon entered at its portal point nearest
// the previous point (kept off the portal's ends), each stretch at the area cost of the polygon it crosses;
// the last stretch to b only when the path reaches b's polygon.
float WalkedCost(const dtNavMeshQuery& query, const dtQueryFilter& filter, const std::vector<dtPolyRef>& path,
                 const Vector3f& a, const Vector3f* b)
{
    Vector3f pos = a;
    float cost = 0.0f;
    for (size_t i = 1; i < path.size(); ++i)
    {
        Vector3f left, right;
        uint8_t ta, tb;
        if (NavFailed(query.PortalPoints(path[i - 1], path[i], left, right, ta, tb)))
            return -1.0f;
        const Vector3f e = right - left;
        Vector3f next = left;
        if (SqrMagnitude(e) > 0.0001f)
            next = left + e * std::clamp(Dot(pos - left, e) / SqrMagnitude(e), 0.05f, 0.95f);
        cost += Magnitude(next - pos) * AreaCostOf(query.mesh, filter, path[i - 1]);
        pos = next;
    }
    return b ? cost + Magnitude(*b - pos) * AreaCostOf(query.mesh, filter, path.back()) : cost;
}

} // namespace

// recorded-paths.txt holds the paths the search found over these grids when it still priced every
// neighbour by the distance from the end to the nearest point of the neighbour's polygon (detail height
// included): a line a query, "grid ax az bx bz status count refs...", the queries running between the
// walkable corner cells of each grid and between 40 walkable cells drawn at random. The search now prices a node by the
// distance from its own point, so where several paths cost nearly the same it may pick another of them;
// the status, the ends and the cost must stay.
TEST(NavPathSearch, TheRecordedPathsAreFoundAgain)
{
    std::ifstream file(std::string(ZANTH_TEST_DATA_DIR) + "/recorded-paths.txt");
    ASSERT_TRUE(file);
    const dtQueryFilter filter = RecordedFilter();
    const std::vector<NamedGrid> grids = RecordedGrids();
    const NamedGrid* grid = nullptr;
    NavMeshPtr mesh;
    NavQueryPtr query;
    int lines = 0, same = 0;
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream in(line);
        std::string name;
        Vector3f a, b;
        dtStatus status = 0;
        size_t count = 0;
        in >> name >> a.x >> a.z >> b.x >> b.z >> std::hex >> status >> std::dec >> count;
        std::vector<dtPolyRef> recorded(count);
        for (dtPolyRef& ref : recorded)
            in >> ref;
        ASSERT_TRUE(in) << line;
        if (!grid || name != grid->name)
        {
            grid = nullptr;
            for (const NamedGrid& g : grids)
                if (name == g.name)
                    grid = &g;
            ASSERT_NE(grid, nullptr) << name;
            query.reset();
            mesh = LoadTestNavMesh(BuildNavTileSet(grid->desc));
            query.reset(CreateNavMeshQuery(mesh.get(), 65535));
        }
        a.y = grid->desc.HeightAt(int(a.x), int(a.z));
        b.y = grid->desc.HeightAt(int(b.x), int(b.z));
        ++lines;
        const SearchResult found = Search(*query, filter, a, b);
        ASSERT_EQ(found.status, status) << line;
        if (found.path == recorded)
        {
            ++same;
            continue;
        }
        ASSERT_FALSE(found.path.empty()) << line;
        EXPECT_EQ(found.path.front(), recorded.front()) << line;
        EXPECT_EQ(found.path.back(), recorded.back()) << line;
        const Vector3f* to = status & kNavPartialResult ? nullptr : &b;
        const float before = WalkedCost(*query, filter, recorded, a, to);
        const float after = WalkedCost(*query, filter, found.path, a, to);
        ASSERT_GE(after, 0.0f) << line;
        // A corner or two of a cell passed on the other side cost about a tenth of a unit each.
        EXPECT_LE(after, before * 1.001f + 0.2f) << line;
    }
    EXPECT_EQ(lines, 378);
    // Most paths are the very same polygons.
    EXPECT_GE(same, lines * 2 / 3);
}
