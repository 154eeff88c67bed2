#pragma once

// The play scenes: solving a maze, watching a replay, the result of a solve.

namespace Corlith
{
namespace Content
{
void BuildSolveScene();
void BuildReplayScene();
} // namespace Content
} // namespace Corlith
