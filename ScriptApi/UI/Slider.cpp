#include "ScriptApi/UI/Slider.h"

#include <cmath>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/UI/Graphic.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/YieldInstructions.h"

namespace ZanthEngine::UI
{
namespace
{
constexpr int32_t kDrivenAnchors = 0xF00;

// Whole numbers round halves away from zero (2.5 -> 3, -2.5 -> -3).
float RoundAway(float value)
{
    return std::round(value);
}

RectTransform* ParentRect(Transform* transform)
{
    Transform* parent = transform != nullptr ? transform->get_parent() : nullptr;
    return parent != nullptr ? Script::As<RectTransform>(parent) : nullptr;
}

float Component2(Vector2 v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

void SetComponent2(Vector2& v, int32_t axis, float value)
{
    (axis == 0 ? v.x : v.y) = value;
}

// Under automatic navigation a widget keeps the moves along its own axis (they change its value).
template<class W>
bool KeepsMovesAlong(W& widget, int32_t axis)
{
    return widget.m_Navigation.m_Mode == Navigation::Automatic && widget.get_axis() == axis;
}

// Arrow keys change the value along the widget's axis unless a neighbour takes them.
template<class W>
void MoveValue(W* widget, EventSystems::AxisEventData* eventData)
{
    if (!widget->IsActive() || !widget->VIsInteractable())
    {
        widget->Selectable::OnMove(eventData);
        return;
    }
    const bool reverse = widget->get_reverseValue();
    const float value = widget->get_value();
    const float step = widget->get_stepSize();
    switch (eventData->moveDir)
    {
    case EventSystems::kMoveLeft:
        if (widget->get_axis() == 0 && widget->VFindSelectableOnLeft() == nullptr)
            widget->Set(reverse ? value + step : value - step);
        else
            widget->Selectable::OnMove(eventData);
        break;
    case EventSystems::kMoveRight:
        if (widget->get_axis() == 0 && widget->VFindSelectableOnRight() == nullptr)
            widget->Set(reverse ? value - step : value + step);
        else
            widget->Selectable::OnMove(eventData);
        break;
    case EventSystems::kMoveUp:
        if (widget->get_axis() == 1 && widget->VFindSelectableOnUp() == nullptr)
            widget->Set(reverse ? value - step : value + step);
        else
            widget->Selectable::OnMove(eventData);
        break;
    case EventSystems::kMoveDown:
        if (widget->get_axis() == 1 && widget->VFindSelectableOnDown() == nullptr)
            widget->Set(reverse ? value + step : value - step);
        else
            widget->Selectable::OnMove(eventData);
        break;
    default:
        break;
    }
}

void FlipDirection(RectTransform* rect, int32_t oldAxis, bool oldReverse, int32_t newAxis, bool newReverse)
{
    if (oldAxis != newAxis)
        RectTransformUtility::FlipLayoutAxes(rect, true, true);
    if (oldReverse != newReverse)
        RectTransformUtility::FlipLayoutOnAxis(rect, newAxis, true, true);
}
} // namespace

// ----- Slider ------------------------------------------------------------------------------------------

void Slider::Ctor()
{
    Selectable::Ctor();
    m_MaxValue = 1;
    m_Value = 1;
    m_OnValueChanged = Events::NewEvent<SliderEvent>();
}

void Slider::set_fillRect(RectTransform* value)
{
    if (m_FillRect == value)
        return;
    m_FillRect = value;
    UpdateCachedReferences();
    UpdateVisuals();
}

void Slider::set_handleRect(RectTransform* value)
{
    if (m_HandleRect == value)
        return;
    m_HandleRect = value;
    UpdateCachedReferences();
    UpdateVisuals();
}

void Slider::set_direction(int32_t value)
{
    if (m_Direction == value)
        return;
    m_Direction = value;
    UpdateVisuals();
}

void Slider::set_minValue(float value)
{
    if (m_MinValue == value)
        return;
    m_MinValue = value;
    Set(m_Value, true);
    UpdateVisuals();
}

void Slider::set_maxValue(float value)
{
    if (m_MaxValue == value)
        return;
    m_MaxValue = value;
    Set(m_Value, true);
    UpdateVisuals();
}

void Slider::set_wholeNumbers(bool value)
{
    if (m_WholeNumbers == value)
        return;
    m_WholeNumbers = value;
    Set(m_Value, true);
    UpdateVisuals();
}

float Slider::get_value()
{
    return m_WholeNumbers ? RoundAway(m_Value) : m_Value;
}

float Slider::get_normalizedValue()
{
    if (Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0;
    return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
}

void Slider::set_normalizedValue(float value)
{
    Set(Mathf::Lerp(m_MinValue, m_MaxValue, value), true);
}

void Slider::SetDirection(int32_t direction, bool includeRectLayouts)
{
    const int32_t oldAxis = get_axis();
    const bool oldReverse = get_reverseValue();
    set_direction(direction);
    if (includeRectLayouts)
        FlipDirection(Script::As<RectTransform>(get_transform()), oldAxis, oldReverse, get_axis(), get_reverseValue());
}

void Slider::Set(float input, bool sendCallback)
{
    float v = Mathf::Clamp(input, m_MinValue, m_MaxValue);
    if (m_WholeNumbers)
        v = RoundAway(v);
    if (v == m_Value)
        return;
    m_Value = v;
    UpdateVisuals();
    if (sendCallback)
        m_OnValueChanged->Invoke(v);
}

void Slider::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    Set(m_Value, false);
    UpdateVisuals();
}

void Slider::OnDisable()
{
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Slider::OnRectTransformDimensionsChange()
{
    if (IsActive())
        UpdateVisuals();
}

void Slider::UpdateCachedReferences()
{
    if (m_FillRect != nullptr)
    {
        m_FillTransform = m_FillRect;
        m_FillImage = m_FillRect->GetComponent<Image>();
        if (RectTransform* parent = ParentRect(m_FillTransform))
            m_FillContainerRect = parent;
    }
    else
    {
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (m_HandleRect != nullptr)
    {
        m_HandleTransform = m_HandleRect;
        if (RectTransform* parent = ParentRect(m_HandleTransform))
            m_HandleContainerRect = parent;
    }
    else
        m_HandleContainerRect = nullptr;
}

void Slider::UpdateVisuals()
{
    m_Tracker.Clear();
    const int32_t axis = get_axis();
    if (m_FillContainerRect != nullptr)
    {
        m_Tracker.Add(this, m_FillRect, kDrivenAnchors);
        Vector2 anchorMin(0, 0), anchorMax(1, 1);
        if (m_FillImage != nullptr && m_FillImage->get_type() == Image::Filled)
            m_FillImage->set_fillAmount(get_normalizedValue());
        else if (get_reverseValue())
            SetComponent2(anchorMin, axis, 1 - get_normalizedValue());
        else
            SetComponent2(anchorMax, axis, get_normalizedValue());
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (m_HandleContainerRect != nullptr)
    {
        m_Tracker.Add(this, m_HandleRect, kDrivenAnchors);
        Vector2 anchorMin(0, 0), anchorMax(1, 1);
        const float p = get_reverseValue() ? 1 - get_normalizedValue() : get_normalizedValue();
        SetComponent2(anchorMin, axis, p);
        SetComponent2(anchorMax, axis, p);
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

void Slider::UpdateDrag(EventSystems::PointerEventData* eventData, Camera* cam)
{
    RectTransform* clickRect = m_HandleContainerRect != nullptr ? m_HandleContainerRect : m_FillContainerRect;
    if (clickRect == nullptr || Object::op_Equality(clickRect, nullptr))
        return;
    const int32_t axis = get_axis();
    const Rect rect = clickRect->get_rect();
    if (Component2(rect.get_size(), axis) <= 0)
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, eventData->position, cam, local))
        return;
    local = local - rect.get_position();
    const float t = Mathf::Clamp01(Component2(local - m_Offset, axis) / Component2(rect.get_size(), axis));
    set_normalizedValue(get_reverseValue() ? 1 - t : t);
}

bool Slider::MayDrag(EventSystems::PointerEventData* eventData)
{
    return IsActive() && VIsInteractable() && eventData->button == EventSystems::kButtonLeft;
}

void Slider::OnPointerDown(EventSystems::PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    m_Offset = Vector2::get_zero();
    if (m_HandleContainerRect != nullptr &&
        RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->position,
                                                           eventData->get_enterEventCamera()))
    {
        Vector2 localMousePos;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventData->position,
                                                                     eventData->get_pressEventCamera(), localMousePos))
            m_Offset = localMousePos;
    }
    else
        UpdateDrag(eventData, eventData->get_pressEventCamera());
}

void Slider::OnDrag(EventSystems::PointerEventData* eventData)
{
    if (MayDrag(eventData))
        UpdateDrag(eventData, eventData->get_pressEventCamera());
}

void Slider::OnMove(EventSystems::AxisEventData* eventData)
{
    MoveValue(this, eventData);
}

Selectable* Slider::FindSelectableOnLeft()
{
    return KeepsMovesAlong(*this, 0) ? nullptr : Selectable::FindSelectableOnLeft();
}

Selectable* Slider::FindSelectableOnRight()
{
    return KeepsMovesAlong(*this, 0) ? nullptr : Selectable::FindSelectableOnRight();
}

Selectable* Slider::FindSelectableOnUp()
{
    return KeepsMovesAlong(*this, 1) ? nullptr : Selectable::FindSelectableOnUp();
}

Selectable* Slider::FindSelectableOnDown()
{
    return KeepsMovesAlong(*this, 1) ? nullptr : Selectable::FindSelectableOnDown();
}

// ----- Scrollbar ---------------------------------------------------------------------------------------

void Scrollbar::Ctor()
{
    Selectable::Ctor();
    m_Value = 1;
    m_Size = 0.2f;
    m_OnValueChanged = Events::NewEvent<ScrollEvent>();
}

void Scrollbar::set_handleRect(RectTransform* value)
{
    if (m_HandleRect == value)
        return;
    m_HandleRect = value;
    UpdateCachedReferences();
    UpdateVisuals();
}

void Scrollbar::set_direction(int32_t value)
{
    if (m_Direction == value)
        return;
    m_Direction = value;
    UpdateVisuals();
}

float Scrollbar::get_value()
{
    if (m_NumberOfSteps < 2)
        return m_Value;
    return RoundAway(m_Value * float(m_NumberOfSteps - 1)) / float(m_NumberOfSteps - 1);
}

void Scrollbar::set_size(float value)
{
    const float clamped = Mathf::Clamp01(value);
    if (m_Size == clamped)
        return;
    m_Size = clamped;
    UpdateVisuals();
}

void Scrollbar::set_numberOfSteps(int32_t value)
{
    if (m_NumberOfSteps == value)
        return;
    m_NumberOfSteps = value;
    Set(m_Value, true);
    UpdateVisuals();
}

void Scrollbar::SetDirection(int32_t direction, bool includeRectLayouts)
{
    const int32_t oldAxis = get_axis();
    const bool oldReverse = get_reverseValue();
    set_direction(direction);
    if (includeRectLayouts)
        FlipDirection(Script::As<RectTransform>(get_transform()), oldAxis, oldReverse, get_axis(), get_reverseValue());
}

void Scrollbar::Set(float input, bool sendCallback)
{
    const float old = m_Value;
    m_Value = Mathf::Clamp01(input);
    // The raw value before against the stepped value after, as the scroll view relies on.
    if (old == get_value())
        return;
    UpdateVisuals();
    if (sendCallback)
        m_OnValueChanged->Invoke(get_value());
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    Set(m_Value, false);
    UpdateVisuals();
}

void Scrollbar::OnDisable()
{
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    if (IsActive())
        UpdateVisuals();
}

void Scrollbar::UpdateCachedReferences()
{
    m_ContainerRect = m_HandleRect != nullptr ? ParentRect(m_HandleRect) : nullptr;
}

void Scrollbar::UpdateVisuals()
{
    m_Tracker.Clear();
    if (m_ContainerRect == nullptr)
        return;
    m_Tracker.Add(this, m_HandleRect, kDrivenAnchors);
    Vector2 anchorMin(0, 0), anchorMax(1, 1);
    const float movement = get_value() * (1 - m_Size);
    const int32_t axis = get_axis();
    if (get_reverseValue())
    {
        SetComponent2(anchorMin, axis, 1 - movement - m_Size);
        SetComponent2(anchorMax, axis, 1 - movement);
    }
    else
    {
        SetComponent2(anchorMin, axis, movement);
        SetComponent2(anchorMax, axis, movement + m_Size);
    }
    m_HandleRect->set_anchorMin(anchorMin);
    m_HandleRect->set_anchorMax(anchorMax);
}

void Scrollbar::UpdateDrag(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::kButtonLeft || m_ContainerRect == nullptr)
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_ContainerRect, eventData->position,
                                                                 eventData->get_pressEventCamera(), local))
        return;
    const Rect container = m_ContainerRect->get_rect();
    const Vector2 corner = local - m_Offset - container.get_position() -
                           (m_HandleRect->get_rect().get_size() - m_HandleRect->get_sizeDelta()) * 0.5f;
    const float parentSize = get_axis() == 0 ? container.get_width() : container.get_height();
    const float remaining = parentSize * (1 - m_Size);
    if (remaining <= 0)
        return;
    switch (m_Direction)
    {
    case LeftToRight:
        Set(corner.x / remaining);
        break;
    case RightToLeft:
        Set(1 - corner.x / remaining);
        break;
    case BottomToTop:
        Set(corner.y / remaining);
        break;
    case TopToBottom:
        Set(1 - corner.y / remaining);
        break;
    default:
        break;
    }
}

