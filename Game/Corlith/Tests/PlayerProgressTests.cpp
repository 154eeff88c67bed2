// Coins, missions, level-ups, prizes, rewarded videos and the top bar on the scene host, with the
// real local server recording the events the game sends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Corlith/Content/ScreenContent.h"
#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/AdKit/AdKit.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Three missions a level over three levels, three prizes, title words per level.
std::string ProgressCatalogueJson(int prizeCount = 3)
{
    // Prizes are joined with a comma before each one but the first, so a count of 0 leaves an
    // empty but still valid JSON object.
    std::string prizes;
    for (int i = 0; i < prizeCount; ++i)
        prizes += std::string(i ? "," : "") + "\"prize" + std::to_string(i) +
                  "\": {\"initialState\": \"idle\", \"displayName\": \"Prize " + std::to_string(i) +
                  "\", \"states\": {\"default\": {\"animations\": {\"idle\": [\"prize" + std::to_string(i) +
                  "Frame\"]}}}}";
    // The raw string is closed around the prizes to splice them in. Tests depend on positions
    // here: mission 1 of the first level asks for two prizes, and the second and third titleWords
    // entries make the titles "Wise Owl" and "Bold Bear".
    return R"({
  "commonItems": {"prizes": {)" + prizes + R"(}},
  "missions": [
    [{"type": "solveCount", "description": "Solve a maze", "count": 1},
     {"type": "collectPrizes", "description": "Collect two prizes", "count": 2},
     {"type": "buildCount", "description": "Build a maze", "count": 1}],
    [{"type": "a", "description": "A"}, {"type": "b", "description": "B"}, {"type": "c", "description": "C"}],
    [{"type": "a", "description": "A"}, {"type": "b", "description": "B"}, {"type": "c", "description": "C"}]],
  "titleWords": [{"nouns": ["Fox"], "adjectives": ["Quick"]}, {"nouns": ["Owl"], "adjectives": ["Wise"]},
                 {"nouns": ["Bear"], "adjectives": ["Bold"]}],
  "characters": {"heroes": {"order": 1, "sir": {"prefix": "k_sir", "order": 1, "cost": 0},
                            "dame": {"prefix": "k_dame", "order": 2, "cost": 50}}},
  "freeCharacters": ["sir"],
  "themes": {"starterTheme": {"items": {}}}
})";
}

int ProgressPref(const char* key) { return ZE::PlayerPrefs::GetInt(Script::NewString(key)); }

// An event without the attribute counts as -1 and is not skipped, so the list keeps one number per
// event and a missing attribute shows up in the comparison.
std::vector<double> ProgressNumbersOf(const SceneHost& host, const char* key, const char* attribute)
{
    std::vector<double> out;
    for (const auto& event : host.Events(key))
        out.push_back(event.Number(attribute).value_or(-1));
    return out;
}

// Every shown one-button dialog's message, oldest first.
std::vector<std::string> ProgressDialogMessages()
{
    std::vector<std::string> out;
    // Without a canvas there can be no dialog, so the answer is an empty list and not a failure.
    ZE::GameObject* canvas = SceneHost::Find("Canvas");
    if (canvas == nullptr)
        return out;
    ZE::Transform* t = canvas->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
    {
        // Looks at the canvas's direct children alone and matches the instance name, which is the
        // prefab's name with "(Clone)" behind it.
        ZE::GameObject* child = t->GetChild(i)->get_gameObject();
        if (std::string(Script::ToUTF8(child->get_name()).c_str()) == std::string(DialogPrefabs::kMessage) + "(Clone)")
            out.push_back(LabelOf(ChildNamed(child, "MessageLabel")));
    }
    return out;
}

