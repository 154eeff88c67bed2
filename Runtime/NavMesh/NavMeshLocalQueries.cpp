// Path shaping and the local searches of a query: corner points, sliding, ray casts, neighbourhoods and
// wall segments. They use the query's small node pool and never touch its sliced search.

#include <cstring>

#include "Runtime/NavMesh/NavMeshGeometry.h"
#include "Runtime/NavMesh/NavMeshQuery.h"

namespace
{
constexpr dtStatus kInvalid = kNavFailure | kNavInvalidParam;
// Limits how many polygons may wait for expansion. The searches drop further ones when the queue
// is full, which bounds their work.
constexpr int kLocalQueueSize = 48;
// Bounds a walk over damaged links that would otherwise circle for ever.
constexpr int kMaxWalkSteps = 65536;

// Compares in all three axes, so two corners at the same x and z but at different heights stay
// distinct.
bool NearlyEqual(const Vector3f& a, const Vector3f& b)
{
    const float eps = 1.0f / 16384.0f;
    return SqrMagnitude(a - b) < eps * eps;
}

// Encodes polygon index 0 of the tile, so the reference of another polygon in it is the result
// with the index or'ed in. The tile must be an element of mesh->tiles, since its index comes from
// the pointer difference.
dtPolyRef BaseRef(const dtNavMesh* mesh, const dtMeshTile* tile)
{
    return EncodePolyRef(mesh, tile->salt, uint32_t(tile - mesh->tiles), 0);
}

struct StraightPathWriter
{
    Vector3f* points;
    uint8_t* flags;
    dtPolyRef* refs;
    int count;
    int maxPoints;

    // In progress (0) while the path goes on; success when it ended or filled up.
    dtStatus Append(const Vector3f& pos, uint8_t flag, dtPolyRef ref)
    {
        // A point that repeats the last one takes over its slot with the newer flag and reference.
        // This is how the end can land on a corner already written without giving two equal
        // points.
        if (count > 0 && NearlyEqual(points[count - 1], pos))
        {
            if (flags)
                flags[count - 1] = flag;
            if (refs)
                refs[count - 1] = ref;
            return 0;
        }
        if (count < maxPoints)
        {
            points[count] = pos;
            if (flags)
                flags[count] = flag;
            if (refs)
                refs[count] = ref;
            ++count;
        }
        // A full buffer ends the path even if the point just written was an ordinary corner, so
        // callers must stop on a non-zero status.
        if (flag == kStraightPathEnd || count >= maxPoints)
            return kNavSuccess | (count >= maxPoints ? dtStatus(kNavBufferTooSmall) : 0u);
        return 0;
    }
};

// One side of the string-pulling funnel: its point, the polygon beyond it and that polygon's type, and
// the path index it was set at.
struct FunnelSide
{
    Vector3f point;
    // Zero stands for the end of the path, because nothing lies beyond the last polygon.
    dtPolyRef ref;
    uint8_t type;
    int index;
};

enum class FunnelStep
{
    kKept,    // the side narrowed or stayed
    kRestart, // a corner was written and the funnel starts again at it
    kDone     // a corner was written and the path ended or filled up (status)
};

// The portal's point p on the near side (the right one when isRight): the side narrows to p, or, where p
// crosses the far side, the far side's point becomes the next corner and the apex.
FunnelStep NarrowSide(bool isRight, Vector3f& apex, int& apexIndex, FunnelSide& near, FunnelSide& far, const Vector3f& p,
                      dtPolyRef nextRef, uint8_t toType, int i, StraightPathWriter& writer, dtStatus& status)
{
    // Seen from the apex, p must not widen the funnel. With the apex at (0,0), the right side at
    // (1,1) and p at (0.5,1) in xz, the area is 0.5 - 1 = -0.5, so the right side may move in to
    // p.
    const float nearArea = NavTriArea2D(apex, near.point, p);
    if (!(isRight ? nearArea <= 0.0f : nearArea >= 0.0f))
        return FunnelStep::kKept;
    // A side still sitting on the apex has no direction yet and takes p as it is. Otherwise p must
    // stay on its own side of the far point: with the far point at (-1,1), p at (0.5,1) gives 1.5
    // and narrows, while p at (-2,1) gives -1 and makes the far point a corner.
    if (NearlyEqual(apex, near.point) ||
        (isRight ? NavTriArea2D(apex, far.point, p) > 0.0f : NavTriArea2D(apex, far.point, p) < 0.0f))
    {
        near = FunnelSide{p, nextRef, toType, i};
        return FunnelStep::kKept;
    }
    apex = far.point;
    apexIndex = far.index;
    // The corner's flag describes what follows it: the end of the path, the start of an off-mesh
    // connection, or plain ground.
    const uint8_t flag = far.ref == 0 ? kStraightPathEnd : (far.type == kNavPolyOffMesh ? kStraightPathOffMesh : 0);
    status = writer.Append(apex, flag, far.ref);
    if (status)
        return FunnelStep::kDone;
    // Both sides collapse onto the new apex. The areas are then zero and the points equal, so the
    // next portal sets both sides afresh, together with their references and types.
    near.point = far.point = apex;
    near.index = far.index = apexIndex;
    return FunnelStep::kRestart;
}

// A first-in, first-out list that gives the searches their breadth-first order. PopFront needs
// count above zero, which both callers test in their loop condition.
struct NodeQueue
{
    dtNode* items[kLocalQueueSize];
    int count = 0;

