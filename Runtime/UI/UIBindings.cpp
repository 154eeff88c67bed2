// The native halves of the canvas, rect transform, canvas group and canvas renderer calls. `this`
// converts with the raising conversions; optional engine objects (cameras, materials, textures) with
// the plain ones.

#include "Runtime/UI/UIBindings.h"

#include <algorithm>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/List.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"

namespace
{
typedef ScriptingObjectPtr Ref;
typedef System::Collections::Generic::List<UIVertex> VertexList;
typedef System::Collections::Generic::List<System::Object*> ObjectList;
typedef System::Collections::Generic::List<int32_t> IntList;

Canvas& CanvasOf(Ref self) { return *ScriptingObjectToOrThrow<Canvas>(self); }
RectTransform& RectOf(Ref self) { return *ScriptingObjectToOrThrow<RectTransform>(self); }
CanvasGroup& GroupOf(Ref self) { return *ScriptingObjectToOrThrow<CanvasGroup>(self); }
CanvasRenderer& RendererOf(Ref self) { return *ScriptingObjectToOrThrow<CanvasRenderer>(self); }

// ----- Canvas -----

int32_t Canvas_get_renderMode(Ref self) { return CanvasOf(self).GetRenderMode(); }
void Canvas_set_renderMode(Ref self, int32_t value) { CanvasOf(self).ChangeRenderMode(value); }
bool Canvas_get_isRootCanvas(Ref self) { return CanvasOf(self).IsRootCanvas(); }
Ref Canvas_get_worldCamera(Ref self) { return ObjectToScriptingObject(CanvasOf(self).GetRootCanvas().GetCamera()); }
float Canvas_get_scaleFactor(Ref self) { return CanvasOf(self).GetScaleFactor(); }
void Canvas_set_scaleFactor(Ref self, float value) { CanvasOf(self).SetScaleFactor(value); }
float Canvas_get_referencePixelsPerUnit(Ref self) { return CanvasOf(self).GetReferencePixelsPerUnit(); }
void Canvas_set_referencePixelsPerUnit(Ref self, float value) { CanvasOf(self).SetReferencePixelsPerUnit(value); }
bool Canvas_get_pixelPerfect(Ref self) { return CanvasOf(self).GetPixelPerfect(); }
int32_t Canvas_get_renderOrder(Ref self) { return CanvasOf(self).GetRenderOrder(); }
int32_t Canvas_get_sortingOrder(Ref self) { return int32_t(int16_t(CanvasOf(self).GetSortingOrder())); }
int32_t Canvas_get_cachedSortingLayerValue(Ref self) { return int32_t(int16_t(CanvasOf(self).GetCachedSortingLayerValue())); }
Ref Canvas_GetDefaultCanvasMaterial() { return ObjectToScriptingObject(GetDefaultCanvasMaterial()); }
Ref Canvas_GetDefaultCanvasTextMaterial() { return ObjectToScriptingObject(GetDefaultCanvasTextMaterial()); }

// ----- RectTransform -----

void RectTransform_get_rect(Ref self, Rectf& value) { value = RectOf(self).GetRect(); }
void RectTransform_get_anchorMin(Ref self, Vector2f& value) { value = RectOf(self).GetAnchorMin(); }
void RectTransform_set_anchorMin(Ref self, Vector2f& value) { RectOf(self).SetAnchorMin(value); }
void RectTransform_get_anchorMax(Ref self, Vector2f& value) { value = RectOf(self).GetAnchorMax(); }
void RectTransform_set_anchorMax(Ref self, Vector2f& value) { RectOf(self).SetAnchorMax(value); }
void RectTransform_get_anchoredPosition(Ref self, Vector2f& value) { value = RectOf(self).GetAnchoredPosition(); }
void RectTransform_set_anchoredPosition(Ref self, Vector2f& value) { RectOf(self).SetAnchoredPosition(value); }
void RectTransform_get_sizeDelta(Ref self, Vector2f& value) { value = RectOf(self).GetSizeDelta(); }
void RectTransform_set_sizeDelta(Ref self, Vector2f& value) { RectOf(self).SetSizeDelta(value); }
void RectTransform_get_pivot(Ref self, Vector2f& value) { value = RectOf(self).GetPivot(); }
void RectTransform_set_pivot(Ref self, Vector2f& value) { RectOf(self).SetPivot(value); }
void RectTransform_ApplyChanges(Ref self, const Vector2f& anchorMin, const Vector2f& anchorMax,
                                const Vector2f& anchoredPosition, const Vector2f& sizeDelta, const Vector2f& pivot,
                                const Vector3f& localScale, int32_t fields)
{
    RectTransformChanges changes;
    changes.fields = fields;
    changes.anchorMin = anchorMin;
    changes.anchorMax = anchorMax;
    changes.anchoredPosition = anchoredPosition;
    changes.sizeDelta = sizeDelta;
    changes.pivot = pivot;
    changes.localScale = localScale;
    RectOf(self).ApplyChanges(changes);
}

// ----- RectTransformUtility -----

bool Utility_RectangleContainsScreenPoint(Ref rect, Vector2f& screenPoint, Ref camera)
{
    return RectTransformUtility::RectangleContainsScreenPoint(screenPoint, ScriptingObjectTo<RectTransform>(rect),
                                                              ScriptingObjectTo<Camera>(camera));
}

// One call for the graphic test over a canvas's elements: hits gets (index, depth) pairs.
void Utility_CanvasElementsContainingScreenPoint(Ref elements, Vector2f& screenPoint, Ref camera, Ref hits)
{
    auto* list = reinterpret_cast<ObjectList*>(elements);
    auto* out = reinterpret_cast<IntList*>(hits);
    if (out == nullptr)
        RaiseNullReferenceException("The hit list is null.");
    out->Clear();
    if (list == nullptr || list->_items == nullptr)
        return;
    // Main thread only (the raycaster's lists are shared already): the scratch arrays are reused.
    static std::vector<Component*> s_Elements;
    static std::vector<RectTransformUtility::CanvasElementHit> s_Hits;
    const int count = std::clamp(list->_size, 0, list->_items->get_Length());
    System::Object* const* items = list->_items->Elements<System::Object*>();
    s_Elements.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        s_Elements[size_t(i)] = ScriptingObjectTo<Component>(items[i]);
    s_Hits.clear();
    RectTransformUtility::CanvasElementsContainingScreenPoint(s_Elements.data(), count, screenPoint,
                                                             ScriptingObjectTo<Camera>(camera), s_Hits);
    for (const RectTransformUtility::CanvasElementHit& hit : s_Hits)
    {
        out->Add(hit.index);
        out->Add(hit.depth);
    }
}

void Utility_PixelAdjustPoint(Vector2f& point, Ref elementTransform, Ref canvas, Vector2f& output)
{
    output = RectTransformUtility::PixelAdjustPoint(point, ScriptingObjectToTransform(elementTransform),
                                                    ScriptingObjectTo<Canvas>(canvas));
}

Rectf Utility_PixelAdjustRect(Ref rectTransform, Ref canvas)
{
    return RectTransformUtility::PixelAdjustRect(ScriptingObjectTo<RectTransform>(rectTransform),
                                                 ScriptingObjectTo<Canvas>(canvas));
}

// ----- CanvasGroup -----

float CanvasGroup_get_alpha(Ref self) { return GroupOf(self).GetAlpha(); }
void CanvasGroup_set_alpha(Ref self, float value) { GroupOf(self).SetAlpha(value); }
bool CanvasGroup_get_interactable(Ref self) { return GroupOf(self).GetInteractable(); }
bool CanvasGroup_get_blocksRaycasts(Ref self) { return GroupOf(self).GetBlocksRaycasts(); }
void CanvasGroup_set_blocksRaycasts(Ref self, bool value) { GroupOf(self).SetBlocksRaycasts(value ? 1 : 0); }
bool CanvasGroup_get_ignoreParentGroups(Ref self) { return GroupOf(self).GetIgnoreParentGroups(); }
void CanvasGroup_set_interactable(Ref self, bool value) { GroupOf(self).SetInteractable(value); }
void CanvasGroup_set_ignoreParentGroups(Ref self, bool value) { GroupOf(self).SetIgnoreParentGroups(value); }

// ----- CanvasRenderer -----

void CanvasRenderer_SetColor(Ref self, ColorRGBAf& color) { RendererOf(self).SetColor(color); }
ColorRGBAf CanvasRenderer_GetColor(Ref self) { return RendererOf(self).GetColor(); }
void CanvasRenderer_set_isMask(Ref self, bool value) { RendererOf(self).SetIsMask(value); }

void CanvasRenderer_SetMaterial(Ref self, Ref material, Ref texture)
{
    RendererOf(self).SetMaterial(ScriptingObjectTo<Material>(material), ScriptingObjectTo<Texture>(texture));
}

Ref CanvasRenderer_GetMaterial(Ref self) { return ObjectToScriptingObject(RendererOf(self).GetMaterial()); }

void CanvasRenderer_SetVerticesInternal(Ref self, Ref vertices)
{
    CanvasRenderer& renderer = RendererOf(self);
    auto* list = reinterpret_cast<VertexList*>(vertices);
    if (list == nullptr || list->_items == nullptr)
    {
        renderer.SetVertices(nullptr, 0);
        return;
    }
    // A count the backing array cannot hold, or a negative one, reaches no copy.
    const int count = std::clamp(list->_size, 0, list->_items->get_Length());
    renderer.SetVertices(list->_items->Elements<UIVertex>(), count);
}

void CanvasRenderer_SetVerticesInternalArray(Ref self, System::Array* vertices, int32_t size)
{
    CanvasRenderer& renderer = RendererOf(self);
    if (vertices == nullptr)
    {
        renderer.SetVertices(nullptr, 0);
        return;
    }
    const int count = std::clamp(size, 0, vertices->get_Length());
    renderer.SetVertices(vertices->Elements<UIVertex>(), count);
}

void CanvasRenderer_Clear(Ref self) { RendererOf(self).Clear(); }
int32_t CanvasRenderer_get_absoluteDepth(Ref self) { return RendererOf(self).GetAbsoluteDepth(); }

} // namespace

