#pragma once

// Ties the scene's navigation to the runtime: loads and clears the scene's navigation mesh, owns the
// crowd and the carving scheduler, and runs the navigation step of every frame.

#include <vector>

#include "Runtime/NavMesh/Crowd.h"
#include "Runtime/NavMesh/NavMeshCarveScheduler.h"

class NavMeshAgent;
class NavMeshObstacle;
class OffMeshLink;

class NavMeshManager
{
public:
    NavMeshManager();
    virtual ~NavMeshManager();

    // A mesh is loaded and the crowd walks on it.
    bool HasNavMesh() const { return m_Crowd && m_Crowd->query; }
    const dtNavMesh* GetInternalNavMesh() const { return m_Crowd ? m_Crowd->mesh : nullptr; }
    Crowd* GetCrowd() const { return m_Crowd; }
    NavCarveScheduler* GetCarving() const { return m_Carving; }

    // Starts the crowd on the mesh, with its heights from the hook (null: the detail triangles). A mesh
    // without tiles, or without a first tile, clears instead.
    void LoadNavMesh(const dtNavMesh* mesh, const dtHeightQuery* heightQuery);
    void ClearNavMesh();
    // The crowd stops when the mesh it walks on goes away.
    void OnNavMeshDestroyed(const dtNavMesh* mesh);
    // The frame's step: nothing while no mesh is loaded. Carving, then the links, then (only when time
    // moves) the crowd and the agents' transforms; an agent half-way over a link keeps crossing it when
    // the link's tile was rebuilt.
    virtual void Update();

    // The live components; each keeps its index, and the last one takes a freed slot.
    void RegisterAgent(NavMeshAgent& agent);
    void UnregisterAgent(NavMeshAgent& agent);
    void RegisterObstacle(NavMeshObstacle& obstacle);
    void UnregisterObstacle(NavMeshObstacle& obstacle);
    void RegisterOffMeshLink(OffMeshLink& link);
    void UnregisterOffMeshLink(OffMeshLink& link);
    const std::vector<NavMeshAgent*>& GetAgents() const { return m_Agents; }
    const std::vector<NavMeshObstacle*>& GetObstacles() const { return m_Obstacles; }
    const std::vector<OffMeshLink*>& GetOffMeshLinks() const { return m_Links; }

private:
    std::vector<NavMeshAgent*> m_Agents;
    std::vector<NavMeshObstacle*> m_Obstacles;
    std::vector<OffMeshLink*> m_Links;
    Crowd* m_Crowd = nullptr;
    NavCarveScheduler* m_Carving = nullptr;
};

NavMeshManager* GetNavMeshManager();
void CreateNavMeshManager();
void DestroyNavMeshManager();
// The navigation frame phase's work.
void NavigationFrameUpdate();