    dtNode* PopFront()
    {
        dtNode* front = items[0];
        std::memmove(items, items + 1, sizeof(dtNode*) * size_t(count - 1));
        --count;
        return front;
    }
};

struct EdgeInterval
{
    dtPolyRef ref;
    // The part of the edge covered, in 255ths of its length. The type is wider than a byte because
    // the end markers use -1 and 256.
    int16_t tmin, tmax;
};

// Keeps the intervals ordered along the edge, so that the spaces between neighbours in the array
// are the uncovered parts. A full array is left unchanged.
void InsertInterval(EdgeInterval* ints, int& count, int maxCount, int16_t tmin, int16_t tmax, dtPolyRef ref)
{
    if (count + 1 > maxCount)
        return;
    int idx = 0;
    // Passes the intervals that start before the new one ends. With [0,100] and [200,255] stored,
    // [100,200] passes the first and stops at the second, since 200 > 200 is false.
    while (idx < count && tmax > ints[idx].tmin)
        ++idx;
    std::memmove(ints + idx + 1, ints + idx, sizeof(EdgeInterval) * size_t(count - idx));
    ints[idx] = {ref, tmin, tmax};
    ++count;
}
// The polygons beyond edge j of poly that the filter lets in (at most 8 across a tile side).
int EdgeNeighbours(const dtNavMesh* mesh, const dtMeshTile* tile, const NavPoly* poly, dtPolyRef base, int j,
                   const dtQueryFilter& filter, dtPolyRef* neis)
{
    int nneis = 0;
    // An edge on the tile border may meet several polygons, so its neighbours come from the link
    // list; an inner edge has at most one, stored directly in neis.
    if (poly->neis[j] & kNavExternalLink)
    {
        for (uint32_t k = poly->firstLink; k != kNavNullLink; k = tile->links[k].next)
        {
            const NavLink& link = tile->links[k];
            if (link.edge != j || !link.ref)
                continue;
            const dtMeshTile* neiTile;
            const NavPoly* neiPoly;
            if (NavFailed(TileAndPolygonOfRef(mesh, link.ref, &neiTile, &neiPoly)))
                continue;
            if ((neiPoly->flags & filter.includeFlags) && nneis < 8)
                neis[nneis++] = link.ref;
        }
    }
    else if (poly->neis[j])
    {
        // Inner neighbours are stored as index plus one, which leaves zero free to mean a wall.
        const uint32_t idx = poly->neis[j] - 1u;
        if (tile->polys[idx].flags & filter.includeFlags)
            neis[nneis++] = base | idx;
    }
    return nneis;
}

// The walk from the start to bestNode, its parents turned round so the visited list reads forward.
dtStatus WriteVisitedPath(dtNodePool& pool, dtNode* bestNode, dtPolyRef* visited, int maxVisited, int& n)
{
    dtStatus status = kNavSuccess;
    dtNode* previous = nullptr;
    dtNode* node = bestNode;
    do
    {
        // The next node must be read before the parent is overwritten, or the rest of the chain
        // would be lost. After this loop the parents lead from the start to bestNode, and the
        // pool's chain no longer leads back.
        dtNode* next = NodeAtIndex(pool, node->Parent());
        node->SetParent(NodeIndexOf(pool, previous));
        previous = node;
        node = next;
    } while (node);
    node = previous;
    do
    {
        visited[n++] = node->id;
        // The test follows the write, so maxVisited must be at least one. Cutting here keeps the
        // beginning of the walk, and a list that fits exactly is reported as too small as well.
        if (n >= maxVisited)
        {
            status |= kNavBufferTooSmall;
            break;
        }
        node = NodeAtIndex(pool, node->Parent());
    } while (node);
    return status;
}

// The polygon the ray enters across edge segMax: through a link of that edge the filter lets in, and for a
// link that covers only part of the edge, where the ray crosses that part.
dtPolyRef RayNextRef(const dtNavMesh* mesh, const dtMeshTile* tile, const NavPoly* poly, const Vector3f* verts, int nv,
                     int segMax, float tmax, const Vector3f& startPos, const Vector3f& endPos, const dtQueryFilter& filter)
{
    dtPolyRef nextRef = 0;
    for (uint32_t i = poly->firstLink; i != kNavNullLink; i = tile->links[i].next)
    {
        const NavLink& link = tile->links[i];
        if (link.edge != segMax)
            continue;
        const dtMeshTile* nextTile;
        const NavPoly* nextPoly;
        if (NavFailed(TileAndPolygonOfRef(mesh, link.ref, &nextTile, &nextPoly)))
            continue;
        // The ray travels on ground polygons, so it does not pass into an off-mesh connection.
        if (nextPoly->Type() == kNavPolyOffMesh || !(nextPoly->flags & filter.includeFlags))
            continue;
        // A link without a side, or one covering the full range, spans the entire edge, and no
        // crossing point needs to be computed.
        if (link.side == kNavNoSide || (link.bmin == 0 && link.bmax == 255))
        {
            nextRef = link.ref;
            break;
        }
        const Vector3f& v0 = verts[link.edge];
        const Vector3f& v1 = verts[(link.edge + 1) % nv];
        const float s = 1.0f / 255.0f;
        // Sides 0 and 4 face along x, so their border edges run along z and the covered part is
        // compared in z; sides 2 and 6 use x in the same way.
        if (link.side == 0 || link.side == 4)
        {
            // For an edge from z = 0 to z = 10, bmin 51 and bmax 102 cover z from 2 to 4. An edge
            // running towards smaller z gives the bounds in reverse, hence the swap.
            float lmin = v0.z + (v1.z - v0.z) * (link.bmin * s), lmax = v0.z + (v1.z - v0.z) * (link.bmax * s);
            if (lmin > lmax)
                std::swap(lmin, lmax);
            const float z = startPos.z + (endPos.z - startPos.z) * tmax;
            if (z >= lmin && z <= lmax)
            {
                nextRef = link.ref;
                break;
            }
        }
        else if (link.side == 2 || link.side == 6)
        {
            float lmin = v0.x + (v1.x - v0.x) * (link.bmin * s), lmax = v0.x + (v1.x - v0.x) * (link.bmax * s);
            if (lmin > lmax)
                std::swap(lmin, lmax);
            const float x = startPos.x + (endPos.x - startPos.x) * tmax;
            if (x >= lmin && x <= lmax)
            {
                nextRef = link.ref;
                break;
            }
        }
    }
    return nextRef;
}

// The wall the ray stops at: its normal, and the hit point at t lifted onto the edge.
void RayHitWall(const Vector3f* verts, int nv, int segMax, const Vector3f& startPos, const Vector3f& endPos, float t,
                Vector3f* hitPos, Vector3f* hitNormal)
{
    const Vector3f& va = verts[segMax];
    const Vector3f& vb = verts[segMax + 1 < nv ? segMax + 1 : 0];
    const float dx = vb.x - va.x, dz = vb.z - va.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    // With the polygon's winding this points back into the polygon the ray was in. For the edge
    // from (0,0) to (0,1) it is (1,0,0), towards larger x.
    if (hitNormal && len > 0.0f)
        *hitNormal = Vector3f(dz / len, 0.0f, -dx / len);
    if (hitPos)
    {
        Vector3f hit = startPos + (endPos - startPos) * t;
        float te;
        // The straight line between the ray's ends need not follow the ground, so the height is
        // taken from the edge at the nearest parameter.
        PointSegmentDistanceSquared2D(hit, va, vb, te);
        hit.y = va.y + (vb.y - va.y) * te;
        *hitPos = hit;
    }
}
} // namespace

