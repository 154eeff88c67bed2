/*
 * Queues mesh draws that last one frame. Each Add function takes a block from one of two pools,
 * builds a renderer in it, initialises it and appends it to the camera's list or, without one, to
 * the scene's. Clearing a list destroys its renderers and gives their blocks back to the pools.
 * The lists therefore have to go before the pools, the order CleanupIntermediateRenderers keeps.
 * The two pools and the scene's list are globals made on first use.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include <new>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/PoolAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"

namespace
{
constexpr int kPoolPageSize = 64 * 1024;
constexpr float kScaleTolerance = 0.00001f;

PoolAllocator* gMeshPool = nullptr;
PoolAllocator* gSortedMeshPool = nullptr;
IntermediateRenderers* gSceneList = nullptr;

PoolAllocator& MeshPool()
{
    if (gMeshPool == nullptr)
        gMeshPool = ZANTH_NEW(PoolAllocator, kMemRenderer)("MeshIntermediateRenderer",
                                                           int(sizeof(MeshIntermediateRenderer)), kPoolPageSize,
                                                           kMemRenderer);
    return *gMeshPool;
}

PoolAllocator& SortedMeshPool()
{
    if (gSortedMeshPool == nullptr)
        gSortedMeshPool = ZANTH_NEW(PoolAllocator, kMemRenderer)(
            "MeshIntermediateRendererWithDistanceSortingOrder",
            int(sizeof(MeshIntermediateRendererWithDistanceSortingOrder)), kPoolPageSize, kMemRenderer);
    return *gSortedMeshPool;
}

// Which pool a renderer's block came from, by its class.
void DestroyPooled(IntermediateRenderer* renderer)
{
    // True means the renderer has already destroyed itself, so it must not be touched again.
    if (renderer->DestroyPooled())
        return;
    // The class is asked before the destructor runs, since afterwards the object has no dynamic
    // type left to ask. Whatever is not the sorted class goes back to the plain mesh pool, so a
    // class whose blocks come from elsewhere has to override the member DestroyPooled.
    const bool sorted = dynamic_cast<MeshIntermediateRendererWithDistanceSortingOrder*>(renderer) != nullptr;
    renderer->~IntermediateRenderer();
    (sorted ? SortedMeshPool() : MeshPool()).Deallocate(renderer);
}

IntermediateRenderers& TargetList(IntermediateRenderers* cameraList)
{
    return cameraList != nullptr ? *cameraList : GetSceneIntermediateRenderers();
}

// A null mesh is still queued: its local box is a point at the origin, and Render draws nothing
// for it.
AABB MeshBounds(const Mesh* mesh)
{
    return mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f::zero, Vector3f::zero);
}
} // namespace

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate), m_AssetUserNode(nullptr, this) {}

IntermediateRenderer::~IntermediateRenderer()
{
    // The derived part is already gone here and OnAssetDeleted is pure in this class, so the mesh
    // must not be able to notify this node any more.
    m_AssetUserNode.Clear();
    // The block is the renderer's own copy, not one the base owns.
    if (m_CustomProperties == &m_PropertyCopy)
        m_CustomProperties = nullptr;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& bounds, PPtr<Material> material,
                                      int layer, bool castShadows, bool receiveShadows)
{
    m_Material = material;
    // GetLayerMask shifts 1 by the layer, so it has to stay within 0 to 31: 31 is kept, while 32
    // and -1 both become layer 0.
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_TransformInfo.worldMatrix = matrix;
    float scale = 1.0f;
    m_TransformInfo.transformType = uint32_t(ComputeScaleType(matrix, scale, kScaleTolerance));
    // A scale of 2 gives 0.5; a scale of 0 gives 1 instead of a division by zero.
    m_TransformInfo.invScale = scale != 0.0f ? 1.0f / scale : 1.0f;
    m_TransformInfo.localAABB = bounds;
    m_TransformInfo.worldAABB = TransformAABB(bounds, matrix);
    RendererBecameVisible();
    // The transform was filled in directly above and UpdateTransformInfo does nothing here, so no
    // later update is left pending.
    ClearTransformDirty();
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    // Names and values are both copied, so the caller may change or drop its block after the call.
    // The hash is computed last, once m_CustomProperties points at the copy.
    m_PropertyCopy.GetProperties().assign(block.GetProperties().begin(), block.GetProperties().end());
    m_PropertyCopy.GetValues().assign(block.GetValues().begin(), block.GetValues().end());
    m_CustomProperties = &m_PropertyCopy;
    ComputeCustomPropertiesHash();
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& bounds,
                                          PPtr<Material> material, int layer, bool castShadows, bool receiveShadows,
                                          int subMeshIndex)
{
    m_Mesh = mesh;
    m_SubMeshIndex = subMeshIndex;
    if (mesh != nullptr)
    {
        // Joining the mesh's user list is what brings OnAssetDeleted here, which nulls m_Mesh if
        // the mesh goes before the frame is drawn.
        mesh->GetUserList().AddUser(m_AssetUserNode);
        // With 3 submeshes, index 2 is kept while 3 and -1 become 0.
        if (subMeshIndex < 0 || subMeshIndex >= int(mesh->GetSubMeshCount()))
            m_SubMeshIndex = 0;
    }
    IntermediateRenderer::Initialize(matrix, bounds, material, layer, castShadows, receiveShadows);
}

// The subset argument is ignored: the submesh was settled in Initialize. A mesh that was null from
// the start or deleted since then ends the call before the device is touched.
void MeshIntermediateRenderer::Render(int, const ChannelBindings& channels)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawMeshRaw(channels, *m_Mesh, m_SubMeshIndex);
}

IntermediateRenderers::IntermediateRenderers() : m_Nodes(kMemRenderer), m_Bounds(kMemRenderer) {}

// Takes ownership of the renderer, which must already be initialised because its world bounds are
// copied here. Node and bounds are appended together, so index i means the same renderer in both
// arrays.
void IntermediateRenderers::Add(IntermediateRenderer* renderer, int layer)
{
    SceneNode& node = m_Nodes.emplace_back();
    node.renderer = renderer;
    node.layer = layer;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    m_Bounds.push_back(bounds);
}

void IntermediateRenderers::Clear(size_t first)
{
    // The downcast holds because Add is the one place that fills the nodes, and it takes nothing
    // but IntermediateRenderer pointers.
    for (size_t i = first; i < m_Nodes.size(); ++i)
        DestroyPooled(static_cast<IntermediateRenderer*>(m_Nodes[i].renderer));
    // Without this test, a position past the end would make the resize grow both arrays with
    // uninitialised entries.
    if (first < m_Nodes.size())
    {
        m_Nodes.resize_uninitialized(first);
        m_Bounds.resize_uninitialized(first);
    }
}

IntermediateRenderers& GetSceneIntermediateRenderers()
{
    if (gSceneList == nullptr)
        gSceneList = ZANTH_NEW(IntermediateRenderers, kMemRenderer)();
    return *gSceneList;
}

MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                                      int layer, bool castShadows, bool receiveShadows,
                                                      int subMeshIndex, IntermediateRenderers* cameraList)
{
    return AddMeshIntermediateRendererWithBounds(matrix, mesh, MeshBounds(mesh), material, layer, castShadows,
                                                 receiveShadows, subMeshIndex, cameraList);
}

MeshIntermediateRenderer* AddMeshIntermediateRendererWithBounds(const Matrix4x4f& matrix, Mesh* mesh,
                                                                const AABB& bounds, PPtr<Material> material,
                                                                int layer, bool castShadows, bool receiveShadows,
                                                                int subMeshIndex, IntermediateRenderers* cameraList)
{
    // Null when the pool has no block to give; nothing is queued then, so callers have to check
    // the result.
    void* block = MeshPool().Allocate();
    if (block == nullptr)
        return nullptr;
    auto* renderer = new (block) MeshIntermediateRenderer();
    renderer->Initialize(matrix, mesh, bounds, material, layer, castShadows, receiveShadows, subMeshIndex);
    // The renderer's own layer is passed, not the argument, so that the node gets the corrected
    // value: a layer of 40 is queued as 0.
    TargetList(cameraList).Add(renderer, renderer->GetLayer());
    // The list owns the renderer; the pointer is good only until that list is cleared.
    return renderer;
}

MeshIntermediateRendererWithDistanceSortingOrder* AddMeshIntermediateRendererWithDistanceSortingOrder(
    const Matrix4x4f& matrix, Mesh* mesh, int distanceSortingOrder, const AABB& bounds, PPtr<Material> material,
    int layer, bool castShadows, bool receiveShadows, int subMeshIndex, IntermediateRenderers* cameraList)
{
    void* block = SortedMeshPool().Allocate();
    if (block == nullptr)
        return nullptr;
    auto* renderer = new (block) MeshIntermediateRendererWithDistanceSortingOrder();
    // An order of 65537 is stored as 1, and -1 as 65535.
    renderer->SetDistanceSortingOrder(distanceSortingOrder);
    renderer->Initialize(matrix, mesh, bounds, material, layer, castShadows, receiveShadows, subMeshIndex);
    TargetList(cameraList).Add(renderer, renderer->GetLayer());
    return renderer;
}

void InitializeIntermediateRenderers()
{
    MeshPool();
    SortedMeshPool();
}

void CleanupIntermediateRenderers()
{
    // The list's destructor hands each remaining renderer's block back to its pool, so it runs
    // while the pools still exist.
    if (gSceneList != nullptr)
        ZANTH_DELETE(gSceneList, kMemRenderer);
    gSceneList = nullptr;
    if (gMeshPool != nullptr)
        ZANTH_DELETE(gMeshPool, kMemRenderer);
    if (gSortedMeshPool != nullptr)
        ZANTH_DELETE(gSortedMeshPool, kMemRenderer);
    // Null again, so that a later use makes new pools instead of reaching deleted ones.
    gMeshPool = gSortedMeshPool = nullptr;
}

void ClearSceneIntermediateRenderers()
{
    // Reads the pointer itself, as GetSceneIntermediateRenderers would create a list just to empty
    // it. The list object stays for the next frame.
    if (gSceneList != nullptr)
        gSceneList->Clear(0);
}
