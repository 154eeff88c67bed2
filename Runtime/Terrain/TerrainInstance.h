#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/PPtr.h"

class Camera;
class GameObject;
class Material;
class TerrainData;
class DetailRenderer;
class TerrainRenderer;
class TreeRenderer;
struct TreeInstance;

// The renderers a terrain keeps for one camera, and the frame it was last used in.
struct TerrainCameraRenderers
{
    Camera* camera = nullptr;
    TerrainRenderer* terrain = nullptr;
    TreeRenderer* trees = nullptr;
    DetailRenderer* details = nullptr;
    uint32_t lastUsedFrame = 0;
};

// The engine side of one terrain component: its terrain data, settings and neighbours, and one set of
// renderers per camera that drew it recently. Changes the terrain data announces are collected and
// applied when the terrain is next culled.
class TerrainInstance
{
public:
    explicit TerrainInstance(GameObject* gameObject);
    ~TerrainInstance();
    TerrainInstance(const TerrainInstance&) = delete;
    TerrainInstance& operator=(const TerrainInstance&) = delete;

    void RegisterUser();
    void UnregisterUser();
    Vector3f GetPosition() const;
    // Destroys every renderer set.
    void Flush();
    // Drops the sets whose camera is gone or that were not used for more than 100 frames.
    void GarbageCollectRenderers();
    void ApplyPendingChanges();
    // The set of the render manager's current camera, made when missing (null when the camera does not
    // see the terrain's layer or there is no terrain data).
    TerrainCameraRenderers* GetRenderersForCurrentCamera();
    TerrainRenderer* GetTerrainRendererForCurrentCamera();
    void OnTerrainChanged(int flags);

    void SetLightmapIndex(int index);
    void SetLightmapSize(int size) { (void)size; }
    void SetDetailObjectDensity(float density);
    void SetNeighbors(TerrainInstance* left, TerrainInstance* top, TerrainInstance* right, TerrainInstance* bottom);
    float SampleHeight(const Vector3f& worldPosition) const;
    void ApplyDelayedHeightmapModification();
    void AddTreeInstance(const TreeInstance& tree);
    void RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);

    TerrainData* GetTerrainData() const;
    void SetTerrainData(PPtr<TerrainData> data) { m_TerrainData = data; }
    PPtr<TerrainData> GetTerrainDataPPtr() const { return m_TerrainData; }
    GameObject* GetGameObject() const { return m_GameObject; }
    int GetLayer() const;
    size_t GetRendererSetCount() const { return m_Renderers.size(); }
    const TerrainCameraRenderers& GetRendererSet(size_t index) const { return m_Renderers[index]; }
    int GetPendingChanges() const { return m_PendingChanges; }

    Vector3f m_LastPosition{0, 0, 0};
    float m_HeightmapPixelError = 5.0f;
    int m_HeightmapMaximumLOD = 0;
    float m_BasemapDistance = 1000.0f;
    int m_LightmapIndex = -1;
    int m_LightmapSize = 1024;
    float m_TreeDistance = 5000.0f;
    float m_TreeBillboardDistance = 50.0f;
    float m_TreeCrossFadeLength = 5.0f;
    int m_TreeMaximumFullLODCount = 50;
    float m_DetailObjectDistance = 80.0f;
    float m_DetailObjectDensity = 1.0f;
    bool m_CastShadows = true;
    bool m_DrawTreesAndFoliage = true;
    bool m_CollectDetailPatches = true;
    PPtr<Material> m_MaterialTemplate;
    TerrainInstance* m_Left = nullptr;
    TerrainInstance* m_Right = nullptr;
    TerrainInstance* m_Bottom = nullptr;
    TerrainInstance* m_Top = nullptr;
    int m_EditorRenderFlags = 7;

private:
    void DestroySet(TerrainCameraRenderers& set);
    TreeRenderer* MakeTreeRenderer() const;

    PPtr<TerrainData> m_TerrainData;
    GameObject* m_GameObject;
    int m_PendingChanges = 0;
    DynamicArray<TerrainCameraRenderers> m_Renderers{kMemDynamicArray};
};
