#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class TerrainData;

// One texture layer of a terrain: the colour texture tiled over the terrain, its normal map, and the
// world size and offset of one tile along X and Z.
struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize{15, 15};
    Vector2f tileOffset{0, 0};

    static const char* GetTypeString() { return "SplatPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(tileOffset, "tileOffset");
    }
};

// The terrain's texture layers, the alpha maps that weigh them (four layers a texture, one per
// channel) and the base map: every layer pre-blended on the CPU for drawing distant patches.
class SplatDatabase
{
public:
    // 32 splat passes of four layers each.
    static constexpr int kMaxLayers = 128;
    static constexpr int kMaxResolution = 512;

    explicit SplatDatabase(TerrainData* owner);
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    // After loading: missing alpha maps are made (the first layer covering everything), the base map
    // marked dirty. Nothing when the loading thread already built the base map (mode bit 2).
    void AfterLoad(int awakeMode);
    // Blends the base map; with finish it is registered and uploaded too.
    void RegenerateBaseMap(bool finish);
    bool RegenerateBaseMapIfDirty();
    void PrepareBaseMapForUse();
    // Layer weights, resolution^2 x layer count bytes: texel p's weight of layer i at p * count + i.
    void ReadAlphamaps(DynamicArray<uint8_t>& weights);

    Texture2D* GetAlphaTexture(int index) const;
    Texture2D* GetBaseMap() const { return m_BaseMap; }
    const DynamicArray<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    bool IsBaseMapDirty() const { return m_BaseMapDirty; }

    // Authoring: the layers, the alpha maps and the two resolutions (clamped to 1..512).
    void SetSplatPrototypes(const SplatPrototype* prototypes, int count);
    void SetAlphaTextures(const PPtr<Texture2D>* textures, int count);
    void SetResolutions(int alphamapResolution, int baseMapResolution);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "SplatDatabase"; }

private:
    Texture2D* CreateAlphaTexture(const ColorRGBAf& colour);
    // Refuses what the stored form cannot mean: too many layers, too few alpha maps, sizes past 512.
    void ValidateLoaded();

    DynamicArray<SplatPrototype> m_Splats;
    DynamicArray<PPtr<Texture2D>> m_AlphaTextures;
    Texture2D* m_BaseMap = nullptr;
    TerrainData* m_Owner;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    bool m_BaseMapDirty = true;
};