bool Scrollbar::MayDrag(EventSystems::PointerEventData* eventData)
{
    return IsActive() && VIsInteractable() && eventData->button == EventSystems::kButtonLeft;
}

void Scrollbar::OnBeginDrag(EventSystems::PointerEventData* eventData)
{
    isPointerDownAndNotDragging = false;
    if (!MayDrag(eventData) || m_ContainerRect == nullptr)
        return;
    m_Offset = Vector2::get_zero();
    Vector2 localMousePos;
    if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->position,
                                                           eventData->get_enterEventCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventData->position,
                                                                 eventData->get_pressEventCamera(), localMousePos))
        m_Offset = localMousePos - m_HandleRect->get_rect().get_center();
}

void Scrollbar::OnDrag(EventSystems::PointerEventData* eventData)
{
    if (MayDrag(eventData) && m_ContainerRect != nullptr)
        UpdateDrag(eventData);
}

void Scrollbar::OnPointerDown(EventSystems::PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    isPointerDownAndNotDragging = true;
    m_PointerDownRepeat = ClickRepeat(eventData);
    StartCoroutine(m_PointerDownRepeat);
}

void Scrollbar::OnPointerUp(EventSystems::PointerEventData* eventData)
{
    Selectable::OnPointerUp(eventData);
    isPointerDownAndNotDragging = false;
}

