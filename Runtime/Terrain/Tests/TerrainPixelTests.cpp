#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/GpuProgramFogVariants.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPrograms.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestEnvironment.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace terrain_pixel_tests
{
// Terrains drawn by real cameras through the render loop on the headless OpenGL ES 3 context: the
// splat pass white, the base map grey, over a black background.
class TerrainPixels : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        if (!StartDevice())
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        const char* splatProperties = "_Control (\"c\", 2D) = \"black\" {}\n_Splat0 (\"0\", 2D) = \"white\" {}";
        MakeShader(FlatShaderText("Nature/Terrain/Diffuse", "1.0, 1.0, 1.0, 1.0", splatProperties, "\"SplatCount\" = \"4\""),
                   "Nature/Terrain/Diffuse");
        MakeShader(FlatShaderText("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "1.0, 1.0, 1.0, 1.0",
                                  splatProperties, "\"SplatCount\" = \"4\""),
                   "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
        MakeShader(FlatShaderText("Diffuse", "0.5, 0.5, 0.5, 1.0", "_MainTex (\"m\", 2D) = \"white\" {}"), "Diffuse");
    }
    void TearDown() override
    {
        TerrainTest::TearDown();
        SetGfxDevice(nullptr);
    }
    // The headless device drawing the whole test surface; false without one.
    bool StartDevice()
    {
        device = EnsureGLES30Device();
        if (device == nullptr)
            return false;
        SetGfxDevice(device);
        device->InvalidateState();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
        return true;
    }
    // A sloped terrain of 33 x 33 samples, 1 unit apart, rising to 8 units along x with ripples.
    // The first sample column is world column offsetX, so that neighbours share their edge samples.
    TerrainData& Sloped(int offsetX = 0)
    {
        TerrainData& data = MakeTerrainData();
        FillHeights(data, 33, Vector3f(1, 8, 1), [offsetX](int x, int y) {
            const int wx = x + offsetX;
            return int(32766.0f * (0.25f * float(wx) / 32 + 0.25f + 0.2f * std::sin(float(wx * 3 + y * 5) * 0.7f)));
        });
        return data;
    }
    int Render()
    {
        device->ResetFrameStats();
        GetRenderManager().RenderCameras();
        return device->GetFrameStats().GetDraw().calls;
    }
    // Pixels of the background colour within the rectangle.
    static int BackgroundPixels(int x0, int y0, int x1, int y1)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const Pixel p = ReadTestPixel(x, y);
                count += p.r == 0 && p.g == 0 && p.b == 0;
            }
        return count;
    }

    GfxDeviceGLES30* device = nullptr;
};

TEST_F(TerrainPixels, ThePatchesDrawnFollowThePixelErrorAndTheDistance)
{
    TerrainData& data = Sloped();
    TerrainInstance& terrain = MakeTerrain(data, Vector3f(-16, -4, 0));
    MakeCamera(Vector3f(0, 10, -6), Vector3f(45, 0, 0));
    terrain.m_HeightmapPixelError = 0.5f;
    const int fine = Render();
    const Pixel middle = ReadTestPixel(32, 32);
    EXPECT_EQ(middle.r, 255);
    terrain.m_HeightmapPixelError = 200;
    const int coarse = Render();
    EXPECT_EQ(coarse, 1);
    EXPECT_GT(fine, coarse);
    // Beyond the basemap distance the patches draw with the base map.
    terrain.m_HeightmapPixelError = 0.5f;
    terrain.m_BasemapDistance = 0.1f;
    Render();
    EXPECT_EQ(ReadTestPixel(32, 32).r, 128);
    EXPECT_EQ(ReadTestPixel(32, 32).g, 128);
}

