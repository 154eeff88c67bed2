/*
 * Runs crowds over small grid nav meshes built in memory and checks where agents stop, how they
 * brake, avoid each other and cross connections. A test builds a CrowdFixture, adds agents, gives
 * them targets and then calls UpdateCrowd in a loop with a fixed time step, reading the agents
 * back between updates. Two larger tests repeat a whole scene with and without a JobScheduler and
 * compare the results bit by bit, so their scenes depend on nothing but the frame number and the
 * agent index.
 */
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Runtime/NavMesh/Crowd.h"
#include "Runtime/NavMesh/NavMeshGeometry.h"
#include "Runtime/NavMesh/Tests/NavMeshTestSupport.h"

namespace
{
// The defaults are part of what the tests expect: the braking test looks for a speed of 3.5 and
// the hall test for a gap of twice 0.4. Changing them here means changing those numbers too.
CrowdAgentParams CrowdTestParams(float radius = 0.4f, float speed = 3.5f)
{
    CrowdAgentParams params{};
    params.radius = radius;
    params.height = 2.0f;
    params.maxAcceleration = 20.0f;
    params.maxSpeed = speed;
    params.priority = 49;
    params.updateFlags = kCrowdObstacleAvoidance | kCrowdAutoTraverseOffMesh | kCrowdAutoBraking;
    params.avoidancePreset = 0;
    params.walkableMask = 0xFFFFFFFF;
    return params;
}

// Owns one mesh and one crowd that walks on it. The destructor body runs before the members are
// destroyed, so the crowd is torn down while the mesh it points to still exists.
struct CrowdFixture
{
    explicit CrowdFixture(const NavGridDesc& desc, int capacity = 4)
    {
        EnsureEngineMemoryInitialized();
        mesh = LoadTestNavMesh(BuildNavTileSet(desc));
        EXPECT_TRUE(InitCrowd(crowd, capacity, 100));
        // The crowd gets a raw pointer, so the mesh must be loaded first and stay owned by the
        // fixture.
        EXPECT_TRUE(SetCrowdNavMesh(crowd, mesh.get(), 0.5f));
    }
    ~CrowdFixture() { DestroyCrowd(crowd); }
    // Returns the slot AddAgent writes through its reference. A failed add is recorded but doesn't
    // stop the test, so the caller may go on with -1.
    int Add(const Vector3f& at, const CrowdAgentParams& params = CrowdTestParams())
    {
        int index = -1;
        EXPECT_TRUE(AddAgent(crowd, index, at, params));
        return index;
    }
    // Snaps the point to the mesh with the agent's own filter before requesting the move, because
    // a request needs a polygon as well as a position. The ASSERT macros need a void function and
    // leave only this helper, so after a failure the calling test still runs on.
    void Target(int index, const Vector3f& at)
    {
        dtPolyRef ref = 0;
        Vector3f point;
        crowd.query->findNearestPoly(at, crowd.searchExtents, GetAgentFilter(crowd, index), &ref, &point);
        ASSERT_NE(ref, 0u);
        ASSERT_TRUE(RequestMoveTarget(crowd, index, ref, point));
    }
    NavMeshPtr mesh;
    Crowd crowd;
};

// Measures between centres, so two agents of the default radius touch at 0.8.
float AgentDistance(Crowd& crowd, int a, int b)
{
    return std::sqrt(NavDistSqr2D(GetAgent(crowd, a).npos, GetAgent(crowd, b).npos));
}
} // namespace

