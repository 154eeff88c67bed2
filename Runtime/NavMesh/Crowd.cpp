/*
 * Holds a crowd's agents, obstacles and move requests in arrays that grow together, and advances
 * them all in UpdateCrowd. An update first sends move requests to the path queue and searches it,
 * on a worker when that pays, then lists the active agents and splits them into jobs. The
 * proximity grid is rebuilt, finished paths become corridors, and job phases steer and move the
 * agents, with collisions and off-mesh traversal between them where agents affect each other.
 * Callers need InitCrowd, then SetCrowdNavMesh, before agents can be added. While a worker
 * searches, the path queue belongs to it until its group has been waited for.
 */
#include "Runtime/NavMesh/Crowd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "Foundation/Threads/JobScheduler.h"
#include "Runtime/NavMesh/CrowdInternal.h"
#include "Runtime/NavMesh/NavMeshGeometry.h"

static_assert(std::is_trivially_copyable_v<CrowdAgent>, "agent records move with their arrays");

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Old elements are kept and the new tail is zeroed. On failure the pointer is left as it was, so
// the caller can go on with the old capacity.
template<class T>
bool GrowArray(T*& array, int oldCount, int newCount)
{
    T* grown = static_cast<T*>(NavRealloc(array, sizeof(T) * size_t(newCount)));
    if (!grown)
        return false;
    std::memset(static_cast<void*>(grown + oldCount), 0, sizeof(T) * size_t(newCount - oldCount));
    array = grown;
    return true;
}

// The size depends on both capacities, so both resizers end here. Without a grid the crowd still
// runs: RebuildGrid then does nothing.
void ResizeGrid(Crowd& crowd)
{
    if (!crowd.grid)
        crowd.grid = CreateProximityGrid();
    if (crowd.grid)
        InitProximityGrid(*crowd.grid, 4 * (crowd.maxAgents + crowd.maxObstacles));
}

bool ResizeAgents(Crowd& crowd, int n)
{
    const int old = crowd.maxAgents;
    if (n <= old)
        return false;
    // Each array keeps its old block when a later one cannot grow; the capacity moves only when all did.
    if (!GrowArray(crowd.agents, old, n) || !GrowArray(crowd.moveRequests, old, n) || !GrowArray(crowd.filters, old, n) ||
        !GrowArray(crowd.animations, old, n) || !GrowArray(crowd.activeAgents, old, n) ||
        !GrowArray(crowd.debugRecords, old, n) || !GrowArray(crowd.reserved, old, n) || !GrowArray(crowd.peers, old, n) ||
        !GrowArray(crowd.offMeshPending, old, n) || !GrowArray(crowd.collidingAgents, old, n) ||
        !GrowArray(crowd.collisionKinds, old, n))
        return false;
    for (int i = old; i < n; ++i)
    {
        CrowdAgent& agent = crowd.agents[i];
        // GrowArray only zeroes the new records, so the members that have constructors are built
        // in place here.
        new (&agent.corridor) dtPathCorridor();
        new (&agent.boundary) dtLocalBoundary();
        ResetLocalBoundary(agent.boundary);
        agent.active = 0;
        // While a slot is free, nneis holds the next free slot. Growing from 2 to 4 links 2 to 3
        // and 3 to 4, and 4, being the new capacity, ends the list.
        agent.nneis = i + 1;
        ResetQueryFilter(crowd.filters[i]);
        crowd.animations[i].polyRef = 0;
    }
    // The free slots are chained through the old end, so the new ones follow them.
    int* last = &crowd.firstFreeAgent;
    while (*last != old)
        last = &crowd.agents[*last].nneis;
    *last = old;
    crowd.maxAgents = n;
    crowd.reservedCapacity = n;
    ResizeGrid(crowd);
    return true;
}

bool ResizeObstacles(Crowd& crowd, int n)
{
    const int old = crowd.maxObstacles;
    if (n <= old)
        return false;
    if (!GrowArray(crowd.obstacleUsed, old, n) || !GrowArray(crowd.obstacles, old, n) ||
        !GrowArray(crowd.activeObstacles, old, n))
        return false;
    crowd.maxObstacles = n;
    ResizeGrid(crowd);
    return true;
}

// An agent has at most one request. An existing one comes back as it is, without newState; a new
// one is zeroed, so it has no handle, no moved target and no trail. Null means that the list is
// full.
MoveRequest* FindOrAddRequest(Crowd& crowd, int index, uint8_t newState)
{
    for (int i = 0; i < crowd.nmoveRequests; ++i)
        if (crowd.moveRequests[i].idx == index)
            return &crowd.moveRequests[i];
    if (crowd.nmoveRequests >= crowd.maxAgents)
        return nullptr;
    MoveRequest* request = &crowd.moveRequests[crowd.nmoveRequests++];
    std::memset(static_cast<void*>(request), 0, sizeof(MoveRequest));
    request->idx = index;
    request->state = newState;
    return request;
}

void ClearTarget(Crowd& crowd, int index)
{
    CrowdAgent& agent = crowd.agents[index];
    // This comes first because ending a traversal sets the state to walking and moves npos to the
    // connection's end; the lines below then build on that position and set the agent idle.
    if (crowd.animations[index].polyRef)
        EndOffMeshTraversal(crowd, index);
    agent.ncorners = 0;
    agent.targetPending = 0;
    ResetCorridor(agent.corridor, agent.corridor.npath > 0 ? agent.corridor.path[0] : 0, agent.npos);
    agent.state = kCrowdAgentIdle;
    // A negative distance means not known, so RemainingDistance works it out when asked.
    agent.remainingDistance = -1.0f;
    agent.dvel = Vector3f(0.0f, 0.0f, 0.0f);
}

