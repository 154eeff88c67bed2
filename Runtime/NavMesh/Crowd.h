#pragma once

// Many agents moving over one navigation mesh: their corridors, walls, neighbours and kinematics, moving
// obstacles, the path queue, the proximity grid and the avoidance presets. UpdateCrowd runs on the main
// thread; its per-agent phases run as job groups on the job scheduler while the main thread waits and
// helps. Every job writes only its own agents and uses its own query; the mesh must not change during
// an update. Nothing is allocated in an update.

#include "Runtime/NavMesh/ObstacleAvoidance.h"
#include "Runtime/NavMesh/PathCorridor.h"
#include "Runtime/NavMesh/ProximityGrid.h"

class JobScheduler;

// Profiling timers around the crowd's main-thread steps; does nothing by default.
class dtContext
{
public:
    virtual ~dtContext() = default;
    virtual bool TimersEnabled() const { return false; }
    virtual void StartTimer(int /*label*/) {}
    virtual void StopTimer(int /*label*/) {}
};
dtContext& NullNavContext();

enum : uint8_t
{
    kCrowdObstacleAvoidance = 1,
    kCrowdAutoTraverseOffMesh = 2,
    kCrowdAutoBraking = 4,
};

enum : uint8_t
{
    kCrowdAgentIdle = 0,
    kCrowdAgentWalking = 1,
    kCrowdAgentOffMesh = 2,
    kCrowdAgentWaitingOffMesh = 3,
};

constexpr int kCrowdMaxNeighbours = 8;
constexpr int kCrowdMaxCorners = 4;
constexpr int kCrowdAvoidancePresets = 5;
constexpr int kCrowdJobQueries = 16;
constexpr int kCrowdAgentPathSize = 256;
constexpr int kCrowdTargetPathSize = 32;

struct CrowdAgentParams
{
    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
    int priority; // larger is more important
    uint8_t updateFlags;
    uint8_t avoidancePreset;
    uint32_t walkableMask;
};

struct CrowdNeighbour
{
    int idx; // index into the active agents, or active obstacle index + active agent count
    float dist; // time to contact
};

struct CrowdAgent
{
    dtPathCorridor corridor;
    dtLocalBoundary boundary;
    CrowdAgentParams params;
    CrowdNeighbour neis[kCrowdMaxNeighbours];
    int nneis; // while the slot is free: the next free slot
    dtPolyRef cornerRefs[kCrowdMaxCorners];
    Vector3f cornerVerts[kCrowdMaxCorners];
    uint8_t cornerFlags[kCrowdMaxCorners];
    int ncorners;
    Vector3f npos, disp, dvel, vel, nvel, mvel;
    float remainingDistance;
    float topologyOptTime;
    float desiredSpeed;
    uint8_t state;
    uint8_t active;
    uint8_t stopped;
    uint8_t braking;
    uint8_t targetPending;
};

struct OffMeshAnimation
{
    Vector3f initPos, startPos, endPos;
    dtPolyRef polyRef;
    float t;
    float tmax;
};

enum : uint8_t
{
    kMoveRequestNone = 0,
    kMoveRequestValid = 1,
    kMoveRequestRequesting = 2,
    kMoveRequestWaitingForQueue = 3,
    kMoveRequestAdjusted = 4,
};

struct MoveRequest
{
    uint8_t state;
    int idx;
    dtPolyRef ref;
    Vector3f pos;
    uint32_t handle;
    dtPolyRef aref;
    Vector3f apos;
    dtPolyRef temp[kCrowdTargetPathSize];
    int ntemp;
};

struct CrowdObstacle
{
    Vector3f pos, vel;
    float radius, height;
};

struct CrowdJob;
struct CrowdPeer;

