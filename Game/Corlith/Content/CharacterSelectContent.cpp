#include "Game/Corlith/Content/ProgressContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/GameUIPrefabs.h"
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
#include "ScriptApi/UI/Mask.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UI/Slider.h"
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
RectTransformDynamics* Sliding(ZE::GameObject* part)
{
    auto* dynamics = part->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = true;
    dynamics->hidden = true;
    dynamics->fade = true;
    return dynamics;
}

ZE::UI::Image* ImagePart(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* part = NewUIObject(name, parent);
    part->AddComponent<ZE::CanvasRenderer>();
    return part->AddComponent<ZE::UI::Image>();
}

ZE::GameObject* SceneCanvas() { return NewScreenCanvas(); }

// A sliding panel under the parent.
RectTransformDynamics* PanelPart(const char* name, ZE::GameObject* parent) { return Sliding(NewUIObject(name, parent)); }

// A horizontal strip of one picture a page, hidden until the screen shows it.
SidewaysTable* StripPart(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* view = NewUIObject(name, parent);
    RectOf(view)->set_sizeDelta(ZE::Vector2(120, 120));
    Sliding(view);
    // one page shows at a time; the pages stand side by side from the content's left edge
    ZE::UI::ScrollRect* scroll = MaskedScrollView(view, Anchor{0, 0.5f}, 120, 120, true);
    ZE::GameObject* content = scroll->m_Content->get_gameObject();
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
    root->AddComponent<AtlasStore>()->sprites = Script::NewArray<ZE::Sprite*>(0);
    return root;
}

ZE::GameObject* BuildCharacterCell()
{
    ZE::GameObject* root = NewPrefabRoot("CharacterCell");
    root->AddComponent<ZE::RectTransform>();
    // a page of its strip, placed from the strip content's left edge
    Place(root, Anchor{0, 0.5f}, 0, 0, 180, 180);
    root->AddComponent<ZE::CanvasRenderer>();
    root->AddComponent<ZE::UI::Image>();
    root->AddComponent<RectTransformDynamics>();
    return root;
}

ZE::GameObject* BuildItemCell()
{
    // a prize of the prize screen, three to a row: the picture over its name, the whole cell the button
    ZE::GameObject* root = NewPrefabRoot("ItemCell");
    root->AddComponent<ZE::RectTransform>();
    CellPlate(root, 180, 210, kCellColor);
    root->AddComponent<RectTransformDynamics>();
    ZE::UI::Image* thumb = ImagePart("Thumb", root);
    Place(thumb->get_gameObject(), kMiddle, 0, 22, 140, 140);
    PlacedLabel("Title", root, kMiddle, 0, -76, 170, 50, 22, nullptr)->GetComponent<GlyphKit::GlyphTextUI>()->set_enableWordWrapping(true);
    ZE::GameObject* button = NewUIObject("Button", root);
    Fill(button);
    Paint(button, ZE::Color(1, 1, 1, 0));
    button->AddComponent<ZE::UI::Button>();
    button->AddComponent<IndexedButton>();
    return root;
}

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

IndexedButton* TypedButton(const char* name, const char* type, ZE::GameObject* parent, float x, float y, float width,
                           float height, ZE::Color color, const char* caption)
{
    ZE::GameObject* button = PlacedButton(name, parent, kMiddle, x, y, width, height, color, caption);
    auto* indexed = button->AddComponent<IndexedButton>();
    indexed->type = Script::NewString(type);
    return indexed;
}

// A player's hero on a cell, body under head, side × side; the cell's data gives the pictures.
void CellHero(ZE::GameObject* cell, float x, float y, float side)
{
    ZE::UI::Image *head, *body;
    body = ImagePart("BodyImage", cell);
    Place(body->get_gameObject(), kMiddle, x, y - side * 0.27f, side, side);
    head = ImagePart("HeadImage", cell);
    Place(head->get_gameObject(), kMiddle, x, y + side * 0.33f, side, side);
}

