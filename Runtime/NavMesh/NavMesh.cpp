/*
 * Keeps navigation tiles in an array of slots and links each new tile to its neighbours.
 * InsertTile validates a data block, takes a slot from the free list, enters it in a hash lookup
 * by cell, points the tile's sections into the block and builds links both ways; DetachTile undoes
 * this. References pack salt, slot and polygon number, and the salt changes when a slot is
 * emptied, so old references stop matching. Box searches go from cells to tiles to polygons and
 * pass batches to a callback, which the linking code also uses to land off-mesh connections.
 * InitNavMesh must succeed before tiles can go in.
 */
#include "Runtime/NavMesh/NavMesh.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/NavMesh/NavMeshGeometry.h"
#include "Runtime/NavMesh/NavMeshNodePool.h"

namespace
{
// FloorCell holds positions, and ValidateTileData holds tiles, within this distance of 0, so
// adding 1 to reach a neighbour cannot overflow an int.
constexpr int kCellLimit = 16777216;

// Sides run 0 to 7 around a cell, so the one across is four steps on, wrapped by the mask: 1 gives
// 5 and 6 gives 2.
int OppositeSide(int side) { return (side + 4) & 7; }

int FloorCell(float quotient)
{
    // NaN lands on the lower limit with the rest of what is out of range.
    if (!(quotient >= -float(kCellLimit)))
        quotient = -float(kCellLimit);
    else if (quotient > float(kCellLimit))
        quotient = float(kCellLimit);
    // Rounds down rather than toward zero, so -0.5 falls in cell -1. The clamp must come first,
    // since converting an out-of-range float to int is undefined.
    return int(std::floor(quotient));
}

uint32_t CellHash(int x, int y, uint32_t mask)
{
    // The casts make negative cells wrap in a defined way, and the mask needs a power-of-two
    // table. Cells can share a bucket: with a mask of 3, (0,0) and (1,1) both give 0, so readers
    // compare coordinates too.
    return (uint32_t(x) * 0x8DA6B343u + uint32_t(y) * 0xD8163841u) & mask;
}

uint16_t QuantizeSaturated(float value)
{
    // The negated test sends NaN to 0 as well. With the cap below, the final cast stays within
    // uint16_t, outside which it is undefined.
    if (!(value > 0.0f))
        return 0;
    if (value >= 65535.0f)
        return 65535;
    return uint16_t(value);
}

// Takes the head of the tile's pool of unused links. The pool uses the same next field as the
// polygon chains, so a link sits in one list at a time.
uint32_t AllocLink(dtMeshTile* tile)
{
    if (tile->linksFreeList == kNavNullLink)
        return kNavNullLink;
    const uint32_t link = tile->linksFreeList;
    tile->linksFreeList = tile->links[link].next;
    return link;
}

// Overwrites next, so a caller walking a chain has to read the following link first, as
// UnconnectLinks does.
void FreeLink(dtMeshTile* tile, uint32_t link)
{
    tile->links[link].next = tile->linksFreeList;
    tile->linksFreeList = link;
}

// Puts the link at the head of the polygon's chain. When the pool, sized by the header's
// maxLinkCount, is empty, the link is dropped without a report and the tile simply lacks that
// connection.
void PushLink(dtMeshTile* tile, NavPoly& poly, dtPolyRef ref, uint8_t edge, uint8_t side, uint8_t bmin, uint8_t bmax)
{
    const uint32_t idx = AllocLink(tile);
    if (idx == kNavNullLink)
        return;
    NavLink& link = tile->links[idx];
    link.ref = ref;
    link.edge = edge;
    link.side = side;
    link.bmin = bmin;
    link.bmax = bmax;
    link.next = poly.firstLink;
    poly.firstLink = idx;
}

int SlotOf(const dtNavMesh* mesh, const dtMeshTile* tile) { return int(tile - mesh->tiles); }

dtPolyRef PolyRefBase(const dtNavMesh* mesh, const dtMeshTile* tile)
{
    // Encodes polygon 0, so callers can OR a polygon number into the low bits.
    return EncodePolyRef(mesh, tile->salt, uint32_t(SlotOf(mesh, tile)), 0);
}

// Checks that every index the tile holds stays inside its own sections, so a damaged tile is refused
// instead of being read past its end.
dtStatus ValidateTileData(const dtNavMesh* mesh, const uint8_t* data, int size)
{
    if (!data || size < int(sizeof(NavTileHeader)))
        return kNavFailure | kNavInvalidParam;
    NavTileHeader header;
    std::memcpy(&header, data, sizeof(header));
    if (header.magic != kNavTileMagic)
        return kNavFailure | kNavWrongMagic;
    if (header.version != kNavTileVersion)
        return kNavFailure | kNavWrongVersion;
    // Negative counts yield -1, and the sum is 64-bit, so large counts cannot wrap to a small
    // size. Once this passes, the section pointers below stay inside the block.
    const int64_t needed = NavTileDataSize(header);
    if (needed < 0 || needed > int64_t(size))
        return kNavFailure | kNavInvalidParam;
    if (header.x < -kCellLimit || header.x > kCellLimit || header.y < -kCellLimit || header.y > kCellLimit)
        return kNavFailure | kNavInvalidParam;
    // A larger polygon number would spill into the other bits of its reference. With polyBits at
    // 10, 1024 polygons pass and 1025 are refused.
    if (int64_t(header.polyCount) > (int64_t(1) << mesh->polyBits))
        return kNavFailure | kNavInvalidParam;
    if (header.offMeshConCount > 0 &&
        (header.offMeshBase < 0 || int64_t(header.offMeshBase) + header.offMeshConCount > header.polyCount))
        return kNavFailure | kNavInvalidParam;

    const uint8_t* p = data + sizeof(NavTileHeader);
    // Section order and strides must agree with SetSectionPointers and NavTileDataSize, so a
    // layout change touches all three. The link section is passed over because insertion rewrites
    // it.
    p += size_t(header.vertCount) * 12;
    const NavPoly* polys = reinterpret_cast<const NavPoly*>(p);
    p += size_t(header.polyCount) * sizeof(NavPoly) + size_t(header.maxLinkCount) * sizeof(NavLink);
    const NavPolyDetail* details = reinterpret_cast<const NavPolyDetail*>(p);
    p += size_t(header.detailMeshCount) * sizeof(NavPolyDetail) + size_t(header.detailVertCount) * 12;
    const uint16_t* tris = reinterpret_cast<const uint16_t*>(p);
    p += size_t(header.detailTriCount) * 8;
    const NavBVNode* nodes = reinterpret_cast<const NavBVNode*>(p);
    p += size_t(header.bvNodeCount) * sizeof(NavBVNode);
    const NavOffMeshConnection* cons = reinterpret_cast<const NavOffMeshConnection*>(p);

    for (int i = 0; i < header.polyCount; ++i)
    {
        const NavPoly& poly = polys[i];
        if (poly.vertCount > kNavMaxPolyVerts || poly.Type() > kNavPolyOffMesh)
            return kNavFailure | kNavInvalidParam;
        // The off-mesh linking code writes through verts[0] and verts[1] of these polygons, so
        // both have to be present.
        if (poly.Type() == kNavPolyOffMesh && poly.vertCount != 2)
            return kNavFailure | kNavInvalidParam;
        // ClosestPointOnPolygonInTile uses the polygon's number as an index into the detail
        // meshes. A tile with none is accepted, since the polygon's own corners then serve.
        if (poly.Type() == kNavPolyGround && header.detailMeshCount > 0 && i >= header.detailMeshCount)
            return kNavFailure | kNavInvalidParam;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (poly.verts[j] >= header.vertCount)
                return kNavFailure | kNavInvalidParam;
            // An internal neighbour is stored as its number plus one, with 0 for none, so a value
            // equal to polyCount is in range. With kNavExternalLink set, the low byte is a side
            // instead.
            const uint16_t nei = poly.neis[j];
            if (nei & kNavExternalLink)
            {
                if ((nei & 0xFF) > 7)
                    return kNavFailure | kNavInvalidParam;
            }
            else if (nei != 0 && nei > header.polyCount)
                return kNavFailure | kNavInvalidParam;
        }
    }
    for (int i = 0; i < header.detailMeshCount; ++i)
    {
        const NavPolyDetail& detail = details[i];
        if (int64_t(detail.vertBase) + detail.vertCount > header.detailVertCount ||
            int64_t(detail.triBase) + detail.triCount > header.detailTriCount)
            return kNavFailure | kNavInvalidParam;
        const int polyVerts = i < header.polyCount ? polys[i].vertCount : 0;
        for (int t = 0; t < detail.triCount; ++t)
        {
            // Each triangle is four 16-bit values, the first three being corners. Values below
            // polyVerts name polygon corners, later ones detail vertices: with 4 corners and 2
            // detail vertices, 0 to 5 pass and 6 is refused.
            const uint16_t* tri = tris + (size_t(detail.triBase) + size_t(t)) * 4;
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= polyVerts && int(tri[k]) - polyVerts >= int(detail.vertCount))
                    return kNavFailure | kNavInvalidParam;
        }
    }
    for (int i = 0; i < header.bvNodeCount; ++i)
    {
        // From 0 up this is a leaf's polygon number; below 0 it is the negated count of nodes to
        // skip when the box misses.
        const int32_t index = nodes[i].i;
        if (index >= header.polyCount || index < -header.bvNodeCount)
            return kNavFailure | kNavInvalidParam;
    }
    for (int i = 0; i < header.offMeshConCount; ++i)
    {
        const NavOffMeshConnection& con = cons[i];
        // Linking moves the vertices of this polygon, so it has to be an off-mesh one; a ground
        // polygon would have its shape changed.
        if (con.poly >= header.polyCount || polys[con.poly].Type() != kNavPolyOffMesh ||
            (con.side > 7 && con.side != kNavNoSide))
            return kNavFailure | kNavInvalidParam;
    }
    return kNavSuccess;
}

