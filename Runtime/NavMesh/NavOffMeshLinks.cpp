/*
 * Adds and removes off-mesh connections at run time, and reads or edits those baked into tiles.
 * Each tile slot has a record with a pool of links and one of connections, chained by index with
 * -1 as the end. Adding snaps both ends to polygons, reserves pool space, then links connection
 * and polygons to each other. A runtime connection's reference holds a polygon number past its
 * tile's baked count, which is how lookups tell the two kinds apart. A slot's record must be reset
 * to its tile's polygon count before links go in.
 */
#include <cmath>
#include <cstring>

#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshGeometry.h"

namespace
{
void SetNextFree(NavRuntimeLink& link, int32_t next) { link.next = next; }
void SetNextFree(NavRuntimeConnection& con, int32_t next) { con.nextUsed = next; }

// Doubles a pool, starting at 4 entries, and puts the new ones in front of the free list: growing
// from 4 to 8 chains 4, 5, 6, 7, then the old head. Entries may move, so pointers into the pool
// die here while indexes stay good. On failure the pool is left as it was.
template<class Record>
bool GrowPool(Record*& items, int32_t& capacity, int32_t& freeHead)
{
    const int32_t newCapacity = capacity == 0 ? 4 : capacity * 2;
    if (newCapacity > (1 << 24))
        return false;
    Record* grown = static_cast<Record*>(NavRealloc(items, sizeof(Record) * size_t(newCapacity)));
    if (!grown)
        return false;
    std::memset(grown + capacity, 0, sizeof(Record) * size_t(newCapacity - capacity));
    for (int32_t i = capacity; i < newCapacity; ++i)
        SetNextFree(grown[i], i + 1 < newCapacity ? i + 1 : freeHead);
    freeHead = capacity;
    items = grown;
    capacity = newCapacity;
    return true;
}

int CountFreeLinks(const NavRuntimeLinkRecord& record)
{
    int n = 0;
    for (int32_t i = record.linkFree; i != -1; i = record.links[i].next)
        ++n;
    return n;
}

// Callers reserve before they link, because TakeLink doesn't test for an empty free list.
bool ReserveLinks(NavRuntimeLinkRecord& record, int count)
{
    while (CountFreeLinks(record) < count)
        if (!GrowPool(record.links, record.linkCapacity, record.linkFree))
            return false;
    return true;
}

int32_t TakeLink(NavRuntimeLinkRecord& record)
{
    const int32_t i = record.linkFree;
    record.linkFree = record.links[i].next;
    return i;
}

void ReturnLink(NavRuntimeLinkRecord& record, int32_t i)
{
    record.links[i].next = record.linkFree;
    record.linkFree = i;
}

// Prepends, so lists run newest first. head is a connection's firstLink or a polygon's entry in
// polyHeads, and must belong to this same record.
void PushRuntimeLink(NavRuntimeLinkRecord& record, int32_t& head, dtPolyRef ref, uint8_t edge, uint8_t side)
{
    const int32_t i = TakeLink(record);
    NavRuntimeLink& link = record.links[i];
    link.ref = ref;
    link.edge = edge;
    link.side = side;
    link.bmin = link.bmax = 0;
    link.next = head;
    head = i;
}

// Returns all entries to the free lists and keeps the memory. polyHeads isn't touched, so callers
// must set its heads to -1 or they would lead into the free chain.
void RebuildFreeLists(NavRuntimeLinkRecord& record)
{
    for (int32_t i = 0; i < record.linkCapacity; ++i)
        record.links[i].next = i + 1 < record.linkCapacity ? i + 1 : -1;
    record.linkFree = record.linkCapacity > 0 ? 0 : -1;
    for (int32_t i = 0; i < record.conCapacity; ++i)
    {
        record.cons[i].nextUsed = i + 1 < record.conCapacity ? i + 1 : -1;
        record.cons[i].firstLink = -1;
    }
    record.conFree = record.conCapacity > 0 ? 0 : -1;
    record.firstUsed = -1;
}

int SlotOfTile(const dtNavMesh* mesh, const dtMeshTile* tile) { return int(tile - mesh->tiles); }

// The connection a reference names, with its tile and index; null when it names none.
NavRuntimeConnection* ConnectionOf(const dtNavMesh* mesh, dtPolyRef ref, const dtMeshTile** outTile, int* outIndex)
{
    const dtMeshTile* tile = TileOfRef(mesh, ref);
    if (!tile)
        return nullptr;
    // Numbers from polyCount up are connections: with 16 baked polygons, 18 is connection 2, while
    // 5 gives -11 and is refused.
    const int64_t index = int64_t(DecodePolyRefPoly(mesh, ref)) - tile->header->polyCount;
    NavRuntimeLinkRecord& record = mesh->runtime[SlotOfTile(mesh, tile)];
    if (index < 0 || index >= record.conCapacity)
        return nullptr;
    if (outTile)
        *outTile = tile;
    if (outIndex)
        *outIndex = int(index);
    return &record.cons[index];
}

// Baked connections are polygons numbered in order from offMeshBase: with a base of 16, polygon 17
// is connection 1. Outputs are written only on success.
bool BakedConnectionOf(const dtNavMesh* mesh, dtPolyRef ref, const dtMeshTile** outTile, const NavPoly** outPoly, int* outIndex)
{
    const dtMeshTile* tile;
    const NavPoly* poly;
    if (NavFailed(TileAndPolygonOfRef(mesh, ref, &tile, &poly)) || poly->Type() != kNavPolyOffMesh)
        return false;
    const int index = int(poly - tile->polys) - tile->header->offMeshBase;
    if (index < 0 || index >= tile->header->offMeshConCount)
        return false;
    *outTile = tile;
    *outPoly = poly;
    *outIndex = index;
    return true;
}

// Half a turn in a circle of eight sides: 6 gives 2. kNavNoSide would turn into 3, so callers test
// for it first.
uint8_t Opposite(uint8_t side) { return uint8_t((side + 4) & 7); }
} // namespace

