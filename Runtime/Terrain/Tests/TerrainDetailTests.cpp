/*
 * Follows terrain details from prototypes and per-texel object counts, through patch meshes and
 * the texture atlas, to the draws queued on a camera. Set hands prototypes and patches to the
 * detail database, and Build refreshes the prototypes before it asks for one patch's mesh, whose
 * counts and contents the tests compare with their own dithering. The rendering tests run a
 * DetailRenderer over a 4 x 4 grid and read its caches, keyed x + y * 4 for each render mode. They
 * empty the camera's queue between renders, so that a count covers one render only.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/Tests/TerrainTestEnvironment.h"

namespace terrain_detail_tests
{
// The tests' own dither table, read as [y % 8][x % 8]. A texel places int(count * density + (entry
// + 0.5) / 64) objects, so the entry decides which texels round up. It must agree with the table
// the mesh build uses.
constexpr uint8_t kBayerMatrix[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

class TerrainDetails : public TerrainTest
{
protected:
    // A flat 32 x 32 terrain.
    TerrainData& Flat()
    {
        // Raw 3000 of 32766 at a height scale of 10 puts the ground at about 0.916.
        TerrainData& data = MakeTerrainData();
        FillHeights(data, 33, Vector3f(1, 10, 1), [](int, int) { return 3000; });
        return data;
    }
    Texture2D& Picture(int size = 4)
    {
        Texture2D& texture = Make<Texture2D>();
        texture.InitTexture(size, size, RGBA32, 0, 1);
        return texture;
    }
    // A null texture is allowed and gives a prototype whose source is missing.
    DetailPrototype Quad(Texture2D* texture, int renderMode = kDetailMeshGrass)
    {
        DetailPrototype prototype;
        prototype.prototypeTexture = texture;
        prototype.renderMode = renderMode;
        return prototype;
    }
    // A patch whose layers each ask for value objects in every texel.
    static DetailPatch Patch(int samples, const std::vector<uint8_t>& layers, uint8_t value)
    {
        DetailPatch patch;
        for (uint8_t layer : layers)
            patch.layerIndices.push_back(layer);
        // The counts lie layer after layer, each a block of samples * samples entries in rows of
        // x. Two layers of 16 samples make 512 entries, the second layer starting at 256. Blocks
        // follow the order of layerIndices.
        patch.numberOfObjects.resize(layers.size() * size_t(samples) * size_t(samples), value);
        return patch;
    }
    bool Set(TerrainData& data, int patchCount, int samples, const std::vector<DetailPrototype>& prototypes,
             const std::vector<DetailPatch>& patches)
    {
        DynamicArray<DetailPrototype> p;
        for (const DetailPrototype& prototype : prototypes)
            p.push_back(prototype);
        DynamicArray<DetailPatch> q;
        for (const DetailPatch& patch : patches)
            q.push_back(patch);
        // False means that the database refused the patches; callers check it so that no test goes
        // on with an empty grid by accident.
        return data.GetDetailDatabase().SetDetails(patchCount, samples, p, q);
    }
    Mesh* Build(TerrainData& data, int x, int y, int mode, float density)
    {
        DetailDatabase& details = data.GetDetailDatabase();
        // Patch meshes are assembled from the geometry loaded into the prototypes, so changed
        // prototypes must be rebuilt before the mesh is made.
        details.RebuildPrototypesIfNeeded();
        Mesh* mesh = details.CreatePatchMesh(x, y, data.GetHeightmap().GetSize(), mode, density);
        // A null mesh is a valid result, meaning that the patch places nothing in this mode. A
        // real one goes into m_Made, so that the fixture looks after it.
        if (mesh != nullptr)
            m_Made.push_back(mesh->GetInstanceID());
        return mesh;
    }
    // A mesh prototype of three vertices drawn twice (both faces): more indices a vertex than a quad.
    GameObject& TwoSidedTriangle()
    {
        Mesh& mesh = Make<Mesh>();
        const Vector3f positions[] = {{-0.5f, 0, 0}, {0.5f, 0, 0}, {0, 1, 0}};
        const Vector2f uvs[] = {{0, 0}, {1, 0}, {0.5f, 1}};
        mesh.SetVertices(positions, 3);
        mesh.SetUv(0, uvs, 3);
        // The second triangle repeats the first with reversed winding. That is 6 indices for 3
        // vertices, 2 a vertex against the quad's 1.5, so the two kinds reach the vertex budget
        // with different index totals.
        const uint16_t triangles[] = {0, 1, 2, 0, 2, 1};
        mesh.SetSubMeshCount(1);
        mesh.SetIndices(triangles, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        // The component names form a variable argument list, and the nullptr ends it.
        GameObject& gameObject = CreateGameObjectWithHideFlags("blade", 1, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Made.push_back(gameObject.GetInstanceID());
        static_cast<MeshFilter*>(gameObject.FindComponentDerivedFrom(ClassID(MeshFilter)))->SetSharedMesh(&mesh);
        auto* renderer = static_cast<Renderer*>(gameObject.FindComponentDerivedFrom(ClassID(Renderer)));
        Shader& shader = MakeShader(FlatShaderText("Blade", "1.0, 1.0, 1.0, 1.0", "_MainTex (\"m\", 2D) = \"white\" {}"));
        Material* material = Material::CreateMaterial(shader, 0);
        m_Made.push_back(material->GetInstanceID());
        // The slot has to exist before a material can be put into it.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        return gameObject;
    }
};

TEST(DetailNoiseTest, TheGradientNoiseIsZeroOnTheLatticeAndReachesBothSides)
{
    // On a lattice point the offset to the nearest corner is zero and the other corners have no
    // weight, so the noise is exactly 0.
    for (float x : {0.0f, 1.0f, 7.0f, 255.0f, 256.0f})
        EXPECT_EQ(PerlinNoise(x, 3.0f), 0.0f);
    EXPECT_EQ(PerlinNoise(-2.3f, 4.6f), PerlinNoise(2.3f, -4.6f));
    float low = 1, high = -1;
    // The steps of 0.137 and 0.291 miss most lattice points, where the noise would be 0. The
    // checks below want values past 0.2 on both sides, which a constant or one-sided function
    // would fail, yet strictly within -1 and 1.
    for (int i = 0; i < 4000; ++i)
    {
        const float n = PerlinNoise(float(i) * 0.137f, float(i % 97) * 0.291f);
        low = std::min(low, n);
        high = std::max(high, n);
    }
    EXPECT_GT(low, -1.0f);
    EXPECT_LT(high, 1.0f);
    EXPECT_LT(low, -0.2f);
    EXPECT_GT(high, 0.2f);
}

TEST_F(TerrainDetails, TheDensityDithersEachEightByEightBlockAndZeroGivesNoMesh)
{
    TerrainData& data = Flat();
    ASSERT_TRUE(Set(data, 1, 16, {Quad(&Picture())}, {Patch(16, {0}, 1)}));
    // At density 0 even the largest entry gives (63 + 0.5) / 64, about 0.99, which truncates to no
    // object. The result is then null and not an empty mesh.
    EXPECT_EQ(Build(data, 0, 0, kDetailMeshGrass, 0.0f), nullptr);
    Mesh* full = Build(data, 0, 0, kDetailMeshGrass, 1.0f);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetVertexCount(), 256u * 4u);
    Mesh* half = Build(data, 0, 0, kDetailMeshGrass, 0.5f);
    ASSERT_NE(half, nullptr);
    // At density 0.5 entry 32 gives 0.5 + 32.5 / 64 = 1.008 and places one object, while entry 31
    // gives 0.992 and places none. Half of the 256 texels remain, each with a quad of 4 vertices.
    ASSERT_EQ(half->GetVertexCount(), 128u * 4u);
    // Where the objects stand: exactly the texels whose dither index is 32 or more.
    std::vector<Vector2f> normalized;
    // The second uv set holds each object's place as 0..1 across this single patch, so times 16
    // and truncated it names the texel. The four vertices of a quad fall on the same texel and the
    // set keeps it once.
    half->ExtractUVArray(1, normalized);
    std::set<std::pair<int, int>> texels;
    for (const Vector2f& uv : normalized)
        texels.insert({int(uv.x * 16), int(uv.y * 16)});
    std::set<std::pair<int, int>> expected;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (kBayerMatrix[y % 8][x % 8] >= 32)
                expected.insert({x, y});
    EXPECT_EQ(texels, expected);
    // A layer in another render mode has nothing of this one.
    EXPECT_EQ(Build(data, 0, 0, kDetailMeshLit, 1.0f), nullptr);
}

TEST_F(TerrainDetails, APatchMeshStopsAtFiftyThousandVerticesAndTwoBuildsAreIdentical)
{
    TerrainData& data = Flat();
    // 250 texels of 80 objects ask for 20000 quads of 4 vertices.
    DetailPatch patch = Patch(16, {0}, 0);
    // The counts are written directly, leaving the last six texels empty. The 80000 vertices asked
    // for exceed the budget of 50000, which holds 12500 whole quads.
    for (size_t i = 0; i < 250; ++i)
        patch.numberOfObjects[i] = 80;
    ASSERT_TRUE(Set(data, 1, 16, {Quad(&Picture())}, {patch}));
    Mesh* mesh = Build(data, 0, 0, kDetailMeshGrass, 1.0f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 50000u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 12500u * 6u);
    // The separate count must stop at the same budget as the fill.
    const DetailPatchGeometry counted = data.GetDetailDatabase().CountPatchGeometry(
        data.GetDetailDatabase().GetPatches()[0], kDetailMeshGrass, 1.0f);
    EXPECT_EQ(counted.vertices, 50000u);

    // Any variation in size or placement has to start from the same state on each build; otherwise
    // a patch that is freed and rebuilt would change its look.
    Mesh* again = Build(data, 0, 0, kDetailMeshGrass, 1.0f);
    ASSERT_NE(again, nullptr);
    const VertexData& a = mesh->GetVertexData();
    const VertexData& b = again->GetVertexData();
    // The sizes must be equal before the comparison of bytes, which would otherwise read past the
    // shorter buffer.
    ASSERT_EQ(a.GetDataSize(), b.GetDataSize());
    EXPECT_EQ(std::memcmp(a.GetDataPtr(), b.GetDataPtr(), a.GetDataSize()), 0);
    EXPECT_EQ(mesh->GetIndexBuffer(), again->GetIndexBuffer());
}

TEST_F(TerrainDetails, TheCountHoldsEverythingTheFillPlacesBelowFullDensityBeyondTheBudget)
{
    TerrainData& data = Flat();
    GameObject& blade = TwoSidedTriangle();
    DetailPrototype mesh;
    mesh.prototype = &blade;
    mesh.usePrototypeMesh = 1;
    // The quads ask for a little more than the budget in their first 98 texels; the blades fill the rest.
    DetailPatch patch = Patch(16, {0, 1}, 255);
    // Entries 0 to 255 are the first layer's block, so this thins out only the quads; the blades
    // still ask for 255 in each texel.
    for (size_t i = 98; i < 256; ++i)
        patch.numberOfObjects[i] = 0;
    ASSERT_TRUE(Set(data, 1, 16, {Quad(&Picture()), mesh}, {patch}));
    const float density = 0.5f;
    Mesh* built = Build(data, 0, 0, kDetailMeshGrass, density);
    ASSERT_NE(built, nullptr);
    const DetailDatabase& details = data.GetDetailDatabase();
    const DetailPatchGeometry counted = details.CountPatchGeometry(details.GetPatches()[0], kDetailMeshGrass, density);
    // Both numbers must match exactly, indices as well as vertices: the count decides how large
    // the arrays are that the fill writes into.
    EXPECT_EQ(built->GetVertexCount(), counted.vertices);
    EXPECT_EQ(built->GetTotalIndexCount(), counted.indices);
    EXPECT_LE(counted.vertices, DetailDatabase::kMaxPatchVertices);

    // Capping each layer's dithered total instead would leave the second layer no room, while the
    // texel-by-texel fill still places some of it: arrays sized that way are overrun.
    uint32_t layerCapped = 0, vertices = 0;
    for (size_t layer = 0; layer < 2; ++layer)
    {
        const DetailPrototype& p = details.GetDetailPrototypes()[layer];
        uint32_t sum = 0;
        // Dithers as the build does, 0.015625 being 1 / 64. A count of 255 at density 0.5 is
        // 127.5, which entry 32 lifts to 128.008 and so to 128 objects, while entry 31 gives 127.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (const int v = details.GetPatches()[0].numberOfObjects[layer * 256 + size_t(y * 16 + x)])
                    sum += uint32_t(float(v) * density + (kBayerMatrix[y % 8][x % 8] + 0.5f) * 0.015625f);
        // Only whole objects fit, so the vertices left in the budget are divided by the vertices
        // of one object, rounding down.
        const uint32_t instances =
            std::min(sum, (DetailDatabase::kMaxPatchVertices - vertices) / uint32_t(p.vertices.size()));
        vertices += instances * uint32_t(p.vertices.size());
        layerCapped += instances * uint32_t(p.triangles.size());
    }
    // Blades bring 2 indices a vertex and quads 1.5, so of two fills within the same vertex
    // budget, the one with more blades needs more indices.
    EXPECT_GT(counted.indices, layerCapped);
}

TEST_F(TerrainDetails, GrassBillboardsStandAtTheirFeetAndTheirBoundsReachTheirSize)
{
    TerrainData& data = Flat();
    DetailPrototype grass = Quad(&Picture(), kDetailBillboard);
    // Equal minimum and maximum leave no room for variation, so the corner offsets below are
    // exact.
    grass.minHeight = grass.maxHeight = 3;
    grass.minWidth = grass.maxWidth = 2;
    ASSERT_TRUE(Set(data, 2, 8, {grass}, {Patch(8, {0}, 1), Patch(8, {}, 0), Patch(8, {}, 0), Patch(8, {}, 0)}));
    // A patch without layers counts as empty; only patch (0, 0) has grass here.
    EXPECT_TRUE(data.GetDetailDatabase().PatchHasNoObjects(1, 0));
    Mesh* mesh = Build(data, 0, 0, kDetailBillboard, 1.0f);
    ASSERT_NE(mesh, nullptr);
    std::vector<Vector3f> positions;
    mesh->ExtractVertexArray(positions);
    std::vector<Vector4f> corners;
    mesh->ExtractTangentArray(corners);
    ASSERT_EQ(corners.size(), positions.size());
    // All corners of a billboard share the foot position, and the tangent carries each corner's
    // offset from it. Corner 1 is half the width to the left and the full height up, (-1, 3);
    // corner 3 is half the width to the right at the ground, (1, 0).
    EXPECT_EQ(positions[0], positions[3]);
    EXPECT_EQ(corners[1], Vector4f(-1, 3, 0, 0));
    EXPECT_EQ(corners[3], Vector4f(1, 0, 0, 0));
    for (const Vector3f& p : positions)
    {
        // With two patches over 32 units, patch (0, 0) ends at 16.
        EXPECT_LT(p.x, 16.0f);
        EXPECT_NEAR(p.y, 10.0f * 3000 / 32766, 1e-4f);
    }
    // Feet within the patch's half of the terrain; the bounds grow by max(W, H) = 3 and H up.
    AABB feet(positions[0], Vector3f::zero);
    for (const Vector3f& p : positions)
        feet.Encapsulate(p);
    const AABB& bounds = mesh->GetBounds();
    EXPECT_NEAR(bounds.m_Extent.x, feet.m_Extent.x + 3, 1e-4f);
    // The feet stand on flat ground, so their own vertical extent is 0. Height 3 is added upwards
    // only, which makes an extent of 1.5 and moves the centre up by 1.5. Sideways the extent grows
    // by 3 in both directions.
    EXPECT_NEAR(bounds.m_Extent.y, 1.5f, 1e-4f);
    EXPECT_NEAR(bounds.m_Center.y, feet.m_Center.y + 1.5f, 1e-4f);
}

TEST_F(TerrainDetails, PrototypesLoadTheirGeometryAndShareTheAtlasRectangleOfOneTexture)
{
    TerrainData& data = Flat();
    Texture2D& shared = Picture(8);
    GameObject& blade = TwoSidedTriangle();
    GameObject& twoMaterials = TwoSidedTriangle();
    static_cast<Renderer*>(twoMaterials.FindComponentDerivedFrom(ClassID(Renderer)))->SetMaterialCount(2);
    DetailPrototype mesh, doubled, missing = Quad(nullptr);
    mesh.prototype = &blade;
    mesh.usePrototypeMesh = 1;
    doubled.prototype = &twoMaterials;
    doubled.usePrototypeMesh = 1;
    // Setting succeeds although some prototypes cannot be drawn: only the layer indices and count
    // sizes are checked here, and the sources are looked at when the prototypes are rebuilt.
    ASSERT_TRUE(Set(data, 1, 8, {Quad(&shared), Quad(&shared), missing, mesh, doubled}, {Patch(8, {0, 1, 2, 3, 4}, 1)}));
    DetailDatabase& details = data.GetDetailDatabase();
    details.RebuildPrototypes();
    const auto& prototypes = details.GetDetailPrototypes();
    // Both quads name the same texture, which is packed once, so their uvs are identical.
    EXPECT_EQ(prototypes[0].uvs, prototypes[1].uvs);
    // Vertex 0 is a foot corner of the quad and vertex 1 a top corner, so the colour runs from the
    // darker foot with alpha 0 to the white top with alpha 255.
    EXPECT_EQ(prototypes[0].colors[0], ColorRGBA32(160, 160, 160, 0));
    EXPECT_EQ(prototypes[0].colors[1], ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(prototypes[2].vertices.empty());
    // The mesh without colours or normals is white and faces up; two materials draw nothing.
    ASSERT_EQ(prototypes[3].vertices.size(), 3u);
    EXPECT_EQ(prototypes[3].colors[2], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(prototypes[3].normals[1], Vector3f(0, 1, 0));
    EXPECT_EQ(prototypes[3].triangles.size(), 6u);
    EXPECT_TRUE(prototypes[4].vertices.empty());
    // The missing texture's layer keeps its counts.
    EXPECT_EQ(details.GetPatches()[0].layerIndices.size(), 5u);

    // No prototypes at all: a 2 x 2 atlas with nothing packed.
    TerrainData& empty = Flat();
    empty.GetDetailDatabase().RebuildPrototypes();
    ASSERT_NE(empty.GetDetailDatabase().GetAtlasTexture(), nullptr);
    EXPECT_EQ(empty.GetDetailDatabase().GetAtlasTexture()->GetWidth(), 2);
    EXPECT_FALSE(empty.GetDetailDatabase().ArePrototypesDirty());
}

TEST_F(TerrainDetails, TheLoadingThreadPacksTheAtlasOnlyWhenEverySourceResolves)
{
    TerrainData& data = Flat();
    Texture2D& a = Picture(8);
    Texture2D& b = Picture(4);
    ASSERT_TRUE(Set(data, 1, 8, {Quad(&a), Quad(&b)}, {Patch(8, {0, 1}, 1)}));
    DetailDatabase& details = data.GetDetailDatabase();
    DynamicArray<PPtr<Texture2D>> sources;
    sources.push_back(&a);
    // This id names no object. One source that does not resolve is enough to leave the whole atlas
    // unbuilt; a partial one would shift the rectangles, which are matched to the sources by
    // position.
    sources.push_back(PPtr<Texture2D>(InstanceID(987654)));
    details.SetPreloadTextureAtlasData(sources);
    details.BuildAtlasOnLoadingThread();
    EXPECT_EQ(details.GetAtlasTexture(), nullptr);

    sources[1] = &b;
    details.SetPreloadTextureAtlasData(sources);
    details.BuildAtlasOnLoadingThread();
    ASSERT_NE(details.GetAtlasTexture(), nullptr);
    // Id 0 shows that the texture is not registered as an object yet. That step is left to
    // RebuildPrototypes on the main thread.
    EXPECT_EQ(details.GetAtlasTexture()->GetInstanceID(), 0);
    ASSERT_EQ(details.GetAtlasRects().size(), 2u);
    // Copied before the rebuild, so the uvs are compared with the rectangle that the loading step
    // chose. Vertex 2 of a quad is its upper right corner and takes the rectangle's far corner.
    const Rectf second = details.GetAtlasRects()[1];
    // The main thread registers that atlas and moves the uvs into it.
    details.RebuildPrototypes();
    EXPECT_NE(details.GetAtlasTexture()->GetInstanceID(), 0);
    EXPECT_EQ(details.GetDetailPrototypes()[1].uvs[2], Vector2f(second.x + second.width, second.y + second.height));
}

// The loader builds the atlas on its own thread while the main thread drains the upload queue, as a
// background load does: whenever the drain finds the atlas, it finds it filled, and uploads it once.
TEST_F(TerrainDetails, AnAtlasBuiltInTheBackgroundReachesTheUploadQueueFilled)
{
    TerrainData& data = Flat();
    Texture2D& a = Picture(8);
    Texture2D& b = Picture(4);
    ASSERT_TRUE(Set(data, 1, 8, {Quad(&a), Quad(&b)}, {Patch(8, {0, 1}, 1)}));
    DetailDatabase& details = data.GetDetailDatabase();
    DynamicArray<PPtr<Texture2D>> sources;
    sources.push_back(&a);
    sources.push_back(&b);
    details.SetPreloadTextureAtlasData(sources);
    // Tells the draining loop when to stop. It is set only after the build has returned, so the
    // loop runs alongside the whole build.
    std::atomic<bool> built{false};
    // The thread uses locals by reference and must be joined before they go out of scope. No fatal
    // assertion stands between its start and the join, since an early return would destroy a
    // joinable thread and end the process.
    std::thread loader([&] {
        details.BuildAtlasOnLoadingThread();
        built.store(true);
    });
    while (!built.load())
        Texture2D::ProcessUploadQueue();
    loader.join();
    // The atlas may be queued after the loop's last pass, so one more drain is needed once the
    // loader has finished.
    Texture2D::ProcessUploadQueue();
    Texture2D* atlas = details.GetAtlasTexture();
    ASSERT_NE(atlas, nullptr);
    // Exactly one upload: none would mean that the atlas was never queued, two that it was queued
    // or sent again.
    EXPECT_EQ(atlas->GetUploadCount(), 1u);
    EXPECT_GE(atlas->GetWidth(), 8);
    details.RebuildPrototypes();
}

TEST_F(TerrainDetails, LayersNamingMissingPrototypesAndShortCountsAreRefusedOnLoadAndWhenSet)
{
    LogCapture log;
    TerrainData& data = Flat();
    // Layer index 1 needs a second prototype, and there is only one. A refusal leaves the grid
    // empty, with a patch count of 0.
    EXPECT_FALSE(Set(data, 1, 8, {Quad(&Picture())}, {Patch(8, {0, 1}, 1)}));
    EXPECT_EQ(data.GetDetailDatabase().GetPatchCount(), 0);
    EXPECT_EQ(log.CountContaining("Terrain details refused: a patch names a detail prototype that does not exist."), 1u);
    DetailPatch shortPatch = Patch(8, {0}, 1);
    // One layer of 8 x 8 texels needs 64 counts, so 63 is one short.
    shortPatch.numberOfObjects.resize(63);
    EXPECT_FALSE(Set(data, 1, 8, {Quad(&Picture())}, {shortPatch}));
    EXPECT_EQ(log.CountContaining("a patch's object counts do not match its layers"), 1u);

    // A stored asset whose layer index points past its one prototype.
    TerrainData& good = Flat();
    ASSERT_TRUE(Set(good, 1, 8, {Quad(&Picture())}, {Patch(8, {0}, 1)}));
    std::vector<uint8_t> bytes = WriteObjectBytes(good);
    TerrainData& copy = Flat();
    ReadObjectBytes(copy, bytes.data(), bytes.size());
    // Loading the unaltered bytes first shows that they are valid, so the later refusal comes from
    // the one changed byte.
    EXPECT_EQ(copy.GetDetailDatabase().GetPatchCount(), 1);
    // The one layer byte follows its count 1 right after the patch's bounds (six floats).
    bool damaged = false;
    const int32_t one = 1;
    // Looks for the 32-bit count 1 followed by layer byte 0 and preceded by a zero byte, the end
    // of the bounds. Starting at 24 leaves room for the six floats before it and keeps bytes[i -
    // 1] in range.
    for (size_t i = 24; i + 5 <= bytes.size() && !damaged; ++i)
        if (std::memcmp(&bytes[i], &one, 4) == 0 && bytes[i + 4] == 0 && bytes[i - 1] == 0)
        {
            bytes[i + 4] = 7;
            damaged = true;
        }
    ASSERT_TRUE(damaged);
    TerrainData& refused = Flat();
    ReadObjectBytes(refused, bytes.data(), bytes.size());
    EXPECT_EQ(refused.GetDetailDatabase().GetPatchCount(), 0);
    // The log covers the whole test: one such message came from the first refused Set and the
    // second from this load.
    EXPECT_EQ(log.CountContaining("a patch names a detail prototype that does not exist"), 2u);
}

class DetailRendering : public TerrainDetails
{
protected:
    void SetUp() override
    {
        // The base fixture's setup has to run first. The shaders are then made under the names of
        // the three detail materials, before a test creates a DetailRenderer.
        TerrainDetails::SetUp();
        for (const char* name : {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                 "Hidden/TerrainEngine/Details/Vertexlit", "Hidden/TerrainEngine/Details/WavingDoublePass"})
            MakeShader(FlatShaderText(name, "0.0, 1.0, 0.0, 1.0", "_MainTex (\"m\", 2D) = \"white\" {}"), name);
    }
    // A 4 x 4 grid of patches over 32 x 32 units, one object per texel everywhere.
    TerrainData& Grid()
    {
        // Each patch covers 8 x 8 units and has a grass layer and a vertex-lit layer, so a fully
        // visible grid gives 16 patches in each of two modes.
        TerrainData& data = Flat();
        std::vector<DetailPatch> patches(16, Patch(8, {0, 1}, 1));
        // A non-fatal check, because the fatal form returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(Set(data, 4, 8, {Quad(&Picture()), Quad(&Picture(), kDetailMeshLit)}, patches));
        return data;
    }
    size_t Queued(Camera& camera) const { return camera.GetIntermediateRenderers().size(); }
};

TEST_F(DetailRendering, WithCollectionOnAPatchThatLeavesTheWindowIsFreedAndRebuiltWhenItReturns)
{
    TerrainData& data = Grid();
    Camera& camera = MakeCamera(Vector3f(2, 5, 2), Vector3f(90, 0, 0));
    DetailRenderer renderer(&data, Vector3f::zero, -1);
    // Distance 6 over patches of 8: the window reaches two patches out from the camera's.
    renderer.Render(camera, 6, 0, 1, true);
    // The reference stays in use across the later renders, so it shows the live cache and not a
    // copy. Key 0 is the patch below the camera and 3 + 3 * 4 = 15 the opposite corner.
    const auto& cache = renderer.GetCache(kDetailMeshGrass);
    EXPECT_TRUE(cache.count(0));
    EXPECT_FALSE(cache.count(3 + 3 * 4));
    const Mesh* first = cache.at(0).mesh;
    ASSERT_NE(first, nullptr);
    camera.GetIntermediateRenderers().Clear();
    // 30 / 8 puts the camera over patch (3, 3), so the window no longer reaches patch 0. With
    // collection on, its entry is erased and not just hidden.
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(30, 5, 30));
    renderer.Render(camera, 6, 0, 1, true);
    EXPECT_FALSE(cache.count(0));
    EXPECT_TRUE(cache.count(3 + 3 * 4));
    camera.GetIntermediateRenderers().Clear();
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(2, 5, 2));
    renderer.Render(camera, 6, 0, 1, true);
    ASSERT_TRUE(cache.count(0));
    EXPECT_NE(cache.at(0).mesh, nullptr);
    // The queue was emptied before this render, so the draws counted here belong to the rebuilt
    // patches.
    EXPECT_GT(Queued(camera), 0u);
    camera.GetIntermediateRenderers().Clear();

    // Off: every patch is built and kept; beyond the window's upper bounds none is drawn.
    DetailRenderer all(&data, Vector3f::zero, -1);
    all.Render(camera, 6, 0, 1, false);
    // All 16 patches are cached in spite of the distance of 6, because without collection the
    // window limits only what is drawn.
    EXPECT_EQ(all.GetCache(kDetailMeshGrass).size(), 16u);
    EXPECT_FALSE(all.GetCache(kDetailMeshGrass).at(3 + 3 * 4).visible);
    camera.GetIntermediateRenderers().Clear();
}

TEST_F(DetailRendering, TheDensityIsClampedAndAnEmptyGridStillAdvancesTheFrames)
{
    TerrainData& data = Grid();
    Camera& camera = MakeCamera(Vector3f(16, 20, 16), Vector3f(90, 0, 0));
    DetailRenderer renderer(&data, Vector3f::zero, 3);
    // Density 1.5 is clamped to 1: each of the 64 texels places one object, where an unclamped
    // value would place two in some of them.
    renderer.Render(camera, 100, 0, 1.5f, true);
    ASSERT_TRUE(renderer.GetCache(kDetailMeshGrass).count(5));
    EXPECT_EQ(renderer.GetCache(kDetailMeshGrass).at(5).mesh->GetVertexCount(), 64u * 4u);
    // Every visible patch is one draw a mode; render mode 1 hears no wave.
    ASSERT_EQ(Queued(camera), 32u);
    const int wave = FastPropertyName().Init("_WaveAndDistance");
    for (size_t i = 0; i < Queued(camera); ++i)
    {
        // The queue stores base pointers. The cast relies on the details being the only draws
        // queued on this camera.
        const auto* queued = static_cast<MeshIntermediateRenderer*>(camera.GetIntermediateRenderers().GetSceneNodes()[i].renderer);
        EXPECT_EQ(queued->GetLightmapIndexInt(), 3);
        // The material tells the two modes apart, as both patches of a pair are queued with the
        // same kind of renderer.
        const bool lit = queued->GetMaterial(0) == PPtr<Material>(renderer.GetMaterial(kDetailMeshLit));
        EXPECT_EQ(queued->GetCustomProperties()->FindVector(wave)[2], lit ? 0.0f : 3.0f);
    }
    camera.GetIntermediateRenderers().Clear();
    // Cached meshes keep the density they were built with, so the cache must be cleared before a
    // new density can show.
    renderer.ClearCache();
    renderer.Render(camera, 100, 0, -1, true);
    // Density -1 is clamped to 0. The patch still gets an entry, marked empty and without a draw.
    EXPECT_TRUE(renderer.GetCache(kDetailMeshGrass).at(5).empty);
    EXPECT_EQ(Queued(camera), 0u);

    TerrainData& none = Flat();
    DetailRenderer idle(&none, Vector3f::zero, -1);
    idle.Render(camera, 100, 0, 1, true);
    idle.Render(camera, 100, 0, 1, true);
    // Without patches there is nothing to build or queue, but the frame counter must still move
    // once per render.
    EXPECT_EQ(idle.GetFrameCount(), 2);
    EXPECT_EQ(Queued(camera), 0u);
}

TEST_F(DetailRendering, TheTerrainPassDrawsDetailsAndADensityChangeClearsTheCaches)
{
    TerrainData& data = Grid();
    TerrainInstance& terrain = MakeTerrain(data, Vector3f::zero);
    Camera& camera = MakeCamera(Vector3f(16, 20, 16), Vector3f(90, 0, 0));
    // CullAllTerrains receives only a mask, so the camera has to be made current beforehand.
    GetRenderManager().SetCurrentCamera(&camera);
    GetTerrainManager()->CullAllTerrains(camera.GetCullingMask());
    ASSERT_EQ(terrain.GetRendererSetCount(), 1u);
    const DetailRenderer& details = *terrain.GetRendererSet(0).details;
    EXPECT_EQ(details.GetCache(kDetailMeshGrass).size(), 16u);
    // Changing the density drops the meshes at once, without waiting for the next render, since
    // they were built for the old value.
    terrain.SetDetailObjectDensity(0.5f);
    EXPECT_TRUE(details.GetCache(kDetailMeshGrass).empty());
    // With the flag off the pass skips the details altogether, so the cache cleared above stays
    // empty after another cull.
    terrain.m_DrawTreesAndFoliage = false;
    camera.GetIntermediateRenderers().Clear();
    GetTerrainManager()->CullAllTerrains(camera.GetCullingMask());
    EXPECT_TRUE(details.GetCache(kDetailMeshGrass).empty());
    camera.GetIntermediateRenderers().Clear();
}
} // namespace terrain_detail_tests
