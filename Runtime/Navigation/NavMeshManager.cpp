#include "Runtime/Navigation/NavMeshManager.h"

#include <new>

#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/NavMesh/NavMeshTypes.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
NavMeshManager* gManager = nullptr;

constexpr int kCrowdCapacity = 4;
constexpr int kPathIterations = 100;

template<class T>
T* NewNav()
{
    void* memory = NavAlloc(sizeof(T));
    return memory ? new (memory) T() : nullptr;
}

template<class T>
void DeleteNav(T*& object)
{
    if (!object)
        return;
    object->~T();
    NavFree(object);
    object = nullptr;
}
} // namespace

NavMeshManager::NavMeshManager() = default;

NavMeshManager::~NavMeshManager()
{
    ClearNavMesh();
    DeleteNav(m_Carving);
}

void NavMeshManager::LoadNavMesh(const dtNavMesh* mesh, const dtHeightQuery* heightQuery)
{
    if (!m_Carving)
        m_Carving = NewNav<NavCarveScheduler>();
    const dtMeshTile* first = mesh && mesh->maxTiles > 0 ? TileAtIndex(mesh, 0) : nullptr;
    if (!first || !first->header)
    {
        ClearNavMesh();
        return;
    }
    if (!m_Crowd)
    {
        m_Crowd = NewNav<Crowd>();
        if (!m_Crowd || !InitCrowd(*m_Crowd, kCrowdCapacity, kPathIterations))
        {
            ClearNavMesh();
            return;
        }
    }
    if (!SetCrowdNavMesh(*m_Crowd, mesh, 10.0f * first->header->walkableRadius))
    {
        ClearNavMesh();
        return;
    }
    SetCrowdHeightQuery(*m_Crowd, heightQuery);

    // Avoidance qualities 1 to 4: the default with fewer samples.
    static const uint8_t kSampling[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    const ObstacleAvoidanceParams base = GetAvoidanceParams(*m_Crowd, 0);
    for (int i = 0; i < 4; ++i)
    {
        ObstacleAvoidanceParams params = base;
        params.adaptiveDivs = kSampling[i][0];
        params.adaptiveRings = kSampling[i][1];
        params.adaptiveDepth = kSampling[i][2];
        SetAvoidanceParams(*m_Crowd, i + 1, params);
    }
}

void NavMeshManager::ClearNavMesh()
{
    if (!m_Crowd)
        return;
    DestroyCrowd(*m_Crowd);
    DeleteNav(m_Crowd);
}

void NavMeshManager::OnNavMeshDestroyed(const dtNavMesh* mesh)
{
    if (mesh && GetInternalNavMesh() == mesh)
        ClearNavMesh();
}

void NavMeshManager::Update()
{
    if (!HasNavMesh())
        return;
    // Tiles under changed carving obstacles are rebuilt from the scene's asset; runtime links follow.
    const NavMeshSettings* settings = GetNavMeshSettingsPtr();
    NavMesh* asset = settings ? settings->GetNavMeshAsset() : nullptr;
    dtNavMesh* mesh = asset ? asset->GetInternalNavMesh() : nullptr;
    if (m_Carving && mesh && mesh == m_Crowd->mesh &&
        m_Carving->Update(mesh, asset->m_MeshData.data(), asset->m_MeshData.size()))
        ResetRuntimeLinks(mesh);
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    if (dt != 0.0f)
        UpdateCrowd(*m_Crowd, dt, NullNavContext());
}

NavMeshManager* GetNavMeshManager() { return gManager; }

void CreateNavMeshManager()
{
    if (!gManager)
        gManager = NewNav<NavMeshManager>();
}

void DestroyNavMeshManager() { DeleteNav(gManager); }

void NavigationFrameUpdate()
{
    if (gManager)
        gManager->Update();
}