// Gives each polygon of the slot's tile an empty list head, then empties both pools without
// freeing them.
void ResetRuntimeRecordForTile(dtNavMesh* mesh, int slot, int polyCount)
{
    NavRuntimeLinkRecord& record = mesh->runtime[slot];
    NavFree(record.polyHeads);
    record.polyHeads = nullptr;
    record.polyCount = 0;
    if (polyCount > 0)
    {
        record.polyHeads = static_cast<int32_t*>(NavAlloc(sizeof(int32_t) * size_t(polyCount)));
        if (!record.polyHeads)
            return;
        std::memset(record.polyHeads, 0xFF, sizeof(int32_t) * size_t(polyCount));
        record.polyCount = polyCount;
    }
    RebuildFreeLists(record);
}

// Both pools stay allocated for the slot's next tile; ResetRuntimeRecordForTile makes their
// entries free again.
void ClearRuntimeRecordForTile(dtNavMesh* mesh, int slot)
{
    NavRuntimeLinkRecord& record = mesh->runtime[slot];
    record.polyCount = 0;
    NavFree(record.polyHeads);
    record.polyHeads = nullptr;
    record.firstUsed = -1;
}

void FreeRuntimeRecord(NavRuntimeLinkRecord& record)
{
    NavFree(record.polyHeads);
    NavFree(record.links);
    NavFree(record.cons);
    std::memset(&record, 0, sizeof(record));
    // Zero is a real index, so empty heads need -1 after the clearing.
    record.linkFree = record.conFree = record.firstUsed = -1;
}

void ResetRuntimeLinks(dtNavMesh* mesh)
{
    for (int i = 0; mesh->runtime && i < mesh->maxTiles; ++i)
    {
        NavRuntimeLinkRecord& record = mesh->runtime[i];
        RebuildFreeLists(record);
        for (int p = 0; p < record.polyCount; ++p)
            record.polyHeads[p] = -1;
    }
}

