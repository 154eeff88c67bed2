/*
 * Builds in code the object trees of four scenes (main menu, sprite tool, replay list and maze
 * selection) and of the cells that belong to the lists. Scene builders create their objects in
 * place and return nothing, while cell builders return a prefab root for the caller. Small helpers
 * attach the components, and the builders then store the pointers that the cell and screen
 * components need. Object names, method names and button types are plain strings, so a change to
 * one must be matched wherever it is used.
 */
#include "Game/Corlith/Content/MenuContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ProgressContent.h"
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
    // The part begins hidden, so something has to show it later through the returned component.
    // This adds a component without looking for an existing one: call it once per part, and not on
    // a CellRoot, which already has its own.
    auto* dynamics = part->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = true;
    dynamics->hidden = true;
    dynamics->fade = true;
    return dynamics;
}

// A button that calls the named method of the target when pressed.
ZE::GameObject* MenuButton(const char* name, ZE::GameObject* parent, System::Object* target, const char* method)
{
    // The target must exist before this call, which is why the scene builders add their logic
    // component ahead of the buttons.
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
    NewUIObject("Notifications", canvas);
    ZE::GameObject* panelA = NewUIObject("MainMenuPanelA", canvas);
    Sliding(panelA);
    MenuButton("BeginButton", panelA, menu, "BeginButton");
    ZE::GameObject* panelB = NewUIObject("MainMenuPanelB", canvas);
    Sliding(panelB);
    // The inner call makes the button first, and the label then becomes its child.
    NewLabelObject("FacebookButtonLabel", MenuButton("FacebookButton", panelB, menu, "FacebookButton"));
    NewLabelObject("TwitterButtonLabel", MenuButton("TwitterButton", panelB, menu, "TwitterButton"));
    Sliding(NewLabelObject("PlayerNameLabel", canvas));
    Sliding(NewUIObject("MainMenuPanelC", canvas));
    Sliding(NewUIObject("MainMenuPanelD", canvas));
    // The two music buttons call the same method, so the handler can't tell from its name which of
    // them was pressed.
    Sliding(MenuButton("MusicOnButton", canvas, menu, "MusicButton"));
    Sliding(MenuButton("MusicOffButton", canvas, menu, "MusicButton"));
    // Here the object's name and the method differ: CheatButton calls ResetPlayerButton, and
    // StaffButton below calls EditTutorialButton.
    Sliding(MenuButton("CheatButton", canvas, menu, "ResetPlayerButton"));
    Sliding(MenuButton("StaffButton", canvas, menu, "EditTutorialButton"));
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
    // A prefab root gets its RectTransform here, before the size can be set. Cells are 300 wide,
    // which fits the 320 wide content of ScreenTable. The dynamics keep their default settings,
    // unlike those from Sliding, so the cell isn't set to start hidden.
    ZE::GameObject* root = NewPrefabRoot(name);
    auto* rect = root->AddComponent<ZE::RectTransform>();
    rect->set_sizeDelta(ZE::Vector2(300, height));
    root->AddComponent<RectTransformDynamics>();
    return root;
}

// An indexed button of a cell; its type comes with the prefab.
ZE::GameObject* CellButton(const char* name, ZE::GameObject* parent, const char* type)
{
    // Unlike MenuButton this wires no click, because a prefab has no screen to call yet. The type
    // string is what sets one button of a cell apart from another, and no index is assigned here.
    ZE::GameObject* button = NewUIObject(name, parent);
    button->AddComponent<ZE::CanvasRenderer>();
    button->AddComponent<ZE::UI::Button>();
    button->AddComponent<IndexedButton>()->type = Script::NewString(type);
    return button;
}

// A one-column scrolling table under the canvas.
Table* ScreenTable(const char* name, ZE::GameObject* canvas)
{
    ZE::GameObject* view = NewUIObject(name, canvas);
    ZE::GameObject* content = NewUIObject("Content", view);
    // The content starts with no height, as it has no rows yet.
    Script::As<ZE::RectTransform>(content->get_transform())->set_sizeDelta(ZE::Vector2(320, 0));
    // AddComponent runs Awake at once, while contentPanel is still unset. Both assignments must
    // therefore stay above the second Awake, and Table's Awake has to bear running twice, the
    // first time without a panel.
    Table* table = view->AddComponent<Table>();
    table->contentPanel = content;
    table->columns = 1;
    table->Awake(); // again, now that its content is set
    return table;
}
} // namespace

ZE::GameObject* BuildReplayTitleCell()
{
    ZE::GameObject* root = CellRoot("ReplayTitleCell", 60);
    NewLabelObject("Title", root);
    CellButton("NudgeButton", root, "nudge");
    return root;
}

