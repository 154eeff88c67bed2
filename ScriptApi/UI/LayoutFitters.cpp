/*
 * Implements three layout components and registers them with the script runtime. LayoutElement
 * holds size values for layout, ContentSizeFitter sizes its own rect to its minimum or preferred
 * size, and AspectRatioFitter keeps its rect at a width to height ratio. Their setters ignore an
 * unchanged value and otherwise call SetDirty. For the first two that requests a layout rebuild if
 * the component is active, while AspectRatioFitter recomputes its rect at once.
 */
#include "ScriptApi/UI/LayoutFitters.h"

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/Vectors.h"

namespace ZanthEngine::UI
{
// ----- LayoutElement -----------------------------------------------------------------------------------

void LayoutElement::Ctor()
{
    ScriptBehaviour::Ctor();
    // Sizes start at -1 rather than 0, so one that was not set differs from a real size of zero.
    m_MinWidth = m_MinHeight = m_PreferredWidth = m_PreferredHeight = m_FlexibleWidth = m_FlexibleHeight = -1;
}

void LayoutElement::set_ignoreLayout(bool value)
{
    if (m_IgnoreLayout == value)
        return;
    m_IgnoreLayout = value;
    SetDirty();
}

// Shared compare-and-store step for a size member, passed by reference. The comparison is exact,
// so even a tiny change requests a rebuild; NaN never equals itself, so storing it requests one
// every time.
void LayoutElement::Store(float& field, float value)
{
    if (field == value)
        return;
    field = value;
    SetDirty();
}

void LayoutElement::OnEnable()
{
    UIBehaviour::OnEnable();
    // Runs after the base class has handled enabling, because SetDirty does nothing unless the
    // element is active.
    SetDirty();
}

void LayoutElement::OnDisable()
{
    SetDirty();
    UIBehaviour::OnDisable();
}

void LayoutElement::SetDirty()
{
    if (IsActive())
        LayoutRebuilder::MarkLayoutForRebuild(Script::As<RectTransform>(get_transform()));
}

// ----- ContentSizeFitter -------------------------------------------------------------------------------

void ContentSizeFitter::set_horizontalFit(int32_t value)
{
    // Storing the same mode again must not request another rebuild.
    if (m_HorizontalFit == value)
        return;
    m_HorizontalFit = value;
    SetDirty();
}

void ContentSizeFitter::set_verticalFit(int32_t value)
{
    if (m_VerticalFit == value)
        return;
    m_VerticalFit = value;
    SetDirty();
}

RectTransform* ContentSizeFitter::get_rectTransform()
{
    // Looked up on first use and then kept. A failed lookup leaves the member null, so the next
    // call tries again.
    if (m_Rect == nullptr)
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

void ContentSizeFitter::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

void ContentSizeFitter::OnDisable()
{
    // Calls the rebuilder directly instead of SetDirty, whose IsActive check could drop the
    // request while the component is being disabled.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    UIBehaviour::OnDisable();
}

// Sizes one axis: 0 uses the horizontal mode, any other value the vertical one. The number is also
// cast to RectTransform::Axis, so it has to match that enum.
void ContentSizeFitter::HandleSelfFittingAlongAxis(int32_t axis)
{
    const int32_t mode = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    // Any other mode leaves the size on this axis as it is.
    if (mode != MinSize && mode != PreferredSize)
        return;
    RectTransform* rect = get_rectTransform();
    const float size =
        mode == MinSize ? LayoutUtility::GetMinSize(rect, axis) : LayoutUtility::GetPreferredSize(rect, axis);
    rect->SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
}

void ContentSizeFitter::SetDirty()
{
    if (IsActive())
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// ----- AspectRatioFitter -------------------------------------------------------------------------------

void AspectRatioFitter::Ctor()
{
    ScriptBehaviour::Ctor();
    // Starts as a square. UpdateRect ignores a ratio of 0, so a fitter left at 0 would have no
    // effect until a ratio was set.
    m_AspectRatio = 1;
}

void AspectRatioFitter::set_aspectMode(int32_t value)
{
    if (m_AspectMode == value)
        return;
    m_AspectMode = value;
    SetDirty();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (m_AspectRatio == value)
        return;
    m_AspectRatio = value;
    SetDirty();
}

RectTransform* AspectRatioFitter::get_rectTransform()
{
    if (m_Rect == nullptr)
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

void AspectRatioFitter::OnDisable()
{
    // Requests a rebuild without an IsActive check; UpdateRect would return early for an inactive
    // fitter and change nothing.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    UIBehaviour::OnDisable();
}

// Recomputes the rect from the current mode and ratio, where the ratio is width divided by height.
// The first two modes derive one side from the other; the last two size the rect against its
// parent.
void AspectRatioFitter::UpdateRect()
{
    if (!IsActive())
        return;
    // A ratio of zero or below has no meaningful rect (it would divide by zero): leave the rect alone.
    if (m_AspectMode == None || !(m_AspectRatio > 0))
        return;
    RectTransform* rect = get_rectTransform();
    if (m_AspectMode == HeightControlsWidth)
    {
        // A height of 200 with a ratio of 1.5 gives a width of 300. The height is only read, so
        // the two sides do not chase each other.
        rect->SetSizeWithCurrentAnchors(RectTransform::Horizontal, rect->get_rect().get_height() * m_AspectRatio);
        return;
    }
    if (m_AspectMode == WidthControlsHeight)
    {
        // The inverse case: a width of 300 with a ratio of 1.5 gives a height of 200.
        rect->SetSizeWithCurrentAnchors(RectTransform::Vertical, rect->get_rect().get_width() / m_AspectRatio);
        return;
    }
    if (m_AspectMode != FitInParent && m_AspectMode != EnvelopeParent)
        return;
    // The size delta worked out below is right only with anchors at the parent's corners, so they
    // are set here whatever they were before.
    rect->set_anchorMin(Vector2(0, 0));
    rect->set_anchorMax(Vector2(1, 1));
    rect->set_anchoredPosition(Vector2(0, 0));
    // Stays zero when the parent has no RectTransform, and both deltas then come out as zero.
    Vector2 parentSize(0, 0);
    if (RectTransform* parent = Script::As<RectTransform>(rect->get_parent()))
        parentSize = Vector2(parent->get_rect().get_width(), parent->get_rect().get_height());
    // Anchors stretch over the parent, so the size delta is the wanted size less the parent's.
    Vector2 sizeDelta(0, 0);
    // True on the left means the parent is wider than the ratio asks for. With a 400 by 200 parent
    // and a ratio of 1, fitting takes the else branch: x is 200 - 400 = -200, giving 200 by 200
    // inside the parent. Enveloping sets y to 400 - 200 = 200, giving 400 by 400, which covers it.
    // The other axis keeps a delta of 0 and so matches the parent.
    if ((parentSize.y * m_AspectRatio < parentSize.x) != (m_AspectMode == FitInParent))
        sizeDelta.y = parentSize.x / m_AspectRatio - parentSize.y;
    else
        sizeDelta.x = parentSize.y * m_AspectRatio - parentSize.x;
    rect->set_sizeDelta(sizeDelta);
}

// Applies the change immediately instead of queueing a rebuild, so the rect is up to date when a
// setter returns.
void AspectRatioFitter::SetDirty()
{
    UpdateRect();
}

// Registers the three classes in the given image, with their base class, interfaces, fields and
// methods. A member renamed in C++ has to be changed here as well.
void RegisterLayoutFitterClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<LayoutElement>(image, [](ClassBuilder<LayoutElement>& c) {
        c.Name("ZanthEngine.UI", "LayoutElement").Parent<EventSystems::UIBehaviour>();
        c.Implements<ILayoutElement>().Implements<ILayoutIgnorer>();
        ZANTH_PRIVATE_FIELD(m_IgnoreLayout).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_MinWidth).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_MinHeight).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_PreferredWidth).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_PreferredHeight).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FlexibleWidth).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FlexibleHeight).Attribute(Script::New<SerializeField>());
        // The constructor needs its script name given separately, because it differs from the C++
        // method name.
        ZANTH_METHOD_AS(".ctor", &LayoutElement::Ctor);
        ZANTH_VIRTUAL(get_ignoreLayout);
        ZANTH_VIRTUAL(set_ignoreLayout);
        ZANTH_VIRTUAL(CalculateLayoutInputHorizontal);
        ZANTH_VIRTUAL(CalculateLayoutInputVertical);
        ZANTH_VIRTUAL(get_minWidth);
        ZANTH_VIRTUAL(set_minWidth);
        ZANTH_VIRTUAL(get_minHeight);
        ZANTH_VIRTUAL(set_minHeight);
        ZANTH_VIRTUAL(get_preferredWidth);
        ZANTH_VIRTUAL(set_preferredWidth);
        ZANTH_VIRTUAL(get_preferredHeight);
        ZANTH_VIRTUAL(set_preferredHeight);
        ZANTH_VIRTUAL(get_flexibleWidth);
        ZANTH_VIRTUAL(set_flexibleWidth);
        ZANTH_VIRTUAL(get_flexibleHeight);
        ZANTH_VIRTUAL(set_flexibleHeight);
        ZANTH_VIRTUAL(get_layoutPriority);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(OnBeforeTransformParentChanged);
        ZANTH_VIRTUAL(OnTransformParentChanged);
        ZANTH_VIRTUAL(OnDidApplyAnimationProperties);
        ZANTH_METHOD(SetDirty);
    });
    Script::RegisterClass<ContentSizeFitter>(image, [](ClassBuilder<ContentSizeFitter>& c) {
        c.Name("ZanthEngine.UI", "ContentSizeFitter").Parent<EventSystems::UIBehaviour>();
        c.Implements<ILayoutSelfController>().Implements<ILayoutController>();
        ZANTH_PRIVATE_FIELD(m_HorizontalFit).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_VerticalFit).Attribute(Script::New<SerializeField>());
        // Has no SerializeField, unlike the two modes: it is only a cache that get_rectTransform
        // can fill again.
        ZANTH_PRIVATE_FIELD(m_Rect);
        ZANTH_METHOD(get_horizontalFit);
        ZANTH_METHOD(set_horizontalFit);
        ZANTH_METHOD(get_verticalFit);
        ZANTH_METHOD(set_verticalFit);
        ZANTH_METHOD(get_rectTransform);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(OnRectTransformDimensionsChange);
        ZANTH_VIRTUAL(SetLayoutHorizontal);
        ZANTH_VIRTUAL(SetLayoutVertical);
        ZANTH_METHOD(SetDirty);
    });
    Script::RegisterClass<AspectRatioFitter>(image, [](ClassBuilder<AspectRatioFitter>& c) {
        c.Name("ZanthEngine.UI", "AspectRatioFitter").Parent<EventSystems::UIBehaviour>();
        c.Implements<ILayoutSelfController>().Implements<ILayoutController>();
        ZANTH_PRIVATE_FIELD(m_AspectMode).Attribute(Script::New<SerializeField>());
        // The mode and ratio are the fitter's serialized settings; the rect itself is derived from
        // them in UpdateRect.
        ZANTH_PRIVATE_FIELD(m_AspectRatio).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Rect);
        ZANTH_METHOD_AS(".ctor", &AspectRatioFitter::Ctor);
        ZANTH_METHOD(get_aspectMode);
        ZANTH_METHOD(set_aspectMode);
        ZANTH_METHOD(get_aspectRatio);
        ZANTH_METHOD(set_aspectRatio);
        ZANTH_METHOD(get_rectTransform);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(OnRectTransformDimensionsChange);
        ZANTH_VIRTUAL(SetLayoutHorizontal);
        ZANTH_VIRTUAL(SetLayoutVertical);
        ZANTH_METHOD(UpdateRect);
        ZANTH_METHOD(SetDirty);
    });
}
} // namespace ZanthEngine::UI
