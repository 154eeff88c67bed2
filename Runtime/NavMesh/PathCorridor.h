#pragma once

// An agent's path corridor: the polygons from where it stands to its target's polygon, kept up to date as
// both move, shortened when a straight line or a cheaper search allows, and checked against the mesh's
// change counter.

#include "Runtime/NavMesh/NavMeshQuery.h"

enum : uint8_t
{
    kCorridorValid = 1,
    kCorridorPartial = 2,
};

struct dtPathCorridor
{
    Vector3f pos{0.0f, 0.0f, 0.0f};
    Vector3f target{0.0f, 0.0f, 0.0f};
    const dtNavMesh* mesh = nullptr;
    dtPolyRef* path = nullptr;
    int npath = 0;
    int maxPath = 0;
    uint8_t flags = 0;
    uint32_t snapshot = 0; // the mesh's change counter when the path was made; 0 marks it stale
};

// Allocates the path of capacity references; false when memory runs out.
bool InitCorridor(dtPathCorridor& corridor, const dtNavMesh* mesh, int capacity);
void FreeCorridor(dtPathCorridor& corridor);
void ResetCorridor(dtPathCorridor& corridor, dtPolyRef ref, const Vector3f& pos);
// The target takes the last polygon's height when the query can tell it.
void SetCorridor(dtPathCorridor& corridor, const Vector3f& target, const dtPolyRef* path, int count, bool partial,
                 const dtNavMeshQuery& query);
void CollapseCorridorToTarget(dtPathCorridor& corridor);
dtStatus FindCorners(const dtPathCorridor& corridor, Vector3f* points, uint8_t* flags, dtPolyRef* refs, int* count,
                     int maxCorners, const dtNavMeshQuery& query);
void OptimizeCorridorVisibility(dtPathCorridor& corridor, const Vector3f& next, const dtNavMeshQuery& query,
                                const dtQueryFilter& filter);
bool OptimizeCorridorTopology(dtPathCorridor& corridor, dtNavMeshQuery& query, const dtQueryFilter& filter);
bool MoveOverOffMeshConnection(dtPathCorridor& corridor, dtPolyRef connection, Vector3f& start, Vector3f& end,
                               const dtNavMesh* mesh);
void MoveCorridorPosition(dtPathCorridor& corridor, const Vector3f& position, dtNavMeshQuery& query,
                          const dtQueryFilter& filter);
void MoveCorridorTarget(dtPathCorridor& corridor, const Vector3f& target, dtNavMeshQuery& query,
                        const dtQueryFilter& filter);
void SetCorridorValid(dtPathCorridor& corridor, bool valid);
void SetCorridorPartial(dtPathCorridor& corridor, bool partial);
bool IsCorridorStale(const dtPathCorridor& corridor);
void MarkCorridorStale(dtPathCorridor& corridor, bool stale);

// Path merging: each returns the path's new count.
int MergeStartMoved(dtPolyRef* path, int count, int capacity, const dtPolyRef* visited, int visitedCount);
int MergeEndMoved(dtPolyRef* path, int count, int capacity, const dtPolyRef* visited, int visitedCount);
int MergeStartShortcut(dtPolyRef* path, int count, int capacity, const dtPolyRef* visited, int visitedCount);

// What a finished search visited, kept only while the crowd records debug information.
struct PathDebugRecord
{
    int agentIndex = -1;
    dtPolyRef startRef = 0, endRef = 0;
    Vector3f startPos{0.0f, 0.0f, 0.0f}, endPos{0.0f, 0.0f, 0.0f};
    int32_t* parents = nullptr; // index of every node's parent in this record, -1 for none
    Vector3f* positions = nullptr;
    int nodeCount = 0;
};
// Fills the record from the query's main pool, bucket by bucket; false when memory runs out.
bool FillPathDebugRecord(PathDebugRecord& record, const dtNavMeshQuery& query);
void FreePathDebugRecord(PathDebugRecord*& record);

// Full path searches queued for agents: 8 slots sharing an iteration budget each update.
constexpr int kPathQueueSlots = 8;
constexpr int kPathQueueKeepAlive = 2;

struct dtPathQueueSlot
{
    uint32_t handle = 0;
    Vector3f startPos{0.0f, 0.0f, 0.0f}, endPos{0.0f, 0.0f, 0.0f};
    dtPolyRef startRef = 0, endRef = 0;
    dtPolyRef* path = nullptr;
    int npath = 0;
    dtStatus status = 0;
    int keepAlive = 0;
    uint32_t snapshot = 0;
    dtQueryFilter filter{};
    uint8_t debug = 0;
    PathDebugRecord* debugRecord = nullptr;
    bool invalidated = false; // asked stale before its search took its snapshot
};

struct dtPathQueue
{
    dtPathQueueSlot slots[kPathQueueSlots];
    uint32_t nextHandle = 1;
    int maxPathSize = 0;
    uint32_t queueHead = 0;
    dtNavMeshQuery* query = nullptr;
};

bool InitPathQueue(dtPathQueue& queue, int maxPath, int maxSearchNodes, const dtNavMesh* mesh);
void FreePathQueue(dtPathQueue& queue);
// A handle, or 0 when every slot is taken.
uint32_t RequestPath(dtPathQueue& queue, dtPolyRef startRef, dtPolyRef endRef, const Vector3f& startPos,
                     const Vector3f& endPos, const dtQueryFilter& filter, bool debug);
void UpdatePathQueue(dtPathQueue& queue, int iterationBudget);
dtStatus PathRequestStatus(const dtPathQueue& queue, uint32_t handle);
void InvalidatePathRequest(dtPathQueue& queue, uint32_t handle);
// Frees the slot; the debug record, when asked for, passes to the caller.
dtStatus GetPathResult(dtPathQueue& queue, uint32_t handle, dtPolyRef* path, int* count, uint32_t* snapshot,
                       PathDebugRecord** debugRecord, int maxPath);
