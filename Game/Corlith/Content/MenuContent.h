#pragma once

// The recipes of the menu screens: the main menu, the maze selection with its cells, the replay list
// with its cells, and the skin tool's scene.

namespace ZanthEngine
{
struct GameObject;
}

namespace Corlith
{
namespace Content
{
void BuildMainMenuScene();
void BuildSpriteToolScene();
void BuildReplaySelectScene();
ZanthEngine::GameObject* BuildReplayTitleCell();
ZanthEngine::GameObject* BuildReplayCell();
} // namespace Content
} // namespace Corlith
