// The solve screen on the scene host with the real local server: set-up, steering by scripted
// touches, winning, losing, the item buttons, texts and speech, the pause menu and publishing.

#include <gtest/gtest.h>
#include <iterator>
#include <fstream>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/Replay.h"
#include "Game/Corlith/PlayModes/ReplayLogic.h"
#include "Game/Corlith/PlayModes/ResultLogic.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/Corlith/PlayModes/SolveLogic.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Foundation/Testing/LogCapture.h"
#include "Game/Corlith/Services/ScreenShake.h"
#include "Game/Corlith/PlayModes/SolveState.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SagePopover.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"
#include "Runtime/Textures/ScreenManager.h"

namespace SolveTests
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// The tests take their numbers from this catalogue. An item without a cost of its own gets 1 from
// "base", so start and finish cost 1 each, while gem costs 20 and pearl, bomb and hero cost 0. A
// coin pays 6. The spikes lose twice on one touch, which is how a repeated loss is provoked. The
// first list of missions is the one used at lvl 1 and the second at lvl 2, and a mission's number
// is its index within that list.
constexpr const char* kSolveCatalogue = R"({
  "themes": {"forest": {"items": {}, "path": {"floor": [["none"]], "edge": [["none"]], "bottomEdge": [["none"]], "topCorner": [["none"]],
                                  "bottomCorner": [["none"]], "wallEdge": [["none"]], "wallCorner": [["none"]],
                                  "leftFootsteps": ["none"], "rightFootsteps": ["none"]}}},
  "commonItems": {
    "base": {"initialState": "idle", "cost": 1, "states": {"idle": {"animations": {"idle": ["none"]}}}},
    "wall": {"parent": "base", "isWall": true, "states": {"idle": {"size": 1, "blocks": ["all"], "animations": {"idle": ["none"]}}}},
    "coin": {"parent": "base", "cost": 2, "states": {"idle": {"size": 0.6, "actions": {"collide": {"hero": [{"coins": 6}]}}, "animations": {"idle": ["none"]}}}},
    "finish": {"parent": "base", "states": {"idle": {"size": 0.6, "actions": {"collide": {"hero": [{"win": 1}]}}, "animations": {"idle": ["none"]}}}},
    "spikes": {"parent": "base", "states": {"idle": {"size": 0.6, "actions": {"collide": {"hero": [{"lose": 1}, {"lose": 1}]}}, "animations": {"idle": ["none"]}}}},
    "start": {"parent": "base"},
    "gem": {"parent": "base", "cost": 20},
    "pearl": {"parent": "base", "cost": 0},
    "bomb": {"parent": "base", "cost": 0},
    "crate": {"parent": "base", "states": {"idle": {"animations": {"idle": ["none"]}},
              "carried": {"buttons": [{"position": "left", "thumb": "thumbLeft", "actions": [{"coins": 3}]},
                                      {"position": "top", "thumb": "thumbTop"}],
                          "animations": {"idle": ["none"]}}}},
    "hero": {"parent": "base", "cost": 0,
             "states": {"idle": {"size": 0.8, "attributes": ["walker", "hero"], "animations": {"idle": [["[1]body"], ["[2]head"]], "walk": [["[1]walk"], ["[2]walk"]]}},
                        "asleep": {"size": 0.8}}}
  },
  "missions": [[{"type": "watchReplay", "description": "Watch a replay"}, {"type": "mazesSolved"},
                {"type": "mazesSolved", "count": 3}],
               [{"type": "publishWithItems", "requiredItems": ["gem", "gem", ["pearl", "finish"]]},
                {"type": "publishWithoutItems", "excludedItems": ["bomb"]}, {"type": "mazesPublished"}]]
})";

// The theme's atlas and the common one, as the resources hold them.
void AddSolveAtlases(SceneHost& host)
{
    for (const char* atlas : {"forest", "uiAtlas"})
    {
        ZE::GameObject* root = Content::NewPrefabRoot(atlas);
        auto* store = root->AddComponent<AtlasStore>();
        // The first sprite of the forest atlas carries the name "none", the frame name used
        // throughout the catalogue, so its pictures resolve to a transparent square.
        std::vector<ZE::Sprite*> sprites = {SceneHost::OneColourSprite(std::string(atlas) == "forest" ? "none" : "speechBubble", 4, 4,
                                                        ZE::Color(0, 0, 0, 0))};
        if (std::string(atlas) == "forest") // the content has a common atlas of its own
        {
            for (const char* thumb : {"thumbLeft", "thumbTop"})
                sprites.push_back(SceneHost::OneColourSprite(thumb, 4, 4, ZE::Color(1, 1, 1, 1)));
            // the hero's frames in the default look: red, one tile wide
            for (const char* frame : {"BodyPartbody", "HeadParthead", "BodyPartwalk", "HeadPartwalk"})
                sprites.push_back(SceneHost::OneColourSprite(frame, 60, 60, ZE::Color(1, 0, 0, 1)));
        }
        // The store holds a script array of fixed length, so the sprites are gathered in a vector
        // first and copied over once their number is known.
        store->sprites = Script::NewArray<ZE::Sprite*>(int32_t(sprites.size()));
        for (std::size_t i = 0; i < sprites.size(); ++i)
            store->sprites->At<ZE::Sprite*>(int32_t(i)) = sprites[i];
        // The key joins the folder and the atlas name, for example "Atlases/forest". The forest
        // part has to match the "theme" that MazeDictionary writes.
        host.AddPrefab(std::string("Atlases/") + atlas, root);
    }
}

// The type is a bare pointer that is not copied, so it has to outlive the list. The tests pass
// string literals.
struct Placed
{
    int x, y;
    const char* type;
};

// A maze dictionary of width x height tiles by another player (or the given author).
DictPtr MazeDictionary(int width, int height, const std::vector<Placed>& items, const std::string& author = "author-7",
                       const std::string& mazeId = "maze-5")
{
    // Tiles are written row by row from y = 0, with x running fastest, and ids follow that scan
    // and not the order of the list. A 3 x 1 maze with start at (0, 0) and finish at (1, 0) gives
    // the start id 0, the finish id 1 and an empty third tile. Renumbering would change which
    // items the recorded actions refer to.
    std::string tiles;
    int id = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::string placed;
            // The whole list is searched for each tile, so several items on one tile end up
            // together in its "items". An item outside width x height matches no tile and is left
            // out without a word.
            for (const Placed& item : items)
                if (item.x == x && item.y == y)
                    placed += std::string(placed.empty() ? "" : ", ") + "{\"type\": \"" + item.type + "\", \"id\": " +
                              std::to_string(id++) + "}";
            tiles += std::string(tiles.empty() ? "" : ", ") + (placed.empty() ? "{}" : "{\"items\": [" + placed + "]}");
        }
    // The texts are pasted in without escaping, so an author or maze id given here must not
    // contain quotes or backslashes.
    return Data::Parse("{\"title\": \"Twisty\", \"mazeId\": \"" + mazeId + "\", \"userId\": \"" + author +
                       "\", \"userName\": \"Bea\", \"theme\": \"forest\", \"width\": " + std::to_string(width) +
                       ", \"height\": " + std::to_string(height) + ", \"tiles\": [" + tiles + "]}");
}

