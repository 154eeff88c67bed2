/*
 * Bridges script-side UI classes to the engine: accessors forward to native functions looked up by
 * name, while corner, sizing, flipping and screen-point helpers are worked out here on top of
 * those accessors. Layout helpers read a whole vector, change one axis and write it back, so the
 * other axis keeps its value. Two events are kept in different ways: driven-property handlers form
 * one combined delegate in a static field, and canvas render listeners sit in a process-wide list.
 * Vertex uploads pass through a count limit before they reach native code. RegisterUIApi describes
 * the classes to a script image, with types placed ahead of the classes that use them.
 */
#include "ScriptApi/UIApi.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/DelegateList.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/ValueTypeSupport.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/ZanthString.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

namespace ZanthEngine
{
// ----- RectTransform ---------------------------------------------------------------------------------

RectTransform::ReapplyDrivenProperties* RectTransform::reapplyDrivenProperties = nullptr;

// The native side fills a local through a reference, and the local is then returned by value. The
// anchor, position, size and pivot getters below work the same way.
Rect RectTransform::get_rect()
{
    Rect value;
    INTERNAL_get_rect(value);
    return value;
}

Vector2 RectTransform::get_anchorMin() { Vector2 v; INTERNAL_get_anchorMin(v); return v; }
// The native setter takes a non-const reference, so it is handed this function's own by-value
// copy. Whatever the native side does to it, the caller's vector stays as it was.
void RectTransform::set_anchorMin(Vector2 value) { INTERNAL_set_anchorMin(value); }
Vector2 RectTransform::get_anchorMax() { Vector2 v; INTERNAL_get_anchorMax(v); return v; }
void RectTransform::set_anchorMax(Vector2 value) { INTERNAL_set_anchorMax(value); }
Vector2 RectTransform::get_anchoredPosition() { Vector2 v; INTERNAL_get_anchoredPosition(v); return v; }
void RectTransform::set_anchoredPosition(Vector2 value) { INTERNAL_set_anchoredPosition(value); }
Vector2 RectTransform::get_sizeDelta() { Vector2 v; INTERNAL_get_sizeDelta(v); return v; }
void RectTransform::set_sizeDelta(Vector2 value) { INTERNAL_set_sizeDelta(value); }
Vector2 RectTransform::get_pivot() { Vector2 v; INTERNAL_get_pivot(v); return v; }
void RectTransform::set_pivot(Vector2 value) { INTERNAL_set_pivot(value); }
// The bindings below give only a member name and a C++ parameter list, with no signature string
// like the one INTERNAL_get_rect spells out. Renaming a member here therefore changes the name
// that is bound, and the parameter list has to agree with the native function.
ZANTH_MANAGED_CLASS_NAME(RectTransform, "ZanthEngine.RectTransform");
ZANTH_NATIVE_BY_NAME(RectTransform, INTERNAL_get_anchorMin, (Vector2&));
ZANTH_NATIVE_BY_NAME(RectTransform, INTERNAL_set_anchorMin, (Vector2&));
ZANTH_NATIVE_BY_NAME(RectTransform, INTERNAL_get_anchorMax, (Vector2&));
ZANTH_NATIVE_BY_NAME(RectTransform, INTERNAL_set_anchorMax, (Vector2&));
ZANTH_NATIVE_BY_NAME(RectTransform, INTERNAL_get_anchoredPosition, (Vector2&));
ZANTH_NATIVE_BY_NAME(RectTransform, INTERNAL_set_anchoredPosition, (Vector2&));
ZANTH_NATIVE_BY_NAME(RectTransform, INTERNAL_get_sizeDelta, (Vector2&));
ZANTH_NATIVE_BY_NAME(RectTransform, INTERNAL_set_sizeDelta, (Vector2&));
ZANTH_NATIVE_BY_NAME(RectTransform, INTERNAL_get_pivot, (Vector2&));
ZANTH_NATIVE_BY_NAME(RectTransform, INTERNAL_set_pivot, (Vector2&));
ZANTH_NATIVE_BY_NAME(RectTransform, INTERNAL_ApplyChanges,
                     (const Vector2&, const Vector2&, const Vector2&, const Vector2&, const Vector2&, const Vector3&,
                      int32_t));

// Values whose bit is missing from fields still have to be passed, but they are not written. For
// example, fields = 12 is 4 + 8, so only the anchored position and the size delta change.
void RectTransform::ApplyChanges(Vector2 anchorMin, Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta,
                                 Vector2 pivot, Vector3 localScale, int32_t fields)
{
    INTERNAL_ApplyChanges(anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot, localScale, fields);
}

void RectTransform::INTERNAL_get_rect(Rect& value)
{
    // The string is looked up at run time, so the compiler cannot check it against the function
    // pointer type beside it. A change to the parameters has to be made in both, and in the native
    // function. Instance members pass this as an explicit first argument.
    ZANTH_INTERNAL_CALL(void (*)(RectTransform*, Rect&), "ZanthEngine.RectTransform::INTERNAL_get_rect(ZanthEngine.Rect&)",
                        this, value);
}

void RectTransform::set_anchoredPosition3D(Vector3 value)
{
    // The anchored position goes first and the local position is read after it, so local already
    // holds the x and y that this write produced. Reading it earlier would make the last write put
    // the old x and y back.
    set_anchoredPosition(Vector2(value.x, value.y));
    Vector3 local = get_localPosition();
    local.z = value.z;
    set_localPosition(local);
}

// The array must hold Vector3 elements; entries past the fourth are left alone. The corners are
// relative to the rect transform itself, with z at 0.
void RectTransform::GetLocalCorners(System::Array* fourCornersArray)
{
    if (fourCornersArray == nullptr || fourCornersArray->get_Length() < 4)
    {
        Debug::LogError(Script::NewString("Calling GetLocalCorners with an array that is null or has less than 4 elements."));
        return;
    }
    const Rect r = get_rect();
    // A rect at (-50, -20) with width 100 and height 40 gives x0 = -50, y0 = -20, x1 = 50, y1 =
    // 20. The corners are then (-50, -20), (-50, 20), (50, 20) and (50, -20), clockwise from the
    // bottom left.
    const float x0 = r.get_x(), y0 = r.get_y(), x1 = r.get_x() + r.get_width(), y1 = r.get_y() + r.get_height();
    Vector3* corners = fourCornersArray->Elements<Vector3>();
    corners[0] = Vector3(x0, y0, 0);
    corners[1] = Vector3(x0, y1, 0);
    corners[2] = Vector3(x1, y1, 0);
    corners[3] = Vector3(x1, y0, 0);
}

void RectTransform::GetWorldCorners(System::Array* fourCornersArray)
{
    // GetLocalCorners makes the same test but only logs and returns, which would let the loop
    // below run on a null or short array. Testing here first stops that, logs once and names the
    // method that was really called.
    if (fourCornersArray == nullptr || fourCornersArray->get_Length() < 4)
    {
        Debug::LogError(Script::NewString("Calling GetWorldCorners with an array that is null or has less than 4 elements."));
        return;
    }
    // The caller's array doubles as the working buffer: local corners are written into it, then
    // each is replaced by its world position. No second array is allocated.
    GetLocalCorners(fourCornersArray);
    Vector3* corners = fourCornersArray->Elements<Vector3>();
    for (int i = 0; i < 4; ++i)
        corners[i] = TransformPoint(corners[i]);
}

// Pins both anchors of one axis to the chosen parent edge, then sets size and position on that
// axis. The other axis is untouched.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const int axis = edge == Top || edge == Bottom ? 1 : 0;
    // Top and Right are the far ends of their axes, where the anchor is 1 and an inset runs in the
    // negative direction. Left and Bottom anchor at 0 and inset in the positive direction.
    const bool end = edge == Top || edge == Right;
    const float anchor = end ? 1.0f : 0.0f;
    Vector2 v = get_anchorMin();
    v.set_Item(axis, anchor);
    set_anchorMin(v);
    v = get_anchorMax();
    v.set_Item(axis, anchor);
    set_anchorMax(v);
    Vector2 size2 = get_sizeDelta();
    // Both anchors now sit at the same point on this axis, so the parent contributes no stretch
    // and the size delta equals the wanted size.
    size2.set_Item(axis, size);
    set_sizeDelta(size2);
    Vector2 position = get_anchoredPosition();
    const float pivot = get_pivot().get_Item(axis);
    // The anchored position places the pivot, not the edge, so the part of the size between edge
    // and pivot is added to the inset. With inset 10, size 100 and pivot 0.25, Left gives 10 + 25
    // = 35 and Right gives -10 - 75 = -85.
    position.set_Item(axis, end ? -inset - size * (1 - pivot) : inset + size * pivot);
    set_anchoredPosition(position);
}

