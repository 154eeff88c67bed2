#include <algorithm>
#include <cmath>
#include <utility>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/NavMesh/NavMeshCarveScheduler.h"
#include "Runtime/NavMesh/NavMeshCarving.h"
#include "Runtime/NavMesh/Tests/NavMeshTestSupport.h"

namespace
{
constexpr float kQuarterTurn = 1.5707964f;

Matrix4x4f BoxMatrix(const Vector3f& at, const Vector3f& euler = Vector3f(0, 0, 0), const Vector3f& scale = Vector3f(1, 1, 1))
{
    Matrix4x4f m;
    m.SetTRS(at, EulerToQuaternion(euler), scale);
    return m;
}

bool InsideHull(const CarveHull& hull, const Vector3f& p)
{
    for (int i = 0; i < hull.count; ++i)
        if (Dot(hull.planes[i].n, p) + hull.planes[i].w > 0.0f)
            return false;
    return true;
}

// Area of a ground polygon in the xz plane.
float PolygonArea(const dtMeshTile& tile, const NavPoly& poly)
{
    float twice = 0.0f;
    for (int j = 0; j < poly.vertCount; ++j)
    {
        const Vector3f& a = tile.verts[poly.verts[j]];
        const Vector3f& b = tile.verts[poly.verts[(j + 1) % poly.vertCount]];
        twice += a.x * b.z - b.x * a.z;
    }
    return std::fabs(twice) * 0.5f;
}

struct GroundSummary
{
    float area = 0.0f;
    float smallest = 1e9f;
    int polygons = 0;
};

GroundSummary SummariseGround(const dtMeshTile& tile)
{
    GroundSummary s;
    for (int i = 0; i < tile.header->polyCount; ++i)
        if (tile.polys[i].Type() == kNavPolyGround)
        {
            const float a = PolygonArea(tile, tile.polys[i]);
            s.area += a;
            s.smallest = std::min(s.smallest, a);
            ++s.polygons;
        }
    return s;
}

bool CarveCell(dtNavMesh* mesh, int x, int z, const std::vector<Matrix4x4f>& boxes, const std::vector<Vector3f>& halves)
{
    return CarveTile(mesh, TileAtCell(mesh, x, z, 0), int(boxes.size()), boxes.data(), halves.data());
}
} // namespace

TEST(NavCarveHull, PlanesOfAlignedRotatedAndFlattenedBoxes)
{
    const Vector3f half(1, 1, 1);
    CarveHull hull;
    // Axis aligned: the six faces, grown by the radius sideways and by the height downwards only.
    ASSERT_TRUE(BuildCarveHull(BoxMatrix(Vector3f(5, 0, 5)), half, Vector3f(5, 0, 5), 0.5f, 2.0f, hull));
    EXPECT_EQ(hull.count, 6);
    EXPECT_TRUE(InsideHull(hull, Vector3f(1.4f, 0, 0)));
    EXPECT_FALSE(InsideHull(hull, Vector3f(1.6f, 0, 0)));
    EXPECT_TRUE(InsideHull(hull, Vector3f(0, -2.9f, 1.4f)));
    EXPECT_FALSE(InsideHull(hull, Vector3f(0, 1.1f, 0)));

    // A turn about y bevels x and z; a further tilt bevels y too.
    ASSERT_TRUE(BuildCarveHull(BoxMatrix(Vector3f(0, 0, 0), Vector3f(0, kQuarterTurn / 2, 0)), half, Vector3f(0, 0, 0), 0.0f,
                               0.0f, hull));
    EXPECT_EQ(hull.count, 10);
    EXPECT_TRUE(InsideHull(hull, Vector3f(1.35f, 0, 0)));
    EXPECT_FALSE(InsideHull(hull, Vector3f(1.0f, 0, 1.0f)));
    ASSERT_TRUE(BuildCarveHull(BoxMatrix(Vector3f(0, 0, 0), Vector3f(0.5f, kQuarterTurn / 2, 0)), half, Vector3f(0, 0, 0),
                               0.0f, 0.0f, hull));
    EXPECT_EQ(hull.count, 12);

    // Scaled to nothing along one axis: no hull.
    EXPECT_FALSE(BuildCarveHull(BoxMatrix(Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 1)), half, Vector3f(0, 0, 0),
                                0.5f, 2.0f, hull));
}

