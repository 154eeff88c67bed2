/*
 * These tests drive the crowd's building blocks one by one: corridor merging and movement, the
 * sliced path queue, the proximity grid, the local walls and velocity sampling. Most build a small
 * flat mesh and look up polygons by position, so expected values follow from unit cells. Several
 * tests are sequences in which each step relies on the state left by the one before, so their
 * statements cannot be reordered freely.
 */
#include <cstring>

#include "Runtime/NavMesh/ObstacleAvoidance.h"
#include "Runtime/NavMesh/PathCorridor.h"
#include "Runtime/NavMesh/ProximityGrid.h"
#include "Runtime/NavMesh/Tests/NavMeshTestSupport.h"

TEST(NavCorridor, Merges)
{
    const dtPolyRef A = 1, B = 2, C = 3, D = 4, E = 5, F = 6, G = 7, X = 9;
    // In the first row A is shared, so the visited polygons are put in front in reverse: C, B,
    // then A, D, E. In the shortcut row the visited list rejoins the path at C, so X replaces B.
    // Where only the first polygon is shared there is nothing to shorten.
    const struct
    {
        const char* name;
        int (*merge)(dtPolyRef*, int, int, const dtPolyRef*, int);
        std::vector<dtPolyRef> path, visited, expected;
    } cases[] = {
        {"start moved", &MergeStartMoved, {A, D, E}, {A, B, C}, {C, B, A, D, E}},
        {"start moved, nothing shared", &MergeStartMoved, {A, D, E}, {F, G}, {A, D, E}},
        {"end moved", &MergeEndMoved, {A, B, C}, {C, F, G}, {A, B, C, F, G}},
        {"end moved within capacity", &MergeEndMoved, {A, B, C}, {B, F, G, X}, {A, B, F, G}},
        {"start shortcut", &MergeStartShortcut, {A, B, C, D}, {A, X, C}, {A, X, C, D}},
        {"start shortcut at the start", &MergeStartShortcut, {A, B, C}, {A, X}, {A, B, C}},
    };
    for (const auto& c : cases)
    {
        // Capacity 5 except where the case shows it running out.
        const int capacity = std::strcmp(c.name, "end moved within capacity") == 0 ? 4 : 5;
        std::vector<dtPolyRef> path = c.path;
        // Merges work in place and may lengthen the path, so the buffer is larger than either
        // capacity.
        path.resize(8);
        const int n = c.merge(path.data(), int(c.path.size()), capacity, c.visited.data(), int(c.visited.size()));
        // Cut to the returned length, so leftovers behind the merged path do not enter the
        // comparison.
        path.resize(size_t(n));
        EXPECT_EQ(path, c.expected) << c.name;
    }
}

TEST(NavCorridor, CornersMovesAndStaleness)
{
    NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(FlatTestGrid()));
    NavQueryPtr query(CreateNavMeshQuery(mesh.get(), 512));
    const dtQueryFilter filter = DefaultTestFilter();
    dtPathCorridor corridor;
    ASSERT_TRUE(InitCorridor(corridor, mesh.get(), 256));
    const Vector3f start(0.5f, 0, 0.5f);
    ResetCorridor(corridor, NearestTestPoly(*query, start), start);
    EXPECT_FALSE(IsCorridorStale(corridor));

    // A target in the corridor's own polygon is its one corner.
    SetCorridor(corridor, Vector3f(0.8f, 3, 0.7f), corridor.path, 1, false, *query);
    // The target was given at height 3; the corridor must bring it down onto its polygon.
    EXPECT_FLOAT_EQ(corridor.target.y, 0.0f);
    Vector3f points[4];
    uint8_t flags[4];
    dtPolyRef refs[4];
    int n = 0;
    EXPECT_EQ(FindCorners(corridor, points, flags, refs, &n, 4, *query), kNavSuccess);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(flags[0], kStraightPathEnd);

    // Sliding into the next cell and on: the corridor grows at its start and ends where the agent is.
    MoveCorridorPosition(corridor, Vector3f(2.5f, 0, 0.5f), *query, filter);
    EXPECT_FLOAT_EQ(corridor.pos.x, 2.5f);
    // The first polygon has to be the one under the agent, as later moves and corner searches
    // start from it.
    EXPECT_EQ(corridor.path[0], NearestTestPoly(*query, Vector3f(2.5f, 0, 0.5f)));
    MoveCorridorTarget(corridor, Vector3f(5.5f, 0, 0.5f), *query, filter);
    EXPECT_EQ(corridor.path[corridor.npath - 1], NearestTestPoly(*query, Vector3f(5.5f, 0, 0.5f)));
    EXPECT_EQ(FindCorners(corridor, points, flags, refs, &n, 4, *query), kNavSuccess);
    // From x = 2.5 to 5.5 along one row nothing bends the path, so several polygons still give a
    // single corner, the target.
    EXPECT_EQ(n, 1);

    // Raising the counter by hand stands in for a tile change; the corridor's own snapshot no
    // longer matches.
    mesh->changeCounter += 1;
    EXPECT_TRUE(IsCorridorStale(corridor));
    // Clears the stale state without replanning the path.
    MarkCorridorStale(corridor, false);
    EXPECT_FALSE(IsCorridorStale(corridor));
    FreeCorridor(corridor);
}

