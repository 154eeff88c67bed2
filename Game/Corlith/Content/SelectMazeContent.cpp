#include "Game/Corlith/Content/ScreenContent.h"

#include <iterator>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/GameUIPrefabs.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/SelectMazeLogic.h"
#include "Game/Corlith/Screens/SelectMazeParts.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildSelectMazeScene()
{
    ZE::GameObject* canvas = NewScreenCanvas();
    BuildTopBarPanel(canvas);
    ZE::GameObject* controller = ZE::GameObject::New(SceneParts::kSelectMazeController);
    auto* screen = controller->AddComponent<SelectMazeLogic>();
    const struct
    {
        const char* name;
        const char* method;
        const char* caption;
    } tabs[] = {{SelectMazeParts::kMyMazesTab, "MyMazesButton", "Mine"},
                {SelectMazeParts::kFriendsTab, "FriendsMazesButton", "Friends"},
                {SelectMazeParts::kPopularTab, "PopularButton", "Popular"},
                {SelectMazeParts::kLatestTab, "LatestButton", "Latest"}};
    for (std::size_t i = 0; i < std::size(tabs); ++i)
    {
        // the screen colours the chosen tab white and the others grey
        ZE::GameObject* tab = PlacedButton(tabs[i].name, canvas, kTop, -240 + 160 * float(i), -kUnderTopBar - 40, 154, 72,
                                           ZE::Color(1, 1, 1, 1), tabs[i].caption, screen, tabs[i].method);
        Caption(ChildNamed(tab, "Label"), 30, nullptr, true, kDarkText);
        Sliding(tab);
    }
    screen->table = ScreenTable("MazeTable", canvas, kUnderTopBar + 85);
    // on the left of the search cell's show-solved button, drawn over the list
    ZE::GameObject* tick = NewUIObject(SelectMazeParts::kShowSolvedTick, canvas);
    Place(tick, kTop, 136, -kUnderTopBar - 148, 24, 24);
    Paint(tick, kOkColor);
    Sliding(tick);
    // What the guide's bubbles talk about: the first maze of the list, its play button, its stars, and
    // the top bar's coins. The first maze stands under the tabs, the search cell (100) and the list's
    // padding (18); its cell is 150 high.
    constexpr float kFirstCell = -(kUnderTopBar + 85 + 100 + 18 + 75);
    const struct
    {
        const char* name;
        Anchor anchor;
        float x, y, width, height;
    } targets[] = {{SelectMazeParts::kGuideTargetA, kTop, 0, kFirstCell, 600, 150},
                   {SelectMazeParts::kGuideTargetB, kTop, 225, kFirstCell - 20, 130, 80},
                   {SelectMazeParts::kGuideTargetC, kTop, -70, kFirstCell - 38, 150, 30},
                   {SelectMazeParts::kGuideTargetD, kTop, 50, -55, 120, 90}};
    for (const auto& target : targets)
        Place(NewUIObject(target.name, canvas), target.anchor, target.x, target.y, target.width, target.height);
    BuildInboxBar(canvas);
}
} // namespace Content
} // namespace Corlith
