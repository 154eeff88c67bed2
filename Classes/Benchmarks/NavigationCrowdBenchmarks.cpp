/*
 * Times the same crowd walk twice, once with scene objects driven by whole player frames and once
 * by calling the crowd functions with no scene. Both take their mesh from CrowdGrid and their
 * positions from West and East, so a change there moves both. Each benchmark builds its world
 * before the timed loop, turns the agents round at the start of an iteration, then runs kFrames
 * steps. Positions carry over from one iteration to the next. The player loop version puts its own
 * time manager and navigation settings in the shared manager context and restores the former ones
 * at the end.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Classes/Tests/PlayerEngineOnce.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/NavMesh/Crowd.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"

// 200 agents walking for 100 frames of 1/30 s: agents of the scene through the player loop (batch mode,
// no rendering; the navigation phase with its transform write-backs and every other phase of the frame)
// against the runtime's crowd stepped directly on the same mesh with the same agents and targets.
namespace
{
constexpr int kAgents = 200;
constexpr int kFrames = 100;
// Has to match the capture frame rate of 30 set in PlayerLoopCrowd, or the two benchmarks would
// simulate different spans of time.
constexpr float kStep = 1.0f / 30.0f;

// 64 x 64 cells of 1 unit in 4 x 4 tiles; agents in a band at the west edge walk east and back.
NavGridDesc CrowdGrid()
{
    NavGridDesc grid;
    grid.tilesX = grid.tilesZ = 4;
    grid.cellsPerTile = 16;
    return grid;
}

// Ten agents to a row, rows 3 units apart: agent 0 starts at x 2.5, z 2.5 and agent 199 at x 11.5,
// z 59.5. East is the same pattern shifted by 48 units. At speed 3.5 an agent covers at most about
// 11.7 units in 100 frames, so none finishes the crossing within one iteration.
Vector3f West(int i) { return Vector3f(2.5f + float(i % 10), 0, 2.5f + 3.0f * float(i / 10)); }
Vector3f East(int i) { return Vector3f(50.5f + float(i % 10), 0, 2.5f + 3.0f * float(i / 10)); }

// Used only by the direct benchmark, where no component supplies these values. The avoidancePreset
// of 4 selects the slot that CrowdSteppedDirectly fills.
CrowdAgentParams DefaultParams()
{
    CrowdAgentParams params{};
    params.radius = 0.5f;
    params.height = 2.0f;
    params.maxAcceleration = 8.0f;
    params.maxSpeed = 3.5f;
    params.priority = 49;
    params.updateFlags = kCrowdObstacleAvoidance | kCrowdAutoTraverseOffMesh | kCrowdAutoBraking;
    params.avoidancePreset = 4;
    params.walkableMask = 0xFFFFFFFFu;
    return params;
}

void PlayerLoopCrowd(benchmark::State& state)
{
    StartPlayerEngineOnce();
    Object* savedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(time);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->Reset();
    time->SetTimeScale(1.0f);
    time->ResetTime();
    time->SetCaptureFrameRate(30);
    auto* asset = static_cast<NavMesh*>(Object::Produce(ClassID(NavMesh), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(asset);
    const std::vector<uint8_t> set = BuildNavTileSet(CrowdGrid());
    asset->m_MeshData.assign(set.begin(), set.end());
    asset->Create();
    Object* savedSettings = GetManagerPtrFromContext(ManagerContext::kNavMeshSettings);
    auto* settings =
        static_cast<NavMeshSettings*>(Object::Produce(ClassID(NavMeshSettings), 0, kMemBaseObject, kCreateObjectDefault));
    settings->m_NavMesh = asset;
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, settings);
    // Comes after the mesh is assigned and the settings are in the context, and before the first
    // agent is added.
    settings->AwakeFromLoad(kAwakeFromLoadQueue);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < kAgents; ++i)
    {
        GameObject& object = CreateGameObjectWithHideFlags("agent", 1, 0, "Transform", nullptr);
        object.GetTransform().SetPosition(West(i));
        agents.push_back(static_cast<NavMeshAgent*>(AddComponent(object, ClassID(NavMeshAgent), nullptr, nullptr)));
    }
    bool east = true;
    for (auto _ : state)
    {
        // Setting targets is part of the measured time here and in the direct benchmark alike.
        for (int i = 0; i < kAgents; ++i)
            agents[size_t(i)]->SetDestination(east ? East(i) : West(i));
        east = !east;
        for (int frame = 0; frame < kFrames; ++frame)
            PlayerLoop(true, false);
    }
    // Read before the agents are destroyed. If this count differs between the two benchmarks,
    // their times do not describe the same load.
    state.counters["agents in the crowd"] = double(GetNavMeshManager()->GetCrowd()->nactiveAgents);
    {
        LogCapture quiet;
        for (NavMeshAgent* agent : agents)
            DestroyObjectImmediate(agent->GetGameObjectPtr());
    }
    Object::DestroyObject(settings);
    Object::DestroyObject(asset);
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, savedSettings);
    DestroyObjectImmediate(time);
    SetManagerPtrInContext(ManagerContext::kTimeManager, savedTime);
}
// A reported time covers all 100 frames: 50 ms would mean 0.5 ms a frame.
BENCHMARK(PlayerLoopCrowd)->Unit(benchmark::kMillisecond);

void CrowdSteppedDirectly(benchmark::State& state)
{
    StartPlayerEngineOnce();
    const std::vector<uint8_t> set = BuildNavTileSet(CrowdGrid());
    dtNavMesh* mesh = CreateNavMesh();
    LoadTileSet(mesh, set.data(), set.size());
    Crowd crowd;
    InitCrowd(crowd, 4, 100);
    SetCrowdNavMesh(crowd, mesh, 5.0f);
    // The scene's avoidance quality 4, as the manager sets it.
    ObstacleAvoidanceParams quality = GetAvoidanceParams(crowd, 0);
    // Only these three fields differ from preset 0, which quality was initialised from.
    quality.adaptiveDivs = 7;
    quality.adaptiveRings = 3;
    quality.adaptiveDepth = 3;
    SetAvoidanceParams(crowd, 4, quality);
    std::vector<int> handles(kAgents, -1);
    for (int i = 0; i < kAgents; ++i)
        AddAgent(crowd, handles[size_t(i)], West(i), DefaultParams());
    bool east = true;
    for (auto _ : state)
    {
        for (int i = 0; i < kAgents; ++i)
        {
            dtPolyRef ref = 0;
            Vector3f nearest;
            const Vector3f target = east ? East(i) : West(i);
            // The move request takes a polygon and a point, so each target is first matched to the
            // mesh with the agent's own filter.
            crowd.query->findNearestPoly(target, crowd.searchExtents, GetAgentFilter(crowd, handles[size_t(i)]), &ref, &nearest);
            RequestMoveTarget(crowd, handles[size_t(i)], ref, nearest);
        }
        east = !east;
        for (int frame = 0; frame < kFrames; ++frame)
            UpdateCrowd(crowd, kStep, NullNavContext());
    }
    state.counters["agents in the crowd"] = double(crowd.nactiveAgents);
    // The crowd goes before the mesh it was set up on.
    DestroyCrowd(crowd);
    DestroyNavMesh(mesh);
}
BENCHMARK(CrowdSteppedDirectly)->Unit(benchmark::kMillisecond);
} // namespace
