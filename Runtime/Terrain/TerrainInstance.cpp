/*
 * Keeps one set of terrain, tree and detail renderers per camera and decides when each is built,
 * refreshed or destroyed. Change messages either destroy the sets at once or gather as bits in
 * m_PendingChanges, which ApplyPendingChanges later spends on the existing sets. A set missing for
 * the current camera is built on request from the terrain data, position and lightmap index of
 * that moment. Edits to trees and delayed heights go to the data first and then to the sets.
 */
#include "Runtime/Terrain/TerrainInstance.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace
{
// Without a time manager the frame is 0, so sets stamped that way show no age.
uint32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? uint32_t(time->GetFrameCount()) : 0u;
}
} // namespace

TerrainInstance::TerrainInstance(GameObject* gameObject) : m_GameObject(gameObject) {}

TerrainInstance::~TerrainInstance() { Flush(); }

// Resolves the stored reference on each call and can give null, so callers test the result.
TerrainData* TerrainInstance::GetTerrainData() const { return m_TerrainData; }

int TerrainInstance::GetLayer() const { return m_GameObject ? int(m_GameObject->GetLayer()) : 0; }

void TerrainInstance::RegisterUser()
{
    if (TerrainData* data = GetTerrainData())
        data->AddUser(m_GameObject);
}

// Acts on the data held now. SetTerrainData does not move the registration, so unregister before
// changing the data and register after it.
void TerrainInstance::UnregisterUser()
{
    if (TerrainData* data = GetTerrainData())
        data->RemoveUser(m_GameObject);
}

Vector3f TerrainInstance::GetPosition() const
{
    Transform* transform = m_GameObject ? m_GameObject->GetTransformComponent() : nullptr;
    return transform ? transform->GetPosition() : Vector3f::zero;
}

void TerrainInstance::DestroySet(TerrainCameraRenderers& set)
{
    ZANTH_DELETE(set.trees, kMemTerrain);
    ZANTH_DELETE(set.terrain, kMemTerrain);
    ZANTH_DELETE(set.details, kMemTerrain);
    set.trees = nullptr;
    set.terrain = nullptr;
    set.details = nullptr;
}

// The sets hold plain pointers, so the renderers must be deleted before the array is emptied.
// Pointers handed out by GetRenderersForCurrentCamera are invalid afterwards.
void TerrainInstance::Flush()
{
    for (TerrainCameraRenderers& set : m_Renderers)
        DestroySet(set);
    m_Renderers.clear_dealloc();
}

void TerrainInstance::GarbageCollectRenderers()
{
    const uint32_t frame = CurrentFrame();
    size_t kept = 0;
    for (size_t i = 0; i < m_Renderers.size(); ++i)
    {
        TerrainCameraRenderers& set = m_Renderers[i];
        // The unsigned difference stays right when the counter wraps: last used at 4294967290 and
        // now at 10 gives 16. A set idle for 100 frames stays, one idle for 101 goes.
        if (set.camera == nullptr || frame - set.lastUsedFrame > 100u)
        {
            DestroySet(set);
            continue;
        }
        // Closes the gaps in place. With A, B, C and B stale, C is copied to slot 1 and the resize
        // to 2 cuts off the old slot, whose renderers now belong to the copy.
        if (kept != i)
            m_Renderers[kept] = set;
        ++kept;
    }
    m_Renderers.resize(kept);
}

void TerrainInstance::ApplyPendingChanges()
{
    // Taken and cleared first, so a change announced while these are applied waits for the next
    // call. With no sets the bits are simply spent, since a new set reads the current data.
    const int changes = m_PendingChanges;
    m_PendingChanges = 0;
    for (TerrainCameraRenderers& set : m_Renderers)
    {
        if (changes & kTerrainDelayedHeightmapUpdate)
            set.terrain->ReloadPrecomputedError();
        // Trees stand on the ground, so a height change reloads them too. Flags 2 reload the trees
        // alone, while flags 5 (1 + 4) run all three steps.
        if (changes & (kTerrainHeightmap | kTerrainTreeInstances))
            set.trees->ReloadTrees(TreeRenderer::kLeafSize);
        if (changes & kTerrainHeightmap)
        {
            set.details->ClearCache();
            set.terrain->ReloadAll();
        }
    }
}

void TerrainInstance::OnTerrainChanged(int flags)
{
    if (flags & kTerrainRemoveDirtyDetailsImmediately)
        for (TerrainCameraRenderers& set : m_Renderers)
            set.details->DropDirtyPatches();
    if (flags & kTerrainFlushEverythingImmediately)
    {
        // Nothing is recorded from this message, because the next sets are built from the data as
        // it then is.
        Flush();
        return;
    }
    m_PendingChanges |= flags;
}

namespace
{
Camera* CurrentCamera() { return GetRenderManager().GetCurrentCameraPtr(); }
} // namespace

