#pragma once

// Parts the menu and play screens share: captioned buttons, labels in place, scrolling lists and
// list cells, all in the 640 x 960 layout units of Layout.h.

#include "Game/Corlith/Content/Layout.h"

namespace System
{
struct Object;
}
namespace ZanthEngine
{
enum class TextAnchor : int32_t;
}
namespace ZanthEngine::UI
{
struct ScrollRect;
struct InputField;
}

namespace Corlith
{
struct Table;
namespace Content
{
// A label placed in its parent: font size, text, centred or left-aligned, colour.
ZanthEngine::GameObject* PlacedLabel(const char* name, ZanthEngine::GameObject* parent, Anchor anchor, float x, float y,
                                     float width, float height, float size, const char* text, bool centred = true,
                                     ZanthEngine::Color color = ZanthEngine::Color(1, 1, 1, 1));
// A coloured plate with a Button and its caption in a child "Label"; when a target is given, the
// button calls its method.
ZanthEngine::GameObject* PlacedButton(const char* name, ZanthEngine::GameObject* parent, Anchor anchor, float x, float y,
                                      float width, float height, ZanthEngine::Color color, const char* caption,
                                      System::Object* target = nullptr, const char* method = nullptr);
// The view shows its "Content" child through a mask and scrolls it along one axis; the content is
// anchored and pivoted at the anchor, contentWidth × contentHeight big.
ZanthEngine::UI::ScrollRect* MaskedScrollView(ZanthEngine::GameObject* view, Anchor contentAnchor, float contentWidth,
                                              float contentHeight, bool horizontal);
// A vertical scrolling list, clipped to its place, whose cells stack from its top.
Table* ScrollingTable(const char* name, ZanthEngine::GameObject* parent, Anchor anchor, float x, float y, float width,
                      float height);
// The field's typed text in the built-in font (the field takes no keyboard without it), dark and plain.
ZanthEngine::UI::InputField* AddTypedText(ZanthEngine::GameObject* field, int32_t fontSize, ZanthEngine::TextAnchor alignment);
// A text field on a light plate: the typed text and a grey placeholder while it is empty.
ZanthEngine::GameObject* PlacedTextField(const char* name, ZanthEngine::GameObject* parent, Anchor anchor, float x, float y,
                                         float width, float height, const char* placeholder);
// The list of a menu screen: from `top` below the screen's top edge (under the top bar, and the tabs
// when there are any) down to the inbox's tab.
Table* ScreenTable(const char* name, ZanthEngine::GameObject* canvas, float top);
// A list cell's root: width × height, stacked from the top of its list by the table, on a plate of the colour.
void CellPlate(ZanthEngine::GameObject* root, float width, float height, ZanthEngine::Color color);

inline constexpr float kCellWidth = 600;
// The height of the menu screens' top bar.
inline constexpr float kUnderTopBar = 110;
inline constexpr ZanthEngine::Color kCellColor{0.2f, 0.24f, 0.36f, 0.9f};
inline constexpr ZanthEngine::Color kDarkText{0.1f, 0.1f, 0.15f, 1};
} // namespace Content
} // namespace Corlith
