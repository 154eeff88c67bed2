#pragma once

// The recipes of the game's screens, screen by screen: each scene with the controller it stands for,
// and the cells its lists are filled with (Content/<Screen>Content.cpp and <Screen>Cells.cpp).

namespace ZanthEngine
{
struct GameObject;
}

namespace Corlith
{
namespace Content
{
// The start-up scene (the build's first): the player state, the backend binding, the input for every
// screen, the sound service with its listener and the analytics, all kept across scene loads.
void BuildMainScene();
ZanthEngine::GameObject* BuildMissionCompleteBanner();
void BuildFirstScene();
void BuildInitScene();

void BuildMainMenuScene();
void BuildSpriteToolScene();

void BuildWelcomeScene();

void BuildCharacterSelectScene();
ZanthEngine::GameObject* BuildCharacterCell();

void BuildViewPrizesScene();
ZanthEngine::GameObject* BuildItemCell();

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

void BuildFindFriendsScene();
ZanthEngine::GameObject* BuildSearchCell();
ZanthEngine::GameObject* BuildFindFriendsTitleCell();
ZanthEngine::GameObject* BuildFindFriendsCell();

void BuildFriendDetailScene();
ZanthEngine::GameObject* BuildFriendTitleCell();
ZanthEngine::GameObject* BuildOtherMazeCell();

void BuildSolveScene();
void BuildReplayScene();
void BuildResultScene();
ZanthEngine::GameObject* BuildTipCoinPrefab();

void BuildBuildScene();
ZanthEngine::GameObject* BuildItemMenuCell();
ZanthEngine::GameObject* BuildItemMenuFolderCell();

// The top bar of the menu screens under the parent (the scene's canvas), hidden until the screen
// shows it.
ZanthEngine::GameObject* BuildTopBarPanel(ZanthEngine::GameObject* parent);
// The 3D text the maze's labels and speech are made from.
ZanthEngine::GameObject* BuildTextLabelPrefab();
} // namespace Content
} // namespace Corlith
