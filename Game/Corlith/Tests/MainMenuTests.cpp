// The main menu on the scene host with the real local server: the begin button's questions, the
// music switch, linking an account (a failure, a success that follows the linked friends, an account
// that belongs to another player), the player reset and the tutorial editor.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Screens/MainMenuLogic.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ShareKit/ShareKit.h"
#include "Platform/SocialKit/SocialKit.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/UI/Button.h"
#include "Tools/BackendServer/BackendServer.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

std::string MenuName(ZE::GameObject* object) { return std::string(Script::ToUTF8(object->get_name()).c_str()); }

// The open (not closing) dialogs of one prefab, by their message text.
std::vector<std::string> OpenMenuDialogs(const char* prefab)
{
    std::vector<std::string> out;
    // No canvas means no dialogs, so waiting loops can call this at any moment of a scene change.
    ZE::GameObject* canvas = SceneHost::Find("Canvas");
    if (canvas == nullptr)
        return out;
    ZE::Transform* t = canvas->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
    {
        ZE::GameObject* child = t->GetChild(i)->get_gameObject();
        // A closing dialog stays under the canvas for a while with hidden set and must not count.
        // A dialog without this component counts as open.
        auto* dynamics = child->GetComponent<RectTransformDynamics>();
        // Instances are named after their prefab with "(Clone)" appended, so the prefab name alone
        // would match nothing.
        if (MenuName(child) == std::string(prefab) + "(Clone)" && (dynamics == nullptr || !dynamics->hidden))
            out.push_back(LabelOf(ChildNamed(child, "MessageLabel")));
    }
    return out;
}

// Presses a button of the newest open dialog of that prefab.
bool PressMenuDialog(const char* prefab, const char* button)
{
    // Unlike OpenMenuDialogs this needs a canvas to exist. It returns false when no open dialog of
    // the prefab is found.
    ZE::Transform* t = SceneHost::Find("Canvas")->get_transform();
    // Later dialogs are later children, so walking backwards meets the newest first. This matters
    // when one question follows another of the same prefab.
    for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
    {
        ZE::GameObject* child = t->GetChild(i)->get_gameObject();
        auto* dynamics = child->GetComponent<RectTransformDynamics>();
        if (MenuName(child) == std::string(prefab) + "(Clone)" && (dynamics == nullptr || !dynamics->hidden))
        {
            ChildNamed(child, button)->GetComponent<ZE::UI::Button>()->Press();
            return true;
        }
    }
    return false;
}

void PressMenuObject(const char* name) { SceneHost::Find(name)->GetComponent<ZE::UI::Button>()->Press(); }
// A hidden button can still be found by name; what tells is the hidden flag of its component. The
// object and the component must both exist.
bool MenuObjectShown(const char* name) { return !SceneHost::Find(name)->GetComponent<RectTransformDynamics>()->hidden; }
int32_t MenuPref(const char* key) { return ZE::PlayerPrefs::GetInt(Script::NewString(key)); }
void SetMenuPref(const char* key, int32_t value) { ZE::PlayerPrefs::SetInt(Script::NewString(key), value); }

// The requests of one type the server saw (whole frames), recorded by a responder.
struct SeenRequests
{
    // Guards the frames, which the responder appends to while the server answers and the test
    // counts.
    std::mutex lock;
    std::vector<std::string> frames;
    std::size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return frames.size();
    }
};

// Enough catalogue for a new maze: walls, coins, start, finish and a prize.
constexpr const char* kMenuCatalogue = R"({
  "commonItems": {
    "base": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["base0"]}}}},
    "wall": {"parent": "base", "isWall": true, "states": {"idle": {"blocks": ["all"]}}},
    "coin": {"parent": "base"},
    "start": {"parent": "base"},
    "finish": {"parent": "base"},
    "prizes": {"cup": {"parent": "base"}}
  },
  "coinRuns": [["coin", "coin"]],
  "themes": {"starterTheme": {"cost": 0}}
})";

