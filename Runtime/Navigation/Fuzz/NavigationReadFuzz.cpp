// Reading the navigation layers, a navigation mesh asset, the scene's settings, an agent, an obstacle or
// an off-mesh link from the stored form and using them: every layer's cost, the asset's runtime mesh
// built from its tile set and a height asked through its query, the manager stepped on the mesh the
// settings name, or a component woken on a game object of a scene walking on a small mesh and stepped
// once with it.
// Input: one byte choosing the class, then the bytes of the serialized object.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

namespace
{
const int kClasses[] = {ClassID(NavMeshLayers), ClassID(NavMesh),         ClassID(NavMeshSettings),
                        ClassID(NavMeshAgent),  ClassID(NavMeshObstacle), ClassID(OffMeshLink)};
constexpr int kKinds = 6;
constexpr int kFirstComponent = 3;

// The scene the components wake in: settings naming an asset of 2 x 2 tiles, kept for the whole run.
NavMesh* gSceneAsset = nullptr;
NavMeshSettings* gSceneSettings = nullptr;

NavMesh* MakeGridAsset()
{
    auto* asset = static_cast<NavMesh*>(Object::Produce(ClassID(NavMesh), 0, kMemBaseObject, kCreateObjectDefault));
    NavGridDesc desc;
    desc.tilesX = desc.tilesZ = 2;
    const std::vector<uint8_t> set = BuildNavTileSet(desc);
    asset->m_MeshData.assign(set.begin(), set.end());
    return asset;
}

// The scene's settings back in their slot and on the scene's mesh (a settings input replaced them).
void RestoreScene()
{
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, gSceneSettings);
    if (!GetNavMeshManager()->HasNavMesh())
        gSceneSettings->AwakeFromLoad(kAwakeFromLoadQueue);
}

// A component of the kind read onto a game object of the scene, a destination, a frame, then gone.
void UseComponent(int classID, const uint8_t* data, size_t size)
{
    RestoreScene();
    GameObject& gameObject = CreateGameObjectWithHideFlags("fuzzed", 1, 0, "Transform", nullptr);
    gameObject.GetTransform().SetPosition(Vector3f(1.5f, 0, 1.5f));
    GameObject& end = CreateGameObjectWithHideFlags("end", 1, 0, "Transform", nullptr);
    end.GetTransform().SetPosition(Vector3f(5.5f, 0, 1.5f));
    if (Component* component = AddComponent(gameObject, classID, nullptr, nullptr))
    {
        ReadObjectBytes(*component, data, size);
        if (classID == ClassID(OffMeshLink))
        {
            auto* link = static_cast<OffMeshLink*>(component);
            link->m_Start = &gameObject.GetTransform();
            link->m_End = &end.GetTransform();
        }
        component->AwakeFromLoad(kAwakeFromLoadQueue);
        if (classID == ClassID(NavMeshAgent))
            static_cast<NavMeshAgent*>(component)->SetDestination(Vector3f(6.5f, 0, 6.5f));
        GetNavMeshManager()->Update();
        gameObject.GetTransform().SetPosition(Vector3f(2.5f, 0, 3.5f));
        GetNavMeshManager()->Update();
    }
    DestroyObjectImmediate(&gameObject);
    DestroyObjectImmediate(&end);
}

