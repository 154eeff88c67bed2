#include "Tools/DataBuilder/TourLevels.h"

#include "Platform/VideoKit/VideoKit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>

#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogAssert.h"
#include "Game/Tour/TourBehaviours.h"
#include "Platform/ProceduralKit/ProceduralPackage.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Figures/AnimatorFigures.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/TerrainApi.h"
#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/NavigationData.h"
#include "Tools/DataBuilder/ScriptBehaviourWriter.h"
#include "Tools/DataBuilder/TerrainPrefabs.h"

namespace
{
constexpr float kDegrees = 3.14159265f / 180.0f;

Quaternionf Turn(const Vector3f& degrees) { return EulerToQuaternion(degrees * kDegrees); }

// A small integer hash: the tour's "noise" is the same on every machine.
float Hash01(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// What the levels share, every piece in shared0 and in its preload list.
class TourBuild
{
public:
    TourBuild(MadeObjects& scene, DataFile& shared, PreloadData& preload) : scene(scene), shared(shared), preload(preload) {}

    template<class T>
    T* Asset(T* object)
    {
        return Listed(scene.Keep(object));
    }
    // An asset already kept by the made objects.
    template<class T>
    T* Listed(T* object)
    {
        shared.Add(*object);
        return Preloaded(object);
    }
    // An asset already in shared0, listed for preloading.
    template<class T>
    T* Preloaded(T* object)
    {
        preload.m_Assets.push_back(PPtr<Object>(object));
        assets.push_back(object);
        return object;
    }
    ScriptAsset* Script(ScriptingClassPtr klass)
    {
        const int32_t localID = shared.NextID();
        ScriptAsset* script = AddScriptAsset(shared.Writer(), localID, klass);
        if (script == nullptr)
            return nullptr;
        scene.Keep(script);
        shared.Record(localID, *script);
        preload.m_Assets.push_back(PPtr<Object>(script));
        assets.push_back(script);
        return script;
    }
    // A material of the lit shader in the colour (straight into the saved properties: the shader is
    // parsed by the player only).
    Material* Lit(const char* name, const ColorRGBAf& colour)
    {
        Material* material = Asset(Make<Material>());
        material->SetName(name);
        material->SetShader(litShader);
        FastPropertyName property;
        property.Init("_Color");
        material->GetSavedProperties().m_Colors[property] = colour;
        return material;
    }

    MadeObjects& scene;
    DataFile& shared;
    PreloadData& preload;
    std::vector<Object*> assets;
    Shader* litShader = nullptr;
    Shader* vertexColorShader = nullptr;
    Shader* texturedShader = nullptr;
    Mesh* cube = nullptr;
    Mesh* texturedCube = nullptr;
    ScriptAsset* director = nullptr;
    ScriptAsset* flight = nullptr;
    ScriptAsset* rayProbe = nullptr;
    ScriptAsset* seeker = nullptr;
    ScriptAsset* greeter = nullptr;
    ScriptAsset* terrain = nullptr;
    ScriptAsset* colorFilter = nullptr;
    Shader* tintShader = nullptr;
    Shader* projectorShader = nullptr;
    Shader* treeLeaves = nullptr;
    ScriptAsset* cameraScreen = nullptr;
    ScriptAsset* networkCube = nullptr;
    ScriptAsset* handover = nullptr;
};

// ----- meshes ---------------------------------------------------------------------------------------

// A box of 24 vertices (a normal per face) around the centre, each vertex on the bone when a skin is given.
void AppendBox(std::vector<Vector3f>& positions, std::vector<Vector3f>& normals, std::vector<uint16_t>& indices,
               const Vector3f& centre, const Vector3f& size, std::vector<BoneInfluence>* skin = nullptr, int bone = 0)
{
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3f& n : axes)
    {
        const Vector3f u = n.y != 0 ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
        const Vector3f v = Cross(n, u);
        const uint16_t base = uint16_t(positions.size());
        for (int c = 0; c < 4; ++c)
        {
            const float su = (c == 0 || c == 3) ? -0.5f : 0.5f;
            const float sv = c < 2 ? -0.5f : 0.5f;
            const Vector3f corner = n * 0.5f + u * su + v * sv;
            positions.push_back(centre + Scale(corner, size));
            normals.push_back(n);
            if (skin != nullptr)
            {
                BoneInfluence influence{};
                influence.boneIndex[0] = bone;
                influence.weight[0] = 1.0f;
                skin->push_back(influence);
            }
        }
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
    }
}

Mesh* MakeCube(TourBuild& build)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    AppendBox(positions, normals, indices, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Mesh* mesh = build.Asset(Make<Mesh>());
    mesh->SetName("TourCube");
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();
    return mesh;
}

// The cube with a texture coordinate per face corner, for textured materials.
Mesh* MakeTexturedCube(TourBuild& build)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    AppendBox(positions, normals, indices, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    std::vector<Vector2f> uvs;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const int c = int(i % 4);
        uvs.push_back(Vector2f((c == 0 || c == 3) ? 0.0f : 1.0f, c < 2 ? 0.0f : 1.0f));
    }
    Mesh* mesh = build.Asset(Make<Mesh>());
    mesh->SetName("TourTexturedCube");
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetUv(0, uvs.data(), uint32_t(uvs.size()));
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();
    return mesh;
}

// ----- what every level has -------------------------------------------------------------------------

GameObject& AddObject(TourBuild& build, DataFile& level, const char* name, const Vector3f& position,
                      const Vector3f& degrees = Vector3f(0, 0, 0), const Vector3f& scale = Vector3f(1, 1, 1))
{
    GameObject& object = build.scene.AddGameObject(level, name, position);
    object.GetTransform().SetLocalRotation(Turn(degrees));
    object.GetTransform().SetLocalScale(scale);
    return object;
}

// The cube mesh drawn on the object with the material.
void AddCubeRenderer(TourBuild& build, DataFile& level, GameObject& object, Material* material)
{
    build.scene.AddComponent<MeshFilter>(level, object).SetSharedMesh(build.cube);
    MeshRenderer& renderer = build.scene.AddComponent<MeshRenderer>(level, object);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
}

// The textured cube drawn on the object with the material.
void AddTexturedRenderer(TourBuild& build, DataFile& level, GameObject& object, Material* material)
{
    build.scene.AddComponent<MeshFilter>(level, object).SetSharedMesh(build.texturedCube);
    MeshRenderer& renderer = build.scene.AddComponent<MeshRenderer>(level, object);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
}

// A lit box drawn with the material.
GameObject& AddBox(TourBuild& build, DataFile& level, const char* name, const Vector3f& position, const Vector3f& size,
                   Material* material, const Vector3f& degrees = Vector3f(0, 0, 0))
{
    GameObject& object = AddObject(build, level, name, position, degrees, size);
    AddCubeRenderer(build, level, object, material);
    return object;
}

// A lit box under the parent at the local position.
GameObject& AddChildBox(TourBuild& build, DataFile& level, const char* name, Transform& parent, const Vector3f& position,
                        const Vector3f& size, Material* material, const Vector3f& degrees = Vector3f(0, 0, 0))
{
    GameObject& object = build.scene.AddChild(level, name, parent, position);
    object.GetTransform().SetLocalRotation(Turn(degrees));
    object.GetTransform().SetLocalScale(size);
    AddCubeRenderer(build, level, object, material);
    return object;
}

ScriptBehaviour* AddBehaviour(DataFile& level, GameObject& object, ScriptAsset& script,
                              const std::function<void(ScriptingObjectPtr)>& fields = {})
{
    const int32_t localID = level.NextID();
    ScriptBehaviour* behaviour = AddScriptBehaviour(level.Writer(), localID, object, script, fields);
    if (behaviour != nullptr)
        level.Record(localID, *behaviour);
    return behaviour;
}

