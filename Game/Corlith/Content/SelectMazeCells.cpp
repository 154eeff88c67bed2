/*
 * Builds the cell prefabs for the maze screen's list, from one-sentence cells to full maze and
 * friend rows. A builder makes a root of fixed height, hangs its parts under it at offsets from
 * the cell's middle, and returns the root. The maze and friend cells also get a component whose
 * fields are pointed at those parts, so that later code can fill them in without looking children
 * up by name. Text and pictures that depend on the entry are left blank here.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include <string>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/SelectMazeParts.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
// Passes no caption, since the words depend on the entry. It hands back the text component rather
// than the object, because that is what the cells keep in their fields.
GlyphKit::GlyphTextUI* CellLabel(const char* name, ZE::GameObject* parent, float x, float y, float width, float height,
                                 float size, bool centred = false)
{
    return PlacedLabel(name, parent, kMiddle, x, y, width, height, size, nullptr, centred)
        ->GetComponent<GlyphKit::GlyphTextUI>();
}

// The picture is square and starts with alpha 0, so a caller that wants it seen must raise the
// alpha itself, as CellSticker and BuildFriendCell do.
ZE::UI::Image* CellImage(const char* name, ZE::GameObject* parent, float x, float y, float size)
{
    ZE::GameObject* object = NewUIObject(name, parent);
    Place(object, kMiddle, x, y, size, size);
    // blank until the cell's data gives it a sprite
    return Paint(object, ZE::Color(1, 1, 1, 0));
}

// The type word is separate from the caption: the friend cell's button reads "Visit" but carries
// "friend". Changing a caption is harmless to the type, while a changed type must also be changed
// wherever it is compared.
Corlith::IndexedButton* CellIndexed(const char* name, ZE::GameObject* parent, const char* type, float x, float y,
                                    float width, float height, ZE::Color color, const char* caption)
{
    return CellButton(name, parent, type, x, y, width, height, color, caption)->GetComponent<Corlith::IndexedButton>();
}

// A template, so it serves both maze cells as long as each has these five image fields. The
// sticker's centre is (-230, 2); copies 1 and 2 shift x by 2 to either side, copies 3 and 4 shift
// y by 2, and all five must move together.
template <class Cell>
void CellSticker(Cell* cell, ZE::GameObject* root)
{
    // the outline copies sit a little off the sticker on every side
    cell->stickerWhite1 = CellImage("StickerWhite1", root, -232, 2, 70);
    cell->stickerWhite2 = CellImage("StickerWhite2", root, -228, 2, 70);
    cell->stickerWhite3 = CellImage("StickerWhite3", root, -230, 4, 70);
    cell->stickerWhite4 = CellImage("StickerWhite4", root, -230, 0, 70);
    cell->stickerImage = CellImage("Sticker", root, -230, 2, 70);
    // the sticker itself shows its prize (the list hides it for a maze without one); its outline
    // copies stay unseen on these plates
    cell->stickerImage->set_color(ZE::Color(1, 1, 1, 1));
}

// A sliding part of a cell, placed.
RectTransformDynamics* CellPanel(const char* name, ZE::GameObject* parent, float x, float y, float width, float height)
{
    // The panel holds the position, so a button placed in it at 0, 0 with the same size covers it
    // exactly and moves along with it.
    ZE::GameObject* part = NewUIObject(name, parent);
    Place(part, kMiddle, x, y, width, height);
    return Sliding(part);
}

// Returns the stars' RectTransformDynamics from left to right, so index 0 is Star1 and index 4 is
// Star5.
ObjectList* CellStars(ZE::GameObject* parent)
{
    ObjectList* stars = Script::New<ObjectList>();
    for (int i = 0; i < 5; ++i)
    {
        ZE::GameObject* star = NewUIObject(("Star" + std::to_string(i + 1)).c_str(), parent);
        // Centres run -56, -28, 0, 28, 56. With 22 wide stars that leaves gaps of 6 and a row 134
        // wide, which fits the 150 wide Rating panel.
        Place(star, kMiddle, -56 + 28 * float(i), 0, 22, 22);
        Paint(star, kArrowColor);
        stars->Add(Sliding(star));
    }
    return stars;
}

// A cell whose one child `Button` carries the type.
ZE::GameObject* ButtonCell(const char* name, const char* type, const char* caption)
{
    ZE::GameObject* root = CellRoot(name, 110);
    // Fill stretches the button over the whole root, so a tap anywhere on the cell hits it.
    Fill(CellButton(SceneParts::kCellButton, root, type, 0, 0, kCellWidth, 110, kButtonColor, caption));
    NewLabelObject("Label", root);
    return root;
}

ZE::GameObject* TextCell(const char* name, const char* text)
{
    // The label is 40 narrower and 20 lower than the cell, which keeps 20 units free at each side
    // and 10 above and below.
    ZE::GameObject* root = CellRoot(name, 110);
    // a sentence runs over two lines
    PlacedLabel(SceneParts::kCellLabel, root, kMiddle, 0, 0, kCellWidth - 40, 90, 30, text)
        ->GetComponent<GlyphKit::GlyphTextUI>()
        ->set_enableWordWrapping(true);
    return root;
}
} // namespace

ZE::GameObject* BuildMazeLoadingCell() { return TextCell(SelectMazeParts::kLoadingCellPrefab, "Loading..."); }

ZE::GameObject* BuildNoMazesCell() { return TextCell(SelectMazeParts::kNoMazesCellPrefab, "No mazes yet: make your first one!"); }

ZE::GameObject* BuildNoFriendsCell() { return TextCell(SelectMazeParts::kNoFriendsCellPrefab, "You follow nobody yet."); }

ZE::GameObject* BuildLoadMoreCell() { return ButtonCell(SelectMazeParts::kLoadMoreCellPrefab, "loadMore", "More mazes"); }

ZE::GameObject* BuildNewMazeCell() { return ButtonCell(SelectMazeParts::kNewMazeCellPrefab, "newMaze", "Make a new maze"); }

ZE::GameObject* BuildGetFriendsCell() { return ButtonCell(SelectMazeParts::kGetFriendsCellPrefab, "getFriends", UsefulTexts::kFriendsTitle); }

ZE::GameObject* BuildMazeSearchCell()
{
    // BuildSelectMazeScene counts on this height of 100 when it works out where the first maze
    // stands for the guide, so a change here must be made there too.
    ZE::GameObject* root = CellRoot(SelectMazeParts::kMazeSearchCellPrefab, 100);
    PlacedTextField(SceneParts::kSearchField, root, kMiddle, -90, 0, 380, 70, "Search titles");
    // The field spans -280 to 100 and this button 115 to 285, leaving 15 between them. The tick is
    // not part of this cell: the scene places it at x 136, so moving the button means moving the
    // tick as well.
    ZE::GameObject* showSolved = PlacedButton(SelectMazeParts::kShowSolvedButton, root, kMiddle, 200, 0, 170, 70, kBarColor, "Solved too");
    // the caption leaves room on the left for the screen's tick
    ZE::GameObject* caption = ChildNamed(showSolved, "Label");
    // The button reaches from -85 to 85 around its own middle. A 140 wide caption centred at 14
    // covers -56 to 84, which frees 29 units on the left.
    Place(caption, kMiddle, 14, 0, 140, 70);
    Caption(caption, 25);
    return root;
}

ZE::GameObject* BuildUnpublishedMazeCell()
{
    ZE::GameObject* root = CellRoot(SelectMazeParts::kUnpublishedMazeCellPrefab, 150);
    // The component is added before the parts are made, because each part is stored straight into
    // one of its fields.
    auto* cell = root->AddComponent<UnpublishedMazeCell>();
    cell->numberText = CellLabel("NumberText", root, -275, 30, 50, 40, 26);
    CellSticker(cell, root);
    cell->titleText = CellLabel("TitleText", root, -35, 35, 300, 50, 32);
    cell->editButton = CellIndexed("EditButton", root, "edit", -60, -35, 180, 60, kButtonColor, "Edit");
    cell->deleteButton = CellIndexed("DeleteButton", root, "delete", 200, -35, 150, 60, kBarColor, "Delete");
    return root;
}

ZE::GameObject* BuildPublishedMazeCell()
{
    ZE::GameObject* root = CellRoot(SelectMazeParts::kPublishedMazeCellPrefab, 150);
    auto* cell = root->AddComponent<PublishedMazeCell>();
    cell->numberText = CellLabel("NumberText", root, -275, 30, 50, 40, 26);
    CellSticker(cell, root);
    cell->titleText = CellLabel("TitleText", root, -35, 40, 300, 50, 32);
    // Shares the middle row with the Rating panel: this label spans -150 to 70 and the panel -175
    // to -25, so the two would run over each other if shown together.
    cell->noPlaysText = CellLabel("NoPlaysText", root, -40, 0, 220, 36, 24);
    SetLabel(cell->noPlaysText->get_gameObject(), Script::NewString("No plays yet"));
    cell->numPlaysText = CellLabel("NumPlaysText", root, 130, 40, 100, 40, 26);
    cell->ratingDynamics = CellPanel("Rating", root, -100, 0, 150, 30);
    // The stars are children of the Rating panel, so they move with it while each still has its
    // own dynamics.
    cell->filledStarsDynamics = CellStars(cell->ratingDynamics->get_gameObject());
    RectTransformDynamics* replay = CellPanel("ReplayButtonPanel", root, -90, -45, 170, 56);
    cell->replayButtonDynamics = replay;
    cell->replayButton = CellIndexed("ReplayButton", replay->get_gameObject(), "replays", 0, 0, 170, 56, kOkColor, "Replays");
    RectTransformDynamics* collect = CellPanel(SelectMazeParts::kCollectButtonPanel, root, 80, -45, 150, 56);
    cell->collectButtonDynamics = collect;
    // Has no caption of its own; its words go in collectButtonText, a separate label in the same
    // panel that can be changed per entry.
    cell->collectButton = CellIndexed("CollectButton", collect->get_gameObject(), "collect", 0, 0, 150, 56, kArrowColor, nullptr);
    cell->collectButtonText = CellLabel("CollectButtonText", collect->get_gameObject(), 0, 0, 140, 50, 26, true);
    // Takes exactly the place and size of ReplayButtonPanel. Each has its own dynamics, so one can
    // be shown while the other is hidden; both at once would cover each other.
    RectTransformDynamics* nudge = CellPanel("NudgeButtonPanel", root, -90, -45, 170, 56);
    cell->nudgeButtonDynamics = nudge;
    cell->nudgeButton = CellIndexed(SceneParts::kNudgeButton, nudge->get_gameObject(), "nudge", 0, 0, 170, 56, kButtonColor, "Remind");
    // Sits directly on the root with no sliding panel around it, unlike the other three buttons.
    // It starts at 170, 15 units right of the collect panel's edge at 155.
    cell->unpublishButton = CellIndexed("UnpublishButton", root, "unpublish", 230, -45, 120, 56, kBarColor, "Take off");
    return root;
}

ZE::GameObject* BuildFriendCell()
{
    ZE::GameObject* root = CellRoot(SelectMazeParts::kFriendCellPrefab, 150);
    auto* cell = root->AddComponent<FriendCell>();
    // the hero's pictures always come with the entry: drawn as they are, untinted
    cell->bodyImage = CellImage(SceneParts::kBodyImage, root, -240, -22, 80);
    // Head and body are 80 high but only 48 apart, so they overlap by 32 to join into one figure;
    // shift one and the other must follow.
    cell->headImage = CellImage(SceneParts::kHeadImage, root, -240, 26, 80);
    cell->bodyImage->set_color(ZE::Color(1, 1, 1, 1));
    cell->headImage->set_color(ZE::Color(1, 1, 1, 1));
    // The three lines stand 40 apart and span -200 to 140, between the pictures, which end at
    // -200, and the button, which starts at 155.
    cell->nameText = CellLabel("NameText", root, -30, 35, 340, 50, 32);
    cell->titleText = CellLabel("TitleText", root, -30, -5, 340, 36, 24);
    cell->numMazesText = CellLabel("NumMazesText", root, -30, -45, 340, 36, 24);
    cell->goButton = CellIndexed("GoButton", root, "friend", 220, 0, 130, 70, kOkColor, "Visit");
    return root;
}
} // namespace Content
} // namespace Corlith
