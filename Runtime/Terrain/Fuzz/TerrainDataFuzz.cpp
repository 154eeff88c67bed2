// Reading terrain data from its file form, waking it, and drawing it for one camera: heights, normals,
// patch errors, the base map, the patch level of detail, the detail patches built from the stored
// layers and counts, and the trees through their partition (one added and some removed on the way).
// Input: the bytes of the serialized object.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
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
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// Created once at start-up and shared by every input, so whatever a run queues on it has to be
// cleared before that run ends.
Camera* gCamera = nullptr;
// What the seeds' prototypes refer to: a detail texture and a tree prefab with a mesh and a material.
Texture2D* gGrass = nullptr;
GameObject* gTreePrefab = nullptr;

// Gives the object an instance ID by hand, because Produce is called here with ID 0. The caller
// owns the result: AddSeed destroys it for the seeds, ZanthFuzzOneInput at its end.
TerrainData* NewTerrainData()
{
    auto* data = static_cast<TerrainData*>(Object::Produce(ClassID(TerrainData), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(data);
    return data;
}

// Consumes the terrain data: it is written out and then destroyed, so the caller's reference is
// dead once this returns.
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
    // A positive X angle pitches the view down. From y = 20 at 40 degrees the centre ray reaches y
    // = 0 about 23.8 units ahead, near (8, 0, 13.8), which is within the 32 x 32 ground of the
    // hills seed.
    camera.GetTransform().SetLocalEulerAngles(Vector3f(40, 0, 0));
    gCamera = static_cast<Camera*>(AddComponent(camera, ClassID(Camera), nullptr, nullptr));

    gGrass = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
    gGrass->InitTexture(8, 8, RGBA32, 0, 1);
    auto* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f positions[] = {{-1, 0, 0}, {1, 0, 0}, {0, 3, 0}};
    mesh->SetVertices(positions, 3);
    const uint16_t triangle[] = {0, 1, 2};
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(triangle, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    // Runs after SetVertices because the bounds are derived from the vertex positions.
    mesh->RecalculateBounds();
    auto* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
    Material* material = Material::CreateMaterial(*shader, 0);
    gTreePrefab = &CreateGameObjectWithHideFlags("tree", 1, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    static_cast<MeshFilter*>(gTreePrefab->FindComponentDerivedFrom(ClassID(MeshFilter)))->SetSharedMesh(mesh);
    // Looked up by the base class, which the MeshRenderer added above satisfies. The slot count is
    // set before slot 0 is filled.
    auto* renderer = static_cast<Renderer*>(gTreePrefab->FindComponentDerivedFrom(ClassID(Renderer)));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);
}

// Needs ZanthFuzzInitialize to have run, since the meadow seed refers to gGrass and gTreePrefab.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    AddSeed(seeds, "empty", *NewTerrainData());
    TerrainData& hills = *NewTerrainData();
    // 33 = 16 * 2^1 + 1, the size of a one-level heightmap: four fine patches and one root.
    std::vector<int16_t> heights(33 * 33);
    // The remainder keeps each sample within 0..29999, below the 32766 limit, so SetHeights
    // changes none of them. The values climb by 977 and wrap, for example 29310 at i = 30 and 287
    // at i = 31, which gives steep steps as well as slopes.
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = int16_t((i * 977) % 30000);
    hills.GetHeightmap().SetHeights(33, heights.data(), Vector3f(1, 20, 1));
    SplatPrototype layers[5];
    hills.GetSplatDatabase().SetSplatPrototypes(layers, 5);
    hills.GetSplatDatabase().SetResolutions(16, 16);
    // Two prototypes make index 1, used by the tree below, the last one in range.
    hills.GetTreeDatabase().GetTreePrototypes().resize(2);
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.5f);
    tree.index = 1;
    hills.GetTreeDatabase().GetInstances().push_back(tree);
    AddSeed(seeds, "hills", hills);

    // Grass in all three render modes over a 2 x 2 grid, and 700 trees on a line (two leaves).
    TerrainData& meadow = *NewTerrainData();
    // The same samples at a spacing of 2, so this terrain is 64 x 64 units instead of 32 x 32.
    meadow.GetHeightmap().SetHeights(33, heights.data(), Vector3f(2, 20, 2));
    DynamicArray<DetailPrototype> prototypes;
    for (int mode = 0; mode < 3; ++mode)
    {
        DetailPrototype& prototype = prototypes.emplace_back();
        prototype.prototypeTexture = gGrass;
        prototype.renderMode = mode;
    }
    // The middle prototype takes the mesh route through the prefab, though its texture stays set
    // too.
    prototypes[1].prototype = gTreePrefab;
    prototypes[1].usePrototypeMesh = 1;
    DynamicArray<DetailPatch> patches;
    for (int i = 0; i < 4; ++i)
    {
        DetailPatch& patch = patches.emplace_back();
        for (uint8_t layer = 0; layer < 3; ++layer)
            patch.layerIndices.push_back(layer);
        // One count for each cell of the 8 x 8 patch, for three layers in turn: 192 entries,
        // matching the three layer indices above. The counts run from 0 to 8, so some cells are
        // empty; patch 1 at k = 1 gets 48 % 9 = 3.
        for (int k = 0; k < 3 * 64; ++k)
            patch.numberOfObjects.push_back(uint8_t((k * 37 + i * 11) % 9));
    }
    meadow.GetDetailDatabase().SetDetails(2, 8, prototypes, patches);
    TreePrototype treePrototype;
    treePrototype.prefab = gTreePrefab;
    meadow.GetTreeDatabase().GetTreePrototypes().push_back(treePrototype);
    // x runs from 0 to 699/700, about 0.9986, so no tree reaches 1.
    for (int i = 0; i < 700; ++i)
    {
        TreeInstance planted;
        planted.position = Vector3f(float(i) / 700, 0, 0.4f);
        meadow.GetTreeDatabase().GetInstances().push_back(planted);
    }
    AddSeed(seeds, "meadow", meadow);
}