// A solve screen standing on the host, with the test resolver installed.
struct SolveScene
{
    explicit SolveScene(DictPtr maze, bool backend = true, const std::function<void()>& before = {})
        : host({.backend = backend})
    {
        // The catalogue and the atlases have to be in place before the scene is loaded, because
        // the solve looks up its items and pictures while it is being set up.
        host.LoadCatalogue(kSolveCatalogue);
        AddSolveAtlases(host);
        // With the backend the player has the id the host hands out; without it the id is
        // "player-1". A test of one's own maze on the backend therefore has to set the id itself
        // in its hook.
        PlayerRecord::userId = backend ? host.UserId() : "player-1";
        PlayerRecord::userDisplayName = "Ann";
        // The hook runs after the id and name are set, so it can replace them, and before the
        // scene loads, so the solve already sees its values at start-up. It cannot choose the
        // maze, which is assigned right after it.
        if (before)
            before();
        PlayerRecord::currentMaze = std::move(maze);
        host.LoadScene("Solve");
        // One frame is run before the solve is fetched, so the tests begin with a screen that has
        // started. Its pointer belongs to this scene load: a test that restarts the maze has to
        // ask for Current() again.
        host.Frame();
        solve = SolveLogic::Current();
    }

    // Frames until the hero has appeared and may walk.
    void WaitForHero() { host.Seconds(3.0f); }
    // A hero without a tile reads as (-1, -1), which is no place in any grid, so a comparison with
    // a real coordinate simply fails instead of following a null tile.
    Coord HeroAt() const { return solve->hero->tile ? solve->hero->tile->coord : Coord(-1, -1); }
    // Between steps (a step that has just begun also reads 0).
    bool Standing() const { return solve->hero->ratioToNewTile < 0; }
    // One frame with the first finger at the phase, moved by (dx, dy) since the last frame.
    void Finger(int phase, float dx = 0, float dy = 0)
    {
        // The position adds up over calls and is kept between touches, so a second swipe begins
        // where the first one ended. The tests use phase 0 for the press, 1 for a move and 3 for
        // the release.
        fingerX += dx;
        fingerY += dy;
        host.SetTouches({{0, fingerX, fingerY, dx, dy, phase}});
        host.Frame();
        // Emptying the list is not a release. In the drag test the hero goes on walking for two
        // tiles after this line, until the wall stops it, and the drag ends with the frame that
        // reports phase 3.
        host.SetTouches({});
    }
    // A whole touch that swipes by (dx, dy).
    void Swipe(float dx, float dy)
    {
        // Press, move and release take a frame each, so three frames have passed when this returns
        // and a step that the swipe started is already under way.
        Finger(0);
        Finger(1, dx, dy);
        Finger(3);
    }
    // The recorded actions of that kind ("forceWalk", "speech"), by name.
    std::vector<std::string> RecordedActions(const std::string& kind) const
    {
        // With no recorder the list is empty, just as for a recording without such actions. A test
        // that expects nothing has to check the recorder separately if the difference matters.
        std::vector<std::string> names;
        if (PlayerRecord::replayRecorder != nullptr)
            for (const GSValue& action : PlayerRecord::replayRecorder->Actions())
            {
                // An entry keeps its action as a dictionary whose first key is the action's name,
                // so that dictionary must not be empty. The kind is compared as a prefix:
                // "forceWalk" finds both "forceWalkRight" and "forceWalkUp".
                const std::string& name = action.AsDict().dict->Find("action")->AsDict().dict->begin()->first;
                if (name.rfind(kind, 0) == 0)
                    names.push_back(name);
            }
        return names;
    }

    // The host is the first member, so it is built before the rest and destroyed after it.
    SceneHost host;
    SolveLogic* solve = nullptr;
    float fingerX = 100, fingerY = 100;
};

std::vector<Placed> TwistyMaze()
{
    // y up: S start, C coins, W walls, F finish.
    //   y=2  . . F . .
    //   y=1  . . . W .
    //   y=0  S C C W .
    return {{0, 0, "start"}, {1, 0, "coin"}, {2, 0, "coin"}, {3, 0, "wall"}, {3, 1, "wall"}, {2, 2, "finish"}};
}

TEST(SolveMode, AnotherPlayersMazeIsSolvedByDragsAndSwipesAndPaysWithinThePurse)
{
    // The level has to be set before the scene loads. Level 1 selects the missions with
    // watchReplay at 0, mazesSolved at 1 and mazesSolved with a count of 3 at 2.
    SolveScene scene(MazeDictionary(5, 5, TwistyMaze()), true, [] { PlayerRecord::lvl = 1; });
    scene.host.AnswerEvent("CompleteMaze", R"({"mazesSolved": 1})");
    ASSERT_NE(scene.solve, nullptr);
    ASSERT_NE(scene.solve->hero, nullptr);
    EXPECT_FALSE(scene.solve->noCoinsAndPrizes);
    ASSERT_NE(PlayerRecord::replayRecorder, nullptr) << "another player's maze is recorded";
    EXPECT_EQ(scene.HeroAt().x, 0);
    // The two coins on the way are worth 12, but the purse has room for 5: 990 + 12 would be 1002,
    // so the money stops at 995. The completion coins still report the full 12.
    PlayerRecord::money = 990;
    PlayerRecord::purseSize = 995;
    scene.WaitForHero();

    // The touch's one swipe goes left against the grid's edge (refused while standing: not queued);
    // a held drag of exactly 20 pixels then walks nothing, half a pixel more walks right, and on.
    scene.Finger(0);
    // The drag adds up over the touch: -11, then -11 + 31 = 20, then 20.5. The touch has spent its
    // swipe on the first move, so the later moves can walk the hero only as a held drag.
    scene.Finger(1, -11, 0);
    EXPECT_EQ(scene.solve->queuedSwipe, 0);
    scene.Finger(1, 31, 0);
    scene.host.Frames(30);
    EXPECT_EQ(scene.HeroAt().x, 0);
    scene.Finger(1, 0.5f, 0);
    // The wait asks for x = 2 and a standing hero together. The tile alone would not do, because
    // the next checks need the step to be over, and standing alone is already true before the walk
    // begins.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.HeroAt().x == 2 && scene.Standing(); }));
    scene.host.Frames(30);
    EXPECT_EQ(scene.HeroAt().x, 2) << "the wall stops the held walk";
    scene.Finger(3);
    EXPECT_EQ(scene.solve->moneyGained, 12);

    // A swipe up walks a step; a swipe right while the hero moves waits for it to stand, and against
    // the wall it stays queued.
    scene.Swipe(0, 11);
    EXPECT_FALSE(scene.Standing());
    scene.Swipe(11, 0);
    // 2 is the value that a swipe to the right leaves in the queue and 0 means that nothing waits.
    EXPECT_EQ(scene.solve->queuedSwipe, 2);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.HeroAt().y == 1 && scene.Standing(); }));
    scene.host.Frames(20);
    EXPECT_EQ(scene.HeroAt().x, 2);
    EXPECT_EQ(scene.solve->queuedSwipe, 2) << "refused steps leave the swipe queued";
    // Only steps that really began are recorded. The refused swipe to the left and the queued
    // swipe that kept pushing against the wall at (3, 1) for 20 frames leave no entry, so a replay
    // does not repeat them.
    EXPECT_EQ(scene.RecordedActions("forceWalk"), (std::vector<std::string>{"forceWalkRight", "forceWalkRight", "forceWalkUp"}));
    for (const GSValue& action : PlayerRecord::replayRecorder->Actions())
    {
        const GSDict& entry = *action.AsDict().dict;
        if (entry.Find("action")->AsDict().dict->begin()->first.rfind("forceWalk", 0) == 0)
        {
            // The walks are the player's and not an item's doing. Their id is -1, which cannot
            // clash with a placed item, as those are numbered from 0.
            EXPECT_EQ(Useful::ObjectToInt(*entry.Find("id")), -1);
        }
    }

    // Up onto the finish: one CompleteMaze, the replay saved, the coins paid within the purse.
    scene.Swipe(0, 11);
    // The hero stands, so the new swipe starts its step at once, and it also takes the place of
    // the swipe to the right that was still waiting. Otherwise that one would be tried again on
    // the next tile.
    EXPECT_EQ(scene.solve->queuedSwipe, 0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.solve->won; }));
    scene.solve->Win(); // a second win starts nothing
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }));
    EXPECT_EQ(scene.host.SceneLoads(), std::vector<std::string>{"Result"});
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("SaveReplay").size() == 1; }));
    const auto completed = scene.host.Events("CompleteMaze");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Text("mazeId"), "maze-5");
    const auto saved = scene.host.Events("SaveReplay");
    EXPECT_NE(saved[0].json.find("forceWalkUp"), std::string::npos);
    EXPECT_NE(saved[0].json.find("\"result\":1"), std::string::npos);
    EXPECT_EQ(PlayerRecord::money, 995);
    EXPECT_EQ(PlayerRecord::completionCoins, 12);
    EXPECT_EQ(PlayerRecord::solveResult, 1);
    // After the hand-over PlayerRecord points neither to the solve nor to its recorder, so the
    // result screen has to work from the plain values checked above.
    EXPECT_EQ(PlayerRecord::solveLogic, nullptr);
    EXPECT_EQ(PlayerRecord::replayRecorder, nullptr);
    // the first solve completes the solving mission without a count, not the one of three
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.Events("CompleteMission").empty(); }));
    // The extra half second gives an unwanted second event time to arrive. Without it the count of
    // one could be right merely because the test looked too early.
    scene.host.Seconds(0.5f);
    const auto missions = scene.host.Events("CompleteMission");
    ASSERT_EQ(missions.size(), 1u);
    EXPECT_EQ(missions[0].Number("missionNumber"), 1.0);
}