// One menu test's world: the scene host with its server, the main logic running and a known
// player. The kits and the player record are global, so the constructor brings them to a fixed
// state and the destructor resets the social kits again.
struct MenuScene
{
    MenuScene() : host({.backend = true})
    {
        SocialKit::Facebook::Get().Reset();
        SocialKit::Twitter::Get().Reset();
        ShareKit::Sheets::Get().Reset();
        Usage::Clear();
        // The start-up runs before the preferences are wiped and the record is filled, so nothing
        // it stored can disturb the values the tests rely on.
        host.AddBehaviour<MainLogic>(host.NewGameObject("Main"));
        host.Frames(2);
        ZE::PlayerPrefs::DeleteAll();
        // The host's own id, so that a connect answer with the same id means the same player and
        // another id means a different one.
        PlayerRecord::userId = host.UserId();
        PlayerRecord::userDisplayName = "Ada";
        PlayerRecord::userTitle = "Explorer";
        PlayerRecord::fbLinked = PlayerRecord::twitterLinked = false;
        PlayerRecord::cheatMode = PlayerRecord::adminMode = false;
    }
    // The body runs before the host member is destroyed, so the kits are reset while the scene
    // still exists.
    ~MenuScene()
    {
        SocialKit::Facebook::Get().Reset();
        SocialKit::Twitter::Get().Reset();
    }
    // What the menu shows on loading, such as the musicOn preference or the staff flags, has to be
    // set before this call. The 0.6 seconds let the scene settle before buttons are pressed.
    void Open()
    {
        host.LoadScene("MainMenu");
        host.Seconds(0.6f);
    }
    // A connect request type answered with that player id, the frames kept.
    void AnswerConnect(const char* type, const std::string& userId, SeenRequests& seen)
    {
        // The id is copied because the responder stays in use after this call returns. The record
        // is held by reference and has to live as long as such requests can arrive.
        host.Server().SetResponder(type, [userId, &seen](const Zanth::BackendServer::Request& request) {
            std::lock_guard<std::mutex> guard(seen.lock);
            seen.frames.push_back(request.text);
            // The id is spliced between two raw strings: "other-player" gives an answer that
            // starts with {"userId":"other-player".
            return R"({"userId":")" + userId + R"(","authToken":"t","displayName":"Ada"})";
        });
    }
    bool Reaches(const char* scene)
    {
        // Gives up after 600 frames, so a scene that never comes fails the check instead of
        // blocking the run.
        return host.FramesUntil([&] { return host.SceneName() == scene; }, 600);
    }
    SceneHost host;
};

TEST(MainMenu, TheBeginButtonAsksByLaunchCountAndLinksAndTheEnjoyQuestionOnce)
{
    struct Case
    {
        int launches, asked;
        bool linked;
        const char* outcome; // "link", "enjoy" or "go"
    };
    // In these cases the link question comes at launches 3, 10 and 17, seven apart, for a player
    // without a link. The enjoy question comes from launch 6 on if it was not asked before. At
    // launch 10 both could come, and the link question wins.
    for (const Case& c : {Case{3, 0, false, "link"}, Case{3, 0, true, "go"}, Case{5, 0, false, "go"}, Case{6, 0, false, "enjoy"},
                          Case{10, 0, false, "link"}, Case{10, 1, true, "go"}, Case{11, 0, true, "enjoy"}, Case{17, 1, false, "link"}})
    {
        SCOPED_TRACE(testing::Message() << "launchCount " << c.launches << " asked " << c.asked << " linked " << c.linked);
        MenuScene scene;
        // Set after the scene is built, because its constructor deletes all preferences.
        SetMenuPref("launchCount", c.launches);
        SetMenuPref("enjoyQuestionAsked", c.asked);
        // One linked network is enough to stop the link question; Facebook stays unlinked in all
        // cases.
        PlayerRecord::twitterLinked = c.linked;
        scene.Open();
        PressMenuObject("BeginButton");
        scene.host.Frames(5);
        const std::string outcome = std::string(c.outcome);
        EXPECT_EQ(OpenMenuDialogs(DialogPrefabs::kYesNo).size(), outcome == "go" ? 0u : 1u);
        if (outcome == "go")
        {
            EXPECT_TRUE(scene.Reaches("SelectMaze"));
        }
        if (outcome == "enjoy")
        {
            // The question is marked as asked when it is shown, before any answer, so leaving it
            // open does not bring it back.
            EXPECT_EQ(MenuPref("enjoyQuestionAsked"), 1);
            EXPECT_EQ(OpenMenuDialogs(DialogPrefabs::kYesNo), std::vector<std::string>{"Are you enjoying the game?"});
            // a no leads to the feedback question, whose yes opens the mail to the support address
            PressMenuDialog(DialogPrefabs::kYesNo, "NoButton");
            scene.host.Frames(2);
            // The same prefab serves both questions. The first one is closing by now and is passed
            // over, so this presses the feedback question.
            PressMenuDialog(DialogPrefabs::kYesNo, "YesButton");
            // The sheets are reset for each case, so the one entry is this case's mail.
            ASSERT_EQ(ShareKit::Sheets::Get().Shown().size(), 1u);
            EXPECT_EQ(ShareKit::Sheets::Get().Shown()[0].kind, "mail");
            scene.host.Seconds(0.5f);
            PressMenuObject("BeginButton"); // asked once: the next begin goes on
            EXPECT_TRUE(scene.Reaches("SelectMaze"));
        }
        if (outcome == "link")
        {
            // yes stays on the menu and the next begin asks again; no counts a launch and goes on
            PressMenuDialog(DialogPrefabs::kYesNo, "YesButton");
            scene.host.Seconds(0.5f);
            EXPECT_EQ(scene.host.SceneName(), "MainMenu");
            PressMenuObject("BeginButton");
            scene.host.Frames(2);
            // Yes did not change the launch count, so the same question is due again.
            ASSERT_EQ(OpenMenuDialogs(DialogPrefabs::kYesNo).size(), 1u);
            PressMenuDialog(DialogPrefabs::kYesNo, "NoButton");
            // Launch 10 becomes 11, where the enjoy question would be due, yet this press goes
            // straight on without asking it.
            EXPECT_EQ(MenuPref("launchCount"), c.launches + 1);
            EXPECT_TRUE(scene.Reaches("SelectMaze"));
        }
    }
}