TEST(NavPathQueue, SlotsBudgetAndExpiry)
{
    NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(StripTestGrid()));
    dtPathQueue queue;
    ASSERT_TRUE(InitPathQueue(queue, 256, 4096, mesh.get()));
    const dtQueryFilter filter = DefaultTestFilter();
    const Vector3f a(0.5f, 0, 0.5f), b(63.5f, 0, 0.5f);
    const dtPolyRef ra = NearestTestPoly(*queue.query, a), rb = NearestTestPoly(*queue.query, b);
    uint32_t handles[8];
    // Eight requests take every slot, so the ninth below gets handle 0, the sign of a full queue.
    for (uint32_t& h : handles)
        ASSERT_NE(h = RequestPath(queue, ra, rb, a, b, filter, false), 0u);
    EXPECT_EQ(RequestPath(queue, ra, rb, a, b, filter, false), 0u);

    // 64 iterations for the first search, the remaining 36 for the second, which goes on next time.
    UpdatePathQueue(queue, 100);
    EXPECT_EQ(PathRequestStatus(queue, handles[0]), kNavSuccess);
    EXPECT_EQ(PathRequestStatus(queue, handles[1]), kNavInProgress);
    // The third request has had no iterations yet, and a waiting request reports 0, neither
    // success nor in progress.
    EXPECT_EQ(PathRequestStatus(queue, handles[2]), 0u);
    // The second search has 28 of its 64 iterations left, well within this budget.
    UpdatePathQueue(queue, 100);
    EXPECT_EQ(PathRequestStatus(queue, handles[1]), kNavSuccess);

    dtPolyRef path[256];
    int count = 0;
    uint32_t snapshot = 0;
    EXPECT_EQ(GetPathResult(queue, handles[1], path, &count, &snapshot, nullptr, 256), kNavSuccess);
    EXPECT_EQ(count, 64);
    EXPECT_EQ(snapshot, mesh->changeCounter);
    // Fetching a result gives up its slot, so the same handle fails the second time.
    EXPECT_EQ(GetPathResult(queue, handles[1], path, &count, &snapshot, nullptr, 256), kNavFailure);

    // A fresh queue drops the unfinished requests, which would otherwise share the budget and blur
    // the expiry count.
    FreePathQueue(queue);
    ASSERT_TRUE(InitPathQueue(queue, 256, 4096, mesh.get()));
    // Finished in the first update, never fetched: freed on the third update after.
    const uint32_t unfetched = RequestPath(queue, ra, rb, a, b, filter, false);
    UpdatePathQueue(queue, 1000);
    // Status is read before each update: the result survives the first two updates and is gone
    // after the third.
    for (int update = 1; update <= 3; ++update)
    {
        EXPECT_EQ(PathRequestStatus(queue, unfetched), kNavSuccess) << update;
        UpdatePathQueue(queue, 1000);
    }
    EXPECT_EQ(PathRequestStatus(queue, unfetched), kNavFailure);

    // A search asked stale before it ran hands back a stale snapshot.
    const uint32_t h = RequestPath(queue, ra, rb, a, b, filter, true);
    // Must come before the update, while the search has not yet run. The path is still delivered,
    // but its snapshot of 0 tells the caller not to rely on it.
    InvalidatePathRequest(queue, h);
    UpdatePathQueue(queue, 1000);
    PathDebugRecord* record = nullptr;
    EXPECT_EQ(GetPathResult(queue, h, path, &count, &snapshot, &record, 256), kNavSuccess);
    EXPECT_EQ(snapshot, 0u);
    // The record exists because this request passed true as its last argument; the earlier ones
    // passed false. Once fetched it belongs to the caller, who frees it.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->nodeCount, 64);
    FreePathDebugRecord(record);
    FreePathQueue(queue);
}

TEST(NavProximityGrid, ItemsCellsAndDuplicates)
{
    dtProximityGrid* grid = CreateProximityGrid();
    // Six items are used up exactly: one for each of the first two adds, leaving four for the
    // third. Those go row by row to (0, 0), (1, 0), (2, 0) and (0, 1).
    ASSERT_TRUE(InitProximityGrid(*grid, 6));
    ClearProximityGrid(*grid, 1, 1);
    AddGridItem(*grid, 1, 0.5f, 0.5f, 0.6f, 0.6f);
    AddGridItem(*grid, 1, 0.5f, 0.5f, 0.6f, 0.6f);
    AddGridItem(*grid, 2, 0.2f, 0.2f, 2.5f, 1.5f); // 3 x 2 cells, only 4 items left
    uint16_t ids[8];
    EXPECT_EQ(QueryGridItems(*grid, 0.1f, 0.1f, 0.2f, 0.2f, ids, 8, 0), 3); // 1, 1 and 2 in cell (0, 0)
    EXPECT_EQ(QueryGridItems(*grid, 2.1f, 0.1f, 2.2f, 0.2f, ids, 8, 0), 1); // (2, 0) holds item 2
    EXPECT_EQ(QueryGridItems(*grid, 0.1f, 1.1f, 0.2f, 1.2f, ids, 8, 0), 1); // (0, 1) is the fourth
    EXPECT_EQ(QueryGridItems(*grid, 1.1f, 1.1f, 1.2f, 1.2f, ids, 8, 0), 0); // (1, 1) missed out
    // Covering several cells removes repeats, so the three items of cell (0, 0) and the rest come
    // down to ids 1 and 2. Both direction bits are set, which changes the order but not the count.
    EXPECT_EQ(QueryGridItems(*grid, 0, 0, 3, 2, ids, 8, 3), 2);
    DestroyProximityGrid(grid);
}

