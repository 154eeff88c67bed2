#pragma once

#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ListNode.h"
#include "Runtime/ObjectModel/PPtr.h"

class LODGroup;
class Transform;

// The abstract base of every renderer component (mesh, skinned mesh, sprite, line, trail, particles):
// the shared serialized fields, membership of the scene registry refreshed once per frame, the cached
// world matrix and bounds, material instancing, and the visibility messages.
class Renderer : public Component, public BaseRenderer
{
    ZANTH_DECLARE_OBJECT_CLASS(Renderer, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode);
    ~Renderer() override;

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SmartReset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int mode) override;

    virtual void BecameVisible();
    virtual void BecameInvisible();
    int GetLayer() const override;
    void UpdateTransformInfo() override;
    // The subclass's local bounds into m_TransformInfo.localAABB; nothing here.
    virtual void UpdateLocalAABB() {}
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return m_Materials[index]; }
    int GetSubsetIndex(int index) const override;
    virtual void SetSubsetIndex(int index, int value);
    // Joins or leaves the scene by ShouldBeInScene; queued by the pending pass.
    virtual void UpdateSceneRegistration();

    void RendererBecameVisible() override { BecameVisible(); }
    void RendererBecameInvisible() override { BecameInvisible(); }
    void SetSceneHandle(SceneHandle handle) override { m_SceneHandle = handle; }

    // In the scene while enabled, visible and on an active game object.
    bool ShouldBeInScene() const;
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    void SetVisible(bool visible);
    bool GetVisible() const { return m_Visible; }
    void QueueSceneUpdate(bool queue);
    bool IsQueuedForSceneUpdate() const { return m_PendingNode.IsInList(); }
    // The end-of-frame step: every queued renderer joins or leaves the scene, latest queued first.
    static void UpdatePendingRenderers();

    void TransformChanged();
    // The transform moved: the matrix and the bounds are stale.
    void OnTransformChanged()
    {
        m_TransformDirty = true;
        TransformChanged();
    }
    void SetTransformInfoDirty() { TransformChanged(); }
    void LayerChanged();
    Transform& GetTransformForRendering() const;

    void SetMaterialCount(int count);
    void SetMaterial(PPtr<Material> material, int index);
    Material* GetInstantiatedMaterial(int index);
    void ClearSubsetIndices();
    const DynamicArray<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    MaterialPropertyBlock& GetOrCreateCustomProperties();

    Vector3f GetLightProbePosition(const Vector3f& defaultPosition) const;
    bool GetUseLightProbes() const { return m_UseLightProbes; }
    uint32_t GetSortingLayerUniqueID() const { return m_SortingLayerID; }
    uint32_t GetSortingLayerID() const;
    void SetSortingLayerID(uint32_t userID);
    void SetSortingLayerUniqueID(uint32_t uniqueID);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order);
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }

    SceneHandle GetSceneHandle() const { return m_SceneHandle; }
    bool IsInScene() const { return m_SceneHandle != kInvalidSceneHandle; }
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    // Leaves the scene; a renderer seen by a camera becomes invisible at once.
    void RemoveFromScene();

protected:
    void UpdateSceneNode();
    void UpdateSceneNodeLOD();
    void SyncSubsetIndices();
    void RecalculateSortingKey();
    // Every change of the materials or the subset indices ends with it, too.
    void DrawStateChanged() override;

    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    ListNodeOf<Renderer> m_PendingNode;
    DynamicArray<PPtr<Material>> m_Materials;
    DynamicArray<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup = nullptr;
    bool m_Enabled = true;
    bool m_Visible = true;
    bool m_UseLightProbes = false;
    PPtr<Transform> m_LightProbeAnchor;
    int m_LightProbeTetrahedron = -1;
    uint32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayerValue = 0;
};
