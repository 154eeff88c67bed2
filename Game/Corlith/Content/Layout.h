#pragma once

// Where the parts of a screen sit. Every screen canvas scales a 640 × 960 layout to the screen (half
// size at 320 × 480), so the numbers here are in those units; y grows upwards.

#include "ScriptApi/Colors.h"

namespace ZanthEngine
{
struct GameObject;
struct RectTransform;
namespace UI
{
struct Image;
}
} // namespace ZanthEngine

namespace Corlith
{
namespace Content
{
inline constexpr float kLayoutWidth = 640;
inline constexpr float kLayoutHeight = 960;

// Anchors of a part in its parent, 0 to 1 on each axis.
struct Anchor
{
    float x, y;
};
inline constexpr Anchor kTop{0.5f, 1}, kMiddle{0.5f, 0.5f}, kBottom{0.5f, 0}, kTopLeft{0, 1}, kTopRight{1, 1},
    kBottomLeft{0, 0}, kBottomRight{1, 0};

// The part's rectangle.
ZanthEngine::RectTransform* RectOf(ZanthEngine::GameObject* part);
// The part's middle sits (x, y) off the anchor point of its parent, and it is width × height big.
void Place(ZanthEngine::GameObject* part, Anchor anchor, float x, float y, float width, float height);
// The part covers its parent, inset by the margin on every side.
void Fill(ZanthEngine::GameObject* part, float inset = 0);
// A flat picture of that colour on the part: what a button shows and what its taps hit.
ZanthEngine::UI::Image* Paint(ZanthEngine::GameObject* part, ZanthEngine::Color color);
// A label's size, alignment (centred unless told) and colour; its text when given.
void Caption(ZanthEngine::GameObject* label, float size, const char* text = nullptr, bool centred = true,
             ZanthEngine::Color color = ZanthEngine::Color(1, 1, 1, 1));

// The game's few colours.
inline constexpr ZanthEngine::Color kButtonColor{0.16f, 0.55f, 0.85f, 1};
inline constexpr ZanthEngine::Color kOkColor{0.22f, 0.7f, 0.3f, 1};
// Panels and the shade under a dialog hide the screen behind them: its text must not show through.
inline constexpr ZanthEngine::Color kPanelColor{0.12f, 0.14f, 0.22f, 1};
inline constexpr ZanthEngine::Color kBarColor{0.2f, 0.24f, 0.36f, 1};
inline constexpr ZanthEngine::Color kArrowColor{0.95f, 0.65f, 0.15f, 1};
inline constexpr ZanthEngine::Color kShadeColor{0, 0, 0, 0.85f};
} // namespace Content
} // namespace Corlith
