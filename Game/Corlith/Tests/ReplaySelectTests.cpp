// The replay list on the scene host with the real local server: the title cell and one cell per
// replay with its marker, an empty list, an error that reloads when closed, and two fetches out at
// once opening the replay screen once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Screens/ReplaySelectLogic.h"
#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/UI/Button.h"
#include "Tools/BackendServer/BackendServer.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Prepares what the replay screen reads when it opens. Script the GetReplays answer first and then
// call Open, because loading the scene is what sends the request.
struct ReplayListScene
{
    ReplayListScene() : host({.backend = true})
    {
        host.AddBehaviour<MainLogic>(host.NewGameObject("Main"));
        host.Frames(2);
        ZE::GameObject* atlas = Content::NewPrefabRoot("uiAtlas"); // every screen loads it
        // An atlas with no sprites is enough here: it has to exist for the screens to load, and no
        // test in this group looks at a picture.
        atlas->AddComponent<AtlasStore>()->sprites = Script::NewArray<ZE::Sprite*>(0);
        host.AddPrefab("Atlases/uiAtlas", atlas);
        PlayerRecord::userId = host.UserId();
        // The mazeId goes out with the GetReplays request, and the title becomes the text of the
        // first cell.
        PlayerRecord::currentMaze = std::make_shared<GSDict>();
        PlayerRecord::currentMaze->Set("mazeId", GSValue(std::string("maze-7")));
        PlayerRecord::currentMaze->Set("title", GSValue(std::string("Twisty")));
    }
    Table* Open()
    {
        host.LoadScene("ReplaySelect");
        // The table belongs to the scene just loaded, so the pointer is good only while that scene
        // stays open.
        table = SceneHost::Find("ReplayTable")->GetComponent<Table>();
        return table;
    }
    // Needs Open first, as table is null until then. It stops at the first frame with exactly that
    // count, so a test that must rule out later cells looks again after some time.
    bool CellsReach(int32_t count) { return host.FramesUntil([&] { return table->CellCount() == count; }, 600); }
    SceneHost host;
    Table* table = nullptr;
};

bool ReplayChildActive(ZE::GameObject* cell, const char* name) { return ChildNamed(cell, name)->get_activeSelf(); }

// Three replays and the title make four cells. A result of 1 shows the Solved marker, and both 0
// and a missing result show Failed.
TEST(ReplayList, ShowsTheTitleCellThenEachReplayWithItsMarker)
{
    ReplayListScene scene;
    scene.host.AnswerEvent("GetReplays", R"({"replays":[
        {"replayId":"r1","userName":"Ann","date":1700000000,"result":1},
        {"replayId":"r2","userName":"Bob","date":1700000000,"result":0},
        {"replayId":"r3","userName":"Cy","date":1700000000}]})");
    scene.Open();
    ASSERT_TRUE(scene.CellsReach(4));
    EXPECT_EQ(scene.host.Events("GetReplays").at(0).Text("mazeId"), "maze-7");
    EXPECT_EQ(LabelOf(ChildNamed(scene.table->CellAt(0), "Title")), "Twisty");
    const struct
    {
        const char* name;
        bool solved;
    } expected[] = {{"Ann", true}, {"Bob", false}, {"Cy", false}};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Cell 0 is the title, so replay i sits in cell i + 1.
        ZE::GameObject* cell = scene.table->CellAt(i + 1);
        EXPECT_EQ(LabelOf(ChildNamed(cell, "NameLabel")), expected[i].name);
        EXPECT_FALSE(LabelOf(ChildNamed(cell, "DateLabel")).empty());
        EXPECT_EQ(ReplayChildActive(cell, "Solved"), expected[i].solved) << expected[i].name;
        EXPECT_EQ(ReplayChildActive(cell, "Failed"), !expected[i].solved) << expected[i].name;
    }
}

TEST(ReplayList, AnEmptyListShowsTheTitleAloneAndAnErrorReloadsWhenClosed)
{
    ReplayListScene scene;
    scene.host.FailEvent("GetReplays");
    scene.Open();
    ASSERT_TRUE(scene.host.FramesUntil([] { return SceneHost::Find("MessageDialog(Clone)") != nullptr; }, 600));
    // After an error not even the title cell is there, which sets it apart from an empty list with
    // its one cell.
    EXPECT_EQ(scene.table->CellCount(), 0);
    // The good answer has to be in place before the button is pressed, because closing the dialog
    // sends the next request.
    scene.host.AnswerEvent("GetReplays", R"({"replays":[]})");
    ChildNamed(SceneHost::Find("MessageDialog(Clone)"), "OkButton")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.CellsReach(1));
    EXPECT_EQ(scene.host.Events("GetReplays").size(), 2u);
    // Gives a repeated reload or a late cell the time to appear.
    scene.host.Seconds(0.5f);
    EXPECT_EQ(scene.table->CellCount(), 1);
}

// Holds back the server's answers so that two GetReplay requests are out together, then lets both
// go and counts how often the Replay scene loads.
TEST(ReplayList, TwoFetchesOutAtOnceOpenTheReplayOnce)
{
    ReplayListScene scene;
    scene.host.AnswerEvent("GetReplays", R"({"replays":[{"replayId":"r1","userName":"Ann"},{"replayId":"r2","userName":"Bob"}]})");
    scene.Open();
    ASSERT_TRUE(scene.CellsReach(3));
    // Both requests get this same answer, so currentReplay is r1 whichever of them opens the
    // screen.
    scene.host.AnswerEvent("GetReplay", R"({"replay":{"replayId":"r1","result":1}})");
    // Set once the list has arrived, so that the answers held are those to the button presses.
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Hold, "LogEventRequest");
    for (int32_t i : {1, 2})
        ChildNamed(scene.table->CellAt(i), "WatchButton")->GetComponent<ZE::UI::Button>()->Press();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("GetReplay").size() == 2; }, 600));
    EXPECT_EQ(scene.host.Events("GetReplay")[0].Text("replayId"), "r1");
    EXPECT_EQ(scene.host.Events("GetReplay")[1].Text("replayId"), "r2");
    // Back to answering first, so requests made after the release are not held in turn.
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Answer, "LogEventRequest");
    scene.host.Server().ReleaseHeld();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.SceneName() == "Replay"; }, 600));
    // One more second for the second answer to cause another load, if it were going to.
    scene.host.Seconds(1);
    int loads = 0;
    for (const std::string& load : scene.host.SceneLoads())
        loads += load == "Replay";
    EXPECT_EQ(loads, 1);
    ASSERT_NE(PlayerRecord::currentReplay, nullptr);
    EXPECT_EQ(PlayerRecord::currentReplay->Find("replayId")->AsString(), "r1");
}
} // namespace
