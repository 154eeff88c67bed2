/*
 * Positions and styles interface parts that already exist. Place and Fill overwrite a part's
 * anchors, pivot, position and size in full, so the later call wins, while Paint and Caption set
 * what is drawn. The rectangle helpers need a part whose transform is a RectTransform.
 */
#include "Game/Corlith/Content/Layout.h"

#include "Game/GlyphKit/GlyphTextUI.h"
#include "Game/GlyphKit/TextRecords.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

ZE::RectTransform* RectOf(ZE::GameObject* part) { return Script::As<ZE::RectTransform>(part->get_transform()); }

void Place(ZE::GameObject* part, Anchor anchor, float x, float y, float width, float height)
{
    ZE::RectTransform* rect = RectOf(part);
    // With both anchors on one point, sizeDelta is the size itself: kTop with y -190 and height
    // 160 spans 110 to 270 units below the parent's top edge.
    rect->set_anchorMin(ZE::Vector2(anchor.x, anchor.y));
    rect->set_anchorMax(ZE::Vector2(anchor.x, anchor.y));
    rect->set_pivot(ZE::Vector2(0.5f, 0.5f));
    rect->set_anchoredPosition(ZE::Vector2(x, y));
    rect->set_sizeDelta(ZE::Vector2(width, height));
}

void Fill(ZE::GameObject* part, float inset)
{
    ZE::RectTransform* rect = RectOf(part);
    rect->set_anchorMin(ZE::Vector2(0, 0));
    rect->set_anchorMax(ZE::Vector2(1, 1));
    rect->set_pivot(ZE::Vector2(0.5f, 0.5f));
    rect->set_anchoredPosition(ZE::Vector2(0, 0));
    // The anchors lie on the parent's corners, so sizeDelta is added to its size: inset 10 in a
    // 640 wide parent gives -20, hence 620.
    rect->set_sizeDelta(ZE::Vector2(-2 * inset, -2 * inset));
}

ZE::UI::Image* Paint(ZE::GameObject* part, ZE::Color color)
{
    if (part->GetComponent<ZE::CanvasRenderer>() == nullptr)
        part->AddComponent<ZE::CanvasRenderer>();
    auto* image = part->GetComponent<ZE::UI::Image>();
    // An image already there is reused, so painting a part again just recolours it.
    if (image == nullptr)
        image = part->AddComponent<ZE::UI::Image>();
    image->set_color(color);
    return image;
}

void Caption(ZE::GameObject* label, float size, const char* text, bool centred, ZE::Color color)
{
    auto* glyphs = label->GetComponent<GlyphKit::GlyphTextUI>();
    if (glyphs == nullptr)
        return;
    glyphs->set_fontSize(size);
    glyphs->set_alignment(int32_t(centred ? GlyphKit::TextAlignmentOptions::Center : GlyphKit::TextAlignmentOptions::Left));
    glyphs->set_color(color);
    // Whatever the text (a name, a title or a message from the server included), it stays inside its
    // box: what does not fit ends in an ellipsis.
    glyphs->set_OverflowMode(int32_t(GlyphKit::TextOverflowModes::Ellipsis));
    // Null keeps the label's present text; the styling above still applies.
    if (text != nullptr)
        glyphs->set_text(Script::NewString(text));
}
} // namespace Content
} // namespace Corlith
