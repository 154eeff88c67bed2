// The maze selection on the scene host with the real local server answering scripted pages: each
// tab's request, a late answer dropped, an error reloading, paging with load-more and `skip`, the next
// page of a search, the cells' stars, plays and collect buttons, and new mazes by theme and size.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Game/Backend/GS.h"
#include "Game/Backend/GSRequest.h"
#include "Game/Backend/IGSPlatform.h"
#include "Game/Backend/GSTypedResponse.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Screens/InitLogic.h"
#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Screens/SelectMazeLogic.h"
#include "Game/Corlith/Screens/SelectMazeParts.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SagePopover.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Game/GlyphKit/Testing/GlyphKitTestEngine.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UIApi.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Tools/BackendServer/BackendServer.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// iceTheme has no displayName on purpose: the theme dialog then falls back to its key. Its cost of
// 50 is the amount the unlocking test pays.
constexpr const char* kSelectCatalogue = R"({
  "commonItems": {
    "base": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["base0"]}}}},
    "wall": {"parent": "base", "isWall": true, "states": {"idle": {"blocks": ["all"]}}},
    "coin": {"parent": "base"},
    "start": {"parent": "base"},
    "finish": {"parent": "base"},
    "prizes": {"cup": {"parent": "base"}}
  },
  "coinRuns": [["coin", "coin"]],
  "themes": {"starterTheme": {"displayName": "Starter", "cost": 0}, "iceTheme": {"cost": 50}}
})";

// A page of n summaries titled <prefix>1..n.
std::string MazePage(int n, const std::string& prefix = "Maze")
{
    // The ids are always m1 to mn, whatever the prefix, so two pages differ in their titles only.
    // With n = 0 the result is a valid page with an empty list.
    std::string json = R"({"mazes":[)";
    for (int i = 1; i <= n; ++i)
        json += std::string(i > 1 ? "," : "") + R"({"title":")" + prefix + std::to_string(i) + R"(","mazeId":"m)" + std::to_string(i) +
                R"("})";
    return json + "]}";
}

std::string SelectName(ZE::GameObject* object) { return std::string(Script::ToUTF8(object->get_name()).c_str()); }

struct SelectScene
{
    SelectScene() : host({.backend = true})
    {
        // The constructor sets up what the screen expects to find. The catalogue comes before
        // MainLogic, which then gets two frames to start before the player's record is filled.
        host.LoadCatalogue(kSelectCatalogue);
        host.AddBehaviour<MainLogic>(host.NewGameObject("Main"));
        host.Frames(2);
        ZE::GameObject* atlas = Content::NewPrefabRoot("uiAtlas");
        atlas->AddComponent<AtlasStore>()->sprites = Script::NewArray<ZE::Sprite*>(0);
        host.AddPrefab("Atlases/uiAtlas", atlas);
        ZE::PlayerPrefs::DeleteAll();
        // The guide is marked as seen so that its bubbles stay out of the other tests. The guide's
        // own test deletes the preferences again.
        ZE::PlayerPrefs::SetInt(Script::NewString("mazeListGuideSeen"), 1);
        PlayerRecord::userId = host.UserId();
        PlayerRecord::lvl = 1;
        // Later sums start from these 100 coins, such as 199 after collecting 99 and 112 after a
        // refund of 12.
        PlayerRecord::money = 100;
        PlayerRecord::purseSize = 999;
        PlayerRecord::unlockedThemes = {"starterTheme"};
        PlayerRecord::unlockedPrizes = {"cup"};
        PlayerRecord::completedMazes = {};
    }
    // Opens the scene on a tab (-1: none stored) and waits for its first list request.
    void Open(int tab, const std::string& answer)
    {
        if (tab >= 0)
            ZE::PlayerPrefs::SetInt(Script::NewString("mazeListTab"), tab);
        // The answer is scripted before the scene loads, since the screen asks for its list by
        // itself. Tab 1 is the friends list and asks with another event than the rest.
        host.AnswerEvent(tab == 1 ? "GetFriendList" : "GetMazes", answer);
        host.LoadScene("SelectMaze");
        // Both pointers belong to the scene just loaded. They are stale once another scene opens,
        // and a further call of Open sets them again.
        table = SceneHost::Find("MazeTable")->GetComponent<Table>();
        screen = SceneHost::Find("SelectMazeController")->GetComponent<SelectMazeLogic>();
    }
    // The count must match exactly, and it includes the cells that are not mazes, such as the
    // search, new-maze or load-more cell. False comes back after 600 frames without a match.
    bool CellsReach(int32_t count) { return host.FramesUntil([&] { return table->CellCount() == count; }, 600); }
    bool EventsReach(const char* key, std::size_t count)
    {
        // The events are counted from the start of the host and not from the last press, so
        // callers note the count first and wait for before + 1.
        return host.FramesUntil([&] { return host.Events(key).size() >= count; }, 600);
    }
    std::vector<std::string> CellNames() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < table->CellCount(); ++i)
            out.push_back(SelectName(table->CellAt(i)));
        return out;
    }
    void PressCellButton(int32_t cell, const char* child)
    {
        ChildNamed(table->CellAt(cell), child)->GetComponent<ZE::UI::Button>()->Press();
    }
    SceneHost host;
    Table* table = nullptr;
    SelectMazeLogic* screen = nullptr;
};

std::string CellLabelText(ZE::GameObject* cell, const char* child) { return LabelOf(ChildNamed(cell, child)); }
bool CellPartShown(ZE::GameObject* cell, const char* child)
{
    // Parts are shown and hidden through the flag of their RectTransformDynamics, so an active
    // object is not proof that the player sees it.
    return !ChildNamed(cell, child)->GetComponent<RectTransformDynamics>()->hidden;
}
int LitStarsOf(ZE::GameObject* cell)
{
    int lit = 0;
    ZE::GameObject* rating = ChildNamed(cell, "Rating");
    // The star objects are named Star1 to Star5. Each one shown adds 1 through the conversion from
    // bool.
    for (int i = 1; i <= 5; ++i)
        lit += CellPartShown(rating, ("Star" + std::to_string(i)).c_str());
    return lit;
}