// Takes over the record: the agent's previous one is freed, and the count goes up only for an
// agent that had none.
void KeepDebugRecord(Crowd& crowd, int index, PathDebugRecord* record)
{
    if (!record)
        return;
    record->agentIndex = index;
    if (crowd.debugRecords[index])
        FreePathDebugRecord(crowd.debugRecords[index]);
    else
        ++crowd.debugRecordCount;
    crowd.debugRecords[index] = record;
}

// Targets moved since their request: the corridor's end follows, or the path still to come is slid on.
// Then requests that want a path join the path queue, the corridor shrunk to its first polygon meanwhile.
// Each request touches only its own agent, so both steps run in one pass over the requests. With the
// queue full the pass never asks it: nothing frees a slot during the pass, so the first refusal holds for
// the rest, and the queue may then be searching beside the pass.
void PrepareMoveRequests(Crowd& crowd, bool queueFull)
{
    dtNavMeshQuery& query = *crowd.query;
    for (int i = 0; i < crowd.nmoveRequests; ++i)
    {
        MoveRequest& r = crowd.moveRequests[i];
        CrowdAgent& agent = crowd.agents[r.idx];
        // The agent was removed or lost its target after asking. The request is only marked here
        // and leaves the list in TakeQueuedPathsAndDropFinished.
        if (!agent.active || !agent.targetPending)
        {
            r.state = kMoveRequestNone;
            continue;
        }
        if (r.aref)
        {
            const dtQueryFilter& filter = crowd.filters[r.idx];
            if (r.state == kMoveRequestAdjusted)
            {
                // A request in this state was opened by AdjustMoveTarget with no path under way,
                // so moving the corridor's end completes it.
                MoveCorridorTarget(agent.corridor, r.apos, query, filter);
                r.state = kMoveRequestValid;
            }
            else if (r.ntemp > 0)
            {
                Vector3f result;
                dtPolyRef visited[16];
                int nvisited = 0;
                if (!NavFailed(
                        query.SlideAlongSurface(r.temp[r.ntemp - 1], r.pos, r.apos, filter, &result, visited, &nvisited, 16)))
                {
                    // The polygons slid through are kept as a trail from the requested polygon to
                    // the moved target. TakeQueuedPath appends them to the path, which still ends
                    // at the requested polygon.
                    r.ntemp = MergeEndMoved(r.temp, r.ntemp, kCrowdTargetPathSize, visited, nvisited);
                    r.pos = result;
                }
            }
            // Cleared even when the slide failed: the earlier target then stays, and the move is
            // not tried again.
            r.aref = 0;
        }
        // A request left here keeps its state and is looked at again in the next update.
        if (r.state != kMoveRequestRequesting || queueFull || agent.corridor.npath <= 0)
            continue;
        const dtPolyRef first = agent.corridor.path[0];
        r.handle = RequestPath(crowd.pathQueue, first, r.ref, agent.npos, r.pos, crowd.filters[r.idx], crowd.debugRecording != 0);
        if (r.handle)
        {
            // The queued path starts at this polygon, so a corridor cut down to it will join the
            // result, which TakeQueuedPath checks.
            SetCorridor(agent.corridor, agent.npos, &first, 1, false, query);
            r.state = kMoveRequestWaitingForQueue;
        }
        else
            queueFull = true;
    }
}

// Whether the queue's update will search (a request not started or still in progress) with nothing to
// allocate: a search that keeps a debug record runs on the main thread.
bool PathQueueSearchesAlone(const dtPathQueue& queue)
{
    bool searches = false;
    // One slot with a debug record is enough to keep the whole update on the main thread. Status 0
    // is a request that has not begun.
    for (const dtPathQueueSlot& slot : queue.slots)
        if (slot.handle != 0 && (slot.status == 0 || NavInProgress(slot.status)))
        {
            if (slot.debug)
                return false;
            searches = true;
        }
    return searches;
}

// Whether no slot is left for a request to take.
bool PathQueueFull(const dtPathQueue& queue)
{
    // A free slot counts only if it has a path buffer.
    for (const dtPathQueueSlot& slot : queue.slots)
        if (slot.handle == 0 && slot.path)
            return false;
    return true;
}

// Between the submission of this job and the wait for its group, the main thread must leave the
// path queue alone.
int RunPathQueueJob(void* data)
{
    Crowd& crowd = *static_cast<Crowd*>(data);
    UpdatePathQueue(crowd.pathQueue, crowd.pathIterations);
    return 0;
}