Script::Generator Scrollbar::ClickRepeat(EventSystems::PointerEventData* eventData)
{
    while (isPointerDownAndNotDragging)
    {
        Vector2 local;
        if (!RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->position,
                                                                eventData->get_enterEventCamera()) &&
            RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventData->position,
                                                                     eventData->get_pressEventCamera(), local))
        {
            const float c = get_axis() == 0 ? local.x : local.y;
            if (c < 0)
                Set(get_value() - m_Size);
            else
                Set(get_value() + m_Size);
        }
        co_yield WaitForEndOfFrame::New();
    }
    m_PointerDownRepeat = nullptr;
}

void Scrollbar::OnMove(EventSystems::AxisEventData* eventData)
{
    MoveValue(this, eventData);
}

Selectable* Scrollbar::FindSelectableOnLeft()
{
    return KeepsMovesAlong(*this, 0) ? nullptr : Selectable::FindSelectableOnLeft();
}

Selectable* Scrollbar::FindSelectableOnRight()
{
    return KeepsMovesAlong(*this, 0) ? nullptr : Selectable::FindSelectableOnRight();
}

Selectable* Scrollbar::FindSelectableOnUp()
{
    return KeepsMovesAlong(*this, 1) ? nullptr : Selectable::FindSelectableOnUp();
}

