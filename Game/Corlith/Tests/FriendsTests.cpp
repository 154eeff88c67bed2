// Finding friends and a friend's page in their content scenes against the real local server: late
// search answers, the follow mark, the maze cells' stars and marks, refused mazes and messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Corlith/Screens/FindFriendsLogic.h"
#include "Game/Corlith/Screens/FriendDetailLogic.h"
#include "Game/Corlith/Screens/ScreenSupport.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/String.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerEvents.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// The smallest catalogue these scenes are given. The players in the canned answers all wear "sir",
// the one character listed here.
const char* const kFriendsCatalogue = R"({
  "commonItems": {"prizes": {}},
  "missions": [[{"type": "x", "description": "X"}]],
  "characters": {"heroes": {"order": 1, "sir": {"prefix": "k_sir", "order": 1, "cost": 0}}},
  "themes": {"starterTheme": {"items": {}}}
})";

// Brings up a host with its local server, the player's record and one scene. Tests that must
// prepare a friend or server answers first start in "Empty" and load their real scene afterwards.
struct FriendsScene
{
    // The order matters: catalogue, preloads and the player's record come first, and the search
    // handler is in place before the scene loads, so nothing the scene asks at its start meets a
    // half-prepared host. The 0.7 seconds let it settle.
    explicit FriendsScene(const char* scene) : host({.backend = true})
    {
        host.LoadCatalogue(kFriendsCatalogue);
        SceneManager::Preload();
        Dialogs::Preload();
        PlayerRecord::userId = host.UserId();
        PlayerRecord::userDisplayName = "Mazer";
        // Each search finds one player named after the search text.
        host.Server().SetEventHandler("FindPlayers", [](const Zanth::EventCall& call) {
            // The search text is echoed in both name and id: "abc" gives "found-abc" and "id-abc",
            // so a cell shows which search filled it. The text is pasted into the JSON as it is,
            // so the tests search with plain letters or nothing.
            const std::string search = call.request.GetString("search");
            auto answer = Zanth::BackendJson::Parse(
                R"({"scriptData": {"players": [{"displayName": "found-)" + search +
                R"(", "scriptData": {"title": "T", "head": "sir", "body": "sir", "skin": 0},
                    "recordId": {"idText": "id-)" + search + R"("}}]}})");
            return *answer;
        });
        searches = std::make_shared<std::vector<std::string>>();
        host.LoadScene(scene);
        host.Seconds(0.7f);
    }
    // Looked up anew on each call, so it follows a later LoadScene. The current scene must have a
    // FriendsList, which is why tests starting in "Empty" call it only after loading FriendDetail.
    Table* List() { return SceneHost::Find("FriendsList")->GetComponent<Table>(); }
    // Counts the requests that reached the server, including those whose answers are held. The
    // quotes in the pattern keep a longer event name from matching.
    int FindPlayersReceived()
    {
        int count = 0;
        for (const auto& frame : host.Server().Received())
            count += frame.text.find("\"FindPlayers\"") != std::string::npos;
        return count;
    }
    SceneHost host;
    std::shared_ptr<std::vector<std::string>> searches;
};

std::string FriendsLabel(ZE::GameObject* cell, const char* child) { return LabelOf(ChildNamed(cell, child)); }
std::string GlyphLabel(GlyphKit::GlyphTextUI* label) { return LabelOf(label->get_gameObject()); }
} // namespace

// A star lights only when the rating passes its half: 3.5 lights three and 3.51 lights four. Both
// 0.5 and 3.5 are exact as floats, so the boundary itself is tested.
TEST(FriendLists, StarsRoundAHalfDownAndSkinsStartAtOne)
{
    const struct
    {
        float rating;
        int lit;
    } cases[] = {{0, 0}, {0.5f, 0}, {0.51f, 1}, {3.5f, 3}, {3.51f, 4}, {5, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(LitStars(c.rating), c.lit) << c.rating;
    // Zero and negative skins are raised to 1; from there on the number is kept.
    EXPECT_EQ(ListSkin(0), 1);
    EXPECT_EQ(ListSkin(-3), 1);
    EXPECT_EQ(ListSkin(4), 4);
}

TEST(FindFriends, OnlyTheLatestSearchIsShownEvenWhenTheFirstAnswerComesLast)
{
    FriendsScene scene("FindFriends");
    auto* finder = SceneHost::Find("FindFriendsController")->GetComponent<FindFriendsLogic>();
    ASSERT_EQ(scene.List()->CellCount(), 2) << "the title and the search cell";

    // Holding the first answer on the server forces the order that is hard to get by chance: the
    // oldest search is answered last.
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Hold, "LogEventRequest");
    finder->OnSearchChange(Script::NewString("a"));
    // The server must have the first request before the mode goes back to Answer; otherwise "a"
    // could be answered at once and nothing would arrive late.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.FindPlayersReceived() == 1; }));
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Answer, "LogEventRequest");
    finder->OnSearchChange(Script::NewString("ab"));
    finder->OnSearchChange(Script::NewString("abc"));
    // Three cells are the title, the search cell and one found player.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.List()->CellCount() == 3; }));
    scene.host.Server().ReleaseHeld(); // the first answer, last
    // The condition is never true, so all 30 frames run and give the late answer time to replace
    // the list if it were let through.
    scene.host.FramesUntil([] { return false; }, 30);
    ASSERT_EQ(scene.List()->CellCount(), 3);
    ZE::GameObject* cell = scene.List()->CellAt(2);
    EXPECT_EQ(FriendsLabel(cell, "Name"), "found-abc");
    EXPECT_EQ(FriendsLabel(cell, "Title"), "T");

    // The empty text is searched too.
    finder->OnSearchChange(Script::NewString(""));
    // The count is already 3 from the previous search, so the name must be checked as well to know
    // that the new answer has come.
    ASSERT_TRUE(scene.host.FramesUntil([&] {
        return scene.List()->CellCount() == 3 && FriendsLabel(scene.List()->CellAt(2), "Name") == "found-";
    }));
}