// Reaches the wanted size without moving the anchors, by solving for the size delta that makes up
// the difference from the stretched part.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    // Stays zero when there is no parent, when the parent is not a RectTransform, or when
    // op_Implicit turns it down. The size delta then becomes the requested size itself.
    Vector2 parentSize(0, 0);
    if (auto* parent = Script::As<RectTransform>(get_parent()); parent != nullptr && Object::op_Implicit(parent))
    {
        const Rect r = parent->get_rect();
        parentSize = Vector2(r.get_width(), r.get_height());
    }
    Vector2 delta = get_sizeDelta();
    // The anchors already span a share of the parent, and only the rest goes into the delta. With
    // a parent 800 wide, anchors at 0.25 and 0.75 and a size of 500, the delta is 500 - 800 * 0.5
    // = 100. It turns negative when the wanted size is smaller than the span.
    delta.set_Item(axis, size - parentSize.get_Item(axis) * (get_anchorMax().get_Item(axis) - get_anchorMin().get_Item(axis)));
    set_sizeDelta(delta);
}

void RectTransform::add_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    // Delegates are immutable, so Combine returns the joined delegate and the field has to be
    // assigned again. With no handler yet, the result is simply the new handler.
    reapplyDrivenProperties =
        static_cast<ReapplyDrivenProperties*>(System::Delegate::Combine(reapplyDrivenProperties, handler));
}

