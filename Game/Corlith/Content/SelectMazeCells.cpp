#include "Game/Corlith/Content/MenuContent.h"

#include <iterator>
#include <string>
#include <tuple>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ProgressContent.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Content/GameUIPrefabs.h"
#include "Game/Corlith/Screens/MainMenuLogic.h"
#include "Game/Corlith/Screens/ReplaySelectLogic.h"
#include "Game/Corlith/Screens/SelectMazeLogic.h"
#include "Game/Corlith/Screens/SpriteProcessor.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
ZE::GameObject* MenuCanvas() { return NewScreenCanvas(); }

RectTransformDynamics* Sliding(ZE::GameObject* part)
{
    auto* dynamics = part->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = true;
    dynamics->hidden = true;
    dynamics->fade = true;
    return dynamics;
}

// A button that calls the named method of the target when pressed.
ZE::GameObject* MenuButton(const char* name, ZE::GameObject* parent, System::Object* target, const char* method)
{
    ZE::GameObject* button = NewUIObject(name, parent);
    button->AddComponent<ZE::CanvasRenderer>();
    auto* widget = button->AddComponent<ZE::UI::Button>();
    WireClick(widget, target, method);
    return button;
}
} // namespace

void BuildMainMenuScene()
{
    ZE::GameObject* canvas = MenuCanvas();
    ZE::GameObject* controller = ZE::GameObject::New("MainMenuController");
    auto* menu = controller->AddComponent<MainMenuLogic>();
    ZE::GameObject::New("PersistentObjectSource");
    // The game's name over the greeting, the big begin button, the account links and the music switch.
    ZE::GameObject* panelC = NewUIObject("MainMenuPanelC", canvas);
    Place(panelC, kTop, 0, -190, 600, 160);
    Caption(NewLabelObject("Label", panelC), 110, "Corlith", true, ZE::Color(0.95f, 0.75f, 0.2f, 1));
    Fill(ChildNamed(panelC, "Label"));
    Sliding(panelC);
    ZE::GameObject* name = NewLabelObject("PlayerNameLabel", canvas);
    // a long title takes a second line rather than running off the screen
    Place(name, kTop, 0, -330, 600, 90);
    Caption(name, 30);
    name->GetComponent<GlyphKit::GlyphTextUI>()->set_enableWordWrapping(true);
    Sliding(name);
    ZE::GameObject* panelA = NewUIObject("MainMenuPanelA", canvas);
    Place(panelA, kMiddle, 0, 20, 400, 140);
    Sliding(panelA);
    ZE::GameObject* begin = MenuButton("BeginButton", panelA, menu, "BeginButton");
    Fill(begin);
    Paint(begin, kOkColor);
    Caption(NewLabelObject("Label", begin), 60, "Play");
    Fill(ChildNamed(begin, "Label"));
    ZE::GameObject* panelB = NewUIObject("MainMenuPanelB", canvas);
    Place(panelB, kBottom, 0, 260, 560, 200);
    Sliding(panelB);
    for (auto [button, label, method, y] : {std::tuple{"FacebookButton", "FacebookButtonLabel", "FacebookButton", 50.0f},
                                           std::tuple{"TwitterButton", "TwitterButtonLabel", "TwitterButton", -50.0f}})
    {
        ZE::GameObject* link = MenuButton(button, panelB, menu, method);
        Place(link, kMiddle, 0, y, 460, 80);
        Paint(link, kButtonColor);
        ZE::GameObject* caption = NewLabelObject(label, link);
        Fill(caption);
        Caption(caption, 34);
    }
    ZE::GameObject* panelD = NewUIObject("MainMenuPanelD", canvas);
    Place(panelD, kBottom, 0, 84, 560, 60);
    Caption(NewLabelObject("Label", panelD), 22, "Blow a path through the walls, hide the coins, share the maze.", true,
            ZE::Color(0.7f, 0.75f, 0.85f, 1));
    Fill(ChildNamed(panelD, "Label"));
    ChildNamed(panelD, "Label")->GetComponent<GlyphKit::GlyphTextUI>()->set_enableWordWrapping(true);
    Sliding(panelD);
    for (auto [button, caption] : {std::pair{"MusicOnButton", "Music on"}, std::pair{"MusicOffButton", "Music off"}})
    {
        ZE::GameObject* music = MenuButton(button, canvas, menu, "MusicButton");
        Place(music, kTopRight, -90, -50, 160, 60);
        Paint(music, kBarColor);
        Caption(NewLabelObject("Label", music), 24, caption);
        Fill(ChildNamed(music, "Label"));
        Sliding(music);
    }
    for (auto [button, method, x] : {std::tuple{"CheatButton", "ResetPlayerButton", 90.0f},
                                     std::tuple{"StaffButton", "EditTutorialButton", 260.0f}})
    {
        ZE::GameObject* staff = MenuButton(button, canvas, menu, method);
        Place(staff, kTopLeft, x, -50, 160, 60);
        Paint(staff, kBarColor);
        Sliding(staff);
    }
    BuildInboxBar(canvas);
}

