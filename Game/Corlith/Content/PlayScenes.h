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
} // namespace Content
} // namespace Corlith
