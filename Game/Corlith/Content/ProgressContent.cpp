/*
 * Builds the object trees of the progress and friends screens, their list cells and the start-up
 * scenes. A typical screen builder makes a canvas, hangs the parts under it and stores them in the
 * fields of a logic component on a separate controller object; prefab builders return their root
 * instead. Parts that pass through Sliding start hidden and need something to show them later.
 * Order matters in places: a prefab root needs its RectTransform before it is sized, and a table
 * needs its content before the Awake call that is to use it.
 */
#include "Game/Corlith/Content/ProgressContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Backend/GemStackZanth.h"
#include "Game/Corlith/Screens/FriendsLogic.h"
#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/SmallBehaviours.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/EventSystems/InputModules.h"
#include "Game/Corlith/Screens/MenuScreens.h"
#include "Game/Corlith/Screens/StartupLogic.h"
#include "Game/Corlith/Screens/TopBar.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Button.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
// Adds a new sliding part on each call, so call it once per object. It leaves fade alone; a caller
// that wants fading sets it on the returned part, as BuildOtherMazeCell does.
RectTransformDynamics* Sliding(ZE::GameObject* part)
{
    auto* dynamics = part->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = true;
    dynamics->hidden = true;
    return dynamics;
}

ZE::UI::Image* ImagePart(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* part = NewUIObject(name, parent);
    part->AddComponent<ZE::CanvasRenderer>();
    return part->AddComponent<ZE::UI::Image>();
}

// The cast needs an object whose transform is a RectTransform. That is why the prefab builders add
// one to the root before they size it.
ZE::RectTransform* RectOfPart(ZE::GameObject* part) { return Script::As<ZE::RectTransform>(part->get_transform()); }

// Adds no EventSystem to the canvas; in this file only BuildMainScene makes one.
ZE::GameObject* SceneCanvas() { return NewScreenCanvas(); }

// A sliding panel under the parent.
RectTransformDynamics* PanelPart(const char* name, ZE::GameObject* parent) { return Sliding(NewUIObject(name, parent)); }

// A horizontal strip of one picture a page, hidden until the screen shows it.
SidewaysTable* StripPart(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* view = NewUIObject(name, parent);
    // View and content start at 120 by 120, the size BuildCharacterCell gives its cell, so one
    // cell fills the view. Change the three sizes together.
    RectOfPart(view)->set_sizeDelta(ZE::Vector2(120, 120));
    Sliding(view);
    ZE::GameObject* content = NewUIObject("Content", view);
    RectOfPart(content)->set_sizeDelta(ZE::Vector2(120, 120));
    auto* scroll = view->AddComponent<ZE::UI::ScrollRect>();
    // The scroll rect and the SidewaysTable below must be given the same content object, or the
    // one would scroll a panel that the other does not fill.
    scroll->m_Content = RectOfPart(content);
    scroll->m_Horizontal = true;
    scroll->m_Vertical = false;
    scroll->m_Inertia = false;
    scroll->m_MovementType = 2;
    auto* strip = view->AddComponent<SidewaysTable>();
    strip->contentPanel = content;
    return strip;
}
} // namespace

ZE::GameObject* BuildUiAtlas()
{
    // The interface's sprites come with the built data; the recipe holds the store they fill.
    ZE::GameObject* root = NewPrefabRoot("uiAtlas");
    // The array starts with length zero and not unset, so code that walks the sprites before they
    // are filled finds none.
    root->AddComponent<AtlasStore>()->sprites = Script::NewArray<ZE::Sprite*>(0);
    return root;
}

ZE::GameObject* BuildCharacterCell()
{
    ZE::GameObject* root = NewPrefabRoot("CharacterCell");
    root->AddComponent<ZE::RectTransform>();
    RectOfPart(root)->set_sizeDelta(ZE::Vector2(120, 120));
    root->AddComponent<ZE::CanvasRenderer>();
    root->AddComponent<ZE::UI::Image>();
    // Added directly and not through Sliding, so the cell is not marked hidden here; in the
    // character screen it is the strip around the cells that starts hidden.
    root->AddComponent<RectTransformDynamics>();
    return root;
}