TEST(MainMenu, TheMusicSwitchShowsItsStateAndStoresTheOther)
{
    MenuScene scene;
    // The button on show names the present state, and pressing it switches to the other: the off
    // button is visible while musicOn is 0.
    SetMenuPref("musicOn", 0);
    PlayerRecord::cheatMode = true;
    scene.Open();
    EXPECT_TRUE(MenuObjectShown("MusicOffButton"));
    EXPECT_FALSE(MenuObjectShown("MusicOnButton"));
    // Cheat mode alone shows the cheat button; the staff button stays hidden because admin mode is
    // off.
    EXPECT_TRUE(MenuObjectShown("CheatButton"));
    EXPECT_FALSE(MenuObjectShown("StaffButton"));
    EXPECT_EQ(LabelOf(SceneHost::Find("PlayerNameLabel")).find("Ada") != std::string::npos, true);
    PressMenuObject("MusicOffButton");
    EXPECT_EQ(MenuPref("musicOn"), 1);
    EXPECT_TRUE(MenuObjectShown("MusicOnButton"));
    EXPECT_FALSE(MenuObjectShown("MusicOffButton"));
    PressMenuObject("MusicOnButton");
    EXPECT_EQ(MenuPref("musicOn"), 0);
}

TEST(MainMenu, LinkingFailsCleanlyThenLinksAndFollowsEveryListedFriend)
{
    MenuScene scene;
    // The login itself succeeds here, so the failure below comes from the server and not from the
    // network's kit.
    SocialKit::Facebook::Get().Script(SocialKit::LoginOutcome::kSucceeds, "fb-token");
    scene.Open();
    // this server cannot verify a network token: the link fails and nothing changes
    PressMenuObject("FacebookButton");
    ASSERT_TRUE(scene.host.FramesUntil([] { return !OpenMenuDialogs(DialogPrefabs::kMessage).empty(); }, 600));
    EXPECT_FALSE(PlayerRecord::fbLinked);
    // The busy dialog may be gone or merely hidden. The existence check has to come first, since
    // the second half uses the object.
    EXPECT_FALSE(ZE::Object::op_Implicit(SceneHost::Find("BusyDialog(Clone)")) &&
                 !SceneHost::Find("BusyDialog(Clone)")->GetComponent<RectTransformDynamics>()->hidden);
    PressMenuDialog(DialogPrefabs::kMessage, "OkButton");

    SeenRequests connects, friends;
    // From here on a scripted answer replaces the server's refusal. It echoes the player's own id,
    // so the link counts as the same player.
    scene.AnswerConnect("FacebookConnectRequest", scene.host.UserId(), connects);
    scene.host.Server().SetResponder("ListGameFriendsRequest", [](const Zanth::BackendServer::Request&) {
        return std::string(R"({"friends":[{"id":"friend-1"},{"id":"friend-2"}]})");
    });
    PressMenuObject("FacebookButton");
    // The two follow events come last, after the connect and the friend list, so waiting for them
    // covers the whole chain.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("FollowPlayer").size() == 2; }, 600));
    EXPECT_TRUE(PlayerRecord::fbLinked);
    EXPECT_NE(connects.frames.at(0).find(R"("accessToken":"fb-token")"), std::string::npos) << connects.frames[0];
    EXPECT_EQ(scene.host.Events("FollowPlayer")[0].Text("userId"), "friend-1");
    EXPECT_EQ(scene.host.Events("FollowPlayer")[1].Text("userId"), "friend-2");
    EXPECT_EQ(LabelOf(SceneHost::Find("FacebookButtonLabel")), "Linked");
    // The failed attempt before left no entry: the list was cleared at the start and holds just
    // the one success.
    EXPECT_EQ(Usage::Recorded(), std::vector<std::string>{"FacebookLinked"});
    EXPECT_EQ(scene.host.SceneName(), "MainMenu") << "the same player: no restart";

    // Twitter's token and secret come from the kit's token response
    SeenRequests twitter;
    scene.AnswerConnect("TwitterConnectRequest", scene.host.UserId(), twitter);
    SocialKit::Twitter::Get().Init("key", "secret"); // as the start-up does
    // The kit hands back a form-encoded string. Its oauth_token must arrive as accessToken and its
    // oauth_token_secret as accessSecret.
    SocialKit::Twitter::Get().Script(SocialKit::LoginOutcome::kSucceeds, "oauth_token=tok-1&oauth_token_secret=sec-2&user_id=9");
    PressMenuObject("TwitterButton");
    ASSERT_TRUE(scene.host.FramesUntil([] { return PlayerRecord::twitterLinked; }, 600));
    EXPECT_NE(twitter.frames.at(0).find(R"("accessToken":"tok-1")"), std::string::npos) << twitter.frames[0];
    EXPECT_NE(twitter.frames.at(0).find(R"("accessSecret":"sec-2")"), std::string::npos) << twitter.frames[0];

    // the linked button logs out and sends nothing
    PressMenuObject("FacebookButton");
    EXPECT_FALSE(PlayerRecord::fbLinked);
    EXPECT_EQ(SocialKit::Facebook::Get().Calls().back(), "logout");
    // Still the one connect of the successful link, so logging out sent no request of that type.
    EXPECT_EQ(connects.Count(), 1u);
}

