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
void BuildSelectMazeScene();
ZanthEngine::GameObject* BuildMazeLoadingCell();
ZanthEngine::GameObject* BuildNoMazesCell();
ZanthEngine::GameObject* BuildNoFriendsCell();
ZanthEngine::GameObject* BuildLoadMoreCell();
ZanthEngine::GameObject* BuildNewMazeCell();
ZanthEngine::GameObject* BuildGetFriendsCell();
ZanthEngine::GameObject* BuildMazeSearchCell();
ZanthEngine::GameObject* BuildUnpublishedMazeCell();
ZanthEngine::GameObject* BuildPublishedMazeCell();
ZanthEngine::GameObject* BuildFriendCell();
} // namespace Content
} // namespace Corlith