ZE::GameObject* BuildItemCell()
{
    ZE::GameObject* root = NewPrefabRoot("ItemCell");
    root->AddComponent<ZE::RectTransform>();
    RectOfPart(root)->set_sizeDelta(ZE::Vector2(100, 80));
    root->AddComponent<RectTransformDynamics>();
    ImagePart("Thumb", root);
    NewLabelObject("Title", root);
    ZE::GameObject* button = NewUIObject("Button", root);
    button->AddComponent<ZE::CanvasRenderer>();
    button->AddComponent<ZE::UI::Button>();
    button->AddComponent<IndexedButton>();
    return root;
}

namespace
{
// Common base of the friends cells. The width of 300 matches the content width in ListScene, so
// only the height differs from cell to cell.
ZE::GameObject* CellRoot(const char* name, float height)
{
    ZE::GameObject* root = NewPrefabRoot(name);
    root->AddComponent<ZE::RectTransform>();
    RectOfPart(root)->set_sizeDelta(ZE::Vector2(300, height));
    root->AddComponent<RectTransformDynamics>();
    return root;
}

// The type string is what tells one button of a cell from another: FriendTitleCell, for example,
// has both "message" and "unfollow". Code that handles these clicks has to use the same spelling.
IndexedButton* TypedButton(const char* name, const char* type, ZE::GameObject* parent)
{
    ZE::GameObject* button = NewUIObject(name, parent);
    button->AddComponent<ZE::CanvasRenderer>();
    button->AddComponent<ZE::UI::Button>();
    auto* indexed = button->AddComponent<IndexedButton>();
    indexed->type = Script::NewString(type);
    return indexed;
}

// A list screen: the canvas, the top bar and a one-column table named "List".
Table* ListScene()
{
    ZE::GameObject* canvas = SceneCanvas();
    BuildTopBarPanel(canvas);
    ZE::GameObject* view = NewUIObject("List", canvas);
    ZE::GameObject* content = NewUIObject("Content", view);
    RectOfPart(content)->set_sizeDelta(ZE::Vector2(300, 0));
    auto* table = view->AddComponent<Table>();
    table->contentPanel = content;
    // AddComponent has already run Awake once, at a time when contentPanel was not yet set.
    // Without this second call the table would keep whatever it set up with no content.
    table->Awake(); // again, now that its content is set
    return table;
}
} // namespace

ZE::GameObject* BuildSearchCell()
{
    ZE::GameObject* root = CellRoot("SearchCell", 80);
    NewUIObject("SearchField", root)->AddComponent<ZE::UI::InputField>();
    return root;
}

ZE::GameObject* BuildFindFriendsTitleCell()
{
    ZE::GameObject* root = CellRoot("FindFriendsTitleCell", 80);
    NewLabelObject("Title", root);
    return root;
}

ZE::GameObject* BuildFindFriendsCell()
{
    ZE::GameObject* root = CellRoot("FindFriendsCell", 90);
    NewLabelObject("Name", root);
    NewLabelObject("Title", root);
    ImagePart("HeadImage", root);
    ImagePart("BodyImage", root);
    TypedButton("FollowButton", "follow", root);
    // Switched off as a whole object and not through a sliding part, so it takes SetActive(true)
    // to make it appear.
    NewUIObject("Following", root)->SetActive(false);
    return root;
}

ZE::GameObject* BuildFriendTitleCell()
{
    ZE::GameObject* root = CellRoot("FriendTitleCell", 120);
    NewLabelObject("Name", root);
    NewLabelObject("PlayerTitle", root);
    ImagePart("HeadImage", root);
    ImagePart("BodyImage", root);
    TypedButton("MessageButton", "message", root);
    TypedButton("UnfollowButton", "unfollow", root);
    return root;
}