TEST(FindFriends, AFollowAnswerMarksThePressedPlayersCellAndNoOtherList)
{
    FriendsScene scene("FindFriends");
    auto* finder = SceneHost::Find("FindFriendsController")->GetComponent<FindFriendsLogic>();
    finder->OnSearchChange(Script::NewString("bea"));
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.List()->CellCount() == 3; }));
    ZE::GameObject* bea = scene.List()->CellAt(2);
    // The index counts players, not cells: player 0 is in cell 2, after the title and the search
    // cell.
    finder->IndexedButton(Script::NewString("follow"), 0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !ChildNamed(bea, "FollowButton")->get_activeSelf(); }));
    EXPECT_TRUE(ChildNamed(bea, "Following")->get_activeSelf());
    ASSERT_EQ(scene.host.Events("FollowPlayer").size(), 1u);
    EXPECT_EQ(scene.host.Events("FollowPlayer")[0].Text("userId"), "id-bea");

    // A new search while the follow is on its way: the new list's first cell stays unmarked.
    finder->IndexedButton(Script::NewString("other"), 0); // not a follow: nothing
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Hold, "LogEventRequest");
    finder->IndexedButton(Script::NewString("follow"), 0);
    // The follow must be held on the server before answers are let through again; otherwise it
    // could be answered before the new search has replaced the list.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("FollowPlayer").size() == 2; }));
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Answer, "LogEventRequest");
    finder->OnSearchChange(Script::NewString("cy"));
    ASSERT_TRUE(scene.host.FramesUntil([&] {
        return scene.List()->CellCount() == 3 && FriendsLabel(scene.List()->CellAt(2), "Name") == "found-cy";
    }));
    // This cell stands where the followed player's cell stood. An answer applied by index alone
    // would mark it, though it shows another player.
    ZE::GameObject* cy = scene.List()->CellAt(2);
    scene.host.Server().ReleaseHeld();
    scene.host.FramesUntil([] { return false; }, 30);
    EXPECT_TRUE(ChildNamed(cy, "FollowButton")->get_activeSelf());
    EXPECT_FALSE(ChildNamed(cy, "Following")->get_activeSelf());
}