void RegisterUIInternalCalls()
{
    RegisterInternalCall("ZanthEngine.Canvas::get_renderMode", &Canvas_get_renderMode);
    RegisterInternalCall("ZanthEngine.Canvas::set_renderMode", &Canvas_set_renderMode);
    RegisterInternalCall("ZanthEngine.Canvas::get_isRootCanvas", &Canvas_get_isRootCanvas);
    RegisterInternalCall("ZanthEngine.Canvas::get_worldCamera", &Canvas_get_worldCamera);
    RegisterInternalCall("ZanthEngine.Canvas::get_scaleFactor", &Canvas_get_scaleFactor);
    RegisterInternalCall("ZanthEngine.Canvas::set_scaleFactor", &Canvas_set_scaleFactor);
    RegisterInternalCall("ZanthEngine.Canvas::get_referencePixelsPerUnit", &Canvas_get_referencePixelsPerUnit);
    RegisterInternalCall("ZanthEngine.Canvas::set_referencePixelsPerUnit", &Canvas_set_referencePixelsPerUnit);
    RegisterInternalCall("ZanthEngine.Canvas::get_pixelPerfect", &Canvas_get_pixelPerfect);
    RegisterInternalCall("ZanthEngine.Canvas::get_renderOrder", &Canvas_get_renderOrder);
    RegisterInternalCall("ZanthEngine.Canvas::get_sortingOrder", &Canvas_get_sortingOrder);
    RegisterInternalCall("ZanthEngine.Canvas::get_cachedSortingLayerValue", &Canvas_get_cachedSortingLayerValue);
    RegisterInternalCall("ZanthEngine.Canvas::GetDefaultCanvasMaterial", &Canvas_GetDefaultCanvasMaterial);
    RegisterInternalCall("ZanthEngine.Canvas::GetDefaultCanvasTextMaterial", &Canvas_GetDefaultCanvasTextMaterial);

    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_rect", &RectTransform_get_rect);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_anchorMin", &RectTransform_get_anchorMin);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_set_anchorMin", &RectTransform_set_anchorMin);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_anchorMax", &RectTransform_get_anchorMax);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_set_anchorMax", &RectTransform_set_anchorMax);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_anchoredPosition", &RectTransform_get_anchoredPosition);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_set_anchoredPosition", &RectTransform_set_anchoredPosition);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_sizeDelta", &RectTransform_get_sizeDelta);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_set_sizeDelta", &RectTransform_set_sizeDelta);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_pivot", &RectTransform_get_pivot);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_set_pivot", &RectTransform_set_pivot);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_ApplyChanges", &RectTransform_ApplyChanges);
    RegisterInternalCall("ZanthEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                         &Utility_RectangleContainsScreenPoint);
    RegisterInternalCall("ZanthEngine.RectTransformUtility::INTERNAL_CALL_CanvasElementsContainingScreenPoint",
                         &Utility_CanvasElementsContainingScreenPoint);
    RegisterInternalCall("ZanthEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint", &Utility_PixelAdjustPoint);
    RegisterInternalCall("ZanthEngine.RectTransformUtility::PixelAdjustRect", &Utility_PixelAdjustRect);

    RegisterInternalCall("ZanthEngine.CanvasGroup::get_alpha", &CanvasGroup_get_alpha);
    RegisterInternalCall("ZanthEngine.CanvasGroup::set_alpha", &CanvasGroup_set_alpha);
    RegisterInternalCall("ZanthEngine.CanvasGroup::get_interactable", &CanvasGroup_get_interactable);
    RegisterInternalCall("ZanthEngine.CanvasGroup::get_blocksRaycasts", &CanvasGroup_get_blocksRaycasts);
    RegisterInternalCall("ZanthEngine.CanvasGroup::set_blocksRaycasts", &CanvasGroup_set_blocksRaycasts);
    RegisterInternalCall("ZanthEngine.CanvasGroup::get_ignoreParentGroups", &CanvasGroup_get_ignoreParentGroups);
    RegisterInternalCall("ZanthEngine.CanvasGroup::set_interactable", &CanvasGroup_set_interactable);
    RegisterInternalCall("ZanthEngine.CanvasGroup::set_ignoreParentGroups", &CanvasGroup_set_ignoreParentGroups);

    RegisterInternalCall("ZanthEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &CanvasRenderer_SetColor);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::GetColor", &CanvasRenderer_GetColor);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::set_isMask", &CanvasRenderer_set_isMask);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::SetMaterial", &CanvasRenderer_SetMaterial);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::GetMaterial", &CanvasRenderer_GetMaterial);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::SetVerticesInternal", &CanvasRenderer_SetVerticesInternal);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::SetVerticesInternalArray", &CanvasRenderer_SetVerticesInternalArray);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::Clear", &CanvasRenderer_Clear);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::get_absoluteDepth", &CanvasRenderer_get_absoluteDepth);
}
