#pragma once

#include <list>

#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"

class TerrainInstance;

// The terrain module's ITerrainManager: the enabled terrains and the active one, the heightmap answers
// for other modules, and the per-camera terrain pass.
class TerrainManager : public ITerrainManager
{
public:
    void* GetNxHeightField(Heightmap& heightmap) override;
    int GetDefaultPhysicMaterialIndex(Heightmap& heightmap) override;
    void GetTerrainSize(Heightmap& heightmap, float size[3]) override;
    bool GetInterpolatedHeight(Object* terrainData, const float position[3], const float point[3], float& height) override;
    bool GetTerrainColliderInfo(Object* terrainData, TerrainColliderInfo& info) override;
    bool GetTreeInfo(Object* terrainData, int index, TerrainTreeInfo& tree) override;
    void LinkTerrainCollider(Object* terrainData, Object* collider, bool link) override;
    void CullAllTerrains(uint32_t cullingMask) override;
    void CollectTreeRenderers(TreeRendererCollection& out) override;
    void SetLightmapIndexOnAllTerrains(int lightmapIndex) override;
    void UnloadTerrainsFromGfxDevice() override;
    void ReloadTerrainsToGfxDevice() override;

    // Appends the terrain unless it is listed and makes it the active one.
    void AddTerrainAndSetActive(TerrainInstance* terrain);
    // Unlists it; when it was the active one there is none any more.
    void RemoveTerrain(TerrainInstance* terrain);
    TerrainInstance* GetActiveTerrain() const { return m_ActiveTerrain; }
    const std::list<TerrainInstance*>& GetActiveTerrains() const { return m_ActiveTerrains; }

private:
    std::list<TerrainInstance*> m_CulledTerrains;
    std::list<TerrainInstance*> m_ActiveTerrains;
    TerrainInstance* m_ActiveTerrain = nullptr;
};

// The manager while the TerrainData class is set up (its class callbacks make and destroy it).
void CreateTerrainManager();
void DestroyTerrainManager();
TerrainManager* GetTerrainManager();