// One 6 x 6 tile of unit cells; the ground left after carving must be the tile minus the grown boxes, with
// no sliver pieces and no bounding-volume tree.
TEST(NavCarving, TheGroundLeftIsTheTileMinusTheGrownBoxes)
{
    const Vector3f unit(0.5f, 0.5f, 0.5f);
    struct Case
    {
        const char* name;
        float radius;
        std::vector<Matrix4x4f> boxes;
        std::vector<Vector3f> halves;
        float area;
    };
    const Case cases[] = {
        // grown to [2, 4] x [2, 4]: four whole cells go, the ring around is cut only along its edges
        {"aligned", 0.5f, {BoxMatrix(Vector3f(3, 0.5f, 3))}, {unit}, 32.0f},
        // [1.5, 3.5] and [2.5, 4.5] by [2, 4]: the pieces of the first cut are cut again by the second
        {"overlapping", 0.5f, {BoxMatrix(Vector3f(2.5f, 0.5f, 3)), BoxMatrix(Vector3f(3.5f, 0.5f, 3))}, {unit, unit}, 30.0f},
        // a unit square turned by 45 degrees
        {"turned", 0.0f, {BoxMatrix(Vector3f(3, 0.5f, 3), Vector3f(0, kQuarterTurn / 2, 0))}, {unit}, 35.0f},
        // [1, 2] x [1, 2]: cell (0, 0) is touched only at its corner
        {"corner", 0.0f, {BoxMatrix(Vector3f(1.5f, 0.5f, 1.5f))}, {unit}, 35.0f},
        // a face a hair (under a weld step) past the cell edge at x = 2 counts as on it: no sliver is left
        {"within a weld step", 0.0f, {BoxMatrix(Vector3f(3.0001f, 0.5f, 3))}, {Vector3f(0.9999f, 0.5f, 1.0f)}, 32.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NavGridDesc desc = FlatTestGrid(1, 6);
        desc.walkableRadius = c.radius;
        NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(desc));
        ASSERT_TRUE(CarveCell(mesh.get(), 0, 0, c.boxes, c.halves));
        const dtMeshTile* tile = TileAtCell(mesh.get(), 0, 0, 0);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->header->bvNodeCount, 0);
        const GroundSummary ground = SummariseGround(*tile);
        EXPECT_NEAR(ground.area, c.area, 1e-3f);
        EXPECT_GT(ground.smallest, 0.01f);
    }
}

TEST(NavCarving, PathsRouteAroundTheHoleAndAFlattenedBoxCarvesNothing)
{
    NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(FlatTestGrid(1, 6)));
    NavQueryPtr query(CreateNavMeshQuery(mesh.get(), 2048));
    const Vector3f half(0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(CarveCell(mesh.get(), 0, 0, {BoxMatrix(Vector3f(3, 0.5f, 3), Vector3f(0, 0, 0), Vector3f(1, 1, 0))}, {half}));
    EXPECT_GT(TileAtCell(mesh.get(), 0, 0, 0)->header->bvNodeCount, 0);
    ASSERT_TRUE(CarveCell(mesh.get(), 0, 0, {BoxMatrix(Vector3f(3, 0.5f, 3))}, {half}));

    dtPolyRef ref = 0;
    Vector3f nearest;
    query->findNearestPoly(Vector3f(3, 0, 3), Vector3f(0.9f, 1, 0.9f), DefaultTestFilter(), &ref, &nearest);
    EXPECT_EQ(ref, 0u);

    const Vector3f a(0.5f, 0, 3), b(5.5f, 0, 3);
    std::vector<dtPolyRef> path;
    ASSERT_EQ(FindTestPath(*query, a, b, path), kNavSuccess);
    Vector3f points[16];
    uint8_t flags[16];
    dtPolyRef refs[16];
    int count = 0;
    ASSERT_FALSE(NavFailed(query->StraightPath(a, b, path.data(), int(path.size()), points, flags, refs, &count, 16)));
    ASSERT_GE(count, 4);
    float length = 0.0f;
    for (int i = 1; i < count; ++i)
    {
        length += Magnitude(points[i] - points[i - 1]);
        // No leg crosses the hole: its middle stays out of [2, 4] x [2, 4].
        const Vector3f mid = (points[i] + points[i - 1]) * 0.5f;
        EXPECT_FALSE(mid.x > 2.01f && mid.x < 3.99f && mid.z > 2.01f && mid.z < 3.99f) << mid.x << " " << mid.z;
    }
    EXPECT_GT(length, 5.0f);
}

