// The start-up scenes on the scene host against the real local server: a new account through to the
// character screen, a return with the preferences read back from disk, the record merged with the
// device's copy, retried logins, the Twitter token pair and the tutorial opener.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Game/Backend/BackendRequests.h"
#include "Game/Corlith/Content/ScreenContent.h"
#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Screens/InitLogic.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FilePreferenceStore.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/UI/Button.h"
#include "Tools/BackendServer/BackendServer.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// The word lists hold one noun and one adjective, so the title made from them has a single outcome
// at level 1, "Level 1 Quick Fox". Two prizes are listed, so a check on the prize given at the
// start has to accept either. "dame" costs 50 but stands in freeCharacters too, and a new account
// is expected to own it. The three missions are why the mission flags come in threes.
const char* const kStartupCatalogue = R"({
  "commonItems": {"prizes": {
    "cup": {"initialState": "idle", "displayName": "Cup", "states": {"default": {"animations": {"idle": ["cup0"]}}}},
    "medal": {"initialState": "idle", "displayName": "Medal", "states": {"default": {"animations": {"idle": ["medal0"]}}}}}},
  "missions": [[{"type": "a", "description": "A"}, {"type": "b", "description": "B"}, {"type": "c", "description": "C"}]],
  "titleWords": [{"nouns": ["Fox"], "adjectives": ["Quick"]}],
  "characters": {"heroes": {"order": 1, "sir": {"prefix": "k_sir", "order": 1, "cost": 0},
                            "dame": {"prefix": "k_dame", "order": 2, "cost": 50}}},
  "freeCharacters": ["sir", "dame"],
  "themes": {"starterTheme": {"items": {}}}
})";

int StartupPref(const char* key) { return ZE::PlayerPrefs::GetInt(Script::NewString(key)); }
void SetStartupPref(const char* key, int value) { ZE::PlayerPrefs::SetInt(Script::NewString(key), value); }

// The newest shown dialog (of any kind) under the canvas, or null.
ZE::GameObject* NewestStartupDialog()
{
    // A missing canvas gives null as well, so this can be polled while scenes are still changing.
    ZE::GameObject* canvas = SceneHost::Find("Canvas");
    if (canvas == nullptr)
        return nullptr;
    // Walked from the last child to the first, so of several matching dialogs the one added latest
    // is returned.
    ZE::Transform* t = canvas->get_transform();
    for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
    {
        ZE::GameObject* child = t->GetChild(i)->get_gameObject();
        // Only instances of the kMessage prefab match, by the "(Clone)" that instantiating adds to
        // the name; other children of the canvas are passed over. Both sides are made std::string
        // so that the text is compared and not the pointers.
        if (std::string(Script::ToUTF8(child->get_name()).c_str()) == std::string(DialogPrefabs::kMessage) + "(Clone)")
            return child;
    }
    return nullptr;
}

// Counts over everything the server has received so far, the login of the host itself included. A
// caller therefore compares with a count taken earlier or allows for that one login. The type is
// matched whole, with its leading dot.
int StartupFramesOfType(SceneHost& host, const char* type)
{
    int count = 0;
    for (const auto& frame : host.Server().Received())
        count += frame.type == type;
    return count;
}

bool StartupListHas(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A logged-in host whose player state object starts the game (First, then Init).
struct StartupScene
{
    // The two social kits are singletons that outlive a scene, so a sign-in left by an earlier
    // test would change which login the start-up picks. They are reset here, which means a test
    // must sign in after building the scene and before Launch.
    explicit StartupScene(SceneHost::Options options = {.backend = true}) : host(options)
    {
        SocialKit::Facebook::Get().Reset();
        SocialKit::Twitter::Get().Reset();
        host.LoadCatalogue(kStartupCatalogue);
    }
    // Kept apart from the constructor so that a test can first plant preferences, the account's
    // record and responders, which the start-up then finds in place.
    void Launch() { host.AddBehaviour<MainLogic>(host.NewGameObject("Main")); }
    // Runs frames until the name is in the list of loaded scenes and gives false if 3000 frames
    // were not enough. The list keeps earlier loads, so a scene visited before satisfies this at
    // once; to wait for a second visit, count the entries instead.
    bool ReachScene(const char* name)
    {
        return host.FramesUntil([&] { return StartupListHas(host.SceneLoads(), name); }, 3000);
    }
    // A login answered by a responder of the test: accepted as the host's player.
    std::string Accepted() const { return R"({"authToken":"t","userId":")" + host.UserId() + R"(","newPlayer":false})"; }
    SceneHost host;
};
} // namespace

