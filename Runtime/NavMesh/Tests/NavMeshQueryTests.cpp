/*
 * Checks path queries and connections on a small grid of tiles with an island that ordinary
 * walking can't reach. The fixture builds a fresh mesh and query for each test, so tests are free
 * to switch connections, add and remove runtime links or edit vertices. Most tests turn positions
 * into polygon references, search a path and then examine its polygons and corners. The mesh's
 * change counter is followed along the way, since it must move once for each real change and stay
 * put otherwise.
 */
#include "Runtime/NavMesh/NavMeshGeometry.h"
#include "Runtime/NavMesh/Tests/NavMeshTestSupport.h"

namespace
{
// The query works on the mesh through a raw pointer. It is declared after the mesh and so
// destroyed before it.
class NavQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set = BuildNavTileSet(IslandTestGrid());
        mesh = LoadTestNavMesh(set);
        query.reset(CreateNavMeshQuery(mesh.get(), 2048));
        ASSERT_NE(query, nullptr);
    }
    // Gives StraightPath buffers of maxPoints entries and trims them to the number written. The
    // status goes to lastStatus, which the next call overwrites, so check it right away.
    std::vector<Vector3f> Corners(const Vector3f& a, const Vector3f& b, const std::vector<dtPolyRef>& path,
                                  std::vector<uint8_t>* flags = nullptr, int maxPoints = 16)
    {
        std::vector<Vector3f> points(static_cast<size_t>(maxPoints));
        std::vector<uint8_t> pointFlags(static_cast<size_t>(maxPoints));
        std::vector<dtPolyRef> refs(static_cast<size_t>(maxPoints));
        int count = 0;
        lastStatus = query->StraightPath(a, b, path.data(), int(path.size()), points.data(), pointFlags.data(), refs.data(),
                                         &count, maxPoints);
        points.resize(size_t(count));
        pointFlags.resize(size_t(count));
        if (flags)
            *flags = pointFlags;
        return points;
    }
    std::vector<uint8_t> set;
    NavMeshPtr mesh;
    NavQueryPtr query;
    dtStatus lastStatus = 0;
};