// The newest open dialog of a prefab on the canvas.
ZE::GameObject* OpenSelectDialog(const char* prefab)
{
    ZE::Transform* t = SceneHost::Find("Canvas")->get_transform();
    // The walk goes from the last child to the first, so of two dialogs of the same prefab the
    // newer one is found. Hidden ones are passed over, as a closed dialog can still hang on the
    // canvas.
    for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
    {
        ZE::GameObject* child = t->GetChild(i)->get_gameObject();
        auto* dynamics = child->GetComponent<RectTransformDynamics>();
        if (SelectName(child) == std::string(prefab) + "(Clone)" && (dynamics == nullptr || !dynamics->hidden))
            return child;
    }
    return nullptr;
}

// The lines of a button-list dialog: caption, and whether it can be pressed.
std::vector<std::pair<std::string, bool>> ListLines(ZE::GameObject* dialog)
{
    std::vector<std::pair<std::string, bool>> out;
    ZE::Transform* panel = ChildNamed(dialog, "Panel")->get_transform();
    for (int32_t i = 0; i < panel->get_childCount(); ++i)
    {
        ZE::GameObject* line = panel->GetChild(i)->get_gameObject();
        // Children without a "LabelText", such as other parts of the panel, are left out. A line
        // that cannot be chosen has its caption but no Button component, and that is what the flag
        // reports.
        if (ChildNamed(line, "LabelText") != nullptr)
            out.emplace_back(LabelOf(ChildNamed(line, "LabelText")), line->GetComponent<ZE::UI::Button>() != nullptr);
    }
    return out;
}

// The new-maze cell's theme dialog (the cell stands first on the own tab).
ZE::GameObject* OpenThemeDialog(SelectScene& scene)
{
    scene.PressCellButton(0, "Button");
    return OpenSelectDialog(DialogPrefabs::kButtonList);
}
// Presses a line of a list dialog; the list dialog it opens (a theme's sizes), or null.
ZE::GameObject* PressListLine(SelectScene& scene, ZE::GameObject* list, int32_t line)
{
    // The dialog's handler is called directly with the line's index. Two frames then let the first
    // list close and the next open, or the search could return the old dialog.
    list->GetComponent<DialogMulti>()->IndexedButton(line);
    scene.host.Frames(2);
    return OpenSelectDialog(DialogPrefabs::kButtonList);
}

TEST(MazeList, EachTabAsksWithItsAttributesAndTheFirstVisitOpensPopular)
{
    SelectScene scene;
    // With -1 no tab is stored, which is a first visit. The screen must pick Popular by itself and
    // store it as 2.
    scene.Open(-1, MazePage(1));
    ASSERT_TRUE(scene.EventsReach("GetMazes", 1));
    EXPECT_EQ(ZE::PlayerPrefs::GetInt(Script::NewString("mazeListTab")), 2);
    EXPECT_EQ(SceneHost::Find("PopularTab")->GetComponent<ZE::UI::Image>()->get_color().r, 1.0f);
    EXPECT_LT(SceneHost::Find("LatestTab")->GetComponent<ZE::UI::Image>()->get_color().r, 0.9f);
    struct Row
    {
        const char* tab;
        const char* userId; // "me": the player's id
        const char* publishedOnly;
        const char* byPopularity;
    };
    for (const Row& row : {Row{"PopularTab", "", "1", "1"}, Row{"MyMazesTab", "me", "0", "0"}, Row{"LatestTab", "", "1", "0"}})
    {
        SCOPED_TRACE(row.tab);
        const std::size_t before = scene.host.Events("GetMazes").size();
        // Popular is open already, and its request is the one sent on loading. Only the other tabs
        // are pressed, so the first row waits for one request in all and the rest for one more
        // than before.
        if (std::string(row.tab) != "PopularTab")
            SceneHost::Find(row.tab)->GetComponent<ZE::UI::Button>()->Press();
        ASSERT_TRUE(scene.EventsReach("GetMazes", std::string(row.tab) == "PopularTab" ? 1 : before + 1));
        const auto sent = scene.host.Events("GetMazes").back();
        EXPECT_EQ(sent.Text("userId"), std::string(row.userId) == "me" ? scene.host.UserId() : "");
        EXPECT_EQ(sent.Text("solverId"), "");
        EXPECT_EQ(sent.Text("publishedOnly"), row.publishedOnly);
        EXPECT_EQ(sent.Text("byPopularity"), row.byPopularity);
        EXPECT_EQ(sent.Text("search"), "");
        EXPECT_EQ(sent.Text("hideSolved"), "");
        EXPECT_EQ(sent.Number("skip"), 0);
    }
    SceneHost::Find("FriendsTab")->GetComponent<ZE::UI::Button>()->Press();
    EXPECT_TRUE(scene.EventsReach("GetFriendList", 1));

    // the show-solved switch turned off: stored, the tick hidden, and the player's id sent
    SceneHost::Find("PopularTab")->GetComponent<ZE::UI::Button>()->Press();
    // Two cells are the search cell and the page's single maze. The show-solved button sits in the
    // search cell, so the list has to be there before it can be pressed.
    ASSERT_TRUE(scene.CellsReach(2));
    scene.host.Seconds(0.3f);
    EXPECT_FALSE(SceneHost::Find("ShowSolvedTick")->GetComponent<RectTransformDynamics>()->hidden);
    const std::size_t before = scene.host.Events("GetMazes").size();
    ChildNamed(scene.table->CellAt(0), "ShowSolvedButton")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.EventsReach("GetMazes", before + 1));
    EXPECT_EQ(ZE::PlayerPrefs::GetInt(Script::NewString("hideSolvedMazes")), 1);
    EXPECT_TRUE(SceneHost::Find("ShowSolvedTick")->GetComponent<RectTransformDynamics>()->hidden);
    // The solver's id goes along only while solved mazes are hidden. In the rows above, with the
    // switch on, it was sent empty.
    EXPECT_EQ(scene.host.Events("GetMazes").back().Text("solverId"), scene.host.UserId());
    EXPECT_EQ(scene.host.Events("GetMazes").back().Text("hideSolved"), "1");

    // Shown again on Popular, the tick goes with the list when the Mine tab opens.
    ASSERT_TRUE(scene.CellsReach(2));
    ChildNamed(scene.table->CellAt(0), "ShowSolvedButton")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.CellsReach(2));
    scene.host.Seconds(0.3f);
    // A check that the tick is really back. Without it the last expectation would also hold for a
    // tick that had stayed hidden since the first press.
    ASSERT_FALSE(SceneHost::Find("ShowSolvedTick")->GetComponent<RectTransformDynamics>()->hidden);
    SceneHost::Find("MyMazesTab")->GetComponent<ZE::UI::Button>()->Press();
    scene.host.Seconds(0.3f);
    EXPECT_TRUE(SceneHost::Find("ShowSolvedTick")->GetComponent<RectTransformDynamics>()->hidden);
}