TEST(TwitterToken, ThePairIsCutInEitherOrderAndOnlyByWholeNames)
{
    // "oauth_token" is also the beginning of "oauth_token_secret". With the secret first, a plain
    // search for the shorter name would stop at the wrong field, which the second and third cases
    // would show. A response without the names gives two empty strings.
    const struct
    {
        const char* response;
        const char* token;
        const char* secret;
    } cases[] = {
        {"oauth_token=T1&oauth_token_secret=S1&user_id=7", "T1", "S1"},
        {"oauth_token_secret=S1&oauth_token=T1", "T1", "S1"},
        {"oauth_token_secret=S1&screen_name=x&oauth_token=T1&user_id=7", "T1", "S1"},
        {"user_id=7", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        const TwitterAccess access = ParseTwitterTokenResponse(c.response);
        EXPECT_EQ(access.token, c.token) << c.response;
        EXPECT_EQ(access.secret, c.secret) << c.response;
    }
}

// Two runs share one host: the first creates the account's defaults, then the server's record and
// the preferences file are prepared, and the second run must take its state from those two.
TEST(Startup, ANewAccountGetsItsDefaultsATitleAPrizeAWelcomeMessageAndTheCharacterScreen_ThenReturns)
{
    // Removed before use, so that a file left by an interrupted run cannot turn the new account
    // into a returning one.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "corlith-startup-prefs.txt";
    std::filesystem::remove(file);
    auto first = std::make_unique<FilePreferenceStore>(file.string());
    // The store is handed over as a plain pointer and stays owned by the test. It is declared
    // outside the inner block so that it outlives the scene, and it is detached before it is
    // destroyed.
    SetIPreferenceStore(first.get());
    {
        StartupScene scene;
        SceneHost& host = scene.host;
        // Left by an earlier account on this device: the game's keys go, another kit's key stays.
        SetStartupPref("tutorialCompleted", 1);
        SetStartupPref("lvl", 4);
        SetStartupPref("launchCount", 9);
        SetStartupPref("someKitsOwnKey", 5);
        scene.Launch();
        ASSERT_TRUE(scene.ReachScene("CharacterSelect"));
        // The whole list is compared, so a detour through the menu or the tutorial would fail
        // here, as would a scene loaded twice.
        EXPECT_EQ(host.SceneLoads(), (std::vector<std::string>{"First", "Init", "CharacterSelect"}));

        EXPECT_EQ(PlayerRecord::userId, host.UserId());
        EXPECT_TRUE(PlayerRecord::completedMazes.empty());
        EXPECT_EQ(PlayerRecord::head, "sir");
        EXPECT_EQ(PlayerRecord::body, "sir");
        EXPECT_EQ(PlayerRecord::skin, 2);
        EXPECT_EQ(PlayerRecord::money, 900);
        EXPECT_EQ(PlayerRecord::purseSize, 999);
        EXPECT_EQ(PlayerRecord::adReward, 20);
        // The order is that of freeCharacters in the catalogue.
        EXPECT_EQ(PlayerRecord::unlockedHeads, (std::vector<std::string>{"sir", "dame"}));
        EXPECT_EQ(PlayerRecord::unlockedBodies, (std::vector<std::string>{"sir", "dame"}));
        EXPECT_EQ(PlayerRecord::unlockedThemes, (std::vector<std::string>{"starterTheme"}));
        EXPECT_EQ(PlayerRecord::lvl, 1);
        EXPECT_EQ(PlayerRecord::missionsCompleted, (std::vector<int32_t>{0, 0, 0}));
        EXPECT_EQ(PlayerRecord::userTitle, "Level 1 Quick Fox");
        EXPECT_EQ(PlayerRecord::userDisplayName, "");
        // An assertion that stops the test, because the next line and the AddPrize check index the
        // first element.
        ASSERT_EQ(PlayerRecord::unlockedPrizes.size(), 1u);
        EXPECT_TRUE(PlayerRecord::unlockedPrizes[0] == "cup" || PlayerRecord::unlockedPrizes[0] == "medal");

        ASSERT_EQ(host.Events("SaveTitle").size(), 1u);
        EXPECT_EQ(host.Events("SaveTitle")[0].Text("title"), "Level 1 Quick Fox");
        ASSERT_EQ(host.Events("AddPrize").size(), 1u);
        // The prize is picked from two, so the event is compared with what the record holds: both
        // must name the same one.
        EXPECT_EQ(host.Events("AddPrize")[0].Text("prize"), PlayerRecord::unlockedPrizes[0]);
        // The welcome message may still be on its way when the character screen is reached, so it
        // gets frames of its own; its fields are read only after it has been seen.
        ASSERT_TRUE(host.FramesUntil([&] { return host.Events("SendMessage").size() == 1; }));
        const auto welcome = host.Events("SendMessage")[0];
        EXPECT_EQ(welcome.Text("userId"), host.UserId());
        EXPECT_EQ(welcome.Text("messageText"), kFirstStartMessage);
        EXPECT_EQ(welcome.Text("buttonAction"), "");

        // The planted values tell a wipe from a plain update: launchCount goes from 9 to 1 and not
        // to 10, lvl from 4 to 1, and the solved tutorial reads 0 again, while the foreign key
        // keeps its 5.
        EXPECT_EQ(StartupPref("launchCount"), 1);
        EXPECT_EQ(StartupPref("lvl"), 1);
        EXPECT_EQ(StartupPref("tutorialCompleted"), 0);
        EXPECT_EQ(StartupPref("someKitsOwnKey"), 5);

        // What the server's scripts keep of the first run, a nickname, and the tutorial solved.
        ASSERT_TRUE(host.Server().SetAccountScriptData(
            host.UserId(), R"({"title": "Level 1 Quick Fox", "lvl": 1, "unlockedPrizes": ["cup"], "money": 870,
                              "missionsCompleted": [0, 1, 0]})"));
        // The callback fills the optional some frames after the request is sent, so the optional
        // is also the signal that the rename is done. Going on earlier could start the second run
        // before the server knows the name.
        std::optional<ChangeUserDetailsResponse> renamed;
        ChangeUserDetailsRequest().SetDisplayName("Mazer").Send([&](ChangeUserDetailsResponse r) { renamed.emplace(r); });
        ASSERT_TRUE(host.FramesUntil([&] { return renamed.has_value(); }));
        // Set through the first store and then synced to the file, because the second run reads
        // its preferences from the file through another store.
        SetStartupPref("tutorialCompleted", 1);
        ::PlayerPrefs::Sync();

        // The return, with the preferences as the file holds them.
        FilePreferenceStore second(file.string());
        SetIPreferenceStore(&second);
        // Taken just before the return, since the received frames already include logins from the
        // host and the first run.
        const int logins = StartupFramesOfType(host, ".DeviceAuthenticationRequest");
        host.LoadScene("First");
        ASSERT_TRUE(scene.ReachScene("MainMenu"));
        EXPECT_EQ(StartupFramesOfType(host, ".DeviceAuthenticationRequest"), logins) << "the player id is known: no new login";
        EXPECT_EQ(StartupPref("launchCount"), 2);
        EXPECT_EQ(PlayerRecord::userDisplayName, "Mazer");
        // 870 differs from the 900 of a new account, so the match shows that the money came from
        // the server's record and was not left over or defaulted.
        EXPECT_EQ(PlayerRecord::money, 870);
        EXPECT_EQ(PlayerRecord::unlockedPrizes, (std::vector<std::string>{"cup"}));
        EXPECT_EQ(PlayerRecord::missionsCompleted, (std::vector<int32_t>{0, 1, 0}));
        // The one event is that of the first run; the list of events carries on through both.
        EXPECT_EQ(host.Events("SaveTitle").size(), 1u) << "a known player gets no new title";
        // The second store is declared after the scene and so is destroyed before it. Putting the
        // first one back keeps a live store in place while the scene is torn down.
        SetIPreferenceStore(first.get());
    }
    SetIPreferenceStore(nullptr);
    std::filesystem::remove(file);
}

// A returning player whose preferences file is damaged (random bytes): the server's record decides
// (the level and its level-up dialog, the tutorial it has as solved and the list guide after it), and the
// player is told once that the settings were reset.
TEST(Startup, DamagedPreferencesKeepTheServersPlayerAndSaySoOnce)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "corlith-damaged-prefs.txt";
    {
        // The noise comes from a generator with a fixed seed, so the same 3000 bytes are written
        // in each run and a failure can be repeated. The unsigned product wraps round by design,
        // and the top eight bits of the state become the next character.
        std::string noise(3000, '\0');
        uint32_t seed = 109;
        for (char& c : noise)
            c = char((seed = seed * 1103515245u + 12345u) >> 24);
        std::ofstream(file, std::ios::binary) << noise;
    }
    {
        // Set up before the store opens the damaged file, so that what is logged from there on
        // falls within the capture.
        LogCapture damaged;
        FilePreferenceStore store(file.string());
        SetIPreferenceStore(&store);
        StartupScene scene;
        SceneHost& host = scene.host;
        // The record must be in place before Launch. It alone says that the level is 2 and the
        // tutorial solved, as the preferences can no longer tell.
        ASSERT_TRUE(host.Server().SetAccountScriptData(
            host.UserId(), R"({"title": "Level 2 Quick Fox", "lvl": 2, "completedMazes": ["tutorial"]})"));
        std::optional<ChangeUserDetailsResponse> renamed;
        // The start-ups here that are expected to end at MainMenu use an account with a name;
        // those with a nameless account end at CharacterSelect.
        ChangeUserDetailsRequest().SetDisplayName("Mazer").Send([&](ChangeUserDetailsResponse r) { renamed.emplace(r); });
        ASSERT_TRUE(host.FramesUntil([&] { return renamed.has_value(); }));
        scene.Launch();
        ASSERT_TRUE(host.FramesUntil([&] { return NewestStartupDialog() != nullptr; }, 3000));
        EXPECT_EQ(LabelOf(ChildNamed(NewestStartupDialog(), "TitleLabel")), kSettingsResetTitle);
        // The start-up waits on the notice: the menu may load only after the button below is
        // pressed.
        EXPECT_FALSE(StartupListHas(host.SceneLoads(), "MainMenu")) << "the notice comes first";
        ChildNamed(NewestStartupDialog(), "OkButton")->GetComponent<ZE::UI::Button>()->Press();
        ASSERT_TRUE(scene.ReachScene("MainMenu"));
        EXPECT_FALSE(StartupListHas(host.SceneLoads(), "Solve")) << "no tutorial again";
        EXPECT_EQ(PlayerRecord::lvl, 2);
        EXPECT_EQ(StartupPref("lvl"), 2);
        EXPECT_EQ(StartupPref("tutorialCompleted"), 1);
        EXPECT_EQ(StartupPref("mazeListGuideSeen"), 1) << "the list's guide, which follows the tutorial, is not run again";
        // The level is 2 in the record and gone from the preferences, which could look like a
        // level just gained. With 2 stored as the last one shown, the level-up dialog has nothing
        // new to announce.
        EXPECT_EQ(StartupPref("lastLevelUpShown"), 2) << "the level reached is not announced again";
        EXPECT_EQ(host.Events("SaveTitle").size(), 0u) << "a known player keeps the title";

        // Once: the next visit of the start-up goes straight on.
        host.LoadScene("First");
        // MainMenu is in the list from the first visit, so ReachScene would return at once; two
        // entries show that the second visit has arrived.
        ASSERT_TRUE(host.FramesUntil(
            [&] { return std::count(host.SceneLoads().begin(), host.SceneLoads().end(), "MainMenu") == 2; }, 3000));
        EXPECT_EQ(NewestStartupDialog(), nullptr);
        // Detached while the store still exists; it is destroyed at the end of this block, before
        // the file is removed.
        SetIPreferenceStore(nullptr);
    }
    std::filesystem::remove(file);
}