// Fills the OtherMazeCell fields directly, so the cell need not search for its parts by name.
// Positions are offsets from kMiddle in a plate 150 high, so y runs from -75 to 75.
ZE::GameObject* BuildOtherMazeCell()
{
    ZE::GameObject* root = NewPrefabRoot("OtherMazeCell");
    root->AddComponent<ZE::RectTransform>();
    CellPlate(root, kCellWidth, 150, kCellColor);
    root->AddComponent<RectTransformDynamics>();
    auto* cell = root->AddComponent<OtherMazeCell>();
    // the cell's marks fade in where they stand
    const auto Faded = [](ZE::GameObject* part) {
        RectTransformDynamics* dynamics = Sliding(part);
        dynamics->fade = true;
        return dynamics;
    };
    // Makes a label with no caption yet and returns its text component, which is what the cell's
    // text fields hold.
    const auto text = [&](const char* name, float x, float y, float width, float height, float size) {
        return PlacedLabel(name, root, kMiddle, x, y, width, height, size, nullptr, false)->GetComponent<GlyphKit::GlyphTextUI>();
    };
    // Makes a coloured plate with a caption that covers it. The whole mark gets one sliding part,
    // so plate and caption come and go together.
    const auto mark = [&](const char* name, float x, float y, float width, float height, ZE::Color color, const char* caption) {
        ZE::GameObject* part = NewUIObject(name, root);
        Place(part, kMiddle, x, y, width, height);
        Paint(part, color);
        ZE::GameObject* label = NewLabelObject("Label", part);
        Fill(label);
        Caption(label, 20, caption);
        return Faded(part);
    };
    cell->numberText = text("NumberText", -275, 40, 50, 40, 26);
    ZE::GameObject* thumb = NewUIObject("Thumb", root);
    Place(thumb, kMiddle, -230, 0, 80, 80);
    thumb->AddComponent<ZE::CanvasRenderer>();
    cell->thumbRawImage = thumb->AddComponent<ZE::UI::RawImage>();
    // Alpha 0 keeps the empty thumbnail from showing as a white square; whoever sets the texture
    // must raise the alpha too.
    cell->thumbRawImage->set_color(ZE::Color(1, 1, 1, 0));
    cell->titleText = text("TitleText", -30, 40, 330, 50, 32);
    cell->subtextText = text("SubtextText", -30, 2, 330, 34, 22);
    // Shares the row at y -38 with the play count and the rating and spans x -195 to 135, across
    // both of them. Showing it along with either would draw one over the other.
    cell->beTheFirstText = text("BeTheFirstText", -30, -38, 330, 34, 22);
    SetLabel(cell->beTheFirstText->get_gameObject(), Script::NewString("Be the first to solve it!"));
    cell->numPlaysText = text("NumPlaysText", 80, -38, 100, 34, 22);
    cell->ratingDynamics = Faded(NewUIObject("Rating", root));
    Place(cell->ratingDynamics->get_gameObject(), kMiddle, -100, -38, 150, 30);
    // Must exist before the loop adds to it. Star1 goes in first, so index 0 is the leftmost star.
    cell->filledStarsDynamics = Script::New<ObjectList>();
    int i = 0;
    for (const char* name : {"Star1", "Star2", "Star3", "Star4", "Star5"})
    {
        ZE::GameObject* star = NewUIObject(name, cell->ratingDynamics->get_gameObject());
        // The stars stand 28 apart around the middle of the rating row: -56, -28, 0, 28 and 56. At
        // 22 wide they leave gaps of 6 and reach from -67 to 67, inside the row's width of 150.
        // The increment sits in this argument, so i must not be stepped again in the loop.
        Place(star, kMiddle, -56 + 28 * float(i++), 0, 22, 22);
        Paint(star, kArrowColor);
        // Each star hides on its own as well as with the row, so a rating can show the row and
        // then only some of its stars.
        cell->filledStarsDynamics->Add(Faded(star));
    }
    // Both marks use the same place and size, so only one of them can be readable at a time.
    cell->solvedDynamics = mark("Solved", 150, 45, 100, 34, kOkColor, "Solved");
    cell->myMazeDynamics = mark("MyMaze", 150, 45, 100, 34, kButtonColor, "Yours");
    ZE::GameObject* play = PlacedButton("PlayButton", root, kMiddle, 225, -20, 130, 80, kOkColor, "Play");
    cell->playButton = play->AddComponent<IndexedButton>();
    cell->playButton->type = Script::NewString("play");
    cell->stickerWhite1 = ImagePart("StickerWhite1", root);
    cell->stickerWhite2 = ImagePart("StickerWhite2", root);
    cell->stickerWhite3 = ImagePart("StickerWhite3", root);
    cell->stickerWhite4 = ImagePart("StickerWhite4", root);
    cell->stickerImage = ImagePart("Sticker", root);
    int corner = 0;
    // Four white copies stand 2 units off the sticker diagonally and form its outline. Corner 0
    // lies at (-192, 28), 1 at (-188, 28), 2 at (-192, 32) and 3 at (-188, 32). Corner 4 is the
    // sticker itself, with no nudge, at (-190, 30). The sticker has to stay last in this list,
    // because the index alone decides the nudge and the alpha.
    for (ZE::UI::Image* sticker : {cell->stickerWhite1, cell->stickerWhite2, cell->stickerWhite3, cell->stickerWhite4,
                                   cell->stickerImage})
    {
        const float nudge = corner < 4 ? 2.0f : 0.0f;
        Place(sticker->get_gameObject(), kMiddle, -190 + (corner % 2 ? nudge : -nudge), 30 + (corner / 2 % 2 ? nudge : -nudge),
              56, 56);
        sticker->set_color(ZE::Color(1, 1, 1, corner < 4 ? 0.0f : 1.0f)); // outlines unseen on these plates
        ++corner;
    }
    return root;
}

