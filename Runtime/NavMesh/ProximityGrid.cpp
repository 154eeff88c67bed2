/*
 * Two stores are kept here: a hashed grid of ids by cell, and a short sorted list of nearby walls.
 * InitProximityGrid sizes the grid once. ClearProximityGrid then empties it and sets the cell size
 * before AddGridItem fills it and QueryGridItems reads it back. Adding and querying turn positions
 * into cells with the same GridCell and GridHash, so the two sides agree. UpdateLocalBoundary
 * rebuilds the wall list through AddBoundarySegment, which keeps the order.
 */
#include "Runtime/NavMesh/ProximityGrid.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/NavMesh/NavMeshGeometry.h"

namespace
{
int GridCell(float value)
{
    // Cells are 16-bit in the items; NaN and far positions share the edge cells.
    if (!(value > -32768.0f))
        return -32768;
    if (value > 32767.0f)
        return 32767;
    // The floor without the library's: truncation rounds a negative fraction up by one.
    const int truncated = int(value);
    // -0.5 truncates to 0, which is above the value, so the cell is -1; 2.5 truncates to 2 and
    // stays.
    return float(truncated) > value ? truncated - 1 : truncated;
}

// The mask picks a bucket only if size is a power of two, and the unsigned casts let negative
// cells wrap without overflow. Different cells may share a bucket, so readers must compare x and z
// as well.
uint32_t GridHash(int x, int z, int size)
{
    return (uint32_t(x) * 73856093u ^ uint32_t(z) * 19349663u) & uint32_t(size - 1);
}

// Inverted bounds mean an empty grid: a query clamped to them gets a minimum above its maximum and
// visits no cell.
void ResetBounds(dtProximityGrid& grid)
{
    grid.bounds[0] = grid.bounds[1] = 65535;
    grid.bounds[2] = grid.bounds[3] = -65535;
}
} // namespace

dtProximityGrid* CreateProximityGrid()
{
    void* memory = NavAlloc(sizeof(dtProximityGrid));
    // Placement new runs the member initialisers; without the null pool and buckets they set,
    // InitProximityGrid would free garbage pointers.
    return memory ? new (memory) dtProximityGrid() : nullptr;
}

void DestroyProximityGrid(dtProximityGrid* grid)
{
    if (!grid)
        return;
    // The struct has no destructor that releases its arrays, so they go first, while the pointers
    // can still be read.
    NavFree(grid->pool);
    NavFree(grid->buckets);
    grid->~dtProximityGrid();
    NavFree(grid);
}

bool InitProximityGrid(dtProximityGrid& grid, int maxItems)
{
    // At 65535 items the last index is 65534, which keeps 0xFFFF free as the end-of-chain mark.
    const int poolSize = std::max(1, std::min(maxItems, 65535));
    const int bucketsSize = NavNextPow2(poolSize);
    ProximityGridItem* pool = static_cast<ProximityGridItem*>(NavAlloc(sizeof(ProximityGridItem) * size_t(poolSize)));
    uint16_t* buckets = static_cast<uint16_t*>(NavAlloc(sizeof(uint16_t) * size_t(bucketsSize)));
    if (!pool || !buckets)
    {
        NavFree(pool);
        NavFree(buckets);
        return false;
    }
    // The old arrays go only once both new ones exist, so a failed call leaves the grid as it was.
    NavFree(grid.pool);
    NavFree(grid.buckets);
    grid.pool = pool;
    grid.poolSize = poolSize;
    grid.buckets = buckets;
    grid.bucketsSize = bucketsSize;
    std::memset(grid.buckets, 0xFF, sizeof(uint16_t) * size_t(bucketsSize));
    grid.poolHead = 0;
    ResetBounds(grid);
    grid.invCellSizeX = grid.invCellSizeZ = 1.0f;
    return true;
}

void ClearProximityGrid(dtProximityGrid& grid, float cellSizeX, float cellSizeZ)
{
    if (grid.buckets)
        std::memset(grid.buckets, 0xFF, sizeof(uint16_t) * size_t(grid.bucketsSize));
    // Old items stay in the pool but no bucket reaches them, and new ones overwrite them from
    // index 0.
    grid.poolHead = 0;
    ResetBounds(grid);
    // Stored cells depend on this scale, so it changes only along with emptying the grid. Both
    // sizes must be non-zero.
    grid.invCellSizeX = 1.0f / cellSizeX;
    grid.invCellSizeZ = 1.0f / cellSizeZ;
}

void AddGridItem(dtProximityGrid& grid, uint16_t id, float minX, float minZ, float maxX, float maxZ)
{
    const int iminx = GridCell(minX * grid.invCellSizeX), iminz = GridCell(minZ * grid.invCellSizeZ);
    const int imaxx = GridCell(maxX * grid.invCellSizeX), imaxz = GridCell(maxZ * grid.invCellSizeZ);
    // Bounds grow before the pool is checked, so they may cover cells that got no item; a query
    // simply finds nothing there.
    grid.bounds[0] = std::min(grid.bounds[0], iminx);
    grid.bounds[1] = std::min(grid.bounds[1], iminz);
    grid.bounds[2] = std::max(grid.bounds[2], imaxx);
    grid.bounds[3] = std::max(grid.bounds[3], imaxz);
    for (int z = iminz; z <= imaxz; ++z)
        for (int x = iminx; x <= imaxx; ++x)
        {
            // A full pool drops the remaining cells silently. A grid that was never initialised
            // has poolSize 0 and also leaves here, before its null buckets are touched.
            if (grid.poolHead >= grid.poolSize)
                return;
            const uint32_t h = GridHash(x, z, grid.bucketsSize);
            const uint16_t index = uint16_t(grid.poolHead++);
            ProximityGridItem& item = grid.pool[index];
            item.id = id;
            item.x = int16_t(x);
            item.z = int16_t(z);
            // Linking at the head makes the newest item of a bucket come first in a query.
            item.next = grid.buckets[h];
            grid.buckets[h] = index;
        }
}

