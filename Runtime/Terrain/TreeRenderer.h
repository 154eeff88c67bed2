#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/TreeBinaryTree.h"

class Camera;
class Light;
class Material;
class Mesh;
class TreeDatabase;
class TreeImposter;
struct ColorRGBA32;
struct TreeInstance;

// Memory handed out from 8 KiB blocks (or one the size of a larger request) and given back only as a
// whole: a reset keeps and rewinds the first block.
class TreeBlockAllocator
{
public:
    static constexpr size_t kBlockSize = 8192;

    TreeBlockAllocator() = default;
    ~TreeBlockAllocator();
    TreeBlockAllocator(const TreeBlockAllocator&) = delete;
    TreeBlockAllocator& operator=(const TreeBlockAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment);
    void Reset();
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    struct Block
    {
        uint8_t* memory;
        size_t size;
    };
    std::vector<Block> m_Blocks;
    size_t m_Cursor = 0;
};

// A mesh tree's renderer: made in the tree renderer's block pool and kept across passes; a pass sets
// its layer, shadows, lightmap index and properties.
class TreeMeshIntermediateRenderer : public MeshIntermediateRenderer
{
public:
    // Stored as given: the pass's layer is not checked again.
    void SetLayer(int layer) { m_Layer = layer; }
    const MaterialPropertyBlock* GetPropertyBlock() const { return GetCustomProperties(); }
};

// The per-pass values one mesh tree draws with (Render fills them; tests read them).
struct TreeDrawValues
{
    float fade = 1;         // t: 1 up to the billboard start, 0 at the mesh distance
    float squashAmount = 1; // t + 0.04 (1 - t)
    bool shadows = true;
};

// Draws one terrain's trees for one camera: near trees as their prefab's mesh (renderers kept per
// instance and handed to the camera's culling), far ones as billboards from the imposter atlas, whole
// leaves of the partition beyond the mesh distance as one billboard mesh each.
class TreeRenderer
{
public:
    static constexpr int kLeafSize = 500;
    static constexpr int kMaxLights = 4;

    TreeRenderer(TreeDatabase* database, const Vector3f& position, int lightmapIndex);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    void ReloadTrees(int leafSize);
    // The database's instance at the index (its newest) was just added.
    void InjectTree(int instance);
    void Render(Camera& camera, const std::vector<Light*>& lights, float billboardStart, float treeDistance,
                float crossFadeLength, int layer);
    // The scene nodes and bounds of the last pass's mesh trees, for the camera's culling.
    void CollectTreeRenderers(DynamicArray<SceneNode>& nodes, DynamicArray<AABB>& bounds) const;

    // Billboard meshes: the listed trees' quads in list order, with indices when asked.
    void GenerateBillboardMesh(Mesh& mesh, const int* trees, size_t count, bool buildIndices) const;
    void UpdateBillboardCameraProperties(const Camera& camera);
    static void RenderBillboardMesh(Mesh& mesh, Material* material, int layer, Camera& camera,
                                    const MaterialPropertyBlock& block);

    // The tree's billboard colour: tint times lightmap tint, made linear (not alpha) in a linear project.
    static ColorRGBA32 BillboardColor(const TreeInstance& tree, bool linear);
    static TreeDrawValues ComputeDrawValues(float billboardStart, float fade, float sqrDistance);

    int m_LightmapIndex;

    // Read access for tests and benchmarks.
    TreeDatabase* GetDatabase() const { return m_Database; }
    const TreeBinaryTree* GetRoot() const { return m_Root.get(); }
    const DynamicArray<int>& GetMeshTrees() const { return m_MeshTrees; }
    const std::vector<int>& GetSingleBillboards() const { return m_SingleBillboards; }
    const std::vector<TreeBinaryTree*>& GetUsedNodes() const { return m_UsedNodes; }
    const std::vector<Mesh*>& GetNearBillboardMeshes() const { return m_NearBillboardMeshes; }
    TreeImposter* GetImposter() const { return m_Imposter.get(); }
    Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    const MaterialPropertyBlock& GetBillboardProperties() const { return m_BillboardProperties; }
    float GetSqrTreeDistance() const { return m_SqrTreeDistance; }
    float GetSqrMeshDistance() const { return m_SqrMeshDistance; }
    const DynamicArray<SceneNode>& GetSceneNodes() const { return m_SceneNodes; }
    // The renderer of instance i's submesh k, null when it has none.
    TreeMeshIntermediateRenderer* GetTreeMeshRenderer(int instance, int submesh) const;
    // How many index-buffer builds the leaves' billboard meshes have had.
    int GetBillboardIndexBuilds() const { return m_BillboardIndexBuilds; }

private:
    struct InstanceRange
    {
        int first;
        int count;
    };

    void CreateTreeRenderers(int instance);
    void DeleteTreeRenderers();
    void CleanupBillboardMeshes();
    void SetBillboardTexture();
    void CullNode(TreeBinaryTree* node, const Plane planes[6], const Vector3f& camera);
    void GetNodeBillboardMesh(TreeBinaryTree& node);
    void SortLeafIndices(TreeBinaryTree& node);
    void RenderMeshTrees(const Camera& camera, float start, float fade, int layer);
    void RenderNearBillboards(Camera& camera, int layer);

    TreeDatabase* m_Database = nullptr;
    Material* m_BillboardMaterial = nullptr;
    MaterialPropertyBlock m_BillboardProperties;
    TreeSpace m_Space;
    std::unique_ptr<TreeBinaryTree> m_Root;
    float m_SqrTreeDistance = 0;
    float m_SqrMeshDistance = 0;
    std::vector<Mesh*> m_NearBillboardMeshes;
    DynamicArray<int> m_MeshTrees{kMemTerrain};
    std::vector<int> m_SingleBillboards;
    std::vector<TreeBinaryTree*> m_UsedNodes;
    std::unique_ptr<TreeImposter> m_Imposter;
    int m_ColorSpace = 0;
    TreeBlockAllocator m_RendererPool;
    DynamicArray<SceneNode> m_SceneNodes{kMemTerrain};
    DynamicArray<AABB> m_NodeBounds{kMemTerrain};
    DynamicArray<InstanceRange> m_InstanceRanges{kMemTerrain};
    MaterialPropertyBlock m_TreeProperties;
    int m_BillboardIndexBuilds = 0;
};