void BuildFindFriendsScene()
{
    Table* table = ListScene();
    // The table is assigned after AddComponent returns, so code that runs while the logic is being
    // added cannot use it yet.
    ZE::GameObject::New("FindFriendsController")->AddComponent<FindFriendsLogic>()->table = table;
}

void BuildFriendDetailScene()
{
    Table* table = ListScene();
    ZE::GameObject::New("FriendDetailController")->AddComponent<FriendDetailLogic>()->table = table;
}

void BuildWelcomeScene()
{
    ZE::GameObject* canvas = SceneCanvas();
    auto* logic = ZE::GameObject::New("WelcomeController")->AddComponent<WelcomeLogic>();
    // Head and body images are children of this panel, so sliding the character moves both.
    logic->character = PanelPart("Character", canvas);
    logic->headImage = ImagePart("HeadImage", logic->character->get_gameObject());
    logic->bodyImage = ImagePart("BodyImage", logic->character->get_gameObject());
    logic->welcome = PanelPart("Welcome", canvas);
    logic->nickname = PanelPart("Nickname", canvas);
    logic->nicknameText = NewLabelObject("NicknameText", logic->nickname->get_gameObject());
    logic->title = PanelPart("Title", canvas);
    logic->titleText = NewLabelObject("TitleText", logic->title->get_gameObject());
    logic->okButton = PanelPart("OkButton", canvas);
}

void BuildCharacterSelectScene()
{
    ZE::GameObject* canvas = SceneCanvas();
    auto* logic = ZE::GameObject::New("CharacterSelectController")->AddComponent<CharacterSelectLogic>();
    // BuildTopBarPanel puts the sliding part on the panel it returns, which is why the lookup
    // finds one. The ordinary bar and the first-time bar both start hidden, so either can be
    // shown.
    logic->topBar = BuildTopBarPanel(canvas)->GetComponent<RectTransformDynamics>();
    logic->firstTimeTopBar = PanelPart("FirstTimeTopBar", canvas);
    logic->characterPanel = PanelPart("CharacterPanel", canvas);
    ZE::GameObject* panel = logic->characterPanel->get_gameObject();
    logic->skinPanel = PanelPart("SkinPanel", canvas);
    logic->firstTimeOkButton = PanelPart("FirstTimeOkButton", canvas);
    logic->shareButton = PanelPart("ShareButton", canvas);
    logic->buyHeadButton = PanelPart("BuyHeadButton", panel);
    logic->buyHeadButtonText = NewLabelObject("Label", logic->buyHeadButton->get_gameObject());
    logic->buyBodyButton = PanelPart("BuyBodyButton", panel);
    logic->buyBodyButtonText = NewLabelObject("Label", logic->buyBodyButton->get_gameObject());
    logic->headLeftButton = PanelPart("HeadLeft", panel);
    logic->headRightButton = PanelPart("HeadRight", panel);
    logic->bodyLeftButton = PanelPart("BodyLeft", panel);
    logic->bodyRightButton = PanelPart("BodyRight", panel);
    logic->headLabel = NewLabelObject("HeadLabel", panel);
    logic->bodyLabel = NewLabelObject("BodyLabel", panel);
    logic->headSeriesButtonText = NewLabelObject("HeadSeries", panel);
    logic->bodySeriesButtonText = NewLabelObject("BodySeries", panel);
    // Head and body get three strips apiece. They are hidden separately from the character panel,
    // so showing the panel does not yet show a strip.
    logic->headTable1 = StripPart("HeadTable1", panel);
    logic->headTable2 = StripPart("HeadTable2", panel);
    logic->headTable3 = StripPart("HeadTable3", panel);
    logic->bodyTable1 = StripPart("BodyTable1", panel);
    logic->bodyTable2 = StripPart("BodyTable2", panel);
    logic->bodyTable3 = StripPart("BodyTable3", panel);
    logic->headCellPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString("CharacterCell"));
    // Heads and bodies share one prefab object, so a change made to it reaches both kinds of
    // strip.
    logic->bodyCellPrefab = logic->headCellPrefab;
}