struct Crowd
{
    int maxAgents = 0;
    int firstFreeAgent = 0;
    int pathIterations = 0;
    CrowdAgent* agents = nullptr;
    OffMeshAnimation* animations = nullptr;
    dtQueryFilter* filters = nullptr;
    dtPathQueue pathQueue;
    ObstacleAvoidanceParams presets[kCrowdAvoidancePresets];
    dtProximityGrid* grid = nullptr;
    dtPolyRef* pathScratch = nullptr;
    dtPolyRef* reserved = nullptr;
    int reservedCapacity = 0;
    int reservedCount = 0;
    int* activeAgents = nullptr;
    int* activeObstacles = nullptr;
    int nactiveAgents = 0;
    int nactiveObstacles = 0;
    int maxObstacles = 0;
    int obstaclesInUse = 0;
    uint8_t* obstacleUsed = nullptr;
    CrowdObstacle* obstacles = nullptr;
    uint8_t debugRecording = 0;
    PathDebugRecord** debugRecords = nullptr; // one per agent slot, null when none
    int debugRecordCount = 0;
    Vector3f searchExtents{0.0f, 0.0f, 0.0f};
    MoveRequest* moveRequests = nullptr;
    int nmoveRequests = 0;
    dtNavMeshQuery* query = nullptr;
    const dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* jobQueries[kCrowdJobQueries] = {};
    CrowdJob* jobs = nullptr;
    CrowdPeer* peers = nullptr; // by active index, rewritten each update
    uint8_t* offMeshPending = nullptr; // by active index: the agent's off-mesh trigger has work this update
    int* collidingAgents = nullptr; // slots of the agents the collision pass may push, rewritten each update
    uint8_t* collisionKinds = nullptr; // by active index: what the collision pass does with the agent this update
};

bool InitCrowd(Crowd& crowd, int capacity, int pathIterations);
void DestroyCrowd(Crowd& crowd);
// Path queue, query and job queries on the mesh; search extents from the agents' size.
bool SetCrowdNavMesh(Crowd& crowd, const dtNavMesh* mesh, float agentSize);
void SetCrowdHeightQuery(Crowd& crowd, const dtHeightQuery* hook);
void SetAvoidanceParams(Crowd& crowd, int index, const ObstacleAvoidanceParams& params);
const ObstacleAvoidanceParams& GetAvoidanceParams(const Crowd& crowd, int index);

bool AddAgent(Crowd& crowd, int& outIndex, const Vector3f& position, const CrowdAgentParams& params);
void RemoveAgent(Crowd& crowd, int& index);
void UpdateAgentParams(Crowd& crowd, int index, const CrowdAgentParams& params);
void SetAgentAreaCosts(Crowd& crowd, int index, const float* costs, int count);
CrowdAgent& GetAgent(Crowd& crowd, int index);
const dtQueryFilter& GetAgentFilter(const Crowd& crowd, int index);
OffMeshAnimation& GetOffMeshAnimation(Crowd& crowd, int index);
void SetOffMeshAnimationRef(Crowd& crowd, int index, dtPolyRef ref);
bool RequestMoveTarget(Crowd& crowd, int index, dtPolyRef ref, const Vector3f& position);
bool AdjustMoveTarget(Crowd& crowd, int index, dtPolyRef ref, const Vector3f& position);
bool ResetMoveTarget(Crowd& crowd, int index);
void MoveAgent(Crowd& crowd, int index, const Vector3f& position);
void SetAgentStopped(Crowd& crowd, int index, bool stopped);
float RemainingDistance(Crowd& crowd, int index);

bool AddObstacle(Crowd& crowd, int& outIndex);
void RemoveObstacle(Crowd& crowd, int& index);
void SetObstaclePosition(Crowd& crowd, int index, const Vector3f& position);
void SetObstacleVelocity(Crowd& crowd, int index, const Vector3f& velocity);
void SetObstacleSize(Crowd& crowd, int index, float radius, float height);

bool IsOffMeshConnectionReserved(const Crowd& crowd, dtPolyRef ref);
void ReserveOffMeshConnection(Crowd& crowd, dtPolyRef ref);
void EndOffMeshTraversal(Crowd& crowd, int agentIndex);

// The number of jobs an update of that many agents runs on that many workers.
int CrowdJobCount(int activeAgents, int workers);
// One simulation step of dt seconds; the jobs go to the scheduler given (none: one job inline).
void UpdateCrowd(Crowd& crowd, float dt, dtContext& context, JobScheduler* scheduler);
// The same on the process-wide scheduler.
void UpdateCrowd(Crowd& crowd, float dt, dtContext& context);