// A popular or latest list with nothing to show says why (nothing published, nothing matches the search,
// everything solved is hidden), in words drawn whole inside the cell, as the own list does.
TEST(MazeList, AnEmptyPublicListSaysWhyItIsEmpty)
{
    SelectScene scene;
    auto* font = ZE::ScriptableObject::CreateInstance<GlyphKit::GlyphTextFont>();
    // The grid font covers the characters of the messages. The truncation checks need glyphs with
    // a size, so the font is added before the scene opens.
    GlyphKit::Testing::FillGridFont(font, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._,:!\"'");
    scene.host.AddResource(GlyphKit::defaultFontAssetPath, font);
    scene.Open(2, MazePage(0));
    ASSERT_TRUE(scene.CellsReach(2));
    EXPECT_EQ(scene.CellNames(), (std::vector<std::string>{"MazeSearchCellPrefab(Clone)", "NoMazesCellPrefab(Clone)"}));
    // The label is looked up again on each call, because a reload replaces the cells. A pointer
    // kept from an earlier list would show old words.
    const auto said = [&] { return CellLabelText(scene.table->CellAt(1), SceneParts::kCellLabel); };
    EXPECT_EQ(said(), kNoPublishedMazes);
    auto* words = ChildNamed(scene.table->CellAt(1), SceneParts::kCellLabel)->GetComponent<GlyphKit::GlyphTextUI>();
    words->ForceMeshUpdate();
    EXPECT_FALSE(words->get_isTextTruncated()) << "the words are cut";

    const std::size_t before = scene.host.Events("GetMazes").size();
    ChildNamed(scene.table->CellAt(0), "SearchField")->GetComponent<ZE::UI::InputField>()->set_text(Script::NewString("zz"));
    ASSERT_TRUE(scene.EventsReach("GetMazes", before + 1));
    // The count is tested first, and the short circuit keeps CellAt(1) from being asked while the
    // list is being rebuilt and has fewer cells.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.table->CellCount() == 2 && said() == kNoSearchMatch; }, 600));

    SceneHost::Find("LatestTab")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.table->CellCount() == 2 && said() == kNoPublishedMazes; }, 600));
    // The switch is pressed with an empty page still scripted, so only the setting changes. The
    // cell must now name the hidden solved mazes as the reason, not a lack of published ones.
    ChildNamed(scene.table->CellAt(0), "ShowSolvedButton")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.table->CellCount() == 2 && said() == kAllSolved; }, 600));
    words = ChildNamed(scene.table->CellAt(1), SceneParts::kCellLabel)->GetComponent<GlyphKit::GlyphTextUI>();
    words->ForceMeshUpdate();
    EXPECT_FALSE(words->get_isTextTruncated()) << "the words are cut";
}

TEST(MazeList, ALateAnswerIsDroppedAndAnErrorReloadsWhenClosed)
{
    SelectScene scene;
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Hold, "LogEventRequest");
    // The two pages differ in size and title. On the Latest tab "New" gives a search cell and two
    // mazes, so 3 cells, while the held "Old" page with its three mazes would give another count.
    scene.Open(0, MazePage(3, "Old"));
    ASSERT_TRUE(scene.EventsReach("GetMazes", 1));
    scene.host.AnswerEvent("GetMazes", MazePage(2, "New"));
    SceneHost::Find("LatestTab")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.EventsReach("GetMazes", 2));
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Answer, "LogEventRequest");
    // Both held requests are let go together, after the player has moved from the own tab to
    // Latest. The answer for the tab that was left must not fill the new one.
    scene.host.Server().ReleaseHeld();
    ASSERT_TRUE(scene.CellsReach(3));
    // The half second gives the dropped answer time to do harm: the cells and the first title are
    // checked only after it.
    scene.host.Seconds(0.5f);
    EXPECT_EQ(scene.CellNames(), (std::vector<std::string>{"MazeSearchCellPrefab(Clone)", "OtherMazeCell(Clone)",
                                                           "OtherMazeCell(Clone)"}));
    EXPECT_EQ(CellLabelText(scene.table->CellAt(1), "TitleText"), "New1");

    scene.host.FailEvent("GetMazes");
    SceneHost::Find("MyMazesTab")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.host.FramesUntil([] { return OpenSelectDialog(DialogPrefabs::kMessage) != nullptr; }, 600));
    // The good answer is scripted while the error dialog is still open, because closing the dialog
    // is what sends the request again.
    scene.host.AnswerEvent("GetMazes", MazePage(0));
    const std::size_t before = scene.host.Events("GetMazes").size();
    ChildNamed(OpenSelectDialog(DialogPrefabs::kMessage), "OkButton")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.EventsReach("GetMazes", before + 1));
    ASSERT_TRUE(scene.CellsReach(2));
    // The own tab begins with the new-maze cell. With no mazes a cell saying so follows, which
    // makes the two cells waited for above.
    EXPECT_EQ(scene.CellNames(), (std::vector<std::string>{"NewMazeCellPrefab(Clone)", "NoMazesCellPrefab(Clone)"}));
}