TEST(NavCrowd, AgentsSlotsAndGrowth)
{
    CrowdFixture f(FlatTestGrid(), 4);
    // Starts at a value AddAgent would not produce here, so the -1 below proves that a failed add
    // overwrites the index.
    int far = 7;
    EXPECT_FALSE(AddAgent(f.crowd, far, Vector3f(4, 10, 4), CrowdTestParams()));
    EXPECT_EQ(far, -1);
    // Slot 0 is still free: the failed add above took none.
    EXPECT_EQ(f.Add(Vector3f(1, 0, 1)), 0);
    int a = f.Add(Vector3f(2, 0, 2));
    EXPECT_EQ(a, 1);
    // Takes the index by reference and resets it to -1, so the caller can't go on using the freed
    // slot by mistake.
    RemoveAgent(f.crowd, a);
    EXPECT_EQ(a, -1);
    // The freed slot 1 is handed out again before slot 2 is touched.
    EXPECT_EQ(f.Add(Vector3f(3, 0, 3)), 1);
    f.Add(Vector3f(4, 0, 4));
    f.Add(Vector3f(5, 0, 5));
    EXPECT_EQ(f.crowd.maxAgents, 4);
    // Slots 0 to 3 are all in use, so this fifth live agent doubles the capacity from 4 to 8 and
    // lands in slot 4.
    EXPECT_EQ(f.Add(Vector3f(6, 0, 6)), 4);
    EXPECT_EQ(f.crowd.maxAgents, 8);
    EXPECT_EQ(GetAgent(f.crowd, 0).npos.x, 1.0f); // records kept across the growth
    // A small crowd and a zero second argument both still give one job, never none, while 5000
    // agents with 8 give 16.
    EXPECT_EQ(CrowdJobCount(120, 2), 2);
    EXPECT_EQ(CrowdJobCount(49, 8), 1);
    EXPECT_EQ(CrowdJobCount(5000, 8), 16);
    EXPECT_EQ(CrowdJobCount(500, 0), 1);
}

// The way is about 8.5 units long, some 2.5 seconds at full speed, and 200 updates of 0.05 give 10
// seconds, so the agent has long been at rest when the final checks run.
TEST(NavCrowd, AnAgentWalksBrakesAndStopsOnItsTarget)
{
    CrowdFixture f(FlatTestGrid());
    const int a = f.Add(Vector3f(0.5f, 0, 0.5f));
    const Vector3f target(6.5f, 0, 6.5f);
    f.Target(a, target);
    bool sawFullSpeed = false, brakedEarly = false;
    float lastRemaining = 1e9f;
    for (int frame = 0; frame < 200; ++frame)
    {
        UpdateCrowd(f.crowd, 0.05f, NullNavContext(), nullptr);
        const CrowdAgent& agent = GetAgent(f.crowd, a);
        const float toGo = std::sqrt(NavDistSqr2D(agent.npos, target));
        sawFullSpeed = sawFullSpeed || std::fabs(Magnitude(agent.vel) - 3.5f) < 0.01f;
        // Braking may start one unit from the target; one update at full speed is added as
        // tolerance, so the limit is 1 + 0.175 = 1.175 units. A braking flag seen farther out
        // counts as early.
        if (agent.braking && toGo > 1.0f + 3.5f * 0.05f)
            brakedEarly = true;
        // The first three updates are left out of the comparison, but they still store their
        // distance, so frame 3 is compared with frame 2. From then on the distance may not grow
        // beyond rounding.
        if (frame > 2)
        {
            EXPECT_LE(agent.remainingDistance, lastRemaining + 1e-4f);
        }
        lastRemaining = agent.remainingDistance;
    }
    const CrowdAgent& agent = GetAgent(f.crowd, a);
    EXPECT_TRUE(sawFullSpeed);
    EXPECT_FALSE(brakedEarly);
    EXPECT_NEAR(agent.npos.x, target.x, 1e-4f);
    EXPECT_NEAR(agent.npos.z, target.z, 1e-4f);
    // Exact on purpose: the agent must come to a full stop, not creep with a tiny velocity.
    EXPECT_EQ(agent.vel, Vector3f(0, 0, 0));
    EXPECT_NEAR(RemainingDistance(f.crowd, a), 0.0f, 1e-4f);
}

// Both agents start on the line z = 1.5 and head straight for each other, so neither can arrive
// without stepping aside.
TEST(NavCrowd, TwoAgentsSwapEndsOfAHallWithoutOverlapping)
{
    CrowdFixture f(HallTestGrid());
    const Vector3f left(0.5f, 0, 1.5f), right(11.5f, 0, 1.5f);
    const int a = f.Add(left), b = f.Add(right);
    f.Target(a, right);
    f.Target(b, left);
    float closest = 1e9f;
    for (int frame = 0; frame < 300; ++frame)
    {
        UpdateCrowd(f.crowd, 0.05f, NullNavContext(), nullptr);
        // Kept over all updates, since the agents finish 11 units apart and the final positions
        // would say nothing about the moment they pass.
        closest = std::min(closest, AgentDistance(f.crowd, a, b));
    }
    // The two radii add up to 0.8 and 0.05 of overlap is tolerated, so the centres must stay more
    // than 0.75 apart.
    EXPECT_GT(closest, 2 * 0.4f - 0.05f);
    EXPECT_NEAR(GetAgent(f.crowd, a).npos.x, right.x, 1e-3f);
    EXPECT_NEAR(GetAgent(f.crowd, b).npos.x, left.x, 1e-3f);
    EXPECT_EQ(GetAgent(f.crowd, a).vel, Vector3f(0, 0, 0));
}