// A friends screen: the canvas, the top bar, the list under it down to the inbox's tab, the inbox.
Table* ListScene()
{
    ZE::GameObject* canvas = SceneCanvas();
    BuildTopBarPanel(canvas);
    Table* table = ScreenTable("FriendsList", canvas, kUnderTopBar + 10);
    BuildInboxBar(canvas);
    return table;
}
} // namespace

ZE::GameObject* BuildSearchCell()
{
    ZE::GameObject* root = CellRoot("SearchCell", 100);
    PlacedTextField("SearchField", root, kMiddle, 0, 0, 560, 70, "Type a nickname");
    return root;
}

ZE::GameObject* BuildFindFriendsTitleCell()
{
    ZE::GameObject* root = CellRoot("FindFriendsTitleCell", 90);
    PlacedLabel("Title", root, kMiddle, 0, 0, 560, 80, 32, "Find players by their nickname");
    return root;
}

ZE::GameObject* BuildFindFriendsCell()
{
    // the hero on the left, the name over the title, the follow button (or the mark once followed)
    ZE::GameObject* root = CellRoot("FindFriendsCell", 130);
    CellHero(root, -245, 0, 80);
    PlacedLabel("Name", root, kMiddle, -30, 22, 330, 50, 32, nullptr, false);
    PlacedLabel("Title", root, kMiddle, -30, -24, 330, 40, 22, nullptr, false, ZE::Color(0.7f, 0.75f, 0.85f, 1))
        ->GetComponent<GlyphKit::GlyphTextUI>()
        ->set_enableWordWrapping(true);
    TypedButton("FollowButton", "follow", root, 220, 0, 140, 70, kOkColor, "Follow");
    ZE::GameObject* following = NewUIObject("Following", root);
    Place(following, kMiddle, 220, 0, 140, 50);
    Paint(following, kBarColor);
    Fill(PlacedLabel("Label", following, kMiddle, 0, 0, 140, 50, 24, "Following"));
    following->SetActive(false);
    return root;
}

