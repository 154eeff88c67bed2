#pragma once

#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AABB.h"

class OcclusionData;
class OcclusionPortalState;
class Renderer;
struct CullingOutput;

// One renderer in the scene registry.
struct SceneNode
{
    BaseRenderer* renderer = nullptr; // none for placeholders and for nodes whose removal is queued
    int32_t layer = 0;
    int32_t rebuildIndex = -1;
    int32_t lodGroup = 0;
    uint32_t lodMask = 0;
    bool needsCullCallback = false;
    bool dirtyAABB = false;
    bool disabled = false;
};

// Everything cameras can see: one node per renderer with parallel arrays of world bounds, matrix and
// bounds records, draw records and visibility bytes. The renderers the level's occlusion data knows sit in a fixed
// prefix (their handle is their occlusion object index); the others follow. Removals requested while
// the registry refuses changes (became-visible calls, OnWillRenderObject) wait until the camera has
// rendered.
class Scene
{
public:
    Scene();
    ~Scene();

    // -1 while changes are refused.
    SceneHandle AddRenderer(Renderer& renderer);
    // The node's renderer, or none for an invalid handle (logged).
    BaseRenderer* RemoveRenderer(SceneHandle handle);
    void RecalculateDirtyBounds();
    // Became-visible calls for nodes first seen this frame; returns how many were made.
    int MarkVisible(const CullingOutput& output);
    // Became-invisible calls for nodes seen last frame and not in this one; then the frame turns over.
    void NotifyVisibilityChanges();
    void BeginCameraRender();
    void EndCameraRender();
    // The queued removals, highest handle first.
    void ApplyPendingRemovals();
    bool HasPendingRemovals() const { return !m_PendingRemovals.empty(); }
    void SetOcclusionDataDirty();
    void ClearOcclusionData();
    bool SetPortalOpen(int portalIndex, bool open);
    void AdjustRefuseChanges(bool raise) { m_RefuseChanges += raise ? 1 : -1; }
    bool IsRefusingChanges() const { return m_RefuseChanges > 0; }
    // Puts a node's handle on the dirty list once.
    void SetDirtyAABB(SceneHandle handle);
    // Copies the node's renderer's current matrix and bounds into its record and its bounds.
    void RefreshNodeTransform(SceneHandle handle);
    // Copies the node's renderer's current draw state into its draw record.
    void RefreshDrawRecord(SceneHandle handle);

    int GetNodeCount() const { return int(m_Nodes.size()); }
    int GetStaticCount() const { return m_StaticCount; }
    int GetDynamicCount() const { return GetNodeCount() - m_StaticCount; }
    SceneNode& GetNode(SceneHandle handle) { return m_Nodes[handle]; }
    const AABB& GetBounds(SceneHandle handle) const { return m_Bounds[handle]; }
    // The renderer's matrix and bounds as of its node's last refresh (current once the dirty bounds are
    // recalculated): culling copies them from here instead of visiting every visible renderer.
    const TransformInfo& GetTransformRecord(SceneHandle handle) const { return m_TransformRecords[handle]; }
    // The renderer's draw state as of its last change, or none when the handle is not the renderer's
    // node (the renderer left the scene): the render loop reads it here instead of visiting the renderer.
    const RendererDrawState* FindDrawRecord(SceneHandle handle, const BaseRenderer* renderer) const
    {
        return handle >= 0 && handle < GetNodeCount() && m_Nodes[handle].renderer == renderer ? &m_DrawRecords[handle]
                                                                                              : nullptr;
    }
    uint8_t GetVisibility(SceneHandle handle) const { return m_Visibility[handle]; }
    const SceneNode* GetStaticNodes() const { return m_Nodes.data(); }
    const AABB* GetStaticBounds() const { return m_Bounds.data(); }
    const SceneNode* GetDynamicNodes() const { return m_Nodes.data() + m_StaticCount; }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + m_StaticCount; }
    const TransformInfo* GetStaticTransformRecords() const { return m_TransformRecords.data(); }
    const TransformInfo* GetDynamicTransformRecords() const { return m_TransformRecords.data() + m_StaticCount; }
    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    OcclusionPortalState* GetPortalState() const { return m_PortalState; }

private:
    SceneHandle AddRendererInternal(BaseRenderer* renderer, int layer, const TransformInfo& info);
    void RemoveNode(SceneHandle handle);
    void SwapNodes(int a, int b);
    void RebuildOcclusion();

    DynamicArray<int32_t> m_PendingRemovals;
    DynamicArray<SceneNode> m_Nodes;
    DynamicArray<AABB> m_Bounds;
    DynamicArray<TransformInfo> m_TransformRecords;
    DynamicArray<RendererDrawState> m_DrawRecords;
    DynamicArray<uint8_t> m_Visibility;
    DynamicArray<int32_t> m_DirtyAABBList;
    // MarkVisible's nodes first seen this frame, kept between calls.
    DynamicArray<int32_t> m_FirstSeen;
    OcclusionPortalState* m_PortalState = nullptr;
    const OcclusionData* m_OcclusionData = nullptr;
    int m_StaticCount = 0;
    int m_RefuseChanges = 0;
    bool m_RebuildOcclusion = false;
};

Scene& GetScene();
void InitializeScene();
void CleanupScene();