// Pulls a string through the portals between consecutive path polygons. NarrowSide moves the two
// funnel sides inwards and writes a corner when they cross; the loop then resumes from the portal
// that corner came from.
dtStatus dtNavMeshQuery::StraightPath(const Vector3f& startPos, const Vector3f& endPos, const dtPolyRef* path,
                                      int pathSize, Vector3f* outPoints, uint8_t* outFlags, dtPolyRef* outRefs,
                                      int* outCount, int maxPoints) const
{
    *outCount = 0;
    if (!path || pathSize <= 0 || maxPoints <= 0 || !path[0])
        return kInvalid;
    StraightPathWriter writer{outPoints, outFlags, outRefs, 0, maxPoints};
    dtStatus status = writer.Append(startPos, kStraightPathStart, path[0]);
    // Already non-zero here when maxPoints is 1, as the start alone fills the buffer.
    if (status)
    {
        *outCount = writer.count;
        return status;
    }
    if (pathSize > 1)
    {
        Vector3f apex = startPos;
        int apexIndex = 0;
        FunnelSide leftSide{startPos, path[0], 0, 0}, rightSide{startPos, path[0], 0, 0};
        // Each restart of the funnel adds a corner, so a sound path takes at most this many steps; portals
        // of non-finite points can restart it where it was, and then it ends as a partial path.
        int64_t steps = int64_t(pathSize) * (int64_t(maxPoints) + 2);
        for (int i = 0; i < pathSize; ++i)
        {
            if (--steps < 0)
            {
                *outCount = writer.count;
                return kNavSuccess | kNavPartialResult;
            }
            Vector3f left, right;
            uint8_t fromType = 0, toType = 0;
            if (i + 1 < pathSize)
            {
                // Two path polygons without a portal between them break the path. It then ends at
                // the point of the last reachable polygon's boundary closest to endPos, and the
                // result is marked partial.
                if (NavFailed(PortalPoints(path[i], path[i + 1], left, right, fromType, toType)))
                {
                    Vector3f closest;
                    if (NavFailed(ClosestPointOnPolygonBoundary(path[i], endPos, &closest)))
                        return kInvalid;
                    if (writer.count < maxPoints)
                        writer.Append(closest, 0, path[i]);
                    *outCount = writer.count;
                    return kNavSuccess | kNavPartialResult | (writer.count >= maxPoints ? dtStatus(kNavBufferTooSmall) : 0u);
                }
                float t;
                // A start within about 0.001 of the first portal sees its ends in nearly opposite
                // or unstable directions, so that portal would give no useful funnel and is passed
                // over.
                if (i == 0 && PointSegmentDistanceSquared2D(apex, left, right, t) < 1.0000001e-6f)
                    continue;
            }
            else
            {
                // The last step treats endPos as a portal of no width, which forces out the
                // corners still hidden behind the funnel sides.
                left = right = endPos;
                toType = 0;
            }
            const dtPolyRef nextRef = i + 1 < pathSize ? path[i + 1] : 0;
            FunnelStep step = NarrowSide(true, apex, apexIndex, rightSide, leftSide, right, nextRef, toType, i, writer, status);
            // The left side is tried after the right one has been kept; a restart has changed the
            // apex, and this portal's left point must not be applied to it.
            if (step == FunnelStep::kKept)
                step = NarrowSide(false, apex, apexIndex, leftSide, rightSide, left, nextRef, toType, i, writer, status);
            if (step == FunnelStep::kDone)
            {
                *outCount = writer.count;
                return status;
            }
            // The loop increment moves on to the portal after the corner's own. Portals already
            // examined beyond it are walked again, now seen from the new apex.
            if (step == FunnelStep::kRestart)
                i = apexIndex;
        }
    }
    // If the funnel has just written endPos as a corner, Append overwrites it rather than adding a
    // second point.
    writer.Append(endPos, kStraightPathEnd, 0);
    *outCount = writer.count;
    return kNavSuccess | (writer.count >= maxPoints ? dtStatus(kNavBufferTooSmall) : 0u);
}

