#pragma once

// Two spatial helpers of the crowd: a hashed uniform grid of agents and obstacles rebuilt every update,
// and each agent's nearest walls, refreshed when it has moved far enough.

#include "Runtime/NavMesh/NavMeshQuery.h"

struct ProximityGridItem
{
    uint16_t id;
    uint16_t next;
    int16_t x, z;
};

struct dtProximityGrid
{
    float invCellSizeX = 1.0f, invCellSizeZ = 1.0f;
    ProximityGridItem* pool = nullptr;
    int poolHead = 0;
    int poolSize = 0;
    uint16_t* buckets = nullptr;
    int bucketsSize = 0;
    int bounds[4] = {65535, 65535, -65535, -65535};
};

dtProximityGrid* CreateProximityGrid();
void DestroyProximityGrid(dtProximityGrid* grid);
bool InitProximityGrid(dtProximityGrid& grid, int maxItems);
void ClearProximityGrid(dtProximityGrid& grid, float cellSizeX, float cellSizeZ);
void AddGridItem(dtProximityGrid& grid, uint16_t id, float minX, float minZ, float maxX, float maxZ);
// Bit 0 of directions walks x downwards, bit 1 z; the number of ids written.
int QueryGridItems(const dtProximityGrid& grid, float minX, float minZ, float maxX, float maxZ, uint16_t* ids,
                   int maxIds, int directions);

constexpr int kLocalBoundarySegments = 8;

struct dtLocalBoundary
{
    Vector3f center{kNavFloatMax, kNavFloatMax, kNavFloatMax};
    struct Segment
    {
        Vector3f start, end;
        float d;
    } segs[kLocalBoundarySegments];
    int nsegs = 0;
};

void ResetLocalBoundary(dtLocalBoundary& boundary);
// Kept sorted by distance; the farthest falls off when full.
void AddBoundarySegment(dtLocalBoundary& boundary, float distanceSqr, const float* segment);
void UpdateLocalBoundary(dtLocalBoundary& boundary, dtPolyRef ref, const Vector3f& position, float range,
                         dtNavMeshQuery& query, const dtQueryFilter& filter);
