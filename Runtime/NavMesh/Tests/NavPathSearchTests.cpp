#include <algorithm>
#include <fstream>
#include <map>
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

// 32 x 32 cells: a maze of 16 x 16 rooms (the cells of even x and z), each joined to the next by the
// cell between them as a depth-first walk carved it; one way between any two rooms, many dead ends.
NavGridDesc MazeTestGrid()
{
    NavGridDesc desc = FlatTestGrid(4, 8);
    const int n = desc.Columns(), rooms = n / 2;
    desc.cells.assign(size_t(n) * size_t(n), 0);
    std::vector<int> stack{0};
    std::vector<bool> seen(size_t(rooms) * size_t(rooms), false);
    seen[0] = true;
    desc.cells[0] = 1;
    uint32_t seed = 4242;
    while (!stack.empty())
    {
        const int room = stack.back(), rx = room % rooms, rz = room / rooms;
        int options[4], count = 0;
        const int dx[4] = {1, -1, 0, 0}, dz[4] = {0, 0, 1, -1};
        for (int d = 0; d < 4; ++d)
        {
            const int x = rx + dx[d], z = rz + dz[d];
            if (x >= 0 && x < rooms && z >= 0 && z < rooms && !seen[size_t(z * rooms + x)])
                options[count++] = d;
        }
        if (count == 0)
        {
            stack.pop_back();
            continue;
        }
        seed = seed * 1664525u + 1013904223u;
        const int d = options[(seed >> 16) % uint32_t(count)];
        const int x = rx + dx[d], z = rz + dz[d];
        seen[size_t(z * rooms + x)] = true;
        desc.cells[size_t(2 * z) * size_t(n) + size_t(2 * x)] = 1;
        desc.cells[size_t(2 * rz + dz[d]) * size_t(n) + size_t(2 * rx + dx[d])] = 1;
        stack.push_back(z * rooms + x);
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
            {"mixed", MixedTestGrid()},     {"scatter", ScatterTestGrid()},
            {"maze", MazeTestGrid()}};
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

// The length of the walk along a path: its straight path's corners from a to b (to the last corner when
// the path misses b); -1 when there is none.
float WalkedLength(const dtNavMeshQuery& query, const std::vector<dtPolyRef>& path, const Vector3f& a, const Vector3f& b)
{
    std::vector<Vector3f> corners(512);
    std::vector<uint8_t> flags(512);
    std::vector<dtPolyRef> refs(512);
    int count = 0;
    if (NavFailed(query.StraightPath(a, b, path.data(), int(path.size()), corners.data(), flags.data(), refs.data(),
                                     &count, 512)) || count == 0)
        return -1.0f;
    float length = 0.0f;
    for (int i = 1; i < count; ++i)
        length += Magnitude(corners[size_t(i)] - corners[size_t(i - 1)]);
    return length;
}

} // namespace

// recorded-paths.txt holds the paths the search found over these grids when it still priced every
// neighbour by the distance from the end to the nearest point of the neighbour's polygon (detail height
// included), and over the maze with the nodes placed nearest the node they came from: a line a query,
// "grid ax az bx bz status count refs...", the queries running between the walkable corner cells of each
// grid and between walkable cells drawn at random. Where several paths cost nearly the same the search
// may now pick another of them; the status and the ends must stay, and the walk along the path must not
// grow.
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
    std::map<std::string, float> walkedBefore, walkedAfter;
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
        const float before = WalkedLength(*query, recorded, a, b), after = WalkedLength(*query, found.path, a, b);
        ASSERT_GE(after, 0.0f) << line;
        // The scattered grid's queries may walk a little further on one way and less on another, the mixed
        // grid's further round its dear ground; on balance neither further.
        if (name == "scatter")
        {
            EXPECT_LE(after, before * 1.05f + 0.5f) << line;
        }
        else if (name != "mixed")
        {
            EXPECT_LE(after, before * 1.001f + 0.1f) << line;
        }
        walkedBefore[name] += before;
        walkedAfter[name] += after;
    }
    for (const auto& [name, before] : walkedBefore)
        EXPECT_LE(walkedAfter[name], before * 1.001f) << name;
    EXPECT_EQ(lines, 420);
    // Half the paths or more are the very same polygons.
    EXPECT_GE(same, lines / 2);
}

// On open ground the nodes expanded grow with the path, not with the square between its ends.
TEST(NavPathSearch, OpenGroundExpandsAboutThePathsPolygons)
{
    struct Case
    {
        int tiles, to, polygons;
    };
    for (const Case c : {Case{16, 25, 51}, Case{16, 50, 101}, Case{32, 102, 205}})
    {
        NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(FlatTestGrid(c.tiles, 4)));
        NavQueryPtr query(CreateNavMeshQuery(mesh.get(), 65535));
        const dtQueryFilter filter = DefaultTestFilter();
        const Vector3f a(0.5f, 0, 0.5f), b(float(c.to) + 0.5f, 0, float(c.to) + 0.5f);
        dtStatus status = query->BeginPathSearch(NearestTestPoly(*query, a), NearestTestPoly(*query, b), a, b, filter);
        int expanded = 0;
        while (NavInProgress(status))
        {
            int done = 0;
            status = query->StepPathSearch(64, &done);
            expanded += done;
        }
        std::vector<dtPolyRef> path(512);
        int count = 0;
        ASSERT_EQ(query->EndPathSearch(path.data(), &count, 512), kNavSuccess) << c.to;
        EXPECT_EQ(count, c.polygons);
        EXPECT_LE(expanded, c.polygons * 2) << c.to;
    }
}