// Returns the new reference, or 0 when refused. Tiles, snapping, pool space and number range are
// settled before any entry is taken, so a refusal leaves at most larger pools and no half-linked
// connection.
dtPolyRef AddRuntimeOffMeshLink(dtNavMesh* mesh, const Vector3f& start, const Vector3f& end, uint32_t userId,
                                int bothWays, int area)
{
    if (!mesh || mesh->tileCount == 0)
        return 0;
    int cx, cy;
    CellOfPosition(mesh, start, cx, cy);
    const dtMeshTile* startTile = TileAtCell(mesh, cx, cy, 0);
    if (!startTile)
        return 0;
    const NavTileHeader& header = *startTile->header;
    // An end within the start tile's bounds stays in that tile; otherwise only a layer 0 neighbour
    // on the side it lies towards will do.
    const uint8_t endSide = SideOfPointOutsideBox(end, header.bmin, header.bmax);
    const dtMeshTile* endTile = startTile;
    if (endSide != kNavNoSide)
    {
        endTile = nullptr;
        const dtMeshTile* found[kNavMaxTilesPerCell];
        const int n = NeighbourTilesAtCell(mesh, cx, cy, endSide, found, kNavMaxTilesPerCell);
        for (int i = 0; i < n && !endTile; ++i)
            if (found[i]->header->layer == 0)
                endTile = found[i];
        if (!endTile)
            return 0;
    }
    const float radius = header.walkableRadius, climb = header.walkableClimb;
    const Vector3f ext(radius, climb, radius);
    Vector3f snappedStart, snappedEnd;
    const dtPolyRef startRef = FindNearestPolyInTile(mesh, startTile, start, ext, &snappedStart);
    const dtPolyRef endRef = FindNearestPolyInTile(mesh, endTile, end, ext, &snappedEnd);
    if (!startRef || !endRef)
        return 0;
    // The search box reaches past the radius at its corners: with radius 0.5, a snap 0.4 off in
    // both x and z gives 0.32, over 0.25, and is refused.
    if (NavDistSqr2D(snappedStart, start) > radius * radius || std::fabs(snappedStart.y - start.y) > climb ||
        NavDistSqr2D(snappedEnd, end) > radius * radius || std::fabs(snappedEnd.y - end.y) > climb)
        return 0;

    const int startSlot = SlotOfTile(mesh, startTile), endSlot = SlotOfTile(mesh, endTile);
    NavRuntimeLinkRecord& record = mesh->runtime[startSlot];
    NavRuntimeLinkRecord& endRecord = mesh->runtime[endSlot];
    if (record.conFree == -1 && !GrowPool(record.cons, record.conCapacity, record.conFree))
        return 0;
    // The number has to fit the reference's polygon bits: with polyBits 6 and 60 baked polygons,
    // connections 0 to 3 fit and 4 doesn't.
    const int64_t polyIndex = int64_t(header.polyCount) + record.conFree;
    if (polyIndex >= (int64_t(1) << mesh->polyBits))
        return 0;
    const bool twoWay = bothWays != 0;
    // Three links go in the start tile's record: connection to each end polygon, and start polygon
    // to connection. The way back needs one more, from the end polygon's own tile.
    if (!ReserveLinks(record, 3 + (twoWay && endSlot == startSlot ? 1 : 0)) ||
        (twoWay && endSlot != startSlot && !ReserveLinks(endRecord, 1)))
        return 0;

    // Taken only after all growing is done, since growing cons would move the entry con refers to.
    const int32_t index = record.conFree;
    NavRuntimeConnection& con = record.cons[index];
    record.conFree = con.nextUsed;
    con.nextUsed = record.firstUsed;
    record.firstUsed = index;
    con.start = start;
    con.end = end;
    con.radius = radius;
    con.costOverride = -1.0f;
    con.poly = 0;
    con.bothWays = twoWay ? 1 : 0;
    con.endSide = endSide;
    con.userId = userId;
    con.firstLink = -1;
    con.snappedStart = snappedStart;
    con.snappedEnd = snappedEnd;
    con.reserved = 0;
    // The mask wraps at 32 while area keeps its full value: area 35 gives mask 8.
    con.areaMask = 1u << (area & 31);
    con.area = uint32_t(area);
    // Edge 0 marks the start and 1 the end; OffMeshEndPoints reads the direction from it.
    PushRuntimeLink(record, con.firstLink, startRef, 0, kNavNoSide);
    PushRuntimeLink(record, con.firstLink, endRef, 1, kNavNoSide);

    const dtPolyRef ref = EncodePolyRef(mesh, startTile->salt, uint32_t(startSlot), uint32_t(polyIndex));
    PushRuntimeLink(record, record.polyHeads[DecodePolyRefPoly(mesh, startRef)], ref, 0, kNavNoSide);
    // Leaving this link out makes the connection one-way: CanEnterRuntimeLink then finds no way in
    // from the end polygon.
    if (twoWay)
        PushRuntimeLink(endRecord, endRecord.polyHeads[DecodePolyRefPoly(mesh, endRef)], ref, 1,
                        endSide == kNavNoSide ? kNavNoSide : Opposite(endSide));
    AdvanceChangeCounter(mesh);
    return ref;
}

