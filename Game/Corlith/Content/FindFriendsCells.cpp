/*
 * Builds the rows of the find friends list: a nickname field, a heading and a player's row. They
 * start from CellRoot and differ in height and contents. The parts a screen has to reach are named
 * from shared constants, so a rename belongs in those headers.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/FindFriendsParts.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

ZE::GameObject* BuildSearchCell()
{
    ZE::GameObject* root = CellRoot("SearchCell", 100);
    PlacedTextField(SceneParts::kSearchField, root, kMiddle, 0, 0, 560, 70, "Type a nickname");
    return root;
}

ZE::GameObject* BuildFindFriendsTitleCell()
{
    ZE::GameObject* root = CellRoot("FindFriendsTitleCell", 90);
    PlacedLabel(SceneParts::kCellTitle, root, kMiddle, 0, 0, 560, 80, 32, "Find players by their nickname");
    return root;
}

ZE::GameObject* BuildFindFriendsCell()
{
    // the hero on the left, the name over the title, the follow button (or the mark once followed)
    ZE::GameObject* root = CellRoot("FindFriendsCell", 130);
    CellHero(root, -245, 0, 80);
    // The texts are 330 wide around -30, so they run from -195 to 135. The button, 140 wide around
    // 220, starts at 150, which leaves a gap of 15.
    PlacedLabel(SceneParts::kPlayerName, root, kMiddle, -30, 22, 330, 50, 32, nullptr, false);
    PlacedLabel(SceneParts::kCellTitle, root, kMiddle, -30, -24, 330, 40, 22, nullptr, false, ZE::Color(0.7f, 0.75f, 0.85f, 1))
        ->GetComponent<GlyphKit::GlyphTextUI>()
        ->set_enableWordWrapping(true);
    CellButton(FindFriendsParts::kFollowButton, root, "follow", 220, 0, 140, 70, kOkColor, "Follow");
    // The mark takes the follow button's centre and width, so the two would overlap if both were
    // active. Code that shows the mark has to hide the button.
    ZE::GameObject* following = NewUIObject(FindFriendsParts::kFollowingMark, root);
    Place(following, kMiddle, 220, 0, 140, 50);
    Paint(following, kBarColor);
    Fill(PlacedLabel("Label", following, kMiddle, 0, 0, 140, 50, 24, "Following"));
    // A fresh copy of the row therefore offers "Follow" until it is told that the player is
    // already followed.
    following->SetActive(false);
    return root;
}
} // namespace Content
} // namespace Corlith
