#pragma once

// The play scenes: solving a maze, watching a replay, the result of a solve.

namespace Corlith
{
namespace Content
{
void BuildSolveScene();
} // namespace Content
} // namespace Corlith