TEST(FriendDetail, ListsTheFriendsMazesWithNumbersStarsAndTheSolvedMark)
{
    FriendsScene made("Empty");
    FriendsScene* scene = &made;
    // The friend, the solved mazes and the canned answer are all set before FriendDetail loads,
    // since the scene asks for this friend's mazes without any further call from the test.
    PlayerRecord::currentFriend = Data::Parse(
        R"({"displayName": "Bea", "title": "Level 3 Bold Bear", "skin": 0, "head": "sir", "body": "sir", "userId": "bea-id"})");
    PlayerRecord::completedMazes = {"m1"};
    // Each maze covers one case: M1 is solved and sits exactly on a half star, M2 has a rating but
    // no plays, and M3 is just over the half.
    scene->host.AnswerEvent("GetMazes", R"({"mazes": [
        {"title": "M1", "mazeId": "m1", "plays": 2, "rating": 3.5, "userName": "Bea", "date": 0, "prize": "cup"},
        {"title": "M2", "mazeId": "m2", "plays": 0, "rating": 4},
        {"title": "M3", "mazeId": "m3", "plays": 5, "rating": 3.51}]})");
    scene->host.LoadScene("FriendDetail");
    // One title cell and three mazes make four, so maze i is in cell i + 1 and shows the number i
    // + 1.
    ASSERT_TRUE(scene->host.FramesUntil([&] { return scene->List()->CellCount() == 4; }));

    ZE::GameObject* title = scene->List()->CellAt(0);
    EXPECT_EQ(FriendsLabel(title, "Name"), "Bea");
    EXPECT_EQ(FriendsLabel(title, "PlayerTitle"), "Level 3 Bold Bear");
    const auto request = scene->host.Events("GetMazes")[0];
    EXPECT_EQ(request.Text("userId"), "bea-id");
    EXPECT_EQ(request.Text("publishedOnly"), "1");
    EXPECT_EQ(request.Text("byPopularity"), "0");
    EXPECT_EQ(request.Number("skip"), 0.0);

    // M2 expects no stars despite its rating of 4, because a maze without plays counts as unrated.
    // M1's 3.5 gives three and M3's 3.51 gives four.
    const struct
    {
        const char* title;
        bool solved;
        bool rated;
        int stars;
    } expected[] = {{"M1", true, true, 3}, {"M2", false, false, 0}, {"M3", false, true, 4}};
    for (int i = 0; i < 3; ++i)
    {
        ZE::GameObject* object = scene->List()->CellAt(i + 1);
        auto* cell = object->GetComponent<OtherMazeCell>();
        EXPECT_EQ(GlyphLabel(cell->titleText), expected[i].title);
        EXPECT_EQ(GlyphLabel(cell->numberText), std::to_string(i + 1) + ".");
        EXPECT_EQ(!cell->solvedDynamics->hidden, expected[i].solved) << i;
        EXPECT_EQ(!cell->ratingDynamics->hidden, expected[i].rated) << i;
        int lit = 0;
        const int32_t stars = cell->filledStarsDynamics->get_Count();
        // Stops here if a star is missing, before the loop counts the lit ones.
        ASSERT_EQ(stars, 5);
        for (int32_t k = 0; k < stars; ++k)
        {
            auto* star = static_cast<RectTransformDynamics*>(cell->filledStarsDynamics->get_Item(k));
            // A star sits two levels below its cell. Were a copied cell still to point at another
            // cell's stars, filling one maze would change the stars shown for another.
            const bool own = star->get_transform()->get_parent()->get_parent()->get_gameObject()->GetInstanceID() ==
                             object->GetInstanceID();
            EXPECT_TRUE(own) << "the copy's own stars";
            lit += star->hidden ? 0 : 1;
        }
        EXPECT_EQ(lit, expected[i].stars) << i;
    }
    // rfind with position 0 finds the text only at the very start, so this checks the prefix and
    // leaves what follows the comma open.
    EXPECT_EQ(GlyphLabel(scene->List()->CellAt(1)->GetComponent<OtherMazeCell>()->subtextText).rfind("by Bea, ", 0), 0u);
}

TEST(FriendDetail, ANewerMazeIsRefusedAndMessagesGoQuotedButNeverEmpty)
{
    FriendsScene scene("Empty");
    PlayerRecord::currentFriend = Data::Parse(
        R"({"displayName": "Bea", "title": "T", "skin": 2, "head": "sir", "body": "sir", "userId": "bea-id"})");
    scene.host.AnswerEvent("GetMazes", R"({"mazes": [{"title": "M1", "mazeId": "m1"}]})");
    // The maze arrives with version 2, which this game refuses to open; the request is still sent
    // and answered.
    scene.host.AnswerEvent("GetMaze", R"({"maze": {"mazeId": "m1", "version": 2}})");
    scene.host.LoadScene("FriendDetail");
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.List()->CellCount() == 2; }));
    auto* detail = SceneHost::Find("FriendDetailController")->GetComponent<FriendDetailLogic>();
    detail->IndexedButton(Script::NewString("play"), 0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("GetMaze").size() == 1; }));
    // The wait above ends when the server has the request. These frames let the answer arrive, or
    // the checks below would pass merely because nothing had come back yet.
    scene.host.FramesUntil([] { return false; }, 40);
    EXPECT_EQ(scene.host.Events("GetMaze")[0].Text("mazeId"), "m1");
    EXPECT_EQ(PlayerRecord::currentMaze, nullptr) << "a maze of a newer version is not opened";
    // The scenes the test loaded through the host are not in this list; an entry would mean that
    // the game itself had changed scene.
    EXPECT_TRUE(scene.host.SceneLoads().empty());

    // The empty message goes first, so if it were sent it would be the first event found below,
    // and its text would not match.
    detail->MessageCompletion(Script::NewString(""));
    detail->MessageCompletion(Script::NewString("hello"));
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("SendMessage").size() == 1; }));
    // Ten more frames give a second message time to show up before the count is taken as final.
    scene.host.FramesUntil([] { return false; }, 10);
    const auto sent = scene.host.Events("SendMessage");
    ASSERT_EQ(sent.size(), 1u);
    // The text travels with its own quotation marks: hello arrives as seven characters.
    EXPECT_EQ(sent[0].Text("messageText"), "\"hello\"");
    EXPECT_EQ(sent[0].Text("userId"), "bea-id");
    EXPECT_EQ(sent[0].Text("buttonAction"), "reply");
    EXPECT_EQ(sent[0].Text("fromUserId"), scene.host.UserId());
}
