#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class TerrainData;
class TreeDatabase;

// One detail layer as stored: a prototype game object or a quad texture, its size and colour ranges and
// how it is drawn (0 grass billboards, 1 vertex-lit meshes, 2 waving grass).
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
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One square of the detail grid: its bounds, the layers present and their per-texel object counts.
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

// The terrain's details as stored: prototypes, the patch grid and the waving-grass settings. Its stored
// form also carries the tree database's instances and prototypes.
class DetailDatabase
{
public:
    DetailDatabase(TerrainData* owner, TreeDatabase* trees);
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    void SetDirty() { m_PrototypesDirty = true; }
    bool ArePrototypesDirty() const { return m_PrototypesDirty; }
    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    const DynamicArray<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    const DynamicArray<DetailPatch>& GetPatches() const { return m_Patches; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "DetailDatabase"; }

private:
    // A grid whose counts do not match its sizes is refused (emptied) with an error.
    void ValidateLoaded();

    bool m_PrototypesDirty = true;
    DynamicArray<DetailPatch> m_Patches{kMemTerrain};
    DynamicArray<DetailPrototype> m_DetailPrototypes{kMemTerrain};
    TerrainData* m_Owner;
    TreeDatabase* m_TreeDatabase;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    DynamicArray<Vector3f> m_RandomRotations{kMemTerrain};
    ColorRGBAf m_WavingGrassTint{0.7f, 0.6f, 0.5f, 0.0f};
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    DynamicArray<PPtr<Texture2D>> m_PreloadTextureAtlasData{kMemTerrain};
};