// 32 x 32 cells cut in two by the blocked column x = 16 and joined only by a two-way baked connection
// across it, which one agent at a time may cross.
NavGridDesc SplitByAConnectionGrid()
{
    NavGridDesc desc = FlatTestGrid(4, 8);
    desc.cells.assign(32 * 32, 1);
    // Cells are stored row by row, so z * 32 + 16 is column 16 of row z.
    for (int z = 0; z < 32; ++z)
        desc.cells[size_t(z) * 32 + 16] = 0;
    NavGridOffMeshLink link;
    // The ends lie in columns 14 and 18, leaving a walkable cell between each end and the blocked
    // column.
    link.start = Vector3f(14.5f, 0, 16.5f);
    link.end = Vector3f(18.5f, 0, 16.5f);
    desc.offMeshLinks.push_back(link);
    return desc;
}

// Every agent's kinematics, corners, corridor and state after each update, on no worker, one and two:
// the same bits whatever runs the jobs. The scenes have agents that brake onto their targets, push each
// other, wait for a connection and cross it, meet a moving obstacle and are sent elsewhere midway, with
// more requests than the path queue holds.
TEST(NavCrowd, ManyAgentsGiveTheSameResultOnAnyNumberOfJobs)
{
    struct Scene
    {
        const char* name;
        NavGridDesc desc;
        int frames;
        uint8_t updateFlags;
    };
    const uint8_t all = kCrowdObstacleAvoidance | kCrowdAutoTraverseOffMesh | kCrowdAutoBraking;
    // Without avoidance no agent has a neighbour, so agents reach the connection in updates that finish
    // each agent right after its corridor, the ones at the connection after the triggers.
    const Scene scenes[] = {{"open grid", FlatTestGrid(4, 8), 120, all},
                            {"split by a connection", SplitByAConnectionGrid(), 240, all},
                            {"split by a connection, no avoidance", SplitByAConnectionGrid(), 240,
                             uint8_t(all & ~kCrowdObstacleAvoidance)}};
    for (const Scene& scene : scenes)
    {
        SCOPED_TRACE(scene.name);
        const bool split = scene.desc.offMeshLinks.size() == 1;
        // The lambda returns the recorded state, so these counts leave it by capture. Each run
        // overwrites them, which is why the values of the first run are copied before the next one
        // starts.
        int offMeshFrames = 0, waitingFrames = 0;
        float lastX = 0.0f;
        auto run = [&](JobScheduler* scheduler) {
            // Room for 128 agents holds all 120, so the crowd doesn't grow during the comparison.
            CrowdFixture f(scene.desc, 128);
            CrowdAgentParams params = CrowdTestParams();
            params.updateFlags = scene.updateFlags;
            // Ten rows of twelve. With a connection the spacing of 1.2 ends at x = 14.2, left of
            // the blocked column, and the targets start at x = 17.8, right of it, so the agents
            // have to cross. The open grid uses 2.5 and spreads them up to x = 28.5.
            for (int i = 0; i < 120; ++i)
                f.Add(Vector3f(1.0f + float(i % 12) * (split ? 1.2f : 2.5f), 0, 1.0f + float(i / 12) * 3.0f), params);
            for (int i = 0; i < 120; ++i)
                f.Target(i, Vector3f(31.0f - float(i % 12) * (split ? 1.2f : 2.5f), 0, 31.0f - float(i / 12) * 3.0f));
            int obstacle = -1;
            EXPECT_TRUE(AddObstacle(f.crowd, obstacle));
            SetObstacleSize(f.crowd, obstacle, 1.0f, 2.0f);
            offMeshFrames = waitingFrames = 0;
            std::vector<float> state;
            for (int frame = 0; frame < scene.frames; ++frame)
            {
                // The obstacle's motion comes from the frame number alone, so each run sees the
                // same one.
                const float phase = float(frame) * 0.1f;
                SetObstaclePosition(f.crowd, obstacle, Vector3f(8.0f + std::sin(phase) * 6.0f, 0, 24.0f));
                SetObstacleVelocity(f.crowd, obstacle, Vector3f(std::cos(phase) * 6.0f, 0, 0));
                // Sends 18 agents, numbers 0, 7 up to 119, to new targets while their first trip
                // is under way.
                if (frame == 40)
                    for (int i = 0; i < 120; i += 7)
                        f.Target(i, Vector3f(2.0f + float(i % 5), 0, 2.0f));
                UpdateCrowd(f.crowd, 0.05f, NullNavContext(), scheduler);
                for (int i = 0; i < 120; ++i)
                {
                    const CrowdAgent& a = GetAgent(f.crowd, i);
                    // States, counts and flags are stored as floats so that one flat array holds
                    // everything and can be compared in one go.
                    state.insert(state.end(), {a.npos.x, a.npos.y, a.npos.z, a.vel.x, a.vel.z, a.dvel.x, a.dvel.z, a.nvel.x,
                                               a.nvel.z, a.mvel.x, a.mvel.z, a.remainingDistance, a.desiredSpeed,
                                               float(a.state), float(a.ncorners), float(a.nneis), float(a.corridor.npath),
                                               float(a.corridor.flags)});
                    // The number of corners varies, so two runs that differ may also record arrays
                    // of different length.
                    for (int c = 0; c < a.ncorners; ++c)
                        state.insert(state.end(), {a.cornerVerts[c].x, a.cornerVerts[c].z});
                    // The neighbours each job finds and the push the collision pass gives.
                    state.insert(state.end(), {a.disp.x, a.disp.y, a.disp.z});
                    for (int k = 0; k < a.nneis; ++k)
                        state.insert(state.end(), {float(a.neis[k].idx), a.neis[k].dist});
                    // Adds one for each agent in each update, so the totals count agent updates,
                    // not crossings.
                    offMeshFrames += a.state == kCrowdAgentOffMesh;
                    waitingFrames += a.state == kCrowdAgentWaitingOffMesh;
                }
            }
            // Agent 1 isn't a multiple of 7, so it keeps its first target on the far side and
            // shows that the crowd really travelled.
            lastX = GetAgent(f.crowd, 1).npos.x;
            return state;
        };
        // The reference: no scheduler, so the calling thread does all the work.
        const std::vector<float> inline0 = run(nullptr);
        const int offMeshInline = offMeshFrames, waitingInline = waitingFrames;
        const float lastXInline = lastX;
        // The last: the one worker is held by another job all along, so the update runs the search and
        // every slice itself and must neither wait for the worker nor lose its share.
        struct Workers
        {
            int count;
            bool held;
        };
        for (const Workers workers : {Workers{1, false}, Workers{2, false}, Workers{1, true}})
        {
            SCOPED_TRACE(testing::Message() << workers.count << (workers.held ? " held" : ""));
            JobScheduler scheduler(workers.count, 4);
            struct Hold
            {
                // Written by one thread and polled by another, hence atomic.
                std::atomic<bool> started{false}, released{false};
            } hold;
            const int holdGroup = workers.held ? scheduler.BeginGroup(1) : -1;
            if (workers.held)
            {
                scheduler.SubmitJob(holdGroup, [](void* data) {
                    Hold& h = *static_cast<Hold*>(data);
                    h.started = true;
                    while (!h.released)
                        std::this_thread::yield();
                    return 0;
                }, &hold, nullptr);
                // Waits until the blocking job is really running. Without this the worker might
                // still be free to take part in the update.
                while (!hold.started)
                    std::this_thread::yield();
            }
            const std::vector<float> jobs = run(&scheduler);
            // Must come before the wait below, because the job loops until it sees this flag. It
            // also comes before the checks, so a failed ASSERT can't leave the worker spinning.
            hold.released = true;
            // The job reads hold, which lives on this stack frame, so it has to finish before the
            // loop body ends.
            if (workers.held)
                scheduler.WaitForGroup(holdGroup);
            // Checked first and fatally, since the byte comparison reads the same length from both
            // arrays.
            ASSERT_EQ(inline0.size(), jobs.size());
            // Compares bits rather than values, so even 0.0 against -0.0 counts as a difference.
            EXPECT_EQ(std::memcmp(inline0.data(), jobs.data(), inline0.size() * sizeof(float)), 0);
        }
        // They did move, and through the connection one at a time while others waited.
        EXPECT_GT(lastXInline, 10.0f);
        // The open grid has no connection, so both counts stay 0 there.
        if (split)
        {
            EXPECT_GT(offMeshInline, 0);
            EXPECT_GT(waitingInline, 0);
        }
    }
}

