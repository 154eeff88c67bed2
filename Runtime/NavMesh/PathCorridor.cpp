/*
 * Keeps an agent's polygon path joined to its position and target as both move. Moves slide along
 * the mesh and splice the polygons crossed into the start or end of the path through the merge
 * functions, while the optimize functions replace the start with a shorter stretch. path[0] goes
 * with pos and the last entry with target, and npath stays within maxPath. A snapshot of the
 * mesh's change counter tells whether the path may be out of date. The debug record functions at
 * the end copy a search's nodes for display.
 */
#include "Runtime/NavMesh/PathCorridor.h"

#include <cstring>

#include "Runtime/NavMesh/NavMeshGeometry.h"

// Frees any earlier path first, so the corridor must be default constructed or initialised before.
// On failure it stays empty with a null path. On success it has no polygons and counts as stale
// until a snapshot is taken.
bool InitCorridor(dtPathCorridor& corridor, const dtNavMesh* mesh, int capacity)
{
    FreeCorridor(corridor);
    corridor.path = static_cast<dtPolyRef*>(NavAlloc(sizeof(dtPolyRef) * size_t(capacity)));
    if (!corridor.path)
        return false;
    corridor.mesh = mesh;
    corridor.maxPath = capacity;
    corridor.npath = 0;
    corridor.flags = 0;
    corridor.snapshot = 0;
    return true;
}

void FreeCorridor(dtPathCorridor& corridor)
{
    NavFree(corridor.path);
    corridor.path = nullptr;
    corridor.npath = 0;
    corridor.maxPath = 0;
}

// Writes path[0] without a check, so InitCorridor must have succeeded with a capacity of at least
// one.
void ResetCorridor(dtPathCorridor& corridor, dtPolyRef ref, const Vector3f& pos)
{
    corridor.pos = corridor.target = pos;
    corridor.path[0] = ref;
    corridor.npath = 1;
    corridor.flags = kCorridorValid;
    corridor.snapshot = corridor.mesh ? corridor.mesh->changeCounter : 0;
}

// Leaves pos and the snapshot alone; the caller keeps those in step with the new path. A path
// longer than maxPath loses its far end, and the target height then comes from the last polygon
// kept.
void SetCorridor(dtPathCorridor& corridor, const Vector3f& target, const dtPolyRef* path, int count, bool partial,
                 const dtNavMeshQuery& query)
{
    count = count < corridor.maxPath ? count : corridor.maxPath;
    // memmove lets the given path overlap the corridor's own array.
    if (count > 0)
        std::memmove(corridor.path, path, sizeof(dtPolyRef) * size_t(count));
    corridor.npath = count > 0 ? count : 0;
    corridor.flags = uint8_t((count > 0 ? kCorridorValid : 0) | (partial ? kCorridorPartial : 0));
    corridor.target = target;
    float h;
    if (count > 0 && !NavFailed(query.PolygonHeight(corridor.path[count - 1], target, &h)))
        corridor.target.y = h;
}

// Moves the agent's position straight to the target, so a path of A, B, C becomes just C. An empty
// path stays empty, though pos still moves.
void CollapseCorridorToTarget(dtPathCorridor& corridor)
{
    corridor.pos = corridor.target;
    if (corridor.npath > 0)
    {
        corridor.path[0] = corridor.path[corridor.npath - 1];
        corridor.npath = 1;
    }
}

dtStatus FindCorners(const dtPathCorridor& corridor, Vector3f* points, uint8_t* flags, dtPolyRef* refs, int* count,
                     int maxCorners, const dtNavMeshQuery& query)
{
    *count = 0;
    if (corridor.npath <= 0)
        return kNavSuccess;
    int n = 0;
    const dtStatus status = query.StraightPath(corridor.pos, corridor.target, corridor.path, corridor.npath, points, flags,
                                               refs, &n, maxCorners);
    // No corners is reported as success with a count of zero, whatever the status was.
    if (n == 0)
        return kNavSuccess;
    int drop = 0;
    // Corners within 0.01 units of the agent on the ground are already reached and would give no
    // direction to steer in. An off-mesh corner is kept even then, as the caller has to see it to
    // start the crossing.
    while (drop < n && !(flags[drop] & kStraightPathOffMesh) && NavDistSqr2D(points[drop], corridor.pos) <= 0.0001f)
        ++drop;
    if (drop > 0)
    {
        std::memmove(points, points + drop, sizeof(Vector3f) * size_t(n - drop));
        std::memmove(flags, flags + drop, size_t(n - drop));
        std::memmove(refs, refs + drop, sizeof(dtPolyRef) * size_t(n - drop));
        n -= drop;
    }
    // Steering in a straight line ends where an off-mesh connection begins, so that corner is kept
    // as the last one.
    for (int i = 0; i < n; ++i)
        if (flags[i] & kStraightPathOffMesh)
        {
            n = i + 1;
            break;
        }
    *count = n;
    return kNavSuccess | (status & kNavPartialResult);
}

