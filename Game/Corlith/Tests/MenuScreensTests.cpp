// The welcome, character and prize screens in their content scenes on the scene host, with the real
// local server, and the share picture on small fixtures.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Screens/CharacterSelectLogic.h"
#include "Game/Corlith/Screens/ViewPrizesLogic.h"
#include "Game/Corlith/Screens/WelcomeLogic.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ShareKit/ShareKit.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// The tests lean on these values. Only the dame (50) and bolt (10) have a price, and only they are
// left out of the free characters. The first mission list asks for the lord's head, while the
// second has nothing about wearing a character. The beasts series holds a single character, and
// robots comes third, beyond what a level 2 player can open.
const char* const kScreensCatalogue = R"({
  "commonItems": {"prizes": {
    "cup": {"initialState": "idle", "displayName": "Cup", "states": {"default": {"animations": {"idle": ["cupFrame"]}}}},
    "medal": {"initialState": "idle", "displayName": "Medal", "states": {"default": {"animations": {"idle": ["medalFrame"]}}}},
    "star": {"initialState": "idle", "displayName": "Star", "states": {"default": {"animations": {"idle": ["starFrame"]}}}}}},
  "missions": [[{"type": "wearCharacter", "description": "Wear a lord", "head": ["lord"], "body": ["sir"]},
                {"type": "collectCharacters", "description": "Collect"}, {"type": "x", "description": "X"}],
               [{"type": "x", "description": "X"}, {"type": "y", "description": "Y"}, {"type": "z", "description": "Z"}]],
  "titleWords": [{"nouns": ["Fox"], "adjectives": ["Quick"]}],
  "characters": {
    "heroes": {"order": 1, "sir": {"prefix": "k_sir", "order": 1, "cost": 0},
               "dame": {"prefix": "k_dame", "order": 2, "cost": 50}, "lord": {"prefix": "k_lord", "order": 3, "cost": 0}},
    "beasts": {"order": 2, "wolf": {"prefix": "b_wolf", "order": 1, "cost": 0}},
    "robots": {"order": 3, "bolt": {"prefix": "r_bolt", "order": 1, "cost": 10}}},
  "freeCharacters": ["sir", "lord", "wolf"],
  "themes": {"starterTheme": {"items": {}}}
})";

// The characters are copied into the returned string before the temporary from ToUTF8 goes away.
std::string ScreensName(ZE::GameObject* object) { return Script::ToUTF8(object->get_name()).c_str(); }

// The newest dialog of that prefab under the canvas, or null.
ZE::GameObject* ScreensDialog(const char* prefab)
{
    ZE::GameObject* canvas = SceneHost::Find("Canvas");
    if (canvas == nullptr)
        return nullptr;
    ZE::Transform* t = canvas->get_transform();
    // Walks from the last child back, because a new dialog is appended after the older ones. An
    // earlier dialog of the same prefab may still be open, and the first match from the end is the
    // newest.
    for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
        if (ScreensName(t->GetChild(i)->get_gameObject()) == std::string(prefab) + "(Clone)")
            return t->GetChild(i)->get_gameObject();
    return nullptr;
}

// Goes through the Button component, so the wiring of the prefab is tested along with the handler.
// The dialog and the named child must exist, so tests look the dialog up first.
void ScreensPress(ZE::GameObject* dialog, const char* button)
{
    ChildNamed(dialog, button)->GetComponent<ZE::UI::Button>()->Press();
}