// A dense crowd of two priorities crossing a moving obstacle: agents that are pushed next to agents that
// see no neighbours (a lower priority is ignored), agents braking onto their targets. Every value of
// every agent after each update, hashed, is pinned to the result the crowd gave before its passes were
// reordered for workers, on no worker and on two.
TEST(NavCrowd, ADenseCrowdOfTwoPrioritiesGivesThePinnedResult)
{
    auto run = [](JobScheduler* scheduler) {
        CrowdFixture f(FlatTestGrid(8, 8), 256);
        // Eight rows of 25, one unit apart, which leaves 0.2 between agents of radius 0.4. The
        // targets are 0.8 apart, just enough for agents to stand touching.
        for (int i = 0; i < 200; ++i)
        {
            CrowdAgentParams params = CrowdTestParams();
            params.priority = i % 3 == 0 ? 60 : 49;
            f.Add(Vector3f(1.0f + float(i % 25) * 1.0f, 0, 1.0f + float(i / 25) * 1.0f), params);
        }
        for (int i = 0; i < 200; ++i)
            f.Target(i, Vector3f(40.0f - float(i % 25) * 0.8f, 0, 30.0f - float(i / 25) * 0.8f));
        int obstacle = -1;
        EXPECT_TRUE(AddObstacle(f.crowd, obstacle));
        SetObstacleSize(f.crowd, obstacle, 1.0f, 2.0f);
        // Each byte is xored in and the product carried on, so the order of the bytes matters as
        // well as their values. Adding, dropping or moving a mix call changes the pinned number.
        uint64_t hash = 14695981039346656037ull;
        auto mix = [&hash](const void* data, size_t size) {
            for (size_t k = 0; k < size; ++k)
                hash = (hash ^ static_cast<const uint8_t*>(data)[k]) * 1099511628211ull;
        };
        int pushed = 0;
        for (int frame = 0; frame < 240; ++frame)
        {
            const float phase = float(frame) * 0.1f;
            SetObstaclePosition(f.crowd, obstacle, Vector3f(20.0f + std::sin(phase) * 8.0f, 0, 16.0f));
            SetObstacleVelocity(f.crowd, obstacle, Vector3f(std::cos(phase) * 8.0f, 0, 0));
            UpdateCrowd(f.crowd, 1.0f / 30.0f, NullNavContext(), scheduler);
            for (int i = 0; i < 200; ++i)
            {
                const CrowdAgent& a = GetAgent(f.crowd, i);
                for (const Vector3f* v : {&a.npos, &a.vel, &a.dvel, &a.nvel, &a.mvel, &a.disp})
                    mix(v, sizeof(Vector3f));
                mix(&a.remainingDistance, sizeof(float));
                mix(&a.desiredSpeed, sizeof(float));
                mix(&a.state, 1);
                mix(&a.nneis, sizeof(int));
                mix(&a.ncorners, sizeof(int));
                // Hashes the corners in use, as with the path below. Entries past the count may
                // hold leftovers and must not affect the result.
                mix(a.cornerVerts, sizeof(Vector3f) * size_t(a.ncorners));
                mix(&a.corridor.npath, sizeof(int));
                mix(a.corridor.path, sizeof(dtPolyRef) * size_t(a.corridor.npath));
                pushed += a.state != kCrowdAgentOffMesh && a.nneis > 0;
            }
        }
        // Guards the scene itself: of 48000 agent updates more than 1000 must have neighbours off
        // the connections, or the hash would pin a crowd that hardly interacts.
        EXPECT_GT(pushed, 1000);
        return hash;
    };
    // Exact floating-point results go into this value, so a change of crowd behaviour, scene or
    // hashing shows up here. Both runs must match the same number.
    EXPECT_EQ(run(nullptr), 0x913faa588cbca853ull);
    JobScheduler scheduler(2, 4);
    EXPECT_EQ(run(&scheduler), 0x913faa588cbca853ull);
}

