#pragma once

// Value widgets that place their fill and handle by anchors: a slider over [min, max] that follows
// presses and drags on its track, and a scroll bar over [0, 1] with a handle size that follows handle
// drags and pages towards a held track point. Both step with move events.

#include <cstdint>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptApi/UI/CanvasUpdateRegistry.h"
#include "ScriptApi/UI/Selectable.h"
#include "ScriptApi/ZanthEvents.h"

namespace ZanthEngine::UI
{
enum SliderDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

struct Slider : Selectable
{
    struct SliderEvent : Events::ZanthEventFloat
    {
        void Ctor() { Events::ZanthEventFloat::Ctor(); }
    };

    RectTransform* m_FillRect;
    RectTransform* m_HandleRect;
    int32_t m_Direction;
    float m_MinValue;
    float m_MaxValue;
    bool m_WholeNumbers;
    float m_Value;
    SliderEvent* m_OnValueChanged;
    Image* m_FillImage;
    Transform* m_FillTransform;
    RectTransform* m_FillContainerRect;
    Transform* m_HandleTransform;
    RectTransform* m_HandleContainerRect;
    Vector2 m_Offset;
    DrivenRectTransformTracker m_Tracker;

    void Ctor();
    RectTransform* get_fillRect() { return m_FillRect; }
    void set_fillRect(RectTransform* value);
    RectTransform* get_handleRect() { return m_HandleRect; }
    void set_handleRect(RectTransform* value);
    int32_t get_direction() { return m_Direction; }
    void set_direction(int32_t value);
    float get_minValue() { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() { return m_MaxValue; }
    void set_maxValue(float value);
    bool get_wholeNumbers() { return m_WholeNumbers; }
    void set_wholeNumbers(bool value);
    float get_value();
    void set_value(float value) { Set(value, true); }
    float get_normalizedValue();
    void set_normalizedValue(float value);
    SliderEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(SliderEvent* value) { m_OnValueChanged = value; }
    float get_stepSize() { return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f; }
    int32_t get_axis() { return m_Direction == LeftToRight || m_Direction == RightToLeft ? 0 : 1; }
    bool get_reverseValue() { return m_Direction == RightToLeft || m_Direction == TopToBottom; }
    void SetDirection(int32_t direction, bool includeRectLayouts);
    void Set(float input) { Set(input, true); }
    void Set(float input, bool sendCallback);
    void Rebuild(CanvasUpdate) {}
    bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }
    Transform* get_transform() { return Component::get_transform(); }

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    Selectable* FindSelectableOnLeft();
    Selectable* FindSelectableOnRight();
    Selectable* FindSelectableOnUp();
    Selectable* FindSelectableOnDown();
    void OnMove(EventSystems::AxisEventData* eventData);
    void OnPointerDown(EventSystems::PointerEventData* eventData);
    void OnDrag(EventSystems::PointerEventData* eventData);
    void OnInitializePotentialDrag(EventSystems::PointerEventData* eventData) { eventData->useDragThreshold = false; }

    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(EventSystems::PointerEventData* eventData, Camera* cam);
    bool MayDrag(EventSystems::PointerEventData* eventData);
};

struct Scrollbar : Selectable
{
    struct ScrollEvent : Events::ZanthEventFloat
    {
        void Ctor() { Events::ZanthEventFloat::Ctor(); }
    };

    RectTransform* m_HandleRect;
    int32_t m_Direction;
    float m_Value;
    float m_Size;
    int32_t m_NumberOfSteps;
    ScrollEvent* m_OnValueChanged;
    RectTransform* m_ContainerRect;
    Vector2 m_Offset;
    DrivenRectTransformTracker m_Tracker;
    System::Collections::IEnumerator* m_PointerDownRepeat;
    bool isPointerDownAndNotDragging;

    void Ctor();
    RectTransform* get_handleRect() { return m_HandleRect; }
    void set_handleRect(RectTransform* value);
    int32_t get_direction() { return m_Direction; }
    void set_direction(int32_t value);
    float get_value();
    void set_value(float value) { Set(value, true); }
    float get_size() { return m_Size; }
    void set_size(float value);
    int32_t get_numberOfSteps() { return m_NumberOfSteps; }
    void set_numberOfSteps(int32_t value);
    ScrollEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(ScrollEvent* value) { m_OnValueChanged = value; }
    float get_stepSize() { return m_NumberOfSteps > 1 ? 1.0f / float(m_NumberOfSteps - 1) : 0.1f; }
    int32_t get_axis() { return m_Direction == LeftToRight || m_Direction == RightToLeft ? 0 : 1; }
    bool get_reverseValue() { return m_Direction == RightToLeft || m_Direction == TopToBottom; }
    void SetDirection(int32_t direction, bool includeRectLayouts);
    void Set(float input) { Set(input, true); }
    void Set(float input, bool sendCallback);
    void Rebuild(CanvasUpdate) {}
    bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }
    Transform* get_transform() { return Component::get_transform(); }

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    Selectable* FindSelectableOnLeft();
    Selectable* FindSelectableOnRight();
    Selectable* FindSelectableOnUp();
    Selectable* FindSelectableOnDown();
    void OnMove(EventSystems::AxisEventData* eventData);
    void OnPointerDown(EventSystems::PointerEventData* eventData);
    void OnPointerUp(EventSystems::PointerEventData* eventData);
    void OnBeginDrag(EventSystems::PointerEventData* eventData);
    void OnDrag(EventSystems::PointerEventData* eventData);
    void OnInitializePotentialDrag(EventSystems::PointerEventData* eventData) { eventData->useDragThreshold = false; }

    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(EventSystems::PointerEventData* eventData);
    bool MayDrag(EventSystems::PointerEventData* eventData);
    Script::Generator ClickRepeat(EventSystems::PointerEventData* eventData);
};

void RegisterSliderClasses(Script::Image* image);
} // namespace ZanthEngine::UI
