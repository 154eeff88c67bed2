/*
 * Builds the friend detail screen's prefabs: the heading with the player and two buttons, and the
 * row for one maze. The heading's parts are known by name alone. The maze row also stores its
 * parts in the fields of its OtherMazeCell, so code that fills a row can use the fields instead of
 * searching. Several parts of that row share a place, and the filling code has to choose which of
 * them shows.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/FriendDetailParts.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

ZE::GameObject* BuildFriendTitleCell()
{
    // the followed player's hero, name and title, and under them the message and unfollow buttons
    ZE::GameObject* root = CellRoot("FriendTitleCell", 200);
    CellHero(root, -230, 10, 110);
    PlacedLabel(SceneParts::kPlayerName, root, kMiddle, 50, 60, 390, 56, 38, nullptr, false);
    PlacedLabel(FriendDetailParts::kPlayerTitle, root, kMiddle, 50, 10, 390, 44, 24, nullptr, false, ZE::Color(0.7f, 0.75f, 0.85f, 1))
        ->GetComponent<GlyphKit::GlyphTextUI>()
        ->set_enableWordWrapping(true);
    // The buttons are 200 wide: this one covers -140 to 60 and the next 80 to 280, a gap of 20.
    CellButton(FriendDetailParts::kMessageButton, root, "message", -40, -55, 200, 70, kButtonColor, "Message");
    CellButton(FriendDetailParts::kUnfollowButton, root, "unfollow", 180, -55, 200, 70, kBarColor, "Unfollow");
    return root;
}

ZE::GameObject* BuildOtherMazeCell()
{
    ZE::GameObject* root = NewPrefabRoot("OtherMazeCell");
    root->AddComponent<ZE::RectTransform>();
    CellPlate(root, kCellWidth, 150, kCellColor);
    root->AddComponent<RectTransformDynamics>();
    // The fields set below point at parts under this same root, which lets a copy of the prefab
    // point at its own parts.
    auto* cell = root->AddComponent<OtherMazeCell>();
    // the cell's marks fade in where they stand
    const auto Faded = [](ZE::GameObject* part) {
        // Used on the captioned marks, on the rating group and on each star, so a star can fade
        // separately from its group.
        RectTransformDynamics* dynamics = Sliding(part);
        dynamics->fade = true;
        return dynamics;
    };
    const auto text = [&](const char* name, float x, float y, float width, float height, float size) {
        return PlacedLabel(name, root, kMiddle, x, y, width, height, size, nullptr, false)->GetComponent<GlyphKit::GlyphTextUI>();
    };
    // Makes a coloured plate with a stretched caption and returns its dynamics rather than the
    // object, since that is what the cell's fields hold.
    const auto mark = [&](const char* name, float x, float y, float width, float height, ZE::Color color, const char* caption) {
        ZE::GameObject* part = NewUIObject(name, root);
        Place(part, kMiddle, x, y, width, height);
        Paint(part, color);
        ZE::GameObject* label = NewLabelObject("Label", part);
        Fill(label);
        Caption(label, 20, caption);
        return Faded(part);
    };
    // left to right: the number, the thumbnail with the prize sticker on its corner, the texts, the
    // marks over the play button
    cell->numberText = text("NumberText", -278, 45, 44, 40, 26);
    ZE::GameObject* thumb = NewUIObject(SceneParts::kCellThumb, root);
    Place(thumb, kMiddle, -215, -10, 80, 80);
    thumb->AddComponent<ZE::CanvasRenderer>();
    cell->thumbRawImage = thumb->AddComponent<ZE::UI::RawImage>();
    // Alpha 0 keeps the thumbnail unseen: a raw image without a texture would draw as a plain
    // white square. Code that sets the texture has to raise the alpha too.
    cell->thumbRawImage->set_color(ZE::Color(1, 1, 1, 0));
    cell->titleText = text("TitleText", 2, 40, 295, 50, 32);
    cell->subtextText = text("SubtextText", 2, 2, 295, 34, 22);
    // This line lies at the same height as the rating (-145 to 5) and the play count (10 to 130)
    // and covers both, so it should show only in their place.
    cell->beTheFirstText = text("BeTheFirstText", 2, -38, 295, 34, 22);
    SetLabel(cell->beTheFirstText->get_gameObject(), Script::NewString("Be the first to solve it!"));
    cell->numPlaysText = text("NumPlaysText", 70, -38, 120, 34, 22);
    cell->ratingDynamics = Faded(NewUIObject("Rating", root));
    Place(cell->ratingDynamics->get_gameObject(), kMiddle, -70, -38, 150, 30);
    // The list must exist before the loop adds to it. It keeps the stars from left to right, so
    // index 0 is "Star1" and index 4 is "Star5".
    cell->filledStarsDynamics = Script::New<ObjectList>();
    int i = 0;
    for (const char* name : {"Star1", "Star2", "Star3", "Star4", "Star5"})
    {
        ZE::GameObject* star = NewUIObject(name, cell->ratingDynamics->get_gameObject());
        // The positions are relative to the rating group: -56, -28, 0, 28 and 56. With a width of
        // 22 the row reaches 67 to either side, inside the group's 75.
        Place(star, kMiddle, -56 + 28 * float(i++), 0, 22, 22);
        Paint(star, kArrowColor);
        cell->filledStarsDynamics->Add(Faded(star));
    }
    // "Solved" and "Yours" stand in exactly the same place, so at most one of them should be
    // shown.
    cell->solvedDynamics = mark("Solved", 225, 45, 130, 34, kOkColor, "Solved");
    cell->myMazeDynamics = mark("MyMaze", 225, 45, 130, 34, kButtonColor, "Yours");
    ZE::GameObject* play = PlacedButton("PlayButton", root, kMiddle, 225, -20, 130, 80, kOkColor, "Play");
    cell->playButton = AddIndexedButton(play, "play");
    // Later siblings draw over earlier ones, so the four white copies are made before the sticker
    // they lie behind.
    cell->stickerWhite1 = ImagePart("StickerWhite1", root);
    cell->stickerWhite2 = ImagePart("StickerWhite2", root);
    cell->stickerWhite3 = ImagePart("StickerWhite3", root);
    cell->stickerWhite4 = ImagePart("StickerWhite4", root);
    cell->stickerImage = ImagePart("Sticker", root);
    int corner = 0;
    for (ZE::UI::Image* sticker : {cell->stickerWhite1, cell->stickerWhite2, cell->stickerWhite3, cell->stickerWhite4,
                                   cell->stickerImage})
    {
        // Corners 0 to 3 shift the white copies diagonally by 2, to (-182, 28), (-178, 28), (-182,
        // 32) and (-178, 32). Corner 4 is the sticker itself: its nudge is 0 and it lands at
        // (-180, 30). The order of the list above decides this, so the sticker has to stay last.
        const float nudge = corner < 4 ? 2.0f : 0.0f;
        Place(sticker->get_gameObject(), kMiddle, -180 + (corner % 2 ? nudge : -nudge), 30 + (corner / 2 % 2 ? nudge : -nudge),
              50, 50);
        sticker->set_color(ZE::Color(1, 1, 1, corner < 4 ? 0.0f : 1.0f)); // outlines unseen on these plates
        ++corner;
    }
    return root;
}
} // namespace Content
} // namespace Corlith