// What the server knows of a player still at level 1 (a mission done, the inbox read up to a time) stands
// over preferences that were damaged and reset: the top bar's missions box keeps the one done, the
// inbox bar its count of the messages that came after the last look.
TEST(Startup, DamagedPreferencesKeepTheServersMissionsAndTheInboxsReadTime)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "corlith-reset-inbox-prefs.txt";
    std::filesystem::remove(file);
    {
        // Both stores are declared ahead of the scene, so they outlive it whichever of them is
        // installed.
        auto before = std::make_unique<FilePreferenceStore>(file.string());
        std::unique_ptr<FilePreferenceStore> after;
        SetIPreferenceStore(before.get());
        StartupScene scene({.backend = true, .gameServer = true});
        SceneHost& host = scene.host;
        // The record names no level, which the start-up takes as level 1.
        ASSERT_TRUE(host.Server().SetAccountScriptData(host.UserId(), R"({"title": "Level 1 Quick Fox", "completedMazes": ["tutorial"]})"));
        std::optional<ChangeUserDetailsResponse> renamed;
        ChangeUserDetailsRequest().SetDisplayName("Mazer").Send([&](ChangeUserDetailsResponse r) { renamed.emplace(r); });
        ASSERT_TRUE(host.FramesUntil([&] { return renamed.has_value(); }));
        const int now = Useful::CurrentTimestamp();
        // The date in the message is what the bar's unread count depends on, so the messages are
        // dated relative to one fixed "now" and do not depend on how long the test takes.
        auto message = [&](const char* id, int date) {
            host.Server().AddInboxMessage(host.UserId(), std::string(R"({"messageId":")") + id + R"(","data":{"title":"Bea","date":)" +
                                                             std::to_string(date) + R"(,"messageText":"hello"}})");
        };
        // Looked up anew at each use, because loading a scene replaces the bar and a kept pointer
        // would be left dangling.
        auto bar = [] { return SceneHost::Find(SceneParts::kInboxBar)->GetComponent<NotificationCentral>(); };
        auto loaded = [&](std::size_t count) {
            // The null check comes first and guards bar(), which dereferences the found object;
            // while scenes change there may be no inbox bar.
            return host.FramesUntil([&] { return SceneHost::Find(SceneParts::kInboxBar) != nullptr && bar()->Messages().size() == count; }, 600);
        };
        // the top bar's missions box, as the menu screens build it under their canvas (the inbox bar's)
        auto missionsBox = [&] {
            // Needs a loaded inbox bar, whose parent serves as the canvas. Each call builds a new
            // panel, so the text shows the state of the moment, and the frame run after building
            // lets the panel fill its label before it is read.
            ZE::GameObject* canvas = SceneHost::Find(SceneParts::kInboxBar)->get_transform()->get_parent()->get_gameObject();
            ZE::GameObject* panel = Content::BuildTopBarPanel(canvas);
            host.Frame();
            return LabelOf(panel->GetComponent<TopBar>()->achievementsText);
        };
        const std::string oneOfThree = std::string("1") + kTopBarMissionSuffix;
        const std::string twoNew = std::string("2") + InboxTexts::kUnreadSuffix;

        // The first run: a mission done (the tutorial's), the inbox read, then two new messages.
        message("m1", now - 100000);
        scene.Launch();
        ASSERT_TRUE(scene.ReachScene("MainMenu"));
        PlayerRecord::MissionCompleted(1);
        ASSERT_TRUE(host.FramesUntil([&] { return host.Events("CompleteMission").size() == 1 && host.Server().HeldCount() == 0; }));
        ASSERT_TRUE(loaded(1));
        // Two presses, one to open the inbox and one to shut it, and the wait below expects a
        // MarkInboxRead event for each.
        bar()->BarButton();
        bar()->BarButton();
        ASSERT_TRUE(host.FramesUntil([&] { return host.Events("MarkInboxRead").size() == 2 && host.Server().HeldCount() == 0; }));
        // Dated after the read time, while m1 lies before it: three messages in the list, two of
        // them unread.
        message("m2", now + 100000);
        message("m3", now + 200000);
        bar()->Refresh();
        ASSERT_TRUE(loaded(3));
        EXPECT_EQ(missionsBox(), oneOfThree);
        EXPECT_EQ(LabelOf(bar()->unreadLabel->get_gameObject()), twoNew);
        ::PlayerPrefs::Sync();

        // The file damaged: the next start resets the preferences and says so.
        {
            std::string noise(3000, '\0');
            uint32_t seed = 135;
            for (char& c : noise)
                c = char((seed = seed * 1103515245u + 12345u) >> 24);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << noise;
        }
        LogCapture damaged;
        // A second store opens the damaged file as a fresh start would; the first still holds the
        // good values in memory and could not show the reset.
        after = std::make_unique<FilePreferenceStore>(file.string());
        SetIPreferenceStore(after.get());
        host.LoadScene("First");
        ASSERT_TRUE(host.FramesUntil([&] { return NewestStartupDialog() != nullptr; }, 3000));
        ChildNamed(NewestStartupDialog(), "OkButton")->GetComponent<ZE::UI::Button>()->Press();
        ASSERT_TRUE(host.FramesUntil(
            [&] { return std::count(host.SceneLoads().begin(), host.SceneLoads().end(), "MainMenu") == 2; }, 3000));
        ASSERT_TRUE(loaded(3));
        EXPECT_EQ(missionsBox(), oneOfThree) << "the mission done stays done";
        // Had the read time been lost with the preferences, m1 would count as new too and the
        // label would say 3.
        EXPECT_EQ(LabelOf(bar()->unreadLabel->get_gameObject()), twoNew);
        SetIPreferenceStore(before.get());
    }
    SetIPreferenceStore(nullptr);
    std::filesystem::remove(file);
}

