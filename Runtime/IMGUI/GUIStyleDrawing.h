#pragma once

// Drawing and measuring controls with a GUIStyle record (Runtime/ScriptBehaviours/GUIStyleRecords.h):
// the background of the state the flags choose, nine-sliced, and the content (text through the text
// module's layout cache, image through the clip material) placed by the style's image position,
// alignment and offsets. All sizes in GUI pixels.

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct GUIContent;
struct GUIState;
class Font;
class TextLayoutGenerator;

// ZanthEngine.ImagePosition.
enum GUIImagePosition
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

// The native record of a managed GUIStyle (its m_Ptr), null for a null style.
GUIStyle* GetNativeGUIStyle(ScriptingObjectPtr managedStyle);

// The state to draw with: a state counts only when its background resolves to a texture.
const GUIStyleState& GetGUIStyleState(const GUIStyle& style, const GUIState& gui, bool hover, bool active, bool on,
                                      bool focus);

// Draws with the given flags, or works hover, active and focus out for a control id.
void DrawGUIStyle(const GUIStyle& style, GUIState& gui, const Rectf& position, const GUIContent& content, bool hover,
                  bool active, bool on, bool focus);
void DrawGUIStyleForControl(const GUIStyle& style, GUIState& gui, const Rectf& position, const GUIContent& content,
                            int controlID, bool on);

Vector2f CalcGUIStyleSize(const GUIStyle& style, const GUIState& gui, const GUIContent& content);
float CalcGUIStyleHeight(const GUIStyle& style, const GUIState& gui, const GUIContent& content, float width);
void CalcGUIStyleMinMaxWidth(const GUIStyle& style, const GUIState& gui, const GUIContent& content, float& minWidth,
                             float& maxWidth);
Vector2f GetGUIStyleCursorPixelPosition(const GUIStyle& style, const GUIState& gui, const Rectf& position,
                                        const GUIContent& content, int index);
float GetGUIStyleLineHeight(const GUIStyle& style);

// The font to use: the style's, else the default font, else the built-in "Arial.ttf"; null (logged
// once) when that is missing too.
Font* GetGUIStyleCurrentFont(const GUIStyle& style);
// 0 selects the built-in font.
void SetGUIStyleDefaultFont(int fontInstanceID);