void RectTransform::remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    // Taking away the last handler yields null, which is the state SendReapplyDrivenProperties
    // tests for. A handler that was not added leaves the list as it is.
    reapplyDrivenProperties =
        static_cast<ReapplyDrivenProperties*>(System::Delegate::Remove(reapplyDrivenProperties, handler));
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    if (reapplyDrivenProperties == nullptr)
        return;
    // One slot for each delegate parameter; the object reference itself goes in the slot, not the
    // address of the variable.
    void* args[] = {driven};
    Script::InvokeDelegate(reapplyDrivenProperties, args);
}

// ----- RectTransformUtility --------------------------------------------------------------------------

bool RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform* rect, Vector2& screenPoint, Camera* cam)
{
    ZANTH_INTERNAL_CALL(bool (*)(RectTransform*, Vector2&, Camera*),
                        "ZanthEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(ZanthEngine."
                        "RectTransform,ZanthEngine.Vector2&,ZanthEngine.Camera)",
                        rect, screenPoint, cam);
}

void RectTransformUtility::INTERNAL_CALL_CanvasElementsContainingScreenPoint(
    System::Collections::Generic::List<System::Object*>* elements, Vector2& screenPoint, Camera* cam,
    System::Collections::Generic::List<int32_t>* hits)
{
    // Generic types in the lookup string use the managed spelling, where `1 is the number of type
    // parameters. The C++ spelling in the pointer type would not match as a name.
    ZANTH_INTERNAL_CALL(void (*)(System::Collections::Generic::List<System::Object*>*, Vector2&, Camera*,
                                 System::Collections::Generic::List<int32_t>*),
                        "ZanthEngine.RectTransformUtility::INTERNAL_CALL_CanvasElementsContainingScreenPoint("
                        "System.Collections.Generic.List`1<System.Object>,ZanthEngine.Vector2&,ZanthEngine.Camera,"
                        "System.Collections.Generic.List`1<System.Int32>)",
                        elements, screenPoint, cam, hits);
}

void RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(Vector2& point, Transform* elementTransform, Canvas* canvas,
                                                          Vector2& output)
{
    // The result comes back through output; the PixelAdjustPoint wrapper in the header supplies a
    // local for it and returns that.
    ZANTH_INTERNAL_CALL(void (*)(Vector2&, Transform*, Canvas*, Vector2&),
                        "ZanthEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(ZanthEngine.Vector2&,"
                        "ZanthEngine.Transform,ZanthEngine.Canvas,ZanthEngine.Vector2&)",
                        point, elementTransform, canvas, output);
}

Rect RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    // Here the native function returns the Rect by value, unlike INTERNAL_get_rect with its
    // reference parameter. The pointer type has to keep that form, since the two are called
    // differently.
    ZANTH_INTERNAL_CALL(Rect (*)(RectTransform*, Canvas*),
                        "ZanthEngine.RectTransformUtility::PixelAdjustRect(ZanthEngine.RectTransform,ZanthEngine.Canvas)",
                        rectTransform, canvas);
}

