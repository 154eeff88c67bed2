/*
 * Gives the navigation tests owning pointers for meshes and queries, and helpers that load a tile
 * set, look up a polygon and run a path search. Lookup and search both use the default filter. A
 * query works on the mesh it was created from, so it has to be destroyed before that mesh.
 */
#pragma once

// Meshes for the navigation tests, written by the tile builder and loaded through the tile-set reader.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshQuery.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"
#include "Runtime/NavMesh/Tests/NavTestGrids.h"

struct NavMeshDeleter
{
    void operator()(dtNavMesh* mesh) const { DestroyNavMesh(mesh); }
};
struct NavQueryDeleter
{
    void operator()(dtNavMeshQuery* query) const { DestroyNavMeshQuery(query); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;
using NavQueryPtr = std::unique_ptr<dtNavMeshQuery, NavQueryDeleter>;

inline NavMeshPtr LoadTestNavMesh(const std::vector<uint8_t>& set)
{
    NavMeshPtr mesh(CreateNavMesh());
    // A failed load is reported without stopping the caller, which still gets the mesh.
    EXPECT_EQ(LoadTileSet(mesh.get(), set.data(), set.size()), kNavSuccess);
    return mesh;
}

inline dtQueryFilter DefaultTestFilter()
{
    dtQueryFilter filter;
    ResetQueryFilter(filter);
    return filter;
}

inline dtPolyRef NearestTestPoly(const dtNavMeshQuery& query, const Vector3f& at, Vector3f* point = nullptr)
{
    // 0 stands for no polygon, the result on a mesh without tiles.
    dtPolyRef ref = 0;
    Vector3f p;
    query.findNearestPoly(at, Vector3f(0.5f, 1.0f, 0.5f), DefaultTestFilter(), &ref, &p);
    if (point)
        *point = p;
    return ref;
}

// A whole search from a to b in one go; the status of its end.
inline dtStatus FindTestPath(dtNavMeshQuery& query, const Vector3f& a, const Vector3f& b, std::vector<dtPolyRef>& path,
                             int maxPath = 256)
{
    const dtQueryFilter filter = DefaultTestFilter();
    const dtPolyRef start = NearestTestPoly(query, a), end = NearestTestPoly(query, b);
    path.assign(size_t(maxPath), 0);
    dtStatus status = query.BeginPathSearch(start, end, a, b, filter);
    while (NavInProgress(status))
        status = query.StepPathSearch(1000, nullptr);
    int count = 0;
    status = query.EndPathSearch(path.data(), &count, maxPath);
    // Until here the vector holds maxPath entries, the room EndPathSearch may fill; now only the
    // polygons written remain.
    path.resize(size_t(count));
    return status;
}
