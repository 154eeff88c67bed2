#pragma once

// The recipes of the player-progress screens: the mission banner, the top bar, the cells,
// the start-up, welcome, character and prize scenes.

namespace ZanthEngine
{
struct GameObject;
}

namespace Corlith
{
namespace Content
{
ZanthEngine::GameObject* BuildMissionCompleteBanner();
// The top bar under the parent (the scene's canvas), hidden until the screen shows it.
ZanthEngine::GameObject* BuildTopBarPanel(ZanthEngine::GameObject* parent);
ZanthEngine::GameObject* BuildUiAtlas();
ZanthEngine::GameObject* BuildCharacterCell();
ZanthEngine::GameObject* BuildItemCell();
ZanthEngine::GameObject* BuildSearchCell();
ZanthEngine::GameObject* BuildFindFriendsTitleCell();
ZanthEngine::GameObject* BuildFindFriendsCell();
ZanthEngine::GameObject* BuildFriendTitleCell();
ZanthEngine::GameObject* BuildOtherMazeCell();
void BuildFindFriendsScene();
void BuildFriendDetailScene();
// The start-up scene (the build's first): the player state, the backend binding, the input for every
// screen, the sound service with its listener and the analytics, all kept across scene loads.
void BuildMainScene();
void BuildFirstScene();
void BuildInitScene();
void BuildWelcomeScene();
void BuildCharacterSelectScene();
void BuildViewPrizesScene();
} // namespace Content
} // namespace Corlith
