// The per-agent work of a crowd update. Job phases write only the agents of their slice and read the
// others' values as the previous phase left them, so the result is the same on any number of jobs.

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/NavMesh/CrowdInternal.h"
#include "Runtime/NavMesh/NavMeshGeometry.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Bounds both the ids taken from the grid and the sorted candidates below, so the insertion cannot
// run past its array: at most 64 ids come in, and each adds at most one entry.
constexpr int kMaxNeighbourCandidates = 64;

// Height is dropped before the length is taken, so a slope does not shorten the horizontal
// direction. A zero horizontal length gives the zero vector instead of a division by zero, which
// callers use as "no direction".
Vector3f NormalizedXZ(const Vector3f& v)
{
    const float len = std::sqrt(v.x * v.x + v.z * v.z);
    return len > 0.0f ? Vector3f(v.x / len, 0.0f, v.z / len) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The priority factor of a pair: 0.5-style sharing for equal priorities, all of it for the less important.
float PriorityFactor(int own, int other, float equal, float lower)
{
    // The agent with the smaller number yields. With equal 0.5 and lower 1.0, priorities 50 and 50
    // give 0.5 to both; 20 against 50 gives 1.0 to the 20 and 0 to the 50.
    if (own == other)
        return equal;
    return own < other ? lower : 0.0f;
}

// Collects who the agent may hit within two seconds, sorted by time to contact. Other agents are
// read through crowd.peers and not through their records, which lets this run while those records
// are being changed.
void FindNeighbours(Crowd& crowd, int activeIndex, CrowdAgent& agent)
{
    agent.nneis = 0;
    // The count is already zero here, so separation, planning and the collision pass find an empty
    // list for an agent that takes no part in avoidance.
    if (agent.state == kCrowdAgentOffMesh || !(agent.params.updateFlags & kCrowdObstacleAvoidance))
        return;
    const float r = agent.params.radius;
    // The search box spans the present position and the one two seconds ahead, grown by the
    // radius. With x = 10, velocity -3 and radius 0.5, q.x is 4 and the box runs from 3.5 to 10.5.
    // The two seconds match the limit on ttc below.
    const Vector3f q = agent.npos + agent.vel * 2.0f;
    uint16_t ids[kMaxNeighbourCandidates];
    // Two sign bits for the grid query: 1 for movement towards negative x, 2 for negative z. A
    // velocity of (-1, 0, -2) gives 3.
    const int directions = (agent.vel.x < 0.0f ? 1 : 0) + (agent.vel.z < 0.0f ? 2 : 0);
    const int nids = QueryGridItems(*crowd.grid, std::min(agent.npos.x, q.x) - r, std::min(agent.npos.z, q.z) - r,
                                    std::max(agent.npos.x, q.x) + r, std::max(agent.npos.z, q.z) + r, ids,
                                    kMaxNeighbourCandidates, directions);
    CrowdNeighbour candidates[kMaxNeighbourCandidates];
    int n = 0;
    for (int i = 0; i < nids; ++i)
    {
        const int id = ids[i];
        Vector3f pos, vel;
        float radius, height;
        // Grid ids number the active agents first and the active obstacles after them. With 10
        // active agents, id 7 is agent 7 and id 12 is obstacle 2. The same split is used wherever
        // neis[].idx is read.
        if (id < crowd.nactiveAgents)
        {
            if (id == activeIndex)
                continue;
            const CrowdPeer& other = crowd.peers[id];
            // PriorityFactor would give this agent no share against a smaller number, so the pair
            // is dropped on this side. The other agent still keeps this one in its own list, so
            // neighbourhood is not symmetric.
            if (other.priority < agent.params.priority)
                continue;
            pos = other.pos, vel = other.vel, radius = other.radius, height = other.height;
        }
        else
        {
            const int o = id - crowd.nactiveAgents;
            if (o >= crowd.nactiveObstacles)
                continue;
            const CrowdObstacle& other = crowd.obstacles[crowd.activeObstacles[o]];
            pos = other.pos, vel = other.vel, radius = other.radius, height = other.height;
        }
        // The vertical spans must overlap, which keeps agents on different floors apart. Spans
        // that just touch still count.
        if (agent.npos.y > pos.y + height || pos.y > agent.npos.y + agent.params.height)
            continue;
        const float d = std::sqrt(NavDistSqr2D(agent.npos, pos));
        const float g = d - r - radius;
        // Agents that already touch or overlap keep time zero and sort to the front, even when
        // they are moving apart.
        float ttc = 0.0f;
        if (g > 0.00001f)
        {
            const Vector3f dp = pos - agent.npos, dv = agent.vel - vel;
            // The gap divided by the closing speed, where the closing speed is the dot product
            // over d. With d = 5, radii of 0.5 and a head-on closing speed of 4, g is 4, the dot
            // product is 20 and ttc is 5 * 4 / 20 = 1 second.
            ttc = d * g / NavDot2D(dp, dv);
            // Separating pairs give a negative time and pairs with no closing speed an infinite
            // one; both fail the range. Writing the test as a negation also rejects NaN.
            if (!(ttc >= 0.0f && ttc <= 2.0f))
                continue;
        }
        // Sorted insertion, earlier candidates first among equal times.
        int at = n;
        while (at > 0 && candidates[at - 1].dist > ttc)
            --at;
        std::memmove(candidates + at + 1, candidates + at, sizeof(CrowdNeighbour) * size_t(n - at));
        // The dist field holds a time in seconds here, not a distance.
        candidates[at] = {id, ttc};
        ++n;
    }
    // The cut comes after the sort, so when there are too many candidates the ones with the
    // soonest contact are kept.
    agent.nneis = std::min(n, kCrowdMaxNeighbours);
    std::memcpy(agent.neis, candidates, sizeof(CrowdNeighbour) * size_t(agent.nneis));
}

// Keeps the wall segments that PlanVelocity feeds to the avoidance. It uses the corners as they
// stand before MaintainCorridor refreshes them.
void UpdateWalls(CrowdAgent& agent, dtNavMeshQuery& query, const dtQueryFilter& filter)
{
    if (agent.state == kCrowdAgentOffMesh || !(agent.params.updateFlags & kCrowdObstacleAvoidance))
        return;
    const dtPathCorridor& corridor = agent.corridor;
    // Walls are dropped when there is no path, when the path begins and ends on the same polygon,
    // or when the next corner is the goal or a connection. The npath test must stay first, because
    // the others index the path.
    if (corridor.npath <= 0 || corridor.path[0] == corridor.path[corridor.npath - 1] ||
        (agent.ncorners > 0 && (agent.cornerFlags[0] & (kStraightPathEnd | kStraightPathOffMesh))))
    {
        ResetLocalBoundary(agent.boundary);
        return;
    }
    // The radius plus two seconds of travel. The boundary is rebuilt once the agent is a quarter
    // of this from the old centre: radius 0.5 at speed 3.5 gives a range of 7.5 and a rebuild
    // after 1.875.
    const float range = agent.params.radius + 2.0f * Magnitude(agent.vel);
    if (NavDistSqr2D(agent.npos, agent.boundary.center) >= (range * 0.25f) * (range * 0.25f))
        UpdateLocalBoundary(agent.boundary, corridor.path[0], agent.npos, range, query, filter);
}

// First shortens a walking agent's corridor where a straight line serves better, then checks that
// the stretch up to the next corner can still be walked. A problem found here clears the valid
// flag; the path itself is not replanned.
void MaintainCorridor(CrowdAgent& agent, dtNavMeshQuery& query, const dtQueryFilter& filter)
{
    if (agent.state == kCrowdAgentWalking)
    {
        const dtStatus status = FindCorners(agent.corridor, agent.cornerVerts, agent.cornerFlags, agent.cornerRefs,
                                            &agent.ncorners, 3, query);
        // A lone corner on a partial result means the path does not lead where it should, so the
        // corridor is marked invalid. Otherwise the corridor is straightened towards that corner,
        // unless the agent is within 0.01 of it (0.0001 squared).
        if (agent.ncorners == 1)
        {
            if (status & kNavPartialResult)
                SetCorridorValid(agent.corridor, false);
            else if (NavDistSqr2D(agent.cornerVerts[0], agent.npos) >= 0.0001f)
                OptimizeCorridorVisibility(agent.corridor, agent.cornerVerts[0], query, filter);
        }
        else if (agent.ncorners >= 2 && NavDistSqr2D(agent.cornerVerts[1], agent.npos) >= 0.0001f &&
                 agent.corridor.npath > 0)
        {
            // Skips the first corner when going straight to the second is cheaper under the
            // filter's area costs, not merely shorter. If the ray costs 6 and the two legs 4 and
            // 3, 6 < 7 and the corridor is optimized towards the second corner.
            float t = 0.0f, direct = 0.0f;
            uint32_t mask = 0;
            query.CastCostRay(agent.corridor.path[0], agent.npos, agent.cornerVerts[1], filter, &t, nullptr, &mask, &direct,
                              nullptr);
            // The ray must reach the second corner; a blocked ray has only a partial cost, which
            // cannot be compared with the two legs.
            if (t == 1.0f)
            {
                float t0 = 0.0f, t1 = 0.0f, cost0 = 0.0f, cost1 = 0.0f;
                query.CastCostRay(agent.corridor.path[0], agent.npos, agent.cornerVerts[0], filter, &t0, nullptr, &mask,
                                  &cost0, nullptr);
                // Without a polygon for the first corner the second leg cannot be cast and counts
                // as zero, so the direct ray then has to beat the first leg alone.
                if (agent.cornerRefs[0])
                    query.CastCostRay(agent.cornerRefs[0], agent.cornerVerts[0], agent.cornerVerts[1], filter, &t1, nullptr,
                                      &mask, &cost1, nullptr);
                if (direct < cost0 + cost1)
                    OptimizeCorridorVisibility(agent.corridor, agent.cornerVerts[1], query, filter);
            }
        }
    }
    dtPathCorridor& corridor = agent.corridor;
    if (!(corridor.flags & kCorridorValid) || corridor.npath <= 0)
        return;
    // The polygon at which the check stops: the next corner's if it has one, else the second of
    // the path, else the only one. For a path A, B, C, D with the corner on C, the filter is
    // tested on A, B and C, then the link from B to C; D is left for later.
    dtPolyRef check = 0;
    if (agent.ncorners > 0 && agent.cornerRefs[0])
        check = agent.cornerRefs[0];
    else
        check = corridor.npath > 1 ? corridor.path[1] : corridor.path[0];
    for (int i = 0; i < corridor.npath; ++i)
    {
        if (!query.PassesFilter(corridor.path[i], filter))
        {
            SetCorridorValid(corridor, false);
            return;
        }
        if (corridor.path[i] == check)
        {
            // At i = 0 the agent is already on the polygon, so there is no link to enter and the
            // corridor stays valid.
            if (i >= 1)
                SetCorridorValid(corridor, CanEnterRuntimeLink(query.mesh, corridor.path[i - 1], check));
            return;
        }
    }
}

// Horizontal distance to the goal, capped at limit. The limit itself is returned when the end is
// not among the known corners, so a result below limit is what tells the caller that the goal is
// truly that near.
float DistanceToGoal(const CrowdAgent& agent, float limit)
{
    if (agent.ncorners == 0)
        return std::min(std::sqrt(NavDistSqr2D(agent.npos, agent.corridor.target)), limit);
    if (agent.cornerFlags[agent.ncorners - 1] & kStraightPathEnd)
        return std::min(std::sqrt(NavDistSqr2D(agent.npos, agent.cornerVerts[agent.ncorners - 1])), limit);
    return limit;
}

// Sets the wanted speed and velocity and, on arrival, also moves the agent onto its target. It
// runs once an update for an agent: in CorridorStep, or in CrowdOffMeshTriggers when the agent was
// left pending.
void DesiredVelocity(CrowdAgent& agent, float dt)
{
    agent.braking = 0;
    if (agent.state == kCrowdAgentIdle || agent.state == kCrowdAgentOffMesh)
    {
        agent.desiredSpeed = 0.0f;
        agent.dvel = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    Vector3f dir(0.0f, 0.0f, 0.0f);
    if (agent.state == kCrowdAgentWalking)
    {
        if (agent.ncorners > 0)
            dir = NormalizedXZ(agent.cornerVerts[0] - agent.npos);
        else if (agent.corridor.npath > 0)
            dir = NormalizedXZ(agent.corridor.target - agent.npos);
    }
    agent.desiredSpeed = (agent.stopped || agent.state == kCrowdAgentWaitingOffMesh) ? 0.0f : agent.params.maxSpeed;
    if (agent.params.updateFlags & kCrowdAutoBraking)
    {
        const float twoR = 2.0f * agent.params.radius;
        const float dist = DistanceToGoal(agent, twoR);
        const float speed = Magnitude(agent.vel);
        const float step = speed * dt;
        // Arrival, when this update's step would cover what is left. The second test handles steps
        // longer than twoR, where the first cap hides the distance: radius 0.5, speed 10 and dt
        // 0.2 give a step of 2, and a goal at 1.5 reads as 1 in dist but as 1.5 under the larger
        // cap.
        if ((dist < step + 0.0001f && dist < twoR) || (twoR < step && DistanceToGoal(agent, step) < step))
        {
            agent.desiredSpeed = 0.0f;
            CollapseCorridorToTarget(agent.corridor);
            agent.npos = agent.corridor.pos;
            agent.vel = Vector3f(0.0f, 0.0f, 0.0f);
            ResetLocalBoundary(agent.boundary);
            agent.braking = 1;
        }
        else if (dist < twoR && dist * agent.params.maxSpeed < twoR * speed)
        {
            // Constant deceleration that stops in the remaining distance, v * v / (2 * dist).
            // Speed 4 at 0.5 with dt 0.02 gives 4 - 0.32 = 3.68. The arrival test above has
            // failed, so dist exceeds the step: there is no division by zero, and at least half
            // the speed remains.
            agent.desiredSpeed = speed - speed * speed * dt / (2.0f * dist);
            ResetLocalBoundary(agent.boundary);
            agent.braking = 1;
        }
    }
    agent.dvel = dir * agent.desiredSpeed;
    agent.dvel.y = 0.0f;
}

// Adds the average push away from nearby agents to the desired velocity. It changes nothing of the
// agent but dvel, so jobs may read each other's positions during this phase.
void Separation(const Crowd& crowd, CrowdAgent& agent)
{
    if (agent.state == kCrowdAgentIdle || agent.state == kCrowdAgentOffMesh)
        return;
    const float range = 2.5f * agent.params.radius;
    Vector3f sum(0.0f, 0.0f, 0.0f);
    float count = 0.0f;
    for (int i = 0; i < agent.nneis; ++i)
    {
        if (agent.neis[i].idx >= crowd.nactiveAgents)
            continue;
        // Reads the record and not the peer copy: the corridor phase may have moved the other
        // agent onto its target, while the copies are being rewritten during this very phase.
        const CrowdAgent& other = crowd.agents[crowd.activeAgents[agent.neis[i].idx]];
        const float dsq = NavDistSqr2D(agent.npos, other.npos);
        const float d = std::sqrt(dsq);
        // Nearly coincident agents give no usable direction and would divide by about zero;
        // CrowdResolveCollisions pushes those apart sideways.
        if (dsq < 0.00001f || d > range)
            continue;
        const float factor = PriorityFactor(agent.params.priority, other.params.priority, 1.0f, 2.0f);
        // Falls off with the square of the distance and reaches zero at range. With radius 0.5 the
        // range is 1.25; at d = 0.5 the weight is (1 - 0.16) * 0.7 = 0.588 for equal priorities
        // and 1.176 for the agent that yields.
        const float weight = (1.0f - (d / range) * (d / range)) * 0.7f * factor;
        const Vector3f diff(agent.npos.x - other.npos.x, 0.0f, agent.npos.z - other.npos.z);
        sum += diff * (weight / d);
        count += 1.0f;
    }
    if (count <= 0.0001f)
        return;
    agent.dvel += sum / count;
    const float speedSqr = SqrMagnitude(agent.dvel);
    const float desiredSqr = agent.desiredSpeed * agent.desiredSpeed;
    // Scales by the ratio of the squares: a desired speed of 3 and a length of 4 give 4 * 9 / 16 =
    // 2.25. With a desired speed of zero the push vanishes, so stopped and waiting agents are not
    // set moving by it.
    if (speedSqr > desiredSqr)
        agent.dvel *= desiredSqr / speedSqr;
}

// Chooses nvel from the neighbours, the walls and dvel. The separation phase must have finished
// for all agents first, since the peers' dvel and positions come from it.
void PlanVelocity(const Crowd& crowd, CrowdAgent& agent, ObstacleAvoidanceQuery& avoidance)
{
    if (agent.state == kCrowdAgentOffMesh)
        return;
    if (!(agent.params.updateFlags & kCrowdObstacleAvoidance))
    {
        agent.nvel = agent.dvel;
        return;
    }
    ResetAvoidance(avoidance);
    for (int i = 0; i < agent.nneis; ++i)
    {
        const int id = agent.neis[i].idx;
        if (id < crowd.nactiveAgents)
        {
            const CrowdPeer& other = crowd.peers[id];
            const float weight = PriorityFactor(agent.params.priority, other.priority, 0.5f, 1.0f);
            AddAvoidanceCircle(avoidance, other.pos, other.radius, weight, other.vel, other.dvel);
        }
        else
        {
            const CrowdObstacle& o = crowd.obstacles[crowd.activeObstacles[id - crowd.nactiveAgents]];
            // An obstacle does not give way, so the agent takes the whole share, and the
            // obstacle's velocity also serves as its desired one.
            AddAvoidanceCircle(avoidance, o.pos, o.radius, 1.0f, o.vel, o.vel);
        }
    }
    const Vector3f& p = agent.npos;
    for (int i = 0; i < agent.boundary.nsegs; ++i)
    {
        const Vector3f& s = agent.boundary.segs[i].start;
        const Vector3f& e = agent.boundary.segs[i].end;
        // Keeps walls that face the agent, judged by winding. From the origin, a segment from (-1,
        // 1) to (1, 1) in x and z gives 2 and is added; the same segment reversed gives -2 and is
        // skipped.
        if ((s.z - p.z) * (e.x - p.x) - (s.x - p.x) * (e.z - p.z) >= 0.0f)
            AddAvoidanceSegment(avoidance, s, e);
    }
    SampleVelocityAdaptive(avoidance, agent.npos, agent.params.radius, agent.desiredSpeed, agent.vel, agent.dvel,
                           agent.nvel, GetAvoidanceParams(crowd, agent.params.avoidancePreset));
}

Vector3f MoveTowards(const Vector3f& from, const Vector3f& to, float maxDelta)
{
    const Vector3f dv = to - from;
    const float len = Magnitude(dv);
    // The zero length test keeps the division below valid even if maxDelta is negative.
    if (len <= maxDelta || len <= 0.0f)
        return to;
    return from + dv * (maxDelta / len);
}

void Integrate(CrowdAgent& agent, float dt)
{
    if (agent.state == kCrowdAgentOffMesh)
        return;
    // Parks the starting position in mvel until Finish turns it into the velocity really achieved,
    // with collision pushes and the snap to the mesh included. Between the two, mvel is not a
    // velocity.
    agent.mvel = agent.npos;
    // Moves with the velocity of the previous update; the one just planned takes effect in the
    // next.
    agent.npos += agent.vel * dt;
    const float maxDelta = agent.params.maxAcceleration * dt;
    // While braking, the avoidance result is ignored. A slower dvel is taken at once, beyond the
    // acceleration limit, so that the agent does not overshoot its goal; a faster one is still
    // limited by maxAcceleration.
    if (agent.braking)
    {
        if (SqrMagnitude(agent.dvel) > SqrMagnitude(agent.vel))
            agent.vel = MoveTowards(agent.vel, agent.dvel, maxDelta);
        else
            agent.vel = agent.dvel;
        agent.dvel = agent.nvel = agent.vel;
    }
    else
        agent.vel = MoveTowards(agent.vel, agent.nvel, maxDelta);
}

void Finish(Crowd& crowd, CrowdAgent& agent, dtNavMeshQuery& query, const dtQueryFilter& filter, float dt)
{
    if (dt > 0.0f)
        agent.mvel = (agent.npos - agent.mvel) / dt;
    if (agent.state == kCrowdAgentOffMesh)
    {
        agent.remainingDistance = kInfinity;
        return;
    }
    (void)crowd;
    // Moves the corridor after the agent and takes its position back, which keeps the agent on the
    // mesh after integration and pushes. The corners are then found from the settled position, and
    // the remaining distance is measured along them.
    MoveCorridorPosition(agent.corridor, agent.npos, query, filter);
    agent.npos = agent.corridor.pos;
    FindCorners(agent.corridor, agent.cornerVerts, agent.cornerFlags, agent.cornerRefs, &agent.ncorners, kCrowdMaxCorners,
                query);
    agent.remainingDistance = CrowdRemainingPathLength(agent);
}
} // namespace

// Sums the legs from the agent through its corners, provided the last corner is the path's end: 3
// to the first and 4 more to the end give 7. Heights count here, unlike in DistanceToGoal.
float CrowdRemainingPathLength(const CrowdAgent& agent)
{
    if (agent.ncorners > 0 && (agent.cornerFlags[agent.ncorners - 1] & kStraightPathEnd))
    {
        float length = Magnitude(agent.cornerVerts[0] - agent.npos);
        for (int i = 1; i < agent.ncorners; ++i)
            length += Magnitude(agent.cornerVerts[i] - agent.cornerVerts[i - 1]);
        return length;
    }
    if (agent.ncorners == 0 && agent.corridor.npath == 1)
        return Magnitude(agent.corridor.target - agent.npos);
    return kInfinity;
}

namespace
{
// Whether the off-mesh triggers have work for the agent, from what the corridor phase left it.
bool OffMeshTriggerHasWork(const CrowdAgent& agent)
{
    if (agent.state == kCrowdAgentOffMesh)
        return false;
    // A waiting agent is pending wherever it stands, because CrowdOffMeshTriggers is what sets it
    // walking again.
    if (agent.state == kCrowdAgentWaitingOffMesh)
        return true;
    // This is -1 when there are no corners, so the ncorners test below has to come before the
    // indexing.
    const int last = agent.ncorners - 1;
    const float trigger = 2.25f * agent.params.radius;
    return agent.ncorners > 0 && (agent.cornerFlags[last] & kStraightPathOffMesh) &&
           NavDistSqr2D(agent.npos, agent.cornerVerts[last]) < trigger * trigger;
}
} // namespace

namespace
{
// Publishes the settled position and the separated velocity for the planning of others. When
// agents have neighbours, this must be done for all of them before any is planned.
void SeparationStep(Crowd& crowd, CrowdAgent& agent, int activeIndex)
{
    Separation(crowd, agent);
    CrowdPeer& peer = crowd.peers[activeIndex];
    peer.pos = agent.npos;
    peer.vel = agent.vel;
    peer.dvel = agent.dvel;
}

void PlanAndIntegrateStep(Crowd& crowd, CrowdAgent& agent, int activeIndex, ObstacleAvoidanceQuery& avoidance, float dt)
{
    // The planning reads the neighbours' copies, so integrating at once changes nothing it reads.
    PlanVelocity(crowd, agent, avoidance);
    Integrate(agent, dt);
    // Neither the state nor the neighbours change before the collision pass.
    if (agent.state != kCrowdAgentOffMesh && agent.nneis > 0)
        crowd.collisionKinds[activeIndex] = kCrowdCollisionPushed;
    else
    {
        // FinishingStep and CrowdResolveCollisions both read this zero for agents marked still, so
        // it must not keep a value from an earlier update.
        agent.disp = Vector3f(0.0f, 0.0f, 0.0f);
        crowd.collisionKinds[activeIndex] = agent.state != kCrowdAgentOffMesh ? kCrowdCollisionStill : kCrowdCollisionNone;
    }
}

void FinishingStep(Crowd& crowd, CrowdAgent& agent, int activeIndex, dtNavMeshQuery& query, const dtQueryFilter& filter,
                   float dt)
{
    // The zero displacement the collision pass left to this agent's own job (the traversal did not move it
    // since): the position takes it as the pass would have, before anything reads it.
    if (crowd.collisionKinds[activeIndex] == kCrowdCollisionStill)
        agent.npos += agent.disp;
    Finish(crowd, agent, query, filter, dt);
}

// The corridor's part of an update; whether the off-mesh triggers have work for the agent, which then
// waits for them before its desired velocity.
bool CorridorStep(Crowd& crowd, CrowdAgent& agent, int activeIndex, dtNavMeshQuery& query, const dtQueryFilter& filter,
                  float dt)
{
    UpdateWalls(agent, query, filter);
    MaintainCorridor(agent, query, filter);
    // Tested after MaintainCorridor, since it relies on the corners found there. The flag then
    // steers CrowdOffMeshTriggers and CrowdFinishPendingAgents.
    const bool pending = OffMeshTriggerHasWork(agent);
    crowd.offMeshPending[activeIndex] = pending ? 1 : 0;
    if (!pending)
        DesiredVelocity(agent, dt);
    return pending;
}
} // namespace

void RunCrowdJobPhase(CrowdJob& job)
{
    Crowd& crowd = *job.crowd;
    dtNavMeshQuery& query = *crowd.jobQueries[job.queryIndex];
    ObstacleAvoidanceQuery avoidance;
    bool anyNeighbours = false, anyPending = false;
    for (int i = job.first; i < job.first + job.count; ++i)
    {
        // Two numberings meet here: i is the active index, used for peers, offMeshPending and
        // collisionKinds, while index is the agent's slot, used for agents, filters and
        // animations.
        const int index = crowd.activeAgents[i];
        CrowdAgent& agent = crowd.agents[index];
        const dtQueryFilter& filter = crowd.filters[index];
        switch (job.phase)
        {
        case kCrowdPhaseNeighbours:
            FindNeighbours(crowd, i, agent);
            anyNeighbours |= agent.nneis > 0;
            break;
        case kCrowdPhaseCorridorsAndDesiredVelocity:
            // The neighbours read the copies, so this agent's own desired velocity (which may move it onto
            // its target) can follow at once; an agent the off-mesh triggers will change waits for them on
            // the main thread.
            if (job.withNeighbours)
            {
                FindNeighbours(crowd, i, agent);
                anyNeighbours |= agent.nneis > 0;
            }
            CorridorStep(crowd, agent, i, query, filter, job.dt);
            break;
        case kCrowdPhaseSeparation: SeparationStep(crowd, agent, i); break;
        case kCrowdPhasePlanAndIntegrate: PlanAndIntegrateStep(crowd, agent, i, avoidance, job.dt); break;
        case kCrowdPhaseFinishing: FinishingStep(crowd, agent, i, query, filter, job.dt); break;
        case kCrowdPhaseCorridorsToFinishing:
            if (CorridorStep(crowd, agent, i, query, filter, job.dt))
            {
                anyPending = true;
                // Leaves the switch, not the loop: this agent waits while the rest of the slice
                // goes on.
                break;
            }
            [[fallthrough]];
        case kCrowdPhaseSeparationToFinishing:
            SeparationStep(crowd, agent, i);
            PlanAndIntegrateStep(crowd, agent, i, avoidance, job.dt);
            FinishingStep(crowd, agent, i, query, filter, job.dt);
            break;
        default: break;
        }
    }
    // The job's flags are written only by the phases that work them out, so running another phase
    // leaves them as they were.
    if (job.phase == kCrowdPhaseNeighbours || (job.phase == kCrowdPhaseCorridorsAndDesiredVelocity && job.withNeighbours))
        job.anyNeighbours = anyNeighbours;
    if (job.phase == kCrowdPhaseCorridorsToFinishing)
        job.anyPending = anyPending;
}

void CrowdFinishPendingAgents(Crowd& crowd, float dt)
{
    // No agent has a neighbour, so the collision pass has no one to push, and only these agents can be on
    // a connection for the traversal, which needs all their planning done first.
    dtNavMeshQuery& query = *crowd.jobQueries[0];
    ObstacleAvoidanceQuery avoidance;
    for (int i = 0; i < crowd.nactiveAgents; ++i)
        if (crowd.offMeshPending[i])
        {
            CrowdAgent& agent = crowd.agents[crowd.activeAgents[i]];
            SeparationStep(crowd, agent, i);
            PlanAndIntegrateStep(crowd, agent, i, avoidance, dt);
        }
    // Runs between the two loops because planning sets collisionKinds, which the traversal then
    // overwrites for the agents it moves, and finishing reads the result.
    CrowdTraverseOffMesh(crowd, dt);
    for (int i = 0; i < crowd.nactiveAgents; ++i)
        if (crowd.offMeshPending[i])
        {
            const int index = crowd.activeAgents[i];
            FinishingStep(crowd, crowd.agents[index], i, query, crowd.filters[index], dt);
        }
}

// Runs over the agents one after another because they compete for connections: the one with the
// lower active index reserves first, and a later one finds it taken.
void CrowdOffMeshTriggers(Crowd& crowd, float dt)
{
    for (int i = 0; i < crowd.nactiveAgents; ++i)
    {
        if (!crowd.offMeshPending[i])
            continue;
        const int index = crowd.activeAgents[i];
        CrowdAgent& agent = crowd.agents[index];
        const int last = agent.ncorners - 1;
        const float trigger = 2.25f * agent.params.radius;
        const bool near = agent.ncorners > 0 && (agent.cornerFlags[last] & kStraightPathOffMesh) &&
                          NavDistSqr2D(agent.npos, agent.cornerVerts[last]) < trigger * trigger;
        if (!near)
            agent.state = kCrowdAgentWalking; // it was waiting
        else
        {
            agent.state = kCrowdAgentWaitingOffMesh;
            const dtPolyRef ref = agent.cornerRefs[last];
            // When another agent holds the connection, this one stays in the waiting state, for
            // which DesiredVelocity gives zero, and tries again in the next update.
            if (!IsOffMeshConnectionReserved(crowd, ref))
            {
                OffMeshAnimation& anim = crowd.animations[index];
                if (MoveOverOffMeshConnection(agent.corridor, ref, anim.startPos, anim.endPos, crowd.mesh))
                {
                    ReserveOffMeshConnection(crowd, ref);
                    anim.initPos = agent.npos;
                    anim.polyRef = ref;
                    anim.t = 0.0f;
                    // Progress is measured as horizontal distance, not time; t is advanced by
                    // speed times dt in CrowdTraverseOffMesh.
                    anim.tmax = std::sqrt(NavDistSqr2D(anim.startPos, anim.endPos));
                    agent.state = kCrowdAgentOffMesh;
                    // The corners and neighbours belong to walking. With none left, the later
                    // phases neither steer by them nor let the collision pass push the agent.
                    agent.ncorners = 0;
                    agent.nneis = 0;
                }
                else
                    SetCorridorValid(agent.corridor, false);
            }
        }
        DesiredVelocity(agent, dt);
    }
}

void CrowdResolveCollisions(Crowd& crowd)
{
    // Only agents with neighbours can be pushed. The others have a zero displacement in every iteration
    // (set by the planning phase); their position takes it once, after the first iteration, which their
    // finishing job does, so this pass touches only the agents it pushes. From the second iteration on,
    // a pushed agent reads such a neighbour's position with that zero added, as it would be by then.
    int ncolliding = 0;
    int* colliding = crowd.collidingAgents;
    const uint8_t* kinds = crowd.collisionKinds;
    for (int i = 0; i < crowd.nactiveAgents; ++i)
        if (kinds[i] == kCrowdCollisionPushed)
            colliding[ncolliding++] = crowd.activeAgents[i];
    // All displacements are computed from the same positions and applied afterwards, so the order
    // of agents does not affect the result. Repeating this lets a push spread through a group.
    for (int iter = 0; iter < 4; ++iter)
    {
        for (int c = 0; c < ncolliding; ++c)
        {
            const int index = colliding[c];
            CrowdAgent& agent = crowd.agents[index];
            agent.disp = Vector3f(0.0f, 0.0f, 0.0f);
            float w = 0.0f;
            for (int k = 0; k < agent.nneis; ++k)
            {
                const int id = agent.neis[k].idx;
                Vector3f pos;
                float radius;
                int priority, slot;
                if (id < crowd.nactiveAgents)
                {
                    slot = crowd.activeAgents[id];
                    const CrowdAgent& other = crowd.agents[slot];
                    pos = other.npos, radius = other.params.radius, priority = other.params.priority;
                    if (iter > 0 && kinds[id] == kCrowdCollisionStill)
                        pos += other.disp;
                }
                else
                {
                    const CrowdObstacle& o = crowd.obstacles[crowd.activeObstacles[id - crowd.nactiveAgents]];
                    pos = o.pos, radius = o.radius, priority = 255, slot = crowd.nactiveAgents;
                }
                const Vector3f diff(agent.npos.x - pos.x, 0.0f, agent.npos.z - pos.z);
                const float dsq = diff.x * diff.x + diff.z * diff.z;
                const float rr = agent.params.radius + radius;
                if (dsq > rr * rr)
                    continue;
                const float d = std::sqrt(dsq);
                if (d < 0.0001f)
                {
                    // Agents on the same spot have no direction between them, so they step
                    // sideways from their desired velocity. Comparing slots sends two agents with
                    // the same heading opposite ways: a dvel of (0, 0, 2) gives -0.02 in x to the
                    // higher slot and +0.02 to the lower.
                    const Vector3f side = slot < index ? Vector3f(-agent.dvel.z, 0.0f, agent.dvel.x)
                                                       : Vector3f(agent.dvel.z, 0.0f, -agent.dvel.x);
                    agent.disp += side * 0.01f;
                }
                else
                {
                    const float factor = PriorityFactor(agent.params.priority, priority, 0.5f, 1.0f);
                    // Removes 70 percent of the overlap, shared by priority. Radii of 0.5 at
                    // distance 0.8 overlap by 0.2; equal agents move 0.07 each and leave 0.06,
                    // which the next iterations shrink further.
                    agent.disp += diff * ((rr - d) * factor * 0.7f / d);
                }
                w += 1.0f;
            }
            // Averaging keeps an agent pressed from many sides from being thrown out by the sum.
            if (w > 0.0001f)
                agent.disp *= 1.0f / w;
        }
        for (int c = 0; c < ncolliding; ++c)
        {
            CrowdAgent& agent = crowd.agents[colliding[c]];
            agent.npos += agent.disp;
        }
    }
}

void CrowdTraverseOffMesh(Crowd& crowd, float dt)
{
    for (int i = 0; i < crowd.nactiveAgents; ++i)
    {
        const int index = crowd.activeAgents[i];
        CrowdAgent& agent = crowd.agents[index];
        OffMeshAnimation& anim = crowd.animations[index];
        // The connection first: the record is read only for the agents that have one.
        if (!anim.polyRef || agent.stopped || !(agent.params.updateFlags & kCrowdAutoTraverseOffMesh))
            continue;
        // It moves here, so its finishing job adds no displacement after this.
        crowd.collisionKinds[i] = kCrowdCollisionNone;
        anim.t += 2.0f * agent.params.maxSpeed * dt;
        if (anim.t > anim.tmax)
        {
            EndOffMeshTraversal(crowd, index);
            continue;
        }
        // The first part of the progress brings the agent from where it was triggered to the
        // connection's start. With radius 0.5 and tmax 4, ta is min(1.125, 0.6) = 0.6; at t = 2.3
        // the agent is (2.3 - 0.6) / 3.4 = half way across.
        const float ta = std::min(2.25f * agent.params.radius, 0.15f * anim.tmax);
        Vector3f dir;
        if (anim.t < ta)
        {
            agent.npos = NavLerp(anim.initPos, anim.startPos, anim.t / ta);
            dir = anim.startPos - anim.initPos;
        }
        else
        {
            agent.npos = NavLerp(anim.startPos, anim.endPos, (anim.t - ta) / (anim.tmax - ta));
            dir = anim.endPos - anim.startPos;
        }
        // The velocity stays horizontal even when the connection climbs or drops, and is zero for
        // a purely vertical one. The position comes from the interpolation above, not from this.
        agent.vel = NormalizedXZ(dir) * agent.params.maxSpeed;
    }
}