// Casts a ray from the agent to next and, if it gets through, puts the polygons it crossed in
// place of the path's start. next should be a point along the corridor, since without a shared
// polygon further on nothing changes.
void OptimizeCorridorVisibility(dtPathCorridor& corridor, const Vector3f& next, const dtNavMeshQuery& query,
                                const dtQueryFilter& filter)
{
    if (corridor.npath <= 0)
        return;
    dtPolyRef visited[32];
    int nvisited = 0;
    float t = 0.0f;
    Vector3f hitPos, hitNormal;
    query.CastRay(corridor.path[0], corridor.pos, next, filter, &t, &hitPos, &hitNormal, visited, &nvisited, 32);
    // A single visited polygon is the one the agent stands in, which offers no shortcut.
    if (nvisited >= 2 && t > 0.99f)
        corridor.npath = MergeStartShortcut(corridor.path, corridor.npath, corridor.maxPath, visited, nvisited);
}

// Runs a short search towards the target, limited to 8 iterations, and splices the part that leads
// back to the current path into its start. True means a result was merged, not that the path
// became different.
bool OptimizeCorridorTopology(dtPathCorridor& corridor, dtNavMeshQuery& query, const dtQueryFilter& filter)
{
    if (corridor.npath <= 2)
        return false;
    dtStatus status = query.BeginPathSearch(corridor.path[0], corridor.path[corridor.npath - 1], corridor.pos,
                                            corridor.target, filter);
    if (NavFailed(status))
        return false;
    status = query.StepPathSearch(8, nullptr);
    if (NavFailed(status))
        return false;
    dtPolyRef result[8];
    int nresult = 0;
    status = query.EndPathSearchPartial(corridor.path, corridor.npath, result, &nresult, 8);
    if (NavFailed(status) || nresult <= 0)
        return false;
    corridor.npath = MergeStartShortcut(corridor.path, corridor.npath, corridor.maxPath, result, nresult);
    return true;
}

bool MoveOverOffMeshConnection(dtPathCorridor& corridor, dtPolyRef connection, Vector3f& start, Vector3f& end,
                               const dtNavMesh* mesh)
{
    int index = 0;
    while (index < corridor.npath && corridor.path[index] != connection)
        ++index;
    if (index == corridor.npath)
        return false;
    // Read before the cut below, which overwrites this entry. Zero stands for a connection at the
    // head of the path.
    const dtPolyRef previous = index > 0 ? corridor.path[index - 1] : 0;
    // The corridor goes on from the polygon after the connection.
    if (index > 0 && index + 1 < corridor.npath)
    {
        // For A, B, X, C with X as the connection, index is 2 and cut is 3, leaving only C. A
        // connection at the very end isn't cut, as that would empty the path.
        const int cut = index + 1;
        std::memmove(corridor.path, corridor.path + cut, sizeof(dtPolyRef) * size_t(corridor.npath - cut));
        corridor.npath -= cut;
    }
    if (NavFailed(OffMeshEndPoints(mesh, previous, connection, start, end)))
        return false;
    corridor.pos = end;
    return true;
}