TEST(SolveMode, TheWinningHeroStandsDrawnOnTheFinishTile)
{
    SolveScene scene(MazeDictionary(3, 1, {{0, 0, "start"}, {1, 0, "finish"}}), false);
    scene.WaitForHero();
    scene.Swipe(11, 0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.solve->won; }));
    scene.host.Seconds(1.5f);
    EXPECT_EQ(scene.HeroAt().x, 1);
    // the hero's frames, in the player's look, on the finish tile's place
    System::Array* renderers = ZE::Object::FindObjectsOfType(Script::TypeOf<ZE::SpriteRenderer>());
    // The idle frames are counted by name. A hero still in its walk would show "BodyPartwalk" and
    // "HeadPartwalk" and give a count of 0, so the 2 expected below also proves that it has come
    // to rest, with one body and one head.
    int heroFrames = 0;
    for (int32_t i = 0; i < renderers->get_Length(); ++i)
    {
        auto* renderer = renderers->At<ZE::SpriteRenderer*>(i);
        ZE::Sprite* sprite = renderer->get_sprite();
        // The converted text is a temporary that lives until the end of this statement. That is
        // long enough for the string to copy it, but a stored pointer to it would dangle.
        const std::string name = sprite != nullptr ? Script::ToUTF8(sprite->get_name()).c_str() : "";
        if (name != "BodyPartbody" && name != "HeadParthead")
            continue;
        ++heroFrames;
        const ZE::Vector3 at = renderer->get_transform()->get_position();
        // A tile is one unit wide in the world, so tile (1, 0) lies at (1.0, 0.0). The tolerance
        // of 0.05 leaves room for rounding but not for a hero stopped short of the tile.
        EXPECT_NEAR(at.x, 1.0f, 0.05f) << name;
        EXPECT_NEAR(at.y, 0.0f, 0.05f) << name;
    }
    EXPECT_EQ(heroFrames, 2);
    ZE::Camera* camera = ZE::Camera::get_main();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->get_transform()->get_position().x, 1.0f, 0.05f) << "the camera followed the hero";
}

TEST(SolveMode, AWinGoesOnByModeAndOnlyRealSolvesAreReported)
{
    struct Case
    {
        const char* what;
        bool own, testing;
        const char* next;
        bool reported;
    } cases[] = {
        {"a test", true, true, "Solve", false},
        {"one's own maze", true, false, "SelectMaze", true},
    };
    for (const Case& c : cases)
    {
        // The author is "player-1", and the hook gives the player the same id, since the backend
        // would otherwise supply another one and the maze would count as somebody else's.
        SolveScene scene(MazeDictionary(3, 1, {{0, 0, "start"}, {1, 0, "finish"}}, "player-1"), true, [&] {
            PlayerRecord::userId = "player-1";
            PlayerRecord::testing = c.testing;
            // 7 is not a result that a solve produces; the tests see 0 for a failure and 1 for a
            // win. If it is still there afterwards, the win wrote no hand-over values.
            PlayerRecord::solveResult = 7;
            PlayerRecord::purseSize = 999;
        });
        // Coins are put in by hand so that there is something to pay. With 0 gained, the check
        // that the money stays at 0 would pass even if the win did pay out.
        scene.solve->moneyGained = 4;
        scene.solve->Win();
        ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); })) << c.what;
        EXPECT_EQ(scene.host.SceneLoads().front(), c.next) << c.what;
        EXPECT_EQ(PlayerRecord::testing, c.testing) << c.what << ": a test restarts as a test";
        EXPECT_EQ(PlayerRecord::solveResult, 7) << c.what << ": no hand-over values";
        EXPECT_EQ(PlayerRecord::money, 0) << c.what << ": nothing paid";
        scene.host.Seconds(0.5f);
        EXPECT_EQ(scene.host.Events("CompleteMaze").size(), c.reported ? 1u : 0u) << c.what;
    }
    // PlayerRecord's fields are static and outlive the scene, so a flag left set would reach the
    // next test that does not set it.
    PlayerRecord::testing = false;
}

TEST(SolveMode, TheTutorialHidesPauseAndSpeechAndIsCountedApart)
{
    for (const char* mazeId : {"tutorial", "maze-5"})
    {
        // The usage list is emptied before each load, so that a start recorded by the other round
        // or by an earlier test cannot satisfy the search.
        SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}, "author-7", mazeId), false, [] { Usage::Clear(); });
        const bool tutorial = std::string(mazeId) == "tutorial";
        EXPECT_EQ(scene.solve->pauseButton->GetComponent<RectTransformDynamics>()->hidden, tutorial) << mazeId;
        EXPECT_EQ(scene.solve->speechButton->GetComponent<RectTransformDynamics>()->hidden, tutorial) << mazeId;
        const auto& recorded = Usage::Recorded();
        EXPECT_NE(std::find(recorded.begin(), recorded.end(), tutorial ? "TutorialStarted" : "MazeStarted"), recorded.end())
            << mazeId;
    }
}

TEST(SolveMode, HeldDragsAreClampedAndATieCountsAsVertical)
{
    SolveScene scene(MazeDictionary(5, 5, {{0, 0, "start"}}), false);
    scene.WaitForHero();
    TouchManager* touches = scene.solve->touchManager;
    // The drag is written straight into the touch manager, which leaves the frames' own touch
    // handling out of the test. For (120, 70) the longer side wins and is capped at 50, the
    // shorter one is set to 0, and the hero walks right.
    touches->cumDelta0 = ZE::Vector2(120, 70);
    scene.solve->HeroWalkCheck();
    EXPECT_FLOAT_EQ(touches->cumDelta0.x, 50);
    EXPECT_FLOAT_EQ(touches->cumDelta0.y, 0);
    // The drag has to be cleared before any frame runs. Left at 50 it would count as still held,
    // and the hero would walk on past the tile that is checked next.
    touches->cumDelta0 = ZE::Vector2(0, 0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.Standing(); }));
    EXPECT_EQ(scene.HeroAt().x, 1);
    // 20 pixels walk nothing, 20.5 walk
    for (float held : {20.0f, 20.5f})
    {
        touches->cumDelta0 = ZE::Vector2(0, held);
        scene.solve->HeroWalkCheck();
        touches->cumDelta0 = ZE::Vector2(0, 0);
        // This is read right after the call, with no frame between. At 20 the hero has not moved,
        // and at 20.5 the step has begun but cannot be over yet.
        EXPECT_EQ(scene.Standing(), held == 20.0f) << held;
        ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.Standing(); }));
    }
    EXPECT_EQ(scene.HeroAt().y, 1);
    touches->cumDelta0 = ZE::Vector2(30, 30);
    scene.solve->HeroWalkCheck();
    touches->cumDelta0 = ZE::Vector2(0, 0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.Standing(); }));
    EXPECT_EQ(scene.HeroAt().x, 1);
    EXPECT_EQ(scene.HeroAt().y, 2) << "(30, 30) walks up";
}