// The level's perspective camera clearing to the sky colour; its pose is the flight's start, if it flies.
GameObject& AddCamera(TourBuild& build, DataFile& level, const Vector3f& position, const Vector3f& degrees,
                      const ColorRGBAf& sky)
{
    GameObject& object = AddObject(build, level, "Main Camera", position, degrees);
    Camera& camera = build.scene.AddComponent<Camera>(level, object);
    camera.SetOrthographic(false);
    camera.SetFov(50.0f);
    camera.SetNear(0.3f);
    camera.SetFar(300.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(sky);
    return object;
}

// Flies the object between two poses over the seconds (eased at both ends unless steady).
bool AddFlight(TourBuild& build, DataFile& level, GameObject& object, const Vector3f& from, const Vector3f& fromDegrees,
               const Vector3f& to, const Vector3f& toDegrees, float seconds, bool steady = false)
{
    return AddBehaviour(level, object, *build.flight, [&](ScriptingObjectPtr instance) {
        auto* flight = static_cast<Tour::Flight*>(instance);
        flight->from = ZanthEngine::Vector3(from.x, from.y, from.z);
        flight->to = ZanthEngine::Vector3(to.x, to.y, to.z);
        flight->fromAngles = ZanthEngine::Vector3(fromDegrees.x, fromDegrees.y, fromDegrees.z);
        flight->toAngles = ZanthEngine::Vector3(toDegrees.x, toDegrees.y, toDegrees.z);
        flight->seconds = seconds;
        flight->steady = steady;
    }) != nullptr;
}

// A material of a tour shader with one colour.
Material* Tinted(TourBuild& build, const char* name, Shader* shader, const ColorRGBAf& colour)
{
    Material* material = build.Asset(Make<Material>());
    material->SetName(name);
    material->SetShader(shader);
    FastPropertyName property;
    property.Init("_Color");
    material->GetSavedProperties().m_Colors[property] = colour;
    return material;
}

// The sun and the level's render settings (their ambient light; fog and the like for the caller to set);
// the sun casts hard shadows if asked.
RenderSettings* AddSunAndSettings(TourBuild& build, DataFile& level, const Vector3f& sunDegrees, const ColorRGBAf& sun,
                                  const ColorRGBAf& ambient, bool shadows = false)
{
    GameObject& light = AddObject(build, level, "Sun", Vector3f(0, 10, 0), sunDegrees);
    Light& component = build.scene.AddComponent<Light>(level, light);
    component.m_Type = kDirectionalLight;
    component.m_Color = sun;
    component.m_Intensity = 1.0f;
    if (shadows)
    {
        component.m_Shadows.m_Type = 1;
        component.m_Shadows.m_Strength = 0.6f;
    }
    RenderSettings* settings = build.scene.Keep(Make<RenderSettings>());
    settings->m_AmbientLight = ambient;
    level.Add(*settings);
    return settings;
}

// Those and the director that moves on after the level's seconds. Null when the director could not be made.
RenderSettings* AddLevelBasics(TourBuild& build, DataFile& level, const Vector3f& sunDegrees, const ColorRGBAf& sun,
                               const ColorRGBAf& ambient, bool shadows = false)
{
    RenderSettings* settings = AddSunAndSettings(build, level, sunDegrees, sun, ambient, shadows);
    GameObject& director = AddObject(build, level, "Director", Vector3f(0, 0, 0));
    const bool directed = AddBehaviour(level, director, *build.director, [](ScriptingObjectPtr instance) {
        static_cast<Tour::TourDirector*>(instance)->seconds = kTourLevelSeconds;
    }) != nullptr;
    return directed ? settings : nullptr;
}

// ----- level 1: the terrain -------------------------------------------------------------------------

constexpr int kTerrainSamples = 129;
constexpr float kTerrainSpacing = 1.25f, kTerrainHeight = 12.0f;
constexpr float kTerrainExtent = float(kTerrainSamples - 1) * kTerrainSpacing;
constexpr int kTreeCount = 2000;

// Rolling hills, 0 to 1.
float Hills(float x, float z)
{
    const float h = 0.3f + 0.18f * std::sin(x * 0.13f) * std::cos(z * 0.11f) + 0.12f * std::sin((x + 2.0f * z) * 0.06f) +
                    0.04f * std::sin(x * 0.5f + z * 0.3f);
    return h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
}

Texture2D* MakeTexture(TourBuild& build, const char* name, int size, const std::function<ColorRGBA32(int x, int y)>& pixel)
{
    Texture2D* texture = build.Listed(MakeImage(build.scene, name, size, size, pixel));
    texture->SetFilterMode(kTexFilterBilinear);
    return texture;
}

// A layer picture: the colour speckled by the seed's noise.
Texture2D* MakeLayer(TourBuild& build, const char* name, const ColorRGBA32& colour, int seed)
{
    return MakeTexture(build, name, 16, [&](int x, int y) {
        const float shade = 0.8f + 0.35f * Hash01(x, y, seed);
        auto channel = [shade](uint8_t c) { return uint8_t(std::fmin(255.0f, float(c) * shade)); };
        return ColorRGBA32(channel(colour.r), channel(colour.g), channel(colour.b), 255);
    });
}

TerrainData* MakeHills(TourBuild& build)
{
    TerrainData* data = build.Asset(Make<TerrainData>());
    data->SetName("Hills");
    std::vector<int16_t> samples(size_t(kTerrainSamples) * kTerrainSamples);
    // Stored by x, then z.
    for (int x = 0; x < kTerrainSamples; ++x)
        for (int z = 0; z < kTerrainSamples; ++z)
            samples[size_t(x) * kTerrainSamples + size_t(z)] =
                int16_t(32766.0f * Hills(float(x) * kTerrainSpacing, float(z) * kTerrainSpacing));
    data->GetHeightmap().SetHeights(kTerrainSamples, samples.data(), Vector3f(kTerrainSpacing, kTerrainHeight, kTerrainSpacing));

    // Sand in the hollows, grass on the slopes, rock on the tops.
    SplatPrototype layers[3];
    layers[0].texture = MakeLayer(build, "Sand", ColorRGBA32(200, 180, 120, 255), 1);
    layers[1].texture = MakeLayer(build, "Grass", ColorRGBA32(70, 140, 50, 255), 2);
    layers[2].texture = MakeLayer(build, "Rock", ColorRGBA32(120, 115, 110, 255), 3);
    for (SplatPrototype& layer : layers)
        layer.tileSize = Vector2f(4, 4);
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.SetSplatPrototypes(layers, 3);
    constexpr int kAlpha = 64;
    const PPtr<Texture2D> alpha[] = {MakeTexture(build, "HillsSplat", kAlpha, [](int x, int y) {
        // The alpha map's x runs along the terrain's x, its y along z.
        const float h = Hills(float(x) * kTerrainExtent / (kAlpha - 1), float(y) * kTerrainExtent / (kAlpha - 1));
        auto ramp = [](float v, float a, float b) { return std::fmin(1.0f, std::fmax(0.0f, (v - a) / (b - a))); };
        const float rock = ramp(h, 0.42f, 0.5f), sand = 1.0f - ramp(h, 0.16f, 0.24f);
        const float grass = std::fmax(0.0f, 1.0f - rock - sand);
        return ColorRGBA32(uint8_t(sand * 255.0f + 0.5f), uint8_t(grass * 255.0f + 0.5f), uint8_t(rock * 255.0f + 0.5f), 0);
    })};
    splats.SetAlphaTextures(alpha, 1);
    splats.SetResolutions(kAlpha, 128);
    return data;
}

// The cairns' places on the hills.
Vector3f CairnPosition(int i)
{
    const float x = 12.0f + 8.0f * float(i), z = 14.0f + 6.0f * float(i % 3);
    return Vector3f(x, kTerrainHeight * Hills(x, z), z);
}
constexpr int kCairnCount = 6;

// The grassy slopes between the sand and the rock, where trees and grass grow.
bool OnGrass(float x, float z)
{
    const float h = Hills(x, z);
    return h > 0.26f && h < 0.41f;
}

// Where trees stand: a grid of 2 m cells over the terrain, each with the trees in it, so that a new tree
// keeps its distance from its neighbours.
class TreeSpots
{
public:
    TreeSpots() : m_Cells(size_t(kCells) * kCells) {}

    // On grass, inside the edge, clear of every cairn and 1.6 m from every other tree.
    bool Free(float x, float z) const
    {
        if (x < 1.0f || z < 1.0f || x > kTerrainExtent - 1.0f || z > kTerrainExtent - 1.0f || !OnGrass(x, z))
            return false;
        for (int i = 0; i < kCairnCount; ++i)
        {
            const Vector3f cairn = CairnPosition(i);
            if ((cairn.x - x) * (cairn.x - x) + (cairn.z - z) * (cairn.z - z) <= 4.0f)
                return false;
        }
        const int cx = Cell(x), cz = Cell(z);
        for (int i = std::max(cx - 1, 0); i <= std::min(cx + 1, kCells - 1); ++i)
            for (int j = std::max(cz - 1, 0); j <= std::min(cz + 1, kCells - 1); ++j)
                for (const Vector2f& tree : m_Cells[size_t(j) * kCells + size_t(i)])
                    if ((tree.x - x) * (tree.x - x) + (tree.y - z) * (tree.y - z) < 1.6f * 1.6f)
                        return false;
        return true;
    }
    void Take(float x, float z) { m_Cells[size_t(Cell(z)) * kCells + size_t(Cell(x))].push_back(Vector2f(x, z)); }

private:
    static constexpr int kCells = int(kTerrainExtent / 2.0f) + 1;
    static int Cell(float v) { return std::min(std::max(int(v / 2.0f), 0), kCells - 1); }
    std::vector<std::vector<Vector2f>> m_Cells;
};

// 2,000 trees over the grassy slopes, none on a cairn: clumps of up to nine round hashed centres on the
// grass, then single trees scattered at hashed spots; the prefab's material and pictures join shared0.
bool PlantTrees(TourBuild& build, TerrainData& data)
{
    GameObject& tree = MakeTreePrefab(build.scene, build.shared, *build.treeLeaves);
    build.Preloaded(&tree);
    for (int i = 0; i < tree.GetComponentCount(); ++i)
        build.Preloaded(tree.GetComponentPtrAtIndex(i));
    auto* renderer = static_cast<MeshRenderer*>(tree.FindComponentDerivedFrom(ClassID(MeshRenderer)));
    auto* filter = static_cast<MeshFilter*>(tree.FindComponentDerivedFrom(ClassID(MeshFilter)));
    Material* leaves = renderer->GetMaterial(0);
    build.Preloaded(static_cast<Mesh*>(filter->GetSharedMesh()));
    build.Preloaded(leaves->GetTexture(FastPropertyName().Init("_MainTex")));
    build.Preloaded(leaves);

    TreeDatabase& trees = data.GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = &tree;
    prototype.bendFactor = 1.0f;
    trees.GetTreePrototypes().push_back(prototype);
    DynamicArray<TreeInstance>& instances = trees.GetInstances();
    TreeSpots spots;
    // Each tree's size and shade from the hash of its key.
    auto plant = [&](float x, float z, int a, int b) {
        if (int(instances.size()) == kTreeCount || !spots.Free(x, z))
            return;
        spots.Take(x, z);
        TreeInstance instance;
        instance.position = Vector3f(x / kTerrainExtent, 0, z / kTerrainExtent);
        instance.heightScale = 0.55f + 0.4f * Hash01(a, b, 14);
        instance.widthScale = instance.heightScale * (0.85f + 0.3f * Hash01(a, b, 15));
        const uint8_t shade = uint8_t(200 + 55.0f * Hash01(a, b, 16));
        instance.color = ColorRGBA32(shade, 255, shade, 255);
        instances.push_back(instance);
    };
    constexpr int kClumps = 120, kPerClump = 9;
    for (int c = 0, found = 0; found < kClumps && c < 100 * kClumps; ++c)
    {
        const float cx = 4.0f + (kTerrainExtent - 8.0f) * Hash01(c, 0, 11), cz = 4.0f + (kTerrainExtent - 8.0f) * Hash01(c, 1, 11);
        if (!OnGrass(cx, cz))
            continue;
        ++found;
        for (int k = 0; k < kPerClump; ++k)
            plant(cx + 7.0f * (Hash01(c, k, 12) - 0.5f), cz + 7.0f * (Hash01(c, k, 13) - 0.5f), c, k);
    }
    for (int a = 0; int(instances.size()) < kTreeCount && a < 100 * kTreeCount; ++a)
        plant(kTerrainExtent * Hash01(a, 0, 17), kTerrainExtent * Hash01(a, 1, 17), a, kPerClump);
    trees.RecalculateTreePositions();
    if (int(instances.size()) != kTreeCount)
    {
        ZANTH_LOG_ERROR("The tour's terrain has room for %zu of its %d trees", instances.size(), kTreeCount);
        return false;
    }
    return true;
}

// Grass tufts over the grassy slopes: one detail layer of waving quads, one or two a texel.
bool SowGrass(TourBuild& build, TerrainData& data)
{
    Texture2D& grass = MakeGrassTexture(build.scene, build.shared);
    build.Preloaded(&grass);
    DynamicArray<DetailPrototype> prototypes;
    DetailPrototype tuft;
    tuft.prototypeTexture = &grass;
    tuft.renderMode = kDetailMeshGrass;
    tuft.minWidth = 0.6f;
    tuft.maxWidth = 1.0f;
    tuft.minHeight = 0.4f;
    tuft.maxHeight = 0.8f;
    tuft.healthyColor = ColorRGBAf(0.85f, 1.0f, 0.8f, 1);
    tuft.dryColor = ColorRGBAf(1.0f, 0.9f, 0.6f, 1);
    prototypes.push_back(tuft);
    // 16 x 16 patches of 8 x 8 texels, a texel 1.25 m square.
    constexpr int kPatches = 16, kSamples = 8;
    const float texel = kTerrainExtent / float(kPatches * kSamples);
    DynamicArray<DetailPatch> patches;
    for (int py = 0; py < kPatches; ++py)
        for (int px = 0; px < kPatches; ++px)
        {
            DetailPatch patch;
            std::vector<uint8_t> counts(size_t(kSamples) * kSamples, 0);
            bool any = false;
            for (int y = 0; y < kSamples; ++y)
                for (int x = 0; x < kSamples; ++x)
                {
                    const int tx = px * kSamples + x, ty = py * kSamples + y;
                    if (!OnGrass((float(tx) + 0.5f) * texel, (float(ty) + 0.5f) * texel))
                        continue;
                    counts[size_t(y) * kSamples + size_t(x)] = uint8_t(1 + (Hash01(tx, ty, 21) > 0.5f ? 1 : 0));
                    any = true;
                }
            if (any)
            {
                patch.layerIndices.push_back(0);
                for (uint8_t count : counts)
                    patch.numberOfObjects.push_back(count);
            }
            patches.push_back(patch);
        }
    DetailDatabase& details = data.GetDetailDatabase();
    if (!details.SetDetails(kPatches, kSamples, prototypes, patches))
        return false;
    details.SetWavingGrass(0.4f, 0.5f, 0.5f, ColorRGBAf(0.75f, 0.7f, 0.5f, 0));
    DynamicArray<PPtr<Texture2D>> atlas;
    atlas.push_back(PPtr<Texture2D>(&grass));
    details.SetPreloadTextureAtlasData(atlas);
    return true;
}

// Level 1: hills of three splat layers under the sun, grass and clumps of trees on their slopes bending
// in a wind zone, lit cairns casting shadows with the trees, seen through fog and a cool colour filter
// from a camera flying over.
bool BuildTerrainLevel(TourBuild& build, DataFile& level)
{
    TerrainData* hills = MakeHills(build);
    if (!PlantTrees(build, *hills) || !SowGrass(build, *hills))
        return false;
    GameObject& terrain = AddObject(build, level, "Terrain", Vector3f(0, 0, 0));
    if (AddBehaviour(level, terrain, *build.terrain, [&](ScriptingObjectPtr instance) {
            auto* managed = static_cast<ZanthEngine::Terrain*>(instance);
            managed->m_TerrainData = reinterpret_cast<ZanthEngine::TerrainData*>(ObjectToScriptingObject(hills));
            managed->m_HeightmapPixelError = 4.0f;
            // The near hills in the splat passes, the far ones in the base map.
            managed->m_SplatMapDistance = 60.0f;
            // Grass near the camera, mesh trees out to 30 and billboards beyond.
            managed->m_DetailObjectDistance = 35.0f;
            managed->m_TreeBillboardDistance = 30.0f;
            managed->m_TreeCrossFadeLength = 5.0f;
            // Past 130 m (in the x-z plane) a tree is beyond the fog's end in every corner of the view:
            // drawn, it would be the sky's colour.
            managed->m_TreeDistance = 130.0f;
            // The splat passes draw no shadow casters: the hills are shaded by the trees and cairns only.
            managed->m_CastShadows = false;
        }) == nullptr)
        return false;
    Material* stone = build.Lit("Cairn", ColorRGBAf(0.85f, 0.8f, 0.75f, 1));
    for (int i = 0; i < kCairnCount; ++i)
        AddBox(build, level, "Cairn", CairnPosition(i) + Vector3f(0, 0.6f, 0), Vector3f(1.2f, 1.6f, 1.2f), stone,
               Vector3f(0, 20.0f * float(i), 0));
    GameObject& wind = AddObject(build, level, "Wind", Vector3f(32, 10, 32), Vector3f(0, 60, 0));
    WindZone& zone = build.scene.AddComponent<WindZone>(level, wind);
    zone.m_Mode = WindZone::kDirectional;
    zone.m_WindMain = 0.8f;
    zone.m_WindTurbulence = 0.6f;
    zone.m_WindPulseMagnitude = 0.5f;
    zone.m_WindPulseFrequency = 0.25f;
    const ColorRGBAf sky(0.55f, 0.7f, 0.9f, 1);
    GameObject& camera = AddCamera(build, level, Vector3f(6, 14, -4), Vector3f(22, 35, 0), sky);
    if (!AddFlight(build, level, camera, Vector3f(6, 14, -4), Vector3f(22, 35, 0), Vector3f(40, 10, 22), Vector3f(15, 80, 0),
                   kTourLevelSeconds))
        return false;
    Material* cool = Tinted(build, "Morning", build.tintShader, ColorRGBAf(0.88f, 0.96f, 1.0f, 1));
    if (AddBehaviour(level, camera, *build.colorFilter, [&](ScriptingObjectPtr instance) {
            static_cast<Tour::ColorFilter*>(instance)->material =
                reinterpret_cast<ZanthEngine::Material*>(ObjectToScriptingObject(cool));
        }) == nullptr)
        return false;
    RenderSettings* settings =
        AddLevelBasics(build, level, Vector3f(45, 140, 0), ColorRGBAf(1, 0.95f, 0.85f, 1), ColorRGBAf(0.3f, 0.32f, 0.38f, 1), true);
    if (settings == nullptr)
        return false;
    // Linear fog into the sky's colour over the far hills.
    settings->m_Fog = true;
    settings->m_FogMode = kFogLinear;
    settings->m_FogColor = sky;
    settings->m_LinearFogStart = 20.0f;
    settings->m_LinearFogEnd = 90.0f;
    return true;
}

// ----- level 2: the character -----------------------------------------------------------------------

// The walker's bones, their parents (-1: the walker itself) and rest positions in the walker's space.
struct Bone
{
    const char* name;
    int parent;
    Vector3f position;
};
const Bone kBones[] = {{"Hips", -1, {0, 1.0f, 0}},           {"ThighL", 0, {-0.15f, 1.0f, 0}}, {"ShinL", 1, {-0.15f, 0.55f, 0}},
                       {"ThighR", 0, {0.15f, 1.0f, 0}},        {"ShinR", 3, {0.15f, 0.55f, 0}},  {"ArmL", 0, {-0.33f, 1.55f, 0}},
                       {"ArmR", 0, {0.33f, 1.55f, 0}}};
constexpr int kBoneCount = int(sizeof(kBones) / sizeof(kBones[0]));

std::string BonePath(int bone)
{
    return kBones[bone].parent < 0 ? kBones[bone].name : BonePath(kBones[bone].parent) + "/" + kBones[bone].name;
}

// A figure of boxes, each box skinned to its bone: torso and head on the hips, thighs, shins with feet, arms.
Mesh* MakeFigure(TourBuild& build)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> body, limbs, head;
    std::vector<BoneInfluence> skin;
    AppendBox(positions, normals, body, Vector3f(0, 1.3f, 0), Vector3f(0.5f, 0.6f, 0.28f), &skin, 0);
    AppendBox(positions, normals, head, Vector3f(0, 1.78f, 0.02f), Vector3f(0.26f, 0.3f, 0.28f), &skin, 0);
    for (int side = 0; side < 2; ++side)
    {
        const float x = side == 0 ? -0.15f : 0.15f;
        const int thigh = side == 0 ? 1 : 3, shin = thigh + 1, arm = 5 + side;
        AppendBox(positions, normals, limbs, Vector3f(x, 0.775f, 0), Vector3f(0.18f, 0.45f, 0.18f), &skin, thigh);
        AppendBox(positions, normals, limbs, Vector3f(x, 0.3f, 0), Vector3f(0.16f, 0.5f, 0.16f), &skin, shin);
        AppendBox(positions, normals, limbs, Vector3f(x, 0.04f, 0.06f), Vector3f(0.18f, 0.08f, 0.3f), &skin, shin);
        AppendBox(positions, normals, body, Vector3f(2.0f * x + (side == 0 ? -0.03f : 0.03f), 1.24f, 0), Vector3f(0.12f, 0.62f, 0.12f),
                  &skin, arm);
    }
    Mesh* mesh = build.Asset(Make<Mesh>());
    mesh->SetName("Walker");
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetSubMeshCount(3);
    mesh->SetIndices(body.data(), uint32_t(body.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->SetIndices(limbs.data(), uint32_t(limbs.size()), 1, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->SetIndices(head.data(), uint32_t(head.size()), 2, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->GetSkin() = skin;
    std::vector<Matrix4x4f>& bindPose = mesh->GetBindPose();
    for (const Bone& bone : kBones)
    {
        Matrix4x4f inverse;
        inverse.SetTranslate(-bone.position);
        bindPose.push_back(inverse);
    }
    mesh->RecalculateBounds();
    return mesh;
}

// A height curve at the path: the rest height on even keys, the other on odd ones, a key each step
// over four steps (zero slopes: it eases through each key).
Vector3Curve BobCurve(const std::string& path, float step, float rest, float other)
{
    Vector3Curve bob;
    bob.path = path;
    const Vector3f flat(0, 0, 0);
    for (int i = 0; i <= 4; ++i)
        bob.curve.AddKey(KeyframeTpl<Vector3f>(step * float(i), Vector3f(0, i % 2 ? other : rest, 0), flat, flat));
    return bob;
}

// The clip, playing on its own from the start, on an animation component of the object.
void AddLegacyAnimation(TourBuild& build, DataFile& level, GameObject& object, AnimationClip* clip)
{
    Animation& animation = build.scene.AddComponent<Animation>(level, object);
    animation.m_Animation = PPtr<AnimationClip>(clip);
    animation.m_Animations = {PPtr<AnimationClip>(clip)};
    animation.m_PlayAutomatically = true;
}

// The walk: a second's loop of swinging legs and arms about x, knees bending through the swing, the
// hips bobbing twice.
AnimationClip* MakeWalk(TourBuild& build)
{
    AnimationClip* clip = build.Asset(Make<AnimationClip>());
    clip->SetName("Walk");
    clip->m_WrapMode = kWrapLoop;
    auto swing = [&](int bone, std::initializer_list<std::pair<float, float>> keys) {
        QuaternionCurve curve;
        curve.path = BonePath(bone);
        for (const auto& [time, degrees] : keys)
            curve.curve.AddKey(KeyframeTpl<Quaternionf>(time, Turn(Vector3f(degrees, 0, 0)), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
        clip->m_RotationCurves.push_back(curve);
    };
    swing(1, {{0.0f, -25}, {0.5f, 25}, {1.0f, -25}});
    swing(3, {{0.0f, 25}, {0.5f, -25}, {1.0f, 25}});
    swing(2, {{0.0f, 5}, {0.5f, 5}, {0.75f, 40}, {1.0f, 5}});
    swing(4, {{0.0f, 5}, {0.25f, 40}, {0.5f, 5}, {1.0f, 5}});
    swing(5, {{0.0f, 20}, {0.5f, -20}, {1.0f, 20}});
    swing(6, {{0.0f, -20}, {0.5f, 20}, {1.0f, -20}});
    clip->m_PositionCurves.push_back(BobCurve(BonePath(0), 0.25f, 1.0f, 1.04f));
    return clip;
}

constexpr float kAgentRadius = 0.3f, kAgentSpeed = 3.0f;

// A navigation agent on the object, sent to the target when it starts; its transform stands base offset
// above the mesh.
bool AddSeeker(TourBuild& build, DataFile& level, GameObject& object, float baseOffset, const Vector3f& target)
{
    NavMeshAgent& agent = build.scene.AddComponent<NavMeshAgent>(level, object);
    agent.m_Radius = kAgentRadius;
    agent.m_Height = 1.6f;
    agent.m_Speed = kAgentSpeed;
    agent.m_AngularSpeed = 360.0f;
    agent.m_Acceleration = 8.0f;
    agent.SetBaseOffset(baseOffset);
    return AddBehaviour(level, object, *build.seeker, [&](ScriptingObjectPtr instance) {
        static_cast<Tour::Seeker*>(instance)->target = ZanthEngine::Vector3(target.x, target.y, target.z);
    }) != nullptr;
}

// A muscle clip of the humanoid: a looping second through the channels' values (muscle indices, or the
// body's channels from kRootTChannel), the body at its rest height.
AnimationClip* MakeHumanClip(TourBuild& build, const char* name, std::vector<std::pair<int, std::vector<float>>> channels)
{
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName(name);
    clip->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    channels.push_back({kinovel::kRootTChannel + 1, std::vector<float>(channels.front().second.size(), 0.95f)});
    AnimatorFigures::FillHumanClip(*clip, channels);
    return build.Asset(clip);
}

// A humanoid on an animator, walking forward until its greeter sets the trigger "Wave" and the controller
// cross-fades to waving in place; its head turns toward the object named by lookAt. The walk's body goes
// 0.6 forward a second: the animator's root motion, which the character controller takes.
bool AddGreeter(TourBuild& build, DataFile& level, const Vector3f& position, float yaw, const char* lookAt,
                float waveAfter = 2.0f)
{
    using kinovel::kMuscleChannel;
    // Muscles: 19/27 upper legs in-out, 21/29 lower legs stretch, 34/43 shoulders and 36/45 arms down-up,
    // 38 left arm twist, 48 right forearm stretch (the humanoid's joint frames are all the identity, so the
    // muscles of the two sides turn them alike).
    AnimationClip* walk = MakeHumanClip(build, "HumanWalk",
                                        {{kMuscleChannel + 19, {0.5f, 0, -0.5f, 0, 0.5f}},
                                         {kMuscleChannel + 27, {-0.5f, 0, 0.5f, 0, -0.5f}},
                                         {kMuscleChannel + 21, {-0.1f, -0.1f, -0.1f, -0.7f, -0.1f}},
                                         {kMuscleChannel + 29, {-0.1f, -0.7f, -0.1f, -0.1f, -0.1f}},
                                         {kMuscleChannel + 36, {1, 1, 1, 1, 1}},
                                         {kMuscleChannel + 45, {-1, -1, -1, -1, -1}},
                                         {kMuscleChannel + 38, {-0.4f, 0, 0.4f, 0, -0.4f}},
                                         {kMuscleChannel + 43, {-1, -1, -1, -1, -1}},
                                         {kMuscleChannel + 34, {1, 1, 1, 1, 1}},
                                         {kinovel::kRootTChannel + 2, {0, 0.15f, 0.3f, 0.45f, 0.6f}}});
    // The start seen from the end, so each loop goes on from where the last one ended.
    walk->GetMuscleClip()->m_DeltaPose.m_RootX.t = {0, 0, -0.6f, 0};
    AnimationClip* wave = MakeHumanClip(build, "HumanWave",
                                        {{kMuscleChannel + 34, {1, 1, 1, 1, 1}},
                                         {kMuscleChannel + 36, {1, 1, 1, 1, 1}},
                                         {kMuscleChannel + 45, {1, 1, 1, 1, 1}},
                                         {kMuscleChannel + 48, {0.8f, 0.1f, 0.8f, 0.1f, 0.8f}}});
    AnimatorController* controller = Make<AnimatorController>();
    controller->SetName("Greeter");
    AnimatorFigures::FillTwoStateController(*controller, *walk, *wave, "Wave", 0.5f);
    build.Asset(controller);
    Avatar* avatar = Make<Avatar>();
    avatar->SetName("Humanoid");
    AnimatorFigures::FillHumanoid(*avatar);
    build.Asset(avatar);
    Mesh* figure = build.Asset(&AnimatorFigures::MakeStickFigure(*avatar->GetAsset(), 0.08f));
    figure->SetName("StickFigure");

    GameObject& object = AddObject(build, level, "Greeter", position, Vector3f(0, yaw, 0));
    SkinnedMeshRenderer& skinned = build.scene.AddComponent<SkinnedMeshRenderer>(level, object);
    skinned.m_Quality = 1;
    skinned.m_UpdateWhenOffscreen = true;
    skinned.SetMesh(figure);
    skinned.SetMaterialCount(1);
    skinned.SetMaterial(build.Lit("Greeter", ColorRGBAf(0.95f, 0.9f, 0.8f, 1)), 0);
    // The skeleton has no transforms of its own: the skin maps its bones through the animator.
    Animator& animator = build.scene.AddComponent<Animator>(level, object);
    animator.m_Avatar = PPtr<Avatar>(avatar);
    animator.m_Controller = PPtr<RuntimeAnimatorController>(controller);
    animator.m_HasTransformHierarchy = false;
    CharacterController& body = build.scene.AddComponent<CharacterController>(level, object);
    body.m_Height = 1.8f;
    body.m_Radius = 0.3f;
    body.m_Center = Vector3f(0, 0.9f, 0);
    return AddBehaviour(level, object, *build.greeter, [&](ScriptingObjectPtr instance) {
        auto* greeter = static_cast<Tour::Greeter*>(instance);
        greeter->seconds = waveAfter;
        greeter->lookAt = Script::NewString(lookAt);
    }) != nullptr;
}

// Level 2: a skinned figure walking its clip through the legacy animation component, three agents of the
// navigation mesh walking from one side of a block to the other, round the hole the block carves in the
// mesh, and a humanoid on an animator walking, then waving on its trigger, its head turned to the camera.
bool BuildCharacterLevel(TourBuild& build, DataFile& level)
{
    Mesh* figure = MakeFigure(build);
    AnimationClip* walk = MakeWalk(build);
    Material* materials[3] = {build.Lit("Shirt", ColorRGBAf(0.2f, 0.4f, 0.85f, 1)),
                              build.Lit("Trousers", ColorRGBAf(0.25f, 0.22f, 0.2f, 1)),
                              build.Lit("Face", ColorRGBAf(0.95f, 0.75f, 0.6f, 1))};
    AddBox(build, level, "Ground", Vector3f(0, -0.05f, 0), Vector3f(12, 0.1f, 12), build.Lit("Ground", ColorRGBAf(0.45f, 0.55f, 0.4f, 1)));
    // The floor's cells, all walkable: the block carves its own hole.
    const std::vector<const char*> floor(12, "............");
    NavGridDesc grid = NavGridFromRows(floor, 1.0f, Vector3f(-6, 0, -6));
    grid.walkableRadius = kAgentRadius;
    if (AddSceneNavigation(build.scene, level, level, grid, "CharacterNavMesh") == nullptr)
        return false;
    GameObject& block = AddBox(build, level, "Block", Vector3f(0, 0.6f, 0), Vector3f(3.0f, 1.2f, 1.2f),
                               build.Lit("Block", ColorRGBAf(0.9f, 0.5f, 0.2f, 1)));
    NavMeshObstacle& obstacle = build.scene.AddComponent<NavMeshObstacle>(level, block);
    obstacle.m_Carve = true;
    obstacle.SetRadius(0.5f);
    obstacle.SetHeight(1.0f);

    GameObject& walker = AddObject(build, level, "Walker", Vector3f(0, 0, -3.5f));
    std::vector<Transform*> bones;
    for (const Bone& bone : kBones)
    {
        Transform& parent = bone.parent < 0 ? walker.GetTransform() : *bones[size_t(bone.parent)];
        const Vector3f parentRest = bone.parent < 0 ? Vector3f(0, 0, 0) : kBones[bone.parent].position;
        bones.push_back(&build.scene.AddChild(level, bone.name, parent, bone.position - parentRest).GetTransform());
    }
    SkinnedMeshRenderer& skinned = build.scene.AddComponent<SkinnedMeshRenderer>(level, walker);
    for (Transform* bone : bones)
        skinned.m_Bones.push_back(PPtr<Transform>(bone));
    skinned.m_RootBone = PPtr<Transform>(bones[0]);
    skinned.m_Quality = 1;
    skinned.m_UpdateWhenOffscreen = true;
    skinned.SetMesh(figure);
    skinned.SetMaterialCount(3);
    for (int i = 0; i < 3; ++i)
        skinned.SetMaterial(materials[i], i);
    AddLegacyAnimation(build, level, walker, walk);
    // The figure stands on its feet: no offset.
    if (!AddSeeker(build, level, walker, 0.0f, Vector3f(0.3f, 0, 3.5f)))
        return false;

    const struct
    {
        const char* name;
        Vector3f from, to;
        ColorRGBAf colour;
    } kAgents[] = {{"Seeker A", {-2.0f, 0, -3.0f}, {2.0f, 0, 3.0f}, {0.85f, 0.25f, 0.25f, 1}},
                   {"Seeker B", {2.0f, 0, -3.0f}, {-2.0f, 0, 3.0f}, {0.95f, 0.85f, 0.25f, 1}},
                   {"Seeker C", {-0.8f, 0, -4.5f}, {-0.6f, 0, 4.5f}, {0.6f, 0.35f, 0.85f, 1}}};
    constexpr float kBodyHeight = 1.2f;
    for (const auto& agent : kAgents)
    {
        GameObject& object = AddObject(build, level, agent.name, agent.from + Vector3f(0, kBodyHeight / 2.0f, 0));
        Material* body = build.Lit(agent.name, agent.colour);
        AddChildBox(build, level, "Body", object.GetTransform(), Vector3f(0, 0, 0), Vector3f(0.5f, kBodyHeight, 0.5f), body);
        // A nose shows where it faces.
        AddChildBox(build, level, "Nose", object.GetTransform(), Vector3f(0, 0.3f, 0.3f), Vector3f(0.15f, 0.15f, 0.2f), body);
        if (!AddSeeker(build, level, object, kBodyHeight / 2.0f, agent.to))
            return false;
    }
    if (!AddGreeter(build, level, Vector3f(3.2f, 0, 1.4f), 45.0f, "Main Camera"))
        return false;
    AddCamera(build, level, Vector3f(8.5f, 7.5f, 0), Vector3f(42, -90, 0), ColorRGBAf(0.75f, 0.8f, 0.9f, 1));
    return nullptr != AddLevelBasics(build, level, Vector3f(40, -60, 0), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0.35f, 0.35f, 0.4f, 1));
}

// ----- level 3: bodies and particles ----------------------------------------------------------------

GameObject& AddStatic(TourBuild& build, DataFile& level, const char* name, const Vector3f& position, const Vector3f& size,
                      Material* material)
{
    GameObject& object = AddBox(build, level, name, position, size, material);
    build.scene.AddComponent<BoxCollider>(level, object).m_Size = Vector3f(1, 1, 1);
    return object;
}

// A body of the cube mesh (scaled to its size) or a sphere's collider around it; a constant torque or
// push sends it over the edge of its step.
void AddBody(TourBuild& build, DataFile& level, const Vector3f& position, float size, const Vector3f& degrees, Material* material,
             const Vector3f& torque)
{
    GameObject& object = AddBox(build, level, "Body", position, Vector3f(size, size, size), material, degrees);
    build.scene.AddComponent<BoxCollider>(level, object).m_Size = Vector3f(1, 1, 1);
    Rigidbody& body = build.scene.AddComponent<Rigidbody>(level, object);
    body.SetMass(1.0f);
    body.SetAngularDrag(0.5f);
    build.scene.AddComponent<ConstantForce>(level, object).m_Torque = torque;
}

// A seeded fountain of sparks, yellow turning red as they age.
void AddFountain(TourBuild& build, DataFile& level, const Vector3f& position, Material* material)
{
    GameObject& object = AddObject(build, level, "Fountain", position, Vector3f(-90, 0, 0));
    ParticleSystem& system = build.scene.AddComponent<ParticleSystem>(level, object);
    system.GetSettings().randomSeed = 9797;
    system.m_InitialModule.startLifetime.scalar = 1.6f;
    system.m_InitialModule.startSpeed.scalar = 4.0f;
    system.m_InitialModule.startSize.scalar = 0.12f;
    system.m_InitialModule.gravityModifier = 0.6f;
    system.m_ShapeModule.type = kShapeCone;
    system.m_ShapeModule.angle = 15.0f;
    system.m_ShapeModule.radius = 0.1f;
    system.m_EmissionModule.rate.scalar = 40.0f;
    ColorModule& color = *system.m_ColorModule;
    color.enabled = true;
    color.gradient.minMaxState = kMMGGradient;
    color.gradient.maxGradient.key[0] = ColorRGBA32(255, 240, 90, 255);
    color.gradient.maxGradient.key[1] = ColorRGBA32(230, 50, 30, 255);
    ParticleSystemRenderer& renderer = *object.QueryComponent<ParticleSystemRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
    level.Add(renderer);
}

// A spray of drops thrown up from the floor that collide with the world and die where they hit, each
// bursting into a splash of the death sub-emitter (a child that never emits on its own).
void AddSpray(TourBuild& build, DataFile& level, const Vector3f& position, Material* material)
{
    GameObject& object = AddObject(build, level, "Spray", position, Vector3f(-70, 90, 0));
    ParticleSystem& spray = build.scene.AddComponent<ParticleSystem>(level, object);
    spray.GetSettings().randomSeed = 9798;
    spray.m_InitialModule.startLifetime.scalar = 4.0f;
    spray.m_InitialModule.startSpeed.scalar = 5.0f;
    spray.m_InitialModule.startSize.scalar = 0.1f;
    spray.m_InitialModule.startColor.maxColor = ColorRGBA32(100, 180, 255, 255);
    spray.m_InitialModule.gravityModifier = 1.0f;
    spray.m_ShapeModule.type = kShapeCone;
    spray.m_ShapeModule.angle = 12.0f;
    spray.m_ShapeModule.radius = 0.05f;
    spray.m_EmissionModule.rate.scalar = 12.0f;
    CollisionModule& collision = *spray.m_CollisionModule;
    collision.enabled = true;
    collision.type = 1;
    collision.energyLossOnCollision = 1.0f;
    collision.particleRadius = 0.05f;

    GameObject& splashObject = build.scene.AddChild(level, "Splash", object.GetTransform(), Vector3f(0, 0, 0));
    ParticleSystem& splash = build.scene.AddComponent<ParticleSystem>(level, splashObject);
    splash.GetSettings().randomSeed = 9799;
    splash.GetSettings().playOnAwake = false;
    splash.GetSettings().moveWithTransform = false;
    splash.m_InitialModule.startLifetime.scalar = 0.5f;
    splash.m_InitialModule.startSpeed.scalar = 1.5f;
    splash.m_InitialModule.startSize.scalar = 0.06f;
    splash.m_InitialModule.startColor.maxColor = ColorRGBA32(215, 240, 255, 255);
    splash.m_InitialModule.gravityModifier = 0.5f;
    splash.m_ShapeModule.type = kShapeHemisphere;
    splash.m_ShapeModule.radius = 0.05f;
    splash.m_EmissionModule.rate.scalar = 0.0f;
    splash.m_EmissionModule.m_BurstCount = 1;
    splash.m_EmissionModule.time[0] = 0.0f;
    splash.m_EmissionModule.cnt[0] = 6;
    spray.m_SubModule->enabled = true;
    spray.m_SubModule->subEmitterDeath = PPtr<ParticleSystem>(&splash);
    for (GameObject* owner : {&object, &splashObject})
    {
        ParticleSystemRenderer& renderer = *owner->QueryComponent<ParticleSystemRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        level.Add(renderer);
    }
}

// A door hung on a hinge at its left edge, free between shut and its limit, and a heavy block pushed
// along the floor into it by a constant force: the block swings it open as it goes through.
void AddDoor(TourBuild& build, DataFile& level, const Vector3f& hinge, Material* frame, Material* panel, Material* ram)
{
    AddStatic(build, level, "DoorPost", hinge + Vector3f(-0.2f, 1.1f, 0), Vector3f(0.2f, 2.2f, 0.2f), frame);
    GameObject& door = AddBox(build, level, "Door", hinge + Vector3f(0.6f, 1.0f, 0), Vector3f(1.2f, 2.0f, 0.1f), panel);
    build.scene.AddComponent<BoxCollider>(level, door).m_Size = Vector3f(1, 1, 1);
    Rigidbody& body = build.scene.AddComponent<Rigidbody>(level, door);
    body.SetMass(2.0f);
    body.SetUseGravity(false);
    // Stiff on its hinge, so it stays about where the block leaves it.
    body.SetAngularDrag(4.0f);
    HingeJoint& joint = build.scene.AddComponent<HingeJoint>(level, door);
    joint.m_Anchor = Vector3f(-0.5f, 0, 0);
    joint.m_Axis = Vector3f(0, 1, 0);
    joint.m_UseLimits = true;
    joint.m_Limits.min = -75.0f;
    joint.m_Limits.max = 0.0f;

    GameObject& block = AddBox(build, level, "Ram", hinge + Vector3f(0.75f, 0.3f, -1.6f), Vector3f(0.6f, 0.6f, 0.6f), ram);
    build.scene.AddComponent<BoxCollider>(level, block).m_Size = Vector3f(1, 1, 1);
    Rigidbody& weight = build.scene.AddComponent<Rigidbody>(level, block);
    weight.SetMass(3.0f);
    weight.SetAngularDrag(5.0f);
    build.scene.AddComponent<ConstantForce>(level, block).m_Force = Vector3f(0, 0, 30.0f);
}

// A square of cloth, a grid of cells facing -z, its top edge in a bar it hangs from, blown by a steady wind.
void AddCloth(TourBuild& build, DataFile& level, const Vector3f& centre, float side, Material* bar, Material* cloth)
{
    AddStatic(build, level, "ClothBar", centre + Vector3f(0, side / 2.0f, 0), Vector3f(side + 0.4f, 0.12f, 0.12f), bar);
    constexpr int kCells = 10;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> triangles;
    for (int y = 0; y <= kCells; ++y)
        for (int x = 0; x <= kCells; ++x)
        {
            const float u = float(x) / kCells, v = float(y) / kCells;
            positions.emplace_back((u - 0.5f) * side, (v - 0.5f) * side, 0.0f);
            normals.emplace_back(0.0f, 0.0f, -1.0f);
            uvs.emplace_back(u, v);
        }
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x)
        {
            const uint16_t a = uint16_t(y * (kCells + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + kCells + 1), d = uint16_t(c + 1);
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    Mesh* mesh = build.Asset(Make<Mesh>());
    mesh->SetName("ClothSquare");
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetUv(0, uvs.data(), uint32_t(uvs.size()));
    mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();

    GameObject& sheet = AddObject(build, level, "Cloth", centre);
    InteractiveCloth& component = build.scene.AddComponent<InteractiveCloth>(level, sheet);
    component.m_Mesh = PPtr<Mesh>(mesh);
    component.m_BendingStiffness = 0.5f;
    component.m_ExternalAcceleration = Vector3f(4.0f, 0, 2.0f);
    ClothAttachment attachment;
    attachment.m_Collider = PPtr<Collider>(AddStatic(build, level, "ClothHold", centre + Vector3f(0, side / 2.0f, 0),
                                                     Vector3f(side + 0.2f, 0.1f, 0.1f), bar)
                                               .QueryComponent<Collider>());
    component.m_AttachedColliders.push_back(attachment);
    ClothRenderer& renderer = build.scene.AddComponent<ClothRenderer>(level, sheet);
    renderer.m_PauseWhenNotVisible = false;
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(cloth, 0);
}

// Level 3: boxes tumbling down four steps onto a floor beside a fountain of sparks, a door pushed
// open on its hinge by a sliding block, a cloth hanging in the wind from a bar and a spray of drops splashing where they
// hit the world; the camera's ray probe puts a marker where its view's centre meets a collider.
bool BuildPhysicsLevel(TourBuild& build, DataFile& level)
{
    Material* stone = build.Lit("Steps", ColorRGBAf(0.6f, 0.6f, 0.65f, 1));
    for (int i = 0; i < 4; ++i)
    {
        const float top = 3.0f - 0.75f * float(i);
        AddStatic(build, level, "Step", Vector3f(float(i), top / 2.0f, 0), Vector3f(1, top, 3), stone);
    }
    AddStatic(build, level, "Floor", Vector3f(6, -0.25f, 0), Vector3f(16, 0.5f, 8), build.Lit("Floor", ColorRGBAf(0.35f, 0.4f, 0.35f, 1)));
    const ColorRGBAf colours[] = {{0.9f, 0.3f, 0.25f, 1}, {0.25f, 0.6f, 0.9f, 1}, {0.95f, 0.8f, 0.2f, 1},
                                  {0.4f, 0.8f, 0.35f, 1}, {0.75f, 0.4f, 0.85f, 1}, {0.95f, 0.55f, 0.2f, 1}};
    const char* names[] = {"Red", "Blue", "Yellow", "Green", "Violet", "Orange"};
    for (int i = 0; i < 6; ++i)
        AddBody(build, level, Vector3f(-0.2f + 0.1f * float(i % 2), 3.4f + 0.7f * float(i), -0.9f + 0.36f * float(i)), 0.45f,
                Vector3f(10.0f * float(i), 25.0f * float(i), 5.0f), build.Lit(names[i], colours[i]), Vector3f(0, 0, -3.5f));
    AddBox(build, level, "RayMarker", Vector3f(0, -1000, 0), Vector3f(0.15f, 0.15f, 0.15f), build.Lit("Marker", ColorRGBAf(1, 1, 0.2f, 1)));
    Material* sparks = build.Asset(Make<Material>());
    sparks->SetName("Sparks");
    sparks->SetShader(build.vertexColorShader);
    AddFountain(build, level, Vector3f(7.5f, 0, -1.5f), sparks);
    AddSpray(build, level, Vector3f(4.2f, 0.05f, -2.2f), sparks);
    Material* wood = build.Lit("Wood", ColorRGBAf(0.55f, 0.35f, 0.2f, 1));
    AddDoor(build, level, Vector3f(6.9f, 0, 1.2f), wood, build.Lit("Door", ColorRGBAf(0.3f, 0.55f, 0.5f, 1)),
            build.Lit("Ram", ColorRGBAf(0.5f, 0.45f, 0.55f, 1)));
    AddCloth(build, level, Vector3f(5.5f, 2.4f, 2.5f), 2.0f, wood, build.Lit("Cloth", ColorRGBAf(0.85f, 0.25f, 0.35f, 1)));
    // A stair of three 0.2 rises in front, below the controller's step offset: the humanoid walks up it
    // by its root motion through its character controller, and never waves in this level's time.
    for (int i = 0; i < 3; ++i)
    {
        const float top = 0.2f * float(i + 1);
        AddStatic(build, level, "Stair", Vector3f(5.0f + 0.5f * float(i), top / 2.0f, -3.2f), Vector3f(0.5f, top, 1.0f), stone);
    }
    if (!AddGreeter(build, level, Vector3f(3.8f, 0, -3.2f), 90.0f, "Main Camera", 1000.0f))
        return false;

    GameObject& camera = AddCamera(build, level, Vector3f(4.5f, 3.2f, -8.5f), Vector3f(14, -8, 0), ColorRGBAf(0.12f, 0.14f, 0.2f, 1));
    if (AddBehaviour(level, camera, *build.rayProbe) == nullptr)
        return false;
    return nullptr != AddLevelBasics(build, level, Vector3f(45, -60, 0), ColorRGBAf(1, 0.97f, 0.9f, 1), ColorRGBAf(0.3f, 0.3f, 0.35f, 1));
}

// ----- level 4: the legacy effects -----------------------------------------------------------------

// Two loops of a legacy clip on one object: a second's swing about z (out to 40 degrees and back) and
// a bob of its height, written as a rotation and a position curve of the animated root itself.
AnimationClip* MakeSwing(TourBuild& build)
{
    AnimationClip* clip = build.Asset(Make<AnimationClip>());
    clip->SetName("Swing");
    clip->m_WrapMode = kWrapLoop;
    QuaternionCurve swing;
    const Quaternionf still(0, 0, 0, 0);
    for (const auto& [time, degrees] : {std::pair{0.0f, -40.0f}, {1.0f, 40.0f}, {2.0f, -40.0f}})
        swing.curve.AddKey(KeyframeTpl<Quaternionf>(time, Turn(Vector3f(0, 0, degrees)), still, still));
    clip->m_RotationCurves.push_back(swing);
    clip->m_PositionCurves.push_back(BobCurve("", 0.5f, 3.0f, 2.9f));
    return clip;
}

// A brazier's flames of the legacy particles: an ellipsoid emitter, an animator ageing them from yellow
// through red to faded smoke as they rise and grow, drawn by the legacy particle renderer.
void AddBrazier(TourBuild& build, DataFile& level, const Vector3f& position, Material* stand, Material* flames)
{
    AddBox(build, level, "Brazier", position + Vector3f(0, 0.3f, 0), Vector3f(0.5f, 0.6f, 0.5f), stand);
    GameObject& object = AddObject(build, level, "Flames", position + Vector3f(0, 0.7f, 0));
    EllipsoidParticleEmitter& emitter = build.scene.AddComponent<EllipsoidParticleEmitter>(level, object);
    emitter.m_Ellipsoid = Vector3f(0.3f, 0.05f, 0.3f);
    emitter.minSize = 0.12f, emitter.maxSize = 0.2f;
    emitter.minEnergy = 1.0f, emitter.maxEnergy = 1.6f;
    emitter.minEmission = 30.0f, emitter.maxEmission = 40.0f;
    emitter.worldVelocity = Vector3f(0, 0.8f, 0);
    emitter.rndVelocity = Vector3f(0.15f, 0.1f, 0.15f);
    emitter.rndRotation = true;
    ParticleAnimator& animator = build.scene.AddComponent<ParticleAnimator>(level, object);
    const ColorRGBA32 ages[5] = {{255, 230, 90, 255}, {255, 150, 40, 255}, {220, 60, 30, 230},
                                 {110, 90, 80, 160}, {70, 70, 70, 60}};
    std::copy(std::begin(ages), std::end(ages), animator.colorAnimation);
    animator.force = Vector3f(0, 0.6f, 0);
    animator.rndForce = Vector3f(0.4f, 0, 0.4f);
    animator.sizeGrow = 0.5f;
    animator.damping = 0.9f;
    ParticleRenderer& renderer = build.scene.AddComponent<ParticleRenderer>(level, object);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(flames, 0);
}

// A screen on a stand showing the first camera (the tour's player makes the movie beside the level its
// camera, as the player's -movieCamera does): the camera texture on a quad.
bool AddCameraScreen(TourBuild& build, DataFile& level, const Vector3f& position, float yaw)
{
    const float foot = position.y - 0.45f;
    AddBox(build, level, "Stand", Vector3f(position.x, foot * 0.5f, position.z), Vector3f(0.08f, foot, 0.08f),
           build.Lit("Stand", ColorRGBAf(0.3f, 0.3f, 0.32f, 1)));
    // A quad facing -z (the camera), the picture's bottom row at its bottom.
    const Vector3f corners[4] = {{-0.8f, -0.45f, 0}, {0.8f, -0.45f, 0}, {0.8f, 0.45f, 0}, {-0.8f, 0.45f, 0}};
    const Vector3f facing[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    Mesh* quad = build.Asset(Make<Mesh>());
    quad->SetName("TourScreenQuad");
    quad->SetVertices(corners, 4);
    quad->SetNormals(facing, 4);
    quad->SetUv(0, uvs, 4);
    quad->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    quad->RecalculateBounds();
    GameObject& screen = AddObject(build, level, "Screen", position, Vector3f(0, yaw, 0));
    build.scene.AddComponent<MeshFilter>(level, screen).SetSharedMesh(quad);
    MeshRenderer& renderer = build.scene.AddComponent<MeshRenderer>(level, screen);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(Tinted(build, "Screen", build.texturedShader, ColorRGBAf(1, 1, 1, 1)), 0);
    return AddBehaviour(level, screen, *build.cameraScreen) != nullptr;
}

// Level 4: a pendulum of lit boxes swinging by a legacy clip on its animation component beside a
// brazier of legacy particles and a screen playing a movie through a camera texture.
bool BuildLegacyLevel(TourBuild& build, DataFile& level)
{
    AnimationClip* swing = MakeSwing(build);
    AddBox(build, level, "Ground", Vector3f(0, -0.05f, 0), Vector3f(10, 0.1f, 10), build.Lit("Ground", ColorRGBAf(0.5f, 0.45f, 0.4f, 1)));
    AddBox(build, level, "Beam", Vector3f(0, 3.1f, 0), Vector3f(3, 0.2f, 0.2f), build.Lit("Beam", ColorRGBAf(0.55f, 0.35f, 0.2f, 1)));
    GameObject& pendulum = AddObject(build, level, "Pendulum", Vector3f(0, 3.0f, 0));
    AddChildBox(build, level, "Rod", pendulum.GetTransform(), Vector3f(0, -1.1f, 0), Vector3f(0.06f, 2.0f, 0.06f),
                build.Lit("Rod", ColorRGBAf(0.8f, 0.8f, 0.85f, 1)));
    AddChildBox(build, level, "Bob", pendulum.GetTransform(), Vector3f(0, -2.25f, 0), Vector3f(0.5f, 0.5f, 0.5f),
                build.Lit("Bob", ColorRGBAf(0.9f, 0.75f, 0.2f, 1)), Vector3f(0, 45, 0));
    AddLegacyAnimation(build, level, pendulum, swing);
    Material* flames = build.Asset(Make<Material>());
    flames->SetName("Flames");
    flames->SetShader(build.vertexColorShader);
    AddBrazier(build, level, Vector3f(-2.2f, 0, 0.5f), build.Lit("Iron", ColorRGBAf(0.3f, 0.3f, 0.32f, 1)), flames);
    if (!AddCameraScreen(build, level, Vector3f(2.3f, 1.5f, 1.0f), -20.0f))
        return false;
    AddCamera(build, level, Vector3f(0, 2.0f, -6.5f), Vector3f(5, 0, 0), ColorRGBAf(0.2f, 0.18f, 0.25f, 1));
    return nullptr != AddLevelBasics(build, level, Vector3f(35, 30, 0), ColorRGBAf(1, 0.95f, 0.9f, 1), ColorRGBAf(0.3f, 0.3f, 0.35f, 1));
}

// ----- level 5: procedural materials ----------------------------------------------------------------

// The bricks graph of the level's package: value noise over a brick pattern, tinted into a colour
// output, and the noise through levels into a grey one.
ProceduralKit::Package MakeBricksPackage()
{
    using namespace ProceduralKit;
    Graph graph;
    graph.name = "TourBricks";
    auto input = [&](uint32_t uid, const char* name, uint8_t type, std::initializer_list<float> defaults) {
        InputDef def;
        def.uid = uid;
        def.name = name;
        def.type = type;
        int i = 0;
        for (float v : defaults)
            def.defaults[i++] = v;
        graph.inputs.push_back(def);
    };
    input(1, "$outputsize", kInputInt2, {6, 6});
    input(2, "$randomseed", kInputInt1, {3});
    input(3, "mortar", kInputFloat4, {0.85f, 0.82f, 0.75f, 1});
    input(4, "brick", kInputFloat4, {0.72f, 0.28f, 0.16f, 1});
    auto node = [&](NodeOp op, uint8_t mode, std::initializer_list<float> params, uint16_t a = 0, uint16_t b = 0) -> Node& {
        Node n;
        n.op = op;
        n.mode = mode;
        n.sources[0] = a;
        n.sources[1] = b;
        int i = 0;
        for (float p : params)
            n.params[i++] = p;
        graph.nodes.push_back(n);
        return graph.nodes.back();
    };
    node(NodeOp::kNoise, 0, {8, 4, 0.55f, 0, 0, 0});            // 0
    node(NodeOp::kPattern, 2, {4});                              // 1 bricks
    node(NodeOp::kLevels, 0, {0.0f, 1.0f, 1, 0.7f, 1.0f}, 0);    // 2 noise, lightened
    node(NodeOp::kBlend, 1, {1}, 1, 2);                          // 3 bricks × noise
    Node& colour = node(NodeOp::kColorize, 0, {0, 0, 0, 1, 0, 0, 0, 1}, 3);
    for (uint8_t c = 0; c < 4; ++c)
    {
        colour.bindings.push_back({c, c, 3});
        colour.bindings.push_back({uint8_t(4 + c), c, 4});
    }                                                            // 4
    node(NodeOp::kLevels, 0, {0.2f, 0.8f, 1.6f, 0, 1}, 0);       // 5 height
    graph.outputs.push_back({100, 4, "diffuse"});
    graph.outputs.push_back({101, 5, "height"});
    Package package;
    package.graphs.push_back(graph);
    return package;
}

// Level 5: a turning brick cube and a brick wall whose textures the procedural kit generates while the
// level loads (the load waits for them, so the first frame already shows them).
bool BuildProceduralLevel(TourBuild& build, DataFile& level)
{
    const ProceduralKit::Package package = MakeBricksPackage();
    const ProceduralKit::Graph& graph = package.graphs[0];
    const std::vector<uint8_t> bytes = ProceduralKit::WritePackage(package);
    SubstanceArchive* archive = build.scene.Keep(Make<SubstanceArchive>());
    archive->SetName("TourBricks");
    archive->SetPackageData(bytes.data(), bytes.size());
    level.Add(*archive);

    std::vector<ProceduralTexture*> textures;
    std::set<uint32_t> outputs;
    for (const ProceduralKit::OutputDef& output : graph.outputs)
    {
        ProceduralTexture* texture = build.scene.Keep(Make<ProceduralTexture>());
        texture->SetName((std::string("TourBricks_") + output.name).c_str());
        texture->m_SubstanceTextureUID = uint64_t(output.uid) << 32;
        texture->m_Type = int32_t(textures.size()) + 1;
        texture->m_Mipmaps = 1;
        texture->SetFormat(1);
        texture->SetFilterMode(kTexFilterBilinear);
        textures.push_back(texture);
        outputs.insert(output.uid);
    }
    std::vector<SubstanceInput> inputs;
    for (size_t i = 0; i < graph.inputs.size(); ++i)
    {
        const ProceduralKit::InputDef& def = graph.inputs[i];
        SubstanceInput input;
        input.name = def.name.c_str();
        input.internalType = def.type;
        input.internalIdentifier = def.uid;
        input.internalIndex = uint32_t(i);
        std::memcpy(input.value.scalar, def.defaults, sizeof(input.value.scalar));
        input.alteredTexturesUID = outputs;
        inputs.push_back(input);
    }
    ProceduralMaterial* material = build.scene.Keep(Make<ProceduralMaterial>());
    material->SetName("TourBricks");
    material->SetShader(build.texturedShader);
    FastPropertyName mainTex, colour;
    mainTex.Init("_MainTex");
    colour.Init("_Color");
    material->GetSavedProperties().m_TexEnvs[mainTex].m_Texture = PPtr<Texture>(textures[0]);
    material->GetSavedProperties().m_Colors[colour] = ColorRGBAf(1, 1, 1, 1);
    material->SetPackage(archive);
    material->SetPrototypeName("TourBricks");
    material->SetTextures(textures);
    material->SetInputs(std::move(inputs));
    material->SetLoadingBehavior(ProceduralMaterial::kLoadLinkEarly);
    for (ProceduralTexture* texture : textures)
    {
        texture->SetMaterialReference(material);
        level.Add(*texture);
    }
    level.Add(*material);

    AddBox(build, level, "Ground", Vector3f(0, -0.05f, 0), Vector3f(10, 0.1f, 10), build.Lit("Paving", ColorRGBAf(0.45f, 0.45f, 0.42f, 1)));
    GameObject& wall = AddObject(build, level, "Wall", Vector3f(1.4f, 1.0f, 1.2f), Vector3f(0, 20, 0), Vector3f(2.4f, 2.0f, 0.3f));
    AddTexturedRenderer(build, level, wall, material);
    GameObject& cube = AddObject(build, level, "Cube", Vector3f(-1.2f, 0.8f, 0), Vector3f(0, 30, 0), Vector3f(1.2f, 1.2f, 1.2f));
    AddTexturedRenderer(build, level, cube, material);
    GameObject& camera = AddCamera(build, level, Vector3f(0, 2.2f, -5.5f), Vector3f(15, 0, 0), ColorRGBAf(0.55f, 0.7f, 0.85f, 1));
    if (!AddFlight(build, level, camera, Vector3f(0, 2.2f, -5.5f), Vector3f(15, 0, 0), Vector3f(-1.5f, 2.0f, -4.5f),
                   Vector3f(12, 20, 0), kTourLevelSeconds))
        return false;
    return nullptr != AddLevelBasics(build, level, Vector3f(40, -30, 0), ColorRGBAf(1, 0.97f, 0.9f, 1), ColorRGBAf(0.35f, 0.35f, 0.4f, 1));
}

// ----- level 5: the camera's effects ----------------------------------------------------------------

// A lamp's flare: a bright star at the lamp and two rings on the line through the screen's centre, all
// from one soft round picture.
Flare* MakeLampFlare(TourBuild& build)
{
    Texture2D* glow = MakeTexture(build, "FlareGlow", 64, [](int x, int y) {
        const float dx = (float(x) + 0.5f) / 32.0f - 1.0f, dy = (float(y) + 0.5f) / 32.0f - 1.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float k = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r);
        const uint8_t v = uint8_t(255.0f * k);
        return ColorRGBA32(v, v, v, 255);
    });
    Flare* flare = build.Asset(Make<Flare>());
    flare->SetName("LampFlare");
    flare->Reset();
    flare->m_FlareTexture = glow;
    flare->m_TextureLayout = 2; // the whole picture is one cell
    flare->m_UseFog = false;
    flare->m_Elements.clear();
    const struct
    {
        float position, size;
        ColorRGBAf colour;
    } elements[] = {{0.0f, 8.0f, {1, 1, 1, 1}}, {0.6f, 2.5f, {0.4f, 0.6f, 1, 1}}, {1.4f, 4.0f, {1, 0.5f, 0.3f, 1}}};
    for (const auto& e : elements)
    {
        FlareElement element;
        element.m_Position = e.position;
        element.m_Size = e.size;
        element.m_Color = e.colour;
        flare->m_Elements.push_back(element);
    }
    return flare;
}

// Level 5: a courtyard seen through a warm colour filter on the camera; a projector above casts a ring
// of light on the floor and a lamp glows with a halo and a lens flare.
bool BuildEffectsLevel(TourBuild& build, DataFile& level)
{
    AddStatic(build, level, "Courtyard", Vector3f(0, -0.05f, 2), Vector3f(12, 0.1f, 12), build.Lit("Courtyard", ColorRGBAf(0.55f, 0.55f, 0.6f, 1)));
    Material* stone = build.Lit("Pillar", ColorRGBAf(0.7f, 0.65f, 0.55f, 1));
    AddStatic(build, level, "PillarLeft", Vector3f(-2.5f, 1, 3), Vector3f(0.6f, 2, 0.6f), stone);
    AddStatic(build, level, "PillarRight", Vector3f(2.5f, 1, 3), Vector3f(0.6f, 2, 0.6f), stone);
    AddBox(build, level, "Crate", Vector3f(-0.9f, 0.35f, 1.2f), Vector3f(0.7f, 0.7f, 0.7f), build.Lit("Crate", ColorRGBAf(0.6f, 0.4f, 0.25f, 1)),
           Vector3f(0, 30, 0));

    GameObject& holder = AddObject(build, level, "Projector", Vector3f(0.3f, 4, 1.5f), Vector3f(90, 0, 0));
    Projector& projector = build.scene.AddComponent<Projector>(level, holder);
    projector.m_Orthographic = true;
    projector.m_OrthographicSize = 1.6f;
    projector.m_NearClipPlane = 0.1f;
    projector.m_FarClipPlane = 10.0f;
    projector.m_Material = Tinted(build, "Ring", build.projectorShader, ColorRGBAf(0.3f, 0.6f, 1.0f, 1));

    GameObject& lamp = AddObject(build, level, "Lamp", Vector3f(1.6f, 1.5f, 0.2f));
    Light& light = build.scene.AddComponent<Light>(level, lamp);
    light.m_Type = kPointLight;
    light.m_Color = ColorRGBAf(1.0f, 0.75f, 0.4f, 1);
    light.m_Range = 1.6f;
    light.m_DrawHalo = true;
    light.m_Flare.SetInstanceID(MakeLampFlare(build)->GetInstanceID());
    HaloManager* halos = build.scene.Keep(Make<HaloManager>());
    level.Add(*halos);

    GameObject& camera = AddCamera(build, level, Vector3f(0, 2.0f, -5.5f), Vector3f(12, 0, 0), ColorRGBAf(0.1f, 0.12f, 0.2f, 1));
    build.scene.AddComponent<FlareLayer>(level, camera);
    Material* warm = Tinted(build, "Warm", build.tintShader, ColorRGBAf(1.0f, 0.88f, 0.7f, 1));
    if (AddBehaviour(level, camera, *build.colorFilter, [&](ScriptingObjectPtr instance) {
            static_cast<Tour::ColorFilter*>(instance)->material =
                reinterpret_cast<ZanthEngine::Material*>(ObjectToScriptingObject(warm));
        }) == nullptr)
        return false;
    return nullptr != AddLevelBasics(build, level, Vector3f(50, -30, 0), ColorRGBAf(0.9f, 0.9f, 1, 1), ColorRGBAf(0.25f, 0.25f, 0.3f, 1));
}

// ----- level 7: two players on the network --------------------------------------------------------

// Level 7: a cube on a ring of twelve floor marks, its network view keeping its transform in step on
// every peer; its script (the level's director too) hops it from mark to mark and calls for a new colour
// on every fourth. Played alone it is its own host.
bool BuildNetworkLevel(TourBuild& build, DataFile& level)
{
    AddBox(build, level, "Ground", Vector3f(0, -0.05f, 1), Vector3f(10, 0.1f, 10), build.Lit("Ground", ColorRGBAf(0.4f, 0.45f, 0.5f, 1)));
    Material* mark = build.Lit("Mark", ColorRGBAf(0.85f, 0.85f, 0.8f, 1));
    for (int step = 0; step < 12; ++step)
    {
        ZanthEngine::Vector3 degrees;
        const ZanthEngine::Vector3 at = Tour::NetworkCube::PoseOf(step, degrees);
        AddBox(build, level, "Mark", Vector3f(at.x, 0.01f, at.z), Vector3f(0.5f, 0.02f, 0.5f), mark);
    }
    AddBox(build, level, "Post", Vector3f(0, 0.6f, 1), Vector3f(0.3f, 1.2f, 0.3f), build.Lit("Post", ColorRGBAf(0.5f, 0.35f, 0.25f, 1)));
    ZanthEngine::Vector3 degrees;
    const ZanthEngine::Vector3 start = Tour::NetworkCube::PoseOf(0, degrees);
    GameObject& cube = AddBox(build, level, "Cube", Vector3f(start.x, start.y, start.z), Vector3f(0.6f, 0.6f, 0.6f),
                              build.Lit("Cube", ColorRGBAf(1.0f, 0.55f, 0.15f, 1)), Vector3f(degrees.x, degrees.y, degrees.z));
    NetworkView& view = build.scene.AddComponent<NetworkView>(level, cube);
    view.SetStateSynchronization(kReliableDeltaCompressed);
    view.SetObserved(&cube.GetTransform());
    view.SetViewIDRaw(NetworkViewID::Scene(1));
    if (AddBehaviour(level, cube, *build.networkCube) == nullptr)
        return false;
    AddCamera(build, level, Vector3f(0, 3.2f, -4.5f), Vector3f(30, 0, 0), ColorRGBAf(0.15f, 0.2f, 0.3f, 1));
    return nullptr != AddSunAndSettings(build, level, Vector3f(45, -35, 0), ColorRGBAf(1, 0.97f, 0.92f, 1), ColorRGBAf(0.3f, 0.32f, 0.38f, 1));
}

// ----- level 8: the lights --------------------------------------------------------------------------

bool ReadShader(TourBuild& build, const char* file, const char* name, Shader*& shader);

// A soft disc fading to nothing at its rim, clamped: the spot light's cone.
Texture2D* MakeSpotCookie(TourBuild& build)
{
    constexpr int kSize = 64;
    Texture2D* cookie = MakeImage(build.scene, "SpotCookie", kSize, kSize, [](int x, int y) {
        const float dx = (float(x) + 0.5f) / kSize * 2.0f - 1.0f, dy = (float(y) + 0.5f) / kSize * 2.0f - 1.0f;
        const float edge = std::fmin(1.0f, std::fmax(0.0f, (1.0f - std::sqrt(dx * dx + dy * dy)) * 4.0f));
        return ColorRGBA32(255, 255, 255, uint8_t(edge * 255.0f + 0.5f));
    });
    cookie->SetWrapMode(kTexWrapClamp);
    return build.Listed(cookie);
}

// A per-pixel light; the sun and spot lights cast shadows.
Light& AddShadowedLight(TourBuild& build, DataFile& level, const char* name, int type, const Vector3f& position,
                        const Vector3f& degrees, const ColorRGBAf& colour, float strength)
{
    GameObject& object = AddObject(build, level, name, position, degrees);
    Light& light = build.scene.AddComponent<Light>(level, object);
    light.m_Type = type;
    light.m_Color = colour;
    light.m_Intensity = 1.0f;
    light.m_RenderMode = kLightRenderImportant;
    // A point light's six faces of shadows would cost the level more than the rest of its frame.
    light.m_Shadows.m_Type = type == kPointLight ? 0 : 1;
    light.m_Shadows.m_Strength = strength;
    light.m_Shadows.m_Bias = 0.1f;
    // Medium maps: a quarter of the very high ones' texels, still sharp at the tour's sizes.
    light.m_Shadows.m_Resolution = 1;
    return light;
}

// Level 8: a yard of blocks under a sun and a spot light that cast shadows, and a point light. The forward
// camera shows it first; halfway it hands over to a deferred camera at the same place, which lights the
// same scene through its light buffer.
bool BuildLightsLevel(TourBuild& build, DataFile& level)
{
    Shader* shadowed = nullptr;
    if (!ReadShader(build, "Tour-Shadowed.shader", "Tour-Shadowed", shadowed))
        return false;
    auto material = [&](const char* name, const ColorRGBAf& colour) { return Tinted(build, name, shadowed, colour); };
    // The yard only takes shadows: its own would shade its top.
    GameObject& yard =
        AddBox(build, level, "Yard", Vector3f(0, -0.05f, 1), Vector3f(12, 0.1f, 10), material("Yard", ColorRGBAf(0.75f, 0.75f, 0.72f, 1)));
    yard.QueryComponent<MeshRenderer>()->SetCastShadows(false);
    Material* stone = material("Block", ColorRGBAf(0.8f, 0.55f, 0.35f, 1));
    AddBox(build, level, "Pillar", Vector3f(-2.4f, 1.0f, 2.0f), Vector3f(0.6f, 2.0f, 0.6f), stone);
    AddBox(build, level, "Block", Vector3f(0.2f, 0.4f, 0.6f), Vector3f(0.8f, 0.8f, 0.8f), stone, Vector3f(0, 25, 0));
    AddBox(build, level, "Post", Vector3f(2.6f, 0.6f, 1.4f), Vector3f(0.35f, 1.2f, 0.35f), material("Post", ColorRGBAf(0.4f, 0.6f, 0.8f, 1)));

    // The sun from the left; a spot light from above at the block; a point light beside the post.
    AddShadowedLight(build, level, "Sun", kDirectionalLight, Vector3f(0, 10, 0), Vector3f(50, 60, 0),
                     ColorRGBAf(0.85f, 0.8f, 0.7f, 1), 0.7f);
    Light& spot = AddShadowedLight(build, level, "Spot", kSpotLight, Vector3f(-0.6f, 3.6f, -0.6f), Vector3f(70, 30, 0),
                                   ColorRGBAf(1.0f, 0.85f, 0.5f, 1), 0.8f);
    spot.m_Range = 7.0f;
    spot.m_SpotAngle = 50.0f;
    spot.m_Cookie.SetInstanceID(MakeSpotCookie(build)->GetInstanceID());
    Light& point = AddShadowedLight(build, level, "Lamp", kPointLight, Vector3f(1.7f, 0.9f, 0.3f), Vector3f(0, 0, 0),
                                    ColorRGBAf(0.4f, 0.7f, 1.0f, 1), 0.8f);
    point.m_Intensity = 1.6f;
    point.m_Range = 5.0f;

    const ColorRGBAf sky(0.12f, 0.14f, 0.2f, 1);
    GameObject& forward = AddCamera(build, level, Vector3f(0, 3.6f, -6.0f), Vector3f(26, 0, 0), sky);
    forward.QueryComponent<Camera>()->SetRenderingPathSetting(1);
    GameObject& deferred = AddCamera(build, level, Vector3f(0, 3.6f, -6.0f), Vector3f(26, 0, 0), sky);
    deferred.SetName("Deferred Camera");
    Camera& deferredCamera = *deferred.QueryComponent<Camera>();
    deferredCamera.SetRenderingPathSetting(2);
    deferredCamera.SetEnabled(false);
    if (AddBehaviour(level, forward, *build.handover, [](ScriptingObjectPtr instance) {
            auto* handover = static_cast<Tour::Handover*>(instance);
            handover->seconds = kTourLevelSeconds / 2.0f;
            handover->next = Script::NewString("Deferred Camera");
        }) == nullptr)
        return false;

    GameObject& director = AddObject(build, level, "Director", Vector3f(0, 0, 0));
    if (AddBehaviour(level, director, *build.director, [](ScriptingObjectPtr instance) {
            static_cast<Tour::TourDirector*>(instance)->seconds = kTourLevelSeconds;
        }) == nullptr)
        return false;
    RenderSettings* settings = build.scene.Keep(Make<RenderSettings>());
    settings->m_AmbientLight = ColorRGBAf(0.18f, 0.18f, 0.22f, 1);
    level.Add(*settings);
    return true;
}

// ----- the level table ------------------------------------------------------------------------------

struct TourLevel
{
    const char* name;
    bool (*build)(TourBuild& build, DataFile& level);
};
const TourLevel kTourLevels[] = {
    {"Terrain", &BuildTerrainLevel},
    {"Character", &BuildCharacterLevel},
    {"Physics", &BuildPhysicsLevel},
    {"Legacy", &BuildLegacyLevel},
    {"Procedural", &BuildProceduralLevel},
    {"Effects", &BuildEffectsLevel},
    {"Network", &BuildNetworkLevel},
    {"Lights", &BuildLightsLevel},
};

bool ReadShader(TourBuild& build, const char* file, const char* name, Shader*& shader)
{
    EngineString text;
    const std::string path = std::string(ZANTH_SAMPLE_SHADERS_DIR) + "/" + file;
    if (!ReadStringFromFile(&text, path))
    {
        ZANTH_LOG_ERROR("Could not read %s", path.c_str());
        return false;
    }
    shader = build.Asset(Make<Shader>());
    shader->SetText(text);
    shader->SetName(name);
    return true;
}
} // namespace

std::vector<std::string> TourLevelPaths()
{
    std::vector<std::string> paths;
    for (const TourLevel& level : kTourLevels)
        paths.push_back(std::string("Assets/Tour/") + level.name + ".scene");
    return paths;
}

bool WriteTourLevels(MadeObjects& scene, const std::string& folder, DataFile& resources, DataFile& mainData, DataFile& shared0,
                     PreloadData& preload0, Shader& treeLeaves)
{
    TourBuild build(scene, shared0, preload0);
    build.treeLeaves = &treeLeaves;
    if (!ReadShader(build, "Tour-Lit.shader", "Tour-Lit", build.litShader) ||
        !ReadShader(build, "Sample-VertexColor.shader", "Sample-VertexColor", build.vertexColorShader) ||
        !ReadShader(build, "Tour-Textured.shader", "Tour-Textured", build.texturedShader) ||
        !ReadShader(build, "Tour-Tint.shader", "Tour-Tint", build.tintShader) ||
        !ReadShader(build, "Tour-Projector.shader", "Tour-Projector", build.projectorShader))
        return false;
    build.cube = MakeCube(build);
    build.texturedCube = MakeTexturedCube(build);
    build.director = build.Script(Script::ClassOf<Tour::TourDirector>());
    build.flight = build.Script(Script::ClassOf<Tour::Flight>());
    build.rayProbe = build.Script(Script::ClassOf<Tour::RayProbe>());
    build.seeker = build.Script(Script::ClassOf<Tour::Seeker>());
    build.greeter = build.Script(Script::ClassOf<Tour::Greeter>());
    build.terrain = build.Script(Script::ClassOf<ZanthEngine::Terrain>());
    build.colorFilter = build.Script(Script::ClassOf<Tour::ColorFilter>());
    build.handover = build.Script(Script::ClassOf<Tour::Handover>());
    build.networkCube = build.Script(Script::ClassOf<Tour::NetworkCube>());
    build.cameraScreen = build.Script(Script::ClassOf<Tour::CameraScreen>());
    if (build.networkCube == nullptr || build.cameraScreen == nullptr || build.director == nullptr || build.flight == nullptr || build.rayProbe == nullptr || build.seeker == nullptr || build.greeter == nullptr ||
        build.terrain == nullptr || build.colorFilter == nullptr || build.handover == nullptr)
        return false;

    // The first level goes into mainData; level N into "level<N-1>" with its preload list in
    // "sharedassets<N>.assets", which keeps shared0's assets loaded with it.
    std::vector<std::unique_ptr<DataFile>> levels, preloads;
    bool built = kTourLevels[0].build(build, mainData);
    for (size_t i = 1; built && i < std::size(kTourLevels); ++i)
    {
        levels.push_back(std::make_unique<DataFile>("level" + std::to_string(i - 1), "level" + std::to_string(i - 1)));
        const std::string shared = "sharedassets" + std::to_string(i) + ".assets";
        preloads.push_back(std::make_unique<DataFile>(shared, shared));
        built = kTourLevels[i].build(build, *levels.back());
    }
    if (!built)
        return false;
    // Every level's preload list names all of shared0 (the levels' own objects are made first, so the
    // assets they added are in it too).
    for (auto& preload : preloads)
    {
        PreloadData* list = scene.Keep(Make<PreloadData>());
        for (Object* asset : build.assets)
            list->m_Assets.push_back(PPtr<Object>(asset));
        preload->Add(*list);
    }
    std::vector<DataFile*> written{&mainData};
    for (size_t i = 0; i < levels.size(); ++i)
        written.insert(written.end(), {levels[i].get(), preloads[i].get()});
    for (DataFile* file : written)
    {
        file->ReferTo(shared0);
        file->ReferTo(resources);
    }
    shared0.ReferTo(resources);
    bool ok = resources.Write(folder) && shared0.Write(folder);
    for (DataFile* file : written)
        ok = ok && file->Write(folder);
    return ok && WriteTourScreenMovie(folder + "/Screen.mp4");
}

bool WriteTourScreenMovie(const std::string& path)
{
    // Nine frames round the colour wheel over a lower half going from black to white (the last one blue),
    // so which frame is shown is plain to see.
    VideoKit::MovieSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.framesPerSecond = 30;
    spec.frameColors = {0xe04040, 0xe09040, 0xd0d040, 0x60d040, 0x40d0a0, 0x40a0e0, 0x5060e0, 0xa050e0, 0xe050b0};
    spec.bottomColors = {0x101010, 0x303030, 0x505050, 0x707070, 0x909090, 0xb0b0b0, 0xd0d0d0, 0xf0f0f0, 0x202060};
    std::string error;
    if (!VideoKit::WriteMovie(path, spec, &error))
    {
        ZANTH_LOG_ERROR("Could not write the screen's movie %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

std::vector<std::string> VideoLevelPaths() { return {"Assets/Tour/Video.scene"}; }

bool WriteVideoLevels(MadeObjects& scene, const std::string& folder, DataFile& resources, DataFile& mainData,
                      DataFile& shared0, PreloadData& preload0, Shader& spriteShader)
{
    TourBuild build(scene, shared0, preload0);
    build.cameraScreen = build.Script(Script::ClassOf<Tour::CameraScreen>());
    if (build.cameraScreen == nullptr)
        return false;
    // The screen: a flat box facing the camera, the camera's picture across its front.
    Material* screen = build.Asset(Make<Material>());
    screen->SetName("Screen");
    screen->SetShader(&spriteShader);
    FastPropertyName colour;
    colour.Init("_Color");
    screen->GetSavedProperties().m_Colors[colour] = ColorRGBAf(1, 1, 1, 1);
    AddCamera(build, mainData, Vector3f(0, 0, -5), Vector3f(0, 0, 0), ColorRGBAf(0.1f, 0.1f, 0.15f, 1));
    // A quad facing the camera, the picture's bottom row at its bottom.
    const Vector3f corners[4] = {{-1.6f, -0.9f, 0}, {1.6f, -0.9f, 0}, {1.6f, 0.9f, 0}, {-1.6f, 0.9f, 0}};
    const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const ColorRGBA32 white[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                  ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)};
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    Mesh* mesh = build.Asset(Make<Mesh>());
    mesh->SetName("ScreenQuad");
    mesh->SetVertices(corners, 4);
    mesh->SetUv(0, uvs, 4);
    mesh->SetColors32(white, 4);
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();
    GameObject& quad = AddObject(build, mainData, "Screen", Vector3f(0, 0, 0));
    build.scene.AddComponent<MeshFilter>(mainData, quad).SetSharedMesh(mesh);
    MeshRenderer& renderer = build.scene.AddComponent<MeshRenderer>(mainData, quad);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(screen, 0);
    if (AddBehaviour(mainData, quad, *build.cameraScreen) == nullptr)
        return false;
    RenderSettings* settings = build.scene.Keep(Make<RenderSettings>());
    settings->m_AmbientLight = ColorRGBAf(1, 1, 1, 1);
    mainData.Add(*settings);
    mainData.ReferTo(shared0);
    mainData.ReferTo(resources);
    shared0.ReferTo(resources);
    return resources.Write(folder) && shared0.Write(folder) && mainData.Write(folder);
}

bool WriteVideoCameraMovie(const std::string& path)
{
    // Eight frames, each half in its own colour, so where and which frame is shown is plain to see.
    VideoKit::MovieSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.framesPerSecond = 30;
    spec.frameColors = {0xe02020, 0x20e020, 0x2020e0, 0xe0e020, 0x20e0e0, 0xe020e0, 0xf0f0f0, 0x808080};
    spec.bottomColors = {0x202020, 0xe08020, 0x8020e0, 0x20a060, 0xa06020, 0x2060a0, 0x606060, 0xe0e0e0};
    std::string error;
    if (!VideoKit::WriteMovie(path, spec, &error))
    {
        ZANTH_LOG_ERROR("Could not write the camera movie %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}
