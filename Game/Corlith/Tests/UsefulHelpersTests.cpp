// The shared helpers: age phrases, sortable prefixes, titles, follower reminders and friend finding on
// the scene host with the local server, and the check of missions met before they became current.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Backend/GSValue.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "Platform/ShareKit/ShareKit.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Foundation/Testing/LogCapture.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/UI/Button.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// The outer lists go by level, starting with level 1. Level 1 has three missions, whose order sets
// the indices in missionsCompleted; level 2 has an adjective but no nouns, for the title that
// can't be made.
constexpr const char* kHelpersCatalogue = R"({
  "items": {},
  "missions": [[{"type": "collectPrizes", "count": 2, "description": "two prizes"},
                {"type": "mazeRating", "rating": 4, "ratingCount": 3, "description": "a good maze"},
                {"type": "collectPrizes", "count": 3, "description": "three prizes"}]],
  "titleWords": [{"nouns": ["Fox"], "adjectives": ["Quick"]}, {"nouns": [], "adjectives": ["Odd"]}]
})";

// A scene with a canvas, an event system, the catalogue and a level 1 user whose id matches the
// host's. Player data is static, so it is reset on entry, before the fields are filled, and again
// on exit.
struct HelpersScene
{
    HelpersScene()
    {
        PlayerRecord::ResetStatics();
        Usage::Clear();
        host.MakeCanvas();
        host.NewGameObject("EventSystem")->AddComponent<ZE::EventSystems::EventSystem>();
        host.LoadCatalogue(kHelpersCatalogue);
        PlayerRecord::userId = host.UserId();
        PlayerRecord::userDisplayName = "Ann";
        PlayerRecord::lvl = 1;
    }
    ~HelpersScene() { PlayerRecord::ResetStatics(); }
    // The newest dialog on the canvas.
    static ZE::GameObject* TopDialog()
    {
        // New dialogs come last among the canvas's children. The canvas must hold at least one
        // child when this is called.
        ZE::Transform* canvas = SceneHost::Find("Canvas")->get_transform();
        return canvas->GetChild(canvas->get_childCount() - 1)->get_gameObject();
    }
    SceneHost host{{.backend = true}};
};

// A negative age gives a stamp in the future.
GSValue SecondsAgo(int64_t age) { return GSValue(int64_t(Useful::CurrentTimestamp()) - age); }
} // namespace

TEST(UsefulHelpers, AgePhrasesFollowTheTenThresholdsWithTheLastStepAt108Seconds)
{
    // A limit belongs to the younger row: 5256000 is row 1 and 5256001 row 0, 108 is row 9 and 109
    // row 8. Negative ages fall into the last row.
    const std::pair<int64_t, int> rows[] = {
        {5256001, 0}, {5256000, 1}, {1209601, 1}, {604801, 2}, {172801, 3}, {86401, 4}, {7201, 5},
        {2881, 6},    {2880, 7},    {121, 7},     {120, 8},    {109, 8},    {108, 9},   {0, 9},   {-500, 9},
    };
    for (const auto& [age, row] : rows)
        EXPECT_STREQ(Useful::AgePhrase(age), Useful::kAgePhrases[row]) << age << " s";
    // boxed stamps of any number kind, as the backend's lists carry them
    EXPECT_EQ(Useful::TimestampObjectToString(SecondsAgo(100)), Useful::kAgePhrases[9]);
    // The real clock may tick between making the stamp and reading it, so these ages keep away
    // from a limit that one more second would cross: 110 may become 111, which is still row 8.
    EXPECT_EQ(Useful::TimestampObjectToString(SecondsAgo(110)), Useful::kAgePhrases[8]);
    EXPECT_EQ(Useful::TimestampObjectToString(GSValue(double(Useful::CurrentTimestamp() - 121))), Useful::kAgePhrases[7]);
    EXPECT_EQ(Useful::TimestampObjectToString(SecondsAgo(-3600)), Useful::kAgePhrases[9]) << "a stamp in the future";
}