// Height is ignored when checking for movement. If the slide fails, the corridor loses its valid
// flag but keeps its old position and path.
void MoveCorridorPosition(dtPathCorridor& corridor, const Vector3f& position, dtNavMeshQuery& query,
                          const dtQueryFilter& filter)
{
    if (corridor.npath <= 0 || (position.x == corridor.pos.x && position.z == corridor.pos.z))
        return;
    Vector3f result;
    dtPolyRef visited[16];
    int nvisited = 0;
    if (NavFailed(query.SlideAlongSurface(corridor.path[0], corridor.pos, position, filter, &result, visited, &nvisited, 16)))
    {
        corridor.flags &= uint8_t(~kCorridorValid);
        return;
    }
    corridor.npath = MergeStartMoved(corridor.path, corridor.npath, corridor.maxPath, visited, nvisited);
    float h;
    // The height must be asked after the merge, when path[0] is the polygon the agent ended up in.
    // The old height serves when the query can't tell.
    result.y = NavFailed(query.PolygonHeight(corridor.path[0], result, &h)) ? corridor.pos.y : h;
    corridor.pos = result;
}

// Mirrors MoveCorridorPosition at the other end: the slide starts in the last polygon, and the
// merge may lengthen or shorten the path there.
void MoveCorridorTarget(dtPathCorridor& corridor, const Vector3f& target, dtNavMeshQuery& query,
                        const dtQueryFilter& filter)
{
    if (corridor.npath <= 0)
        return;
    Vector3f result;
    dtPolyRef visited[16];
    int nvisited = 0;
    if (NavFailed(query.SlideAlongSurface(corridor.path[corridor.npath - 1], corridor.target, target, filter, &result,
                                          visited, &nvisited, 16)))
    {
        corridor.flags &= uint8_t(~kCorridorValid);
        return;
    }
    corridor.npath = MergeEndMoved(corridor.path, corridor.npath, corridor.maxPath, visited, nvisited);
    float h;
    result.y = NavFailed(query.PolygonHeight(corridor.path[corridor.npath - 1], result, &h)) ? corridor.target.y : h;
    corridor.target = result;
}

void SetCorridorValid(dtPathCorridor& corridor, bool valid)
{
    corridor.flags = uint8_t(valid ? (corridor.flags | kCorridorValid) : (corridor.flags & ~kCorridorValid));
}

void SetCorridorPartial(dtPathCorridor& corridor, bool partial)
{
    corridor.flags = uint8_t(partial ? (corridor.flags | kCorridorPartial) : (corridor.flags & ~kCorridorPartial));
}

// A snapshot of 5 against a counter of 6 means the mesh has changed since. Zero is reserved for
// stale, so it never counts as current, even against an equal counter.
bool IsCorridorStale(const dtPathCorridor& corridor)
{
    return corridor.snapshot == 0 || !corridor.mesh || corridor.snapshot != corridor.mesh->changeCounter;
}

// Clearing the mark takes the current counter without checking the polygons; do it only once the
// path is known to fit the mesh.
void MarkCorridorStale(dtPathCorridor& corridor, bool stale)
{
    corridor.snapshot = stale || !corridor.mesh ? 0 : corridor.mesh->changeCounter;
}

namespace
{
// The last (or first) index of path found in visited, with its smallest position there.
bool FindShared(const dtPolyRef* path, int count, const dtPolyRef* visited, int visitedCount, bool fromEnd, int& pathIndex,
                int& visitedIndex)
{
    for (int k = 0; k < count; ++k)
    {
        const int i = fromEnd ? count - 1 - k : k;
        bool found = false;
        // There is no break on a match: j runs downwards, so the last write leaves the smallest
        // position. For visited A, B, A, looking for A gives 0.
        for (int j = visitedCount - 1; j >= 0; --j)
            if (path[i] == visited[j])
            {
                pathIndex = i;
                visitedIndex = j;
                found = true;
            }
        if (found)
            return true;
    }
    return false;
}
// Moves path[from ...) to path[to ...), cut to the capacity; the number moved.
int MoveTail(dtPolyRef* path, int count, int capacity, int from, int to)
{
    // With count 5, from 2, to 4 and capacity 6, three entries remain but only two fit, so the
    // polygon nearest the target is lost. Callers keep to within capacity.
    int size = std::max(0, count - from);
    if (to + size > capacity)
        size = capacity - to;
    if (size > 0)
        std::memmove(path + to, path + from, sizeof(dtPolyRef) * size_t(size));
    return std::max(size, 0);
}
} // namespace

