#include "Game/Corlith/Services/UIParts.h"

#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/UI/CanvasScaler.h"
#include "ScriptApi/UI/Graphic.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

ZE::GameObject* ChildNamed(ZE::GameObject* parent, const char* name)
{
    if (parent == nullptr)
        return nullptr;
    ZE::Transform* child = parent->get_transform()->Find(Script::NewString(name));
    return child != nullptr ? child->get_gameObject() : nullptr;
}

void SetLabel(ZE::GameObject* labelObject, System::String* text)
{
    if (auto* label = labelObject != nullptr ? labelObject->GetComponent<GlyphKit::GlyphTextUI>() : nullptr)
        label->set_text(text);
}

void SetChildLabel(ZE::GameObject* parent, const char* child, System::String* text)
{
    SetLabel(ChildNamed(parent, child), text);
}

void SetChildLabel(ZE::GameObject* parent, const char* child, const std::string& text)
{
    SetChildLabel(parent, child, Script::NewString(text.c_str()));
}

std::string LabelOf(ZE::GameObject* labelObject)
{
    auto* label = labelObject != nullptr ? labelObject->GetComponent<GlyphKit::GlyphTextUI>() : nullptr;
    return label != nullptr && label->get_text() != nullptr ? std::string(Script::ToUTF8(label->get_text()).c_str())
                                                           : std::string();
}

void SetLabelColor(ZE::GameObject* labelObject, ZE::Color color)
{
    if (auto* label = labelObject != nullptr ? labelObject->GetComponent<GlyphKit::GlyphTextUI>() : nullptr)
        label->set_color(color);
}

float GrowCellToFitLabel(ZE::GameObject* cell, ZE::GameObject* labelObject, int32_t lines, ZE::GameObject* parent)
{
    auto* label = labelObject != nullptr ? labelObject->GetComponent<GlyphKit::GlyphTextUI>() : nullptr;
    auto* cellRect = cell != nullptr ? Script::As<ZE::RectTransform>(cell->get_transform()) : nullptr;
    auto* labelRect = label != nullptr ? Script::As<ZE::RectTransform>(labelObject->get_transform()) : nullptr;
    if (cellRect == nullptr || labelRect == nullptr || labelObject->get_transform()->get_parent() != cell->get_transform())
        return 0;
    if (parent != nullptr)
        cell->get_transform()->SetParent(parent->get_transform(), false);
    const float line = label->get_fontSize() * kGrownLineHeight;
    float grown = 0;
    for (int32_t i = 0; i < lines; ++i)
    {
        // A cell not yet in a table hears no size change: the label takes its box as it is now.
        label->ComputeMarginSize();
        label->set_hasChanged(true);
        label->ForceMeshUpdate();
        if (!label->get_isTextTruncated())
            break;
        // The cell grows about its middle: each part anchored at a height moves to keep its distance
        // from the cell's top (its anchor moves with the cell), and the label grows by the line below.
        ZE::Transform* t = cell->get_transform();
        for (int32_t c = 0; c < t->get_childCount(); ++c)
            if (auto* part = Script::As<ZE::RectTransform>(t->GetChild(c)))
            {
                const float anchor = part->get_anchorMin().y;
                if (anchor != part->get_anchorMax().y)
                    continue;
                ZE::Vector2 at = part->get_anchoredPosition();
                at.y += line * (1 - anchor);
                part->set_anchoredPosition(at);
            }
        ZE::Vector2 size = cellRect->get_sizeDelta();
        cellRect->set_sizeDelta(ZE::Vector2(size.x, size.y + line));
        ZE::Vector2 at = labelRect->get_anchoredPosition();
        labelRect->set_anchoredPosition(ZE::Vector2(at.x, at.y - line / 2));
        size = labelRect->get_sizeDelta();
        labelRect->set_sizeDelta(ZE::Vector2(size.x, size.y + line));
        grown += line;
    }
    return grown;
}

ZE::Color LabelColorOf(ZE::GameObject* labelObject)
{
    auto* label = labelObject != nullptr ? labelObject->GetComponent<GlyphKit::GlyphTextUI>() : nullptr;
    return label != nullptr ? label->get_color() : ZE::Color(0, 0, 0, 0);
}

ZE::GameObject* NewScreenCanvas()
{
    ZE::GameObject* canvas = ZE::GameObject::New("Canvas");
    canvas->AddComponent<ZE::RectTransform>();
    canvas->AddComponent<ZE::Canvas>()->set_renderMode(ZE::RenderMode::ScreenSpaceOverlay);
    // The layout is drawn for 640 x 960 and scaled so the whole of it fits the screen: on a phone's
    // portrait screen that is its width; a wider window (a desktop's) shows it all at its height.
    auto* scaler = canvas->AddComponent<ZE::UI::CanvasScaler>();
    scaler->set_uiScaleMode(ZE::UI::CanvasScaler::ScaleWithScreenSize);
    scaler->set_referenceResolution(ZE::Vector2(640, 960));
    scaler->set_screenMatchMode(ZE::UI::CanvasScaler::Expand);
    // Taps reach the canvas's buttons through its pictures.
    canvas->AddComponent<ZE::UI::GraphicRaycaster>();
    return canvas;
}

ZE::GameObject* NewUIObject(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* made = ZE::GameObject::New(name);
    made->AddComponent<ZE::RectTransform>();
    if (parent != nullptr)
        made->get_transform()->SetParent(parent->get_transform(), false);
    return made;
}

ZE::GameObject* NewLabelObject(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* made = NewUIObject(name, parent);
    made->AddComponent<ZE::CanvasRenderer>();
    made->AddComponent<GlyphKit::GlyphTextUI>();
    return made;
}
} // namespace Corlith