// The restore step is run directly, without the scenes around it. The record's title is "Server"
// and the device's "Local", so the title shows which side won. At equal levels, record flags 1, 0,
// 0 and device flags 0, 1, 0 give 1, 1, 0 in the player's record, while the device's own flags
// stay 0, 1, 0.
TEST(Startup, TheRecordAndTheDevicesCopyOfTheLevelAreMerged)
{
    const struct
    {
        const char* record;
        int prefLvl;
        std::vector<int> prefFlags;
        int lvl;
        std::vector<int32_t> missions;
        const char* title;
        std::vector<int> prefFlagsAfter;
    } cases[] = {
        // The server ahead: the record's flags; the device's flags of the old level are cleared.
        {R"({"title": "Server", "lvl": 5, "missionsCompleted": [1, 0, 0]})", 3, {0, 1, 1}, 5, {1, 0, 0}, "Server", {1, 0, 0}},
        // The device ahead: its level, title and flags.
        {R"({"title": "Server", "lvl": 3, "missionsCompleted": [1, 1, 1]})", 5, {0, 1, 0}, 5, {0, 1, 0}, "Local", {0, 1, 0}},
        // The same level: a 1 on either side wins.
        {R"({"title": "Server", "lvl": 1, "missionsCompleted": [1, 0, 0]})", 1, {0, 1, 0}, 1, {1, 1, 0}, "Server", {0, 1, 0}},
        // No missions in the record: the device's flags.
        {R"({"title": "Server", "lvl": 2})", 2, {0, 0, 1}, 2, {0, 0, 1}, "Server", {0, 0, 1}},
        // No level in the record: level 1 and the device's flags.
        {R"({"title": "Server"})", 0, {1, 0, 0}, 1, {1, 0, 0}, "Server", {1, 0, 0}},
    };
    StartupScene scene;
    SceneHost& host = scene.host;
    host.MakeCanvas();
    // No login goes through MainLogic here, so the player id that the login would set is given by
    // hand.
    PlayerRecord::userId = host.UserId();
    for (const auto& c : cases)
    {
        ASSERT_TRUE(host.Server().SetAccountScriptData(host.UserId(), c.record));
        SetStartupPref("lvl", c.prefLvl);
        ZE::PlayerPrefs::SetString(Script::NewString("userTitle"), Script::NewString("Local"));
        // All three flags are written in each case, so none is left over from the case before.
        for (int i = 0; i < 3; ++i)
            SetStartupPref(("missionCompleted" + std::to_string(i)).c_str(), c.prefFlags[std::size_t(i)]);
        ZE::GameObject* holder = host.NewGameObject("Restore");
        auto* init = host.AddBehaviour<InitLogic>(holder);
        init->PlayerDetailsCheck();
        ASSERT_TRUE(host.FramesUntil([&] { return init->detailsReady; }));
        EXPECT_EQ(PlayerRecord::lvl, c.lvl) << c.record;
        // The device ends with the higher of the two levels, a stored 0 counting as 1: the first
        // case gives max(5, 3) = 5, the last max(1, 1) = 1.
        EXPECT_EQ(StartupPref("lvl"), std::max(c.lvl, c.prefLvl == 0 ? 1 : c.prefLvl)) << c.record;
        EXPECT_EQ(PlayerRecord::missionsCompleted, c.missions) << c.record;
        EXPECT_EQ(PlayerRecord::userTitle, c.title) << c.record;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(StartupPref(("missionCompleted" + std::to_string(i)).c_str()), c.prefFlagsAfter[std::size_t(i)])
                << c.record << " flag " << i;
        // Destroyed at once and not at the end of a frame, so that the old InitLogic does not run
        // on into the next case.
        ZE::Object::DestroyImmediate(holder);
    }
}