// A finished path from the queue becomes the agent's corridor, joined to what the corridor already holds.
void TakeQueuedPath(Crowd& crowd, MoveRequest& r)
{
    dtNavMeshQuery& query = *crowd.query;
    CrowdAgent& agent = crowd.agents[r.idx];
    const dtStatus status = PathRequestStatus(crowd.pathQueue, r.handle);
    // A failed search ends the request and marks the corridor invalid; one still running leaves
    // everything as it is until a later update.
    if (NavFailed(status))
    {
        r.handle = 0;
        r.state = kMoveRequestNone;
        SetCorridorValid(agent.corridor, false);
        return;
    }
    if (!NavSucceeded(status))
        return;
    // One buffer serves every request, which works because paths are taken one after another on
    // the main thread.
    dtPolyRef* res = crowd.pathScratch;
    int nres = 0;
    uint32_t snapshot = 0;
    PathDebugRecord* record = nullptr;
    const dtStatus fetched = GetPathResult(crowd.pathQueue, r.handle, res, &nres, &snapshot,
                                           crowd.debugRecording ? &record : nullptr, kCrowdAgentPathSize);
    r.handle = 0;
    agent.corridor.snapshot = snapshot;
    // A trail of one is just the requested polygon, so there is something to merge only when the
    // target moved during the search.
    if (r.ntemp > 1)
        nres = MergeEndMoved(res, nres, kCrowdAgentPathSize, r.temp, r.ntemp);
    bool valid = !NavFailed(fetched) && nres > 0;
    const dtPolyRef* path = agent.corridor.path;
    const int npath = agent.corridor.npath;
    // The result must begin in the polygon where the corridor ends, or the two cannot be joined.
    if (valid && (npath <= 0 || path[npath - 1] != res[0]))
        valid = false;
    Vector3f target = r.pos;
    if (valid)
    {
        if (npath > 1)
        {
            // The shared polygon counts once. If both together are too long, the far end of the
            // new path is cut, never the part the agent stands in.
            if ((npath - 1) + nres > kCrowdAgentPathSize)
                nres = kCrowdAgentPathSize - (npath - 1);
            // The result is moved back before the corridor is copied in front, or it would be
            // overwritten; memmove is needed as the ranges may overlap. A corridor A, B, C and a
            // result C, D, E become A, B, C, D, E with nres 5.
            std::memmove(res + npath - 1, res, sizeof(dtPolyRef) * size_t(nres));
            std::memcpy(res, path, sizeof(dtPolyRef) * size_t(npath - 1));
            nres += npath - 1;
        }
        const dtPolyRef targetRef = r.ntemp > 0 ? r.temp[r.ntemp - 1] : r.ref;
        // The path stops short of the target, being partial or cut to fit, so the target is
        // brought to the nearest point of the last polygon reached.
        if (res[nres - 1] != targetRef)
        {
            Vector3f nearest;
            if (NavFailed(query.ClosestPointOnPolygon(res[nres - 1], target, &nearest)))
                valid = false;
            else
                target = nearest;
        }
    }
    if (valid)
    {
        SetCorridor(agent.corridor, target, res, nres, (fetched & kNavPartialResult) != 0, query);
        agent.corridor.snapshot = snapshot;
        r.state = kMoveRequestValid;
    }
    else
        r.state = kMoveRequestNone;
    if (record)
        KeepDebugRecord(crowd, r.idx, record);
}

// Requests that ended (valid or not) leave the list; the others keep their order. Each request touches
// only its own agent, so a request's path is taken and the request dropped or kept in one pass; a kept
// request moves only to a place the pass has left.
void TakeQueuedPathsAndDropFinished(Crowd& crowd)
{
    int kept = 0;
    for (int i = 0; i < crowd.nmoveRequests; ++i)
    {
        MoveRequest& r = crowd.moveRequests[i];
        if (r.state == kMoveRequestWaitingForQueue)
            TakeQueuedPath(crowd, r);
        // Requests still waiting for a queue slot or for their path are kept; a request turned
        // down in TakeQueuedPath is not sent again.
        if (r.state == kMoveRequestNone || r.state == kMoveRequestValid)
        {
            // With its request gone, the agent no longer has a target on the way.
            crowd.agents[r.idx].targetPending = 0;
            continue;
        }
        if (kept != i)
            crowd.moveRequests[kept] = r;
        ++kept;
    }
    crowd.nmoveRequests = kept;
}

void OptimizeTopology(Crowd& crowd, float dt)
{
    // At most one agent is improved in an update, the one that has waited longest beyond half a
    // second. With waits of 0.6 and 0.9 the second goes now, and the first keeps its time for a
    // later turn.
    int best = -1;
    float bestTime = 0.5f;
    for (int i = 0; i < crowd.nactiveAgents; ++i)
    {
        const int index = crowd.activeAgents[i];
        CrowdAgent& agent = crowd.agents[index];
        // A corridor of two polygons or fewer has nothing to shorten, and its timer stands still.
        if (agent.state != kCrowdAgentWalking || agent.corridor.npath <= 2)
            continue;
        agent.topologyOptTime += dt;
        if (agent.topologyOptTime > bestTime)
        {
            bestTime = agent.topologyOptTime;
            best = index;
        }
    }
    if (best < 0)
        return;
    CrowdAgent& agent = crowd.agents[best];
    OptimizeCorridorTopology(agent.corridor, *crowd.query, crowd.filters[best]);
    agent.topologyOptTime = 0.0f;
    if (crowd.debugRecording)
        if (void* memory = NavAlloc(sizeof(PathDebugRecord)))
        {
            PathDebugRecord* record = new (memory) PathDebugRecord();
            record->startRef = agent.corridor.npath > 0 ? agent.corridor.path[0] : 0;
            record->endRef = agent.corridor.npath > 0 ? agent.corridor.path[agent.corridor.npath - 1] : 0;
            record->startPos = agent.corridor.pos;
            record->endPos = agent.corridor.target;
            FillPathDebugRecord(*record, *crowd.query);
            KeepDebugRecord(crowd, best, record);
        }
}

// What the neighbour search reads of an agent, as the update starts.
void CopyPeer(const CrowdAgent& agent, CrowdPeer& peer)
{
    peer.pos = agent.npos;
    peer.vel = agent.vel;
    peer.dvel = agent.dvel;
    peer.radius = agent.params.radius;
    peer.height = agent.params.height;
    peer.priority = agent.params.priority;
}

