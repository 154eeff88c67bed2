#pragma once

// What the game's services ask of a screen's UI parts: a label's text and colour (the text kit's
// canvas text) and the parts of a prefab found by child name.

#include <cstdint>
#include <string>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
// The names of the parts several screens and services find: the menu screens' bars, the maze
// selection's controller, and the cell parts the lists share.
namespace SceneParts
{
inline constexpr const char* kTopBarPanel = "TopBarPanel";
inline constexpr const char* kInboxBar = "Notifications";
inline constexpr const char* kSelectMazeController = "SelectMazeController";
inline constexpr const char* kHeadImage = "HeadImage";
inline constexpr const char* kBodyImage = "BodyImage";
inline constexpr const char* kSearchField = "SearchField";
inline constexpr const char* kNudgeButton = "NudgeButton";
inline constexpr const char* kPlayerName = "Name";
// A list cell's picture, its title and the button that covers it.
inline constexpr const char* kCellThumb = "Thumb";
inline constexpr const char* kCellTitle = "Title";
inline constexpr const char* kCellButton = "Button";
// The words of a cell that only says something (loading, nothing there).
inline constexpr const char* kCellLabel = "Label";
} // namespace SceneParts

// The direct child of that name, or null.
ZanthEngine::GameObject* ChildNamed(ZanthEngine::GameObject* parent, const char* name);
// The label on the child of that name; nothing when there is none.
void SetChildLabel(ZanthEngine::GameObject* parent, const char* child, System::String* text);
void SetChildLabel(ZanthEngine::GameObject* parent, const char* child, const std::string& text);
void SetLabel(ZanthEngine::GameObject* labelObject, System::String* text);
std::string LabelOf(ZanthEngine::GameObject* labelObject);
void SetLabelColor(ZanthEngine::GameObject* labelObject, ZanthEngine::Color color);
// Grows a cell (its own height) and its label, a direct child, a line at a time downwards until the
// label's words are all shown, at most `lines` more lines; the cell's other parts keep their places from
// its top. For a cell about to be added to a table, which lays cells out by their heights: the cell is
// first put under `parent` (the table's content), as text is laid out only under a canvas. The pixels
// it grew by.
inline constexpr float kGrownLineHeight = 1.25f; // the line a cell grows by, in the label's font sizes
float GrowCellToFitLabel(ZanthEngine::GameObject* cell, ZanthEngine::GameObject* labelObject, int32_t lines,
                         ZanthEngine::GameObject* parent);

// Builders of the stand-in parts for the content prefabs.
// The scene object "Canvas": a root canvas drawn over the screen (one made from code starts in world
// space), its 640 x 960 layout scaled to the screen, taps raycast against its pictures.
ZanthEngine::GameObject* NewScreenCanvas();
ZanthEngine::GameObject* NewUIObject(const char* name, ZanthEngine::GameObject* parent);
ZanthEngine::GameObject* NewLabelObject(const char* name, ZanthEngine::GameObject* parent);
ZanthEngine::Color LabelColorOf(ZanthEngine::GameObject* labelObject);

} // namespace Corlith