TEST(NavCrowd, OffMeshTraversalTakesItsLengthOverTwiceTheSpeed)
{
    // Two platforms 10 units apart, joined by a baked connection.
    NavGridDesc desc;
    desc.cellsPerTile = 20;
    // One tile of 20 by 20 cells, all blocked at first. Row 0 then gets cells 0 to 3 and 13 to 16,
    // so the connection is the only way over.
    desc.cells.assign(400, 0);
    for (int x = 0; x < 4; ++x)
        desc.cells[size_t(x)] = 1;
    for (int x = 13; x < 17; ++x)
        desc.cells[size_t(x)] = 1;
    NavGridOffMeshLink link;
    link.start = Vector3f(3.5f, 0, 0.5f);
    link.end = Vector3f(13.5f, 0, 0.5f);
    desc.offMeshLinks.push_back(link);
    CrowdFixture f(desc);
    const int a = f.Add(Vector3f(0.5f, 0, 0.5f), CrowdTestParams(0.5f, 2.0f));
    f.Target(a, Vector3f(16.5f, 0, 0.5f));
    int framesOn = 0;
    bool started = false, ended = false;
    for (int frame = 0; frame < 400 && !ended; ++frame)
    {
        UpdateCrowd(f.crowd, 0.05f, NullNavContext(), nullptr);
        const bool on = GetAgent(f.crowd, a).state == kCrowdAgentOffMesh;
        if (on)
        {
            started = true;
            ++framesOn;
            // The reservation is checked from the second update on the connection; the first one
            // is exempt.
            EXPECT_TRUE(IsOffMeshConnectionReserved(f.crowd, GetOffMeshAnimation(f.crowd, a).polyRef) ||
                        framesOn == 1);
        }
        // Turns true in the first update after the crossing, which also ends the loop. If the
        // agent never crosses, the loop gives up after 400 updates.
        ended = started && !on;
    }
    ASSERT_TRUE(ended);
    // 10 units at twice the speed of 2 take 2.5 seconds, which is 50 updates of 0.05. The
    // tolerance allows one update more or less.
    EXPECT_NEAR(framesOn * 0.05f, 2.5f, 0.051f);
    EXPECT_NEAR(GetAgent(f.crowd, a).npos.x, 13.5f, 1e-3f);
    // Five more seconds for the last 3 units, which need about 1.5 at this speed.
    for (int frame = 0; frame < 100; ++frame)
        UpdateCrowd(f.crowd, 0.05f, NullNavContext(), nullptr);
    EXPECT_NEAR(GetAgent(f.crowd, a).npos.x, 16.5f, 1e-3f);
}

