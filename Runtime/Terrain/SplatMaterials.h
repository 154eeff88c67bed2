#pragma once

#include "Runtime/ObjectModel/PPtr.h"

class Material;
class Shader;
class TerrainData;

// The materials one terrain renderer draws the surface with: up to 32 splat passes of four layers
// each (drawn in order, each a queue step after the last) and the base-map material of distant
// patches. The shaders come from the material template or the built-in terrain shaders.
class SplatMaterials
{
public:
    static constexpr int kMaxPasses = 32;

    explicit SplatMaterials(PPtr<TerrainData> terrainData);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    // Forgets the shaders and the template and destroys every material.
    void Release();
    Material* GetBaseMapMaterial(Material* materialTemplate);
    // The pass materials; passes 0 .. passCount - 1 are drawn.
    Material* const* GetPassMaterials(Material* materialTemplate, int& passCount);

private:
    void LoadShaders(Material* materialTemplate);
    void BindSplat(Material& material, int slot, int layer, bool withNormalMaps);

    PPtr<TerrainData> m_TerrainData;
    Shader* m_BaseMapShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    Material* m_PassMaterials[kMaxPasses] = {};
    Material* m_BaseMapMaterial = nullptr;
    Material* m_Template = nullptr;
    bool m_LoggedMissingShaders = false;
};