ZE::GameObject* BuildFriendTitleCell()
{
    // the followed player's hero, name and title, and under them the message and unfollow buttons
    ZE::GameObject* root = CellRoot("FriendTitleCell", 200);
    CellHero(root, -230, 10, 110);
    PlacedLabel("Name", root, kMiddle, 50, 60, 390, 56, 38, nullptr, false);
    PlacedLabel("PlayerTitle", root, kMiddle, 50, 10, 390, 44, 24, nullptr, false, ZE::Color(0.7f, 0.75f, 0.85f, 1))
        ->GetComponent<GlyphKit::GlyphTextUI>()
        ->set_enableWordWrapping(true);
    TypedButton("MessageButton", "message", root, -40, -55, 200, 70, kButtonColor, "Message");
    TypedButton("UnfollowButton", "unfollow", root, 180, -55, 200, 70, kBarColor, "Unfollow");
    return root;
}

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
    const auto text = [&](const char* name, float x, float y, float width, float height, float size) {
        return PlacedLabel(name, root, kMiddle, x, y, width, height, size, nullptr, false)->GetComponent<GlyphKit::GlyphTextUI>();
    };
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
    ZE::GameObject* thumb = NewUIObject("Thumb", root);
    Place(thumb, kMiddle, -215, -10, 80, 80);
    thumb->AddComponent<ZE::CanvasRenderer>();
    cell->thumbRawImage = thumb->AddComponent<ZE::UI::RawImage>();
    cell->thumbRawImage->set_color(ZE::Color(1, 1, 1, 0));
    cell->titleText = text("TitleText", 2, 40, 295, 50, 32);
    cell->subtextText = text("SubtextText", 2, 2, 295, 34, 22);
    cell->beTheFirstText = text("BeTheFirstText", 2, -38, 295, 34, 22);
    SetLabel(cell->beTheFirstText->get_gameObject(), Script::NewString("Be the first to solve it!"));
    cell->numPlaysText = text("NumPlaysText", 70, -38, 120, 34, 22);
    cell->ratingDynamics = Faded(NewUIObject("Rating", root));
    Place(cell->ratingDynamics->get_gameObject(), kMiddle, -70, -38, 150, 30);
    cell->filledStarsDynamics = Script::New<ObjectList>();
    int i = 0;
    for (const char* name : {"Star1", "Star2", "Star3", "Star4", "Star5"})
    {
        ZE::GameObject* star = NewUIObject(name, cell->ratingDynamics->get_gameObject());
        Place(star, kMiddle, -56 + 28 * float(i++), 0, 22, 22);
        Paint(star, kArrowColor);
        cell->filledStarsDynamics->Add(Faded(star));
    }
    cell->solvedDynamics = mark("Solved", 225, 45, 130, 34, kOkColor, "Solved");
    cell->myMazeDynamics = mark("MyMaze", 225, 45, 130, 34, kButtonColor, "Yours");
    ZE::GameObject* play = PlacedButton("PlayButton", root, kMiddle, 225, -20, 130, 80, kOkColor, "Play");
    cell->playButton = play->AddComponent<IndexedButton>();
    cell->playButton->type = Script::NewString("play");
    cell->stickerWhite1 = ImagePart("StickerWhite1", root);
    cell->stickerWhite2 = ImagePart("StickerWhite2", root);
    cell->stickerWhite3 = ImagePart("StickerWhite3", root);
    cell->stickerWhite4 = ImagePart("StickerWhite4", root);
    cell->stickerImage = ImagePart("Sticker", root);
    int corner = 0;
    for (ZE::UI::Image* sticker : {cell->stickerWhite1, cell->stickerWhite2, cell->stickerWhite3, cell->stickerWhite4,
                                   cell->stickerImage})
    {
        const float nudge = corner < 4 ? 2.0f : 0.0f;
        Place(sticker->get_gameObject(), kMiddle, -180 + (corner % 2 ? nudge : -nudge), 30 + (corner / 2 % 2 ? nudge : -nudge),
              50, 50);
        sticker->set_color(ZE::Color(1, 1, 1, corner < 4 ? 0.0f : 1.0f)); // outlines unseen on these plates
        ++corner;
    }
    return root;
}

void BuildFindFriendsScene()
{
    Table* table = ListScene();
    ZE::GameObject::New("FindFriendsController")->AddComponent<FindFriendsLogic>()->table = table;
}

void BuildFriendDetailScene()
{
    Table* table = ListScene();
    ZE::GameObject::New("FriendDetailController")->AddComponent<FriendDetailLogic>()->table = table;
}

