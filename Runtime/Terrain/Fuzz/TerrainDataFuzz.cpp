// Reading terrain data from its file form, waking it, and drawing it for one camera: heights, normals,
// patch errors, the base map and the patch level of detail. Input: the bytes of the serialized object.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
Camera* gCamera = nullptr;

TerrainData* NewTerrainData()
{
    auto* data = static_cast<TerrainData*>(Object::Produce(ClassID(TerrainData), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(data);
    return data;
}

void AddSeed(FuzzSeeds& seeds, const char* name, TerrainData& data)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(data);
    seeds.Add(name, bytes.data(), bytes.size());
    Object::DestroyObject(&data);
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule, &kSpritesModule,
        &kMeshesModule,     &kPlayerModule,      &kMaterialsModule, &kLightingModule, &kCameraModule,
        &kRenderersModule,  &kTerrainModule};
    StartEngineForTests(kModules);
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    GameObject& camera = CreateGameObjectWithHideFlags("camera", 1, 0, "Transform", nullptr);
    camera.GetTransform().SetPosition(Vector3f(8, 20, -10));
    camera.GetTransform().SetLocalEulerAngles(Vector3f(40, 0, 0));
    gCamera = static_cast<Camera*>(AddComponent(camera, ClassID(Camera), nullptr, nullptr));
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    AddSeed(seeds, "empty", *NewTerrainData());
    TerrainData& hills = *NewTerrainData();
    std::vector<int16_t> heights(33 * 33);
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = int16_t((i * 977) % 30000);
    hills.GetHeightmap().SetHeights(33, heights.data(), Vector3f(1, 20, 1));
    SplatPrototype layers[5];
    hills.GetSplatDatabase().SetSplatPrototypes(layers, 5);
    hills.GetSplatDatabase().SetResolutions(16, 16);
    hills.GetTreeDatabase().GetTreePrototypes().resize(2);
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.5f);
    tree.index = 1;
    hills.GetTreeDatabase().GetInstances().push_back(tree);
    AddSeed(seeds, "hills", hills);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    TerrainData* terrain = NewTerrainData();
    ReadObjectBytes(*terrain, data, size);
    terrain->CheckConsistency();
    terrain->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    Heightmap& heightmap = terrain->GetHeightmap();
    heightmap.GetInterpolatedHeight(0.3f, 0.7f);
    heightmap.GetInterpolatedNormal(1.5f, -0.5f);
    DynamicArray<int> recomputed;
    heightmap.RecomputeInvalidPatches(recomputed);

    GameObject& gameObject = CreateGameObjectWithHideFlags("terrain", 1, 0, "Transform", nullptr);
    TerrainInstance instance(&gameObject);
    instance.SetTerrainData(terrain);
    instance.RegisterUser();
    GetTerrainManager()->AddTerrainAndSetActive(&instance);
    GetRenderManager().SetCurrentCamera(gCamera);
    GetTerrainManager()->CullAllTerrains(~0u);
    instance.SampleHeight(Vector3f(3, 0, 4));
    gCamera->GetIntermediateRenderers().Clear(0);
    GetTerrainManager()->RemoveTerrain(&instance);
    instance.UnregisterUser();
    instance.Flush();
    Object::DestroyObject(terrain);
    DestroyObjectImmediate(&gameObject);
    return 0;
}
