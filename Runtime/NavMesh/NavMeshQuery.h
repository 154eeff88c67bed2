#pragma once

// Questions about one navigation mesh: nearest polygons, closest points and heights, portals, the sliced
// A* search over polygons, corner points, sliding, ray casts and local searches. One thread at a time
// uses a query; it allocates only when created.

#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshNodePool.h"

// The ground height under a point of a ground polygon. The default reads the detail triangles; the
// scene and the crowd install one that reads height meshes and terrains.
class dtHeightQuery
{
public:
    virtual ~dtHeightQuery() = default;
    virtual dtStatus GetHeight(const dtMeshTile* tile, const NavPoly* poly, const Vector3f& position, float* height) const;
};
const dtHeightQuery& DefaultHeightQuery();

// Straight-path point flags.
enum : uint8_t
{
    kStraightPathStart = 1,
    kStraightPathEnd = 2,
    kStraightPathOffMesh = 4,
};

struct dtNavMeshQuery
{
    const dtNavMesh* mesh = nullptr;
    const dtHeightQuery* heightQuery = &DefaultHeightQuery();
    struct SlicedSearch
    {
        dtStatus status;
        dtNode* lastBestNode;
        float lastBestNodeCost;
        dtPolyRef startRef, endRef;
        Vector3f startPos, endPos;
        dtQueryFilter filter;
    } search{};
    dtNodePool tinyPool;
    dtNodePool mainPool;
    dtNodeQueue openList;

    // Null restores the default.
    void SetHeightQuery(const dtHeightQuery* hook) { heightQuery = hook ? hook : &DefaultHeightQuery(); }

    dtStatus findNearestPoly(const Vector3f& center, const Vector3f& halfExtents, const dtQueryFilter& filter,
                             dtPolyRef* outRef, Vector3f* outPoint) const;
    dtStatus ClosestPointOnPolygon(dtPolyRef ref, const Vector3f& position, Vector3f* outPoint) const;
    dtStatus ClosestPointOnPolygonBoundary(dtPolyRef ref, const Vector3f& position, Vector3f* outPoint) const;
    dtStatus PolygonHeight(dtPolyRef ref, const Vector3f& position, float* outHeight) const;
    bool PassesFilter(dtPolyRef ref, const dtQueryFilter& filter) const;
    dtStatus PortalPoints(dtPolyRef from, dtPolyRef to, Vector3f& left, Vector3f& right, uint8_t& fromType,
                          uint8_t& toType) const;

    dtStatus BeginPathSearch(dtPolyRef startRef, dtPolyRef endRef, const Vector3f& startPos, const Vector3f& endPos,
                             const dtQueryFilter& filter);
    dtStatus StepPathSearch(int maxIterations, int* doneIterations);
    dtStatus EndPathSearch(dtPolyRef* path, int* pathCount, int maxPath);
    dtStatus EndPathSearchPartial(const dtPolyRef* existing, int existingSize, dtPolyRef* path, int* pathCount, int maxPath);
    // The reached node whose polygon comes nearest to the search's end; null when none was reached.
    dtNode* NearestNodeToEnd() const;

    dtStatus StraightPath(const Vector3f& startPos, const Vector3f& endPos, const dtPolyRef* path, int pathSize,
                          Vector3f* outPoints, uint8_t* outFlags, dtPolyRef* outRefs, int* outCount, int maxPoints) const;
    dtStatus SlideAlongSurface(dtPolyRef startRef, const Vector3f& startPos, const Vector3f& endPos,
                               const dtQueryFilter& filter, Vector3f* outPos, dtPolyRef* visited, int* visitedCount,
                               int maxVisited);
    dtStatus CastRay(dtPolyRef startRef, const Vector3f& startPos, const Vector3f& endPos, const dtQueryFilter& filter,
                     float* t, Vector3f* hitPos, Vector3f* hitNormal, dtPolyRef* path, int* pathCount, int maxPath) const;
    dtStatus CastCostRay(dtPolyRef startRef, const Vector3f& startPos, const Vector3f& endPos, const dtQueryFilter& filter,
                         float* t, Vector3f* hitNormal, uint32_t* hitAreaMask, float* cost, float* hitHeight) const;
    dtStatus CollectLocalPolygons(dtPolyRef startRef, const Vector3f& center, float radius, const dtQueryFilter& filter,
                                  dtPolyRef* outRefs, dtPolyRef* outParents, int* outCount, int maxCount);
    dtStatus WallSegmentsOfPolygon(dtPolyRef ref, const dtQueryFilter& filter, float* segments, dtPolyRef* refs,
                                   int* count, int maxSegments) const;
};

// maximumNodes 0 makes a query that can run only local searches; null when memory runs out.
dtNavMeshQuery* CreateNavMeshQuery(const dtNavMesh* mesh, int maximumNodes);
void DestroyNavMeshQuery(dtNavMeshQuery* query);

// What entering the polygon or connection costs per unit; the largest float for an unknown reference.
float AreaCostOf(const dtNavMesh* mesh, const dtQueryFilter& filter, dtPolyRef ref);
// The vertices of a polygon, copied out; the count.
int PolygonVertices(const dtMeshTile* tile, const NavPoly* poly, Vector3f* out);
