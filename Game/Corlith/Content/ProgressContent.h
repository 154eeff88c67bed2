#pragma once

// The recipes of the player-progress screens: the mission banner, the top bar and the start-up scenes.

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
void BuildFirstScene();
void BuildInitScene();
} // namespace Content
} // namespace Corlith
