/*
 * Moves a content rect inside a view rect in response to wheel, drag, scroll bars and script
 * calls. UpdateBounds measures both rects in the view's local space, CalculateOffset turns those
 * bounds into the shift that brings the content back to the view's edges, and the input handlers
 * and LateUpdate apply it according to the movement type. LateUpdate also runs the inertia and the
 * spring, then compares the result with the state recorded by UpdatePrevData to decide whether to
 * update the bars and raise the change event. Bounds are cached in members, so they must be
 * refreshed before an offset or a normalized position is worked out from them.
 */
#include "ScriptApi/UI/ScrollRect.h"

#include <cmath>
#include <limits>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/UI/Slider.h"

namespace ZanthEngine::UI
{
namespace
{
// Returns a reference so that the per-axis code can write a component by index; 0 is x and 1 is y.
float& Axis(Vector3& v, int32_t axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
float& Axis(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
float AxisOf(Vector3 v, int32_t axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
bool SameBounds(const Bounds& a, const Bounds& b)
{
    // The comparison is exact, so even a tiny change of either rect counts as a change in
    // LateUpdate.
    return a.get_center() == b.get_center() && a.get_extents() == b.get_extents();
}
// Adding and removing each ask for their own action, so removal relies on two actions with the
// same view and method name counting as equal. The name must be one registered at the end of this
// file.
Events::ZanthActionFloat* BarListener(ScrollRect* view, const char* method)
{
    return Events::MakeAction<Events::ZanthActionFloat>(view, method);
}
} // namespace

void ScrollRect::Ctor()
{
    ScriptBehaviour::Ctor();
    m_Horizontal = m_Vertical = true;
    m_MovementType = Elastic;
    m_Elasticity = 0.1f;
    m_Inertia = true;
    // This is the share of the velocity left after one second: 1000 units per second falls to 135.
    m_DecelerationRate = 0.135f;
    m_ScrollSensitivity = 1.0f;
    m_OnValueChanged = Events::NewEvent<ScrollRectEvent>();
    // GetBounds has the content's four corners written here and reuses the array on each call.
    m_Corners = Script::NewArray<Vector3>(4);
}

void ScrollRect::set_horizontalScrollbar(Scrollbar* value)
{
    // The old bar is detached before the field changes, otherwise it would go on moving this view.
    if (m_HorizontalScrollbar != nullptr)
        m_HorizontalScrollbar->get_onValueChanged()->RemoveListener(BarListener(this, "SetHorizontalNormalizedPosition"));
    m_HorizontalScrollbar = value;
    if (m_HorizontalScrollbar != nullptr)
        m_HorizontalScrollbar->get_onValueChanged()->AddListener(BarListener(this, "SetHorizontalNormalizedPosition"));
}

void ScrollRect::set_verticalScrollbar(Scrollbar* value)
{
    if (m_VerticalScrollbar != nullptr)
        m_VerticalScrollbar->get_onValueChanged()->RemoveListener(BarListener(this, "SetVerticalNormalizedPosition"));
    m_VerticalScrollbar = value;
    if (m_VerticalScrollbar != nullptr)
        m_VerticalScrollbar->get_onValueChanged()->AddListener(BarListener(this, "SetVerticalNormalizedPosition"));
}

RectTransform* ScrollRect::get_viewRect()
{
    // The rect is looked up on first use and kept from then on.
    if (m_ViewRect == nullptr)
        m_ViewRect = Script::As<RectTransform>(get_transform());
    return m_ViewRect;
}

void ScrollRect::OnEnable()
{
    UIBehaviour::OnEnable();
    if (m_HorizontalScrollbar != nullptr)
        m_HorizontalScrollbar->get_onValueChanged()->AddListener(BarListener(this, "SetHorizontalNormalizedPosition"));
    if (m_VerticalScrollbar != nullptr)
        m_VerticalScrollbar->get_onValueChanged()->AddListener(BarListener(this, "SetVerticalNormalizedPosition"));
    // Queues this view for the layout pass, whose PostLayout step reaches Rebuild.
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
}

void ScrollRect::OnDisable()
{
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (m_HorizontalScrollbar != nullptr)
        m_HorizontalScrollbar->get_onValueChanged()->RemoveListener(BarListener(this, "SetHorizontalNormalizedPosition"));
    if (m_VerticalScrollbar != nullptr)
        m_VerticalScrollbar->get_onValueChanged()->RemoveListener(BarListener(this, "SetVerticalNormalizedPosition"));
    // Clearing the flag makes the next use after enabling wait for a fresh layout instead of
    // relying on old sizes.
    m_HasRebuiltLayout = false;
    UIBehaviour::OnDisable();
}

void ScrollRect::Rebuild(CanvasUpdate executing)
{
    // The other steps are ignored because the rects may still change size until the layout is
    // done.
    if (executing != PostLayout)
        return;
    UpdateBounds();
    UpdateScrollbars(Vector2::get_zero());
    // Recording the state here makes the layout's own changes the new baseline, so LateUpdate does
    // not report them as scrolling.
    UpdatePrevData();
    m_HasRebuiltLayout = true;
}

void ScrollRect::EnsureLayoutHasRebuilt()
{
    // A position worked out before the first layout would use unfinished sizes, so the canvases
    // are updated at once. During a running layout rebuild this is skipped, as it would start an
    // update from inside the rebuild.
    if (!m_HasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout())
        Canvas::ForceUpdateCanvases();
}

void ScrollRect::OnScroll(EventSystems::PointerEventData* data)
{
    // IsActive also requires a content, which is why the code below uses m_Content without a null
    // check.
    if (!IsActive())
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = data->scrollDelta;
    delta.y = -delta.y; // the wheel's down is positive, the view's y goes up
    if (m_Vertical && !m_Horizontal)
    {
        // A view that scrolls on one axis takes whichever wheel component is larger. For a
        // vertical view a delta of (3, -1) becomes (0, 3).
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0;
    }
    if (m_Horizontal && !m_Vertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = m_Content->get_anchoredPosition() + delta * m_ScrollSensitivity;
    // Only Clamped stops at the edge here. An Elastic view may pass it, and LateUpdate then
    // springs it back.
    if (m_MovementType == Clamped)
        position = position + CalculateOffset(position - m_Content->get_anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::OnBeginDrag(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::kButtonLeft || !IsActive())
        return;
    // The cursor and content positions are both recorded at the start, and OnDrag works from this
    // pair rather than adding up per-event steps, so rounding errors do not build up during a long
    // drag.
    UpdateBounds();
    m_PointerStartLocalCursor = Vector2::get_zero();
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->position,
                                                             eventData->get_pressEventCamera(),
                                                             m_PointerStartLocalCursor);
    m_ContentStartPosition = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::OnEndDrag(EventSystems::PointerEventData* eventData)
{
    // There is no IsActive check here, so a drag still ends if the view became inactive or lost
    // its content meanwhile.
    if (eventData->button != EventSystems::kButtonLeft)
        return;
    m_Dragging = false;
}

void ScrollRect::OnDrag(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::kButtonLeft || !IsActive())
        return;
    Vector2 localCursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->position,
                                                                  eventData->get_pressEventCamera(), localCursor))
        return;
    UpdateBounds();
    Vector2 position = m_ContentStartPosition + (localCursor - m_PointerStartLocalCursor);
    // The bounds describe the content where it is now, so the offset is asked for with the move
    // from the current position, not from the drag's start.
    const Vector2 offset = CalculateOffset(position - m_Content->get_anchoredPosition());
    // Adding the offset puts the content exactly at the edge, which is the final result for
    // Clamped. Unrestricted gets a zero offset and follows the cursor freely.
    position = position + offset;
    if (m_MovementType == Elastic)
    {
        // Part of the overshoot is given back. With a view 100 wide and the content dragged 50 too
        // far right, the offset is -50, RubberDelta returns about -21.6, and the content rests
        // about 21.6 past the edge.
        if (offset.x != 0)
            position.x -= RubberDelta(offset.x, m_ViewBounds.get_size().x);
        if (offset.y != 0)
            position.y -= RubberDelta(offset.y, m_ViewBounds.get_size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position)
{
    const Vector2 current = m_Content->get_anchoredPosition();
    // A locked axis keeps its current value whatever the caller asked for, so callers need not
    // check the axis flags themselves.
    if (!m_Horizontal)
        position.x = current.x;
    if (!m_Vertical)
        position.y = current.y;
    if (position != current)
    {
        m_Content->set_anchoredPosition(position);
        // The cached bounds moved with the content and would be stale for the next reader.
        UpdateBounds();
    }
}

void ScrollRect::LateUpdate()
{
    if (m_Content == nullptr)
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    // Unscaled time keeps the spring and the inertia running when the game's time scale is zero.
    const float dt = Time::get_unscaledDeltaTime();
    // With no extra movement the offset tells how far the content is past an edge right now.
    Vector2 offset = CalculateOffset(Vector2::get_zero());
    if (!m_Dragging && (offset != Vector2::get_zero() || m_Velocity != Vector2::get_zero()))
    {
        const Vector2 anchored = m_Content->get_anchoredPosition();
        Vector2 position = anchored;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            // Each axis is handled alone, so one can spring back from an edge while the other
            // still glides.
            if (m_MovementType == Elastic && Axis(offset, axis) != 0)
            {
                float speed = Axis(m_Velocity, axis);
                // The target is the edge itself. The axis velocity goes in and comes back changed,
                // so a fling that crosses the edge passes smoothly into the spring.
                Axis(position, axis) = Mathf::SmoothDamp(Axis(position, axis), Axis(position, axis) + Axis(offset, axis),
                                                         speed, m_Elasticity, std::numeric_limits<float>::infinity(), dt);
                Axis(m_Velocity, axis) = speed;
            }
            else if (m_Inertia)
            {
                // Raising the rate to the power of the elapsed time makes the slowdown independent
                // of the frame rate: two frames of 0.01 s brake as much as one of 0.02 s.
                Axis(m_Velocity, axis) *= std::pow(m_DecelerationRate, dt);
                // Exponential decay never reaches zero by itself, so speeds below one unit per
                // second are cut off to let the view come to rest.
                if (std::fabs(Axis(m_Velocity, axis)) < 1)
                    Axis(m_Velocity, axis) = 0;
                Axis(position, axis) += Axis(m_Velocity, axis) * dt;
            }
            else
                Axis(m_Velocity, axis) = 0;
        }
        if (m_Velocity != Vector2::get_zero())
        {
            if (m_MovementType == Clamped)
            {
                // The glide may have carried the content past an edge in this step, so the offset
                // is taken again for the new position.
                offset = CalculateOffset(position - anchored);
                position = position + offset;
            }
            SetContentAnchoredPosition(position);
        }
    }
    // A frame without time passing has no drag speed: dividing by it would make the velocity NaN.
    if (m_Dragging && m_Inertia && dt > 0)
    {
        // The content's movement since the recorded position gives the drag speed that inertia
        // continues after release.
        const Vector2 speed = (m_Content->get_anchoredPosition() - m_PrevPosition) / dt;
        // The blend evens out jerky pointer input. At 0.02 s per frame the velocity moves a fifth
        // of the way to the new speed, and from 0.1 s upward it takes the new speed whole.
        const float t = Mathf::Clamp01(dt * 10);
        m_Velocity = m_Velocity + (speed - m_Velocity) * t;
    }
    if (!SameBounds(m_ViewBounds, m_PrevViewBounds) || !SameBounds(m_ContentBounds, m_PrevContentBounds) ||
        m_Content->get_anchoredPosition() != m_PrevPosition)
    {
        UpdateScrollbars(offset);
        m_OnValueChanged->Invoke(get_normalizedPosition());
        // This comes after the event so that a move made by a listener becomes part of the
        // baseline and is not reported again in the next frame.
        UpdatePrevData();
    }
}

void ScrollRect::UpdatePrevData()
{
    // Without a content the position is recorded as zero, because Rebuild can get here with none
    // set.
    m_PrevPosition = m_Content != nullptr ? m_Content->get_anchoredPosition() : Vector2::get_zero();
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

void ScrollRect::UpdateScrollbars(Vector2 offset)
{
    const Vector3 content = m_ContentBounds.get_size();
    const Vector3 view = m_ViewBounds.get_size();
    if (m_HorizontalScrollbar != nullptr)
    {
        // The handle shows the visible share of the content and shrinks while the content is past
        // an edge. A view of 100 over a content of 400 gives 0.25, and an offset of 20 lowers it
        // to 0.2. An empty content gives a full handle.
        m_HorizontalScrollbar->set_size(content.x > 0 ? Mathf::Clamp01((view.x - std::fabs(offset.x)) / content.x) : 1);
        m_HorizontalScrollbar->set_value(get_horizontalNormalizedPosition());
    }
    if (m_VerticalScrollbar != nullptr)
    {
        m_VerticalScrollbar->set_size(content.y > 0 ? Mathf::Clamp01((view.y - std::fabs(offset.y)) / content.y) : 1);
        m_VerticalScrollbar->set_value(get_verticalNormalizedPosition());
    }
}

Vector2 ScrollRect::get_normalizedPosition()
{
    return Vector2(get_horizontalNormalizedPosition(), get_verticalNormalizedPosition());
}

void ScrollRect::set_normalizedPosition(Vector2 value)
{
    // The axes are set one after the other, and the second call measures the bounds again after
    // the first has moved the content.
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

namespace
{
// The result is 0 when the lower edges of content and view meet and 1 when the upper edges meet. A
// view from -50 to 50 over a content from -150 to 250 gives 100 / 300, about 0.33. Values outside
// 0 to 1 occur while the content is past an edge.
float NormalizedOnAxis(const Bounds& content, const Bounds& view, int32_t axis)
{
    const float contentSize = AxisOf(content.get_size(), axis);
    const float viewSize = AxisOf(view.get_size(), axis);
    const float viewMin = AxisOf(view.get_min(), axis);
    const float contentMin = AxisOf(content.get_min(), axis);
    // With nothing hidden there is no range to divide by, so the answer is one end or the other.
    if (contentSize <= viewSize)
        return viewMin > contentMin ? 1.0f : 0.0f;
    return (viewMin - contentMin) / (contentSize - viewSize);
}
} // namespace

float ScrollRect::get_horizontalNormalizedPosition()
{
    UpdateBounds();
    return NormalizedOnAxis(m_ContentBounds, m_ViewBounds, 0);
}

float ScrollRect::get_verticalNormalizedPosition()
{
    UpdateBounds();
    return NormalizedOnAxis(m_ContentBounds, m_ViewBounds, 1);
}

// Inverts NormalizedOnAxis: it finds where the content's lower edge must lie for the wanted value
// and shifts the content by the difference. With the view from -50 to 50 and the content from -150
// to 250, a value of 0.5 wants the edge at -200, so the content moves by -50.
void ScrollRect::SetNormalizedPosition(float value, int32_t axis)
{
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    if (m_Content == nullptr)
        return;
    const float hidden = AxisOf(m_ContentBounds.get_size(), axis) - AxisOf(m_ViewBounds.get_size(), axis);
    const float wantedMin = AxisOf(m_ViewBounds.get_min(), axis) - value * hidden;
    Vector3 local = m_Content->get_localPosition();
    const float newLocal = AxisOf(local, axis) + wantedMin - AxisOf(m_ContentBounds.get_min(), axis);
    // Tiny differences are ignored, so a scroll bar that hands back the value it was just given
    // neither moves the content nor stops its inertia.
    if (std::fabs(AxisOf(local, axis) - newLocal) > 0.01f)
    {
        Axis(local, axis) = newLocal;
        m_Content->set_localPosition(local);
        // A real jump ends the glide on this axis, otherwise the old velocity would carry the
        // content away from the requested position.
        Axis(m_Velocity, axis) = 0;
        UpdateBounds();
    }
}

void ScrollRect::UpdateBounds()
{
    const Rect view = get_viewRect()->get_rect();
    // The view rect is already in its own local space, the same space into which GetBounds
    // converts the content.
    m_ViewBounds = Bounds(Vector3(view.get_center()), Vector3(view.get_size()));
    m_ContentBounds = GetBounds();
    if (m_Content == nullptr)
        return;
    // A content smaller than the view behaves as if it filled it, growing away from its pivot.
    Vector3 size = m_ContentBounds.get_size();
    Vector3 centre = m_ContentBounds.get_center();
    const Vector3 excess = m_ViewBounds.get_size() - size;
    const Vector2 pivot = m_Content->get_pivot();
    if (excess.x > 0)
    {
        // The padding is shared out by the pivot. With a view 100 wide, a content 60 wide and a
        // pivot of 0, the centre moves by +20 and the left edge stays put; a pivot of 0.5 grows
        // both sides equally.
        centre.x -= excess.x * (pivot.x - 0.5f);
        size.x = m_ViewBounds.get_size().x;
    }
    if (excess.y > 0)
    {
        centre.y -= excess.y * (pivot.y - 0.5f);
        size.y = m_ViewBounds.get_size().y;
    }
    m_ContentBounds = Bounds(centre, size);
}

Bounds ScrollRect::GetBounds()
{
    if (m_Content == nullptr)
        return Bounds(Vector3::get_zero(), Vector3::get_zero());
    // The corners go through world space, so scale, rotation and any parents between the view and
    // the content are accounted for. A rotated content gets its enclosing upright box.
    m_Content->GetWorldCorners(m_Corners);
    const Matrix4x4 toLocal = get_viewRect()->get_worldToLocalMatrix();
    const float big = std::numeric_limits<float>::max();
    // Starting from the opposite extremes lets the first corner replace both values.
    Vector3 min(big, big, big), max(-big, -big, -big);
    Vector3* corners = m_Corners->Elements<Vector3>();
    for (int i = 0; i < 4; ++i)
    {
        const Vector3 v = toLocal.MultiplyPoint3x4(corners[i]);
        min = Vector3::Min(v, min);
        max = Vector3::Max(v, max);
    }
    Bounds bounds(min, Vector3::get_zero());
    bounds.Encapsulate(max);
    return bounds;
}

// Returns the shift that would bring the content's edges back to the view's after a further move
// by delta, or zero if no gap opens. With the view from -50 to 50, the content from -150 to 250
// and a delta of 120, the left edge lands at -30 and the offset is -20. A locked axis stays at
// zero.
Vector2 ScrollRect::CalculateOffset(Vector2 delta)
{
    Vector2 offset = Vector2::get_zero();
    if (m_MovementType == Unrestricted)
        return offset;
    Vector2 min(m_ContentBounds.get_min().x, m_ContentBounds.get_min().y);
    Vector2 max(m_ContentBounds.get_max().x, m_ContentBounds.get_max().y);
    const Vector3 viewMin = m_ViewBounds.get_min();
    const Vector3 viewMax = m_ViewBounds.get_max();
    if (m_Horizontal)
    {
        min.x += delta.x;
        max.x += delta.x;
        // UpdateBounds makes the content at least as large as the view, so gaps do not open on
        // both sides at once and one branch is enough.
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (m_Vertical)
    {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// Resistance grows with the distance and the result stays below one view size. For a view of 100,
// pulling 50 too far yields about 21.6 and pulling 500 too far about 73.3. The sign follows the
// input.
float ScrollRect::RubberDelta(float overStretching, float viewSize)
{
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * Mathf::Sign(overStretching);
}

void RegisterScrollRectClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    using namespace EventSystems;
    // The event class goes first because ScrollRect has a field of that type.
    Script::RegisterClass<ScrollRect::ScrollRectEvent>(image, [](ClassBuilder<ScrollRect::ScrollRectEvent>& c) {
        c.Name("ZanthEngine.UI", "ScrollRect/ScrollRectEvent").Parent<Events::ZanthEventVector2>().Serializable();
        ZANTH_METHOD_AS(".ctor", &ScrollRect::ScrollRectEvent::Ctor);
    });
    Script::RegisterClass<ScrollRect>(image, [](ClassBuilder<ScrollRect>& c) {
        c.Name("ZanthEngine.UI", "ScrollRect").Parent<UIBehaviour>();
        c.Implements<IInitializePotentialDragHandler>().Implements<IBeginDragHandler>().Implements<IEndDragHandler>();
        c.Implements<IDragHandler>().Implements<IScrollHandler>().Implements<ICanvasElement>();
        ZANTH_PRIVATE_FIELD(m_Content).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Horizontal).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Vertical).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_MovementType).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Elasticity).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Inertia).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_DecelerationRate).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ScrollSensitivity).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_HorizontalScrollbar).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_VerticalScrollbar).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_OnValueChanged).Attribute(Script::New<SerializeField>());
        // From here on the fields hold running state and carry no SerializeField attribute, unlike
        // the settings above.
        ZANTH_PRIVATE_FIELD(m_PointerStartLocalCursor);
        ZANTH_PRIVATE_FIELD(m_ContentStartPosition);
        ZANTH_PRIVATE_FIELD(m_ViewRect);
        ZANTH_PRIVATE_FIELD(m_ContentBounds);
        ZANTH_PRIVATE_FIELD(m_ViewBounds);
        ZANTH_PRIVATE_FIELD(m_Velocity);
        ZANTH_PRIVATE_FIELD(m_Dragging);
        ZANTH_PRIVATE_FIELD(m_PrevPosition);
        ZANTH_PRIVATE_FIELD(m_PrevContentBounds);
        ZANTH_PRIVATE_FIELD(m_PrevViewBounds);
        ZANTH_PRIVATE_FIELD(m_HasRebuiltLayout);
        // The C++ field is an untyped array, so the element type has to be given here.
        c.ArrayField<Vector3>("m_Corners", &ScrollRect::m_Corners, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &ScrollRect::Ctor);
        ZANTH_METHOD(get_content);
        ZANTH_METHOD(set_content);
        ZANTH_METHOD(get_horizontal);
        ZANTH_METHOD(set_horizontal);
        ZANTH_METHOD(get_vertical);
        ZANTH_METHOD(set_vertical);
        ZANTH_METHOD(get_movementType);
        ZANTH_METHOD(set_movementType);
        ZANTH_METHOD(get_elasticity);
        ZANTH_METHOD(set_elasticity);
        ZANTH_METHOD(get_inertia);
        ZANTH_METHOD(set_inertia);
        ZANTH_METHOD(get_decelerationRate);
        ZANTH_METHOD(set_decelerationRate);
        ZANTH_METHOD(get_scrollSensitivity);
        ZANTH_METHOD(set_scrollSensitivity);
        ZANTH_METHOD(get_horizontalScrollbar);
        ZANTH_METHOD(set_horizontalScrollbar);
        ZANTH_METHOD(get_verticalScrollbar);
        ZANTH_METHOD(set_verticalScrollbar);
        ZANTH_METHOD(get_onValueChanged);
        ZANTH_METHOD(set_onValueChanged);
        ZANTH_METHOD(get_velocity);
        ZANTH_METHOD(set_velocity);
        ZANTH_METHOD(get_viewRect);
        ZANTH_METHOD(get_normalizedPosition);
        ZANTH_METHOD(set_normalizedPosition);
        ZANTH_METHOD(get_horizontalNormalizedPosition);
        ZANTH_METHOD(set_horizontalNormalizedPosition);
        ZANTH_METHOD(get_verticalNormalizedPosition);
        ZANTH_METHOD(set_verticalNormalizedPosition);
        // The virtuals are listed in the slot order the header declares; keep both lists in step
        // when adding one.
        ZANTH_VIRTUAL(Rebuild);
        ZANTH_VIRTUAL(StopMovement);
        ZANTH_VIRTUAL(OnScroll);
        ZANTH_VIRTUAL(OnInitializePotentialDrag);
        ZANTH_VIRTUAL(OnBeginDrag);
        ZANTH_VIRTUAL(OnEndDrag);
        ZANTH_VIRTUAL(OnDrag);
        ZANTH_VIRTUAL(SetContentAnchoredPosition);
        ZANTH_VIRTUAL(LateUpdate);
        ZANTH_VIRTUAL(IsDestroyed);
        ZANTH_VIRTUAL(get_transform);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(IsActive);
        // BarListener names these two methods by string, so renaming one means changing those
        // strings as well.
        ZANTH_METHOD(SetHorizontalNormalizedPosition);
        ZANTH_METHOD(SetVerticalNormalizedPosition);
        ZANTH_METHOD(SetNormalizedPosition);
        ZANTH_METHOD(RubberDelta);
    });
}
} // namespace ZanthEngine::UI