ZE::GameObject* BuildReplayCell()
{
    ZE::GameObject* root = CellRoot("ReplayCell", 40);
    CellButton("WatchButton", root, "replayCell");
    NewLabelObject("NameLabel", root);
    NewLabelObject("DateLabel", root);
    // Both outcome marks are built and neither is hidden here, so choosing between them is left to
    // the code that fills the row.
    NewUIObject("Failed", root);
    NewUIObject("Solved", root);
    return root;
}

void BuildReplaySelectScene()
{
    ZE::GameObject* canvas = MenuCanvas();
    BuildTopBarPanel(canvas);
    NewUIObject("Notifications", canvas);
    Table* table = ScreenTable("ReplayTable", canvas);
    // The table is assigned after AddComponent returns, so ReplaySelectLogic can't count on it in
    // its Awake.
    ZE::GameObject::New("ReplaySelectController")->AddComponent<ReplaySelectLogic>()->table = table;
}

// ---- the maze selection ----
namespace
{
GlyphKit::GlyphTextUI* CellLabel(const char* name, ZE::GameObject* parent)
{
    return NewLabelObject(name, parent)->GetComponent<GlyphKit::GlyphTextUI>();
}

ZE::UI::Image* CellImage(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* object = NewUIObject(name, parent);
    object->AddComponent<ZE::CanvasRenderer>();
    return object->AddComponent<ZE::UI::Image>();
}

Corlith::IndexedButton* CellIndexed(const char* name, ZE::GameObject* parent, const char* type)
{
    return CellButton(name, parent, type)->GetComponent<Corlith::IndexedButton>();
}

// A template, because the unpublished and published maze cells both have these five fields and the
// code uses nothing else of them. The sticker is created first and the white images after it;
// later siblings draw over earlier ones, so keep this order.
template <class Cell>
void CellSticker(Cell* cell, ZE::GameObject* root)
{
    cell->stickerImage = CellImage("Sticker", root);
    cell->stickerWhite1 = CellImage("StickerWhite1", root);
    cell->stickerWhite2 = CellImage("StickerWhite2", root);
    cell->stickerWhite3 = CellImage("StickerWhite3", root);
    cell->stickerWhite4 = CellImage("StickerWhite4", root);
}

// The list holds the stars' RectTransformDynamics, not their objects, in order: entry 0 is Star1
// and entry 4 is Star5. Each star starts hidden on its own.
ObjectList* CellStars(ZE::GameObject* parent)
{
    ObjectList* stars = Script::New<ObjectList>();
    for (int i = 0; i < 5; ++i)
        stars->Add(Sliding(NewUIObject(("Star" + std::to_string(i + 1)).c_str(), parent)));
    return stars;
}

// A cell whose one child `Button` carries the type.
ZE::GameObject* ButtonCell(const char* name, const char* type)
{
    // The label is a sibling of the button, not its child, so hiding or moving the button leaves
    // the label where it is.
    ZE::GameObject* root = CellRoot(name, 50);
    CellButton("Button", root, type);
    NewLabelObject("Label", root);
    return root;
}
} // namespace

// These three rows are bare roots without text or button; the three after them share ButtonCell
// and differ in name and type.
ZE::GameObject* BuildMazeLoadingCell() { return CellRoot("LoadingCellPrefab", 50); }
ZE::GameObject* BuildNoMazesCell() { return CellRoot("NoMazesCellPrefab", 50); }
ZE::GameObject* BuildNoFriendsCell() { return CellRoot("NoFriendsCellPrefab", 50); }
ZE::GameObject* BuildLoadMoreCell() { return ButtonCell("LoadMoreCellPrefab", "loadMore"); }
ZE::GameObject* BuildNewMazeCell() { return ButtonCell("NewMazeCellPrefab", "newMaze"); }
ZE::GameObject* BuildGetFriendsCell() { return ButtonCell("GetFriendsCellPrefab", "getFriends"); }

ZE::GameObject* BuildMazeSearchCell()
{
    ZE::GameObject* root = CellRoot("MazeSearchCellPrefab", 50);
    NewUIObject("SearchField", root)->AddComponent<ZE::UI::InputField>();
    // This is a plain Button without an IndexedButton and with no click wired, so whoever uses the
    // cell has to attach the handler.
    ZE::GameObject* button = NewUIObject("ShowSolvedButton", root);
    button->AddComponent<ZE::CanvasRenderer>();
    button->AddComponent<ZE::UI::Button>();
    return root;
}