void BuildSpriteToolScene()
{
    ZE::GameObject::New("SpriteProcessor")->AddComponent<SpriteProcessor>();
}

// ---- the replay list ----
namespace
{
ZE::GameObject* CellRoot(const char* name, float height)
{
    ZE::GameObject* root = NewPrefabRoot(name);
    root->AddComponent<ZE::RectTransform>();
    CellPlate(root, kCellWidth, height, kCellColor);
    root->AddComponent<RectTransformDynamics>();
    return root;
}

// An indexed button of a cell; its type comes with the prefab.
ZE::GameObject* CellButton(const char* name, ZE::GameObject* parent, const char* type, float x, float y, float width,
                           float height, ZE::Color color, const char* caption)
{
    ZE::GameObject* button = PlacedButton(name, parent, kMiddle, x, y, width, height, color, caption);
    button->AddComponent<IndexedButton>()->type = Script::NewString(type);
    return button;
}

} // namespace

ZE::GameObject* BuildReplayTitleCell()
{
    ZE::GameObject* root = CellRoot("ReplayTitleCell", 130);
    PlacedLabel("Title", root, kMiddle, -90, 0, 400, 110, 34, nullptr, false);
    CellButton("NudgeButton", root, "nudge", 210, 0, 160, 80, kButtonColor, "Remind");
    return root;
}

ZE::GameObject* BuildReplayCell()
{
    ZE::GameObject* root = CellRoot("ReplayCell", 100);
    CellButton("WatchButton", root, "replayCell", 220, 0, 140, 70, kOkColor, "Watch");
    PlacedLabel("NameLabel", root, kMiddle, -135, 16, 290, 44, 30, nullptr, false);
    PlacedLabel("DateLabel", root, kMiddle, -135, -24, 290, 36, 22, nullptr, false);
    // the solve's outcome beside the button: a plate with its word (the list keeps one of the two)
    for (auto [name, caption, color] : {std::tuple{"Failed", "Lost", ZE::Color(0.8f, 0.2f, 0.2f, 1)},
                                       std::tuple{"Solved", "Solved", kOkColor}})
    {
        ZE::GameObject* marker = NewUIObject(name, root);
        Place(marker, kMiddle, 80, 0, 110, 44);
        Paint(marker, color);
        Fill(PlacedLabel("Label", marker, kMiddle, 0, 0, 110, 44, 24, caption));
    }
    return root;
}

void BuildReplaySelectScene()
{
    ZE::GameObject* canvas = MenuCanvas();
    BuildTopBarPanel(canvas);
    Table* table = ScreenTable("ReplayTable", canvas, kUnderTopBar);
    BuildInboxBar(canvas);
    ZE::GameObject::New("ReplaySelectController")->AddComponent<ReplaySelectLogic>()->table = table;
}