void ExpectNearPoint(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

TEST_F(NavQueryTest, NearestPolygonAndClosestPoints)
{
    Vector3f point;
    const dtPolyRef ref = NearestTestPoly(*query, Vector3f(2.5f, 0.3f, 2.5f), &point);
    ASSERT_NE(ref, 0u);
    ExpectNearPoint(point, Vector3f(2.5f, 0, 2.5f));
    const dtMeshTile* tile = nullptr;
    const NavPoly* poly = nullptr;
    ASSERT_EQ(TileAndPolygonOfRef(mesh.get(), ref, &tile, &poly), kNavSuccess);
    // Polygons are numbered row by row with 4 cells to a row: 2 * 4 + 2 = 10.
    EXPECT_EQ(poly - tile->polys, 10); // cell (2, 2) of tile (0, 0)

    Vector3f closest;
    // The cell spans x from 2 to 3, so x = 5 is clamped to 3 and the height comes from the
    // polygon.
    EXPECT_EQ(query->ClosestPointOnPolygon(ref, Vector3f(5, 2, 2.5f), &closest), kNavSuccess);
    ExpectNearPoint(closest, Vector3f(3, 0, 2.5f));
    // A point already inside comes back unchanged; it isn't pushed out to the nearest edge.
    EXPECT_EQ(query->ClosestPointOnPolygonBoundary(ref, Vector3f(2.6f, 0, 2.5f), &closest), kNavSuccess);
    ExpectNearPoint(closest, Vector3f(2.6f, 0, 2.5f));
    // Adds one above the polygon and tile bits, so the index parts still name the same polygon but
    // the rest no longer matches, and the reference is refused.
    EXPECT_EQ(query->ClosestPointOnPolygon(ref + (1u << (mesh->polyBits + mesh->tileBits)), Vector3f(0, 0, 0), &closest), 0x80000008u);

    // Nothing inside the box, or only polygons the filter leaves out.
    dtQueryFilter none = DefaultTestFilter();
    none.includeFlags = 0;
    // Starts non-zero to show that the search writes 0. Finding nothing is still a success, so
    // callers have to test the reference, not the status.
    dtPolyRef found = 1;
    EXPECT_EQ(query->findNearestPoly(Vector3f(2.5f, 0, 2.5f), Vector3f(1, 1, 1), none, &found, &point), kNavSuccess);
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(query->findNearestPoly(Vector3f(50, 0, 50), Vector3f(1, 1, 1), DefaultTestFilter(), &found, &point), kNavSuccess);
    EXPECT_EQ(found, 0u);
}

TEST_F(NavQueryTest, PathAcrossTilesAndItsCorners)
{
    const Vector3f a(0.5f, 0, 7.5f), b(7.5f, 0, 4.5f);
    std::vector<dtPolyRef> path;
    ASSERT_EQ(FindTestPath(*query, a, b, path), kNavSuccess);
    // Cells 0 to 7 in x must all be passed, so the path can't have fewer than 8 polygons.
    ASSERT_GE(path.size(), 8u);
    EXPECT_NE(DecodePolyRefTile(mesh.get(), path.front()), DecodePolyRefTile(mesh.get(), path.back()));
    std::vector<uint8_t> flags;
    const std::vector<Vector3f> corners = Corners(a, b, path, &flags);
    // The corridor follows the grid, so it may turn at cell corners before the blocked column's.
    ASSERT_GE(corners.size(), 3u);
    ExpectNearPoint(corners.front(), a);
    // The last turn is at the corner of the blocked cells, after which the end is in straight
    // view.
    ExpectNearPoint(corners[corners.size() - 2], Vector3f(5, 0, 5));
    ExpectNearPoint(corners.back(), b);
    EXPECT_EQ(flags.front(), kStraightPathStart);
    EXPECT_EQ(flags.back(), kStraightPathEnd);
    for (size_t i = 1; i + 1 < flags.size(); ++i)
        EXPECT_EQ(flags[i], 0);
    for (size_t i = 1; i < corners.size(); ++i) // every leg runs down and to the right
        EXPECT_TRUE(corners[i].x >= corners[i - 1].x && corners[i].z <= corners[i - 1].z);

    // A single polygon gives its two ends; one point only is the start, reported as too small a buffer.
    const std::vector<dtPolyRef> one = {path.front()};
    EXPECT_EQ(Corners(Vector3f(0.2f, 0, 7.2f), Vector3f(0.8f, 0, 7.8f), one).size(), 2u);
    EXPECT_EQ(Corners(a, b, path, nullptr, 1).size(), 1u);
    EXPECT_EQ(lastStatus, kNavSuccess | kNavBufferTooSmall);
}

TEST_F(NavQueryTest, UnreachableEndGivesPartialPathToTheNearestPolygon)
{
    std::vector<dtPolyRef> path;
    const dtStatus status = FindTestPath(*query, Vector3f(0.5f, 0, 0.5f), Vector3f(6.5f, 0, 6.5f), path);
    // A partial path still carries the success bit, so a test for success alone doesn't prove that
    // the end was reached.
    EXPECT_EQ(status, kNavSuccess | kNavPartialResult);
    ASSERT_FALSE(path.empty());
    const dtMeshTile* tile = nullptr;
    const NavPoly* poly = nullptr;
    ASSERT_EQ(TileAndPolygonOfRef(mesh.get(), path.back(), &tile, &poly), kNavSuccess);
    // The nearest reachable cell to the island's (6, 6) is (5, 4) or (6, 4).
    EXPECT_NE(NearestTestPoly(*query, Vector3f(6.5f, 0, 6.5f)), path.back());
    // The second column of tiles covers x from 4 to 8, so the path did get close to the island.
    EXPECT_EQ(tile->header->x, 1);
}

TEST_F(NavQueryTest, BakedConnectionLeavesTheIslandOneWay)
{
    const Vector3f a(7.5f, 0, 7.5f), b(0.5f, 0, 6.5f);
    std::vector<dtPolyRef> path;
    ASSERT_EQ(FindTestPath(*query, a, b, path), kNavSuccess);
    int offMeshIndex = -1;
    for (size_t i = 0; i < path.size(); ++i)
        if (BakedOffMeshIndexOf(mesh.get(), path[i]) == 0)
            offMeshIndex = int(i);
    // Must be greater than 0, because the polygon before the connection is read below to tell from
    // which end it is entered.
    ASSERT_GT(offMeshIndex, 0);
    uint32_t userId = 0;
    EXPECT_EQ(OffMeshUserIdOf(mesh.get(), path[size_t(offMeshIndex)], userId), kNavSuccess);
    EXPECT_EQ(userId, 77u);
    Vector3f s, e;
    // Start and end are given in the direction of travel: the path enters on the island at x = 6.5
    // and leaves at 3.5.
    EXPECT_EQ(OffMeshEndPoints(mesh.get(), path[size_t(offMeshIndex - 1)], path[size_t(offMeshIndex)], s, e), kNavSuccess);
    ExpectNearPoint(s, Vector3f(6.5f, 0, 6.5f));
    ExpectNearPoint(e, Vector3f(3.5f, 0, 6.5f));

    std::vector<uint8_t> flags;
    const std::vector<Vector3f> corners = Corners(a, b, path, &flags);
    ASSERT_GE(corners.size(), 3u);
    bool offMeshPoint = false;
    for (size_t i = 0; i < corners.size(); ++i)
        if (flags[i] == kStraightPathOffMesh)
        {
            offMeshPoint = true;
            ExpectNearPoint(corners[i], Vector3f(6.5f, 0, 6.5f));
        }
    EXPECT_TRUE(offMeshPoint);

    // Switched off, the island is closed; the change counter tells path users.
    const uint32_t counter = mesh->changeCounter;
    EXPECT_EQ(SetOffMeshActive(mesh.get(), path[size_t(offMeshIndex)], false), kNavSuccess);
    EXPECT_EQ(mesh->changeCounter, counter + 1);
    // Masks out the one bit of interest, since the status holds other bits too.
    EXPECT_EQ(FindTestPath(*query, a, b, path) & kNavPartialResult, kNavPartialResult);
    EXPECT_EQ(SetOffMeshCostOverride(mesh.get(), BakedOffMeshRef(mesh.get(), 3, 0), -5.0f), kNavSuccess);
    // A negative cost isn't stored as given: -5 becomes -1. The call still counts as a change, as
    // the counter below shows.
    EXPECT_EQ(TileAtIndex(mesh.get(), 3)->offMeshCons[0].costOverride, -1.0f);
    EXPECT_EQ(mesh->changeCounter, counter + 2);
}

TEST_F(NavQueryTest, RuntimeLinksOneWayAndTwoWay)
{
    const Vector3f outside(4.5f, 0, 6.5f), island(6.5f, 0, 7.5f);
    const uint32_t counter = mesh->changeCounter;
    // The start is far off the mesh, so no link is made, the reference is 0 and the counter
    // doesn't move.
    EXPECT_EQ(AddRuntimeOffMeshLink(mesh.get(), Vector3f(40, 0, 40), island, 1, 1, 0), 0u);
    EXPECT_EQ(mesh->changeCounter, counter);

    // The 0 after the user id makes the link one-way, from the island outwards. The search in the
    // other direction therefore still ends in a partial path.
    const dtPolyRef oneWay = AddRuntimeOffMeshLink(mesh.get(), island, outside, 5, 0, 0);
    ASSERT_NE(oneWay, 0u);
    const NavRuntimeConnection* con = RuntimeOffMeshLinkOf(mesh.get(), oneWay);
    ASSERT_NE(con, nullptr);
    EXPECT_EQ(con->endSide, kNavNoSide);
    std::vector<dtPolyRef> path;
    EXPECT_EQ(FindTestPath(*query, outside, island, path) & kNavPartialResult, kNavPartialResult);

    const dtPolyRef twoWay = AddRuntimeOffMeshLink(mesh.get(), outside, island, 6, 1, 0);
    ASSERT_NE(twoWay, 0u);
    // One step for each link added; the refused one above added none.
    EXPECT_EQ(mesh->changeCounter, counter + 2);
    ASSERT_EQ(FindTestPath(*query, Vector3f(0.5f, 0, 6.5f), island, path), kNavSuccess);
    EXPECT_NE(std::find(path.begin(), path.end(), twoWay), path.end());
    std::vector<uint8_t> flags;
    const std::vector<Vector3f> corners = Corners(Vector3f(0.5f, 0, 6.5f), island, path, &flags);
    EXPECT_NE(std::find(flags.begin(), flags.end(), kStraightPathOffMesh), flags.end());
    // Switching is for baked connections: a runtime link is refused even when asked to become
    // active.
    EXPECT_EQ(SetOffMeshActive(mesh.get(), twoWay, true), kNavFailure);

    const dtPolyRef startPoly = NearestTestPoly(*query, outside);
    EXPECT_TRUE(CanEnterRuntimeLink(mesh.get(), startPoly, twoWay));
    RemoveRuntimeOffMeshLink(mesh.get(), twoWay);
    EXPECT_FALSE(CanEnterRuntimeLink(mesh.get(), startPoly, twoWay));
    EXPECT_FALSE(query->PassesFilter(twoWay, DefaultTestFilter()));
    EXPECT_EQ(mesh->changeCounter, counter + 3);
    // Removing a link twice is harmless: the old reference no longer matches anything and the
    // counter stays where it was.
    RemoveRuntimeOffMeshLink(mesh.get(), twoWay);
    EXPECT_EQ(mesh->changeCounter, counter + 3);
}

TEST_F(NavQueryTest, RuntimeLinksAcrossTilesAndPoolGrowth)
{
    // From tile (0, 0) into tile (1, 0): the back link carries the side towards the start tile.
    const dtPolyRef across = AddRuntimeOffMeshLink(mesh.get(), Vector3f(3.5f, 0, 0.5f), Vector3f(4.5f, 0, 2.5f), 1, 1, 0);
    ASSERT_NE(across, 0u);
    // Side 0 is +x, towards the tile of the end point. The link back from there has the opposite
    // side, 4.
    EXPECT_EQ(RuntimeOffMeshLinkOf(mesh.get(), across)->endSide, 0);
    const NavRuntimeLinkRecord& endRecord = mesh->runtime[1];
    // The end (4.5, 2.5) lies in the first cell of row 2 of its tile, so its polygon is 2 * 4 + 0
    // = 8.
    EXPECT_EQ(endRecord.links[endRecord.polyHeads[8]].side, 4);

    std::vector<dtPolyRef> refs;
    // Five more links starting in tile 0 make six with the one above, so its pool must grow to 8.
    // References handed out before the growth have to stay valid.
    for (int i = 0; i < 5; ++i)
        refs.push_back(AddRuntimeOffMeshLink(mesh.get(), Vector3f(0.5f + i * 0.5f, 0, 1.5f), Vector3f(0.5f, 0, 3.5f), 1, 0, 0));
    EXPECT_EQ(mesh->runtime[0].conCapacity, 8);
    for (dtPolyRef ref : refs)
        EXPECT_TRUE(query->PassesFilter(ref, DefaultTestFilter()));

    // Removing the tile that holds them forgets them.
    ASSERT_EQ(DetachTile(mesh.get(), TileRefOf(mesh.get(), TileAtIndex(mesh.get(), 0)), nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(RuntimeOffMeshLinkOf(mesh.get(), across), nullptr);
    // The neighbouring tile stays, but its list must lose the link that led to the removed tile,
    // or it would point at nothing.
    EXPECT_EQ(endRecord.polyHeads[8], -1);
}

TEST_F(NavQueryTest, HeightsAndPortals)
{
    const dtPolyRef offMesh = BakedOffMeshRef(mesh.get(), 3, 0);
    // Raise the connection's end to 2: halfway along it the height is 1.
    dtMeshTile* tile = const_cast<dtMeshTile*>(TileAtIndex(mesh.get(), 3));
    // The second vertex of the connection's polygon is its end at x = 3.5. The start at 6.5 stays
    // at height 0, so x = 5 is exactly halfway.
    tile->verts[tile->polys[tile->offMeshCons[0].poly].verts[1]].y = 2.0f;
    float h = 0;
    EXPECT_EQ(query->PolygonHeight(offMesh, Vector3f(5, 1, 6.5f), &h), kNavSuccess);
    EXPECT_FLOAT_EQ(h, 1.0f);

    const dtPolyRef a = NearestTestPoly(*query, Vector3f(3.5f, 0, 0.5f)), b = NearestTestPoly(*query, Vector3f(4.5f, 0, 0.5f));
    Vector3f left, right;
    uint8_t ta, tb;
    ASSERT_EQ(query->PortalPoints(a, b, left, right, ta, tb), kNavSuccess);
    // The shared edge is x = 4 with z from 0 to 1. Walking towards +x, the left end is the one
    // with the larger z.
    ExpectNearPoint(left, Vector3f(4, 0, 1));
    ExpectNearPoint(right, Vector3f(4, 0, 0));
    // Cells 3 and 6 share no edge, so there is no portal between them.
    EXPECT_EQ(query->PortalPoints(a, NearestTestPoly(*query, Vector3f(6.5f, 0, 0.5f)), left, right, ta, tb), 0x80000008u);
}

TEST(NavRuntimeLinks, ARuntimeLinkThatWouldNotFitThePolygonBitsIsRefused)
{
    // One tile of 16 polygons in a mesh of exactly 16 polygons a tile: a connection's reference
    // (polygon count + its index) would spill into the tile bits and name another tile's polygon.
    const NavGridDesc desc = FlatTestGrid(2, 4);
    NavMeshPtr mesh(CreateNavMesh());
    // Four polygon bits hold the indices 0 to 15, all taken by the tile's own polygons. The first
    // link would get index 16 + 0 = 16, which needs a fifth bit.
    ASSERT_EQ(InitNavMesh(mesh.get(), Vector3f(0, 0, 0), 4, 4, 4, 16, 4), kNavSuccess);
    std::vector<uint8_t> tiles[2] = {BuildNavTile(desc, 0, 0), BuildNavTile(desc, 1, 0)};
    for (auto& tile : tiles)
        ASSERT_EQ(InsertTile(mesh.get(), tile.data(), int(tile.size()), 0, 0, nullptr), kNavSuccess);
    // Both ends lie on valid polygons of tile 0, so the refusal comes from the missing room in the
    // reference, not from the positions.
    EXPECT_EQ(AddRuntimeOffMeshLink(mesh.get(), Vector3f(0.5f, 0, 0.5f), Vector3f(2.5f, 0, 0.5f), 1, 1, 0), 0u);
}