int QueryGridItems(const dtProximityGrid& grid, float minX, float minZ, float maxX, float maxZ, uint16_t* ids,
                   int maxIds, int directions)
{
    if (!grid.buckets)
        return 0;
    const int iminx = std::max(grid.bounds[0], GridCell(minX * grid.invCellSizeX));
    const int iminz = std::max(grid.bounds[1], GridCell(minZ * grid.invCellSizeZ));
    const int imaxx = std::min(grid.bounds[2], GridCell(maxX * grid.invCellSizeX));
    const int imaxz = std::min(grid.bounds[3], GridCell(maxZ * grid.invCellSizeZ));
    int n = 0;
    // One cell is left after clamping, so ids are not checked for repeats: an id added twice to
    // the cell is returned twice.
    if (iminx == imaxx && iminz == imaxz)
    {
        for (uint16_t i = grid.buckets[GridHash(iminx, iminz, grid.bucketsSize)]; i != 0xFFFF && n < maxIds; i = grid.pool[i].next)
            if (grid.pool[i].x == iminx && grid.pool[i].z == iminz)
                ids[n++] = grid.pool[i].id;
        return n;
    }
    const bool downX = (directions & 1) != 0, downZ = (directions & 2) != 0;
    for (int zi = iminz; zi <= imaxz; ++zi)
    {
        // The counter still rises while the cell is mirrored: from 2 to 5 it visits 5, 4, 3, 2.
        // The order decides which ids are kept when maxIds runs out.
        const int z = downZ ? imaxz - (zi - iminz) : zi;
        for (int xi = iminx; xi <= imaxx; ++xi)
        {
            const int x = downX ? imaxx - (xi - iminx) : xi;
            for (uint16_t i = grid.buckets[GridHash(x, z, grid.bucketsSize)]; i != 0xFFFF; i = grid.pool[i].next)
            {
                const ProximityGridItem& item = grid.pool[i];
                if (item.x != x || item.z != z)
                    continue;
                // An item spanning several cells appears once in each, so ids already written are
                // skipped.
                bool seen = false;
                for (int k = 0; k < n && !seen; ++k)
                    seen = ids[k] == item.id;
                if (seen)
                    continue;
                if (n >= maxIds)
                    return n;
                ids[n++] = item.id;
            }
        }
    }
    return n;
}

void ResetLocalBoundary(dtLocalBoundary& boundary)
{
    boundary.center = Vector3f(kNavFloatMax, kNavFloatMax, kNavFloatMax);
    boundary.nsegs = 0;
}

void AddBoundarySegment(dtLocalBoundary& boundary, float distanceSqr, const float* s)
{
    int i = 0;
    if (boundary.nsegs == 0)
        i = 0;
    else if (distanceSqr >= boundary.segs[boundary.nsegs - 1].d)
    {
        if (boundary.nsegs >= kLocalBoundarySegments)
            return;
        i = boundary.nsegs;
    }
    else
    {
        while (i < boundary.nsegs && distanceSqr > boundary.segs[i].d)
            ++i;
        // When full, the last segment is left out of the move: with 8 stored and i = 0, seven
        // shift up and the eighth is overwritten. With 3 stored and i = 1, two shift.
        const int tail = boundary.nsegs - i - (boundary.nsegs >= kLocalBoundarySegments ? 1 : 0);
        if (tail > 0)
            std::memmove(&boundary.segs[i + 1], &boundary.segs[i], sizeof(dtLocalBoundary::Segment) * size_t(tail));
    }
    dtLocalBoundary::Segment& seg = boundary.segs[i];
    seg.d = distanceSqr;
    seg.start = Vector3f(s[0], s[1], s[2]);
    seg.end = Vector3f(s[3], s[4], s[5]);
    if (boundary.nsegs < kLocalBoundarySegments)
        ++boundary.nsegs;
}

void UpdateLocalBoundary(dtLocalBoundary& boundary, dtPolyRef ref, const Vector3f& position, float range,
                         dtNavMeshQuery& query, const dtQueryFilter& filter)
{
    constexpr int kMaxLocalPolys = 16, kMaxSegsPerPoly = 18;
    if (!ref)
    {
        ResetLocalBoundary(boundary);
        return;
    }
    boundary.center = position;
    dtPolyRef polys[kMaxLocalPolys];
    int npolys = 0;
    query.CollectLocalPolygons(ref, position, range, filter, polys, nullptr, &npolys, kMaxLocalPolys);
    // Emptied before collecting, since AddBoundarySegment would otherwise merge walls of the
    // previous position.
    boundary.nsegs = 0;
    float segs[kMaxSegsPerPoly * 6];
    dtPolyRef segRefs[kMaxSegsPerPoly];
    for (int j = 0; j < npolys; ++j)
    {
        int nsegs = 0;
        query.WallSegmentsOfPolygon(polys[j], filter, segs, segRefs, &nsegs, kMaxSegsPerPoly);
        for (int k = 0; k < nsegs; ++k)
        {
            // An edge leading to a polygon the filter accepts can be crossed and is no wall. Edges
            // without a neighbour, or with a refused one, are kept.
            if (segRefs[k] && query.PassesFilter(segRefs[k], filter))
                continue;
            const float* s = &segs[k * 6];
            float t;
            const float d = PointSegmentDistanceSquared2D(position, Vector3f(s[0], s[1], s[2]), Vector3f(s[3], s[4], s[5]), t);
            if (d <= range * range)
                AddBoundarySegment(boundary, d, s);
        }
    }
}