void RebuildGrid(Crowd& crowd)
{
    if (!crowd.grid)
        return;
    // Grid ids are 16 bits wide, so agents and obstacles together stop at 65535 entries, and
    // agents take their places first.
    const int nagents = std::min(crowd.nactiveAgents, 65535);
    const int nobstacles = std::min(crowd.nactiveObstacles, 65535 - nagents);
    float cellX = 0.0f, cellZ = 0.0f;
    for (int i = 0; i < nagents; ++i)
    {
        const CrowdPeer& peer = crowd.peers[i];
        // This is the width of the box entered below, a diameter plus two seconds of movement.
        // With cells as wide as the largest box, an item spans about two cells on an axis at most.
        // Radius 0.4 and speed 3.5 along x need 0.8 + 7 = 7.8.
        cellX = std::max(cellX, 2.0f * peer.radius + 2.0f * std::fabs(peer.vel.x));
        cellZ = std::max(cellZ, 2.0f * peer.radius + 2.0f * std::fabs(peer.vel.z));
    }
    for (int i = 0; i < nobstacles; ++i)
    {
        const CrowdObstacle& o = crowd.obstacles[crowd.activeObstacles[i]];
        cellX = std::max(cellX, 2.0f * o.radius + 2.0f * std::fabs(o.vel.x));
        cellZ = std::max(cellZ, 2.0f * o.radius + 2.0f * std::fabs(o.vel.z));
    }
    // A crowd of points still needs cells of some size.
    ClearProximityGrid(*crowd.grid, cellX > 0.0f ? cellX : 1.0f, cellZ > 0.0f ? cellZ : 1.0f);
    auto enter = [&](int id, const Vector3f& p, const Vector3f& v, float r) {
        // The box covers the way from the present position to where the velocity leads in two
        // seconds, so things about to meet are found early.
        const Vector3f q = p + v * 2.0f;
        AddGridItem(*crowd.grid, uint16_t(id), std::min(p.x, q.x) - r, std::min(p.z, q.z) - r, std::max(p.x, q.x) + r,
                    std::max(p.z, q.z) + r);
    };
    for (int i = 0; i < nagents; ++i)
    {
        const CrowdPeer& peer = crowd.peers[i];
        enter(i, peer.pos, peer.vel, peer.radius);
    }
    for (int i = 0; i < nobstacles; ++i)
    {
        const CrowdObstacle& o = crowd.obstacles[crowd.activeObstacles[i]];
        // Obstacle ids follow those of the agents, so an id below nactiveAgents is a place in the
        // peers and a higher one an obstacle.
        enter(crowd.nactiveAgents + i, o.pos, o.vel, o.radius);
    }
}

void RunCrowdJobs(void* context, int begin, int end)
{
    const Crowd& crowd = *static_cast<const Crowd*>(context);
    for (int k = begin; k < end; ++k)
        RunCrowdJobPhase(crowd.jobs[k]);
}

// The phase's jobs are taken one at a time from a shared cursor by the workers and the main thread, so a
// worker that is descheduled holds up only the one job it took.
void RunJobPhase(Crowd& crowd, int njobs, int phase, JobScheduler* scheduler)
{
    // The phase is written into every job before any is handed out, because the workers read it
    // from there.
    for (int k = 0; k < njobs; ++k)
        crowd.jobs[k].phase = phase;
    if (njobs == 1 || !scheduler)
    {
        RunCrowdJobs(&crowd, 0, njobs);
        return;
    }
    RunJobRanges(scheduler, njobs, 1, &RunCrowdJobs, &crowd);
}
} // namespace

dtContext& NullNavContext()
{
    static dtContext context;
    return context;
}

// Small crowds and crowds without workers get one job. Otherwise the count is held by the queries
// available, by four jobs for each thread including the main one, and by 50 agents a job: 500
// agents on one worker get the least of kCrowdJobQueries, 8 and 10.
int CrowdJobCount(int activeAgents, int workers)
{
    if (workers <= 0 || activeAgents < 50)
        return 1;
    return std::max(1, std::min({kCrowdJobQueries, 4 * workers + 4, activeAgents / 50}));
}

bool InitCrowd(Crowd& crowd, int capacity, int pathIterations)
{
    // Anything the crowd held before is released, so calling this on a crowd in use starts it
    // afresh. After a failure some arrays may exist, and DestroyCrowd frees them.
    DestroyCrowd(crowd);
    crowd.pathIterations = pathIterations;
    for (ObstacleAvoidanceParams& preset : crowd.presets)
        preset = DefaultAvoidanceParams();
    crowd.pathScratch = static_cast<dtPolyRef*>(NavAlloc(sizeof(dtPolyRef) * kCrowdAgentPathSize));
    crowd.jobs = static_cast<CrowdJob*>(NavAlloc(sizeof(CrowdJob) * kCrowdJobQueries));
    if (!crowd.pathScratch || !crowd.jobs)
        return false;
    // A capacity of 0 is allowed: AddAgent and AddObstacle then make the first slot themselves.
    if (capacity > 0 && !ResizeAgents(crowd, capacity))
        return false;
    if (capacity > 0 && !ResizeObstacles(crowd, capacity))
        return false;
    return true;
}

void DestroyCrowd(Crowd& crowd)
{
    // Every slot is visited, active or not, and before the arrays go, since the corridors and
    // debug records are reached through them.
    for (int i = 0; i < crowd.maxAgents; ++i)
    {
        FreeCorridor(crowd.agents[i].corridor);
        FreePathDebugRecord(crowd.debugRecords[i]);
    }
    NavFree(crowd.agents);
    NavFree(crowd.animations);
    NavFree(crowd.filters);
    NavFree(crowd.moveRequests);
    NavFree(crowd.activeAgents);
    NavFree(crowd.debugRecords);
    NavFree(crowd.reserved);
    NavFree(crowd.activeObstacles);
    NavFree(crowd.obstacleUsed);
    NavFree(crowd.obstacles);
    NavFree(crowd.pathScratch);
    NavFree(crowd.jobs);
    NavFree(crowd.peers);
    NavFree(crowd.offMeshPending);
    NavFree(crowd.collidingAgents);
    NavFree(crowd.collisionKinds);
    FreePathQueue(crowd.pathQueue);
    DestroyProximityGrid(crowd.grid);
    DestroyNavMeshQuery(crowd.query);
    for (dtNavMeshQuery*& query : crowd.jobQueries)
    {
        DestroyNavMeshQuery(query);
        query = nullptr;
    }
    // The object is ended and built again in place, so no freed pointer is left and the crowd can
    // be initialised or destroyed again.
    crowd.~Crowd();
    new (&crowd) Crowd();
}

