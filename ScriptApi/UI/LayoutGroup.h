/*
 * Models a layout group as a two-step contract: for each axis a CalculateLayoutInput method stores
 * totals, and a SetLayout method then places the children. LayoutGroup holds the shared state,
 * namely the child list and the totals, and answers the size queries from it. Rows and columns
 * share one implementation and differ in the isVertical flag they pass, while the grid places its
 * cells itself. The horizontal input step must come first, since it fills the child list the other
 * steps use.
 */
#pragma once

// Layout groups place and size their child rects in a row, a column or a grid of equal cells, and report
// the size of that content to their own parent like any layout element.

#include <cstdint>

#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/UI/LayoutRebuilder.h"
#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
struct RectOffset;
}

namespace ZanthEngine::UI
{
typedef System::Collections::Generic::List<System::Object*> ObjectList;

struct LayoutGroup : EventSystems::UIBehaviour
{
    RectOffset* m_Padding;
    int32_t m_ChildAlignment; // TextAnchor
    RectTransform* m_Rect;
    // In all three totals x belongs to axis 0 and y to axis 1. Padding is part of the minimum and
    // preferred totals but not of the flexible one, which is a weight.
    Vector2 m_TotalMinSize;
    Vector2 m_TotalPreferredSize;
    Vector2 m_TotalFlexibleSize;
    // The children that take part in the layout, in sibling order, as they were at the last
    // horizontal input step.
    ObjectList* m_RectChildren;

    void Ctor();
    RectOffset* get_padding() { return m_Padding; }
    void set_padding(RectOffset* value);
    int32_t get_childAlignment() { return m_ChildAlignment; }
    void set_childAlignment(int32_t value);
    RectTransform* get_rectTransform();
    ObjectList* get_rectChildren() { return m_RectChildren; }
    bool get_isRootLayoutGroup();
    // A missing list counts as no children, so the layout loops do not run.
    int32_t RectChildCount() const { return m_RectChildren != nullptr ? m_RectChildren->get_Count() : 0; }
    // The unchecked cast relies on CalculateLayoutInputHorizontal adding nothing but
    // RectTransforms.
    RectTransform* RectChild(int32_t i) { return static_cast<RectTransform*>(m_RectChildren->get_Item(i)); }

    void CalculateLayoutInputHorizontal();
    float get_minWidth() { return m_TotalMinSize.x; }
    float get_preferredWidth() { return m_TotalPreferredSize.x; }
    float get_flexibleWidth() { return m_TotalFlexibleSize.x; }
    float get_minHeight() { return m_TotalMinSize.y; }
    float get_preferredHeight() { return m_TotalPreferredSize.y; }
    float get_flexibleHeight() { return m_TotalFlexibleSize.y; }
    // Below the 1 of LayoutElement, whose non-negative sizes therefore win over the group's on the
    // same rect.
    int32_t get_layoutPriority() { return 0; }

    float GetTotalMinSize(int32_t axis) { return axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y; }
    float GetTotalPreferredSize(int32_t axis) { return axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y; }
    float GetTotalFlexibleSize(int32_t axis) { return axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y; }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    float GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    void SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size);
    float OwnSize(int32_t axis);

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnDidApplyAnimationProperties() { SetDirty(); }
    void OnTransformChildrenChanged() { SetDirty(); }
    void SetDirty();
};

struct HorizontalOrVerticalLayoutGroup : LayoutGroup
{
    float m_Spacing;
    bool m_ChildForceExpandWidth;
    bool m_ChildForceExpandHeight;

    void Ctor();
    float get_spacing() { return m_Spacing; }
    void set_spacing(float value);
    bool get_childForceExpandWidth() { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool value);
    bool get_childForceExpandHeight() { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool value);
    void CalcAlongAxis(int32_t axis, bool isVertical);
    void SetChildrenAlongAxis(int32_t axis, bool isVertical);
};

struct HorizontalLayoutGroup : HorizontalOrVerticalLayoutGroup
{
    void CalculateLayoutInputHorizontal();
    // Axis 1 with isVertical false is the cross axis: the tallest child plus padding sets the
    // height.
    void CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() { SetChildrenAlongAxis(1, false); }
};

struct VerticalLayoutGroup : HorizontalOrVerticalLayoutGroup
{
    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
    // Axis 0 is the cross axis of a column, so each child's width is worked out on its own.
    void SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() { SetChildrenAlongAxis(1, true); }
};

struct GridLayoutGroup : LayoutGroup
{
    // SetCellsAlongAxis takes the value modulo 2 to tell right from left, so the right corners
    // must keep odd values.
    enum Corner : int32_t
    {
        UpperLeft = 0,
        UpperRight = 1,
        LowerLeft = 2,
        LowerRight = 3,
    };
    enum Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    // With Flexible the rect's size decides how many cells fit; a fixed count on one axis derives
    // the other from the number of children.
    enum Constraint : int32_t
    {
        Flexible = 0,
        FixedColumnCount = 1,
        FixedRowCount = 2,
    };
    int32_t m_StartCorner;
    int32_t m_StartAxis;
    Vector2 m_CellSize;
    Vector2 m_Spacing;
    int32_t m_Constraint;
    // Kept at 1 or more by set_constraintCount, and without effect while the constraint is
    // Flexible.
    int32_t m_ConstraintCount;

    void Ctor();
    int32_t get_startCorner() { return m_StartCorner; }
    void set_startCorner(int32_t value);
    int32_t get_startAxis() { return m_StartAxis; }
    void set_startAxis(int32_t value);
    Vector2 get_cellSize() { return m_CellSize; }
    void set_cellSize(Vector2 value);
    Vector2 get_spacing() { return m_Spacing; }
    void set_spacing(Vector2 value);
    int32_t get_constraint() { return m_Constraint; }
    void set_constraint(int32_t value);
    int32_t get_constraintCount() { return m_ConstraintCount; }
    void set_constraintCount(int32_t value);

    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical();
    void SetLayoutHorizontal() { SetCellsAlongAxis(0); }
    void SetLayoutVertical() { SetCellsAlongAxis(1); }
    void SetCellsAlongAxis(int32_t axis);
};

void RegisterLayoutGroupClasses(Script::Image* image);
} // namespace ZanthEngine::UI