void SetSectionPointers(dtMeshTile* tile, uint8_t* data)
{
    // Points into data without copying, so the block has to outlive the tile, and links and moved
    // vertices are written into it. Nothing is checked here; ValidateTileData must have passed.
    NavTileHeader* header = reinterpret_cast<NavTileHeader*>(data);
    uint8_t* p = data + sizeof(NavTileHeader);
    tile->header = header;
    tile->verts = reinterpret_cast<Vector3f*>(p);
    p += size_t(header->vertCount) * 12;
    tile->polys = reinterpret_cast<NavPoly*>(p);
    p += size_t(header->polyCount) * sizeof(NavPoly);
    tile->links = reinterpret_cast<NavLink*>(p);
    p += size_t(header->maxLinkCount) * sizeof(NavLink);
    tile->detailMeshes = reinterpret_cast<NavPolyDetail*>(p);
    p += size_t(header->detailMeshCount) * sizeof(NavPolyDetail);
    tile->detailVerts = reinterpret_cast<Vector3f*>(p);
    p += size_t(header->detailVertCount) * 12;
    tile->detailTris = p;
    p += size_t(header->detailTriCount) * 8;
    // Null tells QueryPolygonsInTile to measure the ground polygons one by one instead of walking
    // a tree.
    tile->bvTree = header->bvNodeCount > 0 ? reinterpret_cast<NavBVNode*>(p) : nullptr;
    p += size_t(header->bvNodeCount) * sizeof(NavBVNode);
    tile->offMeshCons = reinterpret_cast<NavOffMeshConnection*>(p);
}

// Has to be the first linking step, because it empties each polygon's chain and would cut off
// links pushed earlier.
void ConnectInternalLinks(const dtNavMesh* mesh, dtMeshTile* tile)
{
    const dtPolyRef base = PolyRefBase(mesh, tile);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        NavPoly& poly = tile->polys[i];
        poly.firstLink = kNavNullLink;
        if (poly.Type() == kNavPolyOffMesh)
            continue;
        // PushLink adds at the head, so walking the edges backwards leaves the chain in rising
        // edge order.
        for (int j = poly.vertCount - 1; j >= 0; --j)
        {
            const uint16_t nei = poly.neis[j];
            if (nei == 0 || (nei & kNavExternalLink))
                continue;
            PushLink(tile, poly, base | dtPolyRef(nei - 1), uint8_t(j), kNavNoSide, 0, 0);
        }
    }
}

