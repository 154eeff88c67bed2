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
struct Camera;
} // namespace ZanthEngine
namespace ZanthEngine::UI
{
struct ScrollRect;
struct InputField;
} // namespace ZanthEngine::UI

namespace Corlith
{
struct RectTransformDynamics;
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

// ---- sliding panels and cells ----
// The part slides in and out, fading, hidden until the screen shows it.
RectTransformDynamics* Sliding(ZanthEngine::GameObject* part);
// A picture under the parent.
ZanthEngine::UI::Image* ImagePart(const char* name, ZanthEngine::GameObject* parent);
// A sliding panel placed in its parent.
RectTransformDynamics* PlacedPanel(const char* name, ZanthEngine::GameObject* parent, Anchor anchor, float x, float y,
                                   float width, float height);
// A sliding button that calls the controller's method; its caption is the child "Label".
RectTransformDynamics* PlacedSlidingButton(const char* name, ZanthEngine::GameObject* parent, Anchor anchor, float x,
                                           float y, float width, float height, ZanthEngine::Color color,
                                           const char* caption, System::Object* target, const char* method);
// The hero as the look shows it: the body, and the head drawn over its top.
void HeroPictures(ZanthEngine::GameObject* parent, float size, ZanthEngine::UI::Image*& head,
                  ZanthEngine::UI::Image*& body);
// A list cell's prefab root, kCellWidth wide, that slides.
ZanthEngine::GameObject* CellRoot(const char* name, float height);
// An indexed button of a cell; its type comes with the prefab.
ZanthEngine::GameObject* CellButton(const char* name, ZanthEngine::GameObject* parent, const char* type, float x, float y,
                                    float width, float height, ZanthEngine::Color color, const char* caption);
// A player's hero on a cell, body under head, side × side; the cell's data gives the pictures.
void CellHero(ZanthEngine::GameObject* cell, float x, float y, float side);
// A square picture on a button, side × side: the taps go to the button.
ZanthEngine::GameObject* SquareImage(const char* name, ZanthEngine::GameObject* parent, Anchor anchor, float x, float y,
                                     float side);
// A friends screen: the canvas, the top bar, the list under it down to the inbox's tab, the inbox.
Table* FriendsListScene();

// ---- the play scenes ----
// The scene's orthographic main camera at (x, y, z), seeing twice the size high, clearing to the colour.
ZanthEngine::Camera* MakeMainCamera(float x, float y, float z, float orthographicSize, ZanthEngine::Color background);
// The screen canvas with the scene's event system.
ZanthEngine::GameObject* PlayCanvas();
// The main camera of the maze's play scenes (with the scene's screen shaker) and their canvas.
ZanthEngine::GameObject* PlaySceneCanvas();
// The scene's one screen shaker, which explosions and the shake action move the main camera with.
void MakeScreenShake();
// A picture button that slides in and out, starting as asked; its picture when asked for.
RectTransformDynamics* PlayButton(const char* name, ZanthEngine::GameObject* canvas, bool startHidden,
                                  ZanthEngine::UI::Image** image);
// The button on the object calls the target's method when pressed.
void Press(ZanthEngine::GameObject* button, System::Object* target, const char* method);

inline constexpr float kCellWidth = 600;
// The height of the menu screens' top bar.
inline constexpr float kUnderTopBar = 110;
inline constexpr ZanthEngine::Color kCellColor{0.2f, 0.24f, 0.36f, 0.9f};
inline constexpr ZanthEngine::Color kDarkText{0.1f, 0.1f, 0.15f, 1};
} // namespace Content
} // namespace Corlith
