#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/UI/CanvasBatching.h"

class Camera;
class CanvasRenderer;
class Material;
class RectTransform;

// Turns a game-object subtree into one UI surface: over the screen, in front of a camera or in the
// world. It drives its own rect transform, collects the canvas renderers below it, batches them and is
// drawn (overlay) or queued as one-frame renderers (camera and world) at fixed points of the frame.
class Canvas : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum RenderMode
    {
        kScreenSpaceOverlay = 0,
        kScreenSpaceCamera = 1,
        kWorldSpace = 2,
    };

    explicit Canvas(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Canvas() override;

    static void InitializeClass();
    static void CleanupClass();
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ----- settings -----
    // The root's mode; a camera root without a camera counts as overlay.
    int GetRenderMode() const;
    int GetOwnRenderMode() const { return m_RenderMode; }
    // An unknown mode is logged and ignored.
    void SetRenderMode(int mode);
    // The scripts' setter: a live root also moves among the roots and fits its screen at once, not
    // only at the next frame's canvas update.
    void ChangeRenderMode(int mode);
    Camera* GetCamera() const;
    void SetCamera(Camera* camera);
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas& GetRootCanvas();
    const Canvas& GetRootCanvas() const;
    float GetScaleFactor() const { return GetRootCanvas().m_ScaleFactor; }
    void SetScaleFactor(float value);
    float GetReferencePixelsPerUnit() const { return GetRootCanvas().m_ReferencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float value);
    bool GetPixelPerfect() const;
    void SetPixelPerfect(bool value) { m_PixelPerfect = value; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float value) { m_PlaneDistance = value; }
    int GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order);
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool value);
    int GetSortingLayerID() const { return int(m_SortingLayerID); }
    int GetCachedSortingLayerValue() const { return m_CachedSortingLayerValue; }
    int GetRenderOrder() const;
    bool IsSortingRoot() const { return m_ParentCanvas == nullptr || m_OverrideSorting; }

    // ----- frame work -----
    void UpdateCanvasRectTransform(bool alignWithCamera);
    void AlignWithCamera();
    void UpdateParentCanvas();
    // True when a group holds a batch.
    bool UpdateBatches();
    void DrawOverlay();
    void QueueForCamera(Camera* camera, int& counter, bool align);
    const AABB& GetBounds();
    void OnTransformChanged(int mask);

    // ----- render list -----
    UIRenderList& GetRenderList() { return m_RenderList; }
    const UIBatchGroups& GetBatchGroups() const { return m_BatchGroups; }
    const std::vector<Canvas*>& GetChildCanvases() const { return m_ChildCanvases; }
    void SetRendererListDirty() { m_RenderList.rendererListDirty = true; }
    void SetBatchesDirty() { m_RenderList.batchesDirty = true; }
    void RebuildRendererList();
    float GetCanvasAlpha();
    float GetOrderInParent() const { return m_OrderInParent; }
    void MarkBoundsDirty();

    static bool SortCompare(const Canvas* a, const Canvas* b);

private:
    void DrawBatch(const UIBatchGroup& group, int batch);
    void DrawGroups(bool queue, Camera* camera, int* counter);
    void AssignAbsoluteDepths();
    int AssignDepthsBelow(int counter);
    void RemoveFromParentOrRoots();
    void AddToParentOrRoots();
    Canvas& GetSortingRoot();

    int m_RenderMode = kWorldSpace;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance = 100;
    bool m_PixelPerfect = false;
    bool m_ReceivesEvents = true;
    bool m_OverrideSorting = false;
    bool m_OverridePixelPerfect = false;
    uint32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_CachedSortingLayerValue = 0;

    UIRenderList m_RenderList;
    UIBatchGroups m_BatchGroups;
    Canvas* m_ParentCanvas = nullptr;
    float m_OrderInParent = -1;
    float m_ScaleFactor = 1;
    float m_ReferencePixelsPerUnit = 100;
    AABB m_Bounds;
    bool m_BoundsDirty = true;
    bool m_BoundsEmpty = true;
    float m_Alpha = 1;
    std::vector<Canvas*> m_ChildCanvases;
};

// The root canvases in drawing order and the renderers of each canvas waiting for a sync.
class CanvasManager
{
public:
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    // Leaves the root vector only; the renderers waiting for a sync stay queued.
    void RemoveRoot(Canvas* canvas);
    // Overlay by ascending sorting order, camera by descending plane distance, world in place; the modes
    // stay grouped in the order they first appear.
    void SortCanvases();
    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    // Out of every canvas's set: a renderer that is going may be queued where it no longer belongs.
    void ForgetRenderer(CanvasRenderer* renderer);
    void UpdateDirtyRenderers(Canvas* canvas);
    const std::vector<Canvas*>& GetRoots() const { return m_Roots; }

    // The frame's six steps.
    void UpdateCanvasRectTransforms();
    void AlignCanvasesWithCameras();
    void RenderWorldSpaceCanvases();
    void RenderCameraSpaceCanvases();
    void RenderOverlays();

private:
    std::vector<Canvas*> m_Roots;
    std::map<Canvas*, std::set<CanvasRenderer*>> m_Dirty;
};

CanvasManager& GetCanvasManager();
CanvasManager* GetCanvasManagerPtr();
void CreateCanvasManager();
void DestroyCanvasManager();

// Invokes the managed Canvas.SendWillRenderCanvases.
void SendWillRenderCanvases();

// Made once from the "UI/Default" and "UI/Default Font" shaders.
Material* GetDefaultCanvasMaterial();
Material* GetDefaultCanvasTextMaterial();
