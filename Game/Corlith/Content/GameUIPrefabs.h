#pragma once

// The prefabs of the game's UI services: the shop and missions dialogs.

namespace ZanthEngine
{
struct GameObject;
}

namespace Corlith
{
namespace Content
{
ZanthEngine::GameObject* BuildShopDialog();
ZanthEngine::GameObject* BuildMissionsDialog();
} // namespace Content
} // namespace Corlith
