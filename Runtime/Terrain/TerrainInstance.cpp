#include "Runtime/Terrain/TerrainInstance.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
uint32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? uint32_t(time->GetFrameCount()) : 0u;
}
} // namespace

TerrainInstance::TerrainInstance(GameObject* gameObject) : m_GameObject(gameObject) {}

TerrainInstance::~TerrainInstance() { Flush(); }

TerrainData* TerrainInstance::GetTerrainData() const { return m_TerrainData; }

int TerrainInstance::GetLayer() const { return m_GameObject ? int(m_GameObject->GetLayer()) : 0; }

void TerrainInstance::RegisterUser()
{
    if (TerrainData* data = GetTerrainData())
        data->AddUser(m_GameObject);
}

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
    ZANTH_DELETE(set.terrain, kMemTerrain);
    set.terrain = nullptr;
}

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
        if (set.camera == nullptr || frame - set.lastUsedFrame > 100u)
        {
            DestroySet(set);
            continue;
        }
        if (kept != i)
            m_Renderers[kept] = set;
        ++kept;
    }
    m_Renderers.resize(kept);
}

void TerrainInstance::ApplyPendingChanges()
{
    const int changes = m_PendingChanges;
    m_PendingChanges = 0;
    for (TerrainCameraRenderers& set : m_Renderers)
    {
        if (changes & kTerrainDelayedHeightmapUpdate)
            set.terrain->ReloadPrecomputedError();
        if (changes & kTerrainHeightmap)
            set.terrain->ReloadAll();
    }
}

void TerrainInstance::OnTerrainChanged(int flags)
{
    if (flags & kTerrainFlushEverythingImmediately)
    {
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
            Flush();
            break;
        }
    if (GetTerrainData() == nullptr)
        return nullptr;
    TerrainCameraRenderers set;
    set.camera = camera;
    set.terrain = ZANTH_NEW(TerrainRenderer, kMemTerrain)(m_GameObject ? m_GameObject->GetInstanceID() : 0,
                                                           m_TerrainData, GetPosition(), m_LightmapIndex);
    set.lastUsedFrame = CurrentFrame();
    m_Renderers.push_back(set);
    return &m_Renderers.back();
}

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

void TerrainInstance::SetLightmapIndex(int index)
{
    m_LightmapIndex = index;
    for (TerrainCameraRenderers& set : m_Renderers)
        set.terrain->SetLightmapIndex(index);
}

void TerrainInstance::SetDetailObjectDensity(float density)
{
    // Details are drawn by the detail renderer, which keeps its own caches; here the value is kept in range.
    m_DetailObjectDensity = std::clamp(density, 0.0f, 1.0f);
}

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
    data->GetTreeDatabase().RecalculateTreePositions();
    for (TerrainCameraRenderers& set : m_Renderers)
    {
        set.terrain->ReloadPrecomputedError();
        set.terrain->ReloadBounds();
    }
}

void TerrainInstance::AddTreeInstance(const TreeInstance& tree)
{
    if (TerrainData* data = GetTerrainData())
        data->GetTreeDatabase().AddTree(tree);
}

void TerrainInstance::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    if (TerrainData* data = GetTerrainData())
        data->GetTreeDatabase().RemoveTrees(position, radius, prototypeIndex);
}