TEST(Startup, AFailedLoginIsOfferedAgainUntilItSucceeds)
{
    StartupScene scene;
    SceneHost& host = scene.host;
    // Atomic because the responder raises it while the test's frame loop reads it, and the two
    // need not be on the same thread.
    std::atomic<int> attempts{0};
    const std::string accepted = scene.Accepted();
    // Installed after the host has made its own login, so only the attempts of the start-up are
    // counted. The counter is raised before the comparison: attempts 1 and 2 are refused and
    // attempt 3 is accepted.
    host.Server().SetResponder("DeviceAuthenticationRequest", [&](const Zanth::BackendServer::Request&) {
        return ++attempts <= 2 ? std::string(R"({"error": {"details": "refused"}})") : accepted;
    });
    scene.Launch();
    for (int refused = 1; refused <= 2; ++refused)
    {
        // Both conditions are needed: the count ties the dialog to the refusal of this round, and
        // the dialog shows that the refusal has reached the player.
        ASSERT_TRUE(host.FramesUntil([&] { return attempts.load() == refused && NewestStartupDialog() != nullptr; }));
        EXPECT_EQ(LabelOf(ChildNamed(NewestStartupDialog(), "TitleLabel")), "Could not log in");
        ChildNamed(NewestStartupDialog(), "OkButton")->GetComponent<ZE::UI::Button>()->Press();
        host.Seconds(1.0f); // the dialog slides away
    }
    ASSERT_TRUE(scene.ReachScene("CharacterSelect"));
    // Exactly three: each press led to one new login, and none followed the accepted one.
    EXPECT_EQ(attempts.load(), 3);
}

