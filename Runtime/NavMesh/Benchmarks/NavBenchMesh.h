#pragma once

// The meshes of the path benchmarks, shared by the engine's search and its baselines.

#include <vector>

#include "Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshGeometry.h"
#include "Runtime/NavMesh/NavMeshQuery.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"
#include "Runtime/NavMesh/Tests/NavTestGrids.h"

// The two grids of the path pair: the open 64 x 64 grid (a path of 101 polygons, from cell (0, 0) to
// (50, 50)) and the same grid cut by three walls (a path winding past them from (0, 0) to (63, 0)), each
// searched with a pool large enough for the whole grid.
struct BenchMesh
{
    explicit BenchMesh(int grid)
        : start(0.5f, 0, 0.5f), end(grid == 0 ? Vector3f(50.5f, 0, 50.5f) : Vector3f(63.5f, 0, 0.5f))
    {
        EnsureEngineMemoryInitialized();
        set = BuildNavTileSet(grid == 0 ? OpenBenchGrid() : ThreeWallsBenchGrid());
        mesh = CreateNavMesh();
        LoadTileSet(mesh, set.data(), set.size());
        query = CreateNavMeshQuery(mesh, 65535);
        ResetQueryFilter(filter);
        startRef = Nearest(start);
        endRef = Nearest(end);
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
    // The engine's search: the path's length (0 when it failed or missed the end).
    int Search(dtPolyRef* path, int maxPath, int& expanded)
    {
        dtStatus status = query->BeginPathSearch(startRef, endRef, start, end, filter);
        while (NavInProgress(status))
            status = query->StepPathSearch(1 << 20, &expanded);
        int count = 0;
        status = query->EndPathSearch(path, &count, maxPath);
        return status == kNavSuccess ? count : 0;
    }
    Vector3f start, end;
    std::vector<uint8_t> set;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    dtPolyRef startRef = 0, endRef = 0;
};

constexpr int kMaxBenchPath = 512;