Ray RectTransformUtility::ScreenPointToRay(Camera* cam, Vector2 screenPos)
{
    if (Object::op_Implicit(cam))
        return cam->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0));
    // Without a usable camera, screen coordinates are taken as world coordinates. The ray starts
    // 100 units in front of z = 0 and looks along positive z, so the point (320, 240) gives an
    // origin of (320, 240, -100).
    return Ray(Vector3(screenPos.x, screenPos.y, -100), Vector3(0, 0, 1));
}

// Intersects the screen ray with the plane the rect lies in. The plane has no edges, so true means
// only that the plane was hit; the point may be outside the rectangle.
bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                              Vector3& worldPoint)
{
    // Set before anything can fail, so a false result leaves a zero point and not the caller's old
    // value.
    worldPoint = Vector3(0, 0, 0);
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    Script::ThrowIfNull(rect);
    // The plane passes through the transform's position and faces along its local negative z, so
    // it turns with the rect. For an unrotated rect at z = 0 and no camera, the ray from z = -100
    // hits at distance 100.
    const Plane plane(rect->get_rotation() * Vector3(0, 0, -1), rect->get_position());
    float distance = 0;
    if (!plane.Raycast(ray, distance))
        return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}

// Takes the world hit and expresses it in the rect's own space. A null rect has already thrown
// inside the world-point call, so rect can be used after it. The local point is zero when the
// result is false.
bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                              Vector2& localPoint)
{
    localPoint = Vector2(0, 0);
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world))
        return false;
    const Vector3 local = rect->InverseTransformPoint(world);
    // The hit lies in the rect's own plane, so local z carries no information and is dropped.
    localPoint = Vector2(local.x, local.y);
    return true;
}

// Mirrors a layout along one axis, 0 for x and 1 for y. With keepPositioning only this rect's
// pivot is mirrored, while its position and anchors stay.
void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive)
{
    if (!Object::op_Implicit(rect))
        return;
    // Children are mirrored before their parent, and always with keepPositioning false: the flag
    // protects only the rect the caller named. A child that is not a RectTransform is skipped
    // along with everything under it.
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            if (auto* child = Script::As<RectTransform>(rect->GetChild(i)); child != nullptr && Object::op_Implicit(child))
                FlipLayoutOnAxis(child, axis, false, true);
    Vector2 pivot = rect->get_pivot();
    // A pivot is a fraction of the size, so its mirror image is 1 minus the value: 0.2 becomes
    // 0.8.
    pivot.set_Item(axis, 1.0f - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    position.set_Item(axis, -position.get_Item(axis));
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin(), anchorMax = rect->get_anchorMax();
    // Both values are read before either is replaced, because each new anchor comes from the
    // opposite old one. Anchors 0.1 and 0.4 become 0.6 and 0.9; mirroring each in place would give
    // 0.9 and 0.6, with the minimum above the maximum.
    const float a = anchorMin.get_Item(axis), b = anchorMax.get_Item(axis);
    anchorMin.set_Item(axis, 1 - b);
    anchorMax.set_Item(axis, 1 - a);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

namespace
{
Vector2 Transposed(Vector2 v) { return Vector2(v.y, v.x); }
} // namespace

// Exchanges the horizontal and vertical layout by swapping x and y in each property. Children are
// handled as in FlipLayoutOnAxis, with keepPositioning false below the first level.
void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    if (!Object::op_Implicit(rect))
        return;
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            if (auto* child = Script::As<RectTransform>(rect->GetChild(i)); child != nullptr && Object::op_Implicit(child))
                FlipLayoutAxes(child, false, true);
    // Pivot and size describe the rect's own shape, so they are swapped even when keepPositioning
    // is set: a size delta of (100, 40) becomes (40, 100).
    rect->set_pivot(Transposed(rect->get_pivot()));
    rect->set_sizeDelta(Transposed(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(Transposed(rect->get_anchoredPosition()));
    rect->set_anchorMin(Transposed(rect->get_anchorMin()));
    rect->set_anchorMax(Transposed(rect->get_anchorMax()));
}

// ----- Canvas ----------------------------------------------------------------------------------------

namespace
{
// Every text of a screen listens, and lists of cells come and go by the hundred.
Script::DelegateList& WillRenderCanvasesListeners()
{
    // Lives for the process: its handles outlast the static destructors' order.
    static Script::DelegateList& listeners = *new Script::DelegateList();
    return listeners;
}
} // namespace

RenderMode Canvas::get_renderMode()
{
    ZANTH_INTERNAL_CALL(RenderMode (*)(Canvas*), "ZanthEngine.Canvas::get_renderMode()", this);
}

void Canvas::set_renderMode(RenderMode value)
{
    ZANTH_INTERNAL_CALL(void (*)(Canvas*, RenderMode), "ZanthEngine.Canvas::set_renderMode(ZanthEngine.RenderMode)",
                        this, value);
}

bool Canvas::get_isRootCanvas() { ZANTH_INTERNAL_CALL(bool (*)(Canvas*), "ZanthEngine.Canvas::get_isRootCanvas()", this); }

Camera* Canvas::get_worldCamera()
{
    ZANTH_INTERNAL_CALL(Camera* (*)(Canvas*), "ZanthEngine.Canvas::get_worldCamera()", this);
}

float Canvas::get_scaleFactor() { ZANTH_INTERNAL_CALL(float (*)(Canvas*), "ZanthEngine.Canvas::get_scaleFactor()", this); }

void Canvas::set_scaleFactor(float value)
{
    ZANTH_INTERNAL_CALL(void (*)(Canvas*, float), "ZanthEngine.Canvas::set_scaleFactor(System.Single)", this, value);
}

float Canvas::get_referencePixelsPerUnit()
{
    ZANTH_INTERNAL_CALL(float (*)(Canvas*), "ZanthEngine.Canvas::get_referencePixelsPerUnit()", this);
}

void Canvas::set_referencePixelsPerUnit(float value)
{
    ZANTH_INTERNAL_CALL(void (*)(Canvas*, float), "ZanthEngine.Canvas::set_referencePixelsPerUnit(System.Single)", this,
                        value);
}

bool Canvas::get_pixelPerfect() { ZANTH_INTERNAL_CALL(bool (*)(Canvas*), "ZanthEngine.Canvas::get_pixelPerfect()", this); }

int32_t Canvas::get_renderOrder()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Canvas*), "ZanthEngine.Canvas::get_renderOrder()", this);
}

