// Tile sets as the navigation mesh asset hands them over: loaded whole, one tile restored, then a
// nearest-polygon search, a path search and its corners over whatever loaded.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshQuery.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"

void ZanthFuzzInitialize() { EnsureEngineMemoryInitialized(); }

// Both seeds are complete sets from the tile builder, so mutation starts close to well-formed
// input.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    NavGridDesc flat;
    flat.tilesX = flat.tilesZ = 2;
    flat.cellsPerTile = 3;
    const std::vector<uint8_t> flatSet = BuildNavTileSet(flat);
    seeds.Add("flat-2x2", flatSet.data(), flatSet.size());

    NavGridDesc linked = flat;
    linked.boundingTree = false;
    // Two tiles of three cells each way make 6 by 6, hence 36 entries; both arrays must change
    // with tilesX, tilesZ or cellsPerTile.
    linked.cells.assign(36, 1);
    linked.cells[14] = linked.cells[15] = 0;
    linked.heights.assign(36, 0.25f);
    NavGridOffMeshLink link;
    link.start = Vector3f(0.5f, 0.25f, 0.5f);
    link.end = Vector3f(5.5f, 0.25f, 5.5f);
    linked.offMeshLinks.push_back(link);
    const std::vector<uint8_t> linkedSet = BuildNavTileSet(linked);
    seeds.Add("linked-no-tree", linkedSet.data(), linkedSet.size());
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    dtNavMesh* mesh = CreateNavMesh();
    if (!mesh)
        return 0;
    const dtStatus loaded = LoadTileSet(mesh, data, size);
    // Runs even when the load failed, so restoring a tile is also tried on a mesh in whatever
    // state the load left.
    RestoreTileFromSet(mesh, data, size, 0);
    if (!NavFailed(loaded))
    {
        dtNavMeshQuery* query = CreateNavMeshQuery(mesh, 128);
        if (query)
        {
            dtQueryFilter filter;
            ResetQueryFilter(filter);
            const Vector3f a(0.5f, 0.25f, 0.5f), b(5.5f, 0.25f, 4.5f), ext(1.0f, 1.0f, 1.0f);
            // Both start at 0, the reference for no polygon, so a set with nothing near a or b
            // still gives the path search defined references.
            dtPolyRef start = 0, end = 0;
            Vector3f pa, pb;
            query->findNearestPoly(a, ext, filter, &start, &pa);
            query->findNearestPoly(b, ext, filter, &end, &pb);
            dtStatus status = query->BeginPathSearch(start, end, pa, pb, filter);
            // The cap of 64 steps ends the loop even if the search keeps reporting progress, which
            // bounds the time one input can take.
            for (int i = 0; i < 64 && NavInProgress(status); ++i)
                status = query->StepPathSearch(16, nullptr);
            dtPolyRef path[32];
            int count = 0;
            query->EndPathSearch(path, &count, 32);
            Vector3f points[8];
            uint8_t flags[8];
            dtPolyRef refs[8];
            int corners = 0;
            if (count > 0)
                query->StraightPath(pa, pb, path, count, points, flags, refs, &corners, 8);
            AddRuntimeOffMeshLink(mesh, a, b, 1, 1, 0);
            // Goes before DestroyNavMesh because the query was created on this mesh.
            DestroyNavMeshQuery(query);
        }
    }
    DestroyNavMesh(mesh);
    return 0;
}