TEST(NavLocalBoundary, KeepsTheNearestEightAndClearsWithoutAPolygon)
{
    dtLocalBoundary boundary;
    const float seg[6] = {0, 0, 0, 1, 0, 0};
    for (int i = 0; i < 8; ++i)
        AddBoundarySegment(boundary, float(i + 1), seg);
    // Farther than the eighth stored segment, so it is refused and 8 stays last.
    AddBoundarySegment(boundary, 100.0f, seg);
    EXPECT_EQ(boundary.nsegs, 8);
    EXPECT_EQ(boundary.segs[7].d, 8.0f);
    AddBoundarySegment(boundary, 0.5f, seg);
    EXPECT_EQ(boundary.segs[0].d, 0.5f);
    // The new nearest pushed the others up one place, and the segment at distance 8 fell off.
    EXPECT_EQ(boundary.segs[7].d, 7.0f);

    NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(StripTestGrid(8)));
    NavQueryPtr query(CreateNavMeshQuery(mesh.get(), 0));
    const dtQueryFilter filter = DefaultTestFilter();
    UpdateLocalBoundary(boundary, 0, Vector3f(0, 0, 0), 1.0f, *query, filter);
    EXPECT_EQ(boundary.nsegs, 0);
    // Without a polygon the centre must be reset too, not only the segments.
    EXPECT_EQ(boundary.center.x, kNavFloatMax);
    // In the middle of the strip the walls run along both of its sides.
    const Vector3f at(3.5f, 0, 0.5f);
    UpdateLocalBoundary(boundary, NearestTestPoly(*query, at), at, 1.2f, *query, filter);
    // A lower limit only, since walls of neighbouring cells along the strip may lie within 1.2 as
    // well.
    ASSERT_GE(boundary.nsegs, 2);
    // Distances are squared: the nearest wall is 0.5 away, hence 0.25.
    EXPECT_FLOAT_EQ(boundary.segs[0].d, 0.25f);
}

TEST(NavAvoidance, SamplesAroundTheDesiredVelocity)
{
    ObstacleAvoidanceQuery query;
    ResetAvoidance(query);
    const Vector3f pos(0, 0, 0), vel(1, 0, 0), dvel(2, 0, 0);
    Vector3f nvel;
    const ObstacleAvoidanceParams params = DefaultAvoidanceParams();
    // With nothing to avoid no sample is taken and the desired velocity comes back unchanged.
    EXPECT_EQ(SampleVelocityAdaptive(query, pos, 0.5f, 2.0f, vel, dvel, nvel, params), 0);
    EXPECT_EQ(nvel, dvel);

    for (int i = 0; i < 9; ++i)
        AddAvoidanceCircle(query, Vector3f(3.0f + float(i), 0, 0), 0.5f, 0.5f, Vector3f(-1, 0, 0), Vector3f(-1, 0, 0));
    // Nine circles were added; the ninth is ignored once eight are stored.
    EXPECT_EQ(query.ncircles, 8);
    ObstacleAvoidanceParams flat = params;
    flat.adaptiveDepth = 0;
    EXPECT_EQ(SampleVelocityAdaptive(query, pos, 0.5f, 2.0f, vel, dvel, nvel, flat), 0);
    // At depth 0 no sample is tried even with circles present, and the result is the desired
    // velocity scaled down: 2 becomes 1.4.
    EXPECT_FLOAT_EQ(nvel.x, 2.0f * 0.7f);

    // A head-on neighbour: the chosen velocity turns aside, within the speed limit.
    ResetAvoidance(query);
    AddAvoidanceCircle(query, Vector3f(1.5f, 0, 0), 0.5f, 0.5f, Vector3f(-2, 0, 0), Vector3f(-2, 0, 0));
    // The exact count pins the sampling pattern, so a change to the default parameters or the
    // number of rounds shows up here.
    EXPECT_EQ(SampleVelocityAdaptive(query, pos, 0.5f, 2.0f, vel, dvel, nvel, params), 66);
    // The neighbour is straight ahead, so either side is a valid way round and only the size of z
    // is tested.
    EXPECT_GT(std::fabs(nvel.z), 0.1f);
    EXPECT_LE(nvel.x * nvel.x + nvel.z * nvel.z, 2.001f * 2.001f);

}