namespace
{
// A sliding panel placed in its parent.
RectTransformDynamics* PlacedPanel(const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y, float width,
                                   float height)
{
    RectTransformDynamics* panel = PanelPart(name, parent);
    Place(panel->get_gameObject(), anchor, x, y, width, height);
    return panel;
}

// A sliding button that calls the controller's method; its caption is the child "Label".
RectTransformDynamics* SlidingButton(const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y,
                                     float width, float height, ZE::Color color, const char* caption,
                                     System::Object* target, const char* method)
{
    return Sliding(PlacedButton(name, parent, anchor, x, y, width, height, color, caption, target, method));
}

// The hero as the look shows it: the body, and the head drawn over its top.
void HeroPictures(ZE::GameObject* parent, float size, ZE::UI::Image*& head, ZE::UI::Image*& body)
{
    body = ImagePart("BodyImage", parent);
    Place(body->get_gameObject(), kMiddle, 0, -size * 0.27f, size, size);
    head = ImagePart("HeadImage", parent);
    Place(head->get_gameObject(), kMiddle, 0, size * 0.33f, size, size);
}

// One side of the look (heads or bodies) in the character panel, centred at height y: the series
// button over the strips with an arrow on either side, the name and the buy button under them.
struct LookSide
{
    const char* series;
    const char* seriesMethod;
    const char* tables[3];
    const char* left;
    const char* leftMethod;
    const char* right;
    const char* rightMethod;
    const char* label;
    const char* buy;
    const char* buyMethod;
};

constexpr float kStripSide = 180;

void BuildLookSide(CharacterSelectLogic* logic, ZE::GameObject* panel, const LookSide& side, float y, bool head)
{
    ZE::GameObject* series = PlacedButton(side.series, panel, kMiddle, 0, y + 132, 320, 56, kBarColor, nullptr, logic,
                                          side.seriesMethod);
    Caption(ChildNamed(series, "Label"), 28);
    SidewaysTable* strips[3];
    for (int i = 0; i < 3; ++i)
    {
        strips[i] = StripPart(side.tables[i], panel);
        Place(strips[i]->get_gameObject(), kMiddle, 0, y, kStripSide, kStripSide);
    }
    RectTransformDynamics* left = SlidingButton(side.left, panel, kMiddle, -190, y, 90, 110, kArrowColor, "<", logic,
                                                side.leftMethod);
    RectTransformDynamics* right = SlidingButton(side.right, panel, kMiddle, 190, y, 90, 110, kArrowColor, ">", logic,
                                                 side.rightMethod);
    ZE::GameObject* label = PlacedLabel(side.label, panel, kMiddle, 0, y - 118, 260, 50, 32, nullptr);
    RectTransformDynamics* buy = SlidingButton(side.buy, panel, kMiddle, 225, y - 118, 170, 56, kOkColor, nullptr, logic,
                                               side.buyMethod);
    ZE::GameObject* price = ChildNamed(buy->get_gameObject(), "Label");
    Caption(price, 26);
    if (head)
    {
        logic->headSeriesButtonText = ChildNamed(series, "Label");
        logic->headTable1 = strips[0], logic->headTable2 = strips[1], logic->headTable3 = strips[2];
        logic->headLeftButton = left, logic->headRightButton = right;
        logic->headLabel = label;
        logic->buyHeadButton = buy, logic->buyHeadButtonText = price;
    }
    else
    {
        logic->bodySeriesButtonText = ChildNamed(series, "Label");
        logic->bodyTable1 = strips[0], logic->bodyTable2 = strips[1], logic->bodyTable3 = strips[2];
        logic->bodyLeftButton = left, logic->bodyRightButton = right;
        logic->bodyLabel = label;
        logic->buyBodyButton = buy, logic->buyBodyButtonText = price;
    }
}
// The skin colour slider across its panel: a track, a fill up to the handle, and the handle. Its whole
// values 1 to 3 are the skin colours; every change calls the screen's SkinSliderChanged.
ZE::UI::Slider* SkinSlider(ZE::GameObject* panel, CharacterSelectLogic* logic)
{
    ZE::GameObject* root = NewUIObject("SkinSlider", panel);
    Place(root, kMiddle, 0, 0, 440, 36);
    Paint(root, kBarColor); // the track, which also takes the taps
    ZE::GameObject* fillArea = NewUIObject("FillArea", root);
    Fill(fillArea);
    ZE::GameObject* fill = NewUIObject("Fill", fillArea);
    Fill(fill);
    Paint(fill, kButtonColor);
    // the handle's middle runs from end to end of the track, inset by half the handle
    ZE::GameObject* handleArea = NewUIObject("HandleSlideArea", root);
    Fill(handleArea);
    RectOf(handleArea)->set_sizeDelta(ZE::Vector2(-56, 0));
    ZE::GameObject* handle = NewUIObject("Handle", handleArea);
    Fill(handle);
    RectOf(handle)->set_sizeDelta(ZE::Vector2(56, 10));
    ZE::UI::Image* knob = Paint(handle, kArrowColor);
    auto* slider = root->AddComponent<ZE::UI::Slider>();
    slider->set_targetGraphic(knob);
    slider->set_fillRect(RectOf(fill));
    slider->set_handleRect(RectOf(handle));
    slider->set_minValue(1);
    slider->set_maxValue(3);
    slider->set_wholeNumbers(true);
    slider->Set(2, false); // the screen sets the player's skin when it starts
    ZE::Events::ZanthEventBase* changed = slider->get_onValueChanged();
    changed->AddPersistentCall(Script::As<ZE::Object>(logic), "SkinSliderChanged", ZE::Events::kModeVoid);
    changed->DirtyPersistentCalls();
    return slider;
}
} // namespace