// Brings up one screen with a known player: level 2, 500 coins, the sir worn as head and body. The
// host is created first because the later steps use it, and it lives as long as this object.
struct ScreensScene
{
    // On a screen of that size (0: the process's screen as it is).
    explicit ScreensScene(const char* scene, int width = 0, int height = 0)
        : host({.backend = true, .screenWidth = width, .screenHeight = height})
    {
        host.LoadCatalogue(kScreensCatalogue);
        SceneManager::Preload();
        Dialogs::Preload();
        PlayerRecord::userId = host.UserId();
        PlayerRecord::userDisplayName = "Mazer";
        PlayerRecord::userTitle = "Level 2 Quick Fox";
        // The sir is the first of the heroes, so the character screen starts with nothing to step
        // to on the left.
        PlayerRecord::head = PlayerRecord::body = "sir";
        PlayerRecord::skin = 2;
        PlayerRecord::lvl = 2;
        PlayerRecord::money = 500;
        PlayerRecord::purseSize = 999;
        PlayerRecord::missionsCompleted = {0, 0, 0};
        // The dame and bolt are missing here, which is what makes them cost coins in the tests.
        PlayerRecord::unlockedHeads = PlayerRecord::unlockedBodies = {"sir", "lord", "wolf"};
        // The medal is the second of the three prizes, so the prize screen has a locked one on
        // either side of it.
        PlayerRecord::unlockedPrizes = {"medal"};
        PlayerRecord::unlockedPrizesSet = true;
        // The record is filled before the scene loads, so the scene's scripts start with these
        // values and not with those left by an earlier test.
        host.LoadScene(scene);
        host.Frame();
    }
    SceneHost host;
};

// The record's statics outlive a scene but this controller does not, so it is looked up again in
// each test once the scene is loaded.
CharacterSelectLogic* ScreensCharacter()
{
    return SceneHost::Find("CharacterSelectController")->GetComponent<CharacterSelectLogic>();
}
} // namespace

TEST(WelcomeScreen, ShowsTheHeroNameAndTitleInTurnAndEachOkFetchesTheTutorial)
{
    ScreensScene scene("Welcome");
    auto* welcome = SceneHost::Find("WelcomeController")->GetComponent<WelcomeLogic>();
    EXPECT_EQ(LabelOf(welcome->nicknameText), "Mazer");
    EXPECT_EQ(LabelOf(welcome->titleText), "Level 2 Quick Fox");
    // In the order in which the panels appear; each index matches the time at the same index
    // below.
    RectTransformDynamics* panels[] = {welcome->character, welcome->welcome, welcome->nickname, welcome->title,
                                       welcome->okButton};
    // 1, 1.4, 1.6, 2.2 and 3 s after the start.
    const float times[] = {1.05f, 1.45f, 1.65f, 2.25f, 3.05f};
    // The times count from the start while Seconds takes a duration, so each pass waits only for
    // the difference: 1.05, then 0.4, 0.2, 0.6 and 0.8 s.
    float elapsed = 0;
    for (int i = 0; i < 5; ++i)
    {
        // Checked right after the previous panel has come in, so two panels arriving together
        // would fail here.
        EXPECT_TRUE(panels[i]->hidden) << "panel " << i << " before its time";
        scene.host.Seconds(times[i] - elapsed);
        elapsed = times[i];
        EXPECT_FALSE(panels[i]->hidden) << "panel " << i;
    }
    // Pressed twice without a frame between, and each press has to send its own request.
    welcome->OkButton();
    welcome->OkButton();
    // The requests are sent over the following frames, so the test waits for both before it reads
    // the second.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("GetMaze").size() == 2; }));
    EXPECT_EQ(scene.host.Events("GetMaze")[1].Text("mazeId"), "tutorial");
}

// Steps through the heroes from the sir to the dame to the lord. A priced head is only previewed,
// while a free one is put on at once and can complete a mission.
TEST(CharacterScreen, SteppingOntoAPricedHeadShowsItsPriceAndKeepsTheLook)
{
    ScreensScene scene("CharacterSelect");
    CharacterSelectLogic* screen = ScreensCharacter();
    scene.host.Seconds(2.5f);
    EXPECT_TRUE(screen->showingSkins);
    EXPECT_TRUE(screen->headLeftButton->hidden) << "the first head has nothing to its left";
    EXPECT_FALSE(screen->headRightButton->hidden);

    screen->HeadRight(); // dame, 50 coins, not owned
    EXPECT_EQ(LabelOf(screen->headLabel), "dame");
    EXPECT_FALSE(screen->buyHeadButton->hidden);
    EXPECT_EQ(LabelOf(screen->buyHeadButtonText), std::string("50") + kPriceSuffix);
    // The dame is on show, but the record keeps the sir until she is bought.
    EXPECT_EQ(PlayerRecord::head, "sir");

    // Lowered only now, because the level selects the mission list: at level 2 wearing the lord
    // completes nothing.
    PlayerRecord::lvl = 1; // whose first mission asks for the lord's head
    screen->HeadRight(); // lord, free: worn, and the mission that asks for it is done
    EXPECT_TRUE(screen->buyHeadButton->hidden);
    EXPECT_EQ(PlayerRecord::head, "lord");
    EXPECT_EQ(PlayerRecord::missionsCompleted[0], 1);
    // The arrows are read after a frame, whereas the buy button, the record and the mission count
    // are checked straight after the step.
    scene.host.Frame();
    EXPECT_TRUE(screen->headRightButton->hidden) << "the last head";
    EXPECT_FALSE(screen->headLeftButton->hidden);
}