// The host with the server, the catalogue, the player state object (its first scene left at once
// for an empty one) and a canvas.
struct ProgressScene
{
    // The order matters: the catalogue is loaded before MainLogic is added, two frames let it
    // start, and the player values are set last so that nothing in the start-up overwrites them.
    explicit ProgressScene(int prizeCount = 3) : host({.backend = true})
    {
        // The video kit is reached through a shared Get(), so whatever an earlier test scripted is
        // cleared first.
        AdKit::RewardedVideos::Get().Reset();
        host.LoadCatalogue(ProgressCatalogueJson(prizeCount));
        main = host.AddBehaviour<MainLogic>(host.NewGameObject("Main"));
        host.Frames(2);
        host.LoadScene("Empty");
        host.MakeCanvas();
        // PlayerRecord's fields are static and outlive a scene, so the values the tests count on
        // are set afresh: level 1, no missions done, 100 coins in a purse of 999 and 20 coins a
        // video.
        PlayerRecord::lvl = 1;
        PlayerRecord::missionsCompleted = {0, 0, 0};
        PlayerRecord::money = 100;
        PlayerRecord::purseSize = 999;
        PlayerRecord::adReward = 20;
        PlayerRecord::userId = host.UserId();
        PlayerRecord::unlockedPrizesSet = true;
    }
    // Frames until the server has that many events of the key, then a few more so that the answers
    // land and any extra event they would lead to has arrived too.
    bool AwaitEvents(const char* key, std::size_t count)
    {
        // The count is a minimum and the extra frames run even when it was not reached. A caller
        // that must rule out surplus events compares the whole list afterwards.
        const bool reached = host.FramesUntil([&] { return host.Events(key).size() >= count; });
        host.Frames(10);
        return reached;
    }
    SceneHost host;
    MainLogic* main = nullptr;
};
} // namespace

// Each case applies one increment and says whether a SaveMoney event goes out. Above the purse the
// direction matters: 120 + 5 with a purse of 100 stays at 120, since a gain does not take coins
// away, while 1050 - 10 with a purse of 999 is cut to 999.
TEST(PlayerMoney, StaysWithinThePurseNeverGoesBelowZeroAndSendsOnlyChanges)
{
    ProgressScene scene;
    const struct
    {
        int money, purse, increment;
        bool lifted;
        int after;
        bool sent;
    } cases[] = {
        {990, 999, 20, false, 999, true},    // cut to the purse
        {999, 999, 20, false, 999, false},   // a full purse takes nothing
        {0, 999, -5, false, 0, false},       // nothing to take
        {3, 999, -5, false, 0, true},        // floored at 0
        {950, 999, 100, true, 1050, true},   // the lifted cap
        {1050, 999, -10, false, 999, true},  // spending is capped too when not lifted
        {40, 999, 0, false, 40, false},      // no change
        {120, 100, 5, false, 120, false},    // above the purse already
    };
    // Collects what the server should have seen, in order. The cases give 999, 0, 1050 and 999,
    // and the final SetMoney adds 1234. An event from a case marked as not sent would land between
    // these and break the comparison.
    std::vector<double> expected;
    for (const auto& c : cases)
    {
        // Assigned directly, which sends nothing, so the events come from IncrementMoney alone.
        PlayerRecord::money = c.money;
        PlayerRecord::purseSize = c.purse;
        PlayerRecord::IncrementMoney(c.increment, c.lifted);
        EXPECT_EQ(PlayerRecord::money, c.after) << c.money << " + " << c.increment;
        if (c.sent)
            expected.push_back(c.after);
    }
    // The purse is still 100 from the last case, so 1234 shows that SetMoney ignores it. Being the
    // last event sent, it also closes the list.
    PlayerRecord::SetMoney(1234); // no cap
    expected.push_back(1234);
    ASSERT_TRUE(scene.AwaitEvents("SaveMoney", expected.size()));
    EXPECT_EQ(ProgressNumbersOf(scene.host, "SaveMoney", "money"), expected);
}