void BuildViewPrizesScene()
{
    ZE::GameObject* canvas = SceneCanvas();
    BuildTopBarPanel(canvas);
    ZE::GameObject* view = NewUIObject("PrizeList", canvas);
    ZE::GameObject* content = NewUIObject("Content", view);
    RectOfPart(content)->set_sizeDelta(ZE::Vector2(300, 0));
    auto* table = view->AddComponent<Table>();
    table->contentPanel = content;
    // Set before the second Awake so that this run already sees three columns. The content is 300
    // wide, which leaves 100 for a column, the width of an ItemCell.
    table->columns = 3;
    table->Awake(); // again, now that its content is set
    ZE::GameObject::New("ViewPrizesController")->AddComponent<ViewPrizesLogic>()->table = table;
}

ZE::GameObject* BuildMissionCompleteBanner()
{
    ZE::GameObject* root = NewPrefabRoot("MissionCompleteBanner");
    root->AddComponent<ZE::RectTransform>();
    // Hiding the banner must not destroy it, so the same object can be shown again. The level-up
    // badge below has a sliding part of its own and stays hidden until it is shown separately.
    Sliding(root)->destroyWhenHidden = false;
    NewLabelObject("MessageText", root);
    Sliding(NewUIObject("LevelUpBadge", root));
    return root;
}

ZE::GameObject* BuildTopBarPanel(ZE::GameObject* parent)
{
    ZE::GameObject* panel = NewUIObject("TopBarPanel", parent);
    Sliding(panel);
    auto* bar = panel->AddComponent<TopBar>();
    bar->headImage = ImagePart("HeadImage", panel);
    bar->bodyImage = ImagePart("BodyImage", panel);
    bar->lvlText = NewLabelObject("LvlText", panel);
    bar->moneyText = NewLabelObject("MoneyText", panel);
    bar->moneyMax = Sliding(NewUIObject("MoneyMax", panel));
    bar->prizesText = NewLabelObject("PrizesText", panel);
    bar->achievementsText = NewLabelObject("AchievementsText", panel);
    return panel;
}

void BuildMainScene()
{
    ZE::GameObject::New("MainLogic")->AddComponent<MainLogic>();
    ZE::GameObject::New("PersistentObjectA")->AddComponent<GemStackZanth>();
    ZE::GameObject* input = ZE::GameObject::New("PersistentObjectB");
    input->AddComponent<ZE::EventSystems::EventSystem>();
    input->AddComponent<ZE::EventSystems::TouchInputModule>();
    ZE::GameObject* listener = ZE::GameObject::New("AudioListener");
    EngineString error;
    // The listener is a native engine component, so it is added by class name to the native object
    // behind the script-side one. MainAudio then gets the script-side object.
    AddComponentByName(*static_cast<::GameObject*>(ScriptingObjectToObject(listener)), "AudioListener", &error);
    ZE::GameObject::New("MainAudio")->AddComponent<MainAudio>()->audioListener = listener;
    ZE::GameObject::New("ZanthAnalyticsIntegration")->AddComponent<ZanthAnalyticsIntegration>();
}

void BuildFirstScene() { ZE::GameObject::New("FirstController")->AddComponent<FirstLogic>(); }

void BuildInitScene()
{
    NewScreenCanvas();
    ZE::GameObject::New("InitController")->AddComponent<InitLogic>();
}
} // namespace Content
} // namespace Corlith