TEST(CharacterScreen, SeriesOpenByLevelAndAOneCharacterSeriesShowsNoArrows)
{
    ScreensScene scene("CharacterSelect");
    CharacterSelectLogic* screen = ScreensCharacter();
    scene.host.Seconds(2.5f);
    // Opens the list of series as a dialog, with one row per series in catalogue order.
    screen->HeadSeriesButton();
    ZE::GameObject* dialog = ScreensDialog(DialogPrefabs::kButtonList);
    ASSERT_NE(dialog, nullptr);
    ZE::Transform* panel = ChildNamed(dialog, "Panel")->get_transform();
    std::vector<bool> pressable;
    // A locked row is recognised by having no Button component, so the test collects which rows
    // have one.
    for (int32_t i = 0; i < panel->get_childCount(); ++i)
        pressable.push_back(panel->GetChild(i)->get_gameObject()->GetComponent<ZE::UI::Button>() != nullptr);
    EXPECT_EQ(pressable, (std::vector<bool>{true, true, false})) << "level 2 opens the first two series";
    EXPECT_EQ(LabelOf(ChildNamed(panel->GetChild(2)->get_gameObject(), "LabelText")), "robots (level 3)")
        << "a locked series says when it opens";

    // Row 1 is the beasts series. Its wolf is free, so choosing the series also puts the wolf on
    // without a purchase.
    panel->GetChild(1)->get_gameObject()->GetComponent<ZE::UI::Button>()->Press();
    scene.host.Seconds(1.0f);
    EXPECT_EQ(LabelOf(screen->headSeriesButtonText), std::string("beasts") + kSeriesMarker);
    EXPECT_EQ(PlayerRecord::head, "wolf");
    // The wolf is both the first and the last of its series, so both arrows stay hidden.
    EXPECT_TRUE(screen->headLeftButton->hidden);
    EXPECT_TRUE(screen->headRightButton->hidden);
}

