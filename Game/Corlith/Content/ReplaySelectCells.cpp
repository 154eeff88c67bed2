/*
 * Assembles two row prefabs for the replay list, a title row and a row for one replay, from the
 * shared cell parts. Both functions open with CellRoot and hang named children on it; labels built
 * with a null text get no wording here.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include <tuple>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/ReplaySelectParts.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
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

ZE::GameObject* BuildReplayTitleCell()
{
    ZE::GameObject* root = CellRoot(ReplaySelectParts::kReplayTitleCell, 130);
    PlacedLabel(SceneParts::kCellTitle, root, kMiddle, -90, 0, 400, 110, 34, nullptr, false);
    CellButton(SceneParts::kNudgeButton, root, "nudge", 210, 0, 160, 80, kButtonColor, "Remind");
    return root;
}

ZE::GameObject* BuildReplayCell()
{
    // The cell is kCellWidth, 600, across and x counts from its middle, so the parts must share
    // -300 to 300: the labels take -280 to 10, the marks 25 to 135 and the button 150 to 290.
    ZE::GameObject* root = CellRoot(ReplaySelectParts::kReplayCell, 100);
    CellButton(ReplaySelectParts::kWatchButton, root, "replayCell", 220, 0, 140, 70, kOkColor, "Watch");
    PlacedLabel(ReplaySelectParts::kNameLabel, root, kMiddle, -135, 16, 290, 44, 30, nullptr, false);
    PlacedLabel(ReplaySelectParts::kDateLabel, root, kMiddle, -135, -24, 290, 36, 22, nullptr, false);
    // the solve's outcome beside the button: a plate with its word (the list keeps one of the two)
    for (auto [name, caption, color] : {std::tuple{ReplaySelectParts::kFailedMark, "Lost", ZE::Color(0.8f, 0.2f, 0.2f, 1)},
                                       std::tuple{ReplaySelectParts::kSolvedMark, ReplaySelectParts::kSolvedMark, kOkColor}})
    {
        // Both marks land on the same spot. kSolvedMark serves as object name and as caption, so
        // changing it changes the word on the plate too.
        ZE::GameObject* marker = NewUIObject(name, root);
        Place(marker, kMiddle, 80, 0, 110, 44);
        Paint(marker, color);
        Fill(PlacedLabel("Label", marker, kMiddle, 0, 0, 110, 44, 24, caption));
    }
    return root;
}
} // namespace Content
} // namespace Corlith