void ConnectOwnOffMeshLinks(const dtNavMesh* mesh, dtMeshTile* tile)
{
    const dtPolyRef base = PolyRefBase(mesh, tile);
    const NavTileHeader& header = *tile->header;
    for (int i = 0; i < header.offMeshConCount; ++i)
    {
        NavOffMeshConnection& con = tile->offMeshCons[i];
        NavPoly& conPoly = tile->polys[con.poly];
        // The box's corners lie farther off than radius, so the flat distance is tested again
        // below. With a radius of 0.5, a point 0.4 off in both x and z is in the box but refused,
        // as 0.32 exceeds 0.25.
        const Vector3f ext(con.radius, header.walkableClimb, con.radius);
        for (int end = 0; end < 2; ++end)
        {
            // With a side set, the far end lies in another tile, and ConnectOffMeshLandings joins
            // it once both tiles are present.
            if (end == 1 && con.side != kNavNoSide)
                break;
            const Vector3f& p = end == 0 ? con.start : con.end;
            Vector3f nearest;
            const dtPolyRef ref = FindNearestPolyInTile(mesh, tile, p, ext, &nearest);
            if (!ref || NavDistSqr2D(nearest, p) > con.radius * con.radius)
                continue;
            // Moves the connection's end onto the ground point that was found, so that the two
            // meet.
            tile->verts[conPoly.verts[end]] = nearest;
            PushLink(tile, conPoly, ref, uint8_t(end), kNavNoSide, 0, 0);
            // The ground polygon gets a link into the connection at its start; at its end it gets
            // one when bit 0 of flags is set, which opens the connection in reverse.
            if (end == 0 || (con.flags & 1))
                PushLink(tile, tile->polys[DecodePolyRefPoly(mesh, ref)], base | con.poly, 0xFF, kNavNoSide, 0, 0);
        }
    }
}

// Gives the coordinate that stays constant along a border: x for sides 0 and 4, z for sides 2 and
// 6.
float SlabCoord(const Vector3f& v, int side) { return (side == 0 || side == 4) ? v.x : v.z; }

void SlabEndPoints(const Vector3f& va, const Vector3f& vb, float* bmin, float* bmax, int side)
{
    // Reduces an edge to two points of distance along the border and height, smaller distance
    // first. Diagonal sides keep these zeros, and SlabsOverlap rejects such an empty span, so
    // corner neighbours get no border links.
    bmin[0] = bmin[1] = bmax[0] = bmax[1] = 0.0f;
    if (side == 0 || side == 4)
    {
        const bool aFirst = va.z < vb.z;
        const Vector3f& lo = aFirst ? va : vb;
        const Vector3f& hi = aFirst ? vb : va;
        bmin[0] = lo.z, bmin[1] = lo.y, bmax[0] = hi.z, bmax[1] = hi.y;
    }
    else if (side == 2 || side == 6)
    {
        const bool aFirst = va.x < vb.x;
        const Vector3f& lo = aFirst ? va : vb;
        const Vector3f& hi = aFirst ? vb : va;
        bmin[0] = lo.x, bmin[1] = lo.y, bmax[0] = hi.x, bmax[1] = hi.y;
    }
}

bool SlabsOverlap(const float* amin, const float* amax, const float* bmin, const float* bmax, float px, float py)
{
    // Shrinking both spans by px drops edges that merely touch: 0 to 1 and 1 to 2 with px at 0.01
    // give 1.01 against 0.99. A span that survives is wider than zero, which the divisions below
    // need.
    const float minx = std::max(amin[0] + px, bmin[0] + px);
    const float maxx = std::min(amax[0] - px, bmax[0] - px);
    if (minx > maxx)
        return false;
    const float ad = (amax[1] - amin[1]) / (amax[0] - amin[0]);
    const float ak = amin[1] - ad * amin[0];
    const float bd = (bmax[1] - bmin[1]) / (bmax[0] - bmin[0]);
    const float bk = bmin[1] - bd * bmin[0];
    // Treats each edge as a line of height over distance and takes the gap at both ends of the
    // shared span. Opposite signs mean the edges cross; otherwise a gap of up to twice py at
    // either end is enough, so 0.5 accepts 1.0.
    const float dmin = (bd * minx + bk) - (ad * minx + ak);
    const float dmax = (bd * maxx + bk) - (ad * maxx + ak);
    if (dmin * dmax < 0.0f)
        return true;
    const float threshold = (py * 2.0f) * (py * 2.0f);
    return dmin * dmin <= threshold || dmax * dmax <= threshold;
}

// Collects the ground polygons of tile whose edge on the given side meets va-vb, up to maxCount.
// Each result also stores the two ends of the shared span, so areas needs room for 2 * maxCount
// floats.
int FindConnectingPolys(const dtNavMesh* mesh, const Vector3f& va, const Vector3f& vb, const dtMeshTile* tile, int side,
                        dtPolyRef* refs, float* areas, int maxCount)
{
    float amin[2], amax[2];
    SlabEndPoints(va, vb, amin, amax, side);
    const float apos = SlabCoord(va, side);
    const uint16_t match = uint16_t(kNavExternalLink | side);
    const dtPolyRef base = PolyRefBase(mesh, tile);
    int n = 0;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const NavPoly& poly = tile->polys[i];
        if (poly.Type() != kNavPolyGround)
            continue;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (poly.neis[j] != match)
                continue;
            const Vector3f& vc = tile->verts[poly.verts[j]];
            const Vector3f& vd = tile->verts[poly.verts[(j + 1) % poly.vertCount]];
            // Vertices of two tiles are stored separately, so their borders are compared with a
            // tolerance instead of for equality.
            if (std::fabs(apos - SlabCoord(vc, side)) > 0.01f)
                continue;
            float bmin[2], bmax[2];
            SlabEndPoints(vc, vd, bmin, bmax, side);
            if (!SlabsOverlap(amin, amax, bmin, bmax, 0.01f, tile->header->walkableClimb))
                continue;
            if (n < maxCount)
            {
                refs[n] = base | dtPolyRef(i);
                areas[n * 2 + 0] = std::max(amin[0], bmin[0]);
                areas[n * 2 + 1] = std::min(amax[0], bmax[0]);
                ++n;
            }
            // One matching edge is enough, so a polygon appears in refs at most once.
            break;
        }
    }
    return n;
}

// A non-finite t (a tile with NaN vertices) counts as 0.
uint8_t PortalByte(float t)
{
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    return uint8_t(t * 255.0f);
}

// Adds links to tile alone, which is why InsertTile calls it again with the tiles swapped. A side
// of -1 serves tiles that share a cell and accepts external edges of any direction.
void ConnectBorderLinks(const dtNavMesh* mesh, dtMeshTile* tile, const dtMeshTile* target, int side)
{
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        NavPoly& poly = tile->polys[i];
        if (poly.Type() != kNavPolyGround)
            continue;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (!(poly.neis[j] & kNavExternalLink))
                continue;
            const int dir = poly.neis[j] & 0xFF;
            if (side != -1 && dir != side)
                continue;
            const Vector3f& va = tile->verts[poly.verts[j]];
            const Vector3f& vb = tile->verts[poly.verts[(j + 1) % poly.vertCount]];
            dtPolyRef refs[4];
            float areas[8];
            const int n = FindConnectingPolys(mesh, va, vb, target, OppositeSide(dir), refs, areas, 4);
            for (int k = 0; k < n; ++k)
            {
                float tmin = 0.0f, tmax = 0.0f;
                if (dir == 0 || dir == 4)
                {
                    // Turns the shared span into fractions of this edge, measured from va. An edge
                    // from z 0 to 4 with a span of 1 to 2 gives 0.25 and 0.5, stored as 63 and
                    // 127. An edge running the other way yields them reversed, hence the swap.
                    tmin = (areas[k * 2] - va.z) / (vb.z - va.z);
                    tmax = (areas[k * 2 + 1] - va.z) / (vb.z - va.z);
                }
                else if (dir == 2 || dir == 6)
                {
                    tmin = (areas[k * 2] - va.x) / (vb.x - va.x);
                    tmax = (areas[k * 2 + 1] - va.x) / (vb.x - va.x);
                }
                if (tmin > tmax)
                    std::swap(tmin, tmax);
                // With the pool spent, nothing more can be linked in this tile, so the remaining
                // polygons are not examined.
                if (tile->linksFreeList == kNavNullLink)
                    return;
                PushLink(tile, poly, refs[k], uint8_t(j), uint8_t(dir), PortalByte(tmin), PortalByte(tmax));
            }
        }
    }
}