// A mission done on the character screen (dressing up as a fox) shows its banner where it covers none of
// the screen's buttons, and taps go through it.
TEST(CharacterScreen, AMissionBannerCoversNoButtonAndTakesNoTap)
{
    // a phone's portrait screen, as the layout is drawn for
    ScreensScene scene("CharacterSelect", 640, 960);
    // as the game's main object keeps them
    PlayerRecord::missionCompleteBannerPrefab =
        ZE::Resources::Load<ZE::GameObject>(Script::NewString(BannerParts::kMissionCompleteBanner));
    // The character screen stands in as the singleton here; it and the banner prefab are set
    // before the mission is completed.
    PlayerRecord::singleton = ScreensCharacter();
    scene.host.Seconds(2.5f);
    PlayerRecord::MissionCompleted(0);
    ZE::GameObject* banner = nullptr;
    // The condition stores the banner as it polls, for at most 60 frames. If none appears the
    // assertion ends the test, so the pointer is not used while null.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return (banner = SceneHost::Find("MissionCompleteBanner(Clone)")) != nullptr; }, 60));
    // Gives the banner time to fade in, since its alpha is checked further down.
    scene.host.Seconds(0.5f);
    // Returns left, bottom, right and top in world units. Corners 0 and 2 are the lower left and
    // upper right, which describe the whole rectangle as long as it is not rotated.
    const auto box = [](ZE::GameObject* object) {
        // GetWorldCorners fills an array made by the caller, and it needs room for four corners.
        System::Array* corners = Script::NewArray<ZE::Vector3>(4);
        Script::As<ZE::RectTransform>(object->get_transform())->GetWorldCorners(corners);
        const ZE::Vector3* c = corners->Elements<ZE::Vector3>();
        return std::array<float, 4>{c[0].x, c[0].y, c[2].x, c[2].y};
    };
    const std::array<float, 4> b = box(banner);
    ZE::GameObject* panel = ScreensCharacter()->characterPanel->get_gameObject();
    for (const char* name : {"HeadSeriesButton", "HeadLeft", "HeadRight", "BuyHeadButton", "BodySeriesButton"})
    {
        // Stops at a missing button by name, before its rectangle is asked for.
        ASSERT_NE(ChildNamed(panel, name), nullptr) << name;
        const std::array<float, 4> o = box(ChildNamed(panel, name));
        // Two boxes overlap only if they do so on both axes. The comparisons are strict, so
        // touching edges pass: a button whose top is at 800 under a banner whose bottom is at 800
        // gives 800 < 800, which is false.
        const bool overlap = o[0] < b[2] && b[0] < o[2] && o[1] < b[3] && b[1] < o[3];
        EXPECT_FALSE(overlap) << name;
    }
    ZE::CanvasGroup* group = banner->GetComponent<ZE::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_GT(group->get_alpha(), 0.9f) << "shown";
    // Checked apart from the position, because a visible group that blocks raycasts would swallow
    // taps even where it covers no button.
    EXPECT_FALSE(group->get_blocksRaycasts()) << "taps go through the banner";
}

// Tries the same head one coin short and then with the exact price, and ends with a purchase that
// the server refuses.
TEST(CharacterScreen, APurchaseWithExactlyItsPriceLeavesNoCoinsAndTooFewCoinsSendNothing)
{
    ScreensScene scene("CharacterSelect");
    CharacterSelectLogic* screen = ScreensCharacter();
    scene.host.Seconds(2.5f);
    screen->HeadRight(); // dame, 50
    // One below the price of 50, so this attempt has to end in a question and not in a request.
    PlayerRecord::money = 49;
    screen->BuyHead();
    ASSERT_NE(ScreensDialog(DialogPrefabs::kYesNo), nullptr) << "the coins are missing";
    PlayerRecord::money = 50;
    screen->BuyHead();
    // Waits for the save of the money before looking at the purchases. Exactly one purchase by
    // then shows that the attempt with 49 coins sent nothing.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("SaveMoney").size() == 1; }));
    const auto purchases = scene.host.Events("PurchaseHead");
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_EQ(purchases[0].Text("headName"), "dame");
    // 50 coins less the price of 50; the server is told the new balance, not the amount spent.
    EXPECT_EQ(scene.host.Events("SaveMoney")[0].Number("money"), 0.0);
    EXPECT_EQ(PlayerRecord::money, 0);
    EXPECT_EQ(PlayerRecord::head, "dame");
    // A bought head is appended to the unlocked ones, so it is the last entry.
    EXPECT_EQ(PlayerRecord::unlockedHeads.back(), "dame");
    EXPECT_TRUE(screen->buyHeadButton->hidden);

    // A refused purchase changes nothing.
    scene.host.FailEvent("PurchaseBody");
    // Calls the selection handler directly with a zero-based index, so the robots can be reached
    // although the list keeps them locked at level 2.
    screen->BodySeriesSelection(2); // robots: bolt, 10 coins
    // Exactly the price, so the purchase gets past the coin check and it is the server's refusal
    // that stops it.
    PlayerRecord::money = 10;
    screen->BuyBody();
    // The message shows that the refusal has been handled; checking the coins before that would
    // prove nothing.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return ScreensDialog(DialogPrefabs::kMessage) != nullptr; }));
    EXPECT_EQ(PlayerRecord::money, 10);
    EXPECT_EQ(PlayerRecord::body, "sir");
}