// One run reads and wakes the data, queries the heightmap directly, culls through a terrain
// instance, edits trees and details, culls again and tears it all down. The objects made here are
// gone at the end; only those from ZanthFuzzInitialize carry over to the next input.
int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    TerrainData* terrain = NewTerrainData();
    ReadObjectBytes(*terrain, data, size);
    // Sits between reading and waking, so that AwakeFromLoad works on fields that have already
    // been through the check.
    terrain->CheckConsistency();
    terrain->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    Heightmap& heightmap = terrain->GetHeightmap();
    heightmap.GetInterpolatedHeight(0.3f, 0.7f);
    // Both coordinates lie outside 0..1 on purpose. On a 33-sample grid they become 48 and -16,
    // which are clamped to 33 and -1.
    heightmap.GetInterpolatedNormal(1.5f, -0.5f);
    DynamicArray<int> recomputed;
    // Does work only for patches whose stored error is +infinity, so the input itself decides
    // which ones are recomputed.
    heightmap.RecomputeInvalidPatches(recomputed);

    GameObject& gameObject = CreateGameObjectWithHideFlags("terrain", 1, 0, "Transform", nullptr);
    TerrainInstance instance(&gameObject);
    instance.SetTerrainData(terrain);
    instance.RegisterUser();
    GetTerrainManager()->AddTerrainAndSetActive(&instance);
    // CullAllTerrains takes only a mask, so the camera is made current beforehand.
    GetRenderManager().SetCurrentCamera(gCamera);
    GetTerrainManager()->CullAllTerrains(~0u);
    DynamicArray<SceneNode> nodes;
    DynamicArray<AABB> bounds;
    TreeRendererCollection trees{nodes, bounds};
    GetTerrainManager()->CollectTreeRenderers(trees);
    TreeInstance planted;
    planted.position = Vector3f(0.5f, 0, 0.5f);
    instance.AddTreeInstance(planted);
    // The centre lies on the line z = 0.4 along which the meadow seed plants its trees.
    instance.RemoveTrees(Vector2f(0.25f, 0.4f), 0.1f, -1);
    instance.OnTerrainChanged(kTerrainRemoveDirtyDetailsImmediately);
    instance.SetDetailObjectDensity(0.5f);
    // Empties what the first cull queued, so that the second one, after the tree and density
    // edits, starts from an empty list.
    gCamera->GetIntermediateRenderers().Clear(0);
    GetTerrainManager()->CullAllTerrains(~0u);
    instance.SampleHeight(Vector3f(3, 0, 4));
    gCamera->GetIntermediateRenderers().Clear(0);
    // The instance is a local, so it has to leave the manager before this function returns. The
    // terrain data is destroyed only after the instance has been unregistered and flushed.
    GetTerrainManager()->RemoveTerrain(&instance);
    instance.UnregisterUser();
    instance.Flush();
    Object::DestroyObject(terrain);
    DestroyObjectImmediate(&gameObject);
    return 0;
}