TEST(Startup, ASignedInTwitterAccountLogsInWithItsTokenPairInEitherOrder)
{
    for (const char* response : {"oauth_token=TOK&oauth_token_secret=SEC&screen_name=me",
                                 "oauth_token_secret=SEC&oauth_token=TOK"})
    {
        StartupScene scene;
        SceneHost& host = scene.host;
        auto& twitter = SocialKit::Twitter::Get();
        twitter.Init("key", "secret");
        // The outcome is scripted before the dialog is shown, and the frame after it lets the
        // result arrive; the assertion makes sure that the account is signed in before the
        // start-up looks.
        twitter.Script(SocialKit::LoginOutcome::kSucceeds, response);
        twitter.ShowLoginDialog();
        host.Frame();
        ASSERT_TRUE(twitter.IsLoggedIn());
        const std::string accepted = scene.Accepted();
        std::mutex mutex;
        std::string seen;
        // The request's text is kept under the mutex because the responder may run on another
        // thread; the reading below takes the same lock.
        host.Server().SetResponder("TwitterConnectRequest", [&](const Zanth::BackendServer::Request& request) {
            std::lock_guard<std::mutex> lock(mutex);
            seen = request.text;
            return accepted;
        });
        scene.Launch();
        ASSERT_TRUE(scene.ReachScene("CharacterSelect"));
        std::lock_guard<std::mutex> lock(mutex);
        // Searched for in the raw request, so the two halves must also sit under the right names;
        // a swapped pair would fail.
        EXPECT_NE(seen.find(R"("accessToken":"TOK")"), std::string::npos) << seen;
        EXPECT_NE(seen.find(R"("accessSecret":"SEC")"), std::string::npos) << seen;
        EXPECT_TRUE(PlayerRecord::twitterLinked == false) << "the record's external ids decide, and this account has none";
    }
}