// 3 x 3 tiles of 4 x 4 cells. The four tiles around the middle one are first notched three times at every
// cell of the border they share with it, so each border edge of the middle tile faces four pieces; a two-way
// connection baked in the tile to the right lands in the middle tile. Once the middle tile is carved, every
// border edge must keep its four links and the landing its link back, with room reserved for them.
TEST(NavCarving, ACarvedTileKeepsItsBorderLinksAndTheLandingsOfItsNeighbours)
{
    NavGridDesc desc = FlatTestGrid(3, 4);
    desc.walkableRadius = 0.0f;
    NavGridOffMeshLink link;
    link.start = Vector3f(10.5f, 0, 5.5f);
    link.end = Vector3f(6.5f, 0, 5.5f);
    link.bothWays = true;
    desc.offMeshLinks.push_back(link);
    NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(desc));

    struct Side
    {
        int tileX, tileZ;
        bool alongZ; // the shared border runs along z (a line of constant x)
        float line;
    };
    const Side sides[] = {{0, 1, true, 4.0f}, {2, 1, true, 8.0f}, {1, 0, false, 4.0f}, {1, 2, false, 8.0f}};
    for (const Side& side : sides)
    {
        std::vector<Matrix4x4f> notches;
        std::vector<Vector3f> halves;
        for (int c = 0; c < 12; ++c)
        {
            const float along = 4.25f + float(c / 3) + 0.25f * float(c % 3);
            notches.push_back(BoxMatrix(side.alongZ ? Vector3f(side.line, 0.5f, along) : Vector3f(along, 0.5f, side.line)));
            halves.push_back(side.alongZ ? Vector3f(0.2f, 0.5f, 0.05f) : Vector3f(0.05f, 0.5f, 0.2f));
        }
        ASSERT_TRUE(CarveCell(mesh.get(), side.tileX, side.tileZ, notches, halves));
    }
    // A box outside the tile touching its corner cell at one vertex: pieces but no new walls, so no slack.
    ASSERT_TRUE(CarveCell(mesh.get(), 1, 1, {BoxMatrix(Vector3f(3.5f, 0.5f, 3.5f))}, {Vector3f(0.5f, 0.5f, 0.5f)}));

    const dtMeshTile* tile = TileAtCell(mesh.get(), 1, 1, 0);
    int borderEdges = 0, landings = 0;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const NavPoly& poly = tile->polys[i];
        if (poly.Type() != kNavPolyGround)
            continue;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (!(poly.neis[j] & kNavExternalLink))
                continue;
            ++borderEdges;
            int across = 0;
            for (uint32_t l = poly.firstLink; l != kNavNullLink; l = tile->links[l].next)
                across += tile->links[l].edge == j ? 1 : 0;
            EXPECT_EQ(across, 4) << "polygon " << i << " edge " << j;
        }
        for (uint32_t l = poly.firstLink; l != kNavNullLink; l = tile->links[l].next)
            landings += BakedOffMeshIndexOf(mesh.get(), tile->links[l].ref) >= 0 ? 1 : 0;
    }
    EXPECT_EQ(borderEdges, 16);
    EXPECT_EQ(landings, 1);

    // Across the borders and over the connection, both ways.
    NavQueryPtr query(CreateNavMeshQuery(mesh.get(), 2048));
    std::vector<dtPolyRef> path;
    EXPECT_EQ(FindTestPath(*query, Vector3f(6.5f, 0, 5.5f), Vector3f(10.5f, 0, 5.5f), path), kNavSuccess);
    EXPECT_EQ(FindTestPath(*query, Vector3f(10.5f, 0, 5.5f), Vector3f(6.5f, 0, 5.5f), path), kNavSuccess);
    EXPECT_EQ(FindTestPath(*query, Vector3f(1.5f, 0, 6.5f), Vector3f(6.5f, 0, 10.5f), path), kNavSuccess);
}

