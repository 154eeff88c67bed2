#pragma once

// The play scenes: solving a maze, watching a replay, the result of a solve.

namespace ZanthEngine
{
struct GameObject;
}

namespace Corlith
{
namespace Content
{
void BuildSolveScene();
void BuildReplayScene();
void BuildResultScene();
ZanthEngine::GameObject* BuildTipCoinPrefab();
// The 3D text the maze's labels and speech are made from.
ZanthEngine::GameObject* BuildTextLabelPrefab();
} // namespace Content
} // namespace Corlith
