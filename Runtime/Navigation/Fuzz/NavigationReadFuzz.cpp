// Reading the navigation layers, a navigation mesh asset or the scene's settings from the stored form and
// using them: every layer's cost, the asset's runtime mesh built from its tile set and a height asked
// through its query, or the manager stepped on the mesh the settings name.
// Input: one byte choosing the class, then the bytes of the serialized object.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

namespace
{
const int kClasses[] = {ClassID(NavMeshLayers), ClassID(NavMesh), ClassID(NavMeshSettings)};
constexpr int kKinds = 3;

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

    auto* asset = static_cast<NavMesh*>(Object::Produce(ClassID(NavMesh), 0, kMemBaseObject, kCreateObjectDefault));
    NavGridDesc desc;
    desc.tilesX = desc.tilesZ = 2;
    const std::vector<uint8_t> set = BuildNavTileSet(desc);
    asset->m_MeshData.assign(set.begin(), set.end());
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
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] % kKinds;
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