TEST(UsefulHelpers, AgesAreReadOffTheRuntimesWallClock)
{
    // A clock that stands still, so the exact limit between 108 and 109 seconds can be tested
    // without a tick in between.
    struct FixedClock final : System::IWallClock
    {
        int64_t UtcTicks() const override
        {
            // The Unix epoch in the runtime's ticks plus the seconds turned into ticks, which
            // CurrentTimestamp turns back into 1797465600.
            return System::DateTime::kUnixEpochTicks + int64_t(1797465600) * System::DateTime::kTicksPerSecond;
        }
    } clock;
    System::SetIWallClock(&clock);
    EXPECT_EQ(Useful::CurrentTimestamp(), 1797465600);
    EXPECT_EQ(Useful::TimestampObjectToString(GSValue(int64_t(1797465600 - 108))), Useful::kAgePhrases[9]);
    EXPECT_EQ(Useful::TimestampObjectToString(GSValue(int64_t(1797465600 - 109))), Useful::kAgePhrases[8]);
    // clock is a local, so the runtime must drop the pointer before the test returns. The checks
    // above are EXPECTs, which don't leave the test early and so can't skip this.
    System::SetIWallClock(nullptr);
    EXPECT_GT(Useful::CurrentTimestamp(), 1797465600 - 86400 * 365) << "the system's clock again";
}

TEST(UsefulHelpers, SortablePrefixesAndTitles)
{
    const std::string f = Useful::kPrefixFiller;
    // The first 26 indices are single letters. After that a block of 25 puts one more filler in
    // front and runs from b to z: 26 is filler + b, 50 is filler + z, and 51 starts the next block
    // with two fillers.
    const std::pair<int, std::string> prefixes[] = {{0, "a"}, {25, "z"}, {26, f + "b"}, {50, f + "z"}, {51, f + f + "b"}};
    for (const auto& [index, prefix] : prefixes)
        EXPECT_EQ(Useful::GetAsciibeticalPrefix(index), prefix) << index;

    SceneHost host;
    host.LoadCatalogue(kHelpersCatalogue);
    EXPECT_EQ(Useful::GenerateTitle(1), "Level 1 Quick Fox");
    LogCapture logs;
    EXPECT_EQ(Useful::GenerateTitle(2), "") << "a level without nouns";
    EXPECT_TRUE(logs.Contains("No title words for level 2"));
}

TEST(UsefulHelpers, AFollowerReminderClosesItsBusyDialogAndSaysHowManyWereReached)
{
    const std::pair<int, std::string> counts[] = {
        {0, UsefulTexts::kNobodyMessage},
        {1, UsefulTexts::kOneFollower},
        {5, "5" + std::string(UsefulTexts::kSomeFollowersAfter)},
    };
    for (const auto& [count, message] : counts)
    {
        HelpersScene scene;
        scene.host.AnswerEvent("MessageFollowers", R"({"messagedCount":)" + std::to_string(count) + "}");
        Useful::Nudge("Spiral", "maze7");
        // Kept now, because nudgeActivity is null once the answer has been handled.
        DialogActivity* busy = Useful::nudgeActivity;
        ASSERT_NE(busy, nullptr);
        ASSERT_TRUE(scene.host.FramesUntil([] { return Useful::nudgeActivity == nullptr; }));
        const auto sent = scene.host.Events("MessageFollowers");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Text("messageText"), std::string(UsefulTexts::kNudgeText) + "Spiral");
        EXPECT_EQ(sent[0].Text("buttonAction"), "playMaze");
        EXPECT_EQ(sent[0].Text("regardingId"), "maze7");
        EXPECT_EQ(sent[0].Text("fromUserId"), scene.host.UserId());
        // an answer in its first frame closes it before it showed, and that removes it
        EXPECT_TRUE(!ZE::Object::op_Implicit(busy) || busy->GetComponent<RectTransformDynamics>()->hidden)
            << "the busy dialog closes";
        ZE::GameObject* told = HelpersScene::TopDialog();
        EXPECT_EQ(LabelOf(ChildNamed(told, "MessageLabel")), message) << count;

        if (count == 5)
        {
            // the second button goes on to the friend finding
            ChildNamed(told, "YesButton")->GetComponent<ZE::UI::Button>()->Press();
            EXPECT_EQ(LabelOf(ChildNamed(HelpersScene::TopDialog(), "TitleLabel")), UsefulTexts::kFriendsTitle);
        }
    }
}