// ---- the maze selection ----
namespace
{
GlyphKit::GlyphTextUI* CellLabel(const char* name, ZE::GameObject* parent, float x, float y, float width, float height,
                                 float size, bool centred = false)
{
    return PlacedLabel(name, parent, kMiddle, x, y, width, height, size, nullptr, centred)
        ->GetComponent<GlyphKit::GlyphTextUI>();
}

ZE::UI::Image* CellImage(const char* name, ZE::GameObject* parent, float x, float y, float size)
{
    ZE::GameObject* object = NewUIObject(name, parent);
    Place(object, kMiddle, x, y, size, size);
    // blank until the cell's data gives it a sprite
    return Paint(object, ZE::Color(1, 1, 1, 0));
}

Corlith::IndexedButton* CellIndexed(const char* name, ZE::GameObject* parent, const char* type, float x, float y,
                                    float width, float height, ZE::Color color, const char* caption)
{
    return CellButton(name, parent, type, x, y, width, height, color, caption)->GetComponent<Corlith::IndexedButton>();
}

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
    ZE::GameObject* part = NewUIObject(name, parent);
    Place(part, kMiddle, x, y, width, height);
    return Sliding(part);
}

ObjectList* CellStars(ZE::GameObject* parent)
{
    ObjectList* stars = Script::New<ObjectList>();
    for (int i = 0; i < 5; ++i)
    {
        ZE::GameObject* star = NewUIObject(("Star" + std::to_string(i + 1)).c_str(), parent);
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
    Fill(CellButton("Button", root, type, 0, 0, kCellWidth, 110, kButtonColor, caption));
    NewLabelObject("Label", root);
    return root;
}

ZE::GameObject* TextCell(const char* name, const char* text)
{
    ZE::GameObject* root = CellRoot(name, 110);
    PlacedLabel("Label", root, kMiddle, 0, 0, kCellWidth - 40, 90, 30, text);
    return root;
}
} // namespace

ZE::GameObject* BuildMazeLoadingCell() { return TextCell("LoadingCellPrefab", "Loading..."); }
ZE::GameObject* BuildNoMazesCell() { return TextCell("NoMazesCellPrefab", "No mazes yet: make your first one!"); }
ZE::GameObject* BuildNoFriendsCell() { return TextCell("NoFriendsCellPrefab", "You follow nobody yet."); }
ZE::GameObject* BuildLoadMoreCell() { return ButtonCell("LoadMoreCellPrefab", "loadMore", "More mazes"); }
ZE::GameObject* BuildNewMazeCell() { return ButtonCell("NewMazeCellPrefab", "newMaze", "Make a new maze"); }
ZE::GameObject* BuildGetFriendsCell() { return ButtonCell("GetFriendsCellPrefab", "getFriends", "Find friends"); }

ZE::GameObject* BuildMazeSearchCell()
{
    ZE::GameObject* root = CellRoot("MazeSearchCellPrefab", 100);
    PlacedTextField("SearchField", root, kMiddle, -90, 0, 380, 70, "Search titles");
    ZE::GameObject* showSolved = PlacedButton("ShowSolvedButton", root, kMiddle, 200, 0, 170, 70, kBarColor, "Solved too");
    // the caption leaves room on the left for the screen's tick
    ZE::GameObject* caption = ChildNamed(showSolved, "Label");
    Place(caption, kMiddle, 14, 0, 140, 70);
    Caption(caption, 25);
    return root;
}