TEST(SolveMode, RewardsAreOffForSolvedAndOwnMazesAndOwnMazesAreNotRecorded)
{
    // The two results are independent. A maze solved before is still recorded though it pays
    // nothing, while one's own maze under test pays but is not recorded.
    struct Case
    {
        const char* what;
        bool own, completed, testing;
        bool noRewards, recorded;
    } cases[] = {
        {"another player's new maze", false, false, false, false, true},
        {"a maze solved before", false, true, false, true, true},
        {"one's own maze", true, false, false, true, false},
        {"one's own maze under test", true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}, c.own ? "player-1" : "author-7"), false, [&] {
            // "maze-5" is the id that MazeDictionary gives by default, so listing it here is what
            // makes the maze count as solved. It has to be listed before the scene loads, because
            // the solve decides about rewards while it is set up.
            PlayerRecord::completedMazes = c.completed ? std::vector<std::string>{"maze-5"} : std::vector<std::string>{};
            PlayerRecord::testing = c.testing;
        });
        EXPECT_EQ(scene.solve->noCoinsAndPrizes, c.noRewards) << c.what;
        EXPECT_EQ(PlayerRecord::replayRecorder != nullptr, c.recorded) << c.what;
    }
    PlayerRecord::completedMazes.clear();
    PlayerRecord::testing = false;
}

TEST(SolveMode, TheOpeningZoomEasesOutAfterASecond)
{
    // A plain screen manager of that size when the player made none (tests run alone).
    bool hadScreen = true;
    int oldWidth = 0, oldHeight = 0;
    SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}), false, [&] {
        // The size has to be set in the hook, before the scene loads, because the camera's opening
        // size is worked out from the screen's aspect. The old size is kept so that the test can
        // put it back.
        hadScreen = GetScreenManagerPtr() != nullptr;
        if (!hadScreen)
            SetScreenManager(new ScreenManager());
        oldWidth = GetScreenManagerPtr()->GetWidth();
        oldHeight = GetScreenManagerPtr()->GetHeight();
        GetScreenManagerPtr()->SetWidthHeight(400, 600);
    });
    ZE::Camera* camera = ZE::Camera::get_main();
    ASSERT_NE(camera, nullptr);
    const float opening = camera->get_orthographicSize();
    EXPECT_FLOAT_EQ(opening, 5.28f) << "3.52 over a 2:3 screen's aspect";
    const float begun = ZE::Time::get_time();
    // The first visible drop is awaited, and the size is checked at that same moment. It is
    // already below 0.8, so the camera jumps in close and only the way out is gradual.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return camera->get_orthographicSize() < opening - 0.01f; }));
    EXPECT_GE(ZE::Time::get_time() - begun, 0.95f) << "held until the dimmer lifts";
    EXPECT_LT(camera->get_orthographicSize(), 0.8f) << "zoomed in to 0.5, then easing out";
    scene.host.Seconds(3);
    EXPECT_GT(camera->get_orthographicSize(), 5.0f);
    EXPECT_LE(camera->get_orthographicSize(), 5.5f);
    if (ScreenManager* now = GetScreenManagerPtr())
        now->SetWidthHeight(float(oldWidth), float(oldHeight));
    // The manager is released only if this test made it. One that the player set up is still in
    // use and merely gets its old size back.
    if (!hadScreen)
        ReleaseScreenManager();
}

TEST(SolveMode, ALossEndsTheRecordingAsFailedOnceAndRestarts)
{
    // Stepping on the spikes runs their two lose actions in one collision, so a single step is
    // enough to ask for the loss twice.
    SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}, {1, 0, "spikes"}}));
    scene.WaitForHero();
    EXPECT_TRUE(scene.solve->TryHeroRight());
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }));
    scene.solve->Lose(); // a late lose action starts nothing more
    // A second lose sequence would need time to show up, so the test lets two seconds pass before
    // it compares the list of scene loads.
    scene.host.Seconds(2);
    EXPECT_EQ(scene.host.SceneLoads(), std::vector<std::string>{"Solve"}) << "one lose sequence, restarting the maze";
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("SaveReplay").size() == 1; }));
    scene.host.Seconds(1);
    const auto saved = scene.host.Events("SaveReplay");
    ASSERT_EQ(saved.size(), 1u) << "two lose actions upload one attempt";
    EXPECT_NE(saved[0].json.find("\"result\":0"), std::string::npos);
    EXPECT_TRUE(scene.host.Events("CompleteMaze").empty());
    ASSERT_NE(SolveLogic::Current(), nullptr) << "the restarted solve";
}
// Counts the menus that exist in the scene right now, so a second one opened on top of the first
// is noticed. A null array counts as none.
int LiveMenus()
{
    System::Array* menus = ZE::Object::FindObjectsOfType(Script::TypeOf<DialogMulti>());
    return menus != nullptr ? menus->get_Length() : 0;
}

TEST(ReplayMode, ARecordedSolveReplaysToTheSameTilesWithItsSpeechAndEndsInOneMenu)
{
    SolveScene scene(MazeDictionary(5, 5, TwistyMaze()), true, [] { PlayerRecord::lvl = 1; });
    scene.WaitForHero();
    // A failed ASSERT returns from the function it stands in, which here is the lambda, so the
    // lambda must return nothing. The wait for a standing hero matters as well: a walk asked for
    // in the middle of a step would not begin at once.
    auto step = [&](bool (SolveLogic::*walk)()) {
        ASSERT_TRUE((scene.solve->*walk)());
        ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.Standing(); }));
    };
    step(&SolveLogic::TryHeroRight);
    step(&SolveLogic::TryHeroRight);
    // The line is spoken at (2, 0), between the steps right and the steps up. The replay has to
    // bring it at the same place, which shows that it keeps the order of the recorded actions.
    scene.solve->Speak("so many coins");
    step(&SolveLogic::TryHeroUp);
    step(&SolveLogic::TryHeroUp);
    ASSERT_TRUE(scene.solve->won);
    EXPECT_EQ(scene.RecordedActions("speech"), std::vector<std::string>{"speech"});
    // The recording has to be taken before another scene is loaded, as the recorder belongs to the
    // solve that is about to go. The argument 1 marks the attempt as won, the value that a winning
    // upload carries as its "result".
    PlayerRecord::currentReplay = PlayerRecord::replayRecorder->MakeReplayDictionary(1);

    scene.host.LoadScene("Replay");
    scene.host.Frame();
    ReplayLogic* replay = ReplayLogic::Current();
    ASSERT_NE(replay, nullptr);
    ASSERT_NE(replay->hero, nullptr);
    EXPECT_EQ(replay->hero->tile->coord.x, 0) << "a fresh maze";
    ASSERT_TRUE(scene.host.FramesUntil([&] { return replay->Speaking(); })) << "the recorded speech";
    EXPECT_EQ(replay->hero->tile->coord.x, 2) << "spoken after the steps right";
    ASSERT_TRUE(scene.host.FramesUntil([&] { return replay->won; }));
    EXPECT_EQ(replay->hero->tile->coord.x, 2);
    EXPECT_EQ(replay->hero->tile->coord.y, 2) << "the recorded steps, to the finish";
    // The replay has already won by reaching the finish. These late calls stand for further win
    // and lose actions of items, and neither may open another menu or change how the replay ended.
    replay->Win();
    replay->Lose();
    scene.host.Seconds(3);
    EXPECT_TRUE(replay->paused);
    EXPECT_EQ(LiveMenus(), 1) << "one end, one menu";
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.Events("CompleteMission").empty(); }));
    scene.host.Seconds(0.5f);
    const auto missions = scene.host.Events("CompleteMission");
    ASSERT_EQ(missions.size(), 1u);
    EXPECT_EQ(missions[0].Number("missionNumber"), 0.0) << "the watchReplay mission";
}