TEST(MainMenu, AnAccountOfAnotherPlayerIsAdoptedOnlyWhenThePlayerSaysSo)
{
    for (const bool switchPlayers : {false, true})
    {
        SCOPED_TRACE(switchPlayers ? "switch" : "stay");
        MenuScene scene;
        SocialKit::Facebook::Get().Script(SocialKit::LoginOutcome::kSucceeds, "fb-token");
        SeenRequests connects;
        // An id other than the host's, which is what makes the menu ask before it links.
        scene.AnswerConnect("FacebookConnectRequest", "other-player", connects);
        scene.Open();
        PressMenuObject("FacebookButton");
        ASSERT_TRUE(scene.host.FramesUntil([] { return OpenMenuDialogs(DialogPrefabs::kYesNo).size() == 1; }, 600));
        // Half a second with the question open gives a premature change of scene or player time to
        // show itself.
        scene.host.Seconds(0.5f);
        EXPECT_EQ(scene.host.SceneName(), "MainMenu") << "asked before anything changes";
        EXPECT_EQ(PlayerRecord::userId, scene.host.UserId());
        PressMenuDialog(DialogPrefabs::kYesNo, switchPlayers ? "YesButton" : "NoButton");
        if (switchPlayers)
        {
            // Taking over the other account starts again from the first scene, with the answered
            // id as the player's.
            EXPECT_TRUE(scene.Reaches("First"));
            EXPECT_EQ(PlayerRecord::userId, "other-player");
        }
        else
        {
            // Nothing should happen after a no, so there is nothing to wait for; the fixed time
            // gives an unwanted restart the chance to appear.
            scene.host.Seconds(1.5f);
            EXPECT_EQ(scene.host.SceneName(), "MainMenu");
            EXPECT_EQ(PlayerRecord::userId, scene.host.UserId());
            EXPECT_FALSE(PlayerRecord::fbLinked);
            EXPECT_EQ(LabelOf(SceneHost::Find("FacebookButtonLabel")), "Link Facebook");
        }
    }
}

TEST(MainMenu, StaffButtonsResetThePlayerAndOpenANewTutorialMaze)
{
    MenuScene scene;
    // The new maze is made from the catalogue, so it must be loaded before the staff button is
    // pressed.
    scene.host.LoadCatalogue(kMenuCatalogue);
    PlayerRecord::unlockedPrizes = {"cup"};
    PlayerRecord::adminMode = PlayerRecord::cheatMode = true;
    scene.Open();
    PressMenuObject("StaffButton"); // no tutorial stored yet: a new 14 x 14 one
    ASSERT_TRUE(scene.Reaches("Build"));
    ASSERT_NE(PlayerRecord::currentMaze, nullptr);
    // The stored tutorial is asked for first, and the maze made in its place carries the same id.
    EXPECT_EQ(scene.host.Events("GetMaze").at(0).Text("mazeId"), "tutorial");
    const GSValue* id = PlayerRecord::currentMaze->Find("mazeId");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->AsString(), "tutorial");

    scene.Open();
    // Stored after the scene's own reset so that the player reset below has a preference to
    // delete.
    SetMenuPref("launchCount", 4);
    scene.host.AnswerEvent("ResetPlayer", "{}");
    PressMenuObject("CheatButton");
    ASSERT_TRUE(scene.Reaches("First"));
    EXPECT_EQ(scene.host.Events("ResetPlayer").size(), 1u);
    // The reset clears the player on this device too: the id is empty and the launch count of 4 is
    // gone.
    EXPECT_TRUE(PlayerRecord::userId.empty());
    EXPECT_FALSE(ZE::PlayerPrefs::HasKey(Script::NewString("launchCount")));
}
} // namespace