bool SetCrowdNavMesh(Crowd& crowd, const dtNavMesh* mesh, float agentSize)
{
    crowd.mesh = mesh;
    if (!InitPathQueue(crowd.pathQueue, kCrowdAgentPathSize, 4096, mesh))
        return false;
    DestroyNavMeshQuery(crowd.query);
    crowd.query = CreateNavMeshQuery(mesh, 512);
    bool ok = crowd.query != nullptr;
    // Each job gets a query of its own, so the phases share none between threads. These have a
    // pool of 0 nodes against 512 for the main query.
    for (dtNavMeshQuery*& query : crowd.jobQueries)
    {
        DestroyNavMeshQuery(query);
        query = CreateNavMeshQuery(mesh, 0);
        ok = ok && query;
    }
    // An agent size of 0.5 gives extents of 1, 0.75 and 1.
    crowd.searchExtents = Vector3f(2.0f * agentSize, 1.5f * agentSize, 2.0f * agentSize);
    return ok;
}

void SetCrowdHeightQuery(Crowd& crowd, const dtHeightQuery* hook)
{
    // The hook is set on the queries that exist now. SetCrowdNavMesh makes new ones, so the hook
    // has to be given again after it.
    if (crowd.query)
        crowd.query->SetHeightQuery(hook);
    for (dtNavMeshQuery* query : crowd.jobQueries)
        if (query)
            query->SetHeightQuery(hook);
    if (crowd.pathQueue.query)
        crowd.pathQueue.query->SetHeightQuery(hook);
}

void SetAvoidanceParams(Crowd& crowd, int index, const ObstacleAvoidanceParams& params)
{
    if (index >= 0 && index < kCrowdAvoidancePresets)
        crowd.presets[index] = params;
}

const ObstacleAvoidanceParams& GetAvoidanceParams(const Crowd& crowd, int index)
{
    // An index out of range falls back to preset 0, where the setter ignores it.
    return crowd.presets[index >= 0 && index < kCrowdAvoidancePresets ? index : 0];
}

bool AddAgent(Crowd& crowd, int& outIndex, const Vector3f& position, const CrowdAgentParams& params)
{
    outIndex = -1;
    if (!crowd.query)
        return false;
    // firstFreeAgent equal to the capacity means that no slot is free; the arrays then double.
    if (crowd.firstFreeAgent >= crowd.maxAgents && !ResizeAgents(crowd, crowd.maxAgents > 0 ? crowd.maxAgents * 2 : 1))
        return false;
    dtQueryFilter filter;
    ResetQueryFilter(filter);
    filter.includeFlags = params.walkableMask;
    dtPolyRef ref = 0;
    Vector3f nearest;
    crowd.query->findNearestPoly(position, crowd.searchExtents, filter, &ref, &nearest);
    // Without a polygon inside the search extents the agent is refused, and no slot has been taken
    // yet.
    if (!ref)
        return false;
    const int index = crowd.firstFreeAgent;
    CrowdAgent& agent = crowd.agents[index];
    // This may fail, so it runs before the slot leaves the free list. The next line reads the link
    // from nneis, which becomes the neighbour count further down.
    if (!InitCorridor(agent.corridor, crowd.mesh, kCrowdAgentPathSize))
        return false;
    crowd.firstFreeAgent = agent.nneis;
    outIndex = index;
    ResetCorridor(agent.corridor, ref, nearest);
    ResetLocalBoundary(agent.boundary);
    agent.active = 1;
    agent.params = params;
    crowd.filters[index].includeFlags = ~params.walkableMask; // differs, so the mask is written below
    UpdateAgentParams(crowd, index, params);
    agent.nneis = 0;
    agent.ncorners = 0;
    agent.disp = agent.dvel = agent.vel = agent.nvel = agent.mvel = Vector3f(0.0f, 0.0f, 0.0f);
    agent.npos = nearest;
    agent.remainingDistance = -1.0f;
    agent.topologyOptTime = 0.0f;
    agent.desiredSpeed = 0.0f;
    agent.state = kCrowdAgentIdle;
    agent.stopped = agent.braking = agent.targetPending = 0;
    crowd.animations[index] = OffMeshAnimation{};
    return true;
}

void RemoveAgent(Crowd& crowd, int& index)
{
    // An index that is out of range or already free is only reset, so removing an agent twice does
    // no harm to the free list.
    if (index < 0 || index >= crowd.maxAgents || !crowd.agents[index].active)
    {
        index = -1;
        return;
    }
    // Ending the traversal gives the connection's reservation back before the slot is freed.
    if (crowd.animations[index].polyRef)
        EndOffMeshTraversal(crowd, index);
    CrowdAgent& agent = crowd.agents[index];
    agent.active = 0;
    FreeCorridor(agent.corridor);
    // The slot goes to the front of the free list, so the next agent added takes it. A move
    // request left open is dropped by the next update that prepares requests.
    agent.nneis = crowd.firstFreeAgent;
    crowd.firstFreeAgent = index;
    index = -1;
}

void UpdateAgentParams(Crowd& crowd, int index, const CrowdAgentParams& params)
{
    CrowdAgent& agent = crowd.agents[index];
    agent.params = params;
    dtQueryFilter& filter = crowd.filters[index];
    // With an unchanged mask the corridor and any running search are left in peace; other
    // parameters do not affect the path.
    if (filter.includeFlags == params.walkableMask)
        return;
    filter.includeFlags = params.walkableMask;
    // A corridor that leads nowhere yet has nothing to go stale. One with corners, more polygons
    // or a partial end was chosen under the old mask.
    if (agent.ncorners > 0 || agent.corridor.npath > 1 || (agent.corridor.flags & kCorridorPartial))
        MarkCorridorStale(agent.corridor, true);
    for (int i = 0; i < crowd.nmoveRequests; ++i)
        if (crowd.moveRequests[i].idx == index && crowd.moveRequests[i].handle)
            InvalidatePathRequest(crowd.pathQueue, crowd.moveRequests[i].handle);
}