ZE::GameObject* BuildUnpublishedMazeCell()
{
    ZE::GameObject* root = CellRoot("UnpublishedMazeCellPrefab", 150);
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
    ZE::GameObject* root = CellRoot("PublishedMazeCellPrefab", 150);
    auto* cell = root->AddComponent<PublishedMazeCell>();
    cell->numberText = CellLabel("NumberText", root, -275, 30, 50, 40, 26);
    CellSticker(cell, root);
    cell->titleText = CellLabel("TitleText", root, -35, 40, 300, 50, 32);
    cell->noPlaysText = CellLabel("NoPlaysText", root, -40, 0, 220, 36, 24);
    SetLabel(cell->noPlaysText->get_gameObject(), Script::NewString("No plays yet"));
    cell->numPlaysText = CellLabel("NumPlaysText", root, 130, 40, 100, 40, 26);
    cell->ratingDynamics = CellPanel("Rating", root, -100, 0, 150, 30);
    cell->filledStarsDynamics = CellStars(cell->ratingDynamics->get_gameObject());
    RectTransformDynamics* replay = CellPanel("ReplayButtonPanel", root, -90, -45, 170, 56);
    cell->replayButtonDynamics = replay;
    cell->replayButton = CellIndexed("ReplayButton", replay->get_gameObject(), "replays", 0, 0, 170, 56, kOkColor, "Replays");
    RectTransformDynamics* collect = CellPanel("CollectButtonPanel", root, 80, -45, 150, 56);
    cell->collectButtonDynamics = collect;
    cell->collectButton = CellIndexed("CollectButton", collect->get_gameObject(), "collect", 0, 0, 150, 56, kArrowColor, nullptr);
    cell->collectButtonText = CellLabel("CollectButtonText", collect->get_gameObject(), 0, 0, 140, 50, 26, true);
    RectTransformDynamics* nudge = CellPanel("NudgeButtonPanel", root, -90, -45, 170, 56);
    cell->nudgeButtonDynamics = nudge;
    cell->nudgeButton = CellIndexed("NudgeButton", nudge->get_gameObject(), "nudge", 0, 0, 170, 56, kButtonColor, "Remind");
    cell->unpublishButton = CellIndexed("UnpublishButton", root, "unpublish", 230, -45, 120, 56, kBarColor, "Take off");
    return root;
}

// The other players' maze cell is the friend page's (ProgressContent).

ZE::GameObject* BuildFriendCell()
{
    ZE::GameObject* root = CellRoot("FriendCellPrefab", 150);
    auto* cell = root->AddComponent<FriendCell>();
    // the hero's pictures always come with the entry: drawn as they are, untinted
    cell->bodyImage = CellImage("BodyImage", root, -240, -22, 80);
    cell->headImage = CellImage("HeadImage", root, -240, 26, 80);
    cell->bodyImage->set_color(ZE::Color(1, 1, 1, 1));
    cell->headImage->set_color(ZE::Color(1, 1, 1, 1));
    cell->nameText = CellLabel("NameText", root, -30, 35, 340, 50, 32);
    cell->titleText = CellLabel("TitleText", root, -30, -5, 340, 36, 24);
    cell->numMazesText = CellLabel("NumMazesText", root, -30, -45, 340, 36, 24);
    cell->goButton = CellIndexed("GoButton", root, "friend", 220, 0, 130, 70, kOkColor, "Visit");
    return root;
}

void BuildSelectMazeScene()
{
    ZE::GameObject* canvas = MenuCanvas();
    BuildTopBarPanel(canvas);
    ZE::GameObject* controller = ZE::GameObject::New("SelectMazeController");
    auto* screen = controller->AddComponent<SelectMazeLogic>();
    const struct
    {
        const char* name;
        const char* method;
        const char* caption;
    } tabs[] = {{"MyMazesTab", "MyMazesButton", "Mine"},
                {"FriendsTab", "FriendsMazesButton", "Friends"},
                {"PopularTab", "PopularButton", "Popular"},
                {"LatestTab", "LatestButton", "Latest"}};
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
    ZE::GameObject* tick = NewUIObject("ShowSolvedTick", canvas);
    Place(tick, kTop, 136, -kUnderTopBar - 148, 24, 24);
    Paint(tick, kOkColor);
    Sliding(tick);
    // what the guide's bubbles point at: the list, the top bar's coins, the tabs, the inbox
    const struct
    {
        const char* name;
        Anchor anchor;
        float x, y, width, height;
    } targets[] = {{"GuideTargetA", kTop, 0, -330, 600, 150},
                   {"GuideTargetB", kTop, 62, -55, 124, 100},
                   {"GuideTargetC", kTop, 0, -kUnderTopBar - 40, 640, 72},
                   {"GuideTargetD", kBottom, 0, 25, 640, 50}};
    for (const auto& target : targets)
        Place(NewUIObject(target.name, canvas), target.anchor, target.x, target.y, target.width, target.height);
    BuildInboxBar(canvas);
}
} // namespace Content
} // namespace Corlith
