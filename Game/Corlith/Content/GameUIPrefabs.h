#pragma once

// The prefabs of the game's UI services: the shop and missions dialogs and the guide's popovers.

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
ZanthEngine::GameObject* BuildSageLarge();
ZanthEngine::GameObject* BuildSageSmall();
} // namespace Content
} // namespace Corlith