// Walks through a whole level: one mission reported twice, then the other two together. Each
// completion goes to the server, and its answer runs the level-up check.
TEST(PlayerMissions, ACompletedMissionCountsOnceAndTheThirdLevelsUpWithTheOldLevel)
{
    ProgressScene scene;
    PlayerRecord::MissionCompleted(0);
    // The repeat comes before any answer can have arrived, so the mission must already be marked
    // as done locally for a single event to go out.
    PlayerRecord::MissionCompleted(0);
    scene.host.Frame();
    EXPECT_EQ(ProgressPref("missionCompleted0"), 1);
    const ZE::GameObject* banner = SceneHost::Find("MissionCompleteBanner(Clone)");
    ASSERT_NE(banner, nullptr);
    // The banner shows the description of mission 0 in the first level of the catalogue.
    EXPECT_EQ(LabelOf(ChildNamed(const_cast<ZE::GameObject*>(banner), "MessageText")), "Solve a maze");
    ASSERT_TRUE(scene.AwaitEvents("CompleteMission", 1));
    EXPECT_EQ(ProgressNumbersOf(scene.host, "CompleteMission", "missionNumber"), (std::vector<double>{0}));
    EXPECT_TRUE(scene.host.Events("LevelUp").empty());

    // The banner leaves after 2.5 s and is gone 1.5 s later.
    scene.host.Seconds(4.2f);
    EXPECT_EQ(SceneHost::Find("MissionCompleteBanner(Clone)"), nullptr);

    // Sent back to back, so both answers can find all three missions done. The second check must
    // not send another LevelUp.
    PlayerRecord::MissionCompleted(1);
    PlayerRecord::MissionCompleted(2);
    // SaveTitle carries the new level's title, so once it has arrived the level change is over and
    // the values below are final.
    ASSERT_TRUE(scene.AwaitEvents("SaveTitle", 1));
    const auto levelUps = ProgressNumbersOf(scene.host, "LevelUp", "level");
    EXPECT_EQ(levelUps, (std::vector<double>{1})) << "the level being left, and once although two answers ran the check";
    EXPECT_EQ(PlayerRecord::lvl, 2);
    EXPECT_EQ(ProgressPref("lvl"), 2);
    // Put together from the new level and the second titleWords entry, adjective before noun.
    EXPECT_EQ(PlayerRecord::userTitle, "Level 2 Wise Owl");
    EXPECT_EQ(scene.host.Events("SaveTitle")[0].Text("title"), "Level 2 Wise Owl");
    // The flags must be cleared in memory and in the preferences, or the new level would start
    // with missions already done.
    EXPECT_EQ(PlayerRecord::missionsCompleted, (std::vector<int32_t>{0, 0, 0}));
    for (const char* key : {"missionCompleted0", "missionCompleted1", "missionCompleted2"})
        EXPECT_EQ(ProgressPref(key), 0) << key;
}

// The level rises on the server's answer and not on the check, so a second check made in between
// still sees the old level and three finished missions. levelUpInFlight is what tells that a
// request is out.
TEST(PlayerMissions, TwoLevelUpChecksInFlightRaiseTheLevelOnce)
{
    ProgressScene scene;
    // Set directly, without MissionCompleted, so the two explicit calls are the checks under test.
    PlayerRecord::missionsCompleted = {1, 1, 1};
    PlayerRecord::CheckForLvlUp();
    PlayerRecord::CheckForLvlUp();
    ASSERT_TRUE(scene.AwaitEvents("SaveTitle", 1));
    EXPECT_EQ(scene.host.Events("LevelUp").size(), 1u);
    EXPECT_EQ(PlayerRecord::lvl, 2);

    // A refused level-up keeps the flags, so the next check asks again.
    scene.host.FailEvent("LevelUp");
    PlayerRecord::missionsCompleted = {1, 1, 1};
    PlayerRecord::CheckForLvlUp();
    // Event counts run over the whole scene: the 2 includes the LevelUp from the first half.
    ASSERT_TRUE(scene.AwaitEvents("LevelUp", 2));
    // The server has the event before the game has the answer. The next check must wait until the
    // flag has dropped, or it would count as a second check in flight and send nothing.
    ASSERT_TRUE(scene.host.FramesUntil([] { return !PlayerRecord::levelUpInFlight; })) << "the refusal arrives";
    EXPECT_EQ(PlayerRecord::lvl, 2);
    EXPECT_EQ(PlayerRecord::missionsCompleted, (std::vector<int32_t>{1, 1, 1}));
    // Replaces the scripted failure, so the same level is asked for again and granted. The levels
    // sent are therefore 1, 2 and 2.
    scene.host.AnswerEvent("LevelUp", "{}");
    PlayerRecord::CheckForLvlUp();
    ASSERT_TRUE(scene.AwaitEvents("SaveTitle", 2));
    EXPECT_EQ(ProgressNumbersOf(scene.host, "LevelUp", "level"), (std::vector<double>{1, 2, 2}));
    EXPECT_EQ(PlayerRecord::lvl, 3);
}