// Connections of target that land in tile.
void ConnectOffMeshLandings(const dtNavMesh* mesh, dtMeshTile* tile, dtMeshTile* target, int side)
{
    // The side leads from tile to target, so a connection landing here must leave target through
    // the opposite one.
    const uint8_t oppositeSide = side == -1 ? kNavNoSide : uint8_t(OppositeSide(side));
    const dtPolyRef targetBase = PolyRefBase(mesh, target);
    for (int i = 0; i < target->header->offMeshConCount; ++i)
    {
        NavOffMeshConnection& con = target->offMeshCons[i];
        if (con.side != oppositeSide)
            continue;
        NavPoly& conPoly = target->polys[con.poly];
        const Vector3f ext(con.radius, target->header->walkableClimb, con.radius);
        Vector3f nearest;
        const dtPolyRef ref = FindNearestPolyInTile(mesh, tile, con.end, ext, &nearest);
        if (!ref || NavDistSqr2D(nearest, con.end) > con.radius * con.radius)
            continue;
        target->verts[conPoly.verts[1]] = nearest;
        // The forward link comes out of target's pool and the return link out of tile's, so each
        // tile needs spare entries for connections that cross between them.
        PushLink(target, conPoly, ref, 1, oppositeSide, 0, 0);
        if (con.flags & 1)
            PushLink(tile, tile->polys[DecodePolyRefPoly(mesh, ref)], targetBase | con.poly, 0xFF,
                     side == -1 ? kNavNoSide : uint8_t(side), 0, 0);
    }
}

// Removes from tile the links that cross into target's slot. Links marked kNavNoSide, among them
// those between a tile's own polygons, stay.
void UnconnectLinks(const dtNavMesh* mesh, dtMeshTile* tile, const dtMeshTile* target)
{
    const uint32_t targetSlot = uint32_t(SlotOf(mesh, target));
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        NavPoly& poly = tile->polys[i];
        uint32_t j = poly.firstLink, prev = kNavNullLink;
        while (j != kNavNullLink)
        {
            const uint32_t next = tile->links[j].next;
            if (tile->links[j].side != kNavNoSide && DecodePolyRefTile(mesh, tile->links[j].ref) == targetSlot)
            {
                // A null prev means the link was the head of the chain. After a removal prev stays
                // where it is, because its next already names the following link.
                if (prev == kNavNullLink)
                    poly.firstLink = next;
                else
                    tile->links[prev].next = next;
                FreeLink(tile, j);
            }
            else
                prev = j;
            j = next;
        }
    }
}

// Keeps the best distance between Process calls, since one search can arrive in several batches.
// The strict comparison keeps the first of equals and passes over NaN, and m_BestRef stays 0 when
// nothing qualifies.
class NearestQuery : public dtQueryCallback
{
public:
    explicit NearestQuery(const Vector3f& center) : m_Center(center) {}
    void Process(const dtMeshTile* tile, const NavPoly* const* polys, const dtPolyRef* refs, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            const Vector3f closest = ClosestPointOnPolygonInTile(tile, polys[i], m_Center);
            const float d = SqrMagnitude(m_Center - closest);
            if (d < m_BestDistance)
            {
                m_BestDistance = d;
                m_BestRef = refs[i];
                m_BestPoint = closest;
            }
        }
    }
    dtPolyRef m_BestRef = 0;
    Vector3f m_BestPoint{0.0f, 0.0f, 0.0f};

private:
    Vector3f m_Center;
    float m_BestDistance = kNavFloatMax;
};
} // namespace

// ---------------------------------------------------------------------------------------------------