TEST(MazeList, TenEntriesEndWithLoadMoreAndTheNextPageSkipsThemAndKeepsTheSearch)
{
    SelectScene scene;
    scene.Open(0, MazePage(10));
    ASSERT_TRUE(scene.CellsReach(12)); // new maze, ten, load more
    EXPECT_EQ(SelectName(scene.table->CellAt(11)), "LoadMoreCellPrefab(Clone)");
    EXPECT_EQ(CellLabelText(scene.table->CellAt(1), "NumberText"), "1.");
    scene.host.AnswerEvent("GetMazes", MazePage(0));
    // Two rounds show that the button works again after an empty page. Both ask with skip 10,
    // since nothing was added to the ten entries in between.
    for (int round = 0; round < 2; ++round)
    {
        const std::size_t before = scene.host.Events("GetMazes").size();
        scene.PressCellButton(11, "Button");
        ASSERT_TRUE(scene.EventsReach("GetMazes", before + 1));
        EXPECT_EQ(scene.host.Events("GetMazes").back().Number("skip"), 10);
        scene.host.Frames(30);
        ASSERT_EQ(scene.table->CellCount(), 12) << "an empty page leaves ten and brings load-more back";
        EXPECT_EQ(SelectName(scene.table->CellAt(11)), "LoadMoreCellPrefab(Clone)");
    }

    // a search, then its next page: the search text goes with it
    scene.host.AnswerEvent("GetMazes", MazePage(10));
    SceneHost::Find("PopularTab")->GetComponent<ZE::UI::Button>()->Press();
    // The own list and the popular list both have 12 cells here. The first cell's name tells them
    // apart: a search cell stands only on the public tabs.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.table->CellCount() == 12 && SelectName(scene.table->CellAt(0)) ==
                                                                                          "MazeSearchCellPrefab(Clone)"; },
                                       600));
    const std::size_t before = scene.host.Events("GetMazes").size();
    ChildNamed(scene.table->CellAt(0), "SearchField")->GetComponent<ZE::UI::InputField>()->set_text(Script::NewString("ab"));
    ASSERT_TRUE(scene.EventsReach("GetMazes", before + 1));
    EXPECT_EQ(scene.host.Events("GetMazes").back().Text("search"), "ab");
    // A new search starts from the top although ten entries were on show, so skip goes back to 0.
    // Only load-more moves it to 10.
    EXPECT_EQ(scene.host.Events("GetMazes").back().Number("skip"), 0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.table->CellCount() == 12 && !scene.host.Events("GetMazes").empty(); }, 600));
    scene.host.Frames(10);
    scene.PressCellButton(11, "Button");
    ASSERT_TRUE(scene.EventsReach("GetMazes", before + 2));
    EXPECT_EQ(scene.host.Events("GetMazes").back().Text("search"), "ab");
    EXPECT_EQ(scene.host.Events("GetMazes").back().Number("skip"), 10);
}

TEST(MazeList, CellsShowPlaysStarsCollectAndMarks)
{
    SelectScene scene;
    // Each entry stands for a case: A has losses but no plays, B more coins than are paid at once,
    // C no figures at all, D a rating below half a star. The entry without a title gets no cell,
    // and E is not published.
    scene.Open(0, R"({"mazes":[
        {"title":"A","mazeId":"a","published":true,"plays":0,"losses":2,"rating":3.5,"uncollectedCoins":99},
        {"title":"B","mazeId":"b","published":true,"plays":5,"rating":3.6,"uncollectedCoins":150},
        {"title":"C","mazeId":"c","published":true},
        {"title":"D","mazeId":"d","published":true,"plays":3,"rating":0.4,"uncollectedCoins":0},
        {"mazeId":"untitled"},
        {"title":"E","mazeId":"e"}]})");
    ASSERT_TRUE(scene.CellsReach(6)); // new maze and five titled
    struct Row
    {
        int cell;
        const char* plays;
        int stars;
        bool collect;
        const char* collectText;
        bool nudge;
    };
    // The ratings show how stars are rounded: 3.5 lights 3, 3.6 lights 4 and 0.4 none, so exactly
    // a half does not light the next one. A's two losses count as visits, so only C, which has no
    // plays at all, gets the nudge.
    for (const Row& row : {Row{1, "(0)", 3, true, "99", false}, Row{2, "(5)", 4, true, "150+", false}, Row{3, "", 0, false, "", true},
                           Row{4, "(3)", 0, false, "", false}})
    {
        SCOPED_TRACE(row.cell);
        ZE::GameObject* cell = scene.table->CellAt(row.cell);
        EXPECT_EQ(CellLabelText(cell, "NumPlaysText"), row.plays);
        EXPECT_EQ(LitStarsOf(cell), row.stars);
        EXPECT_EQ(CellPartShown(cell, "CollectButtonPanel"), row.collect);
        EXPECT_EQ(CellLabelText(ChildNamed(cell, "CollectButtonPanel"), "CollectButtonText"), row.collectText);
        EXPECT_EQ(CellPartShown(cell, "NudgeButtonPanel"), row.nudge);
        // Nudge and replay share one condition: a cell offers one or the other, never both or
        // neither.
        EXPECT_EQ(CellPartShown(cell, "ReplayButtonPanel"), !row.nudge);
    }
    EXPECT_EQ(SelectName(scene.table->CellAt(5)), "UnpublishedMazeCellPrefab(Clone)");
    // The number counts the cells that have a title. E is the sixth entry of the answer but the
    // fifth maze shown.
    EXPECT_EQ(CellLabelText(scene.table->CellAt(5), "NumberText"), "5.");
    // the collect explanation, once
    EXPECT_NE(OpenSelectDialog(DialogPrefabs::kMessage), nullptr);
    EXPECT_EQ(ZE::PlayerPrefs::GetInt(Script::NewString("collectExplained")), 1);

    // collecting 150 pays 99
    ChildNamed(OpenSelectDialog(DialogPrefabs::kMessage), "OkButton")->GetComponent<ZE::UI::Button>()->Press();
    ChildNamed(ChildNamed(scene.table->CellAt(2), "CollectButtonPanel"), "CollectButton")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.EventsReach("CollectCoins", 1));
    EXPECT_EQ(scene.host.Events("CollectCoins")[0].Text("mazeId"), "b");
    // The player starts with 100 coins, and 100 + 99 = 199. The other coins of the 150 are not
    // paid by this press.
    ASSERT_TRUE(scene.host.FramesUntil([] { return PlayerRecord::money == 199; }, 600));
    EXPECT_FALSE(CellPartShown(scene.table->CellAt(2), "CollectButtonPanel"));

    // the popular list: the player's own maze shows its mark and no invitation, a solved one its mark
    PlayerRecord::completedMazes = {"s"};
    scene.host.AnswerEvent("GetMazes", R"({"mazes":[{"title":"Mine","mazeId":"x","userId":")" + scene.host.UserId() +
                                           R"("},{"title":"Done","mazeId":"s","userId":"other","userName":"Bo"},{"title":"Anon","mazeId":"n"}]})");
    SceneHost::Find("PopularTab")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.table->CellCount() == 4 && SelectName(scene.table->CellAt(0)) ==
                                                                                         "MazeSearchCellPrefab(Clone)"; },
                                       600));
    ZE::GameObject* mine = scene.table->CellAt(1);
    EXPECT_TRUE(CellPartShown(mine, "MyMaze"));
    EXPECT_FALSE(CellPartShown(mine, "Solved"));
    EXPECT_EQ(CellLabelText(mine, "BeTheFirstText"), "");
    EXPECT_TRUE(CellPartShown(scene.table->CellAt(2), "Solved"));
    EXPECT_NE(CellLabelText(scene.table->CellAt(2), "SubtextText").find("Bo"), std::string::npos);
    // The entry came without a userName, so the subtext has to use the fixed words for a missing
    // author and not leave a gap.
    EXPECT_NE(CellLabelText(scene.table->CellAt(3), "SubtextText").find(kMissingAuthor), std::string::npos);
}