void SetAgentAreaCosts(Crowd& crowd, int index, const float* costs, int count)
{
    // Costs past the 32nd are ignored, and areas past count keep what they had.
    const int n = std::min(count, 32);
    for (int i = 0; i < n; ++i)
        crowd.filters[index].areaCost[i] = costs[i];
}

CrowdAgent& GetAgent(Crowd& crowd, int index) { return crowd.agents[index]; }
const dtQueryFilter& GetAgentFilter(const Crowd& crowd, int index) { return crowd.filters[index]; }
OffMeshAnimation& GetOffMeshAnimation(Crowd& crowd, int index) { return crowd.animations[index]; }
void SetOffMeshAnimationRef(Crowd& crowd, int index, dtPolyRef ref) { crowd.animations[index].polyRef = ref; }

bool RequestMoveTarget(Crowd& crowd, int index, dtPolyRef ref, const Vector3f& position)
{
    MoveRequest* request = FindOrAddRequest(crowd, index, kMoveRequestRequesting);
    if (!request)
        return false;
    request->ref = ref;
    request->pos = position;
    // Dropping the handle disowns a search already started for the earlier target, so its result
    // will not be taken.
    request->handle = 0;
    request->state = kMoveRequestRequesting;
    request->temp[0] = ref;
    request->ntemp = 1;
    CrowdAgent& agent = crowd.agents[index];
    // An agent on a connection finishes it first; EndOffMeshTraversal sets it walking.
    if (agent.state != kCrowdAgentOffMesh)
        agent.state = kCrowdAgentWalking;
    agent.targetPending = 1;
    return true;
}

bool AdjustMoveTarget(Crowd& crowd, int index, dtPolyRef ref, const Vector3f& position)
{
    MoveRequest* request = FindOrAddRequest(crowd, index, kMoveRequestAdjusted);
    if (!request)
        return false;
    // A request already open keeps its state, so a path on its way is extended to the new target
    // and not searched again. PrepareMoveRequests reads aref, and 0 there means no move.
    request->aref = ref;
    request->apos = position;
    CrowdAgent& agent = crowd.agents[index];
    if (agent.state != kCrowdAgentOffMesh)
        agent.state = kCrowdAgentWalking;
    agent.targetPending = 1;
    return true;
}

bool ResetMoveTarget(Crowd& crowd, int index)
{
    CrowdAgent& agent = crowd.agents[index];
    dtPolyRef ref = 0;
    Vector3f point;
    crowd.query->findNearestPoly(agent.corridor.pos, crowd.searchExtents, crowd.filters[index], &ref, &point);
    // With no polygon near, the agent gives up its target and its corridor is marked invalid.
    if (!ref)
    {
        ClearTarget(crowd, index);
        SetCorridorValid(agent.corridor, false);
        agent.ncorners = 0;
        return false;
    }
    agent.npos = point;
    ResetCorridor(agent.corridor, ref, point);
    MarkCorridorStale(agent.corridor, true);
    SetCorridorPartial(agent.corridor, true);
    if (agent.ncorners == 0)
        return true;
    float t = 0.0f;
    Vector3f hitPos, hitNormal;
    dtPolyRef visited[32];
    int nvisited = 0;
    // The old corridor is gone, so the ray towards the next corner supplies the polygons of a
    // short new one and the agent keeps its heading.
    crowd.query->CastRay(ref, point, agent.cornerVerts[0], crowd.filters[index], &t, &hitPos, &hitNormal, visited, &nvisited, 32);
    // A ray that crossed no polygon leaves the agent's own point as its only corner.
    if (nvisited == 0)
    {
        agent.ncorners = 1;
        agent.cornerVerts[0] = point;
        agent.cornerFlags[0] = kStraightPathEnd;
        agent.cornerRefs[0] = ref;
        return true;
    }
    // The cap keeps the target from lying beyond the corner: t of 0.5 stops halfway, while 1 or
    // more means the corner itself.
    const Vector3f target = point + (agent.cornerVerts[0] - point) * std::min(t, 1.0f);
    SetCorridor(agent.corridor, target, visited, nvisited, true, *crowd.query);
    MarkCorridorStale(agent.corridor, true);
    agent.ncorners = 1;
    agent.cornerVerts[0] = target;
    agent.cornerFlags[0] = kStraightPathEnd;
    agent.cornerRefs[0] = visited[nvisited - 1];
    return true;
}

void MoveAgent(Crowd& crowd, int index, const Vector3f& position)
{
    CrowdAgent& agent = crowd.agents[index];
    agent.npos = position;
    agent.remainingDistance = -1.0f;
    // An agent under way has only its position set here. An idle one has its corridor moved along
    // the mesh, cut back to the polygon reached, and its position corrected to the corridor's.
    if (agent.state != kCrowdAgentIdle || agent.corridor.npath <= 0)
        return;
    MoveCorridorPosition(agent.corridor, position, *crowd.query, crowd.filters[index]);
    ResetCorridor(agent.corridor, agent.corridor.path[0], agent.corridor.pos);
    agent.npos = agent.corridor.pos;
    agent.ncorners = 0;
}

void SetAgentStopped(Crowd& crowd, int index, bool stopped) { crowd.agents[index].stopped = stopped ? 1 : 0; }

float RemainingDistance(Crowd& crowd, int index)
{
    CrowdAgent& agent = crowd.agents[index];
    if (agent.remainingDistance >= 0.0f)
        return agent.remainingDistance;
    if (agent.state == kCrowdAgentOffMesh)
        return kInfinity;
    // The corners are found into a copy, so asking for the distance does not change the ones the
    // agent steers by. The result is not stored either.
    CrowdAgent probe = agent;
    FindCorners(agent.corridor, probe.cornerVerts, probe.cornerFlags, probe.cornerRefs, &probe.ncorners, kCrowdMaxCorners,
                *crowd.query);
    return CrowdRemainingPathLength(probe);
}