int32_t Canvas::get_sortingOrder()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Canvas*), "ZanthEngine.Canvas::get_sortingOrder()", this);
}

int32_t Canvas::get_cachedSortingLayerValue()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Canvas*), "ZanthEngine.Canvas::get_cachedSortingLayerValue()", this);
}

Material* Canvas::GetDefaultCanvasMaterial()
{
    // A static member has no this, so the function pointer type takes no arguments.
    ZANTH_INTERNAL_CALL(Material* (*)(), "ZanthEngine.Canvas::GetDefaultCanvasMaterial()");
}

Material* Canvas::GetDefaultCanvasTextMaterial()
{
    ZANTH_INTERNAL_CALL(Material* (*)(), "ZanthEngine.Canvas::GetDefaultCanvasTextMaterial()");
}

// Handlers go into the shared listener list, not a combined delegate as for
// reapplyDrivenProperties, so adding one does not build a new delegate out of all the others.
void Canvas::add_willRenderCanvases(WillRenderCanvases* handler) { WillRenderCanvasesListeners().Add(handler); }

void Canvas::remove_willRenderCanvases(WillRenderCanvases* handler) { WillRenderCanvasesListeners().Remove(handler); }

// The event has no parameters, so there is no argument array to pass. ForceUpdateCanvases in the
// header comes through here too, and so reaches the same listeners.
void Canvas::SendWillRenderCanvases() { WillRenderCanvasesListeners().Invoke(nullptr); }

// ----- CanvasGroup -----------------------------------------------------------------------------------

float CanvasGroup::get_alpha() { ZANTH_INTERNAL_CALL(float (*)(CanvasGroup*), "ZanthEngine.CanvasGroup::get_alpha()", this); }

void CanvasGroup::set_alpha(float value)
{
    ZANTH_INTERNAL_CALL(void (*)(CanvasGroup*, float), "ZanthEngine.CanvasGroup::set_alpha(System.Single)", this, value);
}