// What the player sends every object when the application goes to the back and comes to the front again.
void ComeBack()
{
    // The order matters: first the pause with true, then the return with false. The second message
    // is the one that stands for the screen being back.
    for (bool paused : {true, false})
    {
        MessageData data;
        data.SetBool(paused);
        SendMessageToEveryone(kOnApplicationPause, data);
    }
}

// Another player's solve and tip change the own list's figures on the server: a message pushed meanwhile,
// or the application coming back to the front, asks an answered own list again; a public list (whose
// search the player may be typing) and a list still loading are left alone.
TEST(MazeList, TheOwnListShowsTheServersFiguresWhenAMessageComesOrTheScreenIsBack)
{
    SelectScene scene;
    // Only plays and coins vary, so a cell that shows the new figures proves a new request and not
    // a new maze.
    const auto page = [](int plays, int coins) {
        return R"({"mazes":[{"title":"Tower","mazeId":"t","published":true,"plays":)" + std::to_string(plays) +
               R"(,"rating":3,"uncollectedCoins":)" + std::to_string(coins) + "}]}";
    };
    scene.Open(0, page(0, 0));
    ASSERT_TRUE(scene.CellsReach(2));
    EXPECT_EQ(CellLabelText(scene.table->CellAt(1), "NoPlaysText"), "No plays yet");

    scene.host.AnswerEvent("GetMazes", page(1, 3));
    // The handler is static and outlives the scene, so the old one is kept here and put back at
    // the end of the test.
    const auto previous = GSMessageHandler::_AllMessages;
    GSMessageHandler::_AllMessages = &ShowPushedMessage;
    // The 1 is the number of deliveries. If the player's session were not reached, the wait below
    // could only time out, so the test stops here.
    ASSERT_EQ(scene.host.Server().PushFixture("scriptMessage", scene.host.UserId()), 1u);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.table->CellCount() == 2 && CellLabelText(scene.table->CellAt(1), "NumPlaysText") == "(1)"; }, 600));
    EXPECT_EQ(CellLabelText(scene.table->CellAt(1), "NoPlaysText"), "");
    EXPECT_EQ(CellLabelText(ChildNamed(scene.table->CellAt(1), "CollectButtonPanel"), "CollectButtonText"), "3");

    scene.host.AnswerEvent("GetMazes", page(2, 5));
    ComeBack();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.table->CellCount() == 2 && CellLabelText(scene.table->CellAt(1), "NumPlaysText") == "(2)"; }, 600));

    // While a list is on its way, or on a public tab, nothing is asked again.
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Hold, "LogEventRequest");
    const std::size_t before = scene.host.Events("GetMazes").size();
    SceneHost::Find("PopularTab")->GetComponent<ZE::UI::Button>()->Press();
    // The held request is recorded although it is not answered. From here on the total must stay
    // at this number.
    ASSERT_TRUE(scene.EventsReach("GetMazes", before + 1));
    const std::size_t asked = before + 1;
    // Both triggers, the return and a pushed message, come while the list is still on its way. The
    // ten frames give a wrongly sent request time to be recorded.
    ComeBack();
    scene.host.Server().PushFixture("scriptMessage", scene.host.UserId());
    scene.host.Frames(10);
    EXPECT_EQ(scene.host.Events("GetMazes").size(), asked);
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Answer, "LogEventRequest");
    scene.host.Server().ReleaseHeld();
    ASSERT_TRUE(scene.CellsReach(2));
    // Tried again with the popular list answered. Now only the kind of tab can keep the request
    // back, not a list still loading.
    ComeBack();
    scene.host.Frames(10);
    EXPECT_EQ(scene.host.Events("GetMazes").size(), asked);
    GSMessageHandler::_AllMessages = previous;
}

TEST(MazeList, ALockedThemeIsUnlockedForItsCostAndTheSizesFollowTheLevel)
{
    SelectScene scene;
    scene.Open(0, MazePage(0));
    ASSERT_TRUE(scene.CellsReach(2));
    struct Row
    {
        int level;
        bool big, massive;
    };
    // The levels lie on both sides of the limits: at 2 only the first size can be pressed, at 3
    // the second joins it and at 7 the third.
    for (const Row& row : {Row{2, false, false}, Row{3, true, false}, Row{7, true, true}})
    {
        SCOPED_TRACE(row.level);
        PlayerRecord::lvl = row.level;
        ZE::GameObject* themes = OpenThemeDialog(scene);
        ASSERT_NE(themes, nullptr);
        ZE::GameObject* sizes = PressListLine(scene, themes, 0);
        ASSERT_NE(sizes, nullptr);
        const auto lines = ListLines(sizes);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(lines[0].second);
        EXPECT_EQ(lines[1].second, row.big) << lines[1].first;
        EXPECT_EQ(lines[2].second, row.massive) << lines[2].first;
        sizes->GetComponent<DialogMulti>()->CancelButton();
        // The cancelled dialog needs time to go away. The next pass would otherwise find it in
        // place of the new theme dialog.
        scene.host.Seconds(0.5f);
    }

    // too few coins: the shop is offered
    PlayerRecord::money = 10;
    scene.PressCellButton(0, "Button");
    OpenSelectDialog(DialogPrefabs::kButtonList)->GetComponent<DialogMulti>()->IndexedButton(1);
    scene.host.Frames(2);
    ASSERT_NE(OpenSelectDialog(DialogPrefabs::kYesNo), nullptr);
    EXPECT_NE(LabelOf(ChildNamed(OpenSelectDialog(DialogPrefabs::kYesNo), "MessageLabel")).find("50"), std::string::npos);
    ChildNamed(OpenSelectDialog(DialogPrefabs::kYesNo), "YesButton")->GetComponent<ZE::UI::Button>()->Press();
    scene.host.Frames(2);
    EXPECT_NE(OpenSelectDialog(DialogPrefabs::kShop), nullptr);
    EXPECT_TRUE(scene.host.Events("UnlockTheme").empty());

    // exactly its cost: unlocked, paid, and the sizes open for it; Build opens on a new maze
    PlayerRecord::money = 50;
    // The choice is handed to the screen directly, without opening the theme dialog again. The
    // index is the same as the dialog's line for iceTheme.
    scene.screen->NewThemeSelection(1);
    scene.host.Frames(2);
    ChildNamed(OpenSelectDialog(DialogPrefabs::kYesNo), "YesButton")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.EventsReach("UnlockTheme", 1));
    EXPECT_EQ(scene.host.Events("UnlockTheme")[0].Text("theme"), "iceTheme");
    ASSERT_TRUE(scene.host.FramesUntil([] { return OpenSelectDialog(DialogPrefabs::kButtonList) != nullptr; }, 600));
    // The price equals the purse, 50 - 50 = 0, so this also checks that having exactly enough is
    // enough.
    EXPECT_EQ(PlayerRecord::money, 0);
    EXPECT_EQ(PlayerRecord::unlockedThemes.back(), "iceTheme");
    OpenSelectDialog(DialogPrefabs::kButtonList)->GetComponent<DialogMulti>()->IndexedButton(0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.SceneName() == "Build"; }, 600));
    ASSERT_NE(PlayerRecord::currentMaze, nullptr);
    EXPECT_EQ(PlayerRecord::currentMaze->Find("theme")->AsString(), "iceTheme");
    ASSERT_TRUE(PlayerRecord::currentMaze->Find("title")->IsString());
    EXPECT_EQ(PlayerRecord::currentMaze->Find("title")->AsString(), PlayerRecord::defaultMazeTitle);
    EXPECT_EQ(PlayerRecord::currentMaze->Find("mazeId")->AsString().size(), 36u);
}