TEST(ReplayMode, RepeatedLossesEndTheReplayOnceAndTheMenuFollowsTheFollow)
{
    SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}), false);
    // With an empty list of actions nothing happens by itself, so the two losses below are the
    // only thing that can end the replay.
    PlayerRecord::currentReplay = Data::Parse(R"({"replayId": "r", "userName": "Cy", "userId": "cy-1", "mazeId": "maze-5",
      "headPrefix": "", "bodyPrefix": "", "skinPostfix": "", "result": 0, "actions": []})");
    scene.host.LoadScene("Replay");
    scene.host.Frame();
    ReplayLogic* replay = ReplayLogic::Current();
    ASSERT_NE(replay, nullptr);
    replay->Lose();
    replay->Lose();
    scene.host.Seconds(3);
    EXPECT_EQ(LiveMenus(), 1) << "two lose actions, one menu";
    // The entries are matched by index. Before the follow, 2 is the follow and 3 is quit;
    // afterwards the list is one shorter, quit moves to 2, and 3 names nothing. A choice must
    // therefore be read against the list as it is at that moment.
    EXPECT_EQ(replay->PauseMenuButtons(), (std::vector<std::string>{"Watch again", "Message Cy", "Follow Cy", "Quit"}));
    replay->followed = true;
    EXPECT_EQ(replay->PauseMenuButtons(), (std::vector<std::string>{"Watch again", "Message Cy", "Quit"}));
    replay->PauseCompletion(3);
    EXPECT_FALSE(replay->paused) << "no fourth entry once followed: the menu resumes";
    replay->PauseCompletion(2);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }));
    EXPECT_EQ(scene.host.SceneLoads(), std::vector<std::string>{"SelectMaze"}) << "index 2 quits once followed";
}
// The result screen of a solve of Bea's maze, standing on the host.
struct ResultScene
{
    explicit ResultScene(const std::string& mazeId = "maze-5") : host({.backend = true})
    {
        host.LoadCatalogue(kSolveCatalogue);
        AddSolveAtlases(host);
        // These are the values that a finished solve hands over. They are set before the scene
        // loads because the result screen fills its texts from them, for example 125 seconds as
        // "2m 5s".
        PlayerRecord::userId = host.UserId();
        PlayerRecord::currentMaze = MazeDictionary(3, 3, {{0, 0, "start"}}, "author-7", mazeId);
        PlayerRecord::completionTime = 125;
        PlayerRecord::completionCoins = 12;
        PlayerRecord::money = 7;
        PlayerRecord::purseSize = 999;
        host.LoadScene("Result");
        host.Frame();
        result = Script::As<ResultLogic>(
            reinterpret_cast<System::Object*>(SceneHost::Find("ResultController")->GetComponent<ResultLogic>()));
    }
    // A panel that is missing counts as not shown, so a test that expects it hidden passes as well
    // when the scene has no such panel.
    bool Shown(RectTransformDynamics* panel) const { return panel != nullptr && !panel->hidden; }
    int StarsShown() const
    {
        int shown = 0;
        for (int32_t i = 0; i < result->stars->get_Length(); ++i)
            shown += Shown(result->stars->At<RectTransformDynamics*>(i)) ? 1 : 0;
        return shown;
    }
    SceneHost host;
    ResultLogic* result = nullptr;
};

TEST(ResultScreen, TimesShowWholeMinutesAndSeconds)
{
    const std::pair<float, const char*> cases[] = {{59.9f, "0m 59s"}, {125.0f, "2m 5s"}, {0.0f, "0m 0s"}};
    // The fraction is cut off and not rounded: 59.9 gives 59 seconds and never "0m 60s". 125 is 2
    // * 60 + 5, and the seconds are written without a leading zero.
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ResultLogic::TimeText(seconds), text) << seconds;
}

TEST(ResultScreen, AFirstSolveOpensTheJarAndTipsAtMostFiveCoinsThenTellsTheAuthorWithTheReplay)
{
    ResultScene scene;
    ASSERT_NE(scene.result, nullptr);
    EXPECT_EQ(LabelOf(scene.result->timeText), "2m 5s");
    EXPECT_EQ(LabelOf(scene.result->coinsText), "12");
    // The panels come in one after another, so the test waits until they have had time to appear.
    scene.host.Seconds(4);
    EXPECT_TRUE(scene.Shown(scene.result->mazeInfo) && scene.Shown(scene.result->followButton) &&
                scene.Shown(scene.result->doneButton));
    scene.result->DoneButton();
    EXPECT_TRUE(scene.Shown(scene.result->tipPanel)) << "a first solve offers the jar";
    // Six presses are one more than the jar takes. The money goes from 7 to 2 and five stars light
    // up; the sixth press changes neither, although there would still be coins to pay with.
    for (int press = 0; press < 6; ++press)
        scene.result->TipButton();
    EXPECT_EQ(PlayerRecord::money, 2) << "one coin a tip, five at most";
    EXPECT_EQ(scene.StarsShown(), 5);
    // The replay's id has to be known before the jar is closed, since the message to the author
    // refers to it. The next test clears it and expects no message at all.
    PlayerRecord::currentReplayId = "replay-3";
    scene.result->TipFinishedButton();
    EXPECT_EQ(PlayerRecord::completedMazes, std::vector<std::string>{"maze-5"});
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.Events("SendMessage").empty(); }));
    const auto tipped = scene.host.Events("TipMaze");
    ASSERT_EQ(tipped.size(), 1u);
    EXPECT_EQ(tipped[0].Number("rating"), 5.0);
    const auto told = scene.host.Events("SendMessage");
    EXPECT_EQ(told[0].Text("userId"), "author-7");
    EXPECT_EQ(told[0].Text("buttonAction"), "watchReplay") << "the inbox's name for opening a replay";
    EXPECT_EQ(told[0].Text("regardingId"), "replay-3");
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }));
    EXPECT_EQ(scene.host.SceneLoads(), std::vector<std::string>{"SelectMaze"});
}

TEST(ResultScreen, NoTipStillRatesTheMazeAndWithoutASavedReplayTheAuthorHearsNothing)
{
    ResultScene scene;
    // An empty id stands for a replay that was not saved. The rating is still sent, as 0, because
    // closing the jar without a tip is an answer too.
    PlayerRecord::currentReplayId.clear();
    scene.result->DoneButton();
    scene.result->TipFinishedButton();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }));
    const auto tipped = scene.host.Events("TipMaze");
    ASSERT_EQ(tipped.size(), 1u);
    EXPECT_EQ(tipped[0].Number("rating"), 0.0);
    EXPECT_TRUE(scene.host.Events("SendMessage").empty());
}

TEST(ResultScreen, TheTutorialShowsNoMazeOrSocialButtonsMarksItselfDoneAndLeavesWithoutTheJar)
{
    ResultScene scene("tutorial");
    scene.host.Seconds(4);
    EXPECT_FALSE(scene.Shown(scene.result->mazeInfo));
    EXPECT_FALSE(scene.Shown(scene.result->followButton));
    EXPECT_FALSE(scene.Shown(scene.result->messageButton));
    EXPECT_FALSE(scene.Shown(scene.result->shareButtons->At<RectTransformDynamics*>(0)));
    EXPECT_TRUE(scene.Shown(scene.result->doneButton));
    // The mark is kept in the player preferences under its own key, and it is already there before
    // the done button is pressed, so leaving the screen is not what sets it.
    EXPECT_EQ(ZE::PlayerPrefs::GetInt(Script::NewString("tutorialCompleted")), 1);
    scene.result->DoneButton();
    EXPECT_FALSE(scene.Shown(scene.result->tipPanel));
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }));
    EXPECT_EQ(scene.host.SceneLoads(), std::vector<std::string>{"SelectMaze"});
}
// ---- item buttons, texts, speech and the guide ----

