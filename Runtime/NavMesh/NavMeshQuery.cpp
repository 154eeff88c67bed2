/*
 * Answers point questions about a navigation mesh and runs a sliced A* search over its polygons
 * and runtime connections. BeginPathSearch seeds the main node pool and the open list,
 * StepPathSearch spends a budget of expansions on them, and EndPathSearch or EndPathSearchPartial
 * turns the parent chain into a path. Between these calls the state lives in search, mainPool and
 * openList, so a query carries one search at a time. The point queries are const and leave that
 * state alone.
 */
#include "Runtime/NavMesh/NavMeshQuery.h"

#include <cstring>
#include <new>

#include "Runtime/NavMesh/NavMeshGeometry.h"

namespace
{
constexpr dtStatus kInvalid = kNavFailure | kNavInvalidParam;

inline float Dist(const Vector3f& a, const Vector3f& b) { return Magnitude(b - a); }

// The polygon or, failing that, the runtime connection a reference names: its tile, the polygon (null for
// a connection) and its type.
bool ResolveRef(const dtNavMesh* mesh, dtPolyRef ref, const dtMeshTile** tile, const NavPoly** poly, uint8_t* type)
{
    // Polygons are tried first, so poly is null only for a runtime connection. Callers branch on
    // that and not on the type alone, because off-mesh polygons share kNavPolyOffMesh.
    if (!NavFailed(TileAndPolygonOfRef(mesh, ref, tile, poly)))
    {
        *type = (*poly)->Type();
        return true;
    }
    if (RuntimeOffMeshLinkOf(mesh, ref))
    {
        *tile = TileOfRef(mesh, ref);
        *poly = nullptr;
        *type = kNavPolyOffMesh;
        return true;
    }
    return false;
}

// Follows the polygon's chain of links, by index into the tile's array, to the first one that
// leads to the given reference. Null means no link from this side; the way back is a separate link
// on the other polygon.
const NavLink* FindLink(const dtMeshTile* tile, const NavPoly* poly, dtPolyRef to)
{
    for (uint32_t i = poly->firstLink; i != kNavNullLink; i = tile->links[i].next)
        if (tile->links[i].ref == to)
            return &tile->links[i];
    return nullptr;
}

// Collects the results of QueryPolygonsInBox: polygons arrive in batches through Process, and the
// nearest one that shares a flag with the filter stays in the m_Best fields. m_BestRef remains 0
// when none passes. The query and the filter are held by reference and must outlive it.
class FilteredNearestQuery : public dtQueryCallback
{
public:
    FilteredNearestQuery(const dtNavMeshQuery& query, const dtQueryFilter& filter, const Vector3f& center)
        : m_Query(query), m_Filter(filter), m_Center(center)
    {
    }
    void Process(const dtMeshTile*, const NavPoly* const* polys, const dtPolyRef* refs, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            if (!(polys[i]->flags & m_Filter.includeFlags))
                continue;
            Vector3f closest;
            m_Query.ClosestPointOnPolygon(refs[i], m_Center, &closest);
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
    const dtNavMeshQuery& m_Query;
    const dtQueryFilter& m_Filter;
    Vector3f m_Center;
    float m_BestDistance = kNavFloatMax;
};

// Looks for the triangle that holds pos; false when none does. The polygon's index also selects
// its entry in detailMeshes, which works because ground polygons come first in a tile, as
// BuildNavTile lays them out. PolygonHeight answers for off-mesh polygons before they get this
// far.
bool DetailHeight(const dtMeshTile* tile, const NavPoly* poly, const Vector3f& pos, float* height)
{
    const int ip = int(poly - tile->polys);
    if (tile->header->detailMeshCount == 0)
    {
        for (int i = 1; i + 1 < poly->vertCount; ++i)
            if (HeightOnTriangle(pos, tile->verts[poly->verts[0]], tile->verts[poly->verts[i]],
                                 tile->verts[poly->verts[i + 1]], *height))
                return true;
        return false;
    }
    const NavPolyDetail& detail = tile->detailMeshes[ip];
    for (int j = 0; j < detail.triCount; ++j)
    {
        // A triangle takes four numbers, the first three being corners. A corner below vertCount
        // is one of the polygon's own vertices, a higher one counts into the detail vertices: for
        // a quad, corner 5 is detailVerts[vertBase + 1].
        const uint16_t* t = reinterpret_cast<const uint16_t*>(tile->detailTris) + (size_t(detail.triBase) + j) * 4;
        Vector3f v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = t[k] < poly->vertCount ? tile->verts[poly->verts[t[k]]]
                                          : tile->detailVerts[detail.vertBase + (t[k] - poly->vertCount)];
        if (HeightOnTriangle(pos, v[0], v[1], v[2], *height))
            return true;
    }
    return false;
}
// The polygon of best's parent (none for the start); false when it has gone.
inline bool ResolveParent(const dtNavMesh* mesh, const dtNodePool& pool, const dtNode& best, dtPolyRef& parentRef)
{
    if (!best.Parent())
        return true;
    // Parents are stored as indices into the pool, 0 for none. The search needs the reference to
    // avoid stepping straight back, and looks it up because the mesh may have changed between two
    // slices.
    parentRef = NodeAtIndex(pool, best.Parent())->id;
    const dtMeshTile* parentTile;
    const NavPoly* parentPoly;
    uint8_t parentType;
    return ResolveRef(mesh, parentRef, &parentTile, &parentPoly, &parentType);
}

// A new node sits on its portal nearest the node it came from, kept off the portal's ends.
inline void PlaceOnPortal(dtNode& node, const Vector3f& from, const Vector3f& left, const Vector3f& right)
{
    const Vector3f e = right - left;
    const float ee = SqrMagnitude(e);
    // A portal no longer than 0.01 counts as a point, which also avoids a division by zero.
    // Off-mesh portals, whose two ends coincide, take this way.
    if (ee > 0.0001f)
    {
        // With a portal from x = 0 to x = 10 and a node coming from x = 12, t is 1.2, is clamped
        // to 0.95 and puts the new node at x = 9.5.
        float t = Dot(from - left, e) / ee;
        t = t < 0.05f ? 0.05f : (t > 0.95f ? 0.95f : t);
        node.pos = left + e * t;
    }
    else
        node.pos = left;
}

// A new node reached by a polygon's link: at the off-mesh end it leaves or enters by, or on the edge
// (or the part of it the link covers). False when an off-mesh polygon has no link back.
inline bool PlaceOnLinkPortal(dtNode& node, const dtNode& best, const dtMeshTile* bestTile, const NavPoly* bestPoly,
                              uint8_t bestType, const dtMeshTile* tile, const NavPoly* poly, const NavLink& link)
{
    if (bestType == kNavPolyOffMesh)
        node.pos = bestTile->verts[bestPoly->verts[link.edge & 1]];
    else if (poly->Type() == kNavPolyOffMesh)
    {
        // Which end is entered is recorded in the off-mesh polygon's own link back to best, not in
        // the link in hand.
        const NavLink* back = FindLink(tile, poly, best.id);
        if (!back)
            return false;
        node.pos = tile->verts[poly->verts[back->edge & 1]];
    }
    else
    {
        const int edge = link.edge < bestPoly->vertCount ? link.edge : 0;
        const Vector3f& v0 = bestTile->verts[bestPoly->verts[edge]];
        const Vector3f& v1 = bestTile->verts[bestPoly->verts[(edge + 1) % bestPoly->vertCount]];
        // bmin and bmax give the covered part of the edge in 255ths: 51 and 204 make a portal from
        // 0.2 to 0.8 of the way from v0 to v1.
        if (link.side != kNavNoSide && (link.bmin != 0 || link.bmax != 255))
            PlaceOnPortal(node, best.pos, NavLerp(v0, v1, std::max(link.bmin / 255.0f, 0.0f)),
                          NavLerp(v0, v1, std::min(link.bmax / 255.0f, 1.0f)));
        else
            PlaceOnPortal(node, best.pos, v0, v1);
    }
    return true;
}

// Reaching node from best: opened, or reopened with best as its parent when this way is cheaper. The
// heuristic is the straight distance from the node's own point, consistent with the costs (distances
// between those points), so no node is reopened on a tie and no polygon geometry is read.
inline void RelaxNode(dtNodePool& pool, dtNodeQueue& openList, dtNode& best, float bestCost, dtNode* node,
                      dtPolyRef neighbourRef, dtPolyRef endRef, const Vector3f& endPos, float endCost)
{
    // The stretch up to the node is priced at best's area cost: best.cost 10, distance 4 and cost
    // 2 make 18. If the end lies 5 away, an ordinary node adds an estimate of 4.995. For the end
    // polygon the last leg is real cost, 5 * endCost, and no estimate is left.
    float cost = best.cost + Dist(best.pos, node->pos) * bestCost;
    float heuristic = 0.0f;
    if (neighbourRef == endRef)
        cost += Dist(node->pos, endPos) * endCost;
    else
        heuristic = Dist(node->pos, endPos) * 0.999f;
    const float total = cost + heuristic;
    const uint32_t state = node->parentAndFlags & (kNavNodeOpen | kNavNodeClosed);
    if (state != 0 && total >= node->total)
        return;
    // Drops the closed bit and replaces the parent index; the open bit stays as it was. A node
    // that is still open is then moved within the queue below, since pushing it again would enter
    // it twice.
    node->parentAndFlags = (node->parentAndFlags & ~(kNavNodeClosed | kNavNodeParentMask)) |
                           (NodeIndexOf(pool, &best) & kNavNodeParentMask);
    node->id = neighbourRef;
    node->cost = cost;
    node->total = total;
    if (state & kNavNodeOpen)
        UpdateOpen(openList, node);
    else
    {
        node->parentAndFlags |= kNavNodeOpen;
        PushOpen(openList, node);
    }
}
} // namespace

// A tile marked for a height mesh gives plain kNavFailure, a position that no triangle holds gives
// kInvalid. ClosestPointOnPolygon tests the same tile flag to decide on its fallback.
dtStatus dtHeightQuery::GetHeight(const dtMeshTile* tile, const NavPoly* poly, const Vector3f& position, float* height) const
{
    // A height mesh is read only through an installed hook.
    if (tile->header->flags[0] & 1)
        return kNavFailure;
    return DetailHeight(tile, poly, position, height) ? kNavSuccess : kInvalid;
}

// One shared instance, built at the first call. It has no state, so queries point to it without
// owning it.
const dtHeightQuery& DefaultHeightQuery()
{
    static const dtHeightQuery query;
    return query;
}

int PolygonVertices(const dtMeshTile* tile, const NavPoly* poly, Vector3f* out)
{
    for (int i = 0; i < poly->vertCount; ++i)
        out[i] = tile->verts[poly->verts[i]];
    return poly->vertCount;
}

// The main pool and the open list are made only for a positive maximumNodes. With 0 they stay
// empty and BeginPathSearch turns searches away; a negative number yields null. The mesh is
// borrowed, not freed by DestroyNavMeshQuery, and must outlive the query.
dtNavMeshQuery* CreateNavMeshQuery(const dtNavMesh* mesh, int maximumNodes)
{
    void* memory = NavAlloc(sizeof(dtNavMeshQuery));
    if (!memory)
        return nullptr;
    dtNavMeshQuery* query = new (memory) dtNavMeshQuery();
    query->mesh = mesh;
    bool ok = InitNodePool(query->tinyPool, 64, 32);
    if (ok && maximumNodes > 0)
        ok = InitNodePool(query->mainPool, maximumNodes, NavNextPow2(maximumNodes / 4)) &&
             InitOpenList(query->openList, maximumNodes);
    if (!ok || maximumNodes < 0)
    {
        DestroyNavMeshQuery(query);
        return nullptr;
    }
    return query;
}

void DestroyNavMeshQuery(dtNavMeshQuery* query)
{
    if (!query)
        return;
    FreeNodePool(query->tinyPool);
    FreeNodePool(query->mainPool);
    FreeOpenList(query->openList);
    // The object was built by placement new in memory from NavAlloc, so its destructor is called
    // by hand before the memory is returned.
    query->~dtNavMeshQuery();
    NavFree(query);
}

// Returns success even when nothing in the box passes the filter; the reference is then 0, and
// callers must test it. Either output may be null.
dtStatus dtNavMeshQuery::findNearestPoly(const Vector3f& center, const Vector3f& halfExtents, const dtQueryFilter& filter,
                                         dtPolyRef* outRef, Vector3f* outPoint) const
{
    FilteredNearestQuery nearest(*this, filter, center);
    QueryPolygonsInBox(mesh, center, halfExtents, nearest);
    if (outRef)
        *outRef = nearest.m_BestRef;
    if (outPoint)
        *outPoint = nearest.m_BestPoint;
    return kNavSuccess;
}

// Settles x and z first, then the height there. A position over the polygon keeps its x and z, one
// outside moves to the nearest edge. If no height is found, y stays that of the position or of the
// edge point. An off-mesh polygon answers with the nearer of its two ends.
dtStatus dtNavMeshQuery::ClosestPointOnPolygon(dtPolyRef ref, const Vector3f& pos, Vector3f* outPoint) const
{
    const dtMeshTile* tile;
    const NavPoly* poly;
    if (NavFailed(TileAndPolygonOfRef(mesh, ref, &tile, &poly)))
        return kInvalid;
    if (poly->Type() == kNavPolyOffMesh)
    {
        const Vector3f& v0 = tile->verts[poly->verts[0]];
        const Vector3f& v1 = tile->verts[poly->verts[1]];
        *outPoint = Dist(pos, v0) < Dist(pos, v1) ? v0 : v1;
        return kNavSuccess;
    }
    Vector3f verts[kNavMaxPolyVerts];
    float distances[kNavMaxPolyVerts], ts[kNavMaxPolyVerts];
    const int n = PolygonVertices(tile, poly, verts);
    if (n == 0)
        return kInvalid;
    Vector3f closest = pos;
    if (!PointPolygonEdgesDistance2D(pos, verts, n, distances, ts))
    {
        int best = 0;
        for (int i = 1; i < n; ++i)
            if (distances[i] < distances[best])
                best = i;
        closest = NavLerp(verts[best], verts[(best + 1) % n], ts[best]);
    }
    float h;
    if (!NavFailed(PolygonHeight(ref, closest, &h)))
        closest.y = h;
    else if (tile->header->flags[0] & 1)
    {
        // The default height query refuses tiles marked for a height mesh, so the polygon's own
        // triangles, fanned from vertex 0, supply the height instead.
        for (int i = 0; i + 2 < n; ++i)
            if (HeightOnTriangle(closest, verts[0], verts[i + 1], verts[i + 2], h))
            {
                closest.y = h;
                break;
            }
    }
    *outPoint = closest;
    return kNavSuccess;
}

// A position over the polygon comes back unchanged and is not pushed out to an edge. Otherwise y
// is interpolated along the nearest edge, with no height lookup, unlike ClosestPointOnPolygon.
dtStatus dtNavMeshQuery::ClosestPointOnPolygonBoundary(dtPolyRef ref, const Vector3f& pos, Vector3f* outPoint) const
{
    const dtMeshTile* tile;
    const NavPoly* poly;
    if (NavFailed(TileAndPolygonOfRef(mesh, ref, &tile, &poly)))
        return kInvalid;
    Vector3f verts[kNavMaxPolyVerts];
    float distances[kNavMaxPolyVerts], ts[kNavMaxPolyVerts];
    const int n = PolygonVertices(tile, poly, verts);
    if (n == 0)
        return kInvalid;
    if (PointPolygonEdgesDistance2D(pos, verts, n, distances, ts))
    {
        *outPoint = pos;
        return kNavSuccess;
    }
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (distances[i] < distances[best])
            best = i;
    *outPoint = NavLerp(verts[best], verts[(best + 1) % n], ts[best]);
    return kNavSuccess;
}

dtStatus dtNavMeshQuery::PolygonHeight(dtPolyRef ref, const Vector3f& pos, float* outHeight) const
{
    const dtMeshTile* tile;
    const NavPoly* poly;
    if (NavFailed(TileAndPolygonOfRef(mesh, ref, &tile, &poly)))
        return kInvalid;
    if (poly->Type() == kNavPolyOffMesh)
    {
        const Vector3f& v0 = tile->verts[poly->verts[0]];
        const Vector3f& v1 = tile->verts[poly->verts[1]];
        // The height follows the distances to the two ends: heights 0 and 4 at distances 1 and 3
        // give 4 * 1 / 4 = 1. The test covers the case where both distances are 0.
        const float d0 = Dist(pos, v0), d1 = Dist(pos, v1);
        *outHeight = d0 + d1 > 0.0f ? v0.y + (v1.y - v0.y) * d0 / (d0 + d1) : v0.y;
        return kNavSuccess;
    }
    return heightQuery->GetHeight(tile, poly, pos, outHeight);
}

// A costOverride of -1 means none, and the filter's cost for the area applies. Masking with 31
// keeps the area within the range 0 to 31.
float AreaCostOf(const dtNavMesh* mesh, const dtQueryFilter& filter, dtPolyRef ref)
{
    const dtMeshTile* tile;
    const NavPoly* poly;
    if (!NavFailed(TileAndPolygonOfRef(mesh, ref, &tile, &poly)))
    {
        if (poly->Type() == kNavPolyOffMesh)
        {
            // Connections are stored in the order of the off-mesh polygons, which start at
            // offMeshBase: with a base of 40, polygon 42 uses connection 2.
            const int index = int(poly - tile->polys) - tile->header->offMeshBase;
            if (index >= 0 && index < tile->header->offMeshConCount && tile->offMeshCons[index].costOverride != -1.0f)
                return tile->offMeshCons[index].costOverride;
        }
        return filter.areaCost[poly->Area() & 31];
    }
    if (const NavRuntimeConnection* con = RuntimeOffMeshLinkOf(mesh, ref))
        return con->costOverride != -1.0f ? con->costOverride : filter.areaCost[con->area & 31];
    return kNavFloatMax;
}

// A polygon is judged by its flags, a runtime connection by its area mask and by having a
// firstLink other than -1. A reference that names neither is refused, which keeps stale neighbours
// out of the search.
bool dtNavMeshQuery::PassesFilter(dtPolyRef ref, const dtQueryFilter& filter) const
{
    const dtMeshTile* tile;
    const NavPoly* poly;
    if (!NavFailed(TileAndPolygonOfRef(mesh, ref, &tile, &poly)))
        return (poly->flags & filter.includeFlags) != 0;
    if (const NavRuntimeConnection* con = RuntimeOffMeshLinkOf(mesh, ref))
        return (filter.includeFlags & con->areaMask) != 0 && con->firstLink != -1;
    return false;
}

// Finds the segment crossed when moving between two linked references. At an off-mesh end it
// shrinks to a point, with left equal to right.
dtStatus dtNavMeshQuery::PortalPoints(dtPolyRef from, dtPolyRef to, Vector3f& left, Vector3f& right, uint8_t& fromType,
                                      uint8_t& toType) const
{
    const dtMeshTile *fromTile, *toTile;
    const NavPoly *fromPoly, *toPoly;
    if (!ResolveRef(mesh, from, &fromTile, &fromPoly, &fromType) || !ResolveRef(mesh, to, &toTile, &toPoly, &toType))
        return kInvalid;
    if (fromPoly && toPoly)
    {
        const NavLink* link = FindLink(fromTile, fromPoly, to);
        if (!link)
            return kInvalid;
        if (fromType == kNavPolyOffMesh)
        {
            left = right = fromTile->verts[fromPoly->verts[link->edge & 1]];
            return kNavSuccess;
        }
        if (toType == kNavPolyOffMesh)
        {
            const NavLink* back = FindLink(toTile, toPoly, from);
            if (!back)
                return kInvalid;
            left = right = toTile->verts[toPoly->verts[back->edge & 1]];
            return kNavSuccess;
        }
        const int edge = link->edge < fromPoly->vertCount ? link->edge : 0;
        const Vector3f& v0 = fromTile->verts[fromPoly->verts[edge]];
        const Vector3f& v1 = fromTile->verts[fromPoly->verts[(edge + 1) % fromPoly->vertCount]];
        left = v0;
        right = v1;
        if (link->side != kNavNoSide && (link->bmin != 0 || link->bmax != 255))
        {
            const float tmin = std::max(link->bmin / 255.0f, 0.0f), tmax = std::min(link->bmax / 255.0f, 1.0f);
            left = NavLerp(v0, v1, tmin);
            right = NavLerp(v0, v1, tmax);
        }
        return kNavSuccess;
    }
    // At least one side is a runtime connection, so the link comes from the runtime links and not
    // from the polygon's own chain. The side without a polygon is the connection, and edge 0 means
    // its start, any other edge its end.
    for (const NavRuntimeLink* link = FirstRuntimeLinkOf(mesh, fromTile, from); link;
         link = NextRuntimeLinkOf(mesh, fromTile, link))
    {
        if (link->ref != to)
            continue;
        const NavRuntimeConnection* con = RuntimeOffMeshLinkOf(mesh, fromPoly ? to : from);
        if (!con)
            return kNavFailure;
        left = right = link->edge == 0 ? con->start : con->end;
        return kNavSuccess;
    }
    return kNavFailure;
}

// Replaces any earlier search. Only the start has to pass the filter; an end that does not is
// never entered, and the search then runs until the open list is empty.
dtStatus dtNavMeshQuery::BeginPathSearch(dtPolyRef startRef, dtPolyRef endRef, const Vector3f& startPos,
                                         const Vector3f& endPos, const dtQueryFilter& filter)
{
    search = SlicedSearch{};
    // Set before the checks, so that a failing return below leaves a search which StepPathSearch
    // and both end calls turn away.
    search.status = kNavFailure;
    search.startRef = startRef;
    search.endRef = endRef;
    search.startPos = startPos;
    search.endPos = endPos;
    search.filter = filter;
    if (!startRef || !endRef || !IsPolygonRefValid(mesh, startRef) || !IsPolygonRefValid(mesh, endRef))
        return kInvalid;
    if (!mainPool.nodes)
        return kInvalid;
    if (!PassesFilter(startRef, filter))
        return kNavFailure;
    if (startRef == endRef)
    {
        search.status = kNavSuccess;
        return kNavSuccess;
    }
    ClearNodePool(mainPool);
    ClearNodePool(tinyPool);
    ClearOpenList(openList);
    dtNode* start = GetNode(mainPool, startRef);
    start->pos = startPos;
    start->SetParent(0);
    start->cost = 0.0f;
    start->total = Dist(endPos, startPos) * 0.999f;
    start->id = startRef;
    start->parentAndFlags = kNavNodeOpen;
    PushOpen(openList, start);
    // The node nearest to the end is found when a path that misses the end is asked for.
    search.lastBestNode = nullptr;
    search.lastBestNodeCost = kNavFloatMax;
    search.status = kNavInProgress;
    return search.status;
}

// Expands up to maxIterations nodes, lowest total first, and may be called again while the status
// is in progress. It finishes when the end is popped or the open list runs dry. The second case is
// a success too, but leaves lastBestNode null, so EndPathSearch has to pick a node.
dtStatus dtNavMeshQuery::StepPathSearch(int maxIterations, int* doneIterations)
{
    if (doneIterations)
        *doneIterations = 0;
    if (!NavInProgress(search.status))
        return search.status;
    // The mesh may have changed since the last slice, so both references are checked again before
    // their nodes are used.
    if (!IsPolygonRefValid(mesh, search.startRef) || !IsPolygonRefValid(mesh, search.endRef))
    {
        search.status = kNavFailure;
        return kNavFailure;
    }
    const float endCost = AreaCostOf(mesh, search.filter, search.endRef);
    int iterations = 0;
    while (iterations < maxIterations && openList.count > 0)
    {
        dtNode* best = PopOpen(openList);
        best->parentAndFlags = (best->parentAndFlags & ~kNavNodeOpen) | kNavNodeClosed;
        ++iterations;
        // The end counts as reached when it is popped, not when it is first seen, as a cheaper way
        // to it may turn up in between.
        if (best->id == search.endRef)
        {
            search.lastBestNode = best;
            search.status = kNavSuccess | (search.status & kNavDetailMask);
            if (doneIterations)
                *doneIterations = iterations;
            return search.status;
        }
        const dtMeshTile* bestTile;
        const NavPoly* bestPoly;
        uint8_t bestType;
        dtPolyRef parentRef = 0;
        if (!ResolveRef(mesh, best->id, &bestTile, &bestPoly, &bestType) || !ResolveParent(mesh, mainPool, *best, parentRef))
        {
            search.status = kNavFailure;
            if (doneIterations)
                *doneIterations = iterations;
            return search.status;
        }
        const float bestCost = bestPoly && bestType == kNavPolyGround ? search.filter.areaCost[bestPoly->Area() & 31]
                                                                      : AreaCostOf(mesh, search.filter, best->id);
        // Runtime connections and anything that is not a plain polygon take the general portal lookup.
        auto expandAny = [&](dtPolyRef neighbourRef) {
            if (!neighbourRef || neighbourRef == parentRef || !PassesFilter(neighbourRef, search.filter))
                return;
            dtNode* node = GetNode(mainPool, neighbourRef);
            if (!node)
            {
                // A full pool does not stop the search. This neighbour is skipped, and the detail
                // bit is carried into the final status so the caller learns of it.
                search.status |= kNavOutOfNodes;
                return;
            }
            // A node gets its point when first reached and keeps it, so later cost comparisons are
            // between routes to the same point.
            if ((node->parentAndFlags & (kNavNodeOpen | kNavNodeClosed)) == 0)
            {
                Vector3f left, right;
                uint8_t fromType, toType;
                if (NavFailed(PortalPoints(best->id, neighbourRef, left, right, fromType, toType)))
                    return;
                PlaceOnPortal(*node, best->pos, left, right);
            }
            RelaxNode(mainPool, openList, *best, bestCost, node, neighbourRef, search.endRef, search.endPos, endCost);
        };
        for (const NavRuntimeLink* link = FirstRuntimeLinkOf(mesh, bestTile, best->id); link;
             link = NextRuntimeLinkOf(mesh, bestTile, link))
            expandAny(link->ref);
        if (!bestPoly)
            continue;
        // Polygon to polygon: the portal comes from the link in hand.
        for (uint32_t i = bestPoly->firstLink; i != kNavNullLink; i = bestTile->links[i].next)
        {
            const NavLink& link = bestTile->links[i];
            const dtPolyRef neighbourRef = link.ref;
            if (!neighbourRef || neighbourRef == parentRef)
                continue;
            const dtMeshTile* tile;
            const NavPoly* poly;
            if (NavFailed(TileAndPolygonOfRef(mesh, neighbourRef, &tile, &poly)))
            {
                // The link may lead to a runtime connection; a reference that names nothing any
                // more fails PassesFilter there.
                expandAny(neighbourRef);
                continue;
            }
            if (!(poly->flags & search.filter.includeFlags))
                continue;
            dtNode* node = GetNode(mainPool, neighbourRef);
            if (!node)
            {
                search.status |= kNavOutOfNodes;
                continue;
            }
            if ((node->parentAndFlags & (kNavNodeOpen | kNavNodeClosed)) == 0 &&
                !PlaceOnLinkPortal(*node, *best, bestTile, bestPoly, bestType, tile, poly, link))
                continue;
            RelaxNode(mainPool, openList, *best, bestCost, node, neighbourRef, search.endRef, search.endPos, endCost);
        }
    }
    if (openList.count == 0)
        search.status = kNavSuccess | (search.status & kNavDetailMask);
    if (doneIterations)
        *doneIterations = iterations;
    return search.status;
}

dtNode* dtNavMeshQuery::NearestNodeToEnd() const
{
    // In the order the nodes were first reached, the first whose polygon comes nearest to the end (the end's
    // own node counts as 0): the search itself never reads the polygons' geometry for this.
    dtNode* nearest = nullptr;
    float nearestDistance = kNavFloatMax;
    for (int i = 0; i < mainPool.count; ++i)
    {
        dtNode* node = &mainPool.nodes[i];
        // The search can take a node from the pool and then find no portal to it. Such a node was
        // never opened and has no route from the start.
        if ((node->parentAndFlags & (kNavNodeOpen | kNavNodeClosed)) == 0)
            continue;
        float distance = 0.0f;
        if (node->id != search.endRef)
        {
            Vector3f closest;
            if (const NavRuntimeConnection* con = RuntimeOffMeshLinkOf(mesh, node->id);
                con && !IsPolygonRefValid(mesh, node->id))
                distance = std::min(Dist(search.endPos, con->start), Dist(search.endPos, con->end));
            else if (!NavFailed(ClosestPointOnPolygon(node->id, search.endPos, &closest)))
                distance = Dist(search.endPos, closest) * 0.999f;
        }
        if (distance < nearestDistance)
        {
            nearestDistance = distance;
            nearest = node;
        }
    }
    return nearest;
}

namespace
{
// Reverses the parent chain ending at node and writes it from the start.
dtStatus WritePathFrom(dtNodePool& pool, dtNode* node, dtPolyRef* path, int* pathCount, int maxPath)
{
    // For a chain C, B, A with A the start, this loop turns the parents round so that A leads to B
    // and B to C, and previous ends on A. The search tree is spoilt by it, so both callers reset
    // the search afterwards.
    dtNode* previous = nullptr;
    do
    {
        dtNode* next = NodeAtIndex(pool, node->Parent());
        node->SetParent(NodeIndexOf(pool, previous));
        previous = node;
        node = next;
    } while (node);
    dtStatus status = 0;
    int n = 0;
    node = previous;
    do
    {
        // The id is written before the count is tested, so maxPath must be at least 1, which both
        // callers check. A path that is too long keeps its beginning: with room for 2, A and B are
        // written.
        path[n++] = node->id;
        if (n >= maxPath)
        {
            status |= kNavBufferTooSmall;
            break;
        }
        node = NodeAtIndex(pool, node->Parent());
    } while (node);
    *pathCount = n;
    return status;
}
} // namespace

// Consumes the search: it is reset on each way out, so a result can be fetched once. Without a
// lastBestNode from StepPathSearch, NearestNodeToEnd chooses where the path stops, and
// kNavPartialResult is added when that is not the end.
dtStatus dtNavMeshQuery::EndPathSearch(dtPolyRef* path, int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (NavFailed(search.status) || maxPath <= 0)
    {
        search = SlicedSearch{};
        return kNavFailure;
    }
    if (search.startRef == search.endRef)
    {
        path[0] = search.startRef;
        *pathCount = 1;
        search = SlicedSearch{};
        return kNavSuccess;
    }
    dtStatus details = search.status & kNavDetailMask;
    if (!search.lastBestNode)
        search.lastBestNode = NearestNodeToEnd();
    if (!search.lastBestNode)
    {
        search = SlicedSearch{};
        return kNavFailure;
    }
    if (search.lastBestNode->id != search.endRef)
        details |= kNavPartialResult;
    details |= WritePathFrom(mainPool, search.lastBestNode, path, pathCount, maxPath);
    search = SlicedSearch{};
    return kNavSuccess | details;
}

dtStatus dtNavMeshQuery::EndPathSearchPartial(const dtPolyRef* existing, int existingSize, dtPolyRef* path,
                                              int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (existingSize <= 0 || maxPath <= 0)
        return kNavFailure;
    if (NavFailed(search.status))
    {
        search = SlicedSearch{};
        return kNavFailure;
    }
    if (search.startRef == search.endRef)
    {
        path[0] = search.startRef;
        *pathCount = 1;
        search = SlicedSearch{};
        return kNavSuccess;
    }
    // Takes the last polygon of the existing path that the search has a node for: with A, B, C, D
    // and no node for D, the result leads to C. The way there is the search's own, not a copy of
    // the existing one.
    dtNode* node = nullptr;
    for (int i = existingSize - 1; i >= 0 && !node; --i)
        node = FindNode(mainPool, existing[i]);
    if (!node)
        return kNavFailure;
    const dtStatus details = (search.status & kNavDetailMask) | WritePathFrom(mainPool, node, path, pathCount, maxPath);
    search = SlicedSearch{};
    return kNavSuccess | details;
}