// A one-cell tile leaves room for two polygons; a hole in its middle needs more, so the carved tile is
// refused and the baked one must be back in its place.
TEST(NavCarving, ARefusedCarvedTileLeavesTheBakedOneInPlace)
{
    NavGridDesc desc = FlatTestGrid(1, 1);
    desc.walkableRadius = 0.0f;
    NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(desc));
    ASSERT_EQ(mesh->polyBits, 1u);
    EXPECT_FALSE(CarveCell(mesh.get(), 0, 0, {BoxMatrix(Vector3f(0.5f, 0.5f, 0.5f))}, {Vector3f(0.2f, 0.5f, 0.2f)}));

    const dtMeshTile* tile = TileAtCell(mesh.get(), 0, 0, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->header->polyCount, 1);
    NavQueryPtr query(CreateNavMeshQuery(mesh.get(), 64));
    EXPECT_NE(NearestTestPoly(*query, Vector3f(0.5f, 0, 0.5f)), 0u);
}

// A 64 x 64 cell tile holds 4096 polygons; a thin box across it on the diagonal splits every cell it
// crosses, so the carve would make more than a tile may hold and the tile stays baked.
TEST(NavCarving, TooManyPolygonsLeavesTheTileBaked)
{
    NavGridDesc desc = FlatTestGrid(1, 64);
    desc.walkableRadius = 0.0f;
    NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(desc));
    LogCapture capture;
    EXPECT_FALSE(CarveCell(mesh.get(), 0, 0, {BoxMatrix(Vector3f(32, 0.5f, 32), Vector3f(0, kQuarterTurn / 2, 0))},
                           {Vector3f(40.0f, 0.5f, 0.05f)}));
    EXPECT_EQ(capture.CountContaining("NavMesh carving failed. Too many polygons created ("), 1u);
    EXPECT_GT(TileAtCell(mesh.get(), 0, 0, 0)->header->bvNodeCount, 0);
}

namespace
{
class TestCarveObstacle : public INavCarveObstacle
{
public:
    TestCarveObstacle(const Vector3f& at, const Vector3f& half) : m_Matrix(BoxMatrix(at)), m_Half(half) {}
    bool HasChanged() override { return std::exchange(m_Changed, false); }
    void FillCarveData(Matrix4x4f& matrix, Vector3f& halfExtents) override
    {
        matrix = m_Matrix;
        halfExtents = m_Half;
    }
    void SetCarveHandle(int h) override { handle = h; }
    void MoveTo(const Vector3f& at)
    {
        m_Matrix = BoxMatrix(at);
        m_Changed = true;
    }
    int handle = -1;

private:
    Matrix4x4f m_Matrix;
    Vector3f m_Half;
    bool m_Changed = true;
};

// Two tiles of 4 x 4 cells side by side, with the baked bytes they were loaded with.
struct CarveSchedulerFixture
{
    CarveSchedulerFixture()
    {
        NavGridDesc desc = FlatTestGrid(1, 4);
        desc.tilesX = 2;
        set = BuildNavTileSet(desc);
        mesh = LoadTestNavMesh(set);
        for (int i = 0; i < 2; ++i)
            baked[i] = TileBytes(i);
    }
    // The tile's bytes without the links, which follow whatever tiles were linked since.
    std::vector<uint8_t> TileBytes(int index) const
    {
        const dtMeshTile* tile = TileAtIndex(mesh.get(), index);
        if (!tile->header)
            return {};
        std::vector<uint8_t> bytes(tile->data, tile->data + tile->dataSize);
        const size_t links = size_t(reinterpret_cast<const uint8_t*>(tile->links) - tile->data);
        std::fill(bytes.begin() + std::ptrdiff_t(links),
                  bytes.begin() + std::ptrdiff_t(links + size_t(tile->header->maxLinkCount) * sizeof(NavLink)), uint8_t(0));
        for (int i = 0; i < tile->header->polyCount; ++i)
        {
            const size_t at = size_t(reinterpret_cast<const uint8_t*>(&tile->polys[i].firstLink) - tile->data);
            std::fill(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4), uint8_t(0));
        }
        return bytes;
    }
    bool Update() { return scheduler.Update(mesh.get(), set.data(), set.size()); }
    void Add(TestCarveObstacle& obstacle) { scheduler.AddObstacle(&obstacle, obstacle.handle); }
    bool Carved(int index) const { return TileAtIndex(mesh.get(), index)->header->bvNodeCount == 0; }

