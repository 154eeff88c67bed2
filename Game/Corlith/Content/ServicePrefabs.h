#pragma once

// The prefabs of the game services: the dimming overlays, the sound store and the dialogs.

namespace ZanthEngine
{
struct GameObject;
}

namespace Corlith
{
namespace Content
{
ZanthEngine::GameObject* BuildDimmerPanel();
ZanthEngine::GameObject* BuildUndimmerPanel();
ZanthEngine::GameObject* BuildSounds();
ZanthEngine::GameObject* BuildMessageDialog();
ZanthEngine::GameObject* BuildYesNoDialog();
ZanthEngine::GameObject* BuildButtonListDialog();
ZanthEngine::GameObject* BuildButtonListButton();
ZanthEngine::GameObject* BuildSmallButtonListButton();
ZanthEngine::GameObject* BuildTextInputDialog();
ZanthEngine::GameObject* BuildDrawingDialog();
ZanthEngine::GameObject* BuildBusyDialog();
} // namespace Content
} // namespace Corlith
