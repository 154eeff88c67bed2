/*
 * Checks how terrain trees are partitioned, faded, turned into billboards, lit, bent by the wind
 * and drawn. The TerrainTrees fixture builds a red prefab and a flat terrain, and the tests plant
 * trees by appending to the database's instance list. Its own tests check numbers and drive the
 * partition, the imposter and TreeRenderer directly, without reading pixels. TreePixels adds an
 * OpenGL ES 3 device and the real tree shaders, renders whole frames through the render manager,
 * then looks at both the tree renderer's state and the picture. Trees are planted before the
 * terrain or renderer is made, except where a later insertion is the point of the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tests/TerrainTestEnvironment.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Textures/RenderTexture.h"

namespace terrain_tree_tests
{
// The helpers build on each other: Forest makes a Prefab from the shader it is given, and Prefab
// makes a Cross. Objects that do not come from Make are entered in m_Made by hand, so that the
// list covers them too.
class TerrainTrees : public TerrainTest
{
protected:
    // A cross of two quads 2 wide and 4 high: bounds centre (0, 2, 0), extents (1, 2, 1).
    Mesh& Cross()
    {
        Mesh& mesh = Make<Mesh>();
        const Vector3f positions[] = {{-1, 0, 0}, {1, 0, 0}, {-1, 4, 0}, {1, 4, 0},
                                      {0, 0, -1}, {0, 0, 1}, {0, 4, -1}, {0, 4, 1}};
        // With each uv at the middle of the texture, the colour sampled does not depend on where
        // on a quad a pixel lies.
        std::vector<Vector2f> uvs(8, Vector2f(0.5f, 0.5f));
        // The first quad faces -z, the second -x.
        const Vector3f normals[] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1},
                                    {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
        mesh.SetVertices(positions, 8);
        mesh.SetNormals(normals, 8);
        mesh.SetUv(0, uvs.data(), 8);
        // Vertices 0 to 3 form the first quad and 4 to 7 the second, two triangles each, in the
        // same 0 1 2, 2 1 3 pattern that the billboard test expects of a generated quad.
        const uint16_t triangles[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
        mesh.SetSubMeshCount(1);
        mesh.SetIndices(triangles, 12, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        // This has to follow SetVertices. The tests count on the resulting height of 4, for
        // example for the outline of a billboard.
        mesh.RecalculateBounds();
        return mesh;
    }
    // A tree prefab drawn with the shader named: its material red, cut out at 0.25.
    GameObject& Prefab(Shader& shader)
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags("tree", 1, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // The object was not produced by Make, so its id is recorded here; the same goes for the
        // material below.
        m_Made.push_back(gameObject.GetInstanceID());
        static_cast<MeshFilter*>(gameObject.FindComponentDerivedFrom(ClassID(MeshFilter)))->SetSharedMesh(&Cross());
        Material* material = Material::CreateMaterial(shader, 0);
        m_Made.push_back(material->GetInstanceID());
        material->SetColor(FastPropertyName().Init("_Color"), ColorRGBAf(1, 0, 0, 1));
        material->SetFloat(FastPropertyName().Init("_Cutoff"), 0.25f);
        // A white picture made on the device the test draws with (the built-in ones predate it).
        Texture2D& white = Make<Texture2D>();
        white.InitTexture(4, 4, RGBA32, 0, 1);
        ImageReference image;
        white.GetImageReference(&image, 0, 0);
        // A row is 4 texels of 4 bytes, hence 16. Going through GetRowPtr keeps the fill right
        // even if the rows are not packed one after another.
        for (int y = 0; y < 4; ++y)
            std::memset(image.GetRowPtr(y), 0xFF, 16);
        // Comes after the fill, so that the white texels are what gets applied. Times _Color,
        // white leaves the material's red unchanged.
        white.ApplyKeepMips();
        material->SetTexture(FastPropertyName().Init("_MainTex"), &white);
        auto* renderer = static_cast<Renderer*>(gameObject.FindComponentDerivedFrom(ClassID(Renderer)));
        // The slot has to exist before a material can be put at index 0.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        return gameObject;
    }
    Shader& FlatTreeShader()
    {
        // Registered first, because the shader returned below names it as its BillboardShader
        // dependency.
        MakeShader(FlatShaderText("Hidden/Tree Rendertex", "1.0, 0.0, 0.0, 1.0", "_Color (\"c\", Color) = (1, 1, 1, 1)"),
                   "Hidden/Tree Rendertex");
        return MakeShader(FlatShaderText("Tree", "1.0, 0.0, 0.0, 1.0",
                                         "_Color (\"c\", Color) = (1, 1, 1, 1)\n_Cutoff (\"a\", Float) = 0.5", "",
                                         "Dependency \"BillboardShader\" = \"Hidden/Tree Rendertex\""));
    }
    // A flat terrain of 33 x 33 samples spaced by spacing, with one tree prototype.
    TerrainData& Forest(Shader& shader, float spacing = 1)
    {
        TerrainData& data = MakeTerrainData();
        // 33 samples enclose 32 intervals, so the terrain is 32 * spacing wide: 32 units at the
        // default and 256 at the spacing of 8 used by the pixel tests.
        FillHeights(data, 33, Vector3f(spacing, 10, spacing), [](int, int) { return 0; });
        TreePrototype prototype;
        prototype.prefab = &Prefab(shader);
        data.GetTreeDatabase().GetTreePrototypes().push_back(prototype);
        // Runs after the prototype is in the list, so that the refresh takes it in.
        data.GetTreeDatabase().RefreshPrototypes();
        return data;
    }
    static void Plant(TerrainData& data, float x, float z, float scale = 1)
    {
        // The position is a fraction of the terrain's size, so x = 0.5 on a 32-unit terrain is 16.
        // The tree is only appended to the instance list: a partition built earlier does not hold
        // it until InsertLastTree or InjectTree is called.
        TreeInstance tree;
        tree.position = Vector3f(x, 0, z);
        tree.widthScale = tree.heightScale = scale;
        data.GetTreeDatabase().GetInstances().push_back(tree);
    }
    static std::vector<const TreeBinaryTree*> Leaves(const TreeBinaryTree* node)
    {
        if (node == nullptr)
            return {};
        if (node->IsLeaf())
            return {node};
        std::vector<const TreeBinaryTree*> out = Leaves(node->positive.get());
        for (const TreeBinaryTree* leaf : Leaves(node->negative.get()))
            out.push_back(leaf);
        return out;
    }
};

TEST_F(TerrainTrees, ThePartitionSplitsAlongTheWiderSpreadAndKeepsTreesAtOneSpotInOneLeaf)
{
    // The 1000 trees exceed the limit of 500 and spread along x alone. Their mean x is 0.5 * 32 =
    // 16, so the plane has normal +x and distance -16, with 500 trees on each side; the inner node
    // itself keeps none.
    TerrainData& line = Forest(FlatTreeShader());
    for (int i = 0; i < 1000; ++i)
        Plant(line, (float(i) + 0.5f) / 1000, 0.5f);
    const TreeSpace space{Vector3f::zero, line.GetHeightmap().GetSize()};
    auto root = TreeBinaryTree::Create(&line.GetTreeDatabase(), space, 500);
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(root->splitNormal, Vector3f(1, 0, 0));
    EXPECT_NEAR(-root->splitDistance, 16.0f, 1e-4f);
    EXPECT_EQ(root->positive->trees.size(), 500u);
    EXPECT_EQ(root->negative->trees.size(), 500u);
    EXPECT_TRUE(root->trees.empty());

    // In a square box the split is along z.
    TerrainData& square = Forest(FlatTreeShader());
    // Both coordinates take the values 0.1 and 0.9, so the two spreads are equal and the case
    // tests how the tie is decided.
    for (int i = 0; i < 600; ++i)
        Plant(square, i % 2 ? 0.1f : 0.9f, i % 3 ? 0.1f : 0.9f);
    auto squareRoot = TreeBinaryTree::Create(&square.GetTreeDatabase(), space, 500);
    EXPECT_EQ(squareRoot->splitNormal, Vector3f(0, 0, 1));

    // One tree over the limit, but with no spread no plane can part them. The node has to stay a
    // leaf with 501 trees, since splitting on would never end.
    TerrainData& clump = Forest(FlatTreeShader());
    for (int i = 0; i < 501; ++i)
        Plant(clump, 0.3f, 0.6f);
    auto clumpRoot = TreeBinaryTree::Create(&clump.GetTreeDatabase(), space, 500);
    EXPECT_TRUE(clumpRoot->IsLeaf());
    EXPECT_EQ(clumpRoot->trees.size(), 501u);
}

TEST_F(TerrainTrees, InsertingTheThousandthTreeIntoALeafSucceedsAndTheNextAsksForARebuild)
{
    TerrainData& data = Forest(FlatTreeShader());
    // Trees at one spot keep the partition a single leaf even though 999 is above the limit of
    // 500, so the insertions below meet the leaf's own ceiling of 1000.
    for (int i = 0; i < 999; ++i)
        Plant(data, 0.5f, 0.5f);
    const TreeSpace space{Vector3f::zero, data.GetHeightmap().GetSize()};
    auto root = TreeBinaryTree::Create(&data.GetTreeDatabase(), space, 500);
    // InsertLastTree takes no index: it inserts the last entry of the instance list, so each call
    // follows its own Plant.
    Plant(data, 0.5f, 0.5f);
    EXPECT_TRUE(TreeBinaryTree::InsertLastTree(*root, space, 500));
    EXPECT_EQ(root->trees.size(), 1000u);
    Plant(data, 0.5f, 0.5f);
    EXPECT_FALSE(TreeBinaryTree::InsertLastTree(*root, space, 500));

    // Through the renderer the failed insertion rebuilds the partition.
    TreeRenderer renderer(&data.GetTreeDatabase(), Vector3f::zero, -1);
    ASSERT_NE(renderer.GetRoot(), nullptr);
    Plant(data, 0.5f, 0.5f);
    // The new tree has index 1001. The leaf is already past 1000, so inserting fails and the
    // rebuild gives one leaf of 1002 trees.
    renderer.InjectTree(int(data.GetTreeDatabase().GetInstances().size()) - 1);
    EXPECT_EQ(renderer.GetRoot()->trees.size(), 1002u);
}

TEST_F(TerrainTrees, TheCrossFadeSmoothsFromTheBillboardStartToTheMeshDistance)
{
    // The arguments are the mesh distance, the fade length and the squared distance. At 52 the
    // fade has (50 + 5 - 52) / 5 = 0.6 left, smoothed to 0.6 * 0.6 * (3 - 2 * 0.6) = 0.648.
    // Shadows are already off within the fade.
    const TreeDrawValues fading = TreeRenderer::ComputeDrawValues(50, 5, 52 * 52);
    EXPECT_NEAR(fading.fade, 0.648f, 1e-3f);
    EXPECT_NEAR(fading.squashAmount, 0.662f, 1e-3f);
    EXPECT_FALSE(fading.shadows);
    // At 49 the tree is nearer than the mesh distance, so it is whole and casts shadows.
    const TreeDrawValues near = TreeRenderer::ComputeDrawValues(50, 5, 49 * 49);
    EXPECT_EQ(near.fade, 1.0f);
    EXPECT_TRUE(near.shadows);
    // A fade length of 0 must not lead to a division by zero: the value stays 1 even at a distance
    // of 1000.
    EXPECT_EQ(TreeRenderer::ComputeDrawValues(50, 0, 1e6f).fade, 1.0f);
}

TEST_F(TerrainTrees, TheImposterAtlasTakesTheNearestPowerOfTwoAndItsFactorsFollowThePitch)
{
    // At 256 texels per unit the sums are 256 + 256 + 85 = 597 and 3 * 256 + 28 = 796. The first
    // is nearer to 512 than to 1024, the second nearer to 1024, as the midpoint is 768.
    const float q1 = 1, small600 = 85.0f / 256, small800 = 28.0f / 256;
    EXPECT_EQ(TreeImposter::CalculateTextureWidth({q1, q1, small600}), 512);
    EXPECT_EQ(TreeImposter::CalculateTextureWidth({q1, q1, q1, small800}), 1024);
    // Ten widths of 2 would come to 5120 texels, so this case shows the upper limit of 2048.
    EXPECT_EQ(TreeImposter::CalculateTextureWidth(std::vector<float>(10, 2.0f)), 2048);
    float f1, f2;
    // The pitch is passed in radians. 350 degrees is the same as -10, and 1 - cos(10 degrees) =
    // 0.0152 is the first factor expected.
    TreeImposter::BillboardFactors(350 * 0.017453292f, f1, f2);
    EXPECT_NEAR(f1, 0.0152f, 1e-4f);
    EXPECT_FLOAT_EQ(f2, 0.1f);
    TreeImposter::BillboardFactors(70 * 0.017453292f, f1, f2);
    EXPECT_NEAR(f2, 0.648f, 1e-4f);
}

TEST_F(TerrainTrees, ABillboardQuadCarriesItsOutlineAndItsColour)
{
    TerrainData& data = Forest(FlatTreeShader());
    // On the 32-unit terrain this is (16, 0, 8). With the renderer's origin at (10, 1, 0) the
    // tree's foot lies at (26, 1, 8), the position checked below.
    Plant(data, 0.5f, 0.25f);
    TreeInstance& tree = data.GetTreeDatabase().GetInstances()[0];
    // Width and height scales differ, so that mixing them up would change the outline.
    tree.widthScale = 2;
    tree.heightScale = 1;
    tree.color = ColorRGBA32(128, 255, 255, 200);
    TreeRenderer renderer(&data.GetTreeDatabase(), Vector3f(10, 1, 0), -1);
    Mesh& mesh = Make<Mesh>();
    const int list[] = {0};
    renderer.GenerateBillboardMesh(mesh, list, 1, true);
    ASSERT_EQ(mesh.GetVertexCount(), 4u);
    std::vector<uint32_t> indices;
    mesh.GetTriangles(indices);
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    // h = vh = 4, w = 1.9, S = 4: the quad's outline is (+-1.9, 0) at its foot and (+-1.9, 4) on top.
    std::vector<Vector2f> uv0, uv1;
    mesh.ExtractUVArray(0, uv0);
    mesh.ExtractUVArray(1, uv1);
    EXPECT_FLOAT_EQ(uv0[0].y, -4.0f);
    EXPECT_FLOAT_EQ(uv0[3].y, 4.0f);
    EXPECT_FLOAT_EQ(uv1[0].x, -1.9f);
    EXPECT_FLOAT_EQ(uv1[0].y, 0.0f);
    EXPECT_FLOAT_EQ(uv1[3].x, 1.9f);
    EXPECT_FLOAT_EQ(uv1[3].y, 4.0f);
    std::vector<Vector3f> positions;
    mesh.ExtractVertexArray(positions);
    // The vertex holds the tree's foot and not a corner of the quad; the corner offsets travel in
    // the two uv sets.
    EXPECT_EQ(positions[2], Vector3f(26, 1, 8));
    std::vector<ColorRGBA32> colors;
    mesh.ExtractColorArray(colors);
    EXPECT_EQ(colors[1], ColorRGBA32(128, 255, 255, 200));
    // With true as second argument the colour is converted from sRGB to linear: 128 becomes 55,
    // 255 stays 255, and the alpha of 200 is left as it is. The mesh above carries the unconverted
    // 128.
    EXPECT_EQ(TreeRenderer::BillboardColor(tree, true), ColorRGBA32(55, 255, 255, 200));
    // The quad reaches from y = 1 to y = 1 + 4, so the middle of the bounds is at 3. The bounds
    // have to cover the outline, although the vertices themselves all lie at the foot.
    EXPECT_NEAR(mesh.GetBounds().m_Center.y, 3.0f, 1e-5f);
}

TEST_F(TerrainTrees, APrototypeWithoutMaterialsLeavesTheRendererInertAndMissingShadersAreReported)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 33, Vector3f(1, 10, 1), [](int, int) { return 0; });
    // The database has a tree but an empty prototype list. The renderer then drops its database
    // and builds no partition, which callers can tell by the two null pointers.
    Plant(data, 0.5f, 0.5f);
    {
        TreeRenderer inert(&data.GetTreeDatabase(), Vector3f::zero, -1);
        EXPECT_EQ(inert.GetDatabase(), nullptr);
        EXPECT_EQ(inert.GetRoot(), nullptr);
    }
    TerrainData& forest = Forest(FlatTreeShader());
    Plant(forest, 0.5f, 0.5f);
    // Begins capturing before the renderer is constructed, since the message is logged during
    // construction.
    LogCapture log;
    TreeRenderer renderer(&forest.GetTreeDatabase(), Vector3f::zero, -1);
    EXPECT_EQ(log.CountContaining("Unable to find shaders used for the terrain engine."), 1u);
    // The mesh renderers do not depend on the billboard shaders. The prefab has one submesh with
    // one material, so index (0, 0) gives a renderer and (0, 1) gives null.
    ASSERT_NE(renderer.GetTreeMeshRenderer(0, 0), nullptr);
    EXPECT_EQ(renderer.GetTreeMeshRenderer(0, 1), nullptr);
}

TEST_F(TerrainTrees, ATreeHearsTheWindZonesInItsOwnSpace)
{
    // A steady wind of 2 along world +x (the zone turned 90 degrees about y), turbulence 0.5.
    GameObject& zoneObject = MakeObject("wind");
    zoneObject.GetTransform().SetLocalEulerAngles(Vector3f(0, 90, 0));
    auto* zone = static_cast<WindZone*>(AddComponent(zoneObject, ClassID(WindZone), nullptr, nullptr));
    zone->m_WindMain = 2;
    zone->m_WindTurbulence = 0.5f;
    // Without a pulse the wind does not vary with time, so exact values can be expected.
    zone->m_WindPulseMagnitude = 0;
    GameObject& tree = Prefab(FlatTreeShader());
    tree.GetTransform().SetLocalEulerAngles(Vector3f(0, 90, 0));
    auto* component = static_cast<Tree*>(AddComponent(tree, ClassID(Tree), nullptr, nullptr));
    // Called directly, as no camera renders here; it writes _Wind into the renderer's custom
    // properties.
    component->OnWillRenderObject();
    auto* renderer = static_cast<Renderer*>(tree.FindComponentDerivedFrom(ClassID(Renderer)));
    ASSERT_NE(renderer->GetCustomProperties(), nullptr);
    const float* wind = renderer->GetCustomProperties()->FindVector(FastPropertyName().Init("_Wind"));
    ASSERT_NE(wind, nullptr);
    // Turned back by the tree's own rotation the wind blows along its local +z.
    EXPECT_NEAR(wind[0], 0.0f, 1e-5f);
    EXPECT_NEAR(wind[2], 2.0f, 1e-5f);
    // The fourth component is the turbulence, which has no direction and so is not turned.
    EXPECT_FLOAT_EQ(wind[3], 0.5f);

    // A terrain's mesh tree bends away from it.
    TerrainData& data = Forest(FlatTreeShader());
    Plant(data, 0.5f, 0.5f);
    TreeRenderer trees(&data.GetTreeDatabase(), Vector3f::zero, -1);
    // The tree stands at (16, 0, 16), 6 units ahead of the camera and well within the mesh
    // distance of 50 passed to Render, so it is drawn as a mesh.
    Camera& camera = MakeCamera(Vector3f(16, 2, 10), Vector3f(0, 0, 0));
    trees.Render(camera, {}, 50, 2000, 5, 0);
    ASSERT_EQ(trees.GetMeshTrees().size(), 1u);
    const MaterialPropertyBlock* block = trees.GetTreeMeshRenderer(0, 0)->GetPropertyBlock();
    EXPECT_FLOAT_EQ(block->FindVector(FastPropertyName().Init("_Wind"))[0], 2.0f);
    // The matrix is stored by columns, so bend[4] is the x part of the up axis. 7 degrees * 2
    // makes 14, and sin(14 degrees) is about 0.24, above the 0.2 asked for.
    const float* bend = block->FindProperty(FastPropertyName().Init("_TerrainEngineBendTree"), 4, 4);
    // Bent about -z by 7 degrees times the wind: the up axis leans toward +x.
    EXPECT_GT(bend[4], 0.2f);
    // The camera outlives the local tree renderer, so its list of intermediate renderers is
    // emptied while that renderer still exists.
    camera.GetIntermediateRenderers().Clear();
}

TEST_F(TerrainTrees, UpToFourDirectionalLightsReachTheTreeShadersAndTheUnusedOnesAreDark)
{
    TerrainData& data = Forest(FlatTreeShader());
    Plant(data, 0.5f, 0.5f);
    TreeRenderer trees(&data.GetTreeDatabase(), Vector3f::zero, -1);
    Camera& camera = MakeCamera(Vector3f(16, 2, 10), Vector3f(0, 0, 0));
    GameObject& sun = MakeObject("sun");
    auto* light = static_cast<Light*>(AddComponent(sun, ClassID(Light), nullptr, nullptr));
    light->m_Type = kDirectionalLight;
    light->m_Color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    light->m_Intensity = 2;
    light->SetWorldTransform(Vector3f::zero, Quaternionf(0, 0, 0, 1));
    light->Precalc();
    Prismol::PropertySheet& globals = GetGlobalProperties();
    FastPropertyName name;
    // The global properties outlive a single render. A value put in slot 1 beforehand shows that
    // unused slots are really overwritten with zero and not merely left alone.
    globals.SetVector(name.Init("_TerrainTreeLightColors1"), Vector4f(9, 9, 9, 9));
    trees.Render(camera, {light}, 50, 2000, 5, 0);
    // The vector points from the scene toward the light: unrotated, the light shines along +z, so
    // z is -1. The w of 0 marks a direction rather than a position.
    const Vector4f direction = globals.GetVector(name.Init("_TerrainTreeLightDirections0"));
    EXPECT_FLOAT_EQ(direction.z, -1.0f);
    EXPECT_FLOAT_EQ(direction.w, 0.0f);
    // The colour is multiplied by the intensity: 1 * 2 = 2 for red and 0.25 * 2 = 0.5 for blue.
    const Vector4f color = globals.GetVector(name.Init("_TerrainTreeLightColors0"));
    EXPECT_FLOAT_EQ(color.x, 2.0f);
    EXPECT_FLOAT_EQ(color.z, 0.5f);
    for (const char* unused : {"_TerrainTreeLightColors1", "_TerrainTreeLightColors2", "_TerrainTreeLightColors3"})
        EXPECT_EQ(globals.GetVector(name.Init(unused)).x, 0.0f) << unused;
    camera.GetIntermediateRenderers().Clear();
}

// Trees drawn through the cameras on the headless OpenGL ES 3 context with the shaders the data builder
// writes: the tree red, the terrain's missing splat shaders standing in as black.
class TreePixels : public TerrainTrees
{
protected:
    void SetUp() override
    {
        TerrainTrees::SetUp();
        device = EnsureGLES30Device();
        // The skip returns from SetUp at once. TearDown still runs, so it has to cope with a
        // device that was not set.
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        SetGfxDevice(device);
        // The device may be shared with earlier tests, so state it remembers from them is
        // discarded before drawing.
        device->InvalidateState();
        // The leaves are lit: a full ambient light (there are no render settings here) shows their colour.
        SetAmbient(1);
        RenderTexture::SetActive(nullptr);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
        const struct
        {
            const char* file;
            const char* name;
        } kShaders[] = {{"BillboardTree.shader", "Hidden/TerrainEngine/BillboardTree"},
                        {"Tree-LeavesRendertex.shader", "Hidden/Nature/Tree Soft Occlusion Leaves Rendertex"},
                        {"Tree-Leaves.shader", "Nature/Tree Soft Occlusion Leaves"}};
        // The Rendertex shader comes before the leaves shader that is drawn with it. A file that
        // cannot be opened gives empty text and stops the set-up at the assertion, before any test
        // body runs.
        for (const auto& shader : kShaders)
        {
            std::ifstream in(std::string(ZANTH_TERRAIN_SHADERS_DIR) + "/" + shader.file);
            std::stringstream text;
            text << in.rdbuf();
            ASSERT_FALSE(text.str().empty()) << shader.file;
            Shader& made = MakeShader(text.str(), shader.name);
            ASSERT_TRUE(made.IsSupported()) << shader.file;
        }
        // The heightmap draws dark grey; no details.
        for (const char* name : {"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Diffuse",
                                 "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                 "Hidden/TerrainEngine/Details/Vertexlit", "Hidden/TerrainEngine/Details/WavingDoublePass"})
            MakeShader(FlatShaderText(name, "0.2, 0.2, 0.2, 1.0", "_MainTex (\"m\", 2D) = \"white\" {}"), name);
    }
    void TearDown() override
    {
        // The base class goes first, so that the objects of the test are torn down while the
        // device is still set.
        TerrainTrees::TearDown();
        SetGfxDevice(nullptr);
    }
    Shader& LeavesShader()
    {
        auto* mapper = static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper));
        return *mapper->FindShader(EngineString("Nature/Tree Soft Occlusion Leaves"));
    }
    void Render() { GetRenderManager().RenderCameras(); }
    void SetAmbient(float value)
    {
        // The device keeps half the ambient colour, as the render settings hand it over.
        const float ambient[4] = {value * 0.5f, value * 0.5f, value * 0.5f, value * 0.5f};
        device->SetAmbient(ambient);
    }
    // Red pixels within the rectangle.
    static int RedPixels(int x0, int y0, int x1, int y1)
    {
        // The upper bounds x1 and y1 are excluded. The terrain's grey of 0.2 is about 51 in each
        // channel, far below the 150 asked of red, so ground is not counted.
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const Pixel p = ReadTestPixel(x, y);
                count += p.r > 150 && p.g < 60 && p.b < 60;
            }
        return count;
    }
    // The tests here render at least once before they ask for the tree renderer.
    TreeRenderer& TreesOf(TerrainInstance& terrain) { return *terrain.GetRendererSet(0).trees; }

    GfxDeviceGLES30* device = nullptr;
};

TEST_F(TreePixels, NearTreesAreMeshesAndFarOnesBillboardsDrawnFromTheImposterAtlas)
{
    // 32 samples 8 apart: a 256-unit terrain; a near tree 20 ahead, a far one 150 ahead, both scaled 3.
    TerrainData& data = Forest(LeavesShader(), 8);
    // The fractions of 256 place the trees at x = 126, z = 20 and x = 134, z = 150, on either side
    // of the camera's x of 128, so the near one does not hide the far one.
    Plant(data, 126.0f / 256, 20.0f / 256, 3);
    Plant(data, 134.0f / 256, 150.0f / 256, 3);
    TerrainInstance& terrain = MakeTerrain(data, Vector3f::zero);
    Camera& camera = MakeCamera(Vector3f(128, 6, 0), Vector3f(0, 0, 0));
    camera.SetFov(30);
    Render();
    ASSERT_EQ(terrain.GetRendererSetCount(), 1u);
    TreeRenderer& trees = TreesOf(terrain);
    ASSERT_NE(trees.GetImposter(), nullptr);
    ASSERT_TRUE(trees.GetImposter()->IsEnabled());
    EXPECT_EQ(trees.GetMeshTrees().size(), 1u);
    // The entry is the index of the tree in the instance list: the far tree was planted second. It
    // is billboarded singly, and its quad goes into the one near billboard mesh.
    EXPECT_EQ(trees.GetSingleBillboards(), std::vector<int>{1});
    ASSERT_EQ(trees.GetNearBillboardMeshes().size(), 1u);
    bool ok = false;
    // Scaled by 3 the tree is 12 high, so y = 6 is halfway up and level with the camera. The far
    // window is smaller because the tree covers fewer pixels there.
    const Vector3f nearTop = camera.WorldToScreenPoint(Vector3f(126, 6, 20), &ok);
    const Vector3f farTop = camera.WorldToScreenPoint(Vector3f(134, 6, 150), &ok);
    EXPECT_GT(RedPixels(int(nearTop.x) - 3, int(nearTop.y) - 3, int(nearTop.x) + 3, int(nearTop.y) + 3), 10);
    EXPECT_GT(RedPixels(int(farTop.x) - 1, int(farTop.y) - 2, int(farTop.x) + 2, int(farTop.y) + 2), 2);
    // Nothing red away from the two trees.
    EXPECT_EQ(RedPixels(48, 0, kTestWidth, kTestHeight), 0);
}

TEST_F(TreePixels, TheImposterSwitchesToItsMipMappedTextureAfterSixteenStillFrames)
{
    TerrainData& data = Forest(LeavesShader(), 8);
    Plant(data, 0.5f, 0.5f);
    TerrainInstance& terrain = MakeTerrain(data, Vector3f::zero);
    Camera& camera = MakeCamera(Vector3f(128, 6, 0), Vector3f(0, 0, 0));
    Render();
    TreeImposter& imposter = *TreesOf(terrain).GetImposter();
    EXPECT_TRUE(imposter.IsTextureBInUse());
    // The first frame already uses texture B. A turn of 1 degree counts as movement and brings
    // texture A back, and the billboard material has to follow with its _MainTex.
    camera.GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(0, 1, 0));
    Render();
    EXPECT_FALSE(imposter.IsTextureBInUse());
    const int mainTex = FastPropertyName().Init("_MainTex");
    EXPECT_EQ(TreesOf(terrain).GetBillboardMaterial()->GetTexture(mainTex), imposter.GetTextureA());
    // These 16 frames bring the still count to 16 with texture A still in use; the switch comes
    // with the seventeenth.
    for (int i = 0; i < 16; ++i)
        Render();
    EXPECT_EQ(imposter.GetStillFrameCount(), 16);
    EXPECT_FALSE(imposter.IsTextureBInUse());
    Render();
    EXPECT_TRUE(imposter.IsTextureBInUse());
    EXPECT_EQ(TreesOf(terrain).GetBillboardMaterial()->GetTexture(mainTex), imposter.GetTextureB());
    // A turn of less than 0.1 degree still counts as still.
    camera.GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(0, 1.05f, 0));
    Render();
    EXPECT_TRUE(imposter.IsTextureBInUse());
}

TEST_F(TreePixels, FarLeavesAreOneMeshReindexedOnlyWhenTheCameraChangesZone)
{
    // 600 trees on a line along x at z = 200: two leaves of 300, far beyond the mesh distance.
    TerrainData& data = Forest(LeavesShader(), 8);
    // The trees run from x = 51.2 to just under 204.8. With more than 500 they are split at the
    // middle, about x = 128.
    for (int i = 0; i < 600; ++i)
        Plant(data, 0.2f + 0.6f * float(i) / 600, 200.0f / 256, 5);
    TerrainInstance& terrain = MakeTerrain(data, Vector3f::zero);
    Camera& camera = MakeCamera(Vector3f(30, 6, 0), Vector3f(0, 0, 0));
    camera.SetFar(2000);
    Render();
    TreeRenderer& trees = TreesOf(terrain);
    EXPECT_TRUE(trees.GetMeshTrees().empty());
    // Leaves this far away are drawn whole through their own billboard meshes, so no tree is
    // listed singly.
    EXPECT_TRUE(trees.GetSingleBillboards().empty());
    ASSERT_EQ(trees.GetUsedNodes().size(), 2u);
    for (const TreeBinaryTree* leaf : trees.GetUsedNodes())
        EXPECT_EQ(leaf->billboardMeshes.size(), 1u);
    // One index build for each of the two leaves in the first frame; later counts are compared
    // with this one.
    const int builds = trees.GetBillboardIndexBuilds();
    EXPECT_EQ(builds, 2);
    // From x = 30 to 40 the camera stays left of both leaves, so the order of the quads still
    // holds and nothing is indexed anew.
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(40, 6, 0));
    Render();
    EXPECT_EQ(trees.GetBillboardIndexBuilds(), builds);
    // Past the left leaf's min x (about 51) its zone changes: that leaf alone is indexed again.
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(60, 6, 0));
    Render();
    EXPECT_EQ(trees.GetBillboardIndexBuilds(), builds + 1);
    // Only the imposter atlas draws red here: no mesh tree bound a texture before the billboards.
    EXPECT_GT(RedPixels(0, 0, kTestWidth, kTestHeight), 0);
}

TEST_F(TreePixels, AnUnsplittableLeafBeyondSixteenThousandTreesSplitsItsBillboardMesh)
{
    TerrainData& data = Forest(LeavesShader(), 8);
    // The same spot for all 20000 trees keeps the partition from splitting, so a single leaf has
    // to carry them.
    for (int i = 0; i < 20000; ++i)
        Plant(data, 0.5f, 0.9f);
    TerrainInstance& terrain = MakeTerrain(data, Vector3f::zero);
    Camera& camera = MakeCamera(Vector3f(128, 6, 0), Vector3f(0, 0, 0));
    camera.SetFar(2000);
    Render();
    TreeRenderer& trees = TreesOf(terrain);
    ASSERT_EQ(trees.GetUsedNodes().size(), 1u);
    const std::vector<Mesh*>& meshes = trees.GetUsedNodes()[0]->billboardMeshes;
    ASSERT_EQ(meshes.size(), 2u);
    // 16384 quads have 65536 vertices, whose highest index, 65535, is the largest that fits in 16
    // bits. The remaining 3616 trees go into the second mesh.
    EXPECT_EQ(meshes[0]->GetVertexCount(), 16384u * 4u);
    EXPECT_EQ(meshes[1]->GetVertexCount(), (20000u - 16384u) * 4u);
    for (Mesh* mesh : meshes)
    {
        std::vector<uint32_t> indices;
        mesh->GetTriangles(indices);
        ASSERT_EQ(indices.size(), size_t(mesh->GetVertexCount()) / 4 * 6);
        // Each mesh numbers its vertices from 0, so the highest index is its own vertex count less
        // one, also in the second mesh.
        EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), mesh->GetVertexCount() - 1);
    }
}

TEST_F(TreePixels, MeshTreesJoinTheCameraCullingWithTheirFadeAndShadows)
{
    TerrainData& data = Forest(LeavesShader(), 8);
    // Horizontal distances 49 and 52 from the camera at (128, *, 0).
    Plant(data, 0.5f, 49.0f / 256);
    Plant(data, 0.52f, 52.0f / 256);
    // Puts the tree at the camera's own x, which makes the distance exactly 52; at x = 0.52 * 256
    // = 133.12 it would be about 52.25 and the fade would differ.
    data.GetTreeDatabase().GetInstances()[1].position.x = (128.0f + 0.0f) / 256;
    data.GetTreeDatabase().GetInstances()[1].position.z = 52.0f / 256;
    TerrainInstance& terrain = MakeTerrain(data, Vector3f::zero);
    terrain.m_LightmapIndex = 3;
    Camera& camera = MakeCamera(Vector3f(128, 6, 0), Vector3f(0, 0, 0));
    Render();
    TreeRenderer& trees = TreesOf(terrain);
    terrain.SetLightmapIndex(3);
    Render();
    ASSERT_EQ(trees.GetMeshTrees().size(), 2u);
    const TreeMeshIntermediateRenderer* near = trees.GetTreeMeshRenderer(0, 0);
    const TreeMeshIntermediateRenderer* fading = trees.GetTreeMeshRenderer(1, 0);
    EXPECT_TRUE(near->GetCastShadows());
    // The tree at 52 lies between the mesh distance of 50 and the fade's end at 55, so it is still
    // a mesh but has lost its shadows.
    EXPECT_FALSE(fading->GetCastShadows());
    EXPECT_FALSE(fading->GetReceiveShadows());
    // The terrain's index of 3 is not handed on to its mesh trees.
    EXPECT_EQ(near->GetLightmapIndexInt(), 254);
    const int squash = FastPropertyName().Init("_SquashAmount");
    // The same value as ComputeDrawValues gives for 52, so the camera's height of 6 does not enter
    // the distance.
    EXPECT_NEAR(*fading->GetPropertyBlock()->FindFloat(squash), 0.662f, 1e-3f);
    EXPECT_FLOAT_EQ(*near->GetPropertyBlock()->FindFloat(squash), 1.0f);
    // No wind zones: the bend is the identity.
    const float* bend = near->GetPropertyBlock()->FindProperty(FastPropertyName().Init("_TerrainEngineBendTree"), 4, 4);
    ASSERT_NE(bend, nullptr);
    EXPECT_FLOAT_EQ(bend[0], 1.0f);
    EXPECT_FLOAT_EQ(bend[1], 0.0f);
    // The camera's culling sees both trees' renderers.
    DynamicArray<SceneNode> nodes;
    DynamicArray<AABB> bounds;
    TreeRendererCollection collection{nodes, bounds};
    // CollectTreeRenderers is not passed a camera, so the current one is set beforehand and reset
    // afterwards.
    GetRenderManager().SetCurrentCamera(&camera);
    GetTerrainManager()->CollectTreeRenderers(collection);
    EXPECT_EQ(nodes.size(), 2u);
    EXPECT_EQ(bounds.size(), 2u);
    GetRenderManager().SetCurrentCamera(nullptr);
    EXPECT_GT(RedPixels(0, 0, kTestWidth, kTestHeight), 0);
}
TEST_F(TreePixels, LeavesAreLitByTheAmbientAndByTreeLightsFromEitherSide)
{
    TerrainData& data = Forest(LeavesShader(), 8);
    Plant(data, 126.0f / 256, 20.0f / 256, 3);
    MakeTerrain(data, Vector3f::zero);
    Camera& camera = MakeCamera(Vector3f(128, 6, 0), Vector3f(0, 0, 0));
    camera.SetFov(30);
    bool ok = false;
    const Vector3f top = camera.WorldToScreenPoint(Vector3f(126, 6, 20), &ok);
    // The window is fixed around the middle of the tree, as the camera does not move during the
    // test; each call reads the latest frame.
    auto red = [&] { return RedPixels(int(top.x) - 3, int(top.y) - 3, int(top.x) + 3, int(top.y) + 3); };
    // No ambient and no light: the leaves are dark.
    SetAmbient(0);
    Render();
    EXPECT_EQ(red(), 0);
    // A sun behind the tree shining at the camera: the quad facing the camera turns its back to the sun,
    // and the light comes through the leaves.
    GameObject& sun = MakeObject("sun");
    // This quaternion is a half turn about y, so the light shines along -z, from behind the tree
    // toward the camera.
    sun.GetTransform().SetRotation(Quaternionf(0, 1, 0, 0));
    auto* light = static_cast<Light*>(AddComponent(sun, ClassID(Light), nullptr, nullptr));
    light->m_Type = kDirectionalLight;
    light->m_Color = ColorRGBAf(1, 1, 1, 1);
    light->m_Intensity = 1;
    light->SetWorldTransform(Vector3f::zero, Quaternionf(0, 1, 0, 0));
    // Listed again as the directional light it now is.
    light->SetEnabled(false);
    light->SetEnabled(true);
    Render();
    EXPECT_GT(red(), 10);
}
} // namespace terrain_tree_tests
