/*
 * Puts together the replay list's scene: a canvas with top bar, table and inbox bar, and a
 * controller object that is handed the table.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/GameUIPrefabs.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/ReplaySelectLogic.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildReplaySelectScene()
{
    ZE::GameObject* canvas = NewScreenCanvas();
    BuildTopBarPanel(canvas);
    Table* table = ScreenTable("ReplayTable", canvas, kUnderTopBar);
    BuildInboxBar(canvas);
    // The table is assigned after AddComponent returns, so code that runs during the adding cannot
    // use it yet.
    ZE::GameObject::New("ReplaySelectController")->AddComponent<ReplaySelectLogic>()->table = table;
}
} // namespace Content
} // namespace Corlith