// visited runs from the old start polygon to the new one and is written in reverse. Path A, B, C,
// D with visited A, B, E shares B last, so E, B goes in front of C, D. Without a shared polygon
// the path is unchanged.
int MergeStartMoved(dtPolyRef* path, int count, int capacity, const dtPolyRef* visited, int visitedCount)
{
    int furthestPath, furthestVisited;
    if (!FindShared(path, count, visited, visitedCount, true, furthestPath, furthestVisited))
        return count;
    const int req = std::min(visitedCount - furthestVisited, capacity);
    // The tail has to move before the loop writes over the front.
    const int size = MoveTail(path, count, capacity, std::min(furthestPath + 1, count), req);
    for (int i = 0; i < req; ++i)
        path[i] = visited[(visitedCount - 1) - i];
    return req + size;
}

// visited runs from the old last polygon to the new one. Path A, B, C with visited C, D becomes A,
// B, C, D. With visited C, B the first shared entry is B, so the path shrinks to A, B.
int MergeEndMoved(dtPolyRef* path, int count, int capacity, const dtPolyRef* visited, int visitedCount)
{
    int furthestPath, furthestVisited;
    if (!FindShared(path, count, visited, visitedCount, false, furthestPath, furthestVisited))
        return count;
    const int ppos = furthestPath + 1, vpos = furthestVisited + 1;
    const int n = std::max(0, std::min(visitedCount - vpos, capacity - ppos));
    if (n > 0)
        std::memcpy(path + ppos, visited + vpos, sizeof(dtPolyRef) * size_t(n));
    return ppos + n;
}

// visited starts at the same polygon as the path and rejoins it later. Path A, B, C, D with
// visited A, E, D gives A, E, D. Sharing only visited[0] means there is no shortcut to take.
int MergeStartShortcut(dtPolyRef* path, int count, int capacity, const dtPolyRef* visited, int visitedCount)
{
    int furthestPath, furthestVisited;
    if (!FindShared(path, count, visited, visitedCount, true, furthestPath, furthestVisited) || furthestVisited <= 0)
        return count;
    const int req = std::min(furthestVisited, capacity);
    const int size = MoveTail(path, count, capacity, furthestPath, req);
    for (int i = 0; i < req; ++i)
        path[i] = visited[i];
    return req + size;
}

// The old arrays are freed first, so a record can be refilled. An empty pool gives an empty record
// and true.
bool FillPathDebugRecord(PathDebugRecord& record, const dtNavMeshQuery& query)
{
    const dtNodePool& pool = query.mainPool;
    NavFree(record.parents);
    NavFree(record.positions);
    record.parents = nullptr;
    record.positions = nullptr;
    record.nodeCount = 0;
    if (pool.count == 0)
        return true;
    record.parents = static_cast<int32_t*>(NavAlloc(sizeof(int32_t) * size_t(pool.count)));
    record.positions = static_cast<Vector3f*>(NavAlloc(sizeof(Vector3f) * size_t(pool.count)));
    // Node index (0-based) to its place in the enumeration.
    int32_t* order = static_cast<int32_t*>(NavAlloc(sizeof(int32_t) * size_t(pool.count)));
    if (!record.parents || !record.positions || !order)
    {
        NavFree(order);
        return false;
    }
    // Places are numbered in a pass of their own because a parent can come later in the buckets
    // than its child. If the buckets list nodes 2, 0 and 1, order is 1, 2, 0.
    int n = 0;
    for (int b = 0; b < pool.hashSize; ++b)
        for (uint16_t i = pool.first[b]; i != kNavNullIndex; i = pool.next[i])
            order[i] = n++;
    n = 0;
    for (int b = 0; b < pool.hashSize; ++b)
        for (uint16_t i = pool.first[b]; i != kNavNullIndex; i = pool.next[i])
        {
            const dtNode& node = pool.nodes[i];
            record.positions[n] = node.pos;
            // Parent() is one-based with zero for none, hence the subtraction.
            record.parents[n] = node.Parent() ? order[node.Parent() - 1] : -1;
            ++n;
        }
    record.nodeCount = n;
    NavFree(order);
    return true;
}

// The destructor is called by hand because the record is built in NavAlloc memory, which delete
// must not release. The caller's pointer is cleared too.
void FreePathDebugRecord(PathDebugRecord*& record)
{
    if (!record)
        return;
    NavFree(record->parents);
    NavFree(record->positions);
    record->~PathDebugRecord();
    NavFree(record);
    record = nullptr;
}