TerrainCameraRenderers* TerrainInstance::GetRenderersForCurrentCamera()
{
    Camera* camera = CurrentCamera();
    // Layer 8 tests bit 256 of the camera's mask.
    if (camera == nullptr || (camera->GetCullingMask() & (1u << GetLayer())) == 0)
        return nullptr;
    for (TerrainCameraRenderers& set : m_Renderers)
        if (set.camera == camera)
        {
            if (set.terrain->GetTerrainData() != nullptr)
            {
                set.lastUsedFrame = CurrentFrame();
                return &set;
            }
            // The renderer's terrain data is gone, so every camera's set is dropped, not just this
            // one. The loop must end here because the array it walks has been emptied.
            Flush();
            break;
        }
    if (GetTerrainData() == nullptr)
        return nullptr;
    TerrainCameraRenderers set;
    set.camera = camera;
    const Vector3f position = GetPosition();
    set.terrain = ZANTH_NEW(TerrainRenderer, kMemTerrain)(m_GameObject ? m_GameObject->GetInstanceID() : 0,
                                                           m_TerrainData, position, m_LightmapIndex);
    set.trees = MakeTreeRenderer();
    set.details = ZANTH_NEW(DetailRenderer, kMemTerrain)(m_TerrainData, position, m_LightmapIndex);
    set.lastUsedFrame = CurrentFrame();
    m_Renderers.push_back(set);
    // The pointer holds until the array next changes, through another camera's new set, a flush or
    // a collection.
    return &m_Renderers.back();
}

// Looks up without building a set or renewing its last used frame, so asking for a neighbour's
// renderer leaves the array as it is.
TerrainRenderer* TerrainInstance::GetTerrainRendererForCurrentCamera()
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr || (camera->GetCullingMask() & (1u << GetLayer())) == 0)
        return nullptr;
    for (TerrainCameraRenderers& set : m_Renderers)
        if (set.camera == camera)
            return set.terrain;
    return nullptr;
}

// The stored index serves sets built later, the loop those that exist.
void TerrainInstance::SetLightmapIndex(int index)
{
    m_LightmapIndex = index;
    for (TerrainCameraRenderers& set : m_Renderers)
    {
        set.terrain->SetLightmapIndex(index);
        set.trees->m_LightmapIndex = index;
        set.details->SetLightmapIndex(index);
    }
}

void TerrainInstance::SetDetailObjectDensity(float density)
{
    // Clamped before the comparison, so asking for 1.5 when the density is already 1 keeps the
    // cached patches.
    density = std::clamp(density, 0.0f, 1.0f);
    // The density is baked into the cached patch meshes.
    if (density != m_DetailObjectDensity)
        for (TerrainCameraRenderers& set : m_Renderers)
            set.details->ClearCache();
    m_DetailObjectDensity = density;
}

// Sets this side of the links; each neighbour needs its own call to point back.
void TerrainInstance::SetNeighbors(TerrainInstance* left, TerrainInstance* top, TerrainInstance* right,
                                   TerrainInstance* bottom)
{
    m_Left = left;
    m_Top = top;
    m_Right = right;
    m_Bottom = bottom;
}

float TerrainInstance::SampleHeight(const Vector3f& worldPosition) const
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return 0.0f;
    const Heightmap& heightmap = data->GetHeightmap();
    const Vector3f position = GetPosition();
    const Vector3f& scale = heightmap.GetScale();
    // N samples span N - 1 cells. With width 513 and scale.x 2 the side is 1024, so a point 256
    // from the corner gives u = 0.25. The result is relative to the terrain: position.y is not
    // added.
    const float u = (worldPosition.x - position.x) / (scale.x * float(heightmap.GetWidth() - 1));
    const float v = (worldPosition.z - position.z) / (scale.z * float(heightmap.GetHeight() - 1));
    return heightmap.GetInterpolatedHeight(u, v);
}

void TerrainInstance::ApplyDelayedHeightmapModification()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    DynamicArray<int> recomputed(kMemTempAlloc);
    data->GetHeightmap().RecomputeInvalidPatches(recomputed);
    if (recomputed.empty())
        return;
    // Tree positions follow the new heights, and this is skipped when no patch was invalid.
    data->GetTreeDatabase().RecalculateTreePositions();
    for (TerrainCameraRenderers& set : m_Renderers)
    {
        set.terrain->ReloadPrecomputedError();
        set.terrain->ReloadBounds();
        set.details->ClearCache();
    }
}

TreeRenderer* TerrainInstance::MakeTreeRenderer() const
{
    TerrainData* data = GetTerrainData();
    return ZANTH_NEW(TreeRenderer, kMemTerrain)(data ? &data->GetTreeDatabase() : nullptr, GetPosition(), m_LightmapIndex);
}

void TerrainInstance::AddTreeInstance(const TreeInstance& tree)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    TreeDatabase& trees = data->GetTreeDatabase();
    // Must be read before the tree is added. The first tree replaces each tree renderer with a new
    // one; later trees are injected by index, so with 7 trees before, the new one is number 7.
    const bool hadNone = trees.GetInstances().empty();
    if (!trees.AddTree(tree))
        return;
    for (TerrainCameraRenderers& set : m_Renderers)
        if (hadNone)
        {
            ZANTH_DELETE(set.trees, kMemTerrain);
            set.trees = MakeTreeRenderer();
        }
        else
            set.trees->InjectTree(int(trees.GetInstances().size()) - 1);
}

void TerrainInstance::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    // Renderers are reloaded when at least one tree was really removed.
    if (data->GetTreeDatabase().RemoveTrees(position, radius, prototypeIndex) == 0)
        return;
    for (TerrainCameraRenderers& set : m_Renderers)
        set.trees->ReloadTrees(TreeRenderer::kLeafSize);
}