void UseAsset(NavMesh& asset)
{
    dtNavMeshQuery* query = asset.GetQuery();
    if (!query)
        return;
    dtQueryFilter filter;
    ResetQueryFilter(filter);
    dtPolyRef ref = 0;
    Vector3f point;
    query->findNearestPoly(Vector3f(1.5f, 0, 1.5f), asset.GetQueryExtents(), filter, &ref, &point);
    float height;
    query->PolygonHeight(ref, point, &height);
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kNavigationModule};
    StartEngineForTests(kModules);
    gSceneAsset = MakeGridAsset();
    Object::AllocateAndAssignInstanceID(gSceneAsset);
    gSceneSettings = static_cast<NavMeshSettings*>(
        Object::Produce(ClassID(NavMeshSettings), 0, kMemBaseObject, kCreateObjectDefault));
    gSceneSettings->m_NavMesh = gSceneAsset;
    RestoreScene();
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    auto* layers = static_cast<NavMeshLayers*>(Object::Produce(ClassID(NavMeshLayers), 0, kMemBaseObject, kCreateObjectDefault));
    layers->Reset();
    layers->GetLayer(5).name = "Sand";
    std::vector<uint8_t> bytes = WriteObjectBytes(*layers);
    bytes.insert(bytes.begin(), uint8_t(0));
    seeds.Add("layers", bytes.data(), bytes.size());
    Object::DestroyObject(layers);

    NavMesh* asset = MakeGridAsset();
    HeightmapData terrain;
    terrain.position = Vector3f(0, -1, 0);
    asset->m_Heightmaps.push_back(terrain);
    bytes = WriteObjectBytes(*asset);
    bytes.insert(bytes.begin(), uint8_t(1));
    seeds.Add("asset", bytes.data(), bytes.size());

    // Settings naming the asset: reading them starts the crowd on its mesh.
    auto* settings = static_cast<NavMeshSettings*>(
        Object::Produce(ClassID(NavMeshSettings), 0, kMemBaseObject, kCreateObjectDefault));
    settings->m_NavMesh = asset;
    bytes = WriteObjectBytes(*settings);
    bytes.insert(bytes.begin(), uint8_t(2));
    seeds.Add("settings", bytes.data(), bytes.size());
    Object::DestroyObject(settings);
    Object::DestroyObject(asset);

    // The components' stored forms, with values a scene uses.
    RestoreScene();
    GameObject& holder = CreateGameObjectWithHideFlags("seed", 1, 0, "Transform", nullptr);
    auto* agent = static_cast<NavMeshAgent*>(AddComponent(holder, ClassID(NavMeshAgent), nullptr, nullptr));
    agent->m_Speed = 2.0f;
    agent->m_StoppingDistance = 0.5f;
    bytes = WriteObjectBytes(*agent);
    bytes.insert(bytes.begin(), uint8_t(3));
    seeds.Add("agent", bytes.data(), bytes.size());
    auto* obstacle = static_cast<NavMeshObstacle*>(AddComponent(holder, ClassID(NavMeshObstacle), nullptr, nullptr));
    obstacle->m_Carve = true;
    obstacle->m_MoveThreshold = 0.25f;
    bytes = WriteObjectBytes(*obstacle);
    bytes.insert(bytes.begin(), uint8_t(4));
    seeds.Add("carving obstacle", bytes.data(), bytes.size());
    auto* link = static_cast<OffMeshLink*>(AddComponent(holder, ClassID(OffMeshLink), nullptr, nullptr));
    link->m_AutoUpdatePositions = true;
    link->m_CostOverride = 3.0f;
    bytes = WriteObjectBytes(*link);
    bytes.insert(bytes.begin(), uint8_t(5));
    seeds.Add("link", bytes.data(), bytes.size());
    DestroyObjectImmediate(&holder);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] % kKinds;
    if (kind >= kFirstComponent)
    {
        UseComponent(kClasses[kind], data + 1, size - 1);
        return 0;
    }
    Object* object = Object::Produce(kClasses[kind], 0, kMemBaseObject, kCreateObjectDefault);
    ReadObjectBytes(*object, data + 1, size - 1);
    object->AwakeFromLoad(kAwakeFromLoadQueue);
    if (kind == 0)
    {
        auto* layers = static_cast<NavMeshLayers*>(object);
        float total = 0.0f;
        for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
            total += layers->GetLayerCost(i);
        (void)total;
    }
    else if (kind == 1)
        UseAsset(*static_cast<NavMesh*>(object));
    else if (NavMeshManager* manager = GetNavMeshManager())
        manager->Update();
    Object::DestroyObject(object);
    return 0;
}