TEST(MazeList, TheThemeDialogShowsTheReadableNameAndTheNewMazeKeepsTheKey)
{
    SelectScene scene;
    scene.Open(0, MazePage(0));
    ASSERT_TRUE(scene.CellsReach(2));
    ZE::GameObject* themes = OpenThemeDialog(scene);
    ASSERT_NE(themes, nullptr);
    // a theme without a display name shows its key
    EXPECT_EQ(ListLines(themes), (std::vector<std::pair<std::string, bool>>{{"Starter", true}, {"iceTheme", true}}));
    ZE::GameObject* sizes = PressListLine(scene, themes, 0);
    ASSERT_NE(sizes, nullptr);
    sizes->GetComponent<DialogMulti>()->IndexedButton(0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.SceneName() == "Build"; }, 600));
    ASSERT_NE(PlayerRecord::currentMaze, nullptr);
    // The dialog said "Starter", yet the maze must carry the catalogue's key, which is what a
    // theme is looked up by.
    EXPECT_EQ(PlayerRecord::currentMaze->Find("theme")->AsString(), "starterTheme");
}

TEST(MazeList, TheGuideRunsItsEightBubblesAndStartsAgainUntilTheEighthHasOpened)
{
    SelectScene scene;
    // The fixture has marked the guide as seen. Clearing the preferences again makes this a player
    // who has never had it.
    ZE::PlayerPrefs::DeleteAll();
    // Runs the guide from its first bubble to `bubbles`, pressing on; the texts seen.
    auto run = [&](int bubbles) {
        std::vector<std::string> texts;
        scene.Open(0, MazePage(0));
        for (int i = 0; i < bubbles; ++i)
        {
            // A bubble that does not come ends the run early. The sizes checked after each run
            // then show how far the guide got.
            if (!scene.host.FramesUntil([] { return OpenSelectDialog(DialogPrefabs::kSageLarge) != nullptr; }, 600))
                break;
            ZE::GameObject* sage = OpenSelectDialog(DialogPrefabs::kSageLarge);
            texts.push_back(LabelOf(ChildNamed(sage, "SageText")));
            // The guide counts as seen only once the eighth bubble, index 7, is open. Before that
            // the mark must still be 0, so that leaving early brings the guide back.
            EXPECT_EQ(ZE::PlayerPrefs::GetInt(Script::NewString("mazeListGuideSeen")), i == 7 ? 1 : 0) << i;
            if (i + 1 < bubbles)
            {
                // A bubble takes a press only after its reading delay, so the run waits slightly
                // longer than that. The last bubble wanted is left open and not pressed.
                scene.host.Seconds(kSageReadDelay + 0.1f);
                ChildNamed(sage, "SageButton")->GetComponent<ZE::UI::Button>()->Press();
                scene.host.Frames(1);
            }
        }
        // Going to an empty scene is how the player leaves. Open then loads the list anew in the
        // next run, while the preferences stay as they are.
        scene.host.LoadScene("Empty");
        scene.host.Frames(2);
        return texts;
    };
    const std::vector<std::string> left = run(3); // the player leaves at the third bubble
    ASSERT_EQ(left.size(), 3u);
    const std::vector<std::string> whole = run(8); // the next visit starts again from the first
    ASSERT_EQ(whole.size(), 8u);
    EXPECT_EQ(whole[0], left[0]);
    EXPECT_EQ(whole.back(), "Have fun!");
    scene.Open(0, MazePage(0));
    scene.host.Seconds(3);
    EXPECT_EQ(OpenSelectDialog(DialogPrefabs::kSageLarge), nullptr) << "seen to the end: never again";
}

// A level raised while the player was on another screen: the list's first showing greets it.
TEST(MazeList, ALevelRaisedElsewhereGetsItsDialogWhenTheListShows)
{
    SelectScene scene;
    // The fixture starts at level 1 with no level-up noted in the preferences, so level 2 is one
    // the player has not been greeted for.
    PlayerRecord::lvl = 2;
    PlayerRecord::userTitle = "Level 2 Quick Fox";
    scene.Open(0, R"({"mazes":[]})");
    ASSERT_TRUE(scene.host.FramesUntil([] { return OpenSelectDialog(DialogPrefabs::kMessage) != nullptr; }, 600));
    EXPECT_NE(LabelOf(ChildNamed(OpenSelectDialog(DialogPrefabs::kMessage), "MessageLabel")).find("Level 2 Quick Fox"),
              std::string::npos);
    EXPECT_EQ(ZE::PlayerPrefs::GetInt(Script::NewString("lastLevelUpShown")), 2);
    EXPECT_TRUE(scene.host.Events("LevelUp").empty()) << "no mission of the level is done";
}