TEST(TutorialOpener, OpensAMazeOfThisVersionAndRefusesANewerOrMissingOne)
{
    const struct
    {
        const char* answer; // null: the fetch fails
        bool opens;
        const char* dialogTitle;
    } cases[] = {
        {R"({"maze": {"mazeId": "tutorial", "version": 1}})", true, ""},
        {R"({"maze": {"mazeId": "tutorial", "version": 2}})", false, "Update Corlith"},
        {R"({})", false, "Could not load the maze"},
        {nullptr, false, "Could not load the maze"},
    };
    for (const auto& c : cases)
    {
        StartupScene scene;
        SceneHost& host = scene.host;
        host.MakeCanvas();
        // MainLogic is not launched here, so the scene manager and the dialogs are preloaded by
        // hand before the opener uses them.
        SceneManager::Preload();
        Dialogs::Preload();
        if (c.answer != nullptr)
            host.AnswerEvent("GetMaze", c.answer);
        else
            host.FailEvent("GetMaze");
        // Set to true first, so that the later check proves that opening the maze clears it.
        PlayerRecord::testing = true;
        FetchTutorialMaze();
        // Waits for either outcome, so a wrong one is reported by the checks below and not as a
        // time-out.
        ASSERT_TRUE(host.FramesUntil(
            [&] { return StartupListHas(host.SceneLoads(), "Solve") || NewestStartupDialog() != nullptr; }));
        // A few more frames, so that a scene load following close behind a dialog is still seen by
        // the checks.
        host.Frames(5);
        EXPECT_EQ(host.Events("GetMaze")[0].Text("mazeId"), "tutorial");
        EXPECT_EQ(StartupListHas(host.SceneLoads(), "Solve"), c.opens) << (c.answer ? c.answer : "failed");
        if (c.opens)
        {
            EXPECT_TRUE(PlayerRecord::CurrentMazeIsTutorial());
            EXPECT_FALSE(PlayerRecord::testing);
        }
        else
        {
            // Stops the case when there is no dialog, as the next line looks for a child in it.
            ASSERT_NE(NewestStartupDialog(), nullptr) << (c.answer ? c.answer : "failed");
            EXPECT_EQ(LabelOf(ChildNamed(NewestStartupDialog(), "TitleLabel")), c.dialogTitle);
        }
    }
}