bool CanvasGroup::get_interactable()
{
    ZANTH_INTERNAL_CALL(bool (*)(CanvasGroup*), "ZanthEngine.CanvasGroup::get_interactable()", this);
}

void CanvasGroup::set_interactable(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(CanvasGroup*, bool), "ZanthEngine.CanvasGroup::set_interactable(System.Boolean)", this,
                        value);
}

void CanvasGroup::set_ignoreParentGroups(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(CanvasGroup*, bool), "ZanthEngine.CanvasGroup::set_ignoreParentGroups(System.Boolean)",
                        this, value);
}

bool CanvasGroup::get_blocksRaycasts()
{
    ZANTH_INTERNAL_CALL(bool (*)(CanvasGroup*), "ZanthEngine.CanvasGroup::get_blocksRaycasts()", this);
}

void CanvasGroup::set_blocksRaycasts(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(CanvasGroup*, bool), "ZanthEngine.CanvasGroup::set_blocksRaycasts(System.Boolean)", this,
                        value);
}

bool CanvasGroup::get_ignoreParentGroups()
{
    ZANTH_INTERNAL_CALL(bool (*)(CanvasGroup*), "ZanthEngine.CanvasGroup::get_ignoreParentGroups()", this);
}

// ----- CanvasRenderer --------------------------------------------------------------------------------

namespace
{
// The largest count accepted; exactly 65535 vertices still pass. It is also the largest uint16_t,
// and WarnVertexLimit boxes it as that type, so a higher limit would need a wider box to print
// correctly.
constexpr int32_t kMaxElementVertices = 65535;

void WarnVertexLimit(CanvasRenderer* renderer)
{
    System::String* message =
        FormatObjects("Mesh can not have more than {0} vertices", {Script::Box(uint16_t(kMaxElementVertices))});
    // The renderer is passed as the log's context object, which ties the warning to the component
    // that caused it.
    Debug::LogWarning(message, renderer);
}
} // namespace

void CanvasRenderer::INTERNAL_CALL_SetColor(CanvasRenderer* self, Color& color)
{
    ZANTH_INTERNAL_CALL(void (*)(CanvasRenderer*, Color&),
                        "ZanthEngine.CanvasRenderer::INTERNAL_CALL_SetColor(ZanthEngine.CanvasRenderer,ZanthEngine.Color&)",
                        self, color);
}

Color CanvasRenderer::GetColor()
{
    ZANTH_INTERNAL_CALL(Color (*)(CanvasRenderer*), "ZanthEngine.CanvasRenderer::GetColor()", this);
}

void CanvasRenderer::set_isMask(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(CanvasRenderer*, bool), "ZanthEngine.CanvasRenderer::set_isMask(System.Boolean)", this,
                        value);
}

void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    ZANTH_INTERNAL_CALL(void (*)(CanvasRenderer*, Material*, Texture*),
                        "ZanthEngine.CanvasRenderer::SetMaterial(ZanthEngine.Material,ZanthEngine.Texture)", this,
                        material, texture);
}

Material* CanvasRenderer::GetMaterial()
{
    ZANTH_INTERNAL_CALL(Material* (*)(CanvasRenderer*), "ZanthEngine.CanvasRenderer::GetMaterial()", this);
}

// A null list skips the count test and goes on as null, the same value an oversized list is
// replaced with. Too many vertices are never cut down to the limit.
void CanvasRenderer::SetVertices(VertexList* vertices)
{
    if (vertices != nullptr && vertices->get_Count() > kMaxElementVertices)
    {
        // The caller's list is its own: hand over nothing and leave it.
        WarnVertexLimit(this);
        SetVerticesInternal(nullptr);
        return;
    }
    SetVerticesInternal(vertices);
}

void CanvasRenderer::SetVertices(System::Array* vertices, int32_t size)
{
    if (size > kMaxElementVertices)
    {
        WarnVertexLimit(this);
        // Only the count is reset: the array still goes along, with zero vertices to take from it.
        // The list overload passes null because it has no separate count.
        size = 0;
    }
    SetVerticesInternalArray(vertices, size);
}

void CanvasRenderer::SetVerticesInternal(System::Object* vertices)
{
    // The list travels as a plain object, so neither the pointer type nor the name says what it
    // holds. The callers' VertexList type is what keeps it a list of UIVertex.
    ZANTH_INTERNAL_CALL(void (*)(CanvasRenderer*, System::Object*),
                        "ZanthEngine.CanvasRenderer::SetVerticesInternal(System.Object)", this, vertices);
}