ZE::GameObject* BuildUnpublishedMazeCell()
{
    ZE::GameObject* root = CellRoot("UnpublishedMazeCellPrefab", 80);
    // The component keeps direct pointers to the parts, so each one must be filled in here; a
    // field left out keeps whatever its default is.
    auto* cell = root->AddComponent<UnpublishedMazeCell>();
    cell->editButton = CellIndexed("EditButton", root, "edit");
    cell->deleteButton = CellIndexed("DeleteButton", root, "delete");
    cell->titleText = CellLabel("TitleText", root);
    cell->numberText = CellLabel("NumberText", root);
    CellSticker(cell, root);
    return root;
}

ZE::GameObject* BuildPublishedMazeCell()
{
    ZE::GameObject* root = CellRoot("PublishedMazeCellPrefab", 80);
    auto* cell = root->AddComponent<PublishedMazeCell>();
    cell->unpublishButton = CellIndexed("UnpublishButton", root, "unpublish");
    cell->noPlaysText = CellLabel("NoPlaysText", root);
    // This wording is fixed in the prefab, whereas the play count's label below gets no text here.
    SetLabel(cell->noPlaysText->get_gameObject(), Script::NewString("No plays yet"));
    cell->numPlaysText = CellLabel("NumPlaysText", root);
    ZE::GameObject* rating = NewUIObject("Rating", root);
    // Rating, replay, collect and nudge each sit in a panel that starts hidden. The cell keeps the
    // panel's dynamics, so showing it brings up the button and its text together.
    cell->ratingDynamics = Sliding(rating);
    // The stars are hidden twice over, by the panel and by themselves: for three to be seen, the
    // rating panel and three entries of this list must all be shown.
    cell->filledStarsDynamics = CellStars(rating);
    ZE::GameObject* replay = NewUIObject("ReplayButtonPanel", root);
    cell->replayButtonDynamics = Sliding(replay);
    cell->replayButton = CellIndexed("ReplayButton", replay, "replays");
    ZE::GameObject* collect = NewUIObject("CollectButtonPanel", root);
    cell->collectButtonDynamics = Sliding(collect);
    cell->collectButton = CellIndexed("CollectButton", collect, "collect");
    cell->collectButtonText = CellLabel("CollectButtonText", collect);
    ZE::GameObject* nudge = NewUIObject("NudgeButtonPanel", root);
    cell->nudgeButtonDynamics = Sliding(nudge);
    cell->nudgeButton = CellIndexed("NudgeButton", nudge, "nudge");
    cell->titleText = CellLabel("TitleText", root);
    cell->numberText = CellLabel("NumberText", root);
    CellSticker(cell, root);
    return root;
}

// The other players' maze cell is the friend page's (ProgressContent).

ZE::GameObject* BuildFriendCell()
{
    ZE::GameObject* root = CellRoot("FriendCellPrefab", 80);
    auto* cell = root->AddComponent<FriendCell>();
    // The press is typed "friend" although the object is called GoButton; code that sorts presses
    // has to compare the type.
    cell->goButton = CellIndexed("GoButton", root, "friend");
    cell->titleText = CellLabel("TitleText", root);
    cell->nameText = CellLabel("NameText", root);
    cell->numMazesText = CellLabel("NumMazesText", root);
    cell->headImage = CellImage("HeadImage", root);
    cell->bodyImage = CellImage("BodyImage", root);
    return root;
}

void BuildSelectMazeScene()
{
    ZE::GameObject* canvas = MenuCanvas();
    BuildTopBarPanel(canvas);
    NewUIObject("Notifications", canvas);
    ZE::GameObject* controller = ZE::GameObject::New("SelectMazeController");
    // Made before the tabs, which need it as their click target, but its table is set only in the
    // last line, so the screen has none until then.
    auto* screen = controller->AddComponent<SelectMazeLogic>();
    for (const char* tab : {"MyMazesTab", "FriendsTab", "PopularTab", "LatestTab"})
    {
        // The names are compared as std::string, since == on two char pointers would compare
        // addresses. FriendsTab maps to FriendsMazesButton, and a name that matches no branch
        // falls through to LatestButton, so a new tab needs its own branch as well as its entry in
        // the list.
        ZE::GameObject* button = MenuButton(tab, canvas, screen,
                                            std::string(tab) == "MyMazesTab"  ? "MyMazesButton"
                                            : std::string(tab) == "FriendsTab" ? "FriendsMazesButton"
                                            : std::string(tab) == "PopularTab" ? "PopularButton"
                                                                               : "LatestButton");
        // MenuButton adds just the renderer and the Button, so the tab's picture comes from here.
        button->AddComponent<ZE::UI::Image>();
        Sliding(button);
    }
    Sliding(NewUIObject("ShowSolvedTick", canvas));
    for (const char* target : {"GuideTargetA", "GuideTargetB", "GuideTargetC", "GuideTargetD"})
        NewUIObject(target, canvas);
    screen->table = ScreenTable("MazeTable", canvas);
}
} // namespace Content
} // namespace Corlith
