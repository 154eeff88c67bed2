#pragma once

// The runtime navigation mesh: tiles in fixed slots found through a hash of their grid cell, joined by
// links, addressed by 32-bit polygon references (salt | slot | polygon). Built from tile sets; carved
// tiles come and go on the main thread between crowd updates. Nothing here logs: results are status words.

#include "Runtime/NavMesh/NavMeshTypes.h"

struct dtMeshTile
{
    uint32_t salt;
    uint32_t linksFreeList;
    NavTileHeader* header;
    NavPoly* polys;
    Vector3f* verts;
    NavLink* links;
    NavPolyDetail* detailMeshes;
    Vector3f* detailVerts;
    uint8_t* detailTris;
    NavBVNode* bvTree;
    NavOffMeshConnection* offMeshCons;
    uint8_t* data;
    int dataSize;
    int flags;
    dtMeshTile* next;
};

struct NavRuntimeLink
{
    dtPolyRef ref;
    int32_t next;
    uint8_t edge; // 0: the connection's start, 1: its end
    uint8_t side;
    uint8_t bmin;
    uint8_t bmax;
};

struct NavRuntimeConnection
{
    Vector3f start;
    Vector3f end;
    float radius;
    float costOverride;
    uint16_t poly;
    uint8_t bothWays;
    uint8_t endSide;
    uint32_t userId;
    int32_t firstLink;
    Vector3f snappedStart;
    Vector3f snappedEnd;
    uint32_t reserved;
    uint32_t areaMask;
    uint32_t area;
    int32_t nextUsed;
};

// The runtime links of one tile slot.
struct NavRuntimeLinkRecord
{
    int polyCount;
    int32_t* polyHeads;
    int32_t linkFree;
    int32_t linkCapacity;
    NavRuntimeLink* links;
    int32_t conFree;
    int32_t conCapacity;
    NavRuntimeConnection* cons;
    int32_t firstUsed;
};

struct dtNavMesh
{
    NavRuntimeLinkRecord* runtime;
    Vector3f origin;
    float tileWidth;
    float tileHeight;
    int maxTiles;
    int lookupSize;
    uint32_t lookupMask;
    int tileCount;
    dtMeshTile** lookup;
    dtMeshTile* freeList;
    dtMeshTile* tiles;
    uint32_t saltBits;
    uint32_t tileBits;
    uint32_t polyBits;
    uint32_t changeCounter;
    int tileRangeMin[2];
    int tileRangeMax[2];

    // The polygon of tile nearest to center within the box, with the closest point on it; 0 when none.
    dtPolyRef findNearestPolyInTile(const dtMeshTile* tile, const Vector3f& center, const Vector3f& halfExtents,
                                    Vector3f* outPoint) const;
};

// Handed found polygons in batches of at most 32.
class dtQueryCallback
{
public:
    virtual ~dtQueryCallback() = default;
    virtual void Process(const dtMeshTile* tile, const NavPoly* const* polys, const dtPolyRef* refs, int count) = 0;
};

// Tile sets (the baked container of every tile of a scene; the caller keeps the bytes).
dtStatus LoadTileSet(dtNavMesh* mesh, const uint8_t* setBytes, size_t setSize);
dtStatus RestoreTileFromSet(dtNavMesh* mesh, const uint8_t* setBytes, size_t setSize, int tileIndex);

dtNavMesh* CreateNavMesh();
void DestroyNavMesh(dtNavMesh* mesh);
dtStatus InitNavMesh(dtNavMesh* mesh, const Vector3f& origin, float tileWidth, float tileHeight, int maximumTiles,
                     int maximumPolygons, int slotCount);
// Adds tile data (layout of NavTileHeader and its sections); kNavTileFreeData hands it to the mesh.
dtStatus InsertTile(dtNavMesh* mesh, uint8_t* data, int size, int flags, dtTileRef wantedRef, dtTileRef* outTileRef);
// Removes a tile; its data comes back unless the mesh owned it.
dtStatus DetachTile(dtNavMesh* mesh, dtTileRef tileRef, uint8_t** outData, int* outSize);

// References.
inline dtPolyRef EncodePolyRef(const dtNavMesh* mesh, uint32_t salt, uint32_t tile, uint32_t poly)
{
    return (dtPolyRef(salt) << (mesh->polyBits + mesh->tileBits)) | (dtPolyRef(tile) << mesh->polyBits) | poly;
}
inline uint32_t DecodePolyRefSalt(const dtNavMesh* mesh, dtPolyRef ref)
{
    return (ref >> (mesh->polyBits + mesh->tileBits)) & ((1u << mesh->saltBits) - 1);
}
inline uint32_t DecodePolyRefTile(const dtNavMesh* mesh, dtPolyRef ref)
{
    return (ref >> mesh->polyBits) & ((1u << mesh->tileBits) - 1);
}
inline uint32_t DecodePolyRefPoly(const dtNavMesh* mesh, dtPolyRef ref) { return ref & ((1u << mesh->polyBits) - 1); }