// Both accounts are signed in before Launch, so the choice rests on the order of preference alone.
// Only the Facebook request is given a responder, and its text must carry the scripted token.
TEST(Startup, AValidFacebookSessionComesBeforeASignedInTwitterAccount)
{
    StartupScene scene;
    SceneHost& host = scene.host;
    auto& facebook = SocialKit::Facebook::Get();
    facebook.Script(SocialKit::LoginOutcome::kSucceeds, "FBTOKEN");
    facebook.Login();
    auto& twitter = SocialKit::Twitter::Get();
    twitter.Init("key", "secret");
    twitter.Script(SocialKit::LoginOutcome::kSucceeds, "oauth_token=T&oauth_token_secret=S");
    twitter.ShowLoginDialog();
    host.Frame();
    const std::string accepted = scene.Accepted();
    std::mutex mutex;
    std::string seen;
    host.Server().SetResponder("FacebookConnectRequest", [&](const Zanth::BackendServer::Request& request) {
        std::lock_guard<std::mutex> lock(mutex);
        seen = request.text;
        return accepted;
    });
    scene.Launch();
    ASSERT_TRUE(scene.ReachScene("CharacterSelect"));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_NE(seen.find(R"("accessToken":"FBTOKEN")"), std::string::npos) << seen;
    // Reaching the character screen would not rule out a second login beside the first, so the
    // other two kinds of request are counted as well.
    EXPECT_EQ(StartupFramesOfType(host, ".TwitterConnectRequest"), 0);
    EXPECT_EQ(StartupFramesOfType(host, ".DeviceAuthenticationRequest"), 1) << "only the host's own login";
}