void CanvasRenderer::SetVerticesInternalArray(System::Array* vertices, int32_t size)
{
    ZANTH_INTERNAL_CALL(void (*)(CanvasRenderer*, System::Array*, int32_t),
                        "ZanthEngine.CanvasRenderer::SetVerticesInternalArray(ZanthEngine.UIVertex[],System.Int32)",
                        this, vertices, size);
}

void CanvasRenderer::Clear() { ZANTH_INTERNAL_CALL(void (*)(CanvasRenderer*), "ZanthEngine.CanvasRenderer::Clear()", this); }

int32_t CanvasRenderer::get_absoluteDepth()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(CanvasRenderer*), "ZanthEngine.CanvasRenderer::get_absoluteDepth()", this);
}

// ----- registration ----------------------------------------------------------------------------------

// One table: the canvas classes and their members, in registration order.
void RegisterUIApi(Script::Image* image)
{
    using Script::ClassBuilder;
    // The enumerations first: the members that take or return them resolve their types as they register.
    Script::RegisterClass<RenderMode>(image, [](ClassBuilder<RenderMode>& c) { c.Name("ZanthEngine", "RenderMode"); });
    // The slash in the name marks a type nested in RectTransform, as managed metadata writes it.
    Script::RegisterClass<RectTransform::Edge>(
        image, [](ClassBuilder<RectTransform::Edge>& c) { c.Name("ZanthEngine", "RectTransform/Edge"); });
    Script::RegisterClass<RectTransform::Axis>(
        image, [](ClassBuilder<RectTransform::Axis>& c) { c.Name("ZanthEngine", "RectTransform/Axis"); });
    // Comes ahead of RectTransform, whose add and remove members take this delegate type.
    Script::RegisterClass<RectTransform::ReapplyDrivenProperties>(
        image, [](ClassBuilder<RectTransform::ReapplyDrivenProperties>& c) {
            c.Name("ZanthEngine", "ReapplyDrivenProperties").Parent<System::MulticastDelegate>().Sealed();
        });
    // The ZANTH_METHOD lines name only a member; class and builder come from the lambda's
    // parameter, so it should keep the name c in each block.
    Script::RegisterClass<RectTransform>(image, [](ClassBuilder<RectTransform>& c) {
        c.Name("ZanthEngine", "RectTransform").Parent<Transform>().Sealed();
        // Registered by address, so scripts and the C++ code share one variable. Scripts see it as
        // private although the C++ member is public.
        c.StaticField("reapplyDrivenProperties", &RectTransform::reapplyDrivenProperties, Script::kFieldPrivate);
        ZANTH_METHOD(get_rect);
        ZANTH_METHOD(get_anchorMin);
        ZANTH_METHOD(set_anchorMin);
        ZANTH_METHOD(get_anchorMax);
        ZANTH_METHOD(set_anchorMax);
        ZANTH_METHOD(get_anchoredPosition);
        ZANTH_METHOD(set_anchoredPosition);
        ZANTH_METHOD(get_sizeDelta);
        ZANTH_METHOD(set_sizeDelta);
        ZANTH_METHOD(get_pivot);
        ZANTH_METHOD(set_pivot);
        ZANTH_METHOD(set_anchoredPosition3D);
        ZANTH_METHOD(GetLocalCorners);
        ZANTH_METHOD(GetWorldCorners);
        ZANTH_METHOD(SetInsetAndSizeFromParentEdge);
        ZANTH_METHOD(SetSizeWithCurrentAnchors);
        ZANTH_METHOD(ApplyChanges);
        ZANTH_METHOD(add_reapplyDrivenProperties);
        ZANTH_METHOD(remove_reapplyDrivenProperties);
        ZANTH_METHOD(SendReapplyDrivenProperties);
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<Canvas::WillRenderCanvases>(image, [](ClassBuilder<Canvas::WillRenderCanvases>& c) {
        c.Name("ZanthEngine", "WillRenderCanvases").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<Canvas>(image, [](ClassBuilder<Canvas>& c) {
        c.Name("ZanthEngine", "Canvas").Parent<Behaviour>().Sealed();
        ZANTH_METHOD(get_renderMode);
        ZANTH_METHOD(get_isRootCanvas);
        ZANTH_METHOD(get_worldCamera);
        ZANTH_METHOD(get_scaleFactor);
        ZANTH_METHOD(set_scaleFactor);
        ZANTH_METHOD(get_referencePixelsPerUnit);
        ZANTH_METHOD(set_referencePixelsPerUnit);
        ZANTH_METHOD(get_pixelPerfect);
        ZANTH_METHOD(get_renderOrder);
        ZANTH_METHOD(get_sortingOrder);
        ZANTH_METHOD(get_cachedSortingLayerValue);
        ZANTH_METHOD(GetDefaultCanvasMaterial);
        ZANTH_METHOD(GetDefaultCanvasTextMaterial);
        ZANTH_METHOD(add_willRenderCanvases);
        ZANTH_METHOD(remove_willRenderCanvases);
        ZANTH_METHOD(SendWillRenderCanvases);
        ZANTH_METHOD(ForceUpdateCanvases);
    });
    // Follows RectTransform and Canvas, which its members take as parameters.
    Script::RegisterClass<RectTransformUtility>(image, [](ClassBuilder<RectTransformUtility>& c) {
        c.Name("ZanthEngine", "RectTransformUtility").Sealed();
        ZANTH_METHOD(RectangleContainsScreenPoint);
        ZANTH_METHOD(PixelAdjustPoint);
        ZANTH_METHOD(PixelAdjustRect);
        ZANTH_METHOD(ScreenPointToRay);
        ZANTH_METHOD(ScreenPointToWorldPointInRectangle);
        ZANTH_METHOD(ScreenPointToLocalPointInRectangle);
        ZANTH_METHOD(FlipLayoutOnAxis);
        ZANTH_METHOD(FlipLayoutAxes);
    });
    // An interface with no members registered; it stands before CanvasGroup, which implements it.
    Script::RegisterClass<ICanvasRaycastFilter>(image, [](ClassBuilder<ICanvasRaycastFilter>& c) {
        c.Name("ZanthEngine", "ICanvasRaycastFilter").Interface();
    });
    Script::RegisterClass<CanvasGroup>(image, [](ClassBuilder<CanvasGroup>& c) {
        c.Name("ZanthEngine", "CanvasGroup").Parent<Behaviour>().Sealed().Implements<ICanvasRaycastFilter>();
        ZANTH_METHOD(get_alpha);
        ZANTH_METHOD(set_alpha);
        ZANTH_METHOD(get_interactable);
        ZANTH_METHOD(set_interactable);
        ZANTH_METHOD(get_blocksRaycasts);
        ZANTH_METHOD(set_blocksRaycasts);
        ZANTH_METHOD(get_ignoreParentGroups);
        ZANTH_METHOD(set_ignoreParentGroups);
        // The header's version ignores the point and the camera and answers with
        // get_blocksRaycasts.
        ZANTH_METHOD(IsRaycastLocationValid);
    });
    Script::RegisterClass<CanvasRenderer>(image, [](ClassBuilder<CanvasRenderer>& c) {
        c.Name("ZanthEngine", "CanvasRenderer").Parent<Component>().Sealed();
        ZANTH_METHOD(SetColor);
        ZANTH_METHOD(GetColor);
        ZANTH_METHOD(set_isMask);
        ZANTH_METHOD(SetMaterial);
        ZANTH_METHOD(GetMaterial);
        // SetVertices has two overloads, so its address alone is ambiguous and the cast picks one.
        // Both are registered under the same name and differ only in their parameters.
        ZANTH_METHOD_AS("SetVertices", static_cast<void (CanvasRenderer::*)(CanvasRenderer::VertexList*)>(
                                           &CanvasRenderer::SetVertices));
        ZANTH_METHOD_AS("SetVertices", static_cast<void (CanvasRenderer::*)(System::Array*, int32_t)>(
                                           &CanvasRenderer::SetVertices));
        ZANTH_METHOD(Clear);
        ZANTH_METHOD(get_absoluteDepth);
    });
    // Both members have empty bodies in the header. Registering them still gives scripts that call
    // them something to bind to.
    Script::RegisterClass<DrivenRectTransformTracker>(image, [](ClassBuilder<DrivenRectTransformTracker>& c) {
        c.Name("ZanthEngine", "DrivenRectTransformTracker");
        ZANTH_METHOD(Add);
        ZANTH_METHOD(Clear);
    });
}
} // namespace ZanthEngine
