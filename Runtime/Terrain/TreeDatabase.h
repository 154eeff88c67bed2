#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/PPtr.h"

class Material;
class Mesh;
class TerrainData;

// A tree prefab of the terrain and how far wind bends it.
struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

// One placed tree: position normalized to the terrain (x, z across 0..1, y a fraction of its height),
// its scales and tints and its prototype. The temporary distance is the culling's, never stored.
struct TreeInstance
{
    Vector3f position{0, 0, 0};
    float widthScale = 1;
    float heightScale = 1;
    ColorRGBA32 color{255, 255, 255, 255};
    ColorRGBA32 lightmapColor{255, 255, 255, 255};
    int32_t index = 0;
    float temporaryDistance = 0;

    static const char* GetTypeString() { return "TreeInstance"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position", 0x200000);
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};

// The terrain's tree prototypes and instances, and what the tree renderer draws each prototype with.
class TreeDatabase
{
public:
    // Derived from a prototype: its mesh, owned material copies for mesh trees and for billboards, and
    // the mesh's measures.
    struct Prototype
    {
        Prototype() = default;
        ~Prototype();
        Prototype(const Prototype&) = delete;
        Prototype& operator=(const Prototype&) = delete;
        Prototype(Prototype&& other) noexcept;
        Prototype& operator=(Prototype&& other) noexcept;

        void Set(const TreePrototype& prototype, float bendFactor, TerrainData* terrainData);
        bool SetMaterial(int index, Material* material);
        void DestroyMaterials();

        InstanceID prefab = 0;
        PPtr<Mesh> mesh;
        DynamicArray<float> inverseAlphaCutoff{kMemTerrain};
        DynamicArray<Material*> materials{kMemTerrain};
        DynamicArray<ColorRGBAf> materialColors{kMemTerrain};
        DynamicArray<Material*> imposterMaterials{kMemTerrain};
        float treeHeight = 1;
        float treeVisibleHeight = 1;
        float treeWidth = 1;
        float treeAspectRatio = 1;
        AABB bounds{Vector3f::zero, Vector3f::zero};
        float bendFactor = 0;
    };

    explicit TreeDatabase(TerrainData* owner);
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    // Rebuilds the per-prototype data, then tells the users to flush.
    void RefreshPrototypes();
    // Clamps positions into 0..1 and removes instances of a bad prototype, one error per bad index.
    void ValidateTrees();
    // Puts every instance back onto the heightmap.
    void RecalculateTreePositions();
    // Appends a tree on the heightmap; false (with an error) for a bad prototype index.
    bool AddTree(const TreeInstance& instance);
    // Removes trees of the prototype (every prototype for -1) within radius of a normalized position.
    int RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);

    DynamicArray<TreeInstance>& GetInstances() { return m_TreeInstances; }
    const DynamicArray<TreeInstance>& GetInstances() const { return m_TreeInstances; }
    DynamicArray<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    const DynamicArray<TreePrototype>& GetTreePrototypes() const { return m_TreePrototypes; }
    const std::vector<Prototype>& GetPrototypes() const { return m_Prototypes; }
    TerrainData* GetOwner() const { return m_Owner; }

private:
    TerrainData* m_Owner;
    DynamicArray<TreePrototype> m_TreePrototypes{kMemTerrain};
    DynamicArray<TreeInstance> m_TreeInstances{kMemTerrain};
    std::vector<Prototype> m_Prototypes;
};