bool AddObstacle(Crowd& crowd, int& outIndex)
{
    outIndex = -1;
    if (crowd.obstaclesInUse >= crowd.maxObstacles &&
        !ResizeObstacles(crowd, crowd.maxObstacles > 0 ? crowd.maxObstacles * 2 : 1))
        return false;
    // After the check above a free slot exists, and the lowest one is taken and cleared to
    // defaults.
    for (int i = 0; i < crowd.maxObstacles; ++i)
        if (!crowd.obstacleUsed[i])
        {
            crowd.obstacleUsed[i] = 1;
            crowd.obstacles[i] = CrowdObstacle{};
            ++crowd.obstaclesInUse;
            outIndex = i;
            return true;
        }
    return false;
}

void RemoveObstacle(Crowd& crowd, int& index)
{
    if (index >= 0 && index < crowd.maxObstacles && crowd.obstacleUsed[index])
    {
        crowd.obstacleUsed[index] = 0;
        --crowd.obstaclesInUse;
    }
    index = -1;
}

void SetObstaclePosition(Crowd& crowd, int index, const Vector3f& position) { crowd.obstacles[index].pos = position; }
void SetObstacleVelocity(Crowd& crowd, int index, const Vector3f& velocity) { crowd.obstacles[index].vel = velocity; }
void SetObstacleSize(Crowd& crowd, int index, float radius, float height)
{
    crowd.obstacles[index].radius = radius;
    crowd.obstacles[index].height = height;
}

bool IsOffMeshConnectionReserved(const Crowd& crowd, dtPolyRef ref)
{
    for (int i = 0; i < crowd.reservedCount; ++i)
        if (crowd.reserved[i] == ref)
            return true;
    return false;
}

void ReserveOffMeshConnection(Crowd& crowd, dtPolyRef ref)
{
    // The list works as a set: no reference, a repeated one or one too many is passed over
    // silently.
    if (!ref || IsOffMeshConnectionReserved(crowd, ref) || crowd.reservedCount >= crowd.reservedCapacity)
        return;
    crowd.reserved[crowd.reservedCount++] = ref;
}

void EndOffMeshTraversal(Crowd& crowd, int agentIndex)
{
    OffMeshAnimation& anim = crowd.animations[agentIndex];
    for (int i = 0; i < crowd.reservedCount; ++i)
        if (crowd.reserved[i] == anim.polyRef)
        {
            // The last entry fills the gap, so the order of reservations is not kept. This must
            // happen before polyRef is cleared, as it is the key.
            crowd.reserved[i] = crowd.reserved[--crowd.reservedCount];
            break;
        }
    anim.polyRef = 0;
    CrowdAgent& agent = crowd.agents[agentIndex];
    agent.state = kCrowdAgentWalking;
    // The agent is put at the connection's end wherever it was on the way.
    agent.npos = anim.endPos;
}

void UpdateCrowd(Crowd& crowd, float dt, dtContext& context)
{
    UpdateCrowd(crowd, dt, context, GetJobScheduler());
}