// lastLevelUpShown remembers the level last dealt with. At level 1 it is stored without a dialog,
// and later a level that differs from it brings one.
TEST(PlayerMissions, TheLevelUpDialogShowsOncePerLevelAndNeverAtTheFirst)
{
    ProgressScene scene;
    SelectMazeCheckForLvlUp();
    scene.host.Frame();
    EXPECT_TRUE(ProgressDialogMessages().empty());
    EXPECT_EQ(ProgressPref("lastLevelUpShown"), 1);

    // Jumps from 1 to 3, which gives one dialog for the level reached and none for level 2. The
    // second call comes before a frame has run, so the level must be stored by the first call
    // itself.
    PlayerRecord::lvl = 3;
    PlayerRecord::userTitle = "Level 3 Bold Bear";
    SelectMazeCheckForLvlUp();
    SelectMazeCheckForLvlUp();
    scene.host.Frame();
    const auto shown = ProgressDialogMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Level 3 Bold Bear"), std::string::npos);
    EXPECT_NE(shown[0].find("bigger mazes"), std::string::npos) << "the third level's own sentence";
}

// prize0 is already held, so it sends no AddPrize. prize1 makes two held, which reaches the count
// of mission 1, and that mission is completed without a call from the test.
TEST(PlayerPrizes, APrizeIsHeldOnceAndEnoughPrizesCompleteTheirMission)
{
    ProgressScene scene;
    PlayerRecord::unlockedPrizes = {"prize0"};
    PlayerRecord::UnlockPrize("prize0");
    PlayerRecord::UnlockPrize("prize1");
    ASSERT_TRUE(scene.AwaitEvents("CompleteMission", 1));
    std::vector<std::string> added;
    for (const auto& event : scene.host.Events("AddPrize"))
        added.push_back(event.Text("prize"));
    EXPECT_EQ(added, (std::vector<std::string>{"prize1"}));
    EXPECT_EQ(PlayerRecord::unlockedPrizes, (std::vector<std::string>{"prize0", "prize1"}));
    EXPECT_EQ(ProgressNumbersOf(scene.host, "CompleteMission", "missionNumber"), (std::vector<double>{1}));
}

TEST(RewardedVideos, AWatchedVideoPaysWithinThePurseOnceAndSaysWhatWasPaid)
{
    // The dialog must name the coins really added: 100 + 20 fits and says 20, while 990 + 20 is
    // cut to 999 and says 9.
    const struct
    {
        int money;
        int after;
        const char* says;
    } cases[] = {
        {100, 120, "20 coins"},
        {990, 999, "9 coins"}, // the purse took less than the reward
    };
    for (const auto& c : cases)
    {
        // A new scene for each case, so events and dialogs are counted from zero.
        ProgressScene scene;
        // Has to follow the scene, whose constructor sets the money to 100.
        PlayerRecord::money = c.money;
        // Opens the busy dialog first, so that the end of the video has one to close.
        PlayerRecord::Activity(true);
        scene.host.Frame();
        AdKit::RewardedVideos::Get().Script(AdKit::VideoOutcome::kWatched, 5);
        AdKit::RewardedVideos::Get().ShowRewardedVideo(AdKit::kLocationStore);
        ASSERT_TRUE(scene.AwaitEvents("SaveMoney", 1));
        EXPECT_EQ(PlayerRecord::money, c.after) << "completion then dismissal pays once";
        EXPECT_EQ(ProgressNumbersOf(scene.host, "SaveMoney", "money"), (std::vector<double>{double(c.after)}));
        const auto shown = ProgressDialogMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.says), std::string::npos) << shown[0];
        scene.host.Seconds(3.0f);
        EXPECT_FALSE(ZE::Object::op_Implicit(PlayerRecord::activityDialog)) << "the busy dialog went away";
    }
}

TEST(RewardedVideos, NoVideoOrAnEarlyDismissalPaysNothing)
{
    ProgressScene scene;
    auto& kit = AdKit::RewardedVideos::Get();
    // Two outcomes in one scene: a video that fails to load brings the connection message, and one
    // dismissed early brings no message, so a single dialog is expected for both.
    kit.Script(AdKit::VideoOutcome::kFailsToLoad, 0);
    kit.ShowRewardedVideo(AdKit::kLocationStore);
    kit.Script(AdKit::VideoOutcome::kDismissed, 0);
    kit.ShowRewardedVideo(AdKit::kLocationStore);
    scene.host.Frames(20);
    EXPECT_EQ(PlayerRecord::money, 100);
    EXPECT_EQ(ProgressDialogMessages(), (std::vector<std::string>{ErrorTexts::kConnection}));
    PlayerRecord::SetMoney(7); // a marker: nothing was sent before it
    ASSERT_TRUE(scene.AwaitEvents("SaveMoney", 1));
    EXPECT_EQ(ProgressNumbersOf(scene.host, "SaveMoney", "money"), (std::vector<double>{7}));
}