// Floods breadth first from the start polygon through edges the filter lets in, until a polygon
// holds endPos or the queue runs dry. The result is endPos or the nearest edge point met on the
// way, and visited leads from the start to the polygon holding it. On a failure status outPos is
// not written.
dtStatus dtNavMeshQuery::SlideAlongSurface(dtPolyRef startRef, const Vector3f& startPos, const Vector3f& endPos,
                                           const dtQueryFilter& filter, Vector3f* outPos, dtPolyRef* visited,
                                           int* visitedCount, int maxVisited)
{
    *visitedCount = 0;
    const dtMeshTile* startTile;
    const NavPoly* startPoly;
    if (NavFailed(TileAndPolygonOfRef(mesh, startRef, &startTile, &startPoly)))
        return kInvalid;
    if (!(startPoly->flags & filter.includeFlags))
        return kNavFailure;
    // The pool is shared with CollectLocalPolygons, so nodes left by an earlier search must go
    // before closed flags can be trusted to mean visited in this one.
    ClearNodePool(tinyPool);
    NodeQueue queue;
    dtNode* start = GetNode(tinyPool, startRef);
    // A plain assignment also clears the parent, which makes the start the end of the chain that
    // WriteVisitedPath follows.
    start->parentAndFlags = kNavNodeClosed;
    start->cost = start->total = 0.0f;
    queue.items[queue.count++] = start;

    Vector3f bestPos = startPos;
    float bestDist = kNavFloatMax;
    dtNode* bestNode = nullptr;
    const Vector3f searchPos = NavLerp(startPos, endPos, 0.5f);
    // The search stays in a circle around the middle of the move. From (0,0,0) to (4,0,0) it is
    // centred on (2,0,0) with radius 2.001; the small extra keeps edges at the very ends, and
    // those of a zero-length move, within reach.
    const float searchRadius = Magnitude(endPos - startPos) * 0.5f + 0.001f;
    const float searchRadSqr = searchRadius * searchRadius;

    while (queue.count > 0)
    {
        dtNode* cur = queue.PopFront();
        const dtMeshTile* tile;
        const NavPoly* poly;
        TileAndPolygonOfRefUnchecked(mesh, cur->id, &tile, &poly);
        Vector3f verts[kNavMaxPolyVerts];
        const int nv = PolygonVertices(tile, poly, verts);
        // Inside is decided in xz, and endPos is returned with its own height, not one sampled
        // from the polygon.
        if (PointInConvexPolygon2D(endPos, verts, nv))
        {
            bestNode = cur;
            bestPos = endPos;
            break;
        }
        const dtPolyRef base = BaseRef(mesh, tile);
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            dtPolyRef neis[8];
            const int nneis = EdgeNeighbours(mesh, tile, poly, base, j, filter, neis);
            float tseg;
            const float d = PointSegmentDistanceSquared2D(endPos, verts[j], verts[i], tseg);
            // Remembers the closest edge point so far, for the case that endPos lies in none of
            // the polygons reached.
            if (d < bestDist)
            {
                bestPos = NavLerp(verts[j], verts[i], tseg);
                bestDist = d;
                bestNode = cur;
            }
            for (int k = 0; k < nneis; ++k)
            {
                dtNode* node = GetNode(tinyPool, neis[k]);
                if (!node || (node->parentAndFlags & kNavNodeClosed))
                    continue;
                if (PointSegmentDistanceSquared2D(searchPos, verts[j], verts[i], tseg) > searchRadSqr)
                    continue;
                // A node is closed only once it has a place in the queue, so one turned away by a
                // full queue may still be reached later from another polygon.
                if (queue.count < kLocalQueueSize)
                {
                    node->SetParent(NodeIndexOf(tinyPool, cur));
                    node->parentAndFlags |= kNavNodeClosed;
                    queue.items[queue.count++] = node;
                }
            }
        }
    }

    int n = 0;
    const dtStatus status = bestNode && maxVisited > 0 ? WriteVisitedPath(tinyPool, bestNode, visited, maxVisited, n)
                                                       : dtStatus(kNavSuccess);
    *outPos = bestPos;
    *visitedCount = n;
    return status;
}