std::string SpriteName(ZE::UI::Image* image)
{
    ZE::Sprite* sprite = image != nullptr ? image->get_sprite() : nullptr;
    return sprite != nullptr ? Script::ToUTF8(sprite->get_name()).c_str() : "";
}

TEST(SolveTalk, ACarriedItemShowsItsButtonsWithTheirPicturesAndPressesRunItsActions)
{
    SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}, {1, 1, "crate"}}), false);
    scene.WaitForHero();
    Item* crate = nullptr;
    for (Item* item : scene.solve->maze->items)
        if (item->type == "crate")
            crate = item;
    ASSERT_NE(crate, nullptr);
    // The crate is handed over directly, without a walk. Its "carried" state is the one that lists
    // buttons, left and top, so just these two appear and the other three stay hidden.
    scene.solve->hero->Carry(*crate);
    EXPECT_FALSE(scene.solve->leftButton->hidden);
    EXPECT_FALSE(scene.solve->topButton->hidden);
    EXPECT_TRUE(scene.solve->rightButton->hidden && scene.solve->bottomButton->hidden && scene.solve->topRightButton->hidden);
    EXPECT_EQ(SpriteName(scene.solve->leftButtonImage), "thumbLeft");
    EXPECT_EQ(SpriteName(scene.solve->topButtonImage), "thumbTop");
    scene.solve->LeftButton();
    // A frame is run after the press before the coins are counted, so that the item's actions have
    // had their turn.
    scene.host.Frame();
    EXPECT_EQ(scene.solve->moneyGained, 3) << "the item's left actions ran";
    // Two refusals are tried in a row: first with the crate still carried but the buttons
    // disabled, then with the buttons enabled but nothing carried. The flag is cleared in between,
    // so the second press is refused for want of an item and not because of the flag.
    scene.solve->buttonsDisabled = true;
    scene.solve->LeftButton();
    scene.solve->buttonsDisabled = false;
    scene.solve->hero->Drop();
    EXPECT_TRUE(scene.solve->leftButton->hidden && scene.solve->topButton->hidden);
    scene.solve->LeftButton();
    scene.host.Frame();
    EXPECT_EQ(scene.solve->moneyGained, 3) << "disabled, then nothing carried: no more actions";
}

TEST(SolveTalk, AHiddenTextStillShowsWhenItsDelayEnds)
{
    SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}), false);
    // The last argument is the delay in seconds. Hiding the text right afterwards does not cancel
    // it: at 1.9 seconds there is no label yet, and at 2.1 there is one. Hiding works once the
    // label exists.
    scene.solve->ShowText("Beware", Data::Parse(R"({"x": 0, "y": 1, "scale": 0.5, "maxLines": 2, "lineLength": 10})"), 0.1f, 2);
    scene.solve->HideText();
    scene.host.Seconds(1.9f);
    EXPECT_FALSE(scene.solve->HasTextLabel());
    scene.host.Seconds(0.2f);
    EXPECT_TRUE(scene.solve->HasTextLabel());
    scene.solve->HideText();
    EXPECT_FALSE(scene.solve->HasTextLabel());
}

TEST(SolveTalk, SpeechIsRecordedTypedAndEndedAndTellsTheAuthor)
{
    SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}));
    scene.WaitForHero();
    // Lists what the recording says about speech, in order. An entry whose value is not a string
    // marks the end of a bubble and is shown as "(none)".
    auto spoken = [&] {
        std::vector<std::string> values;
        for (const GSValue& action : PlayerRecord::replayRecorder->Actions())
            if (const GSValue* speech = action.AsDict().dict->Find("action")->AsDict().dict->Find("speech"))
                values.push_back(speech->IsString() ? speech->AsString() : "(none)");
        return values;
    };
    scene.solve->SpeechButton();
    scene.solve->SpeakCompletion(Script::NewString("hello"));
    // The first line is 6 seconds old at the first check, past its 5, yet no end is recorded,
    // because the second line at 2 seconds started the time anew. Another 1.5 seconds bring the
    // second line to 5.5, and then the one end appears.
    scene.host.Seconds(2);
    scene.solve->SpeechButton();
    scene.solve->SpeakCompletion(Script::NewString("again"));
    scene.host.Seconds(4);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"...", "hello", "...", "again"})) << "the second restarts the 5 seconds";
    scene.host.Seconds(1.5f);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"...", "hello", "...", "again", "(none)"}));
    scene.solve->SpeechButton();
    scene.solve->SpeakCompletion(Script::NewString(""));
    EXPECT_EQ(spoken().back(), "(none)") << "an empty line ends the bubble";
    // Three lines were entered but two messages are expected, and the half second after the wait
    // gives a third one the chance to show itself.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("SendMessage").size() == 2; }));
    scene.host.Seconds(0.5f);
    const auto told = scene.host.Events("SendMessage");
    ASSERT_EQ(told.size(), 2u) << "an empty line sends nothing";
    EXPECT_EQ(told[0].Text("userId"), "author-7");
    EXPECT_EQ(told[0].Text("buttonAction"), "reply");
    EXPECT_NE(told[1].Text("messageText").find("Twisty"), std::string::npos);
    EXPECT_NE(told[1].Text("messageText").find("again\""), std::string::npos);
}

int LivePopovers()
{
    System::Array* popovers = ZE::Object::FindObjectsOfType(Script::TypeOf<SagePopover>());
    return popovers != nullptr ? popovers->get_Length() : 0;
}

TEST(SolveTalk, TheGuideShowsATextOnceUntilHidden)
{
    SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}), false);
    scene.host.Seconds(1.5f);
    scene.solve->ShowSage("Find the exit", 0);
    // The same text is asked for again while it is still the current one, and this must not open a
    // second popover. Hiding the guide clears the current text, and that is what allows the same
    // words to be shown again below.
    scene.solve->ShowSage("Find the exit", 0);
    scene.host.Frames(2);
    EXPECT_EQ(LivePopovers(), 1);
    scene.solve->HideSage();
    EXPECT_EQ(scene.solve->CurrentSageText(), "");
    scene.host.Seconds(1);
    scene.solve->ShowSage("Find the exit", 0);
    scene.host.Frames(2);
    EXPECT_EQ(scene.solve->CurrentSageText(), "Find the exit");
    // At least one is asked for, not exactly one, so that the earlier popover does not upset the
    // check if it has not gone yet.
    EXPECT_GE(LivePopovers(), 1);
}

// ---- pause, quit and publishing ----