// The polygons' links go first, because the connection's own links are what name those polygons.
// Its links and then its entry return to the free lists after that.
void RemoveRuntimeOffMeshLink(dtNavMesh* mesh, dtPolyRef ref)
{
    const dtMeshTile* tile;
    int index;
    NavRuntimeConnection* con = ConnectionOf(mesh, ref, &tile, &index);
    if (!con)
        return;
    NavRuntimeLinkRecord& record = mesh->runtime[SlotOfTile(mesh, tile)];
    // ConnectionOf also accepts a free entry, so this list decides whether the connection is live.
    // used ends on the field holding the index, ready for unlinking.
    int32_t* used = &record.firstUsed;
    while (*used != -1 && *used != index)
        used = &record.cons[*used].nextUsed;
    if (*used == -1)
        return;

    for (int32_t l = con->firstLink; l != -1; l = record.links[l].next)
    {
        const dtPolyRef target = record.links[l].ref;
        const dtMeshTile* targetTile = TileOfRef(mesh, target);
        if (!targetTile)
            continue;
        NavRuntimeLinkRecord& targetRecord = mesh->runtime[SlotOfTile(mesh, targetTile)];
        const uint32_t ip = DecodePolyRefPoly(mesh, target);
        if (ip >= uint32_t(targetRecord.polyCount))
            continue;
        // Points at the field holding the current index, so head and inner links unlink alike.
        // After a removal it stays put, as that field already holds the next link.
        int32_t* prev = &targetRecord.polyHeads[ip];
        while (*prev != -1)
        {
            NavRuntimeLink& link = targetRecord.links[*prev];
            if (link.ref == ref)
            {
                const int32_t freed = *prev;
                *prev = link.next;
                ReturnLink(targetRecord, freed);
            }
            else
                prev = &link.next;
        }
    }
    while (con->firstLink != -1)
    {
        // The next index is read before ReturnLink overwrites it with the free chain.
        const int32_t l = con->firstLink;
        con->firstLink = record.links[l].next;
        ReturnLink(record, l);
    }
    *used = con->nextUsed;
    con->nextUsed = record.conFree;
    record.conFree = index;
    AdvanceChangeCounter(mesh);
}

const NavRuntimeConnection* RuntimeOffMeshLinkOf(const dtNavMesh* mesh, dtPolyRef ref)
{
    return ConnectionOf(mesh, ref, nullptr, nullptr);
}

// Gives the ends in order of travel when entered from previousRef. Runtime connections give
// snapped points and fail if previousRef isn't linked to them; baked ones give their polygon's two
// vertices.
dtStatus OffMeshEndPoints(const dtNavMesh* mesh, dtPolyRef previousRef, dtPolyRef ref, Vector3f& outStart, Vector3f& outEnd)
{
    const dtMeshTile* tile;
    if (const NavRuntimeConnection* con = ConnectionOf(mesh, ref, &tile, nullptr))
    {
        const NavRuntimeLinkRecord& record = mesh->runtime[SlotOfTile(mesh, tile)];
        for (int32_t l = con->firstLink; l != -1; l = record.links[l].next)
            if (record.links[l].ref == previousRef)
            {
                const bool forward = record.links[l].edge == 0;
                outStart = forward ? con->snappedStart : con->snappedEnd;
                outEnd = forward ? con->snappedEnd : con->snappedStart;
                return kNavSuccess;
            }
        return kNavFailure;
    }
    const NavPoly* poly;
    if (NavFailed(TileAndPolygonOfRef(mesh, ref, &tile, &poly)) || poly->Type() != kNavPolyOffMesh)
        return kNavFailure;
    // The edge 0 link leads to the polygon at vertex 0, so coming from another polygon swaps the
    // ends. With no such link the order stays 0 to 1.
    int first = 0, second = 1;
    for (uint32_t l = poly->firstLink; l != kNavNullLink; l = tile->links[l].next)
        if (tile->links[l].edge == 0)
        {
            if (tile->links[l].ref != previousRef)
                first = 1, second = 0;
            break;
        }
    outStart = tile->verts[poly->verts[first]];
    outEnd = tile->verts[poly->verts[second]];
    return kNavSuccess;
}

dtStatus OffMeshUserIdOf(const dtNavMesh* mesh, dtPolyRef ref, uint32_t& outId)
{
    if (const NavRuntimeConnection* con = ConnectionOf(mesh, ref, nullptr, nullptr))
    {
        outId = con->userId;
        return kNavSuccess;
    }
    const dtMeshTile* tile;
    const NavPoly* poly;
    int index;
    if (!BakedConnectionOf(mesh, ref, &tile, &poly, &index))
        return kNavFailure;
    outId = tile->offMeshCons[index].userId;
    return kNavSuccess;
}

// Serves baked connections only and, unlike the two setters below, leaves the change counter
// alone.
dtStatus SetOffMeshUserId(dtNavMesh* mesh, dtPolyRef ref, uint32_t id)
{
    const dtMeshTile* tile;
    const NavPoly* poly;
    int index;
    if (!BakedConnectionOf(mesh, ref, &tile, &poly, &index))
        return kNavFailure;
    const_cast<dtMeshTile*>(tile)->offMeshCons[index].userId = id;
    return kNavSuccess;
}

