/*
 * Holds the single manager instance and drives navigation for the scene. LoadNavMesh binds the
 * crowd to a mesh and tells the registered agents, obstacles and links; ClearNavMesh takes them
 * out again before the crowd is destroyed, but leaves them registered for the next load. Update
 * saves which links agents are crossing, lets carving rebuild tiles, refreshes the links, restores
 * the crossings and then steps the crowd. That order matters because link references are looked up
 * again after a rebuild.
 */
#include "Runtime/Navigation/NavMeshManager.h"

#include <new>

#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/NavMesh/NavMeshTypes.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
NavMeshManager* gManager = nullptr;

constexpr int kCrowdCapacity = 4;
constexpr int kPathIterations = 100;

// Gives null when the allocation fails, so callers test the result before using it.
template<class T>
T* NewNav()
{
    void* memory = NavAlloc(sizeof(T));
    return memory ? new (memory) T() : nullptr;
}

// The counterpart of NewNav: the destructor is called by hand because NavFree only takes back
// memory. A null pointer is ignored, so a second call does nothing.
template<class T>
void DeleteNav(T*& object)
{
    if (!object)
        return;
    object->~T();
    NavFree(object);
    // Nulled only after the destructor has run. While the manager is being destroyed,
    // GetNavMeshManager still returns it, and obstacles leaving the crowd in ClearNavMesh depend
    // on that.
    object = nullptr;
}

// An index of -1 means the component is in no list; with any other index the call is ignored, so
// nothing is listed twice.
template<class T>
void AddToList(std::vector<T*>& list, T& component)
{
    if (component.ManagerIndex() != -1)
        return;
    component.ManagerIndex() = int(list.size());
    list.push_back(&component);
}

// Removes in constant time without keeping the order: taking B out of [A, B, C, D] gives [A, D,
// C], with D's index now 1 and B's -1. A component that is not at its own index is left alone.
template<class T>
void RemoveFromList(std::vector<T*>& list, T& component)
{
    const int index = component.ManagerIndex();
    if (index < 0 || index >= int(list.size()) || list[size_t(index)] != &component)
        return;
    T* last = list.back();
    list[size_t(index)] = last;
    last->ManagerIndex() = index;
    list.pop_back();
    // Has to come last: when the component is itself the last entry, the line above has just
    // written its old index back.
    component.ManagerIndex() = -1;
}

// An agent crossing a link when the tiles change: which connection, found again after the rebuild.
struct Traversal
{
    NavMeshAgent* agent;
    int tile;
    int bakedIndex; // -1 for a runtime connection
    uint32_t userId;
};
} // namespace

NavMeshManager::NavMeshManager() = default;

NavMeshManager::~NavMeshManager()
{
    ClearNavMesh();
    // ClearNavMesh leaves the scheduler alone, so it is freed here.
    DeleteNav(m_Carving);
}

void NavMeshManager::LoadNavMesh(const dtNavMesh* mesh, const dtHeightQuery* heightQuery)
{
    // Made before the mesh is checked, so even a load without a mesh leaves a scheduler for
    // obstacles to join. It is kept across later loads and clears.
    if (!m_Carving)
        m_Carving = NewNav<NavCarveScheduler>();
    const dtMeshTile* first = mesh && mesh->maxTiles > 0 ? TileAtIndex(mesh, 0) : nullptr;
    if (!first || !first->header)
    {
        ClearNavMesh();
        return;
    }
    // A crowd from an earlier load is reused; a new one is made only on the first load or after a
    // clear.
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
    // Entry 0 is only read, so a repeated load starts from the same base. Fields other than the
    // three sampling values are copied unchanged; i = 0 writes entry 1 with 5, 2, 1.
    const ObstacleAvoidanceParams base = GetAvoidanceParams(*m_Crowd, 0);
    for (int i = 0; i < 4; ++i)
    {
        ObstacleAvoidanceParams params = base;
        params.adaptiveDivs = kSampling[i][0];
        params.adaptiveRings = kSampling[i][1];
        params.adaptiveDepth = kSampling[i][2];
        SetAvoidanceParams(*m_Crowd, i + 1, params);
    }

    // Snapshots: a component may leave the list while it joins the new mesh.
    for (NavMeshAgent* agent : std::vector<NavMeshAgent*>(m_Agents))
        agent->OnNavMeshChanged();
    for (NavMeshObstacle* obstacle : std::vector<NavMeshObstacle*>(m_Obstacles))
        obstacle->OnNavMeshChanged();
    for (OffMeshLink* link : m_Links)
        link->ResetConnection();
}