void BuildWelcomeScene()
{
    ZE::GameObject* canvas = SceneCanvas();
    auto* logic = ZE::GameObject::New("WelcomeController")->AddComponent<WelcomeLogic>();
    // the hero, the greeting, the nickname and the title one under the other, the button at the bottom
    logic->character = PlacedPanel("Character", canvas, kTop, 0, -270, 260, 300);
    HeroPictures(logic->character->get_gameObject(), 200, logic->headImage, logic->bodyImage);
    logic->welcome = PlacedPanel("Welcome", canvas, kMiddle, 0, 20, 600, 80);
    PlacedLabel("Label", logic->welcome->get_gameObject(), kMiddle, 0, 0, 600, 80, 50, "Welcome to Corlith!", true,
                ZE::Color(0.95f, 0.75f, 0.2f, 1));
    logic->nickname = PlacedPanel("Nickname", canvas, kMiddle, 0, -60, 600, 64);
    logic->nicknameText = PlacedLabel("NicknameText", logic->nickname->get_gameObject(), kMiddle, 0, 0, 600, 64, 44, nullptr);
    logic->title = PlacedPanel("Title", canvas, kMiddle, 0, -125, 600, 50);
    logic->titleText = PlacedLabel("TitleText", logic->title->get_gameObject(), kMiddle, 0, 0, 600, 50, 30, nullptr, true,
                                   ZE::Color(0.7f, 0.75f, 0.85f, 1));
    logic->okButton = SlidingButton("OkButton", canvas, kBottom, 0, 170, 360, 100, kOkColor, "Let's go!", logic, "OkButton");
}

void BuildCharacterSelectScene()
{
    ZE::GameObject* canvas = SceneCanvas();
    auto* logic = ZE::GameObject::New("CharacterSelectController")->AddComponent<CharacterSelectLogic>();
    logic->topBar = BuildTopBarPanel(canvas)->GetComponent<RectTransformDynamics>();
    // a new player's bar says what the screen is for; a returning player has the top bar instead
    logic->firstTimeTopBar = PlacedPanel("FirstTimeTopBar", canvas, kTop, 0, -55, kLayoutWidth, 110);
    Paint(logic->firstTimeTopBar->get_gameObject(), kBarColor);
    PlacedLabel("Label", logic->firstTimeTopBar->get_gameObject(), kMiddle, 0, 0, 600, 110, 40, "Dress your hero");
    logic->characterPanel = PlacedPanel("CharacterPanel", canvas, kMiddle, 0, 70, kLayoutWidth, 600);
    ZE::GameObject* panel = logic->characterPanel->get_gameObject();
    BuildLookSide(logic, panel,
                  {"HeadSeriesButton", "HeadSeriesButton", {"HeadTable1", "HeadTable2", "HeadTable3"}, "HeadLeft", "HeadLeft",
                   "HeadRight", "HeadRight", "HeadLabel", "BuyHeadButton", "BuyHead"},
                  140, true);
    BuildLookSide(logic, panel,
                  {"BodySeriesButton", "BodySeriesButton", {"BodyTable1", "BodyTable2", "BodyTable3"}, "BodyLeft", "BodyLeft",
                   "BodyRight", "BodyRight", "BodyLabel", "BuyBodyButton", "BuyBody"},
                  -160, false);
    logic->skinPanel = PlacedPanel("SkinPanel", canvas, kBottom, 0, 214, 520, 60);
    logic->skinSlider = SkinSlider(logic->skinPanel->get_gameObject(), logic);
    logic->firstTimeOkButton = SlidingButton("FirstTimeOkButton", canvas, kBottom, 0, 130, 360, 100, kOkColor, "OK", logic,
                                             "FirstTimeOkButton");
    logic->shareButton = SlidingButton("ShareButton", canvas, kBottom, 0, 130, 360, 100, kButtonColor, "Share", logic,
                                       "ShareButton");
    logic->headCellPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString("CharacterCell"));
    logic->bodyCellPrefab = logic->headCellPrefab;
}