TEST_F(TerrainPixels, TwoNeighbouringTerrainsShowNoCrackAtTheirSeam)
{
    // The seam column, shared by both terrains, alternates low and high samples. The left terrain is
    // high and drawn at full resolution, the right one low and drawn as its single coarse patch, which
    // sees only the low samples. Unstitched, the left edge zigzags above the right one's straight edge
    // and the camera on the right looks through the gap under the left terrain.
    auto seam = [](int y) { return y % 2 ? 26000 : 3000; };
    TerrainData& high = MakeTerrainData();
    FillHeights(high, 33, Vector3f(1, 8, 1), [&](int x, int y) { return x == 32 ? seam(y) : 26000; });
    TerrainData& low = MakeTerrainData();
    FillHeights(low, 33, Vector3f(1, 8, 1), [&](int x, int y) { return x == 0 ? seam(y) : 3000; });
    TerrainInstance& left = MakeTerrain(high, Vector3f(-32, 0, 0));
    TerrainInstance& right = MakeTerrain(low, Vector3f(0, 0, 0));
    left.m_HeightmapPixelError = 0.01f;
    right.m_HeightmapPixelError = 1e6f;
    left.SetNeighbors(nullptr, nullptr, &right, nullptr);
    right.SetNeighbors(&left, nullptr, nullptr, nullptr);
    Camera& camera = MakeCamera(Vector3f(12, 14, 16), Vector3f(35, -90, 0));
    Render();
    int seamPixels = 0, holes = 0;
    for (float z = 4.0f; z < 28.0f; z += 0.25f)
    {
        bool ok = false;
        const Vector3f screen = camera.WorldToScreenPoint(Vector3f(0, 2.0f, z), &ok);
        if (!ok || screen.z <= 0 || screen.x < 0 || screen.x >= 64 || screen.y < 0 || screen.y >= 64)
            continue;
        ++seamPixels;
        holes += BackgroundPixels(int(screen.x), int(screen.y), int(screen.x) + 1, int(screen.y) + 1);
    }
    EXPECT_GT(seamPixels, 20);
    EXPECT_EQ(holes, 0);
}

TEST_F(TerrainPixels, ACameraWhoseCullingMaskLeavesTheTerrainOutDrawsNothing)
{
    TerrainData& data = Sloped();
    TerrainInstance& terrain = MakeTerrain(data, Vector3f(-16, -4, 0));
    Camera& camera = MakeCamera(Vector3f(0, 10, -6), Vector3f(45, 0, 0));
    camera.SetCullingMask(~(1u << terrain.GetLayer()));
    EXPECT_EQ(Render(), 0);
    EXPECT_EQ(BackgroundPixels(0, 0, kTestWidth, kTestHeight), kTestWidth * kTestHeight);
    EXPECT_EQ(terrain.GetRendererSetCount(), 0u);
}

// The splat and base-map shaders the data builder writes into the built-in resources, drawing a terrain
// of two layers: red where the alpha map weighs layer 0, blue where it weighs layer 1.
class TerrainShaderPixels : public TerrainPixels
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        if (!StartDevice())
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        const struct
        {
            const char* file;
            const char* name;
        } kShaders[] = {{"Diffuse.shader", "Diffuse"},
                        {"Terrain-AddPass.shader", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"},
                        {"Terrain-FirstPass.shader", "Nature/Terrain/Diffuse"}};
        for (const auto& shader : kShaders)
        {
            std::ifstream in(std::string(ZANTH_TERRAIN_SHADERS_DIR) + "/" + shader.file);
            std::stringstream text;
            text << in.rdbuf();
            ASSERT_FALSE(text.str().empty()) << shader.file;
            MakeShader(text.str(), shader.name);
        }
    }
    Texture2D& Uploaded(int size, const std::function<ColorRGBA32(int x, int y)>& colour)
    {
        Texture2D& texture = Make<Texture2D>();
        texture.InitTexture(size, size, RGBA32, 0, 1);
        ImageReference image;
        texture.GetImageReference(&image, 0, 0);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const ColorRGBA32 c = colour(x, y);
                std::memcpy(image.GetRowPtr(y) + 4 * x, &c, 4);
            }
        texture.ApplyKeepMips();
        return texture;
    }
    // A flat terrain of 32 x 32 units whose left half (x < 16) weighs layer 0 and right half layer 1;
    // the weights of the two layers it does not have are those given.
    TerrainData& TwoLayers(uint8_t unusedWeights = 0)
    {
        TerrainData& data = MakeTerrainData();
        FillHeights(data, 33, Vector3f(1, 1, 1), [](int, int) { return 0; });
        SplatPrototype layers[2];
        layers[0].texture = &Uploaded(4, [](int, int) { return ColorRGBA32(255, 0, 0, 255); });
        layers[1].texture = &Uploaded(4, [](int, int) { return ColorRGBA32(0, 0, 255, 255); });
        for (SplatPrototype& layer : layers)
            layer.tileSize = Vector2f(8, 8);
        SplatDatabase& splats = data.GetSplatDatabase();
        splats.SetSplatPrototypes(layers, 2);
        const PPtr<Texture2D> alpha[] = {&Uploaded(16, [unusedWeights](int x, int) {
            return x < 8 ? ColorRGBA32(255, 0, unusedWeights, unusedWeights) : ColorRGBA32(0, 255, unusedWeights, unusedWeights);
        })};
        splats.SetAlphaTextures(alpha, 1);
        splats.SetResolutions(16, 16);
        splats.RegenerateBaseMap(true);
        return data;
    }
};