// Follows a first visit from a refused nickname, through a second entry, to the saved character
// and the next scene.
TEST(CharacterScreen, ATakenNicknameIsAskedAgainAndAFreeOneLeadsToTheWelcomeWithTheLook)
{
    ScreensScene scene("CharacterSelect");
    // Cleared after the scene has loaded, because ScreensScene gives the player a name. Without
    // one the screen offers its first-time button and keeps the share button hidden.
    PlayerRecord::userDisplayName.clear();
    CharacterSelectLogic* screen = ScreensCharacter();
    scene.host.Seconds(2.5f);
    EXPECT_FALSE(screen->firstTimeOkButton->hidden);
    EXPECT_TRUE(screen->shareButton->hidden);

    // The canned answer is set before the name is entered, so the check that follows receives it.
    scene.host.AnswerEvent("CheckDisplayName", R"({"nameTaken": true})");
    screen->NicknameEntered(Script::NewString("taken"));
    ASSERT_TRUE(scene.host.FramesUntil([&] { return ScreensDialog(DialogPrefabs::kMessage) != nullptr; }));
    EXPECT_EQ(LabelOf(ChildNamed(ScreensDialog(DialogPrefabs::kMessage), "TitleLabel")), "Name taken");
    // The input dialog is looked for without a frame in between, so closing the message has to
    // open it directly.
    ScreensPress(ScreensDialog(DialogPrefabs::kMessage), "OkButton");
    ASSERT_NE(ScreensDialog(DialogPrefabs::kTextInput), nullptr) << "the nickname is asked again";

    // An answer without the nameTaken field counts as a free name.
    scene.host.AnswerEvent("CheckDisplayName", "{}");
    screen->NicknameEntered(Script::NewString("Mazer"));
    // The character is saved only once the name is accepted, so a single save also shows that the
    // taken name led to none.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("SaveCharacter").size() == 1; }));
    EXPECT_EQ(PlayerRecord::userDisplayName, "Mazer");
    // Both names in order show that each entry was checked once and that the second was not
    // skipped after the first refusal.
    std::vector<std::string> names;
    for (const auto& check : scene.host.Events("CheckDisplayName"))
        names.push_back(check.Text("displayName"));
    EXPECT_EQ(names, (std::vector<std::string>{"taken", "Mazer"}));
    const auto saved = scene.host.Events("SaveCharacter")[0];
    EXPECT_EQ(saved.Text("head"), "sir");
    // The skin set by ScreensScene; numbers in an event are compared as doubles.
    EXPECT_EQ(saved.Number("skin"), 2.0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.SceneName() == "Welcome"; }));
}