TEST(MazeList, AMazeOfANewerVersionIsRefused)
{
    SelectScene scene;
    scene.Open(2, R"({"mazes":[{"title":"New","mazeId":"n"},{"title":"Same","mazeId":"s"}]})");
    ASSERT_TRUE(scene.CellsReach(3));
    // The two answers differ in their version: 2 is refused here, and 1 is opened further down.
    scene.host.AnswerEvent("GetMaze", R"({"maze":{"mazeId":"n","version":2}})");
    scene.PressCellButton(1, "PlayButton");
    ASSERT_TRUE(scene.host.FramesUntil([] { return OpenSelectDialog(DialogPrefabs::kMessage) != nullptr; }, 600));
    EXPECT_EQ(scene.host.Events("GetMaze").at(0).Text("mazeId"), "n");
    // The message alone does not prove that the maze stayed shut. A second of frames lets a scene
    // change that was started by mistake show up.
    scene.host.Seconds(1);
    EXPECT_EQ(scene.host.SceneName(), "SelectMaze") << "a newer maze is never opened";
    ChildNamed(OpenSelectDialog(DialogPrefabs::kMessage), "OkButton")->GetComponent<ZE::UI::Button>()->Press();
    // Raised on purpose, so that the check after the scene change proves that playing from the
    // list clears it.
    PlayerRecord::testing = true;
    scene.host.AnswerEvent("GetMaze", R"({"maze":{"mazeId":"s","version":1}})");
    scene.PressCellButton(2, "PlayButton");
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.SceneName() == "Solve"; }, 600));
    EXPECT_FALSE(PlayerRecord::testing);
    EXPECT_EQ(PlayerRecord::currentMaze->Find("mazeId")->AsString(), "s");
}

// The player's own published maze: a no sends nothing, a yes pays the refund cut to whole coins.
TEST(MazeList, AnUnpublishRefundIsCutToWholeCoins)
{
    SelectScene own;
    own.Open(0, R"({"mazes":[{"title":"Mine","mazeId":"p","published":true}]})");
    ASSERT_TRUE(own.CellsReach(2));
    own.host.AnswerEvent("UnpublishMaze", R"({"refund":12.9})");
    own.PressCellButton(1, "UnpublishButton");
    ChildNamed(OpenSelectDialog(DialogPrefabs::kYesNo), "NoButton")->GetComponent<ZE::UI::Button>()->Press();
    // After the no, thirty frames pass before the check, enough for a request to be recorded if
    // one had been sent.
    own.host.Frames(30);
    EXPECT_TRUE(own.host.Events("UnpublishMaze").empty());
    EXPECT_EQ(own.table->CellCount(), 2);
    own.host.Seconds(0.5f);
    own.PressCellButton(1, "UnpublishButton");
    ChildNamed(OpenSelectDialog(DialogPrefabs::kYesNo), "YesButton")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(own.EventsReach("UnpublishMaze", 1));
    EXPECT_EQ(own.host.Events("UnpublishMaze")[0].Text("mazeId"), "p");
    EXPECT_EQ(own.host.Events("UnpublishMaze")[0].Text("uniqueId").size(), 36u);
    // The refund of 12.9 is cut and not rounded: 100 + 12 = 112, where rounding would give 113.
    ASSERT_TRUE(own.host.FramesUntil([] { return PlayerRecord::money == 112; }, 600));
    // The first GetMazes came from opening the tab, so a total of two means that the unpublishing
    // caused another.
    EXPECT_TRUE(own.EventsReach("GetMazes", 2)) << "the tab reloads";
}

TEST(MazeList, TheFriendsTabListsFollowedPlayersWithTheirMazeCounts)
{
    SelectScene scene;
    scene.Open(1, R"({"friends":[{"displayName":"Ann","title":"Explorer","numMazes":1,"skin":0},
        {"displayName":"Bo","numMazes":0},{"displayName":"Cy","numMazes":3}]})");
    ASSERT_TRUE(scene.CellsReach(4));
    EXPECT_EQ(SelectName(scene.table->CellAt(0)), "GetFriendsCellPrefab(Clone)");
    // The three counts cover the wordings for one, none and several. The order is that of the
    // friends in the answer, which begin at cell 1 behind the find-friends cell.
    const char* counts[] = {"1 maze", "No mazes yet", "3 mazes"};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(CellLabelText(scene.table->CellAt(i + 1), "NumMazesText"), counts[i]);
    EXPECT_EQ(CellLabelText(scene.table->CellAt(1), "NameText"), "Ann");
    EXPECT_EQ(CellLabelText(scene.table->CellAt(1), "TitleText"), "Explorer");
    // the find-friends cell opens the dialog of that name
    const std::string findCaption = LabelOf(ChildNamed(ChildNamed(scene.table->CellAt(0), "Button"), "Label"));
    scene.PressCellButton(0, "Button");
    ASSERT_TRUE(scene.host.FramesUntil([] { return OpenSelectDialog(DialogPrefabs::kButtonList) != nullptr; }, 60));
    EXPECT_EQ(LabelOf(ChildNamed(OpenSelectDialog(DialogPrefabs::kButtonList), "TitleLabel")), findCaption);
    OpenSelectDialog(DialogPrefabs::kButtonList)->GetComponent<DialogMulti>()->IndexedButton(-1);
    scene.host.Frames(30);
    // a followed player opens the player page
    scene.PressCellButton(3, "GoButton");
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.SceneName() == "FriendDetail"; }, 600));
    EXPECT_EQ(PlayerRecord::currentFriend->Find("displayName")->AsString(), "Cy");
}

