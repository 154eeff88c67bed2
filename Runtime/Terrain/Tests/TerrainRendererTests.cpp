/*
 * Checks which quadtree patches terrain renderers choose, how splat layers become material passes
 * and a base map, and how terrain instances and the manager keep their state. Results are read
 * back from nodes, materials, raw image bytes and counters; no test here renders a frame. A test
 * first makes terrain data and fills its heights, then builds a renderer, splat materials or an
 * instance on top of it. Tests of renderer sets also need a current camera before they cull, and
 * they advance frames through the time manager.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestEnvironment.h"

namespace terrain_renderer_tests
{
// Samples stay between 2000 and 14000, where 32766 stands for the full height. At a height scale
// of 200 that is roughly 12 to 85 units, uneven along both axes, so coarse patches have a real
// error to measure.
int Bumps(int x, int y) { return int(8000 + 6000 * std::sin(float(x) * 0.37f) * std::cos(float(y) * 0.29f)); }

// (x, y, level) of every drawn patch.
std::map<std::tuple<int, int, int>, int> DrawnPatches(const TerrainRenderer& renderer)
{
    // The value kept for each patch is its edge mask. Levels belong in the key because x and y
    // count patches of the node's own level, so (0, 0) occurs at every level.
    std::map<std::tuple<int, int, int>, int> drawn;
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.state == QuadTreeNode::kDrawn)
            drawn[{node.x, node.y, node.level}] = node.edgeMask;
    return drawn;
}

// The level drawn over full-resolution sample cell (cx, cy) of a terrain of n cells a side.
int LevelAt(const TerrainRenderer& renderer, int cx, int cy)
{
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.state == QuadTreeNode::kDrawn)
        {
            // A patch of level L spans 16 << L cells: 16 at level 0, 64 at level 2. Node (1, 0) of
            // level 1 therefore covers cells 32 to 63 along x. The ranges are half open, so a cell
            // on a border belongs to the patch that starts there.
            const int size = 16 << node.level;
            if (cx >= node.x * size && cx < (node.x + 1) * size && cy >= node.y * size && cy < (node.y + 1) * size)
                return node.level;
        }
    // No drawn patch covers the cell. Callers that compare levels must rule this value out first,
    // as -1 is only one away from level 0.
    return -1;
}

// Tests of level selection on bare renderers, without a terrain instance around them.
class TerrainLOD : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // Errors are measured in pixels, so the window size is fixed to make the chosen levels
        // repeatable.
        GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    }
};

TEST_F(TerrainLOD, AFlatTerrainIsOnePatchUnlessTheCameraIsInsideAPatchBox)
{
    TerrainData& data = MakeTerrainData();
    // 129 samples make 128 cells a side, so the root is level 3 (16 << 3 = 128). With all heights
    // equal a coarse patch has no error, and only the camera's position can force a split.
    FillHeights(data, 129, Vector3f(1, 100, 1), [](int, int) { return 0; });
    TerrainRenderer renderer(0, &data, Vector3f::zero, -1);
    Camera& camera = MakeCamera(Vector3f(-50, 30, -50), Vector3f(30, 45, 0));
    renderer.SelectLOD(camera, 0, 5, 1000);
    EXPECT_EQ(DrawnPatches(renderer).size(), 1u);
    // Inside the root's (flat) box every box containing the camera splits down to level 0.
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(10, 0, 10));
    renderer.SelectLOD(camera, 0, 5, 1000);
    // Cell (10, 10) shares its patch with the camera at every level, so splitting goes on down to
    // the finest one.
    EXPECT_EQ(LevelAt(renderer, 10, 10), 0);
    // The root splits into quadrants of 64 cells. Cell (120, 120) lies in the quadrant away from
    // the camera, which has no error and so stays whole at level 2.
    EXPECT_EQ(LevelAt(renderer, 120, 120), 2);
}

TEST_F(TerrainLOD, TheMaximumLODAndThePixelErrorBoundTheChosenLevels)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 257, Vector3f(1, 200, 1), Bumps);
    TerrainRenderer renderer(0, &data, Vector3f::zero, -1);
    Camera& camera = MakeCamera(Vector3f(5, 60, 5), Vector3f(40, 45, 0));
    struct Case
    {
        // The finest level that selection may use, passed on as given, negative values included.
        int maximumLOD;
        int finest;
    };
    // A limit of 2 stops splitting at level 2, while -3 must act like 0 because no level is finer
    // than 0.
    for (const Case& c : {Case{2, 2}, Case{-3, 0}, Case{0, 0}})
    {
        // The tiny pixel error makes nearly any height difference count, so the level limit
        // decides the finest patch rather than the error.
        renderer.SelectLOD(camera, c.maximumLOD, 0.01f, 1000);
        // Starts above any level this terrain has, so the expectation also fails when no patch is
        // drawn.
        int finest = 99;
        for (const auto& [patch, mask] : DrawnPatches(renderer))
            finest = std::min(finest, std::get<2>(patch));
        EXPECT_EQ(finest, c.finest) << "maximum LOD " << c.maximumLOD;
    }
    // A patch is coarse once its error covers fewer than pixelError pixels: doubling the pixel error
    // halves that distance, so fewer patches are drawn.
    renderer.SelectLOD(camera, 0, 2, 1000);
    const size_t fine = DrawnPatches(renderer).size();
    renderer.SelectLOD(camera, 0, 4, 1000);
    const size_t coarse = DrawnPatches(renderer).size();
    EXPECT_LT(coarse, fine);
}

// Two renderers share one set of heights and stand side by side, the second shifted by the 128
// units the first one covers. The camera sits 2 units before the seam, so fine patches meet there.
TEST_F(TerrainLOD, DrawnNeighboursDifferByAtMostOneLevelAlsoAcrossTwoTerrains)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 129, Vector3f(1, 20, 1), Bumps);
    TerrainRenderer left(0, &data, Vector3f::zero, -1);
    TerrainRenderer right(0, &data, Vector3f(128, 0, 0), -1);
    Camera& camera = MakeCamera(Vector3f(126, 4, 60), Vector3f(10, 90, 0));
    left.SelectLOD(camera, 0, 6, 1000);
    right.SelectLOD(camera, 0, 6, 1000);
    // The right-hand neighbour goes in the third place and the left-hand one in the first. The
    // links are made in both directions, and both must exist before either restriction runs, or
    // levels across the seam would not be compared.
    left.SetNeighbors(nullptr, nullptr, &right, nullptr);
    right.SetNeighbors(&left, nullptr, nullptr, nullptr);
    // Runs after both selections because it adjusts levels already chosen; selecting again
    // afterwards would choose them anew.
    left.EnforceNeighborRestriction();
    right.EnforceNeighborRestriction();
    // Sample the levels along both sides of every cell edge, across the seam at cell 128 too.
    auto level = [&](int cx, int cy) { return cx < 128 ? LevelAt(left, cx, cy) : LevelAt(right, cx - 128, cy); };
    std::set<int> levels;
    // The loops stop one short of the last cell because each step also reads cx + 1 and cy + 1. At
    // cx = 127 the pair is cell 127 of the left terrain and cell 0 of the right one.
    for (int cx = 0; cx < 255; ++cx)
        for (int cy = 0; cy < 127; ++cy)
        {
            levels.insert(level(cx, cy));
            // A hole in the cover reads as -1, which would pass the difference checks below beside
            // a level 0 patch, so it has to fail here.
            ASSERT_GE(level(cx, cy), 0);
            EXPECT_LE(std::abs(level(cx, cy) - level(cx + 1, cy)), 1) << cx << "," << cy;
            EXPECT_LE(std::abs(level(cx, cy) - level(cx, cy + 1)), 1) << cx << "," << cy;
        }
    // Fine near the camera at the seam, coarse far from it: the restriction had work to do.
    EXPECT_GE(levels.size(), 3u);
}

// Tests of the splat materials and of the base map blended from the layers, with small flat
// shaders standing under the names the materials use.
class TerrainSplats : public TerrainTest
{
protected:
    // Must run before materials are requested. The tags of the first-pass shader can be replaced,
    // while the add pass keeps a count of four layers.
    void MakeBuiltinShaders(const char* firstTags = "\"SplatCount\" = \"4\"")
    {
        const char* properties = "_Control (\"c\", 2D) = \"black\" {}\n_Splat0 (\"0\", 2D) = \"white\" {}\n"
                                 "_Splat1 (\"1\", 2D) = \"white\" {}\n_Splat2 (\"2\", 2D) = \"white\" {}\n"
                                 "_Splat3 (\"3\", 2D) = \"white\" {}\n_MainTex (\"m\", 2D) = \"white\" {}";
        first = &MakeShader(FlatShaderText("Nature/Terrain/Diffuse", "1.0, 0.0, 0.0, 1.0", properties, firstTags),
                            "Nature/Terrain/Diffuse");
        add = &MakeShader(FlatShaderText("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "0.0, 0.0, 1.0, 1.0",
                                         properties, "\"SplatCount\" = \"4\""),
                          "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
        diffuse = &MakeShader(FlatShaderText("Diffuse", "0.0, 1.0, 0.0, 1.0", "_MainTex (\"m\", 2D) = \"white\" {}"),
                              "Diffuse");
    }
    // Fills every mip level with the one colour by hand, so the blend gets the same value
    // whichever level it reads. The bytes are copied as they lie in ColorRGBA32, which fits only
    // the RGBA32 format asked for here.
    Texture2D& SolidTexture(int size, ColorRGBA32 colour)
    {
        Texture2D& texture = Make<Texture2D>();
        texture.InitTexture(size, size, RGBA32, Texture2D::kMipMapFlag, 1);
        for (int mip = 0; mip < texture.GetMipCount(); ++mip)
        {
            ImageReference image;
            texture.GetImageReference(&image, 0, mip);
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                    std::memcpy(image.GetRowPtr(y) + 4 * x, &colour, 4);
        }
        return texture;
    }
    Shader* first = nullptr;
    Shader* add = nullptr;
    Shader* diffuse = nullptr;
};

TEST_F(TerrainSplats, FiveLayersMakeTwoPassesTheAddPassAQueueStepLater)
{
    MakeBuiltinShaders();
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 17, Vector3f(1, 1, 1), [](int, int) { return 0; });
    // Four layers fit a pass, so the fifth, index 4, needs a second pass and a second alpha map.
    std::vector<SplatPrototype> layers(5);
    for (SplatPrototype& layer : layers)
        layer.texture = &SolidTexture(4, ColorRGBA32(255, 255, 255, 255));
    data.GetSplatDatabase().SetSplatPrototypes(layers.data(), 5);
    data.GetSplatDatabase().SetResolutions(16, 16);
    LogCapture log;
    // No alpha maps were set, so this call has to come after the layers and resolutions are known:
    // it makes the maps that are compared with _Control below.
    data.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    SplatMaterials materials(&data);
    int passes = 0;
    Material* const* pass = materials.GetPassMaterials(nullptr, passes);
    ASSERT_EQ(passes, 2);
    EXPECT_EQ(pass[0]->GetShader(), first);
    EXPECT_EQ(pass[1]->GetShader(), add);
    // One queue step later makes the add pass draw after the first pass it adds to.
    EXPECT_EQ(pass[1]->GetActualRenderQueue(), add->GetParsedForm()->renderQueue + 1);
    EXPECT_EQ(pass[0]->GetActualRenderQueue(), first->GetParsedForm()->renderQueue);
    FastPropertyName control, splat0;
    EXPECT_EQ(pass[0]->GetTexture(control.Init("_Control")), data.GetSplatDatabase().GetAlphaTexture(0));
    EXPECT_EQ(pass[1]->GetTexture(control.Init("_Control")), data.GetSplatDatabase().GetAlphaTexture(1));
    // Slots start again in each pass: layer 4 is the add pass's _Splat0, weighed by alpha map 1.
    EXPECT_EQ(pass[1]->GetTexture(splat0.Init("_Splat0")), static_cast<Texture2D*>(layers[4].texture));
    // Asking again keeps the same materials; the base map draws with "Diffuse".
    int again = 0;
    EXPECT_EQ(materials.GetPassMaterials(nullptr, again)[1], pass[1]);
    EXPECT_EQ(materials.GetBaseMapMaterial(nullptr)->GetShader(), diffuse);
    EXPECT_FALSE(log.Contains("Unable to find shaders"));
}

// The template's own shader replaces the built-in first pass, and no add pass is made for it.
TEST_F(TerrainSplats, ATemplateWithoutTheSplatCountTagDrawsOnePass)
{
    MakeBuiltinShaders();
    Shader& plain = MakeShader(FlatShaderText("Custom/Plain", "1.0, 1.0, 1.0, 1.0", "_MainTex (\"m\", 2D) = \"white\" {}"));
    Material* materialTemplate = Material::CreateMaterial(plain, 0);
    // This material does not come from a fixture helper, so its id is entered by hand in the list
    // of objects the test made.
    m_Made.push_back(materialTemplate->GetInstanceID());
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 17, Vector3f(1, 1, 1), [](int, int) { return 0; });
    std::vector<SplatPrototype> layers(3);
    data.GetSplatDatabase().SetSplatPrototypes(layers.data(), 3);
    SplatMaterials materials(&data);
    int passes = 0;
    Material* const* pass = materials.GetPassMaterials(materialTemplate, passes);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(pass[0]->GetShader(), &plain);
}

TEST_F(TerrainSplats, OneFullLayerGivesTheTextureTimes255Over256AndNoLayersGiveWhite)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 17, Vector3f(1, 1, 1), [](int, int) { return 0; });
    SplatDatabase& splats = data.GetSplatDatabase();
    // The first number is the alpha map resolution and the second the base map's, hence the 8 * 8
    // * 4 bytes checked below.
    splats.SetResolutions(16, 8);
    splats.RegenerateBaseMap(false);
    const uint8_t* white = splats.GetBaseMap()->GetRawImageData();
    EXPECT_TRUE(std::all_of(white, white + 8 * 8 * 4, [](uint8_t b) { return b == 255; }));

    SplatPrototype layer;
    layer.texture = &SolidTexture(16, ColorRGBA32(255, 128, 10, 255));
    layer.tileSize = Vector2f(16, 16);
    splats.SetSplatPrototypes(&layer, 1);
    // The test sets no alpha map for the new layer. This call supplies it, and the pixels below
    // show that layer 0 gets the full weight of 255.
    splats.AfterLoad(0);
    LogCapture log;
    splats.RegenerateBaseMap(false);
    const uint8_t* pixel = splats.GetBaseMap()->GetRawImageData();
    for (int i = 0; i < 8 * 8; ++i)
    {
        // Each channel is colour * 255 / 256, rounded down: 255 gives 254, 128 gives 127 (from
        // 127.5) and 10 gives 9 (from 9.96).
        ASSERT_EQ(pixel[4 * i + 0], 254);
        ASSERT_EQ(pixel[4 * i + 1], 127);
        ASSERT_EQ(pixel[4 * i + 2], 9);
        // The layer's alpha of 255 does not reach the base map; with a layer present the blended
        // alpha is 0.
        ASSERT_EQ(pixel[4 * i + 3], 0);
    }
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(TerrainSplats, AnAlphaMapSmallerThanItsResolutionShrinksItBeforeTheBlendReadsTheWeights)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 17, Vector3f(1, 1, 1), [](int, int) { return 0; });
    SplatDatabase& splats = data.GetSplatDatabase();
    SplatPrototype layer;
    layer.texture = &SolidTexture(16, ColorRGBA32(200, 100, 50, 255));
    splats.SetSplatPrototypes(&layer, 1);
    // An alpha map of 8 x 8 where the resolution says 32: the weights are 8 x 8.
    Texture2D& alpha = Make<Texture2D>();
    alpha.InitTexture(8, 8, ARGB32, 0, 1);
    ImageReference image;
    alpha.GetImageReference(&image, 0, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // In ARGB32 the red byte comes second, and red holds the weight of layer 0. Columns 0
            // to 3 get full weight and columns 4 to 7 none.
            const uint8_t argb[4] = {0, uint8_t(x < 4 ? 255 : 0), 0, 0};
            std::memcpy(image.GetRowPtr(y) + 4 * x, argb, 4);
        }
    const PPtr<Texture2D> alphaTextures[] = {&alpha};
    splats.SetAlphaTextures(alphaTextures, 1);
    // 32 contradicts the 8 x 8 map on purpose. Weights indexed with 32 to a row would not match
    // the 64 that exist, so the resolution must drop to 8 before the blend.
    splats.SetResolutions(32, 16);
    LogCapture log;
    splats.RegenerateBaseMap(false);
    EXPECT_EQ(log.CountContaining("alphamap 0 texture size doesn't match alphamap resolution"), 1u);
    EXPECT_EQ(splats.GetAlphamapResolution(), 8);
    // Left half weighed 255, right half 0, with the base map's 16 columns over the 8 alpha columns.
    const uint8_t* pixel = splats.GetBaseMap()->GetRawImageData();
    EXPECT_EQ(pixel[0], 199);
    // Base map column 7 falls in alpha column 3 (7 * 8 / 16), still at full weight: 200 * 255 /
    // 256 gives 199. Column 8 falls in alpha column 4, whose weight is 0.
    EXPECT_EQ(pixel[4 * 7], 199);
    EXPECT_EQ(pixel[4 * 8], 0);
    EXPECT_EQ(pixel[4 * (16 * 15 + 15)], 0);
}

// 128 layers at four to a pass fill 32 passes. Loading has to cut a larger stored count down to
// that and cope with alpha maps that are absent.
TEST_F(TerrainSplats, StoredLayersBeyondThePassSlotsAndMissingAlphaMapsAreRefusedOnLoad)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 17, Vector3f(1, 1, 1), [](int, int) { return 0; });
    std::vector<SplatPrototype> layers(128);
    data.GetSplatDatabase().SetSplatPrototypes(layers.data(), 128);
    std::vector<uint8_t> bytes = WriteObjectBytes(data);
    // The stored form with a 129th layer and no alpha maps: the layer count is the first 128 stored.
    const int32_t stored = 128, damaged = 129;
    size_t count = 0;
    // Steps through the bytes four at a time, comparing whole 32-bit values. The bound keeps the
    // comparison inside the buffer, and the assertion after the loop catches a count that was not
    // found.
    while (count + 4 <= bytes.size() && std::memcmp(&bytes[count], &stored, 4) != 0)
        count += 4;
    ASSERT_LT(count, bytes.size());
    std::memcpy(&bytes[count], &damaged, 4);
    const size_t layerBytes = 32;
    const size_t end = count + 4 + 128 * layerBytes;
    bytes.insert(bytes.begin() + std::ptrdiff_t(end), bytes.begin() + std::ptrdiff_t(end - layerBytes),
                 bytes.begin() + std::ptrdiff_t(end));
    LogCapture log;
    TerrainData& loaded = MakeTerrainData();
    ReadObjectBytes(loaded, bytes.data(), bytes.size());
    EXPECT_EQ(loaded.GetSplatDatabase().GetSplatPrototypes().size(), 128u);
    EXPECT_TRUE(log.Contains("Terrain has 129 splat layers"));
    EXPECT_TRUE(log.Contains("Terrain has 0 alpha maps for 128 splat layers"));
    // Loading alone leaves the terrain without alpha maps; waking it makes them. 128 layers need
    // 32 maps, so index 31 is the last one.
    loaded.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_NE(loaded.GetSplatDatabase().GetAlphaTexture(31), nullptr);
    int passes = 0;
    SplatMaterials materials(&loaded);
    materials.GetPassMaterials(nullptr, passes);
    EXPECT_LE(passes, SplatMaterials::kMaxPasses);
}

// Tests of the renderer sets a terrain instance keeps for each camera, of its pending changes and
// of the manager's list of terrains.
class TerrainInstances : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
        time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    }
    // Each update counts as one frame, the unit in which a set's idle time is measured.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            time->Update();
    }
    TimeManager* time = nullptr;
};

TEST_F(TerrainInstances, AnIdleRendererSetIsDroppedAfter101FramesAndAnExcludedCameraGetsNone)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 17, Vector3f(1, 1, 1), [](int, int) { return 0; });
    TerrainInstance& terrain = MakeTerrain(data, Vector3f::zero);
    Camera& camera = MakeCamera(Vector3f(8, 10, -10), Vector3f(30, 0, 0));
    Camera& other = MakeCamera(Vector3f(8, 10, -10), Vector3f(30, 0, 0));
    // Culling works for the current camera, so it must be set before each cull; otherwise the set
    // would be made or renewed for another camera.
    GetRenderManager().SetCurrentCamera(&camera);
    GetTerrainManager()->CullAllTerrains(camera.GetCullingMask());
    GetRenderManager().SetCurrentCamera(&other);
    GetTerrainManager()->CullAllTerrains(other.GetCullingMask());
    ASSERT_EQ(terrain.GetRendererSetCount(), 2u);
    // Only the second camera keeps culling; the first camera's set goes once it is idle for over 100 frames.
    Frames(100);
    // The first camera's set has now been idle for exactly 100 frames, which is still allowed.
    // This cull also renews the second camera's set.
    GetTerrainManager()->CullAllTerrains(other.GetCullingMask());
    EXPECT_EQ(terrain.GetRendererSetCount(), 2u);
    Frames(1);
    // At 101 idle frames the first set is over the limit, while the second has been idle for one.
    // Culling is what removes old sets, so advancing the frames is not enough.
    GetTerrainManager()->CullAllTerrains(other.GetCullingMask());
    ASSERT_EQ(terrain.GetRendererSetCount(), 1u);
    EXPECT_EQ(terrain.GetRendererSet(0).camera, &other);

    Camera& blind = MakeCamera(Vector3f(8, 10, -10), Vector3f(30, 0, 0));
    // Clears the bit of layer 0, the terrain's layer, and leaves all others set. The camera then
    // gets a null result and no set is made for it.
    blind.SetCullingMask(~1u);
    GetRenderManager().SetCurrentCamera(&blind);
    EXPECT_EQ(terrain.GetRenderersForCurrentCamera(), nullptr);
    EXPECT_EQ(terrain.GetRendererSetCount(), 1u);
}

TEST_F(TerrainInstances, ChangesAreCollectedAndAFlushDropsEverything)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 17, Vector3f(1, 1, 1), [](int, int) { return 0; });
    TerrainInstance& terrain = MakeTerrain(data, Vector3f::zero);
    Camera& camera = MakeCamera(Vector3f(8, 10, -10), Vector3f(30, 0, 0));
    GetRenderManager().SetCurrentCamera(&camera);
    // Makes a set first, so that the flush further down has something to drop.
    ASSERT_NE(terrain.GetRenderersForCurrentCamera(), nullptr);
    terrain.OnTerrainChanged(kTerrainTreeInstances | kTerrainDelayedHeightmapUpdate);
    // Both flags are separate bits and add up to 6; they are collected until the pending changes
    // are applied.
    EXPECT_EQ(terrain.GetPendingChanges(), 6);
    terrain.ApplyPendingChanges();
    EXPECT_EQ(terrain.GetPendingChanges(), 0);
    // The flush flag acts within the call: the sets go without ApplyPendingChanges, and the
    // heightmap flag sent along with it does not stay pending either.
    terrain.OnTerrainChanged(kTerrainFlushEverythingImmediately | kTerrainHeightmap);
    EXPECT_EQ(terrain.GetRendererSetCount(), 0u);
    EXPECT_EQ(terrain.GetPendingChanges(), 0);

    // Density is clamped to the range 0 to 1, so -0.5 becomes 0 and 3 becomes 1.
    terrain.SetDetailObjectDensity(-0.5f);
    EXPECT_EQ(terrain.m_DetailObjectDensity, 0.0f);
    terrain.SetDetailObjectDensity(3);
    EXPECT_EQ(terrain.m_DetailObjectDensity, 1.0f);
    terrain.SetLightmapSize(512);
    EXPECT_EQ(terrain.m_LightmapSize, 1024);
}

TEST_F(TerrainInstances, ADestroyedTerrainDataFlushesTheSetsAtTheNextCullAndMakesNone)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 17, Vector3f(1, 1, 1), [](int, int) { return 0; });
    TerrainInstance& terrain = MakeTerrain(data, Vector3f::zero);
    Camera& camera = MakeCamera(Vector3f(8, 10, -10), Vector3f(30, 0, 0));
    GetRenderManager().SetCurrentCamera(&camera);
    GetTerrainManager()->CullAllTerrains(camera.GetCullingMask());
    ASSERT_EQ(terrain.GetRendererSetCount(), 1u);
    // The id is taken out of the fixture's list while the data still exists, since it has to be
    // read from the object, and so that the list does not name a destroyed object.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), data.GetInstanceID()));
    Object::DestroyObject(&data);
    // The terrain still refers to the destroyed data here. The cull has to notice that, drop the
    // existing set and make no new one for the current camera.
    GetTerrainManager()->CullAllTerrains(camera.GetCullingMask());
    EXPECT_EQ(terrain.GetRendererSetCount(), 0u);
}

TEST_F(TerrainInstances, TheManagerTracksTheActiveTerrainAndAnswersHeightsInsideOnly)
{
    TerrainData& data = MakeTerrainData();
    // A ramp along x from 0 to the full 100 units. The terrain has 16 cells of 2 units, so it is
    // 32 units wide.
    FillHeights(data, 17, Vector3f(2, 100, 2), [](int x, int) { return 32766 * x / 16; });
    TerrainInstance& a = MakeTerrain(data, Vector3f(10, 5, 10));
    TerrainInstance& b = MakeTerrain(data, Vector3f(100, 0, 0));
    TerrainManager& manager = *GetTerrainManager();
    // Each terrain made becomes the active one, so the last wins.
    EXPECT_EQ(manager.GetActiveTerrain(), &b);
    manager.AddTerrainAndSetActive(&a);
    // Adding a terrain that is already listed only makes it active; the list does not gain a
    // second entry.
    EXPECT_EQ(manager.GetActiveTerrains().size(), 2u);
    EXPECT_EQ(manager.GetActiveTerrain(), &a);
    manager.RemoveTerrain(&a);
    // Removing the active terrain leaves none active; b stays in the list but does not take over.
    EXPECT_EQ(manager.GetActiveTerrain(), nullptr);
    EXPECT_EQ(manager.GetActiveTerrains().size(), 1u);

    const float position[3] = {10, 5, 10};
    float height = 0;
    // x = 42 is exactly the far edge (10 + 32) and still counts as inside. The ramp gives 100
    // there, and the terrain's own y of 5 makes it 105.
    const float farEdge[3] = {42, 0, 20};
    EXPECT_TRUE(GetITerrainManager().GetInterpolatedHeight(&data, position, farEdge, height));
    EXPECT_FLOAT_EQ(height, 105);
    const float beyond[3] = {42.01f, 0, 20};
    EXPECT_FALSE(GetITerrainManager().GetInterpolatedHeight(&data, position, beyond, height));
    EXPECT_FALSE(GetITerrainManager().GetInterpolatedHeight(nullptr, position, farEdge, height));
    // x = 26 is 16 units in, half of the ramp, hence 50. Unlike the manager's answer this leaves
    // out the terrain's y of 5, and the 999 passed as y has no effect.
    EXPECT_NEAR(a.SampleHeight(Vector3f(26, 999, 12)), 50, 1e-3f);
}
} // namespace terrain_renderer_tests