int64_t NavTileDataSize(const NavTileHeader& h)
{
    const int32_t counts[] = {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                              h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
    for (int32_t c : counts)
        if (c < 0)
            return -1;
    // Each factor is the byte size of one entry. As an example, 4 vertices, 1 polygon and 2 links
    // add 48 + 36 + 24 = 108 bytes to the header.
    return int64_t(sizeof(NavTileHeader)) + 12 * int64_t(h.vertCount) + 36 * int64_t(h.polyCount) +
           12 * int64_t(h.maxLinkCount) + 12 * int64_t(h.detailMeshCount) + 12 * int64_t(h.detailVertCount) +
           8 * int64_t(h.detailTriCount) + 16 * int64_t(h.bvNodeCount) + 40 * int64_t(h.offMeshConCount);
}

dtNavMesh* CreateNavMesh()
{
    dtNavMesh* mesh = static_cast<dtNavMesh*>(NavAlloc(sizeof(dtNavMesh)));
    if (!mesh)
        return nullptr;
    // The null arrays let lookups and DestroyNavMesh cope with a mesh that has not been through
    // InitNavMesh.
    std::memset(mesh, 0, sizeof(dtNavMesh));
    mesh->changeCounter = 1;
    // The range starts inside out, so the first tile sets it through min and max, and a box search
    // before that covers no cells.
    mesh->tileRangeMin[0] = mesh->tileRangeMin[1] = INT_MAX;
    mesh->tileRangeMax[0] = mesh->tileRangeMax[1] = INT_MIN;
    return mesh;
}

namespace
{
// The runtime records go first, while maxTiles still tells how many there are.
void ReleaseMeshArrays(dtNavMesh* mesh)
{
    if (mesh->runtime)
        for (int i = 0; i < mesh->maxTiles; ++i)
            FreeRuntimeRecord(mesh->runtime[i]);
    NavFree(mesh->runtime);
    NavFree(mesh->tiles);
    NavFree(mesh->lookup);
    mesh->runtime = nullptr;
    mesh->tiles = nullptr;
    mesh->lookup = nullptr;
    mesh->maxTiles = 0;
}
} // namespace

void DestroyNavMesh(dtNavMesh* mesh)
{
    if (!mesh)
        return;
    // Comes before ReleaseMeshArrays, which frees the slots holding these pointers. Blocks
    // inserted without kNavTileFreeData are left to their owner.
    for (int i = 0; mesh->tiles && i < mesh->maxTiles; ++i)
        if ((mesh->tiles[i].flags & kNavTileFreeData) && mesh->tiles[i].data)
            NavFree(mesh->tiles[i].data);
    ReleaseMeshArrays(mesh);
    NavFree(mesh);
}

dtStatus InitNavMesh(dtNavMesh* mesh, const Vector3f& origin, float tileWidth, float tileHeight, int maximumTiles,
                     int maximumPolygons, int slotCount)
{
    if (!mesh || slotCount < 1 || maximumTiles < 1 || maximumPolygons < 1)
        return kNavFailure | kNavInvalidParam;
    ReleaseMeshArrays(mesh);
    // References that leave fewer than 10 salt bits are refused before anything is made, so a refused
    // mesh has no slots a tile could go into (its references would not fit 32 bits).
    const uint32_t tileBits = NavIlog2(uint32_t(NavNextPow2(maximumTiles)));
    const uint32_t polyBits = NavIlog2(uint32_t(NavNextPow2(maximumPolygons)));
    // A 32-bit reference is shared by slot, polygon and salt: 12 and 10 bits for the first two
    // leave 10 for the salt, the least accepted.
    const int saltBits = 32 - int(tileBits) - int(polyBits);
    if (saltBits < 10)
        return kNavFailure | kNavInvalidParam;
    mesh->origin = origin;
    mesh->tileWidth = tileWidth;
    mesh->tileHeight = tileHeight;
    mesh->maxTiles = slotCount;
    // The slot count sizes the arrays, while the two maximums above shape the references. The
    // lookup gets roughly one bucket for four slots.
    mesh->lookupSize = NavNextPow2(slotCount / 4);
    mesh->lookupMask = uint32_t(mesh->lookupSize - 1);
    mesh->runtime = static_cast<NavRuntimeLinkRecord*>(NavAlloc(sizeof(NavRuntimeLinkRecord) * size_t(slotCount)));
    mesh->tiles = static_cast<dtMeshTile*>(NavAlloc(sizeof(dtMeshTile) * size_t(slotCount)));
    mesh->lookup = static_cast<dtMeshTile**>(NavAlloc(sizeof(dtMeshTile*) * size_t(mesh->lookupSize)));
    // One failed allocation releases the others and sets maxTiles to 0, so no half-built mesh
    // remains.
    if (!mesh->runtime || !mesh->tiles || !mesh->lookup)
    {
        NavFree(mesh->runtime);
        NavFree(mesh->tiles);
        NavFree(mesh->lookup);
        mesh->runtime = nullptr, mesh->tiles = nullptr, mesh->lookup = nullptr, mesh->maxTiles = 0;
        return kNavFailure | kNavOutOfMemory;
    }
    std::memset(mesh->runtime, 0, sizeof(NavRuntimeLinkRecord) * size_t(slotCount));
    for (int i = 0; i < slotCount; ++i)
    {
        NavRuntimeLinkRecord& record = mesh->runtime[i];
        // Runtime lists end at -1; the zeros from memset would name entry 0.
        record.linkFree = record.conFree = record.firstUsed = -1;
    }
    std::memset(mesh->tiles, 0, sizeof(dtMeshTile) * size_t(slotCount));
    std::memset(mesh->lookup, 0, sizeof(dtMeshTile*) * size_t(mesh->lookupSize));
    mesh->freeList = nullptr;
    // Going backwards leaves slot 0 at the head of the free list, so a new mesh fills its slots
    // from 0 up.
    for (int i = slotCount - 1; i >= 0; --i)
    {
        mesh->tiles[i].salt = 1;
        mesh->tiles[i].next = mesh->freeList;
        mesh->freeList = &mesh->tiles[i];
    }
    mesh->tileCount = 0;
    mesh->tileBits = tileBits;
    mesh->polyBits = polyBits;
    // With one tile and one polygon all 32 bits would be salt; the cap keeps the shift in
    // DetachTile below the width of its type.
    mesh->saltBits = uint32_t(saltBits < 31 ? saltBits : 31);
    return kNavSuccess;
}

// On failure the block is not kept and stays with the caller; on success the tile points into it,
// and flags decide whether the mesh frees it. A nonzero wantedRef asks for the slot and salt it
// encodes, so references saved earlier match again.
dtStatus InsertTile(dtNavMesh* mesh, uint8_t* data, int size, int flags, dtTileRef wantedRef, dtTileRef* outTileRef)
{
    if (!mesh || !mesh->tiles)
        return kNavFailure | kNavInvalidParam;
    const dtStatus valid = ValidateTileData(mesh, data, size);
    if (NavFailed(valid))
        return valid;
    const NavTileHeader* header = reinterpret_cast<const NavTileHeader*>(data);
    // A cell and layer hold one tile. A duplicate is refused, not swapped in, so the old tile has
    // to be detached first.
    if (TileAtCell(mesh, header->x, header->y, header->layer))
        return kNavFailure;

    dtMeshTile* tile = nullptr;
    dtMeshTile* previous = nullptr;
    uint32_t salt = 0;
    if (wantedRef)
    {
        const uint32_t slot = DecodePolyRefTile(mesh, wantedRef);
        if (slot >= uint32_t(mesh->maxTiles))
            return kNavFailure | kNavOutOfMemory;
        salt = DecodePolyRefSalt(mesh, wantedRef);
        // A salt of 0 would give slot 0's first polygon the reference that means none.
        if (salt == 0)
            return kNavFailure | kNavInvalidParam;
        // The list is singly linked, so the walk remembers the entry before the wanted slot for
        // the unlinking below. A slot that is not found is in use.
        for (dtMeshTile* t = mesh->freeList; t; previous = t, t = t->next)
            if (t == &mesh->tiles[slot])
            {
                tile = t;
                break;
            }
        if (!tile)
            return kNavFailure | kNavOutOfMemory;
    }
    else
    {
        tile = mesh->freeList;
        if (!tile)
            return kNavFailure | kNavOutOfMemory;
    }
    const int slot = SlotOf(mesh, tile);
    // Done before the free list and lookup are touched, so running out of memory here leaves both
    // as they were.
    ResetRuntimeRecordForTile(mesh, slot, header->polyCount);
    if (header->polyCount > 0 && !mesh->runtime[slot].polyHeads)
        return kNavFailure | kNavOutOfMemory;

    // A null previous means the slot is the head, as it is without wantedRef. The slot must leave
    // this list before its next field is reused for the lookup chain.
    if (previous)
        previous->next = tile->next;
    else
        mesh->freeList = tile->next;
    if (wantedRef)
        tile->salt = salt;

    const uint32_t h = CellHash(header->x, header->y, mesh->lookupMask);
    tile->next = mesh->lookup[h];
    mesh->lookup[h] = tile;

    SetSectionPointers(tile, data);
    tile->linksFreeList = header->maxLinkCount > 0 ? 0 : kNavNullLink;
    // Threads the link section into one pool; three links become 0, 1, 2, end.
    for (int i = 0; i < header->maxLinkCount; ++i)
        tile->links[i].next = (i + 1 < header->maxLinkCount) ? uint32_t(i + 1) : kNavNullLink;
    tile->data = data;
    tile->dataSize = size;
    tile->flags = flags;

    ConnectInternalLinks(mesh, tile);
    ConnectOwnOffMeshLinks(mesh, tile);

    const dtMeshTile* found[kNavMaxTilesPerCell];
    // The tile is already in the lookup and finds itself here, hence the test below; the others
    // are further layers of the same cell.
    int n = TilesAtCell(mesh, header->x, header->y, found, kNavMaxTilesPerCell);
    for (int i = 0; i < n; ++i)
    {
        dtMeshTile* other = const_cast<dtMeshTile*>(found[i]);
        if (other == tile)
            continue;
        ConnectBorderLinks(mesh, tile, other, -1);
        ConnectBorderLinks(mesh, other, tile, -1);
        ConnectOffMeshLandings(mesh, tile, other, -1);
        ConnectOffMeshLandings(mesh, other, tile, -1);
    }
    for (int side = 0; side < 8; ++side)
    {
        n = NeighbourTilesAtCell(mesh, header->x, header->y, side, found, kNavMaxTilesPerCell);
        for (int i = 0; i < n; ++i)
        {
            dtMeshTile* other = const_cast<dtMeshTile*>(found[i]);
            // Each pair is joined in both directions, since a tile loaded earlier may hold edges
            // or connections that were waiting for this one.
            ConnectBorderLinks(mesh, tile, other, side);
            ConnectBorderLinks(mesh, other, tile, OppositeSide(side));
            ConnectOffMeshLandings(mesh, tile, other, side);
            ConnectOffMeshLandings(mesh, other, tile, OppositeSide(side));
        }
    }

    ++mesh->tileCount;
    // The range grows here and DetachTile does not shrink it, so treat it as an outer limit, not
    // as the exact extent.
    mesh->tileRangeMin[0] = std::min(mesh->tileRangeMin[0], header->x);
    mesh->tileRangeMin[1] = std::min(mesh->tileRangeMin[1], header->y);
    mesh->tileRangeMax[0] = std::max(mesh->tileRangeMax[0], header->x);
    mesh->tileRangeMax[1] = std::max(mesh->tileRangeMax[1], header->y);
    if (outTileRef)
        *outTileRef = TileRefOf(mesh, tile);
    return kNavSuccess;
}

dtStatus DetachTile(dtNavMesh* mesh, dtTileRef tileRef, uint8_t** outData, int* outSize)
{
    if (!mesh || !mesh->tiles || !tileRef)
        return kNavFailure | kNavInvalidParam;
    const uint32_t slot = DecodePolyRefTile(mesh, tileRef);
    if (slot >= uint32_t(mesh->maxTiles))
        return kNavFailure | kNavInvalidParam;
    dtMeshTile* tile = &mesh->tiles[slot];
    // The salt test refuses references from before the slot was last emptied, and the header test
    // refuses a slot that is empty now.
    if (tile->salt != DecodePolyRefSalt(mesh, tileRef) || !tile->header)
        return kNavFailure | kNavInvalidParam;
    const NavTileHeader* header = tile->header;

    const dtMeshTile* found[kNavMaxTilesPerCell];
    for (int side = 0; side < 8; ++side)
    {
        const int n = NeighbourTilesAtCell(mesh, header->x, header->y, side, found, kNavMaxTilesPerCell);
        const uint8_t back = uint8_t(OppositeSide(side));
        for (int i = 0; i < n; ++i)
        {
            // Runtime links live in a record per slot outside the tile data, so UnconnectLinks
            // does not reach them and the neighbours' chains are searched here.
            NavRuntimeLinkRecord& record = mesh->runtime[SlotOf(mesh, found[i])];
            for (int p = 0; p < record.polyCount; ++p)
            {
                // Points at whichever field holds the current index, the polygon's head or a
                // link's next, so both are unlinked the same way. The freed link joins the
                // record's own free list.
                int32_t* prev = &record.polyHeads[p];
                while (*prev != -1)
                {
                    NavRuntimeLink& link = record.links[*prev];
                    if (link.side == back)
                    {
                        const int32_t freed = *prev;
                        *prev = link.next;
                        link.next = record.linkFree;
                        record.linkFree = freed;
                    }
                    else
                        prev = &link.next;
                }
            }
        }
    }
    ClearRuntimeRecordForTile(mesh, int(slot));

    // The tile leaves its bucket while its header can still be read for the hash.
    const uint32_t h = CellHash(header->x, header->y, mesh->lookupMask);
    for (dtMeshTile** p = &mesh->lookup[h]; *p; p = &(*p)->next)
        if (*p == tile)
        {
            *p = tile->next;
            break;
        }

    // Just the links in other tiles need removing; the tile's own lie in its block and go with it.
    int n = TilesAtCell(mesh, header->x, header->y, found, kNavMaxTilesPerCell);
    for (int i = 0; i < n; ++i)
        if (found[i] != tile)
            UnconnectLinks(mesh, const_cast<dtMeshTile*>(found[i]), tile);
    for (int side = 0; side < 8; ++side)
    {
        n = NeighbourTilesAtCell(mesh, header->x, header->y, side, found, kNavMaxTilesPerCell);
        for (int i = 0; i < n; ++i)
            UnconnectLinks(mesh, const_cast<dtMeshTile*>(found[i]), tile);
    }

    // The header lies inside this block, so it must not be read after the free. A block the mesh
    // does not own is handed back through outData.
    if (tile->flags & kNavTileFreeData)
    {
        NavFree(tile->data);
        if (outData)
            *outData = nullptr;
        if (outSize)
            *outSize = 0;
    }
    else
    {
        if (outData)
            *outData = tile->data;
        if (outSize)
            *outSize = tile->dataSize;
    }
    const uint32_t saltMask = (1u << mesh->saltBits) - 1;
    // The new salt makes references to the old tile fail. Zero is skipped on wrapping: with 10
    // salt bits, 1023 is followed by 1.
    const uint32_t salt = (tile->salt + 1) & saltMask;
    // Clears the header pointer, by which the rest of the code knows an empty slot. The new salt
    // is worked out beforehand because this wipes the old one.
    std::memset(tile, 0, sizeof(dtMeshTile));
    tile->salt = salt == 0 ? 1 : salt;
    tile->next = mesh->freeList;
    mesh->freeList = tile;
    --mesh->tileCount;
    return kNavSuccess;
}

dtTileRef TileRefOf(const dtNavMesh* mesh, const dtMeshTile* tile)
{
    // A tile's reference is that of its polygon 0, and it differs from 0 because salts start at 1.
    return tile ? PolyRefBase(mesh, tile) : 0;
}

const dtMeshTile* TileAtIndex(const dtNavMesh* mesh, int i) { return &mesh->tiles[i]; }

// Skips the slot, salt and polygon checks, so ref must already be known to be valid.
void TileAndPolygonOfRefUnchecked(const dtNavMesh* mesh, dtPolyRef ref, const dtMeshTile** outTile, const NavPoly** outPoly)
{
    const dtMeshTile* tile = &mesh->tiles[DecodePolyRefTile(mesh, ref)];
    *outTile = tile;
    *outPoly = &tile->polys[DecodePolyRefPoly(mesh, ref)];
}

// Checks slot, salt and header but not the polygon number, so a result does not show that the
// polygon exists.
const dtMeshTile* TileOfRef(const dtNavMesh* mesh, dtPolyRef ref)
{
    if (!ref || !mesh || !mesh->tiles)
        return nullptr;
    const uint32_t slot = DecodePolyRefTile(mesh, ref);
    if (slot >= uint32_t(mesh->maxTiles))
        return nullptr;
    const dtMeshTile* tile = &mesh->tiles[slot];
    if (tile->salt != DecodePolyRefSalt(mesh, ref) || !tile->header)
        return nullptr;
    return tile;
}

bool IsPolygonRefValid(const dtNavMesh* mesh, dtPolyRef ref)
{
    const dtMeshTile* tile;
    const NavPoly* poly;
    return !NavFailed(TileAndPolygonOfRef(mesh, ref, &tile, &poly));
}

void CellOfPosition(const dtNavMesh* mesh, const Vector3f& p, int& x, int& y)
{
    // The grid lies in x and z, with y as height, so z decides the second cell number. With an
    // origin of 0 and a width of 3, x = 7 is in cell 2 and x = -1 in cell -1.
    x = FloorCell((p.x - mesh->origin.x) / mesh->tileWidth);
    y = FloorCell((p.z - mesh->origin.z) / mesh->tileHeight);
}

int TilesAtCell(const dtNavMesh* mesh, int x, int y, const dtMeshTile** out, int maxTiles)
{
    if (!mesh->lookup)
        return 0;
    int n = 0;
    // Tiles past maxTiles are left out without notice, and the latest inserted come first.
    for (const dtMeshTile* tile = mesh->lookup[CellHash(x, y, mesh->lookupMask)]; tile; tile = tile->next)
        if (tile->header && tile->header->x == x && tile->header->y == y && n < maxTiles)
            out[n++] = tile;
    return n;
}

const dtMeshTile* TileAtCell(const dtNavMesh* mesh, int x, int y, int layer)
{
    if (!mesh->lookup)
        return nullptr;
    for (const dtMeshTile* tile = mesh->lookup[CellHash(x, y, mesh->lookupMask)]; tile; tile = tile->next)
        if (tile->header && tile->header->x == x && tile->header->y == y && tile->header->layer == layer)
            return tile;
    return nullptr;
}

int NeighbourTilesAtCell(const dtNavMesh* mesh, int x, int y, int side, const dtMeshTile** out, int maxTiles)
{
    // Side 0 is +x, side 2 is +y and odd sides are diagonals. Entries four apart must stay
    // negatives of each other, as OppositeSide relies on it.
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    if (side < 0 || side > 7)
        return 0;
    return TilesAtCell(mesh, x + kDx[side], y + kDy[side], out, maxTiles);
}

void QueryPolygonsInTile(const dtNavMesh* mesh, const dtMeshTile* tile, const Vector3f& qmin, const Vector3f& qmax,
                         dtQueryCallback& callback)
{
    constexpr int kBatch = 32;
    const NavPoly* polys[kBatch];
    dtPolyRef refs[kBatch];
    int n = 0;
    const dtPolyRef base = PolyRefBase(mesh, tile);
    const NavTileHeader& header = *tile->header;
    // Passes matches on in groups of 32, so the callback may run several times for one tile, or
    // not at all.
    auto add = [&](int index) {
        polys[n] = &tile->polys[index];
        refs[n] = base | dtPolyRef(index);
        if (++n == kBatch)
        {
            callback.Process(tile, polys, refs, n);
            n = 0;
        }
    };
    if (tile->bvTree)
    {
        const Vector3f& tbmin = header.bmin;
        const Vector3f& tbmax = header.bmax;
        const float qfac = header.bvQuantFactor;
        auto clampf = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
        uint16_t bmin[3], bmax[3];
        const float mins[3] = {clampf(qmin.x, tbmin.x, tbmax.x) - tbmin.x, clampf(qmin.y, tbmin.y, tbmax.y) - tbmin.y,
                               clampf(qmin.z, tbmin.z, tbmax.z) - tbmin.z};
        const float maxs[3] = {clampf(qmax.x, tbmin.x, tbmax.x) - tbmin.x, clampf(qmax.y, tbmin.y, tbmax.y) - tbmin.y,
                               clampf(qmax.z, tbmin.z, tbmax.z) - tbmin.z};
        for (int k = 0; k < 3; ++k)
        {
            // Rounds outward, low end to even and high end to odd, so polygons on the rim are not
            // missed. With a factor of 10, a minimum of 0.35 becomes 3 and then 2, and a maximum
            // of 0.52 becomes 6 and then 7.
            bmin[k] = uint16_t(QuantizeSaturated(qfac * mins[k]) & 0xFFFE);
            bmax[k] = uint16_t(QuantizeSaturated(qfac * maxs[k] + 1.0f) | 1);
        }
        const NavBVNode* node = tile->bvTree;
        const NavBVNode* end = tile->bvTree + header.bvNodeCount;
        while (node < end)
        {
            const bool overlap = bmin[0] <= node->bmax[0] && bmax[0] >= node->bmin[0] && bmin[1] <= node->bmax[1] &&
                                 bmax[1] >= node->bmin[1] && bmin[2] <= node->bmax[2] && bmax[2] >= node->bmin[2];
            const bool leaf = node->i >= 0;
            if (leaf && overlap && tile->polys[node->i].Type() == kNavPolyGround)
                add(node->i);
            // Stepping by one enters an overlapping node's subtree; an inner node that is missed
            // jumps over it. The jump is at least 1, since i is negative there, so the walk always
            // moves forward.
            if (overlap || leaf)
                ++node;
            else
                node += -node->i;
        }
    }
    else
    {
        for (int i = 0; i < header.polyCount; ++i)
        {
            const NavPoly& poly = tile->polys[i];
            // A polygon without corners has no vertex to start the bounds from. Off-mesh polygons
            // are left out here as in the tree walk.
            if (poly.Type() != kNavPolyGround || poly.vertCount == 0)
                continue;
            Vector3f bmin = tile->verts[poly.verts[0]], bmax = bmin;
            for (int j = 1; j < poly.vertCount; ++j)
            {
                const Vector3f& v = tile->verts[poly.verts[j]];
                bmin = Vector3f(std::min(bmin.x, v.x), std::min(bmin.y, v.y), std::min(bmin.z, v.z));
                bmax = Vector3f(std::max(bmax.x, v.x), std::max(bmax.y, v.y), std::max(bmax.z, v.z));
            }
            if (qmin.x <= bmax.x && qmax.x >= bmin.x && qmin.y <= bmax.y && qmax.y >= bmin.y && qmin.z <= bmax.z &&
                qmax.z >= bmin.z)
                add(i);
        }
    }
    if (n > 0)
        callback.Process(tile, polys, refs, n);
}

dtStatus QueryPolygonsInBox(const dtNavMesh* mesh, const Vector3f& center, const Vector3f& halfExtents,
                            dtQueryCallback& callback)
{
    // A mesh without slots counts as success with no callback, so the status does not tell whether
    // anything was found.
    if (!mesh || !mesh->tiles)
        return kNavSuccess;
    const Vector3f qmin = center - halfExtents, qmax = center + halfExtents;
    int minx, miny, maxx, maxy;
    CellOfPosition(mesh, qmin, minx, miny);
    CellOfPosition(mesh, qmax, maxx, maxy);
    // Cuts the box down to cells where tiles have been. Before the first insert this leaves the
    // minimum above the maximum, and no cell is visited.
    minx = std::max(minx, mesh->tileRangeMin[0]);
    miny = std::max(miny, mesh->tileRangeMin[1]);
    maxx = std::min(maxx, mesh->tileRangeMax[0]);
    maxy = std::min(maxy, mesh->tileRangeMax[1]);
    // A box over more cells than the mesh has slots (huge extents, tiles far apart) visits the slots
    // instead, so the search never walks more cells than there are tiles.
    if (minx <= maxx && miny <= maxy &&
        (int64_t(maxx) - minx + 1) * (int64_t(maxy) - miny + 1) > int64_t(mesh->maxTiles))
    {
        for (int i = 0; i < mesh->maxTiles; ++i)
        {
            const dtMeshTile* tile = &mesh->tiles[i];
            if (tile->header && tile->header->x >= minx && tile->header->x <= maxx && tile->header->y >= miny &&
                tile->header->y <= maxy)
                QueryPolygonsInTile(mesh, tile, qmin, qmax, callback);
        }
        return kNavSuccess;
    }
    const dtMeshTile* found[kNavMaxTilesPerCell];
    for (int y = miny; y <= maxy; ++y)
        for (int x = minx; x <= maxx; ++x)
        {
            const int n = TilesAtCell(mesh, x, y, found, kNavMaxTilesPerCell);
            for (int i = 0; i < n; ++i)
                QueryPolygonsInTile(mesh, found[i], qmin, qmax, callback);
        }
    return kNavSuccess;
}

dtPolyRef FindNearestPolyInTile(const dtNavMesh* mesh, const dtMeshTile* tile, const Vector3f& center,
                                const Vector3f& halfExtents, Vector3f* outPoint)
{
    NearestQuery query(center);
    QueryPolygonsInTile(mesh, tile, center - halfExtents, center + halfExtents, query);
    // The point is written just when a polygon was found, so callers test the returned reference
    // first.
    if (outPoint && query.m_BestRef)
        *outPoint = query.m_BestPoint;
    return query.m_BestRef;
}

Vector3f ClosestPointOnPolygonInTile(const dtMeshTile* tile, const NavPoly* poly, const Vector3f& position)
{
    // The polygon must belong to this tile, as its number is its distance from the start of
    // tile->polys.
    const int ip = int(poly - tile->polys);
    Vector3f best(kNavFloatMax, kNavFloatMax, kNavFloatMax);
    float bestDistance = kNavFloatMax;
    auto consider = [&](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
        const Vector3f closest = ClosestPointOnTriangle(position, a, b, c);
        const float d = SqrMagnitude(closest - position);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = closest;
        }
    };
    // Without detail meshes the polygon's own fan stands in.
    if ((tile->header->flags[0] & 1) || tile->header->detailMeshCount == 0 || poly->Type() != kNavPolyGround)
    {
        // Splits the polygon into triangles around its first corner: five corners give 0-1-2,
        // 0-2-3 and 0-3-4. With fewer than three there is no triangle, and the far starting point
        // is returned.
        for (int i = 1; i + 1 < poly->vertCount; ++i)
            consider(tile->verts[poly->verts[0]], tile->verts[poly->verts[i]], tile->verts[poly->verts[i + 1]]);
        return best;
    }
    const NavPolyDetail& detail = tile->detailMeshes[ip];
    for (int j = 0; j < detail.triCount; ++j)
    {
        // The cast comes before the offset, so that 4 counts 16-bit values and steps over one
        // 8-byte triangle.
        const uint16_t* t = reinterpret_cast<const uint16_t*>(tile->detailTris) + (size_t(detail.triBase) + j) * 4;
        Vector3f v[3];
        // With 4 polygon corners, index 5 is the second detail vertex from vertBase, the same
        // split ValidateTileData checks.
        for (int k = 0; k < 3; ++k)
            v[k] = t[k] < poly->vertCount ? tile->verts[poly->verts[t[k]]]
                                          : tile->detailVerts[detail.vertBase + (t[k] - poly->vertCount)];
        consider(v[0], v[1], v[2]);
    }
    return best;
}

void AdvanceChangeCounter(dtNavMesh* mesh)
{
    ++mesh->changeCounter;
    // CreateNavMesh starts the counter at 1 and wrapping skips 0, so 0 can stand for no state of
    // the mesh.
    if (mesh->changeCounter == 0)
        mesh->changeCounter = 1;
}
