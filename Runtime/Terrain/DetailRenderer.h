#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/PPtr.h"

class Camera;
class Material;
class Mesh;
class TerrainData;

// One patch's mesh of one render mode, built on its first visit and kept until it is dropped.
struct CachedDetailPatch
{
    Mesh* mesh = nullptr; // owned, null when the patch had nothing of the mode
    bool visible = false;
    bool empty = false;
    bool built = false;
    int lastUsedFrame = 0;
    int x = 0;
    int y = 0;
};

// Draws one terrain's details for one camera: a cache of patch meshes per render mode, the patches
// within the detail distance and the frustum queued as one draw each, with the waving-grass and camera
// properties their shaders read.
class DetailRenderer
{
public:
    DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    void Render(Camera& camera, float detailDistance, int layer, float density, bool collectDetailPatches);
    CachedDetailPatch& GetCachedPatch(int x, int y, int renderMode, float density);
    // Drops the meshes of patches marked for rebuilding.
    void DropDirtyPatches();
    // Frees every cached patch.
    void ClearCache();
    // Destroys the materials and every cached mesh (the entries stay, unbuilt).
    void ReleaseMeshes();

    void SetLightmapIndex(int index) { m_LightmapIndex = uint8_t(index); }
    Material* GetMaterial(int renderMode) const { return m_Materials[renderMode]; }
    const std::map<uint32_t, CachedDetailPatch>& GetCache(int renderMode) const { return m_Caches[renderMode]; }
    int GetFrameCount() const { return m_FrameCount; }
    float GetWaveTime() const { return m_WaveTime; }

private:
    Material* m_Materials[3] = {};
    PPtr<TerrainData> m_TerrainData;
    Vector3f m_TerrainSize{0, 0, 0};
    uint8_t m_LightmapIndex;
    std::map<uint32_t, CachedDetailPatch> m_Caches[3];
    Vector3f m_Position;
    int m_FrameCount = 0;
    float m_WaveTime = 0;
};
