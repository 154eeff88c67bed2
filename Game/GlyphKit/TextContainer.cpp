/*
 * Holds the rectangle, pivot and margins of a text area and derives its corners in local and world
 * space. The setters store their value, raise m_hasChanged and go through OnContainerChanged,
 * which rebuilds the corners and flags the transform. Pivot and anchor describe the same thing, so
 * setting one updates the other. Awake fills in defaults for a container without a size, and
 * nothing here lowers m_hasChanged again.
 */
#include "Game/GlyphKit/TextContainer.h"

#include "Game/GlyphKit/GlyphText.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"

namespace GlyphKit
{
namespace
{
// Indexed by anchor value, in rows from y = 1 down to y = 0, each from x = 0 to x = 1. GetPivot
// and GetAnchorPosition both depend on this order.
const Vector2 kPivots[9] = {Vector2(0, 1),   Vector2(0.5f, 1),   Vector2(1, 1), Vector2(0, 0.5f), Vector2(0.5f, 0.5f),
                            Vector2(1, 0.5f), Vector2(0, 0), Vector2(0.5f, 0), Vector2(1, 0)};

bool Alive(ZanthEngine::Object* object)
{
    return object != nullptr && ZanthEngine::Object::op_Inequality(object, nullptr);
}
} // namespace

void TextContainer::Ctor()
{
    ScriptBehaviour::Ctor();
    // The pivot isn't set here; Awake derives it from this anchor when the container has no size.
    m_anchorPosition = int32_t(TextContainerAnchors::Middle);
    m_isAutoFitting = true;
}

// An anchor outside 0 to 8 has no entry in the table and gives (0, 0).
Vector2 TextContainer::GetPivot(TextContainerAnchors anchor)
{
    const int32_t i = int32_t(anchor);
    return i >= 0 && i < 9 ? kPivots[i] : Vector2(0, 0);
}

// A pivot that matches none of the nine, such as (0.25, 0.5), gives Custom.
TextContainerAnchors TextContainer::GetAnchorPosition(Vector2 pivot)
{
    for (int32_t i = 0; i < 9; ++i)
        if (pivot == kPivots[i])
            return TextContainerAnchors(i);
    return TextContainerAnchors::Custom;
}

void TextContainer::set_pivot(Vector2 value)
{
    if (value == m_pivot)
        return;
    m_pivot = value;
    m_anchorPosition = int32_t(GetAnchorPosition(value));
    m_hasChanged = true;
    OnContainerChanged();
}

void TextContainer::set_anchorPosition(TextContainerAnchors value)
{
    if (int32_t(value) == m_anchorPosition)
        return;
    m_anchorPosition = int32_t(value);
    m_pivot = GetPivot(value);
    m_hasChanged = true;
    OnContainerChanged();
}

// Leaves the default-width and default-height flags as they are, unlike set_size.
void TextContainer::set_rect(ZanthEngine::Rect value)
{
    if (value == m_rect)
        return;
    m_rect = value;
    m_hasChanged = true;
    OnContainerChanged();
}

void TextContainer::set_size(Vector2 value)
{
    if (value == get_size())
        return;
    SetRect(value);
    m_hasChanged = true;
    // An explicit size ends the default state of both dimensions.
    m_isDefaultWidth = false;
    m_isDefaultHeight = false;
    OnContainerChanged();
}

// There is no test for an equal value: setting the current width again still clears its default
// flag and reports a change. The height's flag is untouched.
void TextContainer::set_width(float value)
{
    SetRect(Vector2(value, m_rect.get_height()));
    m_hasChanged = true;
    m_isDefaultWidth = false;
    OnContainerChanged();
}

void TextContainer::set_height(float value)
{
    SetRect(Vector2(m_rect.get_width(), value));
    m_hasChanged = true;
    m_isDefaultHeight = false;
    OnContainerChanged();
}

void TextContainer::set_margins(Vector4 value)
{
    if (value == m_margins)
        return;
    m_margins = value;
    m_hasChanged = true;
    OnContainerChanged();
}

// Keeps the position and replaces just the size.
void TextContainer::SetRect(Vector2 size)
{
    m_rect = ZanthEngine::Rect(m_rect.get_x(), m_rect.get_y(), size.x, size.y);
}

// Corners run bottom left, top left, top right, bottom right, with the pivot at the origin. A 10 x
// 4 area with pivot (0.5, 0.5) gives (-5, -2), (-5, 2), (5, 2), (5, -2). Margins and the
// rectangle's own x and y play no part.
void TextContainer::UpdateCorners()
{
    const float w = m_rect.get_width(), h = m_rect.get_height(), px = m_pivot.x, py = m_pivot.y;
    m_corners[0] = Vector3(-px * w, -py * h, 0);
    m_corners[1] = Vector3(-px * w, (1 - py) * h, 0);
    m_corners[2] = Vector3((1 - px) * w, (1 - py) * h, 0);
    m_corners[3] = Vector3((1 - px) * w, -py * h, 0);
}

void TextContainer::UpdateWorldCorners()
{
    // Without a live transform the previous world corners and normal stay.
    if (!Alive(m_transform))
        return;
    const Vector3 p = m_transform->get_position();
    for (int i = 0; i < 4; ++i)
        m_worldCorners[i] = p + m_transform->TransformDirection(m_corners[i]);
    // The cross product of the left and bottom edges, not normalized, so its length depends on the
    // size. An area with no width or no height gives a zero vector.
    m_normal = Vector3::Cross(m_worldCorners[1] - m_worldCorners[0], m_worldCorners[3] - m_worldCorners[0]);
}

// Recomputed on each call, because the transform can move without any setter here running. The
// pointer is to the container's own array of four, which the next update overwrites.
const Vector3* TextContainer::GetWorldCorners()
{
    UpdateWorldCorners();
    return m_worldCorners;
}

// The local corners must come first, as the world corners are built from them.
void TextContainer::OnContainerChanged()
{
    UpdateCorners();
    UpdateWorldCorners();
    if (Alive(m_transform))
        m_transform->set_hasChanged(true);
}

void TextContainer::Awake()
{
    m_transform = get_transform();
    m_glyphText = GetComponent<GlyphText>();
    // A container with both dimensions set keeps its stored values. If either is 0, the defaults
    // below apply.
    if (m_rect.get_width() != 0 && m_rect.get_height() != 0)
        return;
    // An old text's line length becomes the width; an unset one (0) counts as none.
    if (m_glyphText != nullptr && m_glyphText->m_lineLength != 72 && m_glyphText->m_lineLength != 0)
    {
        ZanthEngine::Debug::LogWarning(Script::NewString(legacyLineLengthWarning));
        m_isDefaultHeight = true;
        m_anchorPosition = m_glyphText->m_anchor;
        m_pivot = GetPivot(TextContainerAnchors(m_anchorPosition));
        // The width comes from the text while the height keeps its stored value, marked as default
        // above.
        m_rect.set_width(m_glyphText->m_lineLength);
    }
    else
    {
        m_isDefaultWidth = true;
        m_isDefaultHeight = true;
        m_pivot = GetPivot(TextContainerAnchors(m_anchorPosition));
        m_rect.set_width(0);
        m_rect.set_height(0);
    }
    m_margins = Vector4(0, 0, 0, 0);
    // Updates the local corners alone; the world corners follow with OnContainerChanged or
    // GetWorldCorners.
    UpdateCorners();
}

void TextContainer::OnEnable()
{
    if (!Alive(m_transform))
        m_transform = get_transform();
    OnContainerChanged();
}

// Can't tell which field was edited, so it reports a change and rebuilds the corners every time.
void TextContainer::OnValidate()
{
    m_hasChanged = true;
    OnContainerChanged();
}

// The corners and the normal aren't registered as fields; they can be rebuilt from the rectangle,
// pivot and transform.
ZANTH_REGISTER(TextContainer)
{
    c.Name("GlyphKit", "TextContainer").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_FIELD(m_hasChanged);
    ZANTH_FIELD(m_pivot);
    ZANTH_FIELD(m_anchorPosition);
    ZANTH_FIELD(m_rect);
    ZANTH_FIELD(m_isDefaultWidth);
    ZANTH_FIELD(m_isDefaultHeight);
    ZANTH_FIELD(m_isAutoFitting);
    ZANTH_FIELD(m_margins);
    ZANTH_PRIVATE_FIELD(m_transform);
    ZANTH_METHOD_AS(".ctor", &TextContainer::Ctor);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(OnEnable);
    ZANTH_METHOD(OnDisable);
    ZANTH_METHOD(OnValidate);
}

void RegisterTextContainerClasses(Script::Image* image)
{
    Script::RegisterClass<TextContainer>(image);
}
} // namespace GlyphKit
