#pragma once

// The prefabs of the game's UI services: the shop and missions dialogs the guide's popovers and the inbox bar.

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
// The inbox bar (the menu screens hold one under their canvas) and its two cells.
ZanthEngine::GameObject* BuildMessageInbox();
// The scene object "Notifications" under the canvas: the inbox bar, built in place.
ZanthEngine::GameObject* BuildInboxBar(ZanthEngine::GameObject* canvas);
ZanthEngine::GameObject* BuildLoadingCell();
ZanthEngine::GameObject* BuildMessageCell();
// The store the interface's sprites fill.
ZanthEngine::GameObject* BuildUiAtlas();
} // namespace Content
} // namespace Corlith
