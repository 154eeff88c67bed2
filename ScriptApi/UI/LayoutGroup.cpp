/*
 * Measures and places the children of rows, columns and grids. A layout pass first calls
 * CalculateLayoutInputHorizontal, which gathers the participating children into m_RectChildren and
 * stores the horizontal totals; the later steps reuse that list, so it has to run before them.
 * SetLayoutHorizontal then sizes the children from the rect's actual width, and the vertical pair
 * follows, able to rely on final widths. Property setters return early on an unchanged value and
 * otherwise end in SetDirty, which queues a rebuild through LayoutRebuilder.
 */
#include "ScriptApi/UI/LayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/SerializedValueClasses.h"

namespace ZanthEngine::UI
{
namespace
{
// The lookup runs on the first call and is kept, so ILayoutIgnorer has to be registered by then.
const Script::Method* IgnoreLayoutMethod()
{
    static const Script::Method* s_Method = Script::FindMethod(Script::ClassOf<ILayoutIgnorer>(), "get_ignoreLayout", 0);
    return s_Method;
}

// Reads the alignment as a cell of a 3 by 3 table. Value 5 gives 5 % 3 = 2, so 1.0 (right) on axis
// 0, and 5 / 3 = 1, so 0.5 (middle) on axis 1.
float AlignmentFactor(int32_t alignment, int32_t axis)
{
    return axis == 0 ? static_cast<float>(alignment % 3) * 0.5f : static_cast<float>(alignment / 3) * 0.5f;
}

// The upper bound is applied last and wins when it lies below the lower one: ClampInt(3, 1, 0) is
// 0. std::clamp does not allow such bounds.
int32_t ClampInt(int32_t value, int32_t low, int32_t high)
{
    value = std::max(value, low);
    return std::min(value, high);
}

// Cells that fit along one axis; a non-positive step puts every child on that axis.
int32_t CellsThatFit(float size, float padding, float cell, float spacing)
{
    if (cell + spacing <= 0)
        return INT_MAX;
    // One spacing is added because n cells have n - 1 gaps. Size 320, no padding, cell 100 and
    // spacing 10 give 330.001 / 110, so 3 cells; the 0.001 keeps rounding from losing a cell on an
    // exact fit.
    const double fit = std::floor((size - padding + spacing + 0.001f) / (cell + spacing));
    // The cap is taken in double, before the cast, since converting a value outside the int32_t
    // range is undefined. At least one cell is reported even where none fits, so the result can
    // serve as a divisor.
    return std::max(1, static_cast<int32_t>(std::min(fit, static_cast<double>(INT_MAX))));
}

// Lines needed for n items: 7 at 3 a line gives ceil(2.332) = 3. The 0.001 stops a quotient
// rounded just above a whole number from adding a line. per must not be 0.
int32_t CeilCount(int32_t n, int32_t per)
{
    return static_cast<int32_t>(std::ceil(static_cast<float>(n) / static_cast<float>(per) - 0.001f));
}

// Force expand only raises the flexible weight to 1; a child that asks for 3 keeps its 3 and a
// larger part of the surplus.
void ChildSizes(RectTransform* child, int32_t axis, bool forceExpand, float& min, float& preferred, float& flexible)
{
    LayoutUtility::GetSizes(child, axis, min, preferred, flexible);
    if (forceExpand)
        flexible = std::max(flexible, 1.0f);
}
} // namespace

// The layout steps dereference both m_Padding and m_RectChildren, so the two objects must exist
// before the first pass.
void LayoutGroup::Ctor()
{
    ScriptBehaviour::Ctor();
    m_Padding = Script::New<RectOffset>();
    m_Padding->Ctor();
    m_RectChildren = Script::New<ObjectList>();
}

void LayoutGroup::set_padding(RectOffset* value)
{
    // Compares the pointer, not the offsets: handing back the same RectOffset after editing it
    // queues no rebuild.
    if (m_Padding == value)
        return;
    m_Padding = value;
    SetDirty();
}

void LayoutGroup::set_childAlignment(int32_t value)
{
    if (m_ChildAlignment == value)
        return;
    m_ChildAlignment = value;
    SetDirty();
}

RectTransform* LayoutGroup::get_rectTransform()
{
    if (m_Rect == nullptr)
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

// True when there is no parent or the parent has no ILayoutGroup component. FirstImplementing does
// not filter by enabled state, so a disabled group on the parent also makes this false.
bool LayoutGroup::get_isRootLayoutGroup()
{
    Transform* parent = get_transform()->get_parent();
    if (ZanthEngine::Object::op_Equality(parent, nullptr))
        return true;
    return LayoutUtility::FirstImplementing(parent, Script::ClassOf<ILayoutGroup>()) == nullptr;
}

void LayoutGroup::CalculateLayoutInputHorizontal()
{
    m_RectChildren->Clear();
    RectTransform* own = get_rectTransform();
    for (int32_t i = 0; i < own->get_childCount(); ++i)
    {
        RectTransform* child = Script::As<RectTransform>(own->GetChild(i));
        // Inactive children and those without a RectTransform take no space.
        if (child == nullptr || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        // The first ILayoutIgnorer on the child decides, whether it is enabled or not.
        System::Object* ignorer = LayoutUtility::FirstImplementing(child, Script::ClassOf<ILayoutIgnorer>());
        if (ignorer != nullptr && Script::CallVirtual<bool>(ignorer, IgnoreLayoutMethod()))
            continue;
        m_RectChildren->Add(child);
    }
}

// The stored totals serve twice: the size getters report them to the parent, and
// SetChildrenAlongAxis reads them back when it shares out the space.
void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    (axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y) = totalMin;
    (axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y) = totalPreferred;
    (axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y) = totalFlexible;
}

float LayoutGroup::OwnSize(int32_t axis)
{
    const Rect rect = get_rectTransform()->get_rect();
    return axis == 0 ? rect.get_width() : rect.get_height();
}

// Returns where the content starts, counted from the left or top edge. With size 200, padding 10
// on both sides and 100 required, the surplus is 80, and centred content starts at 10 + 40 = 50.
// Content that is too large makes the surplus negative, so centred content sticks out on both
// sides.
float LayoutGroup::GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float required = requiredSpaceWithoutPadding +
                           static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const float surplus = OwnSize(axis) - required;
    return static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top()) +
           surplus * AlignmentFactor(m_ChildAlignment, axis);
}

