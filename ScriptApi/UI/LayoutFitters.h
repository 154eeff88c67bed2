/*
 * Declares components that feed or drive the layout passes. LayoutElement reports stored numbers,
 * which the size queries merge with those of other components on the same rect, and its size
 * setters share one path through Store. The two fitters act on their own rect instead.
 * ContentSizeFitter works when a pass calls its SetLayout methods, width before height, whereas
 * AspectRatioFitter leaves those empty and calls UpdateRect when its rect changes size.
 */
#pragma once

// The small layout components: an element that overrides the sizes a rect reports, a fitter that sizes
// its rect to its content, and a fitter that keeps its rect at a width-to-height ratio.

#include <cstdint>

#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/UI/LayoutRebuilder.h"

namespace ZanthEngine::UI
{
struct LayoutElement : EventSystems::UIBehaviour
{
    bool m_IgnoreLayout;
    // A negative size means no opinion: LayoutUtility skips it and another component's value, or
    // the default, stands. With -1 here and 120 from a layout group on the same rect, the result
    // is 120.
    float m_MinWidth;
    float m_MinHeight;
    float m_PreferredWidth;
    float m_PreferredHeight;
    float m_FlexibleWidth;
    float m_FlexibleHeight;

    void Ctor();
    bool get_ignoreLayout() { return m_IgnoreLayout; }
    void set_ignoreLayout(bool value);
    // Nothing to compute: the stored numbers are themselves the answers.
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return m_MinWidth; }
    void set_minWidth(float value) { Store(m_MinWidth, value); }
    float get_minHeight() { return m_MinHeight; }
    void set_minHeight(float value) { Store(m_MinHeight, value); }
    float get_preferredWidth() { return m_PreferredWidth; }
    void set_preferredWidth(float value) { Store(m_PreferredWidth, value); }
    float get_preferredHeight() { return m_PreferredHeight; }
    void set_preferredHeight(float value) { Store(m_PreferredHeight, value); }
    float get_flexibleWidth() { return m_FlexibleWidth; }
    void set_flexibleWidth(float value) { Store(m_FlexibleWidth, value); }
    float get_flexibleHeight() { return m_FlexibleHeight; }
    void set_flexibleHeight(float value) { Store(m_FlexibleHeight, value); }
    // One above the 0 of a layout group, so a non-negative size here replaces the group's value on
    // the same rect even when it is smaller.
    int32_t get_layoutPriority() { return 1; }

    void OnEnable();
    void OnDisable();
    void OnBeforeTransformParentChanged() { SetDirty(); }
    void OnTransformParentChanged() { SetDirty(); }
    void OnDidApplyAnimationProperties() { SetDirty(); }
    void SetDirty();
    void Store(float& field, float value);
};

struct ContentSizeFitter : EventSystems::UIBehaviour
{
    enum FitMode : int32_t
    {
        Unconstrained = 0,
        MinSize = 1,
        PreferredSize = 2,
    };
    // Holds a FitMode value as a plain integer, one for each axis.
    int32_t m_HorizontalFit;
    int32_t m_VerticalFit;
    RectTransform* m_Rect;

    int32_t get_horizontalFit() { return m_HorizontalFit; }
    void set_horizontalFit(int32_t value);
    int32_t get_verticalFit() { return m_VerticalFit; }
    void set_verticalFit(int32_t value);
    RectTransform* get_rectTransform();
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange() { SetDirty(); }
    void HandleSelfFittingAlongAxis(int32_t axis);
    // Axis 0 is horizontal and 1 vertical, the numbering LayoutUtility and the layout groups use
    // too.
    void SetLayoutHorizontal() { HandleSelfFittingAlongAxis(0); }
    void SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }
    void SetDirty();
};

struct AspectRatioFitter : EventSystems::UIBehaviour
{
    enum AspectMode : int32_t
    {
        None = 0,
        WidthControlsHeight = 1,
        HeightControlsWidth = 2,
        FitInParent = 3,
        EnvelopeParent = 4,
    };
    int32_t m_AspectMode;
    float m_AspectRatio;
    RectTransform* m_Rect;

    void Ctor();
    int32_t get_aspectMode() { return m_AspectMode; }
    void set_aspectMode(int32_t value);
    float get_aspectRatio() { return m_AspectRatio; }
    void set_aspectRatio(float value);
    RectTransform* get_rectTransform();
    void OnEnable() { SetDirty(); }
    void OnDisable();
    void OnRectTransformDimensionsChange() { UpdateRect(); }
    void UpdateRect();
    void SetLayoutHorizontal() {}
    void SetLayoutVertical() {}
    void SetDirty();
};

void RegisterLayoutFitterClasses(Script::Image* image);
} // namespace ZanthEngine::UI
