#include "Tools/DataBuilder/Tour/TourBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Foundation/Logging/LogAssert.h"
#include "Game/Tour/TourBehaviours.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/TerrainApi.h"
#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/TerrainPrefabs.h"

namespace TourData
{
namespace
{
constexpr int kTerrainSamples = 129;
constexpr float kTerrainSpacing = 1.25f, kTerrainHeight = 12.0f;
constexpr float kTerrainExtent = float(kTerrainSamples - 1) * kTerrainSpacing;
constexpr int kTreeCount = 2000;
constexpr float kFogEnd = 90.0f;

// Rolling hills, 0 to 1.
float Hills(float x, float z)
{
    const float h = 0.3f + 0.18f * std::sin(x * 0.13f) * std::cos(z * 0.11f) + 0.12f * std::sin((x + 2.0f * z) * 0.06f) +
                    0.04f * std::sin(x * 0.5f + z * 0.3f);
    return h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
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
} // namespace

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
    // Past the fog's end every fragment comes out in the sky's colour, which the clear already gave.
    camera.QueryComponent<Camera>()->SetFar(kFogEnd);
    if (!AddFlight(build, level, camera, Vector3f(6, 14, -4), Vector3f(22, 35, 0), Vector3f(40, 10, 22), Vector3f(15, 80, 0),
                   kTourLevelSeconds))
        return false;
    Material* cool = Tinted(build, "Morning", build.tintShader, ColorRGBAf(0.88f, 0.96f, 1.0f, 1));
    if (AddBehaviour(level, camera, *build.colorFilter, [&](ScriptingObjectPtr instance) {
            static_cast<Tour::ColorFilter*>(instance)->material =
                reinterpret_cast<ZanthEngine::Material*>(ObjectToScriptingObject(cool));
        }) == nullptr)
        return false;
    // The sun's map at the low resolution (a side of 1024 at 1280 x 720, not 2048): its casters are mostly
    // the trees' cut-out cards, whose fill at the larger side cost about a sixth of the frame.
    RenderSettings* settings = AddLevelBasics(build, level, Vector3f(45, 140, 0), ColorRGBAf(1, 0.95f, 0.85f, 1),
                                              ColorRGBAf(0.3f, 0.32f, 0.38f, 1), true, 0);
    if (settings == nullptr)
        return false;
    // Linear fog into the sky's colour over the far hills.
    settings->m_Fog = true;
    settings->m_FogMode = kFogLinear;
    settings->m_FogColor = sky;
    settings->m_LinearFogStart = 20.0f;
    settings->m_LinearFogEnd = kFogEnd;
    return true;
}
} // namespace TourData
