#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/PPtr.h"

class Camera;
class Heightmap;
class Material;
class SplatMaterials;
class TerrainData;
class VBO;

// One patch of the quad tree: its buffer and draw parameters, bounds, the edge mask its indices were
// built for, its error, and its state this and the previous frame (0 hidden, 1 split, 2 drawn).
struct QuadTreeNode
{
    enum State : uint8_t
    {
        kHidden = 0,
        kSplit = 1,
        kDrawn = 2,
    };
    enum Flags : uint8_t
    {
        kNear = 1,           // closer than the basemap distance: drawn with the splat passes
        kUploadVertices = 2, // vertices must be uploaded
        kUploadIndices = 4,  // indices must be uploaded
    };

    VBO* vbo = nullptr;
    uint32_t firstIndex = 0, indexCount = 0, topology = 0, firstVertex = 0, vertexCount = 0;
    AABB localBounds{Vector3f::zero, Vector3f::zero};
    int edgeMask = -1;
    float error = 1.0f;
    uint8_t state = kHidden;
    uint8_t previousState = kHidden;
    int x = 0, y = 0, level = 0;
    AABB worldBounds{Vector3f::zero, Vector3f::zero};
    uint8_t flags = 0;
};

// Draws one terrain's heightmap for one camera: chooses each patch's level by pixel error, keeps
// neighbours (also across terrains) within one level of each other, stitches edges to coarser
// neighbours and submits one patch renderer per drawn patch and material pass. Buffers circulate
// through a free list and are never freed while the renderer lives.
class TerrainRenderer
{
public:
    // Neighbour slots: top is +Z, right is +X.
    enum Neighbor
    {
        kTop = 0,
        kRight = 1,
        kBottom = 2,
        kLeft = 3,
    };

    TerrainRenderer(InstanceID gameObject, PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    void SelectLOD(Camera& camera, int maximumLOD, float pixelError, float basemapDistance);
    void EnforceNeighborRestriction();
    void Render(Camera& camera, int layer, bool castShadows, Material* materialTemplate);

    void ReloadPrecomputedError();
    void ReloadBounds();
    void ReloadAll();
    void UnloadVertexBuffers();
    void ReloadVertexBuffers() {}

    VBO* AcquireVertexBuffer();
    void ReleaseVertexBuffer(QuadTreeNode& node);

    QuadTreeNode* FindNode(int x, int y, int level);
    QuadTreeNode* FindNodeAndRenderer(int x, int y, int level, TerrainRenderer*& owner);

    const TerrainRenderer* GetNeighbor(Neighbor side) const { return m_Neighbors[side]; }
    // The heightmap of the terrain data it was built from (null once that data is gone).
    Heightmap* GetHeightmap() const;
    TerrainData* GetTerrainData() const;
    PPtr<TerrainData> GetTerrainDataPPtr() const { return m_TerrainData; }
    int GetLevels() const { return m_Levels; }
    const DynamicArray<QuadTreeNode>& GetNodes() const { return m_Nodes; }
    size_t GetFreeVertexBufferCount() const { return m_FreeVBOs.size(); }
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    SplatMaterials& GetSplatMaterials() { return *m_SplatMaterials; }

private:
    void BuildQuadTree();
    int NodeIndex(int x, int y, int level) const;
    QuadTreeNode& GetNode(int x, int y, int level) { return m_Nodes[size_t(NodeIndex(x, y, level))]; }
    QuadTreeNode* GetChild(const QuadTreeNode& node, int child);
    void SelectNode(QuadTreeNode& node);
    void HideDescendants(QuadTreeNode& node);
    void EnforceNode(QuadTreeNode& node);
    void ForceSplitParent(QuadTreeNode& node);
    int CalculateEdgeMask(const QuadTreeNode& node);
    void UpdateNode(QuadTreeNode& node);
    void ReleaseSubtrees(QuadTreeNode& node);
    void ReleaseSubtree(QuadTreeNode& node);
    void SubmitPatch(QuadTreeNode& node);
    void ReleaseAllBuffers();

    TerrainRenderer* m_Neighbors[4] = {nullptr, nullptr, nullptr, nullptr};
    Vector3f m_Scale{1, 1, 1};
    DynamicArray<QuadTreeNode> m_Nodes{kMemTerrain};
    int m_Levels = 0;
    SplatMaterials* m_SplatMaterials = nullptr;
    Vector3f m_Position{0, 0, 0};
    bool m_CastShadows = true;
    Vector3f m_CameraPosition{0, 0, 0};
    int m_MaximumLOD = 0;
    float m_LODDistanceFactor = 1.0f;
    float m_BasemapDistanceSqr = 0.0f;
    int m_Layer = 0;
    Camera* m_Camera = nullptr;
    Material* m_BaseMapMaterial = nullptr;
    int m_SplatPassCount = 0;
    Material* const* m_SplatPassMaterials = nullptr;
    PPtr<TerrainData> m_TerrainData;
    int m_LightmapIndex = -1;
    DynamicArray<VBO*> m_FreeVBOs{kMemTerrain};
};