// Walks from polygon to polygon, clipping the full segment against each one, so t is measured from
// startPos throughout. It stops at an edge without a passable neighbour, or in the polygon that
// contains the end.
dtStatus dtNavMeshQuery::CastRay(dtPolyRef startRef, const Vector3f& startPos, const Vector3f& endPos,
                                 const dtQueryFilter& filter, float* t, Vector3f* hitPos, Vector3f* hitNormal,
                                 dtPolyRef* path, int* pathCount, int maxPath) const
{
    *t = 0.0f;
    if (pathCount)
        *pathCount = 0;
    if (hitNormal)
        *hitNormal = Vector3f(0.0f, 0.0f, 0.0f);
    if (!IsPolygonRefValid(mesh, startRef))
        return kInvalid;
    dtStatus status = kNavSuccess;
    int n = 0;
    dtPolyRef curRef = startRef;
    for (int step = 0; curRef && step < kMaxWalkSteps; ++step)
    {
        const dtMeshTile* tile;
        const NavPoly* poly;
        TileAndPolygonOfRefUnchecked(mesh, curRef, &tile, &poly);
        Vector3f verts[kNavMaxPolyVerts];
        const int nv = PolygonVertices(tile, poly, verts);
        float tmin, tmax;
        int segMin, segMax;
        if (!SegmentPolygonIntersection2D(startPos, endPos, verts, nv, tmin, tmax, segMin, segMax))
            break;
        // Rounding can make the next polygon's exit come out slightly earlier; t must not run
        // backwards.
        if (tmax > *t)
            *t = tmax;
        if (path && n < maxPath)
            path[n++] = curRef;
        else
            status |= kNavBufferTooSmall;
        // No leaving edge means the segment ends inside this polygon. kNavFloatMax then tells the
        // caller that nothing was hit, and hitPos is left as it was.
        if (segMax == -1)
        {
            *t = kNavFloatMax;
            break;
        }
        const dtPolyRef nextRef = RayNextRef(mesh, tile, poly, verts, nv, segMax, tmax, startPos, endPos, filter);
        if (!nextRef)
        {
            RayHitWall(verts, nv, segMax, startPos, endPos, *t, hitPos, hitNormal);
            break;
        }
        curRef = nextRef;
    }
    if (pathCount)
        *pathCount = n;
    return status;
}

