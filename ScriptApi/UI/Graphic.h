#pragma once

// Graphic (ZanthEngine.UI): the base of every drawable canvas element. It keeps a colour and a material,
// tracks what is out of date, queues itself in the rebuild registry and at PreRender hands its vertices
// and material to its canvas renderer. The graphic registry keeps each canvas's enabled graphics; the
// graphic raycaster finds those under a pointer, topmost first.

#include <cstdint>

#include "Platform/ScriptRuntime/List.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/TextApi.h"
#include "ScriptApi/UICollections/UICollections.h"
#include "ScriptApi/UI/CanvasUpdateRegistry.h"
#include "ScriptApi/UIApi.h"

namespace ZanthEngine
{
struct Material;
struct Texture;
struct Texture2D;
} // namespace ZanthEngine

namespace ZanthEngine::UI
{
typedef System::Collections::Generic::List<UIVertex> VertexList;
typedef System::Collections::Generic::List<System::Object*> ObjectList;

// ModifyVertices(List<UIVertex>)
struct IVertexModifier : System::Object
{
};
// GetModifiedMaterial(Material) -> Material
struct IMaterialModifier : System::Object
{
};
// OnSiblingGraphicEnabledDisabled()
struct IGraphicEnabledDisabled : System::Object
{
};

UIVertex SimpleVert();
// UIBehaviour.IsActive through the script class (it is overridable).
bool IsActiveVirtual(EventSystems::UIBehaviour* behaviour);

struct Graphic : EventSystems::UIBehaviour
{
    static Material* s_DefaultUI;
    static Texture2D* s_WhiteTexture;
    static Collections::ObjectPool* s_VboPool;

    Material* m_Material;
    Color m_Color;
    RectTransform* m_RectTransform;
    CanvasRenderer* m_CanvasRender;
    Canvas* m_Canvas;
    bool m_VertsDirty;
    bool m_MaterialDirty;
    Events::ZanthAction* m_OnDirtyLayoutCallback;
    Events::ZanthAction* m_OnDirtyVertsCallback;
    Events::ZanthAction* m_OnDirtyMaterialCallback;
    CoroutineTween::ColorTweenRunner* m_ColorTweenRunner;

    void Ctor();
    Color get_color() { return m_Color; }
    void set_color(Color value);
    RectTransform* get_rectTransform();
    CanvasRenderer* get_canvasRenderer();
    Canvas* get_canvas();
    int32_t get_depth();
    static Material* get_defaultGraphicMaterial();
    Transform* get_transform() { return Component::get_transform(); }
    bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }

    // Virtuals (also reached through the V* helpers below, which dispatch on the script class).
    void SetAllDirty();
    void SetLayoutDirty();
    void SetVerticesDirty();
    void SetMaterialDirty();
    Material* get_defaultMaterial() { return get_defaultGraphicMaterial(); }
    Material* get_material();
    void set_material(Material* value);
    Material* get_materialForRendering();
    Texture* get_mainTexture();
    void Rebuild(CanvasUpdate update);
    void UpdateGeometry();
    void UpdateMaterial();
    void OnFillVBO(VertexList* vbo);
    void SetNativeSize() {}
    bool Raycast(Vector2 sp, Camera* eventCamera);

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnBeforeTransformParentChanged();
    void OnTransformParentChanged();
    void OnDidApplyAnimationProperties() { VSetAllDirty(); }
    void OnCanvasHierarchyChanged();

    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
    }
    // Fades the canvas renderer's colour (not m_Color) on this graphic's coroutines.
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
    {
        CrossFadeColor(Color(0, 0, 0, alpha), duration, ignoreTimeScale, true, false);
    }

    // Listeners told after each kind of dirtying.
    void RegisterDirtyLayoutCallback(Events::ZanthAction* action) { Combine(m_OnDirtyLayoutCallback, action); }
    void UnregisterDirtyLayoutCallback(Events::ZanthAction* action) { Detach(m_OnDirtyLayoutCallback, action); }
    void RegisterDirtyVerticesCallback(Events::ZanthAction* action) { Combine(m_OnDirtyVertsCallback, action); }
    void UnregisterDirtyVerticesCallback(Events::ZanthAction* action) { Detach(m_OnDirtyVertsCallback, action); }
    void RegisterDirtyMaterialCallback(Events::ZanthAction* action) { Combine(m_OnDirtyMaterialCallback, action); }
    void UnregisterDirtyMaterialCallback(Events::ZanthAction* action) { Detach(m_OnDirtyMaterialCallback, action); }
    static void Combine(Events::ZanthAction*& field, Events::ZanthAction* action);
    static void Detach(Events::ZanthAction*& field, Events::ZanthAction* action);
    static void Tell(Events::ZanthAction* field);

    Rect GetPixelAdjustedRect();
    Vector2 PixelAdjustPoint(Vector2 point);

    // Dispatch through the script class, so derived classes' overrides run.
    void VSetAllDirty();
    void VSetLayoutDirty();
    void VSetVerticesDirty();
    void VSetMaterialDirty();
    Material* VMaterial();
    Material* VDefaultMaterial();
    Material* VMaterialForRendering();
    Texture* VMainTexture();
    void VUpdateGeometry();
    void VUpdateMaterial();
    void VOnFillVBO(VertexList* vbo);
    bool VRaycast(Vector2 sp, Camera* eventCamera);
    bool VIsActive();

    void CacheCanvas();
    // The vertex-list pool: lists come out with room for 300 vertices and go back empty.
    static Collections::ObjectPool* VboPool();
    static void PrepareVbo(System::Object* list);
    static void ClearVbo(System::Object* list);
    static VertexList* GetVbo();
    static void ReleaseVbo(VertexList* list);
    // The components of this game object (pooled list; release with ReleaseComponents).
    ObjectList* Components();
    // Those of them that implement the interface (same pool).
    ObjectList* ComponentsOf(const Script::Class* interface);
    static void ReleaseComponents(ObjectList* list);
};

struct GraphicRegistry : System::Object
{
    typedef System::Collections::Generic::Dictionary<System::Object*, System::Object*> CanvasSets;
    CanvasSets* m_Graphics;
    // The canvases in the order they were first seen, so each one's set can be found by key.
    static GraphicRegistry* s_Instance;
    static ObjectList* s_EmptyList;

    static GraphicRegistry* get_instance();
    static void RegisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    static void UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    // The canvas's graphics in set order (shared: read only).
    static ObjectList* GetGraphicsForCanvas(Canvas* canvas);
};

enum BlockingObjects : int32_t
{
    kBlockingNone = 0,
    kBlockingTwoD = 1,
    kBlockingThreeD = 2,
    kBlockingAll = 3,
};

struct GraphicRaycaster : EventSystems::BaseRaycaster
{
    static constexpr int32_t kNoEventMaskSet = -1;
    bool m_IgnoreReversedGraphics;
    int32_t m_BlockingObjects;
    int32_t m_BlockingMask;
    Canvas* m_Canvas;
    ObjectList* m_RaycastResults;
    static ObjectList* s_SortedGraphics;
    typedef System::Collections::Generic::List<int32_t> HitList;
    static HitList* s_CandidateHits; // index and depth pairs, reused per call

    void Ctor();
    bool get_ignoreReversedGraphics() { return m_IgnoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
    int32_t get_blockingObjects() { return m_BlockingObjects; }
    void set_blockingObjects(int32_t value) { m_BlockingObjects = value; }
    Canvas* get_canvas();
    Camera* get_eventCamera();
    int32_t get_sortOrderPriority();
    int32_t get_renderOrderPriority();
    void Raycast(EventSystems::PointerEventData* eventData, EventSystems::RaycastResultList* resultAppendList);
    static void Raycast(Canvas* canvas, Camera* eventCamera, Vector2 pointerPosition, ObjectList* results);
};

// The distance along the ray to the plane of a graphic facing forward at position; false when the graphic
// is behind the ray's origin or seen edge-on.
bool GraphicHitDistance(Vector3 forward, Vector3 position, const Ray& ray, float& distance);

void RegisterGraphicClasses(Script::Image* image);
} // namespace ZanthEngine::UI