// Uses 20 prizes so that the total in "3/20" comes from the catalogue and cannot be mistaken for
// the number held.
TEST(TopBar, ShowsTheLevelCoinsPrizesAndMissionsAndFollowsMoneyChanges)
{
    ProgressScene scene(20);
    // These values are in place before the panel is built, so its first labels already show them.
    PlayerRecord::lvl = 4;
    PlayerRecord::money = 998;
    PlayerRecord::unlockedPrizes = {"prize0", "prize3", "prize7"};
    // Four flags with three set: the first three add up to 2, and the fourth must not make it 3.
    PlayerRecord::missionsCompleted = {1, 0, 1, 1};
    ZE::GameObject* panel = Content::BuildTopBarPanel(SceneHost::Find("Canvas"));
    scene.host.Frame();
    auto* bar = panel->GetComponent<TopBar>();
    EXPECT_EQ(LabelOf(bar->lvlText), "Lvl 4");
    EXPECT_EQ(LabelOf(bar->moneyText), "998");
    EXPECT_TRUE(bar->moneyMax->hidden) << "one coin below the purse";
    EXPECT_EQ(LabelOf(bar->prizesText), "3/20");
    EXPECT_EQ(LabelOf(bar->achievementsText), std::string("2") + kTopBarMissionSuffix) << "only the first three count";

    PlayerRecord::IncrementMoney(1, false);
    // No frame runs after IncrementMoney, so the bar has to follow the change within the call
    // itself.
    EXPECT_EQ(LabelOf(bar->moneyText), "999");
    EXPECT_FALSE(bar->moneyMax->hidden) << "a full purse";

    // Before the start-up has filled the prizes their count stays as it is.
    PlayerRecord::unlockedPrizesSet = false;
    PlayerRecord::unlockedPrizes.clear();
    // The list is empty but not yet marked as filled. A reload that ignored the mark would show
    // 0/20.
    bar->ReloadPrizes();
    EXPECT_EQ(LabelOf(bar->prizesText), "3/20");
    EXPECT_EQ(HeroSpritePath("k_sirHeadPart", 2), "Sprites/k_sirHeadPartSkin2");
}

TEST(TopBar, ButtonsLeaveForTheirScreensExceptTheOneShown)
{
    const struct
    {
        const char* scene;
        // A pointer to member, so one loop can press a different button in each row. BackButton
        // appears twice because its target depends on the scene shown.
        void (TopBar::*button)();
        const char* goesTo; // "" stays
    } cases[] = {
        {"SelectMaze", &TopBar::BackButton, "MainMenu"},
        {"ViewPrizes", &TopBar::BackButton, "SelectMaze"},
        {"CharacterSelect", &TopBar::CharacterButton, ""},
        {"SelectMaze", &TopBar::CharacterButton, "CharacterSelect"},
        {"ViewPrizes", &TopBar::PrizesButton, ""},
        {"MainMenu", &TopBar::PrizesButton, "ViewPrizes"},
    };
    for (const auto& c : cases)
    {
        SceneHost host;
        host.LoadCatalogue(ProgressCatalogueJson());
        host.LoadScene(c.scene);
        host.MakeCanvas();
        // Runs before the button is pressed, since the press may change the scene.
        SceneManager::Preload();
        ZE::GameObject* panel = Content::BuildTopBarPanel(SceneHost::Find("Canvas"));
        host.Frame();
        (panel->GetComponent<TopBar>()->*c.button)();
        host.Seconds(1.0f);
        // SceneLoads does not count the host's own LoadScene above: a row that stays expects an
        // empty list although its scene was loaded.
        const std::vector<std::string> expected =
            *c.goesTo ? std::vector<std::string>{c.goesTo} : std::vector<std::string>{};
        EXPECT_EQ(host.SceneLoads(), expected) << c.scene;
    }
}