// On axis 1 the inset counts from the top edge, so a larger pos lies lower down.
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size)
{
    if (rect == nullptr)
        return;
    rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Left : RectTransform::Top, pos, size);
}

void LayoutGroup::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

void LayoutGroup::OnDisable()
{
    // Goes straight to LayoutRebuilder, because the IsActive test in SetDirty could drop the
    // request while the group is being switched off.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    UIBehaviour::OnDisable();
}

void LayoutGroup::OnRectTransformDimensionsChange()
{
    UIBehaviour::OnRectTransformDimensionsChange();
    // A nested group gets its size from the layout above it, so only a root group answers a size
    // change with a new request.
    if (get_isRootLayoutGroup())
        SetDirty();
}

void LayoutGroup::SetDirty()
{
    if (IsActive())
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// ----- rows and columns ------------------------------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::Ctor()
{
    // With force expand on for both axes, children fill the group until a caller turns it off.
    LayoutGroup::Ctor();
    m_ChildForceExpandWidth = true;
    m_ChildForceExpandHeight = true;
}

void HorizontalOrVerticalLayoutGroup::set_spacing(float value)
{
    if (m_Spacing == value)
        return;
    m_Spacing = value;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::set_childForceExpandWidth(bool value)
{
    if (m_ChildForceExpandWidth == value)
        return;
    m_ChildForceExpandWidth = value;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::set_childForceExpandHeight(bool value)
{
    if (m_ChildForceExpandHeight == value)
        return;
    m_ChildForceExpandHeight = value;
    SetDirty();
}

// Adds the children up along the layout direction and takes the largest across it. A row on axis 0
// with padding 20, spacing 5 and three children of minimum 50 gets 20 + 3 * 55 - 5 = 180.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int32_t axis, bool isVertical)
{
    const float pad = static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
    // True on the cross axis: axis 1 of a row, or axis 0 of a column.
    const bool alongOtherAxis = isVertical != (axis == 1);
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    const int32_t n = RectChildCount();
    for (int32_t i = 0; i < n; ++i)
    {
        float min, preferred, flexible;
        ChildSizes(RectChild(i), axis, forceExpand, min, preferred, flexible);
        if (alongOtherAxis)
        {
            totalMin = std::max(min + pad, totalMin);
            totalPreferred = std::max(preferred + pad, totalPreferred);
            // Flexible is a weight, not a length, so no padding is added.
            totalFlexible = std::max(flexible, totalFlexible);
        }
        else
        {
            totalMin += min + m_Spacing;
            totalPreferred += preferred + m_Spacing;
            totalFlexible += flexible;
        }
    }
    // Takes off the spacing counted after the last child; the n > 0 test leaves an empty group at
    // its padding alone.
    if (!alongOtherAxis && n > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // Keeps the range that SetChildrenAlongAxis interpolates over from being negative.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Relies on CalcAlongAxis having stored the totals of this axis for the same children. Across the
// layout direction each child is sized by itself; along it the children share the space.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int32_t axis, bool isVertical)
{
    const float size = OwnSize(axis);
    const float pad = static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const bool alongOtherAxis = isVertical != (axis == 1);
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    const int32_t n = RectChildCount();
    if (alongOtherAxis)
    {
        const float innerSize = size - pad;
        for (int32_t i = 0; i < n; ++i)
        {
            RectTransform* child = RectChild(i);
            float min, preferred, flexible;
            ChildSizes(child, axis, forceExpand, min, preferred, flexible);
            // The inner size is raised to the minimum, then capped at the preferred size, or at
            // the full size for a flexible child. With size 100, padding 20, minimum 10 and
            // preferred 50 the child gets 50, or 80 if flexible. The cap comes last and overrides
            // the minimum.
            float childSize = std::max(innerSize, min);
            childSize = std::min(childSize, flexible > 0 ? size : preferred);
            SetChildAlongAxis(child, axis, GetStartOffset(axis, childSize), childSize);
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
    const float totalMin = GetTotalMinSize(axis);
    const float totalPreferred = GetTotalPreferredSize(axis);
    const float totalFlexible = GetTotalFlexibleSize(axis);
    // Alignment matters here only if no child is flexible, since flexible children use up the
    // surplus. GetStartOffset adds the padding itself, so it is taken out of the total first.
    if (totalFlexible == 0 && totalPreferred < size)
        pos = GetStartOffset(axis, totalPreferred - pad);
    // How far children grow from minimum to preferred size. Totals of 100 and 200 in a size of 150
    // give 0.5, so a child with 40 and 80 gets 60. Below the total minimum it stays 0 and the
    // children overflow. Equal totals are left out because they would divide by zero.
    float minMaxLerp = 0;
    if (totalMin != totalPreferred)
        minMaxLerp = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
    // Surplus for each unit of flexible weight: size 300, preferred 200 and a flexible total of 2
    // give 50, which a child of weight 1 gets on top of its preferred size.
    float itemFlexibleMultiplier = 0;
    if (size > totalPreferred && totalFlexible > 0)
        itemFlexibleMultiplier = (size - totalPreferred) / totalFlexible;
    for (int32_t i = 0; i < n; ++i)
    {
        RectTransform* child = RectChild(i);
        float min, preferred, flexible;
        ChildSizes(child, axis, forceExpand, min, preferred, flexible);
        const float childSize = min + (preferred - min) * minMaxLerp + flexible * itemFlexibleMultiplier;
        SetChildAlongAxis(child, axis, pos, childSize);
        pos += childSize + m_Spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal()
{
    // Has to come first: CalcAlongAxis measures the children this call collects.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal()
{
    // Also collects the children before measuring; axis 0 is the cross axis of a column, so the
    // widest child sets the width.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

// ----- grid --------------------------------------------------------------------------------------------

void GridLayoutGroup::Ctor()
{
    LayoutGroup::Ctor();
    // The count set below has no effect until a fixed constraint is chosen.
    m_CellSize = Vector2(100, 100);
    m_ConstraintCount = 2;
}

void GridLayoutGroup::set_startCorner(int32_t value)
{
    if (m_StartCorner == value)
        return;
    m_StartCorner = value;
    SetDirty();
}

void GridLayoutGroup::set_startAxis(int32_t value)
{
    if (m_StartAxis == value)
        return;
    m_StartAxis = value;
    SetDirty();
}

void GridLayoutGroup::set_cellSize(Vector2 value)
{
    if (m_CellSize.x == value.x && m_CellSize.y == value.y)
        return;
    m_CellSize = value;
    SetDirty();
}

void GridLayoutGroup::set_spacing(Vector2 value)
{
    if (m_Spacing.x == value.x && m_Spacing.y == value.y)
        return;
    m_Spacing = value;
    SetDirty();
}

void GridLayoutGroup::set_constraint(int32_t value)
{
    if (m_Constraint == value)
        return;
    m_Constraint = value;
    SetDirty();
}

void GridLayoutGroup::set_constraintCount(int32_t value)
{
    // Raised to 1 before the comparison, since the count is a divisor in CeilCount. Passing 0
    // while 1 is stored therefore queues no rebuild.
    value = std::max(value, 1);
    if (m_ConstraintCount == value)
        return;
    m_ConstraintCount = value;
    SetDirty();
}

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int32_t n = RectChildCount();
    int32_t minColumns, preferredColumns;
    if (m_Constraint == FixedColumnCount)
        minColumns = preferredColumns = m_ConstraintCount;
    else if (m_Constraint == FixedRowCount)
        minColumns = preferredColumns = CeilCount(n, m_ConstraintCount);
    else
    {
        // An unconstrained grid can shrink to one column but prefers a roughly square shape: 10
        // children give ceil(3.16) = 4 columns.
        minColumns = 1;
        preferredColumns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    const float pad = static_cast<float>(m_Padding->get_horizontal());
    // The last column's spacing is taken off again: 4 columns of 100 with spacing 10 and padding
    // 20 make 20 + 440 - 10 = 450. The flexible value of -1 is skipped by LayoutUtility, so the
    // grid claims no surplus.
    SetLayoutInputForAxis(pad + (m_CellSize.x + m_Spacing.x) * static_cast<float>(minColumns) - m_Spacing.x,
                          pad + (m_CellSize.x + m_Spacing.x) * static_cast<float>(preferredColumns) - m_Spacing.x, -1,
                          0);
}

// Must follow the horizontal control pass: without a constraint the row count comes from the
// number of columns that fit the rect's width, which has to be final by now.
void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int32_t n = RectChildCount();
    int32_t minRows;
    if (m_Constraint == FixedColumnCount)
        minRows = CeilCount(n, m_ConstraintCount);
    else if (m_Constraint == FixedRowCount)
        minRows = m_ConstraintCount;
    else
    {
        // The same guard as the cell counts: a non-positive step would divide by zero.
        const int32_t cellCountX = CellsThatFit(OwnSize(0), static_cast<float>(m_Padding->get_horizontal()),
                                                m_CellSize.x, m_Spacing.x);
        // Rounds up, so 7 children at 3 a row need 3 rows, and INT_MAX columns leave a single row.
        minRows = static_cast<int32_t>(std::ceil(static_cast<double>(n) / cellCountX));
    }
    const float value = static_cast<float>(m_Padding->get_vertical()) +
                        (m_CellSize.y + m_Spacing.y) * static_cast<float>(minRows) - m_Spacing.y;
    SetLayoutInputForAxis(value, value, -1, 1);
}

// The horizontal step only sets anchors and sizes. Both coordinates wait for the vertical step,
// because the cell counts and the alignment can depend on the final height as well as the width.
void GridLayoutGroup::SetCellsAlongAxis(int32_t axis)
{
    const int32_t n = RectChildCount();
    if (axis == 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            RectTransform* child = RectChild(i);
            // Both anchors sit on the parent's top left corner, so they span no area and sizeDelta
            // is the cell size itself.
            child->set_anchorMin(Vector2(0, 1));
            child->set_anchorMax(Vector2(0, 1));
            child->set_sizeDelta(m_CellSize);
        }
        return;
    }
    const float width = OwnSize(0), height = OwnSize(1);
    int32_t cellCountX, cellCountY;
    if (m_Constraint == FixedColumnCount)
    {
        cellCountX = m_ConstraintCount;
        cellCountY = CeilCount(n, cellCountX);
    }
    else if (m_Constraint == FixedRowCount)
    {
        cellCountY = m_ConstraintCount;
        cellCountX = CeilCount(n, cellCountY);
    }
    else
    {
        cellCountX = CellsThatFit(width, static_cast<float>(m_Padding->get_horizontal()), m_CellSize.x, m_Spacing.x);
        cellCountY = CellsThatFit(height, static_cast<float>(m_Padding->get_vertical()), m_CellSize.y, m_Spacing.y);
    }
    // The lowest bit of the corner value means right: LowerRight is 3 and 3 % 2 = 1, so its cells
    // are counted from the right and from below.
    const int32_t cornerX = m_StartCorner % 2;
    const int32_t cornerY = (m_StartCorner == LowerLeft || m_StartCorner == LowerRight) ? 1 : 0;
    int32_t cellsPerMainAxis, actualX, actualY;
    if (m_StartAxis == Horizontal)
    {
        // The actual counts are limited to what the children occupy. With room for 5 columns and 2
        // children actualX is 2, so alignment and mirroring work on the used block, not on all the
        // room.
        cellsPerMainAxis = cellCountX;
        actualX = ClampInt(cellCountX, 1, n);
        actualY = ClampInt(cellCountY, 1, static_cast<int32_t>(std::ceil(static_cast<double>(n) / cellsPerMainAxis)));
    }
    else
    {
        cellsPerMainAxis = cellCountY;
        actualY = ClampInt(cellCountY, 1, n);
        actualX = ClampInt(cellCountX, 1, static_cast<int32_t>(std::ceil(static_cast<double>(n) / cellsPerMainAxis)));
    }
    const float requiredX = static_cast<float>(actualX) * m_CellSize.x + static_cast<float>(actualX - 1) * m_Spacing.x;
    const float requiredY = static_cast<float>(actualY) * m_CellSize.y + static_cast<float>(actualY - 1) * m_Spacing.y;
    const float startX = GetStartOffset(0, requiredX), startY = GetStartOffset(1, requiredY);
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t x, y;
        if (m_StartAxis == Horizontal)
        {
            // With 3 cells a row, child 4 lands in column 1 of row 1.
            x = i % cellsPerMainAxis;
            y = i / cellsPerMainAxis;
        }
        else
        {
            x = i / cellsPerMainAxis;
            y = i % cellsPerMainAxis;
        }
        // Mirrors within the used block: of 3 columns, column 0 becomes column 2.
        if (cornerX == 1)
            x = actualX - 1 - x;
        if (cornerY == 1)
            y = actualY - 1 - y;
        SetChildAlongAxis(RectChild(i), 0, startX + (m_CellSize.x + m_Spacing.x) * static_cast<float>(x), m_CellSize.x);
        SetChildAlongAxis(RectChild(i), 1, startY + (m_CellSize.y + m_Spacing.y) * static_cast<float>(y), m_CellSize.y);
    }
}

// One table: the layout groups' classes and their members, in registration order.
void RegisterLayoutGroupClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<LayoutGroup>(image, [](ClassBuilder<LayoutGroup>& c) {
        c.Name("ZanthEngine.UI", "LayoutGroup").Parent<EventSystems::UIBehaviour>().Abstract();
        // The layout code finds components by these interfaces; without them a group would be
        // neither measured nor asked to place its children.
        c.Implements<ILayoutElement>().Implements<ILayoutGroup>().Implements<ILayoutController>();
        ZANTH_PRIVATE_FIELD(m_Padding).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ChildAlignment).Attribute(Script::New<SerializeField>());
        // This cached rect, the totals and the child list carry no SerializeField, as lookups and
        // layout passes fill them again.
        ZANTH_PRIVATE_FIELD(m_Rect);
        ZANTH_PRIVATE_FIELD(m_TotalMinSize);
        ZANTH_PRIVATE_FIELD(m_TotalPreferredSize);
        ZANTH_PRIVATE_FIELD(m_TotalFlexibleSize);
        ZANTH_PRIVATE_FIELD(m_RectChildren);
        ZANTH_METHOD_AS(".ctor", &LayoutGroup::Ctor);
        ZANTH_METHOD(get_padding);
        ZANTH_METHOD(set_padding);
        ZANTH_METHOD(get_childAlignment);
        ZANTH_METHOD(set_childAlignment);
        ZANTH_METHOD(get_rectTransform);
        ZANTH_METHOD(get_rectChildren);
        ZANTH_METHOD(get_isRootLayoutGroup);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(OnRectTransformDimensionsChange);
        ZANTH_VIRTUAL(OnDidApplyAnimationProperties);
        ZANTH_VIRTUAL(CalculateLayoutInputHorizontal);
        // LayoutGroup has no body for this step. The concrete groups below register theirs, and
        // the passes reach them through Script::CallVirtual.
        c.AbstractMethod<void()>("CalculateLayoutInputVertical");
        ZANTH_VIRTUAL(get_minWidth);
        ZANTH_VIRTUAL(get_preferredWidth);
        ZANTH_VIRTUAL(get_flexibleWidth);
        ZANTH_VIRTUAL(get_minHeight);
        ZANTH_VIRTUAL(get_preferredHeight);
        ZANTH_VIRTUAL(get_flexibleHeight);
        ZANTH_VIRTUAL(get_layoutPriority);
        c.AbstractMethod<void()>("SetLayoutHorizontal");
        c.AbstractMethod<void()>("SetLayoutVertical");
        ZANTH_VIRTUAL(OnTransformChildrenChanged);
        ZANTH_METHOD(GetTotalMinSize);
        ZANTH_METHOD(GetTotalPreferredSize);
        ZANTH_METHOD(GetTotalFlexibleSize);
        ZANTH_METHOD(SetLayoutInputForAxis);
        ZANTH_METHOD(GetStartOffset);
        ZANTH_METHOD(SetChildAlongAxis);
        ZANTH_METHOD(SetDirty);
    });
    Script::RegisterClass<HorizontalOrVerticalLayoutGroup>(image, [](ClassBuilder<HorizontalOrVerticalLayoutGroup>& c) {
        c.Name("ZanthEngine.UI", "HorizontalOrVerticalLayoutGroup").Parent<LayoutGroup>().Abstract();
        ZANTH_PRIVATE_FIELD(m_Spacing).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ChildForceExpandWidth).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ChildForceExpandHeight).Attribute(Script::New<SerializeField>());
        ZANTH_METHOD_AS(".ctor", &HorizontalOrVerticalLayoutGroup::Ctor);
        ZANTH_METHOD(get_spacing);
        ZANTH_METHOD(set_spacing);
        ZANTH_METHOD(get_childForceExpandWidth);
        ZANTH_METHOD(set_childForceExpandWidth);
        ZANTH_METHOD(get_childForceExpandHeight);
        ZANTH_METHOD(set_childForceExpandHeight);
        ZANTH_METHOD(CalcAlongAxis);
        ZANTH_METHOD(SetChildrenAlongAxis);
    });
    Script::RegisterClass<HorizontalLayoutGroup>(image, [](ClassBuilder<HorizontalLayoutGroup>& c) {
        c.Name("ZanthEngine.UI", "HorizontalLayoutGroup").Parent<HorizontalOrVerticalLayoutGroup>();
        // Registered again here so that a call through the interface reaches the row's own
        // version, not the one of LayoutGroup.
        ZANTH_VIRTUAL(CalculateLayoutInputHorizontal);
        ZANTH_VIRTUAL(CalculateLayoutInputVertical);
        ZANTH_VIRTUAL(SetLayoutHorizontal);
        ZANTH_VIRTUAL(SetLayoutVertical);
    });
    Script::RegisterClass<VerticalLayoutGroup>(image, [](ClassBuilder<VerticalLayoutGroup>& c) {
        c.Name("ZanthEngine.UI", "VerticalLayoutGroup").Parent<HorizontalOrVerticalLayoutGroup>();
        ZANTH_VIRTUAL(CalculateLayoutInputHorizontal);
        ZANTH_VIRTUAL(CalculateLayoutInputVertical);
        ZANTH_VIRTUAL(SetLayoutHorizontal);
        ZANTH_VIRTUAL(SetLayoutVertical);
    });
    // Derives from LayoutGroup directly, so its spacing is a separate field with one value for
    // each axis.
    Script::RegisterClass<GridLayoutGroup>(image, [](ClassBuilder<GridLayoutGroup>& c) {
        c.Name("ZanthEngine.UI", "GridLayoutGroup").Parent<LayoutGroup>();
        ZANTH_PRIVATE_FIELD(m_StartCorner).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_StartAxis).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_CellSize).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Spacing).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Constraint).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ConstraintCount).Attribute(Script::New<SerializeField>());
        ZANTH_METHOD_AS(".ctor", &GridLayoutGroup::Ctor);
        ZANTH_METHOD(get_startCorner);
        ZANTH_METHOD(set_startCorner);
        ZANTH_METHOD(get_startAxis);
        ZANTH_METHOD(set_startAxis);
        ZANTH_METHOD(get_cellSize);
        ZANTH_METHOD(set_cellSize);
        ZANTH_METHOD(get_spacing);
        ZANTH_METHOD(set_spacing);
        ZANTH_METHOD(get_constraint);
        ZANTH_METHOD(set_constraint);
        ZANTH_METHOD(get_constraintCount);
        ZANTH_METHOD(set_constraintCount);
        ZANTH_VIRTUAL(CalculateLayoutInputHorizontal);
        ZANTH_VIRTUAL(CalculateLayoutInputVertical);
        ZANTH_VIRTUAL(SetLayoutHorizontal);
        ZANTH_VIRTUAL(SetLayoutVertical);
    });
}
} // namespace ZanthEngine::UI