// Follows the ray in xz, adding up the length inside each polygon times its area cost. hitAreaMask
// tells how it ended: the flags of the arrival or refused polygon, or zero at an edge with no
// valid neighbour.
dtStatus dtNavMeshQuery::CastCostRay(dtPolyRef startRef, const Vector3f& startPos, const Vector3f& endPos,
                                     const dtQueryFilter& filter, float* t, Vector3f* hitNormal, uint32_t* hitAreaMask,
                                     float* cost, float* hitHeight) const
{
    if (!IsPolygonRefValid(mesh, startRef))
        return kInvalid;
    const Vector3f d(endPos.x - startPos.x, 0.0f, endPos.z - startPos.z);
    const float dd = NavDot2D(d, d);
    const float dlen = std::sqrt(dd);
    float rayT = 0.0f, totalCost = 0.0f;
    Vector3f normal(0.0f, 0.0f, 0.0f);
    uint32_t areaMask = 0;
    dtPolyRef curRef = startRef, lastRef = startRef;
    for (int step = 0; step < kMaxWalkSteps; ++step)
    {
        const dtMeshTile* tile;
        const NavPoly* poly;
        TileAndPolygonOfRefUnchecked(mesh, curRef, &tile, &poly);
        lastRef = curRef;
        // The filter is tested on entering the polygon, so the start polygon is tested too. A
        // refusal replaces the cost gathered so far by kNavFloatMax and leaves rayT at the edge
        // crossed last.
        if (!(poly->flags & filter.includeFlags))
        {
            totalCost = kNavFloatMax;
            areaMask = poly->flags;
            break;
        }
        // A ray with no length in xz has arrived already. Leaving here also avoids the division by
        // dd further down.
        if (dd <= 0.0f)
        {
            rayT = 1.0f;
            areaMask = poly->flags;
            break;
        }
        Vector3f v[kNavMaxPolyVerts];
        const int nv = PolygonVertices(tile, poly, v);
        // With startPos as the origin, the cross product of d with a vertex tells on which side of
        // the ray that vertex lies.
        for (int k = 0; k < nv; ++k)
            v[k] = v[k] - startPos;
        float best = 1.0f;
        dtPolyRef neighbour = 0;
        bool crossedAny = false;
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            const float sj = d.x * v[j].z - d.z * v[j].x;
            const float si = d.x * v[i].z - d.z * v[i].x;
            // Accepts edges passing from the positive to the negative side, which are the exits
            // for this winding. The entry edge passes the other way and is skipped, so the walk
            // does not turn back.
            if (!((sj > 0.0001f && si <= 0.0f) || (sj >= 0.0f && si < -0.0001f)))
                continue;
            // The crossing as a fraction of the ray. From (0.5,0.5) with d = (1,0), the edge (1,1)
            // to (1,0) gives sj = 0.5 and si = -0.5, so (0.25 + 0.25) / 1 / 1 = 0.5, the point at
            // x = 1.
            const float param = (sj * NavDot2D(d, v[i]) - si * NavDot2D(d, v[j])) / (sj - si) / dd;
            // Through a shared corner two edges can give the same fraction; the second replaces
            // the first if that one had no neighbour, so the ray is not stopped there needlessly.
            if (param < best || (param == best && !neighbour))
            {
                best = param;
                crossedAny = true;
                neighbour = 0;
                for (uint32_t l = poly->firstLink; l != kNavNullLink; l = tile->links[l].next)
                    if (tile->links[l].edge == j)
                    {
                        neighbour = tile->links[l].ref;
                        break;
                    }
                normal = Vector3f(v[i].z - v[j].z, 0.0f, v[j].x - v[i].x);
            }
        }
        // Charges the stretch since the last crossing: with a length of 10, going from 0.2 to 0.5
        // at area cost 2 adds 6.
        totalCost += dlen * (best - rayT) * AreaCostOf(mesh, filter, curRef);
        if (best > 0.9999f || !crossedAny)
        {
            rayT = 1.0f;
            areaMask = poly->flags;
            break;
        }
        rayT = best > 0.0f ? best : 0.0f;
        if (!neighbour || !IsPolygonRefValid(mesh, neighbour))
        {
            areaMask = 0;
            break;
        }
        curRef = neighbour;
    }
    if (t)
        *t = rayT;
    if (hitAreaMask)
        *hitAreaMask = areaMask;
    if (hitNormal)
    {
        // A ray that arrived reports a zero normal. One refused by the filter keeps the normal of
        // the edge it crossed into the refused polygon, because that was set a step earlier.
        const float len = Magnitude(normal);
        *hitNormal = (rayT == 1.0f || len <= 0.0f) ? Vector3f(0.0f, 0.0f, 0.0f) : normal / len;
    }
    if (cost)
        *cost = totalCost;
    if (hitHeight)
    {
        // The height is sampled on the last polygon entered; where that fails, the straight line
        // between the ray's ends supplies it.
        const Vector3f point = startPos + (endPos - startPos) * rayT;
        float h;
        *hitHeight = NavFailed(PolygonHeight(lastRef, point, &h)) ? point.y : h;
    }
    return kNavSuccess;
}

