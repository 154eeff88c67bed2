#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Foundation/Utilities/UserList.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

class Material;
class Mesh;

// A renderer that lives for one frame: a queued draw of a mesh with a material and a matrix, with no game
// object behind it. Its transform information is fixed when it is initialised.
class IntermediateRenderer : public BaseRenderer, public UserListListener
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    void Initialize(const Matrix4x4f& matrix, const AABB& bounds, PPtr<Material> material, int layer,
                    bool castShadows, bool receiveShadows);

    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }

    // The asset it draws went away / changed.
    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetModified() {}
    void OnUserListObjectDeleted() override { OnAssetDeleted(); }
    void OnUserListObjectModified() override { OnAssetModified(); }

    // Draws with a private copy of the block.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    // A renderer from a pool of its own destroys itself and answers true; the list's own pools take the
    // others back.
    virtual bool DestroyPooled() { return false; }
    // The sorting value ((order << 16) | layer value) the render loops read.
    void SetSortingKey(uint32_t key) { m_SortingKey = key; }

protected:
    UserListNode m_AssetUserNode;
    PPtr<Material> m_Material;
    MaterialPropertyBlock m_PropertyCopy;
    int m_Layer = 0;
};

class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    // A negative submesh index, or one past the mesh's submeshes, draws submesh 0.
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& bounds, PPtr<Material> material, int layer,
                    bool castShadows, bool receiveShadows, int subMeshIndex);
    void Render(int subsetIndex, const ChannelBindings& channels) override;
    int GetSubsetIndex(int) const override { return m_SubMeshIndex; }
    void OnAssetDeleted() override { m_Mesh = nullptr; }
    Mesh* GetMesh() const { return m_Mesh; }

private:
    Mesh* m_Mesh = nullptr;
    int m_SubMeshIndex = 0;
};

// Sorted by a caller-given order (world-space canvases) instead of by distance.
class MeshIntermediateRendererWithDistanceSortingOrder : public MeshIntermediateRenderer
{
public:
    void SetDistanceSortingOrder(int order) { m_DistanceSortingOrder = uint16_t(order); }
    uint16_t GetRenderQueueTag() const override { return m_DistanceSortingOrder; }

private:
    uint16_t m_DistanceSortingOrder = 0;
};

// The one-frame renderers of a camera or of the scene: scene nodes and their world bounds at the time they
// were queued, in two arrays of equal length that culling reads. Owns its renderers.
class IntermediateRenderers
{
public:
    IntermediateRenderers();
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    void Add(IntermediateRenderer* renderer, int layer);
    // Destroys the renderers from position first on.
    void Clear(size_t first = 0);
    size_t size() const { return m_Nodes.size(); }
    const SceneNode* GetSceneNodes() const { return m_Nodes.data(); }
    const AABB* GetBoundingBoxes() const { return m_Bounds.data(); }

private:
    DynamicArray<SceneNode> m_Nodes;
    DynamicArray<AABB> m_Bounds;
};

// Every camera sees the scene's list; the player loop empties it once a frame after the cameras.
IntermediateRenderers& GetSceneIntermediateRenderers();

// Queue a draw of a mesh (its own bounds, or empty ones without a mesh) into a camera's list, or into the
// scene's list when none is given.
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                                      int layer, bool castShadows, bool receiveShadows,
                                                      int subMeshIndex, IntermediateRenderers* cameraList);
MeshIntermediateRenderer* AddMeshIntermediateRendererWithBounds(const Matrix4x4f& matrix, Mesh* mesh,
                                                                const AABB& bounds, PPtr<Material> material,
                                                                int layer, bool castShadows, bool receiveShadows,
                                                                int subMeshIndex, IntermediateRenderers* cameraList);
// The order is cut to its low 16 bits.
MeshIntermediateRendererWithDistanceSortingOrder* AddMeshIntermediateRendererWithDistanceSortingOrder(
    const Matrix4x4f& matrix, Mesh* mesh, int distanceSortingOrder, const AABB& bounds, PPtr<Material> material,
    int layer, bool castShadows, bool receiveShadows, int subMeshIndex, IntermediateRenderers* cameraList);

// The pools the renderers come from: made at start-up, the scene's list emptied at shut-down.
void InitializeIntermediateRenderers();
void CleanupIntermediateRenderers();
// The frame's end: the scene's queued draws go.
void ClearSceneIntermediateRenderers();
