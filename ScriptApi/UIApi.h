#pragma once

// The managed faces of the canvas module: rect transforms and their utility helpers, canvases with their
// once-a-frame event, canvas groups, canvas renderers and the driven-property tracker. Nearly every member
// is an internal call bound by full name; the native halves are in Runtime/UI/UIBindings.cpp.

#include <cstdint>

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/TextApi.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct Camera;
struct Canvas;
struct Material;
struct Texture;

enum class RenderMode : int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

struct RectTransform : Transform
{
    enum Edge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    struct ReapplyDrivenProperties : System::MulticastDelegate
    {
    };
    static ReapplyDrivenProperties* reapplyDrivenProperties;

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
    void set_anchoredPosition3D(Vector3 value);
    // Vector3[4] (or longer): bottom-left, top-left, top-right, bottom-right; a shorter array is logged.
    void GetLocalCorners(System::Array* fourCornersArray);
    void GetWorldCorners(System::Array* fourCornersArray);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // The fields ApplyChanges writes.
    enum Change : int32_t
    {
        kChangeAnchorMin = 1,
        kChangeAnchorMax = 2,
        kChangeAnchoredPosition = 4,
        kChangeSizeDelta = 8,
        kChangePivot = 16,
        kChangeLocalScale = 32,
    };
    // The fields whose bit is in `fields`, written as one change: the rectangle is worked out and
    // told once, where the setters one after another tell each change on its own.
    void ApplyChanges(Vector2 anchorMin, Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta, Vector2 pivot,
                      Vector3 localScale, int32_t fields);
    static void add_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    static void remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    static void SendReapplyDrivenProperties(RectTransform* driven);

    void INTERNAL_get_rect(Rect& value);
    void INTERNAL_get_anchorMin(Vector2& value);
    void INTERNAL_set_anchorMin(Vector2& value);
    void INTERNAL_get_anchorMax(Vector2& value);
    void INTERNAL_set_anchorMax(Vector2& value);
    void INTERNAL_get_anchoredPosition(Vector2& value);
    void INTERNAL_set_anchoredPosition(Vector2& value);
    void INTERNAL_get_sizeDelta(Vector2& value);
    void INTERNAL_set_sizeDelta(Vector2& value);
    void INTERNAL_get_pivot(Vector2& value);
    void INTERNAL_set_pivot(Vector2& value);
    // In-only values: nothing is copied back after the call.
    void INTERNAL_ApplyChanges(const Vector2& anchorMin, const Vector2& anchorMax, const Vector2& anchoredPosition,
                               const Vector2& sizeDelta, const Vector2& pivot, const Vector3& localScale, int32_t fields);
};

struct RectTransformUtility
{
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam)
    {
        return INTERNAL_CALL_RectangleContainsScreenPoint(rect, screenPoint, cam);
    }
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas)
    {
        Vector2 output;
        INTERNAL_CALL_PixelAdjustPoint(point, elementTransform, canvas, output);
        return output;
    }
    static Rect PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
    static Ray ScreenPointToRay(Camera* cam, Vector2 screenPos);
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                   Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                   Vector2& localPoint);
    static void FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);

    static bool INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform* rect, Vector2& screenPoint, Camera* cam);
    // RectangleContainsScreenPoint of each element's rect transform in one call, for the elements whose
    // canvas renderer has a depth: hits gets an index and a depth for each element that passes, in list
    // order; the depth is kElementUndecided where the element or its canvas renderer is missing.
    static constexpr int32_t kElementUndecided = -2;
    static void INTERNAL_CALL_CanvasElementsContainingScreenPoint(System::Collections::Generic::List<System::Object*>* elements,
                                                                  Vector2& screenPoint, Camera* cam,
                                                                  System::Collections::Generic::List<int32_t>* hits);
    static void INTERNAL_CALL_PixelAdjustPoint(Vector2& point, Transform* elementTransform, Canvas* canvas,
                                               Vector2& output);
};

struct Canvas : Behaviour
{
    struct WillRenderCanvases : System::MulticastDelegate
    {
    };

    RenderMode get_renderMode();
    // Sets this canvas's own mode; only a root canvas's mode is read.
    void set_renderMode(RenderMode value);
    bool get_isRootCanvas();
    Camera* get_worldCamera();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    int32_t get_sortingOrder();
    int32_t get_cachedSortingLayerValue();
    static Material* GetDefaultCanvasMaterial();
    static Material* GetDefaultCanvasTextMaterial();
    static void add_willRenderCanvases(WillRenderCanvases* handler);
    static void remove_willRenderCanvases(WillRenderCanvases* handler);
    static void SendWillRenderCanvases();
    static void ForceUpdateCanvases() { SendWillRenderCanvases(); }
};

// What a raycaster asks of a component before it counts a hit.
struct ICanvasRaycastFilter
{
};

struct CanvasGroup : Behaviour
{
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    void set_interactable(bool value);
    bool get_blocksRaycasts();
    void set_blocksRaycasts(bool value);
    bool get_ignoreParentGroups();
    void set_ignoreParentGroups(bool value);
    bool IsRaycastLocationValid(Vector2, Camera*) { return get_blocksRaycasts(); }
};

struct CanvasRenderer : Component
{
    typedef System::Collections::Generic::List<UIVertex> VertexList;

    void SetColor(Color color) { INTERNAL_CALL_SetColor(this, color); }
    static void INTERNAL_CALL_SetColor(CanvasRenderer* self, Color& color);
    Color GetColor();
    void set_isMask(bool value);
    void SetMaterial(Material* material, Texture* texture);
    Material* GetMaterial();
    // More than 65535 vertices are logged and hand over none: the list is left as it is.
    void SetVertices(VertexList* vertices);
    void SetVertices(System::Array* vertices, int32_t size);
    void SetVerticesInternal(System::Object* vertices);
    void SetVerticesInternalArray(System::Array* vertices, int32_t size);
    void Clear();
    int32_t get_absoluteDepth();
};

struct DrivenRectTransformTracker
{
    // Nothing in the player reads which properties are driven.
    void Add(Object*, RectTransform*, int32_t) {}
    void Clear() {}
};

void RegisterUIApi(Script::Image* image);
} // namespace ZanthEngine