TEST(UsefulHelpers, FriendFindingSharesTheLinkOrAsksToLinkTheAccountFirst)
{
    HelpersScene scene;
    // Both kits are reached through shared instances that outlive a test, so their records are
    // emptied first.
    ShareKit::Sheets::Get().Reset();
    SocialKit::Facebook::Get().Reset();
    LogCapture quiet;

    Useful::GetFollowersSelection(3);
    ASSERT_EQ(ShareKit::Sheets::Get().Shown().size(), 1u);
    EXPECT_EQ(ShareKit::Sheets::Get().Shown()[0].text, UsefulTexts::kShareText + PlayerRecord::appURL);
    EXPECT_TRUE(ShareKit::Sheets::Get().Shown()[0].excluded.empty());

    Useful::GetFollowersSelection(0);
    EXPECT_EQ(LabelOf(ChildNamed(HelpersScene::TopDialog(), "TitleLabel")), UsefulTexts::kFacebook);
    EXPECT_TRUE(SocialKit::Facebook::Get().Calls().empty()) << "no composer without a linked session";

    Useful::GetFollowersSelection(-1);
    // The choice -1 adds no entry: the two here come from 3 and 0.
    EXPECT_EQ(Usage::Recorded(), (std::vector<std::string>{"followersShare", "followersFacebookNotLinked"}));
    ShareKit::Sheets::Get().Reset();
}

TEST(UsefulHelpers, MissionsAlreadyMetAreCredited)
{
    {
        // prizes count even when the maze list fails
        HelpersScene scene;
        scene.host.FailEvent("GetMazes");
        PlayerRecord::unlockedPrizes = {"crown", "ring"};
        PlayerRecord::missionsCompleted = {0, 0, 0};
        LogCapture quiet;
        Useful::CheckForAlreadyCompletedMissions();
        // Checked before any frame has run, so prize missions are credited without waiting for the
        // maze list. Two prizes meet the count of 2 but not the count of 3.
        EXPECT_EQ(PlayerRecord::missionsCompleted, (std::vector<int32_t>{1, 0, 0}));
        ASSERT_TRUE(scene.host.FramesUntil([&] { return quiet.Contains("could not be read"); }));
        EXPECT_EQ(scene.host.Events("CompleteMission").size(), 1u);
    }
    {
        // rating and count must both be reached by one maze
        HelpersScene scene;
        // The first maze has the rating but only 2 of the 3 ratings needed, the second has enough
        // ratings but not the 4; together they would pass, singly neither does.
        scene.host.AnswerEvent("GetMazes", R"({"mazes":[{"rating":4.5,"ratingCount":2},{"rating":3,"ratingCount":9}]})");
        PlayerRecord::missionsCompleted = {0, 0, 0};
        Useful::CheckForAlreadyCompletedMissions();
        ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("GetMazes").size() == 1; }));
        // Nothing marks a check that credits nothing, so extra frames give the answer time to be
        // handled.
        scene.host.Frames(30);
        EXPECT_EQ(PlayerRecord::missionsCompleted, (std::vector<int32_t>{0, 0, 0}));

        // Exactly 4 and 3: both limits are inclusive.
        scene.host.AnswerEvent("GetMazes", R"({"mazes":[{"rating":4,"ratingCount":3}]})");
        Useful::CheckForAlreadyCompletedMissions();
        ASSERT_TRUE(scene.host.FramesUntil([] { return PlayerRecord::missionsCompleted[1] == 1; }));
        EXPECT_EQ(scene.host.Events("GetMazes")[1].Text("userId"), scene.host.UserId());
    }
}
