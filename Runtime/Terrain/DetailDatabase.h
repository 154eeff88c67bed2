#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class Mesh;
class TerrainData;
class TreeDatabase;

// How a detail layer is drawn.
enum DetailRenderMode
{
    kDetailBillboard = 0,  // camera-facing grass quads
    kDetailMeshLit = 1,    // vertex-lit meshes
    kDetailMeshGrass = 2,  // waving grass, quads or meshes
    kDetailRenderModeCount = 3,
};

// One detail layer as stored: a prototype game object or a quad texture, its size and colour ranges and
// how it is drawn. The geometry below is the working copy the patch meshes are built from, rebuilt from
// the source by the database (its uvs in atlas space).
struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1, maxWidth = 2, minHeight = 1, maxHeight = 2;
    float noiseSpread = 10;
    float bendFactor = 1;
    ColorRGBAf healthyColor{67 / 255.0f, 249 / 255.0f, 42 / 255.0f, 1};
    ColorRGBAf dryColor{205 / 255.0f, 188 / 255.0f, 26 / 255.0f, 1};
    float lightmapFactor = 1;
    int32_t renderMode = kDetailMeshGrass;
    int32_t usePrototypeMesh = 0;

    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One square of the detail grid: its bounds, the layers present and their per-texel object counts
// (layer k's count of texel (x, y) is numberOfObjects[(k * samples + y) * samples + x]).
struct DetailPatch
{
    AABB bounds{Vector3f::zero, Vector3f::zero};
    bool dirty = false;
    DynamicArray<uint8_t> layerIndices{kMemTerrain};
    DynamicArray<uint8_t> numberOfObjects{kMemTerrain};

    static const char* GetTypeString() { return "DetailPatch"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The xorshift-128 generator detail placement draws from; seeded per texel so a patch always builds the
// same mesh.
struct DetailRandom
{
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;

    void Seed(uint32_t seed)
    {
        x = seed;
        y = 1812433253u * x + 1u;
        z = 1812433253u * y + 1u;
        w = 1812433253u * z + 1u;
    }
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // In [0, 1].
    float NextFloat() { return float(Next() & 0x007FFFFFu) * 1.1920930376163597e-07f; }
};

// Vertices and indices a patch mesh of one render mode needs.
struct DetailPatchGeometry
{
    uint32_t vertices = 0;
    uint32_t indices = 0;
};

// The terrain's details as stored: prototypes, the patch grid and the waving-grass settings, with the
// texture atlas every prototype is drawn from. Its stored form also carries the tree database's
// instances and prototypes.
class DetailDatabase
{
public:
    // A patch mesh holds at most this many vertices.
    static constexpr uint32_t kMaxPatchVertices = 50000;
    static constexpr int kMaxAtlasSize = 2048;

    DetailDatabase(TerrainData* owner, TreeDatabase* trees);
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    void SetDirty() { m_PrototypesDirty = true; }
    bool ArePrototypesDirty() const { return m_PrototypesDirty; }
    void RebuildPrototypesIfNeeded();
    // Loads every prototype's geometry and packs their textures into the atlas.
    void RebuildPrototypes();
    // The loading thread's part: packs the preload textures into an atlas not yet registered or uploaded.
    void BuildAtlasOnLoadingThread();

    bool PatchHasNoObjects(int x, int y) const { return m_Patches[size_t(x + y * m_PatchCount)].numberOfObjects.empty(); }
    bool PatchNeedsRebuild(int x, int y) const { return m_Patches[size_t(x + y * m_PatchCount)].dirty; }

    // The patch's objects of one render mode as a new mesh (owned by the caller), null when there are none.
    Mesh* CreatePatchMesh(int patchX, int patchY, const Vector3f& terrainSize, int renderMode, float density);
    DetailPatchGeometry CountPatchGeometry(const DetailPatch& patch, int renderMode, float density) const;
    void FillPatchMesh(Mesh& mesh, int patchX, int patchY, const Vector3f& terrainSize, int renderMode, float density,
                       const DetailPatchGeometry& totals);

    // Authoring (the data builder, tests): the grid and prototypes are checked as a loaded one is and
    // every patch is marked for rebuilding; false (nothing kept) when they do not fit together.
    bool SetDetails(int patchCount, int patchSamples, const DynamicArray<DetailPrototype>& prototypes,
                    const DynamicArray<DetailPatch>& patches);
    void SetWavingGrass(float strength, float amount, float speed, const ColorRGBAf& tint);
    void SetPreloadTextureAtlasData(const DynamicArray<PPtr<Texture2D>>& textures) { m_PreloadTextureAtlasData = textures; }

    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    const DynamicArray<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    const DynamicArray<DetailPatch>& GetPatches() const { return m_Patches; }
    DynamicArray<DetailPatch>& GetPatches() { return m_Patches; }
    Texture2D* GetAtlasTexture() const { return m_AtlasTexture; }
    const DynamicArray<Rectf>& GetAtlasRects() const { return m_AtlasRects; }
    const ColorRGBAf& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    DetailRandom& GetRandom() { return m_Random; }
    TerrainData* GetOwner() const { return m_Owner; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "DetailDatabase"; }

private:
    // A grid whose counts do not match its sizes or whose layers name missing prototypes is refused
    // (emptied) with an error.
    bool ValidateLoaded();
    void LoadPrototypeGeometry(DynamicArray<Texture2D*>& textures);
    void RemapUVs(const Rectf* rects);
    void DestroyAtlas();

    bool m_PrototypesDirty = true;
    DynamicArray<DetailPatch> m_Patches{kMemTerrain};
    DynamicArray<DetailPrototype> m_DetailPrototypes{kMemTerrain};
    TerrainData* m_Owner;
    TreeDatabase* m_TreeDatabase;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    DynamicArray<Vector3f> m_RandomRotations{kMemTerrain};
    Texture2D* m_AtlasTexture = nullptr;
    ColorRGBAf m_WavingGrassTint{0.7f, 0.6f, 0.5f, 0.0f};
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    DetailRandom m_Random;
    DynamicArray<PPtr<Texture2D>> m_PreloadTextureAtlasData{kMemTerrain};
    DynamicArray<Rectf> m_AtlasRects{kMemTerrain};
};