TEST(SolvePause, TheMenuFollowsTheModeAndTheFollowAndCancellingResumes)
{
    SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}));
    EXPECT_EQ(scene.solve->PauseMenuButtons(),
              (std::vector<std::string>{"Restart", "Follow the author", "Report this maze", "Quit"}));
    scene.solve->PauseButton();
    EXPECT_TRUE(scene.solve->paused);
    // Index 1 is the follow as long as the author is not followed. Once the follow has gone
    // through, that entry drops out and the same index means the report, so the test has to wait
    // for the flag before it chooses 1 again.
    scene.solve->PauseCompletion(1);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.solve->followed; }));
    EXPECT_EQ(scene.host.Events("FollowPlayer")[0].Text("userId"), "author-7");
    EXPECT_EQ(scene.solve->PauseMenuButtons(), (std::vector<std::string>{"Restart", "Report this maze", "Quit"}));
    scene.solve->PauseCompletion(1);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.Events("ReportMaze").empty(); })) << "index 1 reports now";
    EXPECT_EQ(scene.host.Events("ReportMaze")[0].Text("mazeId"), "maze-5");
    // -1 stands for a menu closed without a choice. The solve resumes, and the pause and speech
    // buttons come back.
    scene.solve->PauseCompletion(-1);
    EXPECT_FALSE(scene.solve->paused);
    EXPECT_FALSE(scene.solve->pauseButton->GetComponent<RectTransformDynamics>()->hidden);
    EXPECT_FALSE(scene.solve->speechButton->GetComponent<RectTransformDynamics>()->hidden);
    // The flags are changed on a running solve, which works because the menu's entries are worked
    // out anew at each call. Under test there is a publish entry; in a publishing solve there is
    // none, since winning is what leads to publishing.
    for (auto [testing, publishing, buttons] :
         {std::tuple{true, false, std::vector<std::string>{"Restart", "Publish", "Back to editing"}},
          std::tuple{false, true, std::vector<std::string>{"Restart", "Back to editing"}}})
    {
        PlayerRecord::testing = testing;
        PlayerRecord::publishing = publishing;
        EXPECT_EQ(scene.solve->PauseMenuButtons(), buttons);
        scene.solve->PauseButton();
        scene.solve->PauseCompletion(-1);
        EXPECT_TRUE(scene.solve->speechButton->GetComponent<RectTransformDynamics>()->hidden) << "no speech in tests";
    }
    PlayerRecord::testing = PlayerRecord::publishing = false;
}

TEST(SolvePause, RestartingUploadsNothingAndQuittingUploadsAFailedAttempt)
{
    SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}));
    scene.solve->PauseButton();
    scene.solve->PauseCompletion(0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }));
    scene.host.Frame();
    EXPECT_EQ(scene.host.SceneLoads(), std::vector<std::string>{"Solve"});
    // The restart has replaced the solve, so the pointer held by the scene belongs to the old one
    // and the new one has to be fetched.
    SolveLogic* again = SolveLogic::Current();
    ASSERT_NE(again, nullptr);
    again->PauseButton();
    // Index 3 is quit in the full menu of another player's maze. It does not leave at once but
    // asks first, and the answer 1 confirms.
    again->PauseCompletion(3);
    again->AreYouSureCompletion(1);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.SceneLoads().size() == 2; }));
    EXPECT_EQ(scene.host.SceneLoads().back(), "SelectMaze");
    EXPECT_EQ(PlayerRecord::solveResult, 0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.Events("SaveReplay").empty(); }));
    scene.host.Seconds(0.5f);
    const auto saved = scene.host.Events("SaveReplay");
    ASSERT_EQ(saved.size(), 1u) << "the restart dropped its recording";
    EXPECT_NE(saved[0].json.find("\"result\":0"), std::string::npos);
}

TEST(SolvePause, PublishingMissionsCountStoredItemsWithAlternatives)
{
    auto stored = [](const std::vector<Placed>& items) { return MazeDictionary(4, 4, items, "player-1"); };
    // The list asks for two A and, in its inner list, for one of B or C. A, C, A meets it. A, B, C
    // does not: there is just one A, and the spare alternative cannot stand in for the second.
    const GSDict required = *Data::Parse(R"({"type": "publishWithItems", "requiredItems": ["A", "A", ["B", "C"]]})");
    EXPECT_TRUE(PublishingMissionHolds(required, *stored({{0, 0, "A"}, {1, 0, "C"}, {2, 0, "A"}}), 1));
    EXPECT_FALSE(PublishingMissionHolds(required, *stored({{0, 0, "A"}, {1, 0, "B"}, {2, 0, "C"}}), 1));
    const GSDict without = *Data::Parse(R"({"type": "publishWithoutItems", "excludedItems": ["B"]})");
    EXPECT_TRUE(PublishingMissionHolds(without, *stored({{0, 0, "A"}}), 1));
    EXPECT_FALSE(PublishingMissionHolds(without, *stored({{0, 0, "B"}}), 1));
    // The last argument is the number of mazes published so far: 1 falls short of the count of 2,
    // and 2 reaches it. The maze's own items play no part here, so an empty one will do.
    const GSDict count = *Data::Parse(R"({"type": "mazesPublished", "count": 2})");
    EXPECT_FALSE(PublishingMissionHolds(count, *stored({}), 1));
    EXPECT_TRUE(PublishingMissionHolds(count, *stored({}), 2));
    const GSDict themed = *Data::Parse(R"({"type": "publishThemedMaze"})");
    EXPECT_FALSE(PublishingMissionHolds(themed, *stored({}), 1)) << "a mission missing its key is skipped";
}

// A missing dialog gives an empty text, so a comparison with the expected message fails normally
// instead of following a null pointer.
std::string MessageOf(ZE::GameObject* dialog) { return dialog ? LabelOf(ChildNamed(dialog, "MessageLabel")) : ""; }