// Gathers polygons breadth first through portals within radius of center, leaving out those that
// overlap an already gathered one in xz. The results therefore lie side by side when seen from
// above, even where floors are stacked.
dtStatus dtNavMeshQuery::CollectLocalPolygons(dtPolyRef startRef, const Vector3f& center, float radius,
                                              const dtQueryFilter& filter, dtPolyRef* outRefs, dtPolyRef* outParents,
                                              int* outCount, int maxCount)
{
    *outCount = 0;
    if (!IsPolygonRefValid(mesh, startRef))
        return kInvalid;
    ClearNodePool(tinyPool);
    NodeQueue queue;
    dtNode* start = GetNode(tinyPool, startRef);
    start->parentAndFlags = kNavNodeClosed;
    queue.items[queue.count++] = start;
    dtStatus status = kNavSuccess;
    int n = 0;
    if (n < maxCount)
    {
        outRefs[n] = startRef;
        if (outParents)
            outParents[n] = 0;
        ++n;
    }
    else
        status |= kNavBufferTooSmall;
    const float radiusSqr = radius * radius;
    while (queue.count > 0)
    {
        dtNode* cur = queue.PopFront();
        const dtMeshTile* curTile;
        const NavPoly* curPoly;
        TileAndPolygonOfRefUnchecked(mesh, cur->id, &curTile, &curPoly);
        for (uint32_t i = curPoly->firstLink; i != kNavNullLink; i = curTile->links[i].next)
        {
            const dtPolyRef neighbourRef = curTile->links[i].ref;
            if (!neighbourRef)
                continue;
            dtNode* node = GetNode(tinyPool, neighbourRef);
            if (!node || (node->parentAndFlags & kNavNodeClosed))
                continue;
            const dtMeshTile* neiTile;
            const NavPoly* neiPoly;
            if (NavFailed(TileAndPolygonOfRef(mesh, neighbourRef, &neiTile, &neiPoly)))
                continue;
            if (neiPoly->Type() == kNavPolyOffMesh || !(neiPoly->flags & filter.includeFlags))
                continue;
            Vector3f va, vb;
            uint8_t fromType, toType;
            if (NavFailed(PortalPoints(cur->id, neighbourRef, va, vb, fromType, toType)))
                continue;
            float tseg;
            // Measures to the portal, not to the polygon. A neighbour refused here is still open
            // and may be accepted later through a nearer portal.
            if (PointSegmentDistanceSquared2D(center, va, vb, tseg) > radiusSqr)
                continue;
            // Closed before the overlap test, so a polygon refused for overlapping is not tried
            // again from another side.
            node->parentAndFlags |= kNavNodeClosed;
            node->SetParent(NodeIndexOf(tinyPool, cur));

            Vector3f verts[kNavMaxPolyVerts];
            const int nv = PolygonVertices(neiTile, neiPoly, verts);
            bool overlap = false;
            for (int k = 0; k < n && !overlap; ++k)
            {
                const dtPolyRef pastRef = outRefs[k];
                bool connected = false;
                // Polygons linked to the current one count as its neighbours and are not compared.
                // The current polygon itself is compared, but the slack of the overlap test lets a
                // shared edge pass.
                for (uint32_t l = curPoly->firstLink; l != kNavNullLink; l = curTile->links[l].next)
                    if (curTile->links[l].ref == pastRef)
                    {
                        connected = true;
                        break;
                    }
                if (connected)
                    continue;
                const dtMeshTile* pastTile;
                const NavPoly* pastPoly;
                TileAndPolygonOfRefUnchecked(mesh, pastRef, &pastTile, &pastPoly);
                Vector3f pastVerts[kNavMaxPolyVerts];
                const int npv = PolygonVertices(pastTile, pastPoly, pastVerts);
                overlap = ConvexPolygonsOverlap2D(verts, nv, pastVerts, npv);
            }
            if (overlap)
                continue;
            if (n < maxCount)
            {
                outRefs[n] = neighbourRef;
                if (outParents)
                    outParents[n] = cur->id;
                ++n;
            }
            else
                status |= kNavBufferTooSmall;
            // With a full queue the polygon stays in the result, but the search does not continue
            // through it.
            if (queue.count < kLocalQueueSize)
                queue.items[queue.count++] = node;
        }
    }
    *outCount = n;
    return status;
}

