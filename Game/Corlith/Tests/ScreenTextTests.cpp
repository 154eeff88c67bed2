// Every word a screen shows is the game's: the maze lists, the friends list and the inbox, filled by
// the real local server, show no catalogue key and no identifier (a word in camel case) as text.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/UI/Button.h"
#include "Tools/BackendServer/BackendServer.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// goldCup, starterTheme and iceTheme each have a displayName unlike their key, so a screen that
// prints the key instead of looking up the name can be told apart.
constexpr const char* kTextCatalogue = R"({
  "commonItems": {
    "base": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["base0"]}}}},
    "wall": {"parent": "base", "isWall": true, "states": {"idle": {"blocks": ["all"]}}},
    "coin": {"parent": "base"},
    "start": {"parent": "base"},
    "finish": {"parent": "base"},
    "prizes": {"goldCup": {"parent": "base", "displayName": "Gold cup"}}
  },
  "coinRuns": [["coin", "coin"]],
  "characters": {"heroes": {"order": 1, "sir": {"prefix": "k_sir", "order": 1, "cost": 0}}},
  "themes": {"starterTheme": {"displayName": "Starter", "cost": 0}, "iceTheme": {"displayName": "Ice", "cost": 50}}
})";

// The texts shown now: on active objects, enabled, not fully transparent, not empty.
std::vector<std::string> VisibleTexts()
{
    std::vector<std::string> out;
    ZE::GameObject* canvas = SceneHost::Find("Canvas");
    if (canvas == nullptr)
        return out;
    // The search starts at the canvas and takes in its whole subtree, so labels inside cells and
    // dialogs count as well as the screen's own.
    System::Array* labels =
        canvas->GetComponentsInternal(Script::TypeOf<GlyphKit::GlyphTextUI>(), true, true, false, false);
    // The null check sits in the loop condition, so a search without a result gives an empty list.
    for (int32_t i = 0; labels != nullptr && i < labels->get_Length(); ++i)
    {
        auto* label = labels->Elements<GlyphKit::GlyphTextUI*>()[i];
        if (label == nullptr || !label->get_enabled() || label->get_color().a == 0.0f || label->get_text() == nullptr)
            continue;
        const std::string text = Script::ToUTF8(label->get_text()).c_str();
        if (!text.empty())
            out.push_back(text);
    }
    return out;
}

// A text that is a key of the game's data or of its code rather than a word for the player.
bool LooksLikeAKey(const std::string& text, const std::set<std::string>& keys)
{
    // The match must cover the whole text: "goldCup" is caught, while "Gold cup" and a sentence
    // that contains a key are not. The expression is compiled once, as the test calls this for
    // every label on every tab.
    static const std::regex camelCase("[a-z]+[A-Z][A-Za-z0-9]*");
    // The set is needed for keys without a capital, such as "sir", which the pattern lets through.
    return keys.count(text) != 0 || std::regex_match(text, camelCase);
}

TEST(ScreenTexts, TheListsAndTheInboxShowNoKeyAsText)
{
    SceneHost host({.backend = true});
    host.LoadCatalogue(kTextCatalogue);
    host.AddBehaviour<MainLogic>(host.NewGameObject("Main"));
    host.Frames(2);
    ZE::GameObject* atlas = Content::NewPrefabRoot("uiAtlas");
    // An atlas with an empty sprite array takes the place of the content's one under the same
    // path. The test reads only texts, so no sprite has to be found.
    atlas->AddComponent<AtlasStore>()->sprites = Script::NewArray<ZE::Sprite*>(0);
    host.AddPrefab("Atlases/uiAtlas", atlas);
    ZE::PlayerPrefs::DeleteAll();
    // Set after DeleteAll, which would wipe it. With the guide marked as seen, its bubbles do not
    // open over the lists.
    ZE::PlayerPrefs::SetInt(Script::NewString("mazeListGuideSeen"), 1);
    PlayerRecord::userId = host.UserId();
    PlayerRecord::userDisplayName = "Mazer";
    PlayerRecord::lvl = 1;
    PlayerRecord::money = 100;
    PlayerRecord::purseSize = 999;
    PlayerRecord::unlockedThemes = {"starterTheme"};
    PlayerRecord::unlockedPrizes = {"goldCup"};
    PlayerRecord::completedMazes = {};
    // One message of every action the game sends.
    int n = 0;
    // The counter gives the messages the ids m1 to m4, so that the four stay separate. They are
    // stored before the scene loads, ready for its first look at the inbox.
    for (const char* action : {"reply", "followBack", "watchReplay", "playMaze"})
        host.Server().AddInboxMessage(host.UserId(), R"({"messageId":"m)" + std::to_string(++n) +
                                                          R"(","data":{"title":"Bea","date":100,"messageText":"Hi",)"
                                                          R"("buttonAction":")" + action +
                                                          R"(","fromUserId":"bea","regardingId":"x"}})");
    // The prize is sent as the bare key "goldCup", and the friend below wears "sir". These are the
    // places where a key could slip through to a label.
    host.AnswerEvent("GetMazes", R"({"mazes":[{"title":"Twisty","mazeId":"m1","userName":"Bea","plays":2,)"
                                 R"("rating":4,"prize":"goldCup","date":0}]})");
    host.AnswerEvent("GetFriendList",
                     R"({"friends":[{"displayName":"Bea","title":"Explorer","numMazes":1,"head":"sir","body":"sir"}]})");
    const std::set<std::string> keys = {"goldCup", "starterTheme", "iceTheme", "sir", "heroes"};
    const char* tabs[] = {"PopularTab", "FriendsTab", "MyMazesTab", "LatestTab"};
    host.LoadScene("SelectMaze");
    // Two seconds of frames let the requests be answered and the cells be filled. Checking sooner
    // could pass on a list that is still empty.
    host.Seconds(2.0f);
    for (const char* tab : tabs)
    {
        // Each tab is pressed through its button, as a player would, so the texts are those left
        // after a real change from the tab before.
        SceneHost::Find(tab)->GetComponent<ZE::UI::Button>()->Press();
        host.Seconds(2.0f);
        for (const std::string& text : VisibleTexts())
            EXPECT_FALSE(LooksLikeAKey(text, keys)) << "\"" << text << "\" on " << tab;
    }
}
} // namespace