namespace
{
// The move requests touch only the requests, their agents' corridors and the path queue, and the search
// reads only the queue and the mesh, so both come before the active list: on workers the serial search
// then starts before everything else the main thread does ahead of the neighbours, and before the
// requests too when no request can join the queue. The search's group, or -1 when it ran here.
int StartPathSearch(Crowd& crowd, dtContext& context, JobScheduler* scheduler, int firstActive, int workers,
                    bool timers)
{
    int searchGroup = -1;
    if (timers)
        context.StartTimer(6);
    // Where the search runs changes no result; the crowd's size is last update's, or counted now.
    int expected = crowd.nactiveAgents;
    // Before the first update, or after one without agents, the last count is 0, so the agents are
    // counted to decide where the search runs.
    if (expected == 0 && workers > 0)
        for (int i = firstActive; i < crowd.maxAgents; ++i)
            expected += crowd.agents[i].active;
    const bool searchOnWorker = CrowdJobCount(expected, workers) > 1 && !crowd.debugRecording;
    auto submitSearch = [&] {
        if (!searchOnWorker || !PathQueueSearchesAlone(crowd.pathQueue))
            return;
        // A negative group means that none could be had; the search then runs on this thread
        // further down.
        searchGroup = scheduler->BeginGroup(1);
        if (searchGroup >= 0)
            scheduler->SubmitJob(searchGroup, &RunPathQueueJob, &crowd, nullptr);
    };
    // Read once, before a worker may start changing the slots, and the same answer goes to
    // PrepareMoveRequests. With a full queue the search starts at once beside that pass; otherwise
    // it has to wait until new requests have joined.
    const bool queueFull = PathQueueFull(crowd.pathQueue);
    if (queueFull)
        submitSearch();
    PrepareMoveRequests(crowd, queueFull);
    if (!queueFull)
        submitSearch();
    if (searchGroup < 0)
        UpdatePathQueue(crowd.pathQueue, crowd.pathIterations);
    if (timers)
        context.StopTimer(6);
    return searchGroup;
}

// The active agents, the copies the neighbour search reads taken in the same pass: nothing before the
// grid moves an agent or changes its velocity or size.
void ListActiveAgents(Crowd& crowd, int firstActive)
{
    crowd.nactiveAgents = 0;
    for (int i = firstActive; i < crowd.maxAgents; ++i)
        if (crowd.agents[i].active)
        {
            // Peers are numbered by place in the active list, not by slot: with slots 0, 2 and 5
            // active, slot 5 is peer 2.
            CopyPeer(crowd.agents[i], crowd.peers[crowd.nactiveAgents]);
            crowd.activeAgents[crowd.nactiveAgents++] = i;
        }
}

// The obstacles in use, the connections the agents hold, and the agents split into jobs; the job count.
int PrepareJobs(Crowd& crowd, float dt, int workers)
{
    crowd.nactiveObstacles = 0;
    for (int i = 0; i < crowd.maxObstacles; ++i)
        if (crowd.obstacleUsed[i])
            crowd.activeObstacles[crowd.nactiveObstacles++] = i;
    // The reservations are rebuilt in every update from the connections agents are on, so entries
    // left by removed agents do not last.
    crowd.reservedCount = 0;
    for (int i = 0; i < crowd.nactiveAgents; ++i)
        ReserveOffMeshConnection(crowd, crowd.animations[crowd.activeAgents[i]].polyRef);

    const int njobs = CrowdJobCount(crowd.nactiveAgents, workers);
    int next = 0;
    for (int k = 0; k < njobs; ++k)
    {
        // Dividing what is left by the jobs left gives nearly equal, gapless ranges: 10 agents in
        // 3 jobs are split 3, 3 and 4.
        const int count = (crowd.nactiveAgents - next) / (njobs - k);
        crowd.jobs[k] = CrowdJob{&crowd, next, count, k, dt, 0, true, false, false};
        next += count;
    }
    return njobs;
}

// The neighbours need only the positions and velocities the update starts with, so while a worker
// searches the other threads build the grid and find them; then the found paths are taken. Whether any
// agent found neighbours.
bool FindNeighboursAndTakePaths(Crowd& crowd, float dt, dtContext& context, JobScheduler* scheduler, int njobs,
                                int searchGroup, bool timers)
{
    if (timers)
        context.StartTimer(4);
    RebuildGrid(crowd);
    if (timers)
    {
        context.StopTimer(4);
        context.StartTimer(6);
    }
    bool anyNeighbours = false;
    if (searchGroup >= 0)
    {
        // This phase runs early only while a worker searches; otherwise the neighbours are left to
        // the first phase in MoveAgents.
        RunJobPhase(crowd, njobs, kCrowdPhaseNeighbours, scheduler);
        for (int k = 0; k < njobs; ++k)
        {
            crowd.jobs[k].withNeighbours = false;
            anyNeighbours = anyNeighbours || crowd.jobs[k].anyNeighbours;
        }
        // The paths are read from the queue next, so the worker must be done with it.
        scheduler->WaitForGroup(searchGroup);
    }
    TakeQueuedPathsAndDropFinished(crowd);
    OptimizeTopology(crowd, dt);
    if (timers)
        context.StopTimer(6);
    // False also when the neighbours have not been looked for yet, which is why MoveAgents tests
    // searchedOnWorker before relying on it.
    return anyNeighbours;
}

// The corridors, velocities, separation, integration, collisions and off-mesh traversal, in as few
// phases as what the agents read of each other allows.
void MoveAgents(Crowd& crowd, float dt, JobScheduler* scheduler, int njobs, bool searchedOnWorker, bool anyNeighbours)
{
    // Without neighbours no agent reads another's values after its corridor, and with no connection in use
    // the triggers change only the agents they have work for, so the others go on to the end at once.
    if (searchedOnWorker && !anyNeighbours && crowd.reservedCount == 0)
    {
        RunJobPhase(crowd, njobs, kCrowdPhaseCorridorsToFinishing, scheduler);
        bool anyPending = false;
        for (int k = 0; k < njobs; ++k)
            anyPending = anyPending || crowd.jobs[k].anyPending;
        // Only agents with connection work were held back by the single phase; they are completed
        // here on the main thread.
        if (anyPending)
        {
            CrowdOffMeshTriggers(crowd, dt);
            CrowdFinishPendingAgents(crowd, dt);
        }
        return;
    }
    RunJobPhase(crowd, njobs, kCrowdPhaseCorridorsAndDesiredVelocity, scheduler);
    CrowdOffMeshTriggers(crowd, dt);
    // Without neighbours no agent reads another's values from here on, and with no connection in use the
    // traversal moves none, so the last phases need no barrier between them.
    for (int k = 0; k < njobs; ++k)
        anyNeighbours = anyNeighbours || crowd.jobs[k].anyNeighbours;
    if (!anyNeighbours && crowd.reservedCount == 0)
    {
        RunJobPhase(crowd, njobs, kCrowdPhaseSeparationToFinishing, scheduler);
        return;
    }
    // Separation reads other agents' values, so it must be over for all of them before planning
    // and integration change those values. Collisions and traversal then run on the main thread,
    // on positions that are all final for this step.
    RunJobPhase(crowd, njobs, kCrowdPhaseSeparation, scheduler);
    RunJobPhase(crowd, njobs, kCrowdPhasePlanAndIntegrate, scheduler);
    CrowdResolveCollisions(crowd);
    CrowdTraverseOffMesh(crowd, dt);
    RunJobPhase(crowd, njobs, kCrowdPhaseFinishing, scheduler);
}
} // namespace

void UpdateCrowd(Crowd& crowd, float dt, dtContext& context, JobScheduler* scheduler)
{
    int firstActive = 0;
    while (firstActive < crowd.maxAgents && !crowd.agents[firstActive].active)
        ++firstActive;
    // Without a query there is no mesh to move on, so such a crowd counts as having no active
    // agents.
    const bool anyActive = firstActive < crowd.maxAgents && crowd.query;
    const int workers = scheduler ? scheduler->GetWorkerCount() : 0;
    const bool timers = anyActive && context.TimersEnabled();
    const int searchGroup = anyActive ? StartPathSearch(crowd, context, scheduler, firstActive, workers, timers) : -1;
    // Called even when nothing is active, so that nactiveAgents drops to 0 and does not keep the
    // last update's count.
    ListActiveAgents(crowd, firstActive);
    if (!anyActive)
        return;
    const int njobs = PrepareJobs(crowd, dt, workers);
    const bool anyNeighbours = FindNeighboursAndTakePaths(crowd, dt, context, scheduler, njobs, searchGroup, timers);
    MoveAgents(crowd, dt, scheduler, njobs, searchGroup >= 0, anyNeighbours);
}