TEST(MazeList, AFriendsAnswerThatCannotBeReadEndsTheWaitAtOnce)
{
    // A friend's head of 49 bytes that are no UTF-8 (the screen-answers input: a screen byte, then
    // the answer): the client's socket cannot read that answer's frame.
    std::ifstream in(std::string(ZANTH_CORLITH_FUZZ_INPUTS) + "/corlith_screen_answers/friend-head-invalid-utf8",
                     std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty string. The check stops the test there, and it
    // also ensures that something is left once the first byte is cut off.
    ASSERT_GT(input.size(), 1u);
    SelectScene scene;
    // Only the failed socket may end the wait: a time-out would hold the frame past the host's bound.
    const std::shared_ptr<IGSPlatform> platform = GS::GSPlatform();
    ASSERT_NE(platform, nullptr);
    const int timeout = platform->get_RequestTimeoutSeconds();
    // An hour is far beyond the 600 frames allowed below. The old value is put back at the end, as
    // the platform object is shared and not part of the scene.
    platform->set_RequestTimeoutSeconds(3600);
    scene.Open(1, input.substr(1));
    // The screen goes on at once: with the friend (a server that mends or refuses such text) or with
    // the error dialog (an answer the socket could not read).
    EXPECT_TRUE(scene.host.FramesUntil(
        [&] { return OpenSelectDialog(DialogPrefabs::kMessage) != nullptr || scene.table->CellCount() == 2; }, 600));
    // The failed answer must also have ended its request. One left in flight would mean that the
    // screen went on while the client still waited.
    EXPECT_EQ(GSRequest::InFlightCount(), 0u);
    platform->set_RequestTimeoutSeconds(timeout);
}

// An object's place on the screen: its world corners' x and y ranges.
struct ScreenBox
{
    float left, bottom, right, top;
};
ScreenBox BoxOf(ZE::GameObject* object)
{
    System::Array* corners = Script::NewArray<ZE::Vector3>(4);
    Script::As<ZE::RectTransform>(object->get_transform())->GetWorldCorners(corners);
    const ZE::Vector3* c = corners->Elements<ZE::Vector3>();
    // Corner 0 is the lower left and corner 2 the upper right, so these two are enough for an
    // upright rectangle.
    return {c[0].x, c[0].y, c[2].x, c[2].y};
}
bool Covers(ZE::GameObject* target, ZE::GameObject* part)
{
    // Only the middle of the part has to lie within the target, edges included. The target may be
    // smaller than the part or reach beyond it.
    const ScreenBox t = BoxOf(target), p = BoxOf(part);
    const float cx = (p.left + p.right) / 2, cy = (p.bottom + p.top) / 2;
    return t.left <= cx && cx <= t.right && t.bottom <= cy && cy <= t.top;
}

TEST(MazeList, TheGuidesBubblesPointAtWhatTheyTalkAbout)
{
    SelectScene scene;
    scene.Open(2, R"({"mazes":[{"title":"Maze1","mazeId":"m1","plays":3,"rating":4}]})");
    ASSERT_TRUE(scene.CellsReach(2));
    // The cells need a moment to settle after they are counted, and their places on the screen are
    // compared only then.
    scene.host.Seconds(1.0f);
    ZE::GameObject* cell = scene.table->CellAt(1);
    // "Solve a maze to earn its coins.", "Stars show how others rated it.", "Your coins are up here."
    EXPECT_TRUE(Covers(SceneHost::Find(SelectMazeParts::kGuideTargetA), cell));
    EXPECT_TRUE(Covers(SceneHost::Find(SelectMazeParts::kGuideTargetB), ChildNamed(cell, "PlayButton")));
    EXPECT_TRUE(Covers(SceneHost::Find(SelectMazeParts::kGuideTargetC), ChildNamed(cell, "Rating")));
    EXPECT_TRUE(Covers(SceneHost::Find(SelectMazeParts::kGuideTargetD), SceneHost::Find("MoneyButton")));
}

TEST(MazeList, LongNamesAndTitlesAreCutAndDrawnInsideTheirCells)
{
    SelectScene scene;
    // The cells' texts find a default font, as in the game.
    auto* font = ZE::ScriptableObject::CreateInstance<GlyphKit::GlyphTextFont>();
    GlyphKit::Testing::FillGridFont(font, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._,");
    // Added before the scene opens, so that the texts find the font when the cells are made.
    scene.host.AddResource(GlyphKit::defaultFontAssetPath, font);
    // At 900 characters both texts are far beyond any cell's width, so a missing cut shows at once
    // in the label and in the drawn bounds.
    const std::string name(900, 'N'), title(900, 'T');
    scene.Open(1, R"({"friends":[{"displayName":")" + name + R"(","title":")" + title + R"(","numMazes":1}]})");
    ASSERT_TRUE(scene.CellsReach(2));
    ZE::GameObject* friendCell = scene.table->CellAt(1);
    EXPECT_EQ(CellLabelText(friendCell, "NameText"), std::string(12, 'N')) << "as long as the nickname dialog allows";
    scene.host.AnswerEvent("GetMazes", R"({"mazes":[{"title":")" + title + R"(","mazeId":"m1","userName":")" + name +
                                           R"(","date":0}]})");
    SceneHost::Find("LatestTab")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.table->CellCount() == 2 && SelectName(scene.table->CellAt(1)) == "OtherMazeCell(Clone)"; }, 600));
    ZE::GameObject* mazeCell = scene.table->CellAt(1);
    EXPECT_EQ(CellLabelText(mazeCell, "TitleText"), std::string(16, 'T')) << "as long as the naming dialog allows";
    // The part compared is 16 characters long: 3 for "by ", 12 for the cut name and 1 for the
    // comma. What follows it comes from the date and is left out.
    EXPECT_EQ(CellLabelText(mazeCell, "SubtextText").substr(0, 3 + 12 + 1), "by " + std::string(12, 'N') + ",");
    // Every text of both cells is drawn inside its own box, the player title with no bound of its own too.
    for (const auto& [cell, part] : std::vector<std::pair<ZE::GameObject*, const char*>>{
             {friendCell, "NameText"}, {friendCell, "TitleText"}, {mazeCell, "TitleText"}, {mazeCell, "SubtextText"}})
    {
        auto* text = ChildNamed(cell, part)->GetComponent<GlyphKit::GlyphTextUI>();
        // The mesh is built now, so that the bounds read next belong to the current text and not
        // to an earlier state.
        text->ForceMeshUpdate();
        const ZE::Bounds drawn = text->get_bounds();
        const ZE::Rect box = Script::As<ZE::RectTransform>(text->get_transform())->get_rect();
        // A text that draws nothing would lie inside any box. The width above zero rules that out
        // before the edges are compared.
        EXPECT_GT(drawn.get_size().x, 0.0f) << part;
        // Bounds and rectangle are both in the text's local space, so they compare directly. Half
        // a unit is allowed on either side for small overhangs.
        EXPECT_GE(drawn.get_min().x, box.get_xMin() - 0.5f) << part;
        EXPECT_LE(drawn.get_max().x, box.get_xMax() + 0.5f) << part;
    }
}
} // namespace