dtTileRef TileRefOf(const dtNavMesh* mesh, const dtMeshTile* tile);
const dtMeshTile* TileAtIndex(const dtNavMesh* mesh, int i);
// Inline: the searches resolve several references for every polygon they visit.
inline dtStatus TileAndPolygonOfRef(const dtNavMesh* mesh, dtPolyRef ref, const dtMeshTile** outTile,
                                    const NavPoly** outPoly)
{
    if (!ref || !mesh || !mesh->tiles)
        return kNavFailure;
    const uint32_t slot = DecodePolyRefTile(mesh, ref);
    const uint32_t ip = DecodePolyRefPoly(mesh, ref);
    if (slot >= uint32_t(mesh->maxTiles))
        return kNavFailure | kNavInvalidParam;
    const dtMeshTile* tile = &mesh->tiles[slot];
    if (tile->salt != DecodePolyRefSalt(mesh, ref) || !tile->header || ip >= uint32_t(tile->header->polyCount))
        return kNavFailure | kNavInvalidParam;
    *outTile = tile;
    *outPoly = &tile->polys[ip];
    return kNavSuccess;
}
void TileAndPolygonOfRefUnchecked(const dtNavMesh* mesh, dtPolyRef ref, const dtMeshTile** tile, const NavPoly** poly);
const dtMeshTile* TileOfRef(const dtNavMesh* mesh, dtPolyRef ref);
bool IsPolygonRefValid(const dtNavMesh* mesh, dtPolyRef ref);

// Grid cells.
void CellOfPosition(const dtNavMesh* mesh, const Vector3f& position, int& x, int& y);
int TilesAtCell(const dtNavMesh* mesh, int x, int y, const dtMeshTile** out, int maxTiles);
const dtMeshTile* TileAtCell(const dtNavMesh* mesh, int x, int y, int layer);
int NeighbourTilesAtCell(const dtNavMesh* mesh, int x, int y, int side, const dtMeshTile** out, int maxTiles);

// Searches.
dtStatus QueryPolygonsInBox(const dtNavMesh* mesh, const Vector3f& center, const Vector3f& halfExtents,
                            dtQueryCallback& callback);
dtPolyRef FindNearestPolyInTile(const dtNavMesh* mesh, const dtMeshTile* tile, const Vector3f& center,
                                const Vector3f& halfExtents, Vector3f* outPoint);
inline dtPolyRef dtNavMesh::findNearestPolyInTile(const dtMeshTile* tile, const Vector3f& center,
                                                 const Vector3f& halfExtents, Vector3f* outPoint) const
{
    return FindNearestPolyInTile(this, tile, center, halfExtents, outPoint);
}
Vector3f ClosestPointOnPolygonInTile(const dtMeshTile* tile, const NavPoly* poly, const Vector3f& position);
// Searches one tile's polygons overlapping the box (ground polygons only), handing them on in batches.
void QueryPolygonsInTile(const dtNavMesh* mesh, const dtMeshTile* tile, const Vector3f& qmin, const Vector3f& qmax,
                         dtQueryCallback& callback);

// Change counter: 1 after creation, never 0.
void AdvanceChangeCounter(dtNavMesh* mesh);

// Off-mesh connections, baked and added at run time.
dtPolyRef AddRuntimeOffMeshLink(dtNavMesh* mesh, const Vector3f& start, const Vector3f& end, uint32_t userId,
                                int bothWays, int area);
void RemoveRuntimeOffMeshLink(dtNavMesh* mesh, dtPolyRef ref);
const NavRuntimeConnection* RuntimeOffMeshLinkOf(const dtNavMesh* mesh, dtPolyRef ref);
void ResetRuntimeLinks(dtNavMesh* mesh);
dtStatus OffMeshEndPoints(const dtNavMesh* mesh, dtPolyRef previousRef, dtPolyRef ref, Vector3f& outStart,
                          Vector3f& outEnd);
dtStatus OffMeshUserIdOf(const dtNavMesh* mesh, dtPolyRef ref, uint32_t& outId);
dtStatus SetOffMeshUserId(dtNavMesh* mesh, dtPolyRef ref, uint32_t id);
dtStatus SetOffMeshActive(dtNavMesh* mesh, dtPolyRef ref, bool active);
dtStatus SetOffMeshCostOverride(dtNavMesh* mesh, dtPolyRef ref, float cost);
int BakedOffMeshIndexOf(const dtNavMesh* mesh, dtPolyRef ref);
dtPolyRef BakedOffMeshRef(const dtNavMesh* mesh, int slot, int index);
bool CanEnterRuntimeLink(const dtNavMesh* mesh, dtPolyRef a, dtPolyRef b);
const NavRuntimeLink* FirstRuntimeLinkOf(const dtNavMesh* mesh, const dtMeshTile* tile, dtPolyRef ref);
const NavRuntimeLink* NextRuntimeLinkOf(const dtNavMesh* mesh, const dtMeshTile* tile, const NavRuntimeLink* link);

// Internal to the mesh's sources: the runtime-link records of a slot as tiles come and go.
void ResetRuntimeRecordForTile(dtNavMesh* mesh, int slot, int polyCount);
void ClearRuntimeRecordForTile(dtNavMesh* mesh, int slot);
void FreeRuntimeRecord(NavRuntimeLinkRecord& record);