Selectable* Scrollbar::FindSelectableOnDown()
{
    return KeepsMovesAlong(*this, 1) ? nullptr : Selectable::FindSelectableOnDown();
}

// ----- registration ------------------------------------------------------------------------------------

// One table: the slider's and scrollbar's classes and their members, in registration order.
void RegisterSliderClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    using namespace EventSystems;
    Script::RegisterClass<Slider::SliderEvent>(image, [](ClassBuilder<Slider::SliderEvent>& c) {
        c.Name("ZanthEngine.UI", "Slider/SliderEvent").Parent<Events::ZanthEventFloat>().Serializable();
        ZANTH_METHOD_AS(".ctor", &Slider::SliderEvent::Ctor);
    });
    Script::RegisterClass<Slider>(image, [](ClassBuilder<Slider>& c) {
        c.Name("ZanthEngine.UI", "Slider").Parent<Selectable>();
        c.Implements<IDragHandler>().Implements<IInitializePotentialDragHandler>().Implements<ICanvasElement>();
        ZANTH_PRIVATE_FIELD(m_FillRect).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_HandleRect).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Direction).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_MinValue).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_MaxValue).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_WholeNumbers).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Value).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_OnValueChanged).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FillImage);
        ZANTH_PRIVATE_FIELD(m_FillTransform);
        ZANTH_PRIVATE_FIELD(m_FillContainerRect);
        ZANTH_PRIVATE_FIELD(m_HandleTransform);
        ZANTH_PRIVATE_FIELD(m_HandleContainerRect);
        ZANTH_PRIVATE_FIELD(m_Offset);
        ZANTH_METHOD_AS(".ctor", &Slider::Ctor);
        ZANTH_METHOD(get_fillRect);
        ZANTH_METHOD(set_fillRect);
        ZANTH_METHOD(get_handleRect);
        ZANTH_METHOD(set_handleRect);
        ZANTH_METHOD(get_direction);
        ZANTH_METHOD(set_direction);
        ZANTH_METHOD(get_minValue);
        ZANTH_METHOD(set_minValue);
        ZANTH_METHOD(get_maxValue);
        ZANTH_METHOD(set_maxValue);
        ZANTH_METHOD(get_wholeNumbers);
        ZANTH_METHOD(set_wholeNumbers);
        ZANTH_METHOD(get_value);
        ZANTH_METHOD(set_value);
        ZANTH_METHOD(get_normalizedValue);
        ZANTH_METHOD(set_normalizedValue);
        ZANTH_METHOD(get_onValueChanged);
        ZANTH_METHOD(set_onValueChanged);
        ZANTH_METHOD(get_stepSize);
        ZANTH_METHOD(SetDirection);
        c.Method<static_cast<void (Slider::*)(float)>(&Slider::Set)>("Set");
        c.Method<static_cast<void (Slider::*)(float, bool)>(&Slider::Set)>("Set");
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(OnRectTransformDimensionsChange);
        ZANTH_VIRTUAL(FindSelectableOnLeft);
        ZANTH_VIRTUAL(FindSelectableOnRight);
        ZANTH_VIRTUAL(FindSelectableOnUp);
        ZANTH_VIRTUAL(FindSelectableOnDown);
        ZANTH_VIRTUAL(OnMove);
        ZANTH_VIRTUAL(OnPointerDown);
        ZANTH_VIRTUAL(Rebuild);
        ZANTH_VIRTUAL(OnDrag);
        ZANTH_VIRTUAL(OnInitializePotentialDrag);
        ZANTH_VIRTUAL(IsDestroyed);
        ZANTH_VIRTUAL(get_transform);
    });
    Script::RegisterClass<Scrollbar::ScrollEvent>(image, [](ClassBuilder<Scrollbar::ScrollEvent>& c) {
        c.Name("ZanthEngine.UI", "Scrollbar/ScrollEvent").Parent<Events::ZanthEventFloat>().Serializable();
        ZANTH_METHOD_AS(".ctor", &Scrollbar::ScrollEvent::Ctor);
    });
    Script::RegisterClass<Scrollbar>(image, [](ClassBuilder<Scrollbar>& c) {
        c.Name("ZanthEngine.UI", "Scrollbar").Parent<Selectable>();
        c.Implements<IBeginDragHandler>().Implements<IDragHandler>().Implements<IInitializePotentialDragHandler>();
        c.Implements<ICanvasElement>();
        ZANTH_PRIVATE_FIELD(m_HandleRect).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Direction).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Value).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Size).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_NumberOfSteps).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_OnValueChanged).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ContainerRect);
        ZANTH_PRIVATE_FIELD(m_Offset);
        ZANTH_PRIVATE_FIELD(m_PointerDownRepeat);
        ZANTH_PRIVATE_FIELD(isPointerDownAndNotDragging);
        ZANTH_METHOD_AS(".ctor", &Scrollbar::Ctor);
        ZANTH_METHOD(get_handleRect);
        ZANTH_METHOD(set_handleRect);
        ZANTH_METHOD(get_direction);
        ZANTH_METHOD(set_direction);
        ZANTH_METHOD(get_value);
        ZANTH_METHOD(set_value);
        ZANTH_METHOD(get_size);
        ZANTH_METHOD(set_size);
        ZANTH_METHOD(get_numberOfSteps);
        ZANTH_METHOD(set_numberOfSteps);
        ZANTH_METHOD(get_onValueChanged);
        ZANTH_METHOD(set_onValueChanged);
        ZANTH_METHOD(get_stepSize);
        ZANTH_METHOD(SetDirection);
        c.Method<static_cast<void (Scrollbar::*)(float)>(&Scrollbar::Set)>("Set");
        c.Method<static_cast<void (Scrollbar::*)(float, bool)>(&Scrollbar::Set)>("Set");
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(OnRectTransformDimensionsChange);
        ZANTH_VIRTUAL(FindSelectableOnLeft);
        ZANTH_VIRTUAL(FindSelectableOnRight);
        ZANTH_VIRTUAL(FindSelectableOnUp);
        ZANTH_VIRTUAL(FindSelectableOnDown);
        ZANTH_VIRTUAL(OnMove);
        ZANTH_VIRTUAL(OnPointerDown);
        ZANTH_VIRTUAL(OnPointerUp);
        ZANTH_VIRTUAL(Rebuild);
        ZANTH_VIRTUAL(OnBeginDrag);
        ZANTH_VIRTUAL(OnDrag);
        ZANTH_VIRTUAL(OnInitializePotentialDrag);
        ZANTH_VIRTUAL(IsDestroyed);
        ZANTH_VIRTUAL(get_transform);
        ZANTH_METHOD(ClickRepeat);
    });
}
} // namespace ZanthEngine::UI