// Builds four layers that differ in single pixels and checks which layer shows through at each of
// them.
TEST(SharePicture, TheHeroStandsEighteenRowsHigherBetweenTheFrameAndTheBackground)
{
    SceneHost host;
    // With 22 rows and a shift of 18, only rows 0 to 3 of the hero's pictures land inside the
    // result, on rows 18 to 21.
    const int w = 4, h = 22;
    // Sets every pixel explicitly, so that no test value depends on what a new texture contains.
    auto fill = [&](ZE::Color c) {
        ZE::Texture2D* t = ZE::Texture2D::New(w, h, ZE::TextureFormat::ARGB32, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                t->SetPixel(x, y, c);
        return t;
    };
    // The green is half transparent on purpose: the result must hold it with its alpha of 0.5, so
    // a chosen pixel is copied and not blended with the layers behind it.
    const ZE::Color clear(0, 0, 0, 0), red(1, 0, 0, 1), green(0, 1, 0, 0.5f), blue(0, 0, 1, 1), grey(0.5f, 0.5f, 0.5f, 1);
    ZE::Texture2D* front = fill(clear);
    // The frame is not shifted, so this pixel is expected at the same place in the result.
    front->SetPixel(0, 20, red);
    ZE::Texture2D* head = fill(clear);
    head->SetPixel(1, 0, green);             // drawn at (1, 18)
    head->SetPixel(2, 0, ZE::Color(0, 1, 0, 0.05f)); // too faint: the body shows at (2, 18)
    ZE::Texture2D* body = fill(clear);
    body->SetPixel(2, 0, blue);
    ZE::Texture2D* back = fill(grey);
    // The layers are passed from front to back, and the first one that is opaque enough at a place
    // supplies the pixel.
    ZE::Texture2D* picture = ComposeSharePicture(front, head, body, back);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->get_width(), w);
    EXPECT_EQ(picture->get_height(), h);
    // One case for each layer that can win, and one below the shift. At (3, 18) the frame, head
    // and body are all clear, so the grey background shows.
    const struct
    {
        int x, y;
        ZE::Color expected;
    } cases[] = {
        {0, 20, red}, {1, 18, green}, {2, 18, blue}, {3, 18, grey},
        {1, 0, grey}, // below the shift the hero's pictures read as transparent
    };
    for (const auto& c : cases)
    {
        const ZE::Color got = picture->GetPixel(c.x, c.y);
        // The tolerance covers the rounding to 8 bits per channel: 0.5 is stored as 127 or 128 of
        // 255, which is off by about 0.002.
        EXPECT_NEAR(got.r, c.expected.r, 0.01f) << c.x << "," << c.y;
        EXPECT_NEAR(got.g, c.expected.g, 0.01f) << c.x << "," << c.y;
        EXPECT_NEAR(got.b, c.expected.b, 0.01f) << c.x << "," << c.y;
        EXPECT_NEAR(got.a, c.expected.a, 0.01f) << c.x << "," << c.y;
    }
}

TEST(PrizeScreen, LockedPrizesAreDarkNamelessSilhouettesAndTheTappedIndexSharesItsOwnPrize)
{
    // The share sheets are reached through one object for the whole process, so what earlier tests
    // left there is cleared first.
    ShareKit::Sheets::Get().Reset();
    ScreensScene scene("ViewPrizes");
    scene.host.Seconds(1.4f);
    Table* table = SceneHost::Find("PrizeList")->GetComponent<Table>();
    ASSERT_EQ(table->CellCount(), 3);
    EXPECT_FALSE(SceneHost::Find("TopBarPanel")->GetComponent<RectTransformDynamics>()->hidden);
    // One unlocked prize, the medal, out of the three in the catalogue.
    EXPECT_EQ(LabelOf(SceneHost::Find("PrizesText")), "1/3");
    for (int i = 0; i < 3; ++i)
    {
        ZE::GameObject* cell = table->CellAt(i);
        const bool unlocked = i == 1; // medal
        const ZE::Color colour = ChildNamed(cell, "Thumb")->GetComponent<ZE::UI::Image>()->get_color();
        // Exact comparison works here because 0, 0.5 and 1 have exact float values. A locked thumb
        // is black at half alpha, which leaves only its outline.
        EXPECT_EQ(colour.a, unlocked ? 1.0f : 0.5f) << i;
        EXPECT_EQ(colour.r, unlocked ? 1.0f : 0.0f) << i;
        EXPECT_EQ(LabelOf(ChildNamed(cell, "Title")), unlocked ? "Medal" : "") << i;
        auto* button = ChildNamed(cell, "Button")->GetComponent<IndexedButton>();
        // A locked cell has no handler at all, and yet the click below is made on each cell.
        EXPECT_EQ(button->handler != nullptr, unlocked) << i;
        button->OnClick(); // a locked one does nothing
    }
    // The names follow the catalogue order and include the locked prizes, so a cell's index also
    // finds its image.
    EXPECT_EQ(ViewPrizesLogic::imageNames, (std::vector<std::string>{"cupFrame", "medalFrame", "starFrame"}));
    auto* logic = SceneHost::Find("ViewPrizesController")->GetComponent<ViewPrizesLogic>();
    // The last click was on the locked star at index 2, so a value of 1 shows that neither locked
    // cell changed the selection.
    EXPECT_EQ(logic->selectedPrizeIndex, 1);
}