void BuildViewPrizesScene()
{
    ZE::GameObject* canvas = SceneCanvas();
    BuildTopBarPanel(canvas);
    PlacedLabel("Heading", canvas, kTop, 0, -kUnderTopBar - 40, 600, 60, 34, "Your prizes");
    Table* table = ScreenTable("PrizeList", canvas, kUnderTopBar + 75);
    table->columns = 3;
    table->cellPadding = 12;
    BuildInboxBar(canvas);
    ZE::GameObject::New("ViewPrizesController")->AddComponent<ViewPrizesLogic>()->table = table;
}

ZE::GameObject* BuildMissionCompleteBanner()
{
    ZE::GameObject* root = NewPrefabRoot("MissionCompleteBanner");
    root->AddComponent<ZE::RectTransform>();
    // a strip across the upper screen, under the bars, with the mission's words and the level badge
    Place(root, kTop, 0, -190, kLayoutWidth, 110);
    Paint(root, kArrowColor);
    Sliding(root)->destroyWhenHidden = false;
    PlacedLabel("MessageText", root, kMiddle, -40, 0, 500, 100, 32, nullptr, true, kDarkText);
    RectTransformDynamics* badge = Sliding(NewUIObject("LevelUpBadge", root));
    Place(badge->get_gameObject(), kMiddle, 250, 0, 100, 80);
    Paint(badge->get_gameObject(), kOkColor);
    PlacedLabel("Label", badge->get_gameObject(), kMiddle, 0, 0, 100, 80, 26, "Level up!");
    return root;
}

ZE::GameObject* BuildTopBarPanel(ZE::GameObject* parent)
{
    // A strip across the top: back, the hero (the character screen), the level, the coins (the shop),
    // the prizes and the missions, left to right.
    ZE::GameObject* panel = NewUIObject("TopBarPanel", parent);
    Place(panel, kTop, 0, -55, kLayoutWidth, 110);
    Paint(panel, kBarColor);
    Sliding(panel);
    auto* bar = panel->AddComponent<TopBar>();
    const auto button = [&](const char* name, float x, float width, const char* method) {
        ZE::GameObject* made = NewUIObject(name, panel);
        Place(made, kMiddle, x, 0, width, 90);
        Paint(made, kPanelColor);
        WireClick(made->AddComponent<ZE::UI::Button>(), bar, method);
        return made;
    };
    const auto text = [](const char* name, ZE::GameObject* in, float size, const char* caption = nullptr) {
        ZE::GameObject* label = NewLabelObject(name, in);
        Fill(label);
        Caption(label, size, caption);
        return label;
    };
    text("Label", button("BackButton", -268, 90, "BackButton"), 36, "<");
    HeroPictures(button("CharacterButton", -166, 100, "CharacterButton"), 64, bar->headImage, bar->bodyImage);
    bar->lvlText = PlacedLabel("LvlText", panel, kMiddle, -60, 0, 108, 60, 26, nullptr);
    ZE::GameObject* money = button("MoneyButton", 62, 124, "MoneyButton");
    bar->moneyText = text("MoneyText", money, 30);
    bar->moneyMax = Sliding(NewUIObject("MoneyMax", money));
    bar->moneyMax->fade = true; // hidden, the mark is gone: it neither moves nor shrinks
    Place(bar->moneyMax->get_gameObject(), kBottom, 0, 12, 110, 20);
    Paint(bar->moneyMax->get_gameObject(), kArrowColor);
    PlacedLabel("Label", bar->moneyMax->get_gameObject(), kMiddle, 0, 0, 110, 20, 16, "purse full", true, kDarkText);
    bar->prizesText = text("PrizesText", button("PrizesButton", 184, 104, "PrizesButton"), 28);
    bar->achievementsText = text("AchievementsText", button("AchievementsButton", 280, 72, "AchievementsButton"), 26);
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
