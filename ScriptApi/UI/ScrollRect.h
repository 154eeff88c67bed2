/*
 * Holds a scroll view's settings together with its running state: the drag's starting point, the
 * velocity, the measured bounds and the values last reported. The simple setters only store, and
 * their effect shows the next time an input handler or LateUpdate reads the field. Setting a
 * scroll bar also moves the listener, and setting a normalized position moves the content at once.
 */
#pragma once

// The scroll view: drags and wheels move a content rect inside the view's own rect, with inertia after a
// drag, a spring back from beyond the edges (or a hard stop at them), scroll bars kept in step, and every
// change of position reported as a normalized position.

#include <cstdint>

#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/UI/CanvasUpdateRegistry.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/ZanthEvents.h"

namespace ZanthEngine::UI
{
// Only pointers to it are needed here, so the full definition is left to the source file.
struct Scrollbar;

struct ScrollRect : EventSystems::UIBehaviour
{
    enum MovementType : int32_t
    {
        Unrestricted = 0,
        Elastic = 1,
        Clamped = 2,
    };
    struct ScrollRectEvent : Events::ZanthEventVector2
    {
        void Ctor() { Events::ZanthEventVector2::Ctor(); }
    };

    RectTransform* m_Content;
    bool m_Horizontal;
    bool m_Vertical;
    // Holds a MovementType value, stored as a plain integer.
    int32_t m_MovementType;
    // Smoothing time in seconds of the spring back to an edge; smaller values return faster.
    float m_Elasticity;
    bool m_Inertia;
    float m_DecelerationRate;
    float m_ScrollSensitivity;
    Scrollbar* m_HorizontalScrollbar;
    Scrollbar* m_VerticalScrollbar;
    ScrollRectEvent* m_OnValueChanged;
    // Cursor position in the view rect's local space when the drag began.
    Vector2 m_PointerStartLocalCursor;
    Vector2 m_ContentStartPosition;
    RectTransform* m_ViewRect;
    // In the view's local space, and padded by UpdateBounds to at least the view's size, so it can
    // be larger than the real content.
    Bounds m_ContentBounds;
    Bounds m_ViewBounds;
    // Units per second; measured while dragging, then used up by inertia or the spring.
    Vector2 m_Velocity;
    bool m_Dragging;
    // This and the two bounds below are the baseline against which LateUpdate detects a change.
    Vector2 m_PrevPosition;
    Bounds m_PrevContentBounds;
    Bounds m_PrevViewBounds;
    // Set by Rebuild after a layout and cleared when the view is disabled.
    bool m_HasRebuiltLayout;
    System::Array* m_Corners;

    void Ctor();
    RectTransform* get_content() { return m_Content; }
    void set_content(RectTransform* value) { m_Content = value; }
    bool get_horizontal() { return m_Horizontal; }
    void set_horizontal(bool value) { m_Horizontal = value; }
    bool get_vertical() { return m_Vertical; }
    void set_vertical(bool value) { m_Vertical = value; }
    int32_t get_movementType() { return m_MovementType; }
    void set_movementType(int32_t value) { m_MovementType = value; }
    float get_elasticity() { return m_Elasticity; }
    void set_elasticity(float value) { m_Elasticity = value; }
    bool get_inertia() { return m_Inertia; }
    void set_inertia(bool value) { m_Inertia = value; }
    float get_decelerationRate() { return m_DecelerationRate; }
    void set_decelerationRate(float value) { m_DecelerationRate = value; }
    float get_scrollSensitivity() { return m_ScrollSensitivity; }
    void set_scrollSensitivity(float value) { m_ScrollSensitivity = value; }
    Scrollbar* get_horizontalScrollbar() { return m_HorizontalScrollbar; }
    void set_horizontalScrollbar(Scrollbar* value);
    Scrollbar* get_verticalScrollbar() { return m_VerticalScrollbar; }
    void set_verticalScrollbar(Scrollbar* value);
    ScrollRectEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(ScrollRectEvent* value) { m_OnValueChanged = value; }
    Vector2 get_velocity() { return m_Velocity; }
    void set_velocity(Vector2 value) { m_Velocity = value; }
    RectTransform* get_viewRect();
    Vector2 get_normalizedPosition();
    void set_normalizedPosition(Vector2 value);
    float get_horizontalNormalizedPosition();
    void set_horizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float get_verticalNormalizedPosition();
    void set_verticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

    // Virtuals, in slot order.
    void Rebuild(CanvasUpdate executing);
    // Clears the speed only. An Elastic view that is past an edge is still pulled back by
    // LateUpdate.
    void StopMovement() { m_Velocity = Vector2::get_zero(); }
    void OnScroll(EventSystems::PointerEventData* data);
    // Stops a running glide before a drag begins, so the content does not slide away under the
    // pointer.
    void OnInitializePotentialDrag(EventSystems::PointerEventData*) { m_Velocity = Vector2::get_zero(); }
    void OnBeginDrag(EventSystems::PointerEventData* eventData);
    void OnEndDrag(EventSystems::PointerEventData* eventData);
    void OnDrag(EventSystems::PointerEventData* eventData);
    void SetContentAnchoredPosition(Vector2 position);
    void LateUpdate();
    bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }
    Transform* get_transform() { return Component::get_transform(); }
    void OnEnable();
    void OnDisable();
    // A view without a content counts as inactive, which keeps the wheel and drag handlers from
    // using a null content.
    bool IsActive() { return UIBehaviour::IsActive() && m_Content != nullptr; }

    // The listeners the scroll bars call.
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    // The axis is 0 for horizontal and 1 for vertical. The value is not clamped, so one outside 0
    // to 1 places the content past an edge.
    void SetNormalizedPosition(float value, int32_t axis);
    void EnsureLayoutHasRebuilt();
    void UpdateBounds();
    Bounds GetBounds();
    Vector2 CalculateOffset(Vector2 delta);
    static float RubberDelta(float overStretching, float viewSize);
    void UpdateScrollbars(Vector2 offset);
    void UpdatePrevData();
};

void RegisterScrollRectClasses(Script::Image* image);
} // namespace ZanthEngine::UI