TEST(SolvePause, ATestIsPublishedAfterItsPublishingSolveChargingTheStoredCost)
{
    // Own maze: three gems of 20 coins, a pearl, a bomb the solve blows up, and the finish.
    const std::vector<Placed> items = {{0, 0, "start"}, {0, 2, "gem"}, {1, 2, "gem"}, {2, 2, "gem"},
                                       {3, 0, "pearl"}, {3, 3, "bomb"}, {1, 0, "finish"}};
    SolveScene scene(MazeDictionary(4, 4, items, "player-1"), true, [] {
        PlayerRecord::testing = true;
        PlayerRecord::lvl = 2;
        PlayerRecord::userId = "player-1";
    });
    // 40 coins are less than the maze costs, so the question after the win has to lead through the
    // shop first.
    PlayerRecord::money = 40;
    PlayerRecord::purseSize = 999;
    EXPECT_EQ(PlayerRecord::replayRecorder, nullptr) << "own mazes are not recorded";
    scene.solve->PauseButton();
    // Under test the entry at index 1 is publish, and the answer 1 agrees to it. Nothing is
    // published yet: the mode changes from testing to publishing and the maze is loaded again, to
    // be solved once in that mode.
    scene.solve->PauseCompletion(1);
    scene.solve->PublishQuestionCompletion(1);
    EXPECT_TRUE(PlayerRecord::publishing);
    EXPECT_FALSE(PlayerRecord::testing);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }));
    scene.host.Frame();
    SolveLogic* solve = SolveLogic::Current();
    ASSERT_NE(solve, nullptr);
    EXPECT_FALSE(solve->noCoinsAndPrizes) << "a publishing solve of one's own maze";
    scene.host.Seconds(3);
    // The solve spawns an item with a cost and destroys the bomb.
    Item& spawned = solve->maze->CreateItem();
    spawned.type = "gem";
    spawned.maze = solve->maze;
    spawned.tile = solve->maze->TileAt(2, 1);
    spawned.itemId = solve->maze->NextItemId();
    spawned.Init();
    // The loop runs over a copy of the list, because destroying an item may take it out of the
    // maze's own list and so upset an iteration over that.
    for (Item* item : std::vector<Item*>(solve->maze->items))
        if (item->type == "bomb")
            item->DestroyItem();
    // The pearl and the bomb cost 0, and start and finish inherit 1 each, so the sum is 60 + 2 =
    // 62. Neither the gem added above nor the destroyed bomb may change it, as the price is that
    // of the maze as stored.
    const int32_t storedCost = 3 * 20 + 2; // the gems, the start and the finish
    EXPECT_EQ(solve->PublishCost(), storedCost);
    EXPECT_GT(solve->maze->cost, storedCost) << "the live maze counts the spawned gem";

    // The first attempt is made to fail. The answer set further down takes its place before the
    // retry, so the same event is refused once and then accepted.
    scene.host.FailEvent("PublishMaze");
    ASSERT_TRUE(solve->TryHeroRight());
    ASSERT_TRUE(scene.host.FramesUntil([&] { return solve->won; }));
    scene.host.Seconds(3);
    EXPECT_TRUE(scene.host.Events("CompleteMaze").empty()) << "a publishing win is no solve";
    ZE::GameObject* question = SceneHost::Find("YesNoDialog(Clone)");
    ASSERT_NE(question, nullptr);
    const std::string asked = MessageOf(question);
    EXPECT_NE(asked.find("62"), std::string::npos) << asked;
    EXPECT_NE(asked.find("40"), std::string::npos) << asked;
    solve->GetCoinsCompletion(1);
    EXPECT_NE(SceneHost::Find("ShopDialog(Clone)"), nullptr) << "the shop detour";
    // With 100 coins the maze is affordable. PublishSuccess asks the question again, and the
    // answer 1 then sends the publish request.
    PlayerRecord::money = 100; // bought in the shop, which asks again as it closes
    solve->PublishSuccess();
    solve->PublishConfirmation(1);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("PublishMaze").size() == 1; }));
    // The event is seen as soon as it is sent, so a few more frames are needed for its failure to
    // come back before the money is checked.
    scene.host.Frames(5);
    EXPECT_EQ(PlayerRecord::money, 100) << "a failed publish charges nothing";
    scene.host.AnswerEvent("PublishMaze", R"({"mazesPublished": 1})");
    solve->PublishProblemCompletion(1);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.Events("MessageFollowers").empty(); }));
    const auto published = scene.host.Events("PublishMaze");
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1].Text("title"), "Twisty") << "a title of its own is not asked for";
    // 100 - 62 leaves 38, and the charge is made once although two requests were sent, since the
    // first one failed.
    EXPECT_EQ(PlayerRecord::money, 100 - storedCost) << "the stored maze's cost, not the live one's";
    const auto told = scene.host.Events("MessageFollowers");
    EXPECT_EQ(told[0].Text("buttonAction"), "playMaze");
    EXPECT_EQ(told[0].Text("regardingId"), "maze-5");
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("CompleteMission").size() == 2; }));
    scene.host.Seconds(0.5f);
    // The order in which the missions are reported does not matter, so their numbers go into a
    // set. Mission 0 holds through the three gems and the pearl or the finish, and mission 2
    // through the first published maze.
    std::set<double> done;
    for (const auto& mission : scene.host.Events("CompleteMission"))
        done.insert(*mission.Number("missionNumber"));
    EXPECT_EQ(done, (std::set<double>{0, 2})) << "the bomb blown up in the solve is in the stored maze: no mission without it";
    scene.host.Seconds(1);
    // The script object can be destroyed while the pointer to it is still set, so the pointer is
    // tested first and then the engine is asked whether the object still lives.
    EXPECT_FALSE(PlayerRecord::activityDialog != nullptr && ZE::Object::op_Implicit(PlayerRecord::activityDialog))
        << "the busy dialog goes when the answer comes";
    PlayerRecord::publishing = false;
}
TEST(SolveMode, AMazeTheReaderRefusesIsToldInADialogThatGoesBackToTheList)
{
    for (const char* screen : {"Solve", "Replay"})
        for (const char* file : {"size-17.maze.json", "tiles-short.maze.json"})
        {
            std::ifstream in(std::string(ZANTH_CORLITH_FUZZ_INPUTS) + "/corlith_maze_dictionary/" + file);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A file that cannot be opened gives an empty text, so a wrong path shows up here and
            // not later as a puzzling parse result.
            ASSERT_FALSE(text.empty()) << file;
            SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}), false);
            // The scene is first built with a good maze, which sets up the host and the content.
            // The refused one is put in its place afterwards, so that the load below is the first
            // to meet it.
            PlayerRecord::currentMaze = Data::Parse(text);
            PlayerRecord::currentReplay = Data::Parse(R"({"replayId": "r", "userName": "Cy", "userId": "cy-1", "mazeId": "m",
              "headPrefix": "", "bodyPrefix": "", "skinPostfix": "", "result": 0, "actions": []})");
            scene.host.LoadScene(screen);
            scene.host.Frames(2);
            ZE::GameObject* dialog = SceneHost::Find("MessageDialog(Clone)");
            ASSERT_NE(dialog, nullptr) << screen << " " << file;
            EXPECT_EQ(MessageOf(dialog), PlayModes::kUnreadableMazeMessage);
            EXPECT_EQ(SceneManager::undimmer, nullptr) << "the dimmer is lifted";
            dialog->GetComponent<Corlith::Dialog>()->Button();
            // The last load is looked at and not the first, so the wait ends when the list screen
            // is what the button led to.
            ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty() &&
                                                            scene.host.SceneLoads().back() == "SelectMaze"; }))
                << screen << " " << file;
        }
    // The records are static and would otherwise keep the refused maze and the replay for the
    // tests that follow.
    PlayerRecord::currentReplay = nullptr;
    PlayerRecord::currentMaze = nullptr;
}
TEST(SolveMode, APlayScreenOpenedWithoutAMazeSaysSoAndShowsNoMaze)
{
    for (const char* screen : {"Solve", "Replay"})
    {
        SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}), false);
        PlayerRecord::currentMaze = nullptr;
        PlayerRecord::currentReplay = Data::Parse(R"({"replayId": "r", "userName": "Cy", "userId": "cy-1", "mazeId": "m",
          "headPrefix": "", "bodyPrefix": "", "skinPostfix": "", "result": 0, "actions": []})");
        // The capture starts after the scene has been built with a proper maze, so the single line
        // counted below comes from the load without one.
        LogCapture log;
        scene.host.LoadScene(screen);
        scene.host.Frames(2);
        EXPECT_EQ(log.CountContaining("screen opened without a maze"), 1u) << screen;
        EXPECT_EQ(SceneHost::Find("Maze"), nullptr) << screen;
        EXPECT_EQ(SceneHost::Find("MessageDialog(Clone)"), nullptr) << screen << ": nothing was refused";
    }
    PlayerRecord::currentReplay = nullptr;
}
TEST(SolveMode, ThePlayScenesHoldTheScreenShaker)
{
    SolveScene scene(MazeDictionary(3, 3, {{0, 0, "start"}}), false);
    for (const char* screen : {"Solve", "Replay"})
    {
        // The maze is set anew for each screen, so the second load does not depend on what the
        // first has left behind.
        PlayerRecord::currentMaze = MazeDictionary(3, 3, {{0, 0, "start"}});
        PlayerRecord::currentReplay = Data::Parse(R"({"replayId": "r", "userName": "Cy", "userId": "cy-1", "mazeId": "m",
          "headPrefix": "", "bodyPrefix": "", "skinPostfix": "", "result": 0, "actions": []})");
        scene.host.LoadScene(screen);
        scene.host.Frame();
        LogCapture log;
        // The shaker is looked for through the log: a call that finds none would write the line
        // counted below. The capture begins after the load, so messages from setting up the scene
        // do not count.
        ScreenShake::Shake(0.05f, 1.1f);
        EXPECT_EQ(log.CountContaining("no screen shake"), 0u) << screen;
    }
    PlayerRecord::currentReplay = nullptr;
}
TEST(SolveMode, AStrokeWhosePressMoveAndReleaseFallInOneFrameIsASwipe)
{
    SolveScene scene(MazeDictionary(5, 1, {{0, 0, "start"}}), false);
    scene.WaitForHero();
    ASSERT_EQ(scene.HeroAt().x, 0);
    // The platform reports the stroke as begun with its whole move, and its end in the next frame.
    scene.host.SetTouches({{0, 140, 100, 40, 0, 0}});
    scene.host.Frame();
    scene.host.SetTouches({{0, 140, 100, 0, 0, 3}});
    scene.host.Frame();
    scene.host.SetTouches({});
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.HeroAt().x == 1; }, 200)) << "the swipe walks the hero";
}
} // namespace SolveTests