    std::vector<uint8_t> set;
    NavMeshPtr mesh;
    std::vector<uint8_t> baked[2];
    NavCarveScheduler scheduler;
};
} // namespace

TEST(NavCarveScheduler, TilesFollowTheObstaclesOverThem)
{
    CarveSchedulerFixture f;
    const Vector3f half(0.4f, 0.5f, 0.4f);
    TestCarveObstacle box(Vector3f(1.5f, 0.5f, 1.5f), half);
    f.Add(box);
    EXPECT_EQ(box.handle, 0);
    ASSERT_TRUE(f.Update());
    EXPECT_TRUE(f.Carved(0));
    EXPECT_FALSE(f.Carved(1));
    EXPECT_FALSE(f.Update()); // nothing changed

    // Moved into the other tile: the first is put back from its baked bytes, the second is cut.
    box.MoveTo(Vector3f(6.5f, 0.5f, 1.5f));
    ASSERT_TRUE(f.Update());
    EXPECT_EQ(f.TileBytes(0), f.baked[0]);
    EXPECT_TRUE(f.Carved(1));

    // Removed without a mesh to rebuild: the bounds it leaves wait, and the next update restores the tile.
    f.scheduler.RemoveObstacle(box.handle);
    EXPECT_EQ(box.handle, -1);
    EXPECT_FALSE(f.scheduler.Update(nullptr, nullptr, 0));
    ASSERT_TRUE(f.Update());
    EXPECT_EQ(f.TileBytes(1), f.baked[1]);
}

TEST(NavCarveScheduler, TheCutDoesNotDependOnTheOrderObstaclesCameIn)
{
    const Vector3f a(1.5f, 0.5f, 1.5f), b(2.0f, 0.5f, 2.5f);
    std::vector<uint8_t> carved[2];
    for (int order = 0; order < 2; ++order)
    {
        CarveSchedulerFixture f;
        TestCarveObstacle first(order ? b : a, Vector3f(0.3f, 0.5f, 0.3f)), second(order ? a : b, Vector3f(0.3f, 0.5f, 0.3f));
        f.Add(first);
        f.Add(second);
        ASSERT_TRUE(f.Update());
        carved[order] = f.TileBytes(0);
    }
    EXPECT_EQ(carved[0], carved[1]);
}

TEST(NavCarveScheduler, RemovalMovesTheLastRecordAndBoundsOnlyTouchingATileLeaveIt)
{
    CarveSchedulerFixture f;
    // Tile 1's box starts at x = 4 - 0.5 (the agent radius); this obstacle's bounds end exactly there.
    TestCarveObstacle touching(Vector3f(3.0f, 0.5f, 2.0f), Vector3f(0.5f, 0.5f, 0.5f));
    TestCarveObstacle other(Vector3f(1.0f, 0.5f, 1.0f), Vector3f(0.2f, 0.5f, 0.2f));
    f.Add(touching);
    f.Add(other);
    ASSERT_TRUE(f.Update());
    EXPECT_TRUE(f.Carved(0));
    EXPECT_EQ(f.TileBytes(1), f.baked[1]);

    f.scheduler.RemoveObstacle(touching.handle);
    EXPECT_EQ(other.handle, 0);
    ASSERT_EQ(f.scheduler.Records().size(), 1u);
    EXPECT_EQ(f.scheduler.Records()[0].obstacle, &other);
    ASSERT_TRUE(f.Update());
    EXPECT_TRUE(f.Carved(0));
}