TEST_F(TerrainShaderPixels, TheLayersBlendByTheAlphaMapAndTheBaseMapMatchesThemBeyondItsDistance)
{
    TerrainData& data = TwoLayers();
    TerrainInstance& terrain = MakeTerrain(data, Vector3f(-16, 0, -16));
    MakeCamera(Vector3f(0, 30, 0), Vector3f(90, 0, 0));
    ASSERT_GT(Render(), 0);
    const Pixel left = ReadTestPixel(16, 32), right = ReadTestPixel(48, 32);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(left.b, 0);
    EXPECT_EQ(right.r, 0);
    EXPECT_EQ(right.b, 255);
    // The base map is the same blend, each weight taken as w / 256.
    terrain.m_BasemapDistance = 0.1f;
    Render();
    EXPECT_NEAR(ReadTestPixel(16, 32).r, 254, 1);
    EXPECT_EQ(ReadTestPixel(16, 32).b, 0);
    EXPECT_NEAR(ReadTestPixel(48, 32).b, 254, 1);
    EXPECT_EQ(ReadTestPixel(48, 32).r, 0);
}
// The first pass of a terrain of fewer than four layers draws with the variant that reads only those.
// The properties (textures and values) the program variant the first pass draws with reads.
std::set<int> FirstPassReads(TerrainData& data)
{
    std::set<int> read;
    SplatMaterials materials(&data);
    int passes = 0;
    Material* first = materials.GetPassMaterials(nullptr, passes)[0];
    EXPECT_EQ(passes, 1);
    if (first == nullptr)
        return read;
    ShaderKeywordMask wanted = GetGlobalShaderKeywordMask();
    for (int keyword = 0; keyword < kMaxShaderKeywords; ++keyword)
        if (first->GetKeywordMask().IsEnabled(keyword))
            wanted.Enable(keyword);
    // The GLSL program, vertex and fragment stages together, sits in the vertex slot.
    Prismol::Program* program = first->GetShader()->GetFirstPass()->GetState().GetProgram(kShaderVertex);
    GpuProgramFogVariants* chosen = program != nullptr ? program->GetSubProgram(wanted) : nullptr;
    EXPECT_NE(chosen, nullptr);
    if (chosen == nullptr)
        return read;
    for (const GpuProgramParameters::TextureParameter& texture : chosen->GetParameters(0)->GetTextureParams())
        read.insert(texture.m_Name);
    for (const GpuProgramParameters::ValueParameter& value : chosen->GetParameters(0)->GetValueParams())
        read.insert(value.m_Name);
    return read;
}

TEST_F(TerrainShaderPixels, AFirstPassReadsOnlyTheLayersTheTerrainHas)
{
    const std::set<int> read = FirstPassReads(TwoLayers());
    FastPropertyName name;
    EXPECT_EQ(read.count(name.Init("_Splat0")), 1u);
    EXPECT_EQ(read.count(name.Init("_Splat1")), 1u);
    EXPECT_EQ(read.count(name.Init("_Splat2")), 0u);
    EXPECT_EQ(read.count(name.Init("_Splat3")), 0u);
}

// Layers of one tiling are read at the first layer's coordinate; another tile size or offset for one
// of them, and each is read at its own.
TEST_F(TerrainShaderPixels, AFirstPassReadsLayersOfOneTilingAtOneCoordinate)
{
    FastPropertyName name;
    const int first = name.Init("_Splat0_ST"), second = name.Init("_Splat1_ST");
    TerrainData& shared = TwoLayers();
    std::set<int> read = FirstPassReads(shared);
    EXPECT_EQ(read.count(first), 1u);
    EXPECT_EQ(read.count(second), 0u);
    for (const auto& change : {std::pair{Vector2f(4, 8), Vector2f(0, 0)}, std::pair{Vector2f(8, 8), Vector2f(0, 1)}})
    {
        TerrainData& own = TwoLayers();
        DynamicArray<SplatPrototype> layers = own.GetSplatDatabase().GetSplatPrototypes();
        layers[1].tileSize = change.first;
        layers[1].tileOffset = change.second;
        own.GetSplatDatabase().SetSplatPrototypes(layers.data(), int(layers.size()));
        read = FirstPassReads(own);
        EXPECT_EQ(read.count(first), 1u);
        EXPECT_EQ(read.count(second), 1u) << "layer 1 at " << change.first.x << " x " << change.first.y << " from "
                                           << change.second.x << ", " << change.second.y;
    }
}
} // namespace terrain_pixel_tests