// Off means polygon flags of 0, which share no bit with an include mask. On rebuilds them from the
// area alone: area 3 gives flags 8.
dtStatus SetOffMeshActive(dtNavMesh* mesh, dtPolyRef ref, bool active)
{
    const dtMeshTile* tile;
    const NavPoly* poly;
    int index;
    if (!BakedConnectionOf(mesh, ref, &tile, &poly, &index))
        return kNavFailure;
    NavPoly* writable = const_cast<NavPoly*>(poly);
    if (active)
        writable->flags = 1u << (writable->Area() & 31);
    else if (writable->flags != 0)
        writable->flags = 0;
    AdvanceChangeCounter(mesh);
    return kNavSuccess;
}

dtStatus SetOffMeshCostOverride(dtNavMesh* mesh, dtPolyRef ref, float cost)
{
    // A negative cost, or NaN as it fails the comparison, becomes -1, the value new runtime
    // connections start with; 0 is kept.
    const float stored = cost >= 0.0f ? cost : -1.0f;
    if (NavRuntimeConnection* con = ConnectionOf(mesh, ref, nullptr, nullptr))
        con->costOverride = stored;
    else
    {
        const dtMeshTile* tile;
        const NavPoly* poly;
        int index;
        if (!BakedConnectionOf(mesh, ref, &tile, &poly, &index))
            return kNavFailure;
        const_cast<dtMeshTile*>(tile)->offMeshCons[index].costOverride = stored;
    }
    AdvanceChangeCounter(mesh);
    return kNavSuccess;
}

int BakedOffMeshIndexOf(const dtNavMesh* mesh, dtPolyRef ref)
{
    const dtMeshTile* tile;
    const NavPoly* poly;
    int index;
    return BakedConnectionOf(mesh, ref, &tile, &poly, &index) ? index : -1;
}

// The reverse of BakedOffMeshIndexOf: base 16 and index 1 give polygon 17. An empty or
// out-of-range slot gives 0; index must be below the tile's offMeshConCount.
dtPolyRef BakedOffMeshRef(const dtNavMesh* mesh, int slot, int index)
{
    if (!mesh->tiles || slot < 0 || slot >= mesh->maxTiles || !mesh->tiles[slot].header)
        return 0;
    const dtMeshTile& tile = mesh->tiles[slot];
    return EncodePolyRef(mesh, tile.salt, uint32_t(slot), uint32_t(tile.header->offMeshBase + index));
}

// Tests only the step from a polygon onto a runtime connection; other steps pass. The polygon's
// own list must hold the connection.
bool CanEnterRuntimeLink(const dtNavMesh* mesh, dtPolyRef a, dtPolyRef b)
{
    if (!ConnectionOf(mesh, b, nullptr, nullptr) || ConnectionOf(mesh, a, nullptr, nullptr))
        return true;
    const dtMeshTile* tile = TileOfRef(mesh, a);
    if (!tile)
        return false;
    for (const NavRuntimeLink* link = FirstRuntimeLinkOf(mesh, tile, a); link; link = NextRuntimeLinkOf(mesh, tile, link))
        if (link->ref == b)
            return true;
    return false;
}

// tile must be the one ref names. The pointer is into the links pool and lasts only until an add
// grows it.
const NavRuntimeLink* FirstRuntimeLinkOf(const dtNavMesh* mesh, const dtMeshTile* tile, dtPolyRef ref)
{
    const NavRuntimeLinkRecord& record = mesh->runtime[SlotOfTile(mesh, tile)];
    const uint32_t ip = DecodePolyRefPoly(mesh, ref);
    int32_t head = -1;
    if (ip < uint32_t(tile->header->polyCount))
        head = ip < uint32_t(record.polyCount) ? record.polyHeads[ip] : -1;
    else if (ip - uint32_t(tile->header->polyCount) < uint32_t(record.conCapacity))
        head = record.cons[ip - tile->header->polyCount].firstLink;
    return head == -1 ? nullptr : &record.links[head];
}

// next is an index into one tile's pool, so pass the same tile as to FirstRuntimeLinkOf.
const NavRuntimeLink* NextRuntimeLinkOf(const dtNavMesh* mesh, const dtMeshTile* tile, const NavRuntimeLink* link)
{
    const NavRuntimeLinkRecord& record = mesh->runtime[SlotOfTile(mesh, tile)];
    return link->next == -1 ? nullptr : &record.links[link->next];
}
