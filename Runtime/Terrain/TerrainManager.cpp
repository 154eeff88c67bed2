/*
 * Holds the list of active terrains and draws them for the render manager's current camera, and
 * answers height, collider and tree queries on terrain data passed as plain objects. Drawing runs
 * in passes over the terrains that match the culling mask: refresh and choose detail levels, link
 * neighbours, even them out, then render. Each pass relies on the one before having finished for
 * all terrains. The single manager is created and destroyed here and is also published through
 * SetITerrainManager.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace
{
TerrainManager* gTerrainManager = nullptr;

// Bits of m_EditorRenderFlags; its default of 7 (1 + 2 + 4) draws all three.
constexpr int kRenderHeightmap = 1;
constexpr int kRenderTrees = 2;
constexpr int kRenderDetails = 4;

// Flag, setting and distance must all agree. A tree distance of 0.001 or less turns trees off,
// both when drawing and when collecting renderers.
bool DrawsTrees(const TerrainInstance& terrain)
{
    return (terrain.m_EditorRenderFlags & kRenderTrees) && terrain.m_DrawTreesAndFoliage && terrain.m_TreeDistance > 0.001f;
}

bool DrawsDetails(const TerrainInstance& terrain)
{
    return (terrain.m_EditorRenderFlags & kRenderDetails) && terrain.m_DrawTreesAndFoliage &&
           terrain.m_DetailObjectDistance > 0.001f;
}
} // namespace

void CreateTerrainManager()
{
    if (gTerrainManager != nullptr)
        return;
    gTerrainManager = ZANTH_NEW(TerrainManager, kMemTerrain)();
    SetITerrainManager(gTerrainManager);
}

void DestroyTerrainManager()
{
    if (gTerrainManager == nullptr)
        return;
    // Withdrawn before the delete, so the published pointer does not outlast the object.
    SetITerrainManager(nullptr);
    ZANTH_DELETE(gTerrainManager, kMemTerrain);
    gTerrainManager = nullptr;
}

TerrainManager* GetTerrainManager() { return gTerrainManager; }

void* TerrainManager::GetNxHeightField(Heightmap& heightmap) { return heightmap.GetNxHeightField(); }

int TerrainManager::GetDefaultPhysicMaterialIndex(Heightmap& heightmap) { return heightmap.GetDefaultPhysicMaterialIndex(); }

void TerrainManager::GetTerrainSize(Heightmap& heightmap, float size[3])
{
    const Vector3f extent = heightmap.GetSize();
    size[0] = extent.x;
    size[1] = extent.y;
    size[2] = extent.z;
}

// False for null or for an object that is not terrain data, with info left untouched.
bool TerrainManager::GetTerrainColliderInfo(Object* object, TerrainColliderInfo& info)
{
    auto* data = object != nullptr ? ObjectCast<TerrainData>(object) : nullptr;
    if (data == nullptr)
        return false;
    Heightmap& heightmap = data->GetHeightmap();
    info.heightField = heightmap.GetNxHeightField();
    info.defaultMaterialIndex = heightmap.GetDefaultPhysicMaterialIndex();
    const Vector3f& scale = heightmap.GetScale();
    const Vector3f size = heightmap.GetSize();
    // Reads x, y and z as an array, which relies on the three floats lying side by side.
    for (int i = 0; i < 3; ++i)
        info.scale[i] = (&scale.x)[i], info.size[i] = (&size.x)[i];
    return true;
}

bool TerrainManager::GetTreeInfo(Object* object, int index, TerrainTreeInfo& tree)
{
    auto* data = object != nullptr ? ObjectCast<TerrainData>(object) : nullptr;
    if (data == nullptr || index < 0 || size_t(index) >= data->GetTreeDatabase().GetInstances().size())
        return false;
    const TreeInstance& instance = data->GetTreeDatabase().GetInstances()[size_t(index)];
    const auto& prototypes = data->GetTreeDatabase().GetTreePrototypes();
    // A tree whose prototype index is out of range still succeeds, with a null prefab, so callers
    // must test the prefab as well as the result.
    tree.prefab = instance.index >= 0 && size_t(instance.index) < prototypes.size()
                      ? static_cast<GameObject*>(prototypes[size_t(instance.index)].prefab)
                      : nullptr;
    for (int i = 0; i < 3; ++i)
        tree.position[i] = (&instance.position.x)[i];
    tree.widthScale = instance.widthScale;
    tree.heightScale = instance.heightScale;
    return true;
}

void TerrainManager::LinkTerrainCollider(Object* object, Object* collider, bool link)
{
    if (auto* data = object != nullptr ? ObjectCast<TerrainData>(object) : nullptr)
        data->LinkCollider(collider, link);
}

bool TerrainManager::GetInterpolatedHeight(Object* object, const float position[3], const float point[3], float& height)
{
    auto* data = ObjectCast<TerrainData>(object);
    if (data == nullptr)
        return false;
    const Heightmap& heightmap = data->GetHeightmap();
    const Vector3f& scale = heightmap.GetScale();
    // With position.x 100, width 257 and scale.x 2 the side is 512, so a point at x = 228 gives u
    // = 0.25, and one at x = 50 gives a negative u and is refused.
    const float u = (point[0] - position[0]) / (scale.x * float(heightmap.GetWidth() - 1));
    const float v = (point[2] - position[2]) / (scale.z * float(heightmap.GetHeight() - 1));
    // Written as a negated test so that NaN fails too. Height is left unset on failure.
    if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1))
        return false;
    // Raised by the terrain's own y: a sampled 7 on a terrain at y = 10 gives 17.
    height = position[1] + heightmap.GetInterpolatedHeight(u, v);
    return true;
}

// The terrain added last becomes the active one. Adding a listed terrain again changes the active
// one but neither its place nor the list's length.
void TerrainManager::AddTerrainAndSetActive(TerrainInstance* terrain)
{
    if (std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain) == m_ActiveTerrains.end())
        m_ActiveTerrains.push_back(terrain);
    m_ActiveTerrain = terrain;
}

// Taken out of both lists, since the culled one keeps its pointers until the next cull. No other
// terrain takes over as the active one.
void TerrainManager::RemoveTerrain(TerrainInstance* terrain)
{
    m_ActiveTerrains.remove(terrain);
    m_CulledTerrains.remove(terrain);
    if (m_ActiveTerrain == terrain)
        m_ActiveTerrain = nullptr;
}

void TerrainManager::SetLightmapIndexOnAllTerrains(int lightmapIndex)
{
    for (TerrainInstance* terrain : m_ActiveTerrains)
        terrain->SetLightmapIndex(lightmapIndex);
}

// The renderers themselves stay, so ReloadTerrainsToGfxDevice can refill the same ones.
void TerrainManager::UnloadTerrainsFromGfxDevice()
{
    for (TerrainInstance* terrain : m_ActiveTerrains)
        for (size_t i = 0; i < terrain->GetRendererSetCount(); ++i)
            if (TerrainRenderer* renderer = terrain->GetRendererSet(i).terrain)
                renderer->UnloadVertexBuffers();
}

void TerrainManager::ReloadTerrainsToGfxDevice()
{
    for (TerrainInstance* terrain : m_ActiveTerrains)
        for (size_t i = 0; i < terrain->GetRendererSetCount(); ++i)
            if (TerrainRenderer* renderer = terrain->GetRendererSet(i).terrain)
                renderer->ReloadVertexBuffers();
}

void TerrainManager::CullAllTerrains(uint32_t cullingMask)
{
    m_CulledTerrains.clear();
    for (TerrainInstance* terrain : m_ActiveTerrains)
    {
        if ((cullingMask & (1u << terrain->GetLayer())) == 0)
            continue;
        m_CulledTerrains.push_back(terrain);
        const Vector3f position = terrain->GetPosition();
        // Renderers receive the position when they are built, so a moved terrain needs new ones.
        if (position != terrain->m_LastPosition)
        {
            terrain->m_LastPosition = position;
            terrain->Flush();
        }
        // Stale sets go first, so no pending change is spent on them. Both steps come before the
        // set is fetched, because collecting can move the array's entries.
        terrain->GarbageCollectRenderers();
        terrain->ApplyPendingChanges();
        TerrainCameraRenderers* set = terrain->GetRenderersForCurrentCamera();
        if (set == nullptr)
            continue;
        // Brought up to date before this terrain is rendered in the last pass.
        if (TerrainData* data = terrain->GetTerrainData())
            data->GetSplatDatabase().RegenerateBaseMapIfDirty();
        if (terrain->m_EditorRenderFlags & kRenderHeightmap)
        {
            // When the heightmap is the one thing drawn (flags exactly 1) the distance is
            // unlimited; flags 3 or 7 use the terrain's own setting.
            const float basemapDistance = terrain->m_EditorRenderFlags == kRenderHeightmap
                                              ? std::numeric_limits<float>::max()
                                              : terrain->m_BasemapDistance;
            set->terrain->SelectLOD(*set->camera, terrain->m_HeightmapMaximumLOD, terrain->m_HeightmapPixelError,
                                    basemapDistance);
        }
    }
    // Null for a missing neighbour and also for one the current camera has no set for.
    auto rendererOf = [](TerrainInstance* terrain) -> TerrainRenderer* {
        return terrain != nullptr ? terrain->GetTerrainRendererForCurrentCamera() : nullptr;
    };
    // A separate pass, because a neighbour later in the list gets its renderer in the first one.
    // If A comes before its right neighbour B, linking in the first loop could find no renderer
    // for B.
    for (TerrainInstance* terrain : m_CulledTerrains)
        if (TerrainRenderer* renderer = rendererOf(terrain); renderer && (terrain->m_EditorRenderFlags & kRenderHeightmap))
            renderer->SetNeighbors(rendererOf(terrain->m_Left), rendererOf(terrain->m_Top), rendererOf(terrain->m_Right),
                                   rendererOf(terrain->m_Bottom));
    // Runs once every drawn terrain has its levels chosen and its links set, as the restriction
    // works between neighbours.
    for (TerrainInstance* terrain : m_CulledTerrains)
        if (TerrainRenderer* renderer = rendererOf(terrain); renderer && (terrain->m_EditorRenderFlags & kRenderHeightmap))
            renderer->EnforceNeighborRestriction();
    for (TerrainInstance* terrain : m_CulledTerrains)
    {
        // Fetched again rather than kept from the first pass; a terrain without a set is skipped.
        TerrainCameraRenderers* set = terrain->GetRenderersForCurrentCamera();
        if (set == nullptr)
            continue;
        // Directional lights for the terrain's layer, handed to the trees alone. The list stays
        // empty when there is no light manager.
        std::vector<Light*> lights;
        if (LightManager* manager = GetLightManagerPtr())
            manager->GetLightsOfType(kDirectionalLight, terrain->GetLayer(), lights);
        if (terrain->m_EditorRenderFlags & kRenderHeightmap)
            set->terrain->Render(*set->camera, terrain->GetLayer(), terrain->m_CastShadows, terrain->m_MaterialTemplate);
        if (DrawsDetails(*terrain))
            set->details->Render(*set->camera, terrain->m_DetailObjectDistance, terrain->GetLayer(),
                                 terrain->m_DetailObjectDensity, terrain->m_CollectDetailPatches);
        if (DrawsTrees(*terrain))
            set->trees->Render(*set->camera, lights, terrain->m_TreeBillboardDistance, terrain->m_TreeDistance,
                               terrain->m_TreeCrossFadeLength, terrain->GetLayer());
    }
}

// Walks the active terrains, not the culled ones, so it does not depend on an earlier cull. The
// current camera's mask still applies through GetRenderersForCurrentCamera, which may build a set
// here.
void TerrainManager::CollectTreeRenderers(TreeRendererCollection& out)
{
    for (TerrainInstance* terrain : m_ActiveTerrains)
    {
        if (!DrawsTrees(*terrain))
            continue;
        if (TerrainCameraRenderers* set = terrain->GetRenderersForCurrentCamera())
            set->trees->CollectTreeRenderers(out.nodes, out.bounds);
    }
}