void NavMeshManager::ClearNavMesh()
{
    if (!m_Crowd)
        return;
    // The components must leave while m_Crowd still exists, since an obstacle reaches the crowd
    // through this manager to give up its handle.
    for (NavMeshAgent* agent : m_Agents)
        agent->RemoveFromCrowd();
    for (NavMeshObstacle* obstacle : m_Obstacles)
        obstacle->RemoveFromCrowd();
    for (OffMeshLink* link : m_Links)
        link->ClearConnection();
    DestroyCrowd(*m_Crowd);
    DeleteNav(m_Crowd);
}

void NavMeshManager::OnNavMeshDestroyed(const dtNavMesh* mesh)
{
    // The null test matters because GetInternalNavMesh also gives null when there is no crowd.
    if (mesh && GetInternalNavMesh() == mesh)
        ClearNavMesh();
}

void NavMeshManager::Update()
{
    if (!HasNavMesh())
        return;
    const NavMeshSettings* settings = GetNavMeshSettingsPtr();
    NavMesh* asset = settings ? settings->GetNavMeshAsset() : nullptr;
    dtNavMesh* mesh = asset ? asset->GetInternalNavMesh() : nullptr;
    const dtNavMesh* crowdMesh = m_Crowd->mesh;

    // Which connection each agent is crossing, by tile and index or by its link's instance id.
    std::vector<Traversal> traversals;
    for (NavMeshAgent* agent : m_Agents)
    {
        const dtPolyRef ref = agent->GetCurrentOffMeshLink();
        if (ref == 0)
            continue;
        // A baked connection is remembered by tile and index. For a runtime one the index is -1
        // and the user id, which is the link component's instance id, is kept instead; if that
        // can't be read, the crossing is not restored.
        const int bakedIndex = BakedOffMeshIndexOf(crowdMesh, ref);
        uint32_t userId = 0;
        if (bakedIndex == -1 && NavFailed(OffMeshUserIdOf(crowdMesh, ref, userId)))
            continue;
        traversals.push_back({agent, int(DecodePolyRefTile(crowdMesh, ref)), bakedIndex, userId});
    }

    // Tiles under changed carving obstacles are rebuilt from the scene's asset; links and paths follow.
    if (m_Carving && mesh && mesh == crowdMesh &&
        m_Carving->Update(mesh, asset->m_MeshData.data(), asset->m_MeshData.size()))
    {
        ResetRuntimeLinks(mesh);
        for (OffMeshLink* link : m_Links)
            link->ResetConnection();
        for (NavMeshAgent* agent : std::vector<NavMeshAgent*>(m_Agents))
            agent->OnNavMeshChanged();
    }
    // Runs every frame, also when nothing was carved, and before the crossings are restored,
    // because a runtime link may only get its new connection here.
    for (OffMeshLink* link : std::vector<OffMeshLink*>(m_Links))
        link->UpdatePositions();

    for (const Traversal& traversal : traversals)
    {
        dtPolyRef ref = 0;
        if (traversal.bakedIndex == -1)
        {
            OffMeshLink* link = ObjectCast<OffMeshLink>(Object::IDToPointerNoLock(InstanceID(traversal.userId)));
            // A link that is gone or has no connection gives 0, and the agent's current link is
            // then not set.
            ref = link ? link->GetConnection() : 0;
        }
        else
            ref = BakedOffMeshRef(crowdMesh, traversal.tile, traversal.bakedIndex);
        if (ref != 0)
            traversal.agent->SetCurrentOffMeshLink(ref);
    }

    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    // With time stopped, carving and links have still been brought up to date, but the crowd and
    // the transforms stay as they are.
    if (dt == 0.0f)
        return;
    UpdateCrowd(*m_Crowd, dt, NullNavContext());
    for (NavMeshAgent* agent : m_Agents)
        agent->UpdateState();
    // A second loop, so the states of all agents are updated before the first transform is
    // written.
    for (NavMeshAgent* agent : m_Agents)
        agent->UpdateTransform(dt);
}

void NavMeshManager::RegisterAgent(NavMeshAgent& agent) { AddToList(m_Agents, agent); }
void NavMeshManager::UnregisterAgent(NavMeshAgent& agent) { RemoveFromList(m_Agents, agent); }
void NavMeshManager::RegisterObstacle(NavMeshObstacle& obstacle) { AddToList(m_Obstacles, obstacle); }
void NavMeshManager::UnregisterObstacle(NavMeshObstacle& obstacle) { RemoveFromList(m_Obstacles, obstacle); }
void NavMeshManager::RegisterOffMeshLink(OffMeshLink& link) { AddToList(m_Links, link); }
void NavMeshManager::UnregisterOffMeshLink(OffMeshLink& link) { RemoveFromList(m_Links, link); }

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
