/*
 * Builds the prize screen: top bar, heading, a three-column list and the inbox bar, with a
 * controller that is handed the list.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/GameUIPrefabs.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/ViewPrizesLogic.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildViewPrizesScene()
{
    ZE::GameObject* canvas = NewScreenCanvas();
    BuildTopBarPanel(canvas);
    PlacedLabel("Heading", canvas, kTop, 0, -kUnderTopBar - 40, 600, 60, 34, "Your prizes");
    // The heading ends 70 units under the top bar, so the list starts at 75 to clear it.
    Table* table = ScreenTable("PrizeList", canvas, kUnderTopBar + 75);
    table->columns = 3;
    // Three 180 wide cells with two gaps of 12 take 564 units of the row.
    table->cellPadding = 12;
    BuildInboxBar(canvas);
    ZE::GameObject::New("ViewPrizesController")->AddComponent<ViewPrizesLogic>()->table = table;
}
} // namespace Content
} // namespace Corlith
