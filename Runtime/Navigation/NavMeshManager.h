#pragma once

// Ties the scene's navigation to the runtime: loads and clears the scene's navigation mesh, owns the
// crowd and the carving scheduler, and runs the navigation step of every frame.

#include "Runtime/NavMesh/Crowd.h"
#include "Runtime/NavMesh/NavMeshCarveScheduler.h"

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
    // The frame's step: nothing while no mesh is loaded; the crowd moves only when time moves.
    virtual void Update();

private:
    Crowd* m_Crowd = nullptr;
    NavCarveScheduler* m_Carving = nullptr;
};

NavMeshManager* GetNavMeshManager();
void CreateNavMeshManager();
void DestroyNavMeshManager();
// The navigation frame phase's work.
void NavigationFrameUpdate();