// Splits the polygon's edges into walls and, when refs is given, portals as well. A segment takes
// six floats, start then end, and its entry in refs is zero for a wall.
dtStatus dtNavMeshQuery::WallSegmentsOfPolygon(dtPolyRef ref, const dtQueryFilter& filter, float* segments,
                                               dtPolyRef* refs, int* count, int maxSegments) const
{
    *count = 0;
    const dtMeshTile* tile;
    const NavPoly* poly;
    if (NavFailed(TileAndPolygonOfRef(mesh, ref, &tile, &poly)))
        return kInvalid;
    dtStatus status = kNavSuccess;
    int n = 0;
    const bool storePortals = refs != nullptr;
    auto emit = [&](const Vector3f& a, const Vector3f& b, dtPolyRef segmentRef) {
        if (n >= maxSegments)
        {
            status |= kNavBufferTooSmall;
            return;
        }
        float* seg = segments + n * 6;
        seg[0] = a.x, seg[1] = a.y, seg[2] = a.z, seg[3] = b.x, seg[4] = b.y, seg[5] = b.z;
        if (storePortals)
            refs[n] = segmentRef;
        ++n;
    };
    const dtPolyRef base = BaseRef(mesh, tile);
    const int nv = poly->vertCount;
    for (int i = 0, j = nv - 1; i < nv; j = i++)
    {
        const Vector3f& vj = tile->verts[poly->verts[j]];
        const Vector3f& vi = tile->verts[poly->verts[i]];
        if (!(poly->neis[j] & kNavExternalLink))
        {
            const dtPolyRef neiRef = poly->neis[j] ? (base | dtPolyRef(poly->neis[j] - 1u)) : 0;
            if (storePortals)
                emit(vj, vi, neiRef);
            else if (!neiRef || !(tile->polys[poly->neis[j] - 1u].flags & filter.includeFlags))
                emit(vj, vi, 0);
            continue;
        }
        EdgeInterval ints[16];
        int nints = 0;
        for (uint32_t k = poly->firstLink; k != kNavNullLink; k = tile->links[k].next)
        {
            const NavLink& link = tile->links[k];
            if (link.edge != j || !link.ref)
                continue;
            const dtMeshTile* neiTile;
            const NavPoly* neiPoly;
            if (NavFailed(TileAndPolygonOfRef(mesh, link.ref, &neiTile, &neiPoly)))
                continue;
            // A refused neighbour is not inserted, so the stretch it covers turns into a gap and
            // comes out as wall.
            if (neiPoly->flags & filter.includeFlags)
                InsertInterval(ints, nints, 16, link.bmin, link.bmax, link.ref);
        }
        // The two empty intervals frame the edge, so the gaps before the first link and after the
        // last are found like those in between. With no links at all, the gap runs from 0 to 255
        // and the full edge is one wall.
        InsertInterval(ints, nints, 16, -1, 0, 0);
        InsertInterval(ints, nints, 16, 255, 256, 0);
        for (int k = 1; k < nints; ++k)
        {
            if (storePortals && ints[k].ref)
                emit(NavLerp(vj, vi, ints[k].tmin / 255.0f), NavLerp(vj, vi, ints[k].tmax / 255.0f), ints[k].ref);
            // What lies between two neighbouring intervals is wall. A single link over 51 to 102
            // leaves walls from 0 to 51 and from 102 to 255, that is the first fifth and the last
            // three fifths of the edge.
            const int imin = ints[k - 1].tmax, imax = ints[k].tmin;
            if (imin != imax)
                emit(NavLerp(vj, vi, imin / 255.0f), NavLerp(vj, vi, imax / 255.0f), 0);
        }
    }
    *count = n;
    return status;
}