TEST(NavCrowd, ANewWalkableMaskMakesAPendingSearchStale)
{
    CrowdFixture f(FlatTestGrid());
    const int a = f.Add(Vector3f(0.5f, 0, 0.5f));
    f.crowd.pathIterations = 2; // keeps the search running for a few updates
    f.Target(a, Vector3f(7.5f, 0, 7.5f));
    // Starts the search under the old mask. The mask must change while that search is unfinished,
    // so the small budget has to be set before this update and raised only after the change.
    UpdateCrowd(f.crowd, 0.05f, NullNavContext(), nullptr);
    CrowdAgentParams params = CrowdTestParams();
    params.walkableMask = 0xFFFF;
    UpdateAgentParams(f.crowd, a, params);
    f.crowd.pathIterations = 100;
    for (int frame = 0; frame < 4; ++frame)
        UpdateCrowd(f.crowd, 0.05f, NullNavContext(), nullptr);
    // The finished path is still handed to the agent, but its corridor is marked stale because it
    // was searched for with the old mask.
    EXPECT_GT(GetAgent(f.crowd, a).corridor.npath, 1);
    EXPECT_TRUE(IsCorridorStale(GetAgent(f.crowd, a).corridor));
}

TEST(NavCrowd, AnUnreachableTargetGivesAPartialCorridor)
{
    NavGridDesc desc = FlatTestGrid();
    desc.cells.assign(64, 1);
    for (int z = 0; z < 8; ++z)
        desc.cells[size_t(z) * 8 + 4] = 0; // a wall down the middle
    CrowdFixture f(desc);
    const int a = f.Add(Vector3f(0.5f, 0, 0.5f));
    f.Target(a, Vector3f(7.5f, 0, 0.5f));
    for (int frame = 0; frame < 3; ++frame)
        UpdateCrowd(f.crowd, 0.05f, NullNavContext(), nullptr);
    const dtPathCorridor& corridor = GetAgent(f.crowd, a).corridor;
    EXPECT_TRUE(corridor.flags & kCorridorPartial);
    // The corridor's target has been moved to the reachable side: the wall covers x from 4 to 5,
    // so it can't lie beyond 4.
    EXPECT_LE(corridor.target.x, 4.0f);
}
