#pragma once

// The build scene and the prefabs of its item menu.

namespace ZanthEngine
{
struct GameObject;
}

namespace Corlith
{
namespace Content
{
void BuildBuildScene();
ZanthEngine::GameObject* BuildItemMenuCell();
ZanthEngine::GameObject* BuildItemMenuFolderCell();
} // namespace Content
} // namespace Corlith
