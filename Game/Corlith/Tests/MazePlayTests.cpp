// Mazes of the game's own catalogue solved on the solve screen and watched again on the replay
// screen: portals (onto ice too), pits filled by crates, crates pushed along ice, runs of ice and
// glue after them.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Game/Backend/GSJson.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/Replay.h"
#include "Game/Corlith/PlayModes/ReplayLogic.h"
#include "Game/Corlith/PlayModes/SolveLogic.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Corlith/Testing/SceneHost.h"

namespace MazePlayTests
{
using namespace Corlith;
using Corlith::Testing::SceneHost;

const std::string& GameCatalogue()
{
    static const std::string text = [] {
        std::stringstream catalogue;
        catalogue << std::ifstream(ZANTH_GAME_CATALOGUE, std::ios::binary).rdbuf();
        return catalogue.str();
    }();
    return text;
}

struct Placed
{
    int x, y;
    std::string type;
    int child = -1; // the index of the linked item (a portal's exit)
};

// A maze by another player; each item's id is its index in the list.
DictPtr MazeOf(int width, int height, const std::vector<Placed>& items)
{
    std::map<int, int> parents;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].child >= 0)
            parents[items[i].child] = int(i);
    std::string tiles;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::string placed;
            for (std::size_t i = 0; i < items.size(); ++i)
            {
                const Placed& item = items[i];
                if (item.x != x || item.y != y)
                    continue;
                placed += std::string(placed.empty() ? "" : ", ") + "{\"type\": \"" + item.type + "\", \"id\": " + std::to_string(i);
                if (item.child >= 0)
                    placed += ", \"child\": " + std::to_string(item.child);
                if (parents.count(int(i)))
                    placed += ", \"parent\": " + std::to_string(parents[int(i)]);
                placed += "}";
            }
            tiles += std::string(tiles.empty() ? "" : ", ") + (placed.empty() ? "{}" : "{\"items\": [" + placed + "]}");
        }
    return Data::Parse("{\"title\": \"Trial\", \"mazeId\": \"maze-9\", \"userId\": \"author-7\", \"userName\": \"Bea\", "
                       "\"theme\": \"starterTheme\", \"width\": " + std::to_string(width) + ", \"height\": " +
                       std::to_string(height) + ", \"tiles\": [" + tiles + "]}");
}

// Where the maze's items stand, by id: the tile (-1, -1 without one) and the state.
using Places = std::map<int32_t, std::tuple<int32_t, int32_t, std::string>>;
Places PlacesOf(const Maze& maze)
{
    Places places;
    for (const Item* item : maze.items)
        places[item->itemId] = {item->tile ? item->tile->coord.x : -1, item->tile ? item->tile->coord.y : -1, item->state};
    return places;
}

// The maze of the current maze's dictionary, solved on the solve screen by steps of the hero, then
// watched on the replay screen until its recording has played and the items have settled.
struct Play
{
    explicit Play(DictPtr maze)
    {
        host.LoadCatalogue(GameCatalogue());
        host.AddCatalogueSprites();
        PlayerRecord::userId = "player-1";
        PlayerRecord::userDisplayName = "Ann";
        PlayerRecord::skin = 1;
        PlayerRecord::currentMaze = std::move(maze);
        host.LoadScene("Solve");
        host.Frame();
        solve = SolveLogic::Current();
        host.Seconds(3.0f);
    }

    // The host's own wait gives other threads time between frames; nothing here runs on another.
    bool FramesUntil(const std::function<bool()>& condition, int maxFrames)
    {
        for (int i = 0; i < maxFrames && !condition(); ++i)
            host.Frame();
        return condition();
    }
    // One step of the hero, and the frames until he stands (or the maze is won) and a second more.
    void Step(bool (SolveLogic::*walk)())
    {
        ASSERT_TRUE((solve->*walk)());
        ASSERT_TRUE(FramesUntil([&] { return solve->hero->ratioToNewTile < 0 || solve->won; }, 600));
        host.Seconds(1.0f);
    }
    // The recorded entries' action keys by the acting item's id.
    std::vector<std::pair<int32_t, std::string>> Recorded() const
    {
        std::vector<std::pair<int32_t, std::string>> entries;
        for (const GSValue& action : PlayerRecord::replayRecorder->Actions())
        {
            const GSDict& entry = *action.AsDict().dict;
            entries.emplace_back(Useful::ObjectToInt(*entry.Find("id")), entry.Find("action")->AsDict().dict->begin()->first);
        }
        return entries;
    }
    // The solve's recording, as the server stores and sends it, played on the replay screen: where
    // its items stand at the end.
    Places Replayed()
    {
        const DictPtr recorded = PlayerRecord::replayRecorder->MakeReplayDictionary(solve->won ? 1 : 0);
        PlayerRecord::currentReplay = Data::Parse(GSJson::To(GSValue(GSDictRef{recorded, false})));
        host.LoadScene("Replay");
        host.Frame();
        ReplayLogic* replay = ReplayLogic::Current();
        if (replay == nullptr || replay->maze == nullptr)
        {
            ADD_FAILURE() << "no replay screen";
            return {};
        }
        EXPECT_TRUE(FramesUntil([&] { return replay->replay->Finished(); }, 6000));
        host.Seconds(2.0f);
        return PlacesOf(*replay->maze);
    }

    SceneHost host;
    SolveLogic* solve = nullptr;
};

// The items of the maze whose ids are not among the places.
std::set<int32_t> Missing(const std::vector<Placed>& items, const Places& places)
{
    std::set<int32_t> missing;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!places.count(int32_t(i)))
            missing.insert(int32_t(i));
    return missing;
}

using Tiles = std::pair<int32_t, int32_t>;
Tiles TileOf(const Places& places, int32_t id)
{
    const auto found = places.find(id);
    return found == places.end() ? Tiles(-9, -9) : Tiles(std::get<0>(found->second), std::get<1>(found->second));
}

TEST(MazePlay, APortalPutsTheHeroOnItsExitWithoutAWalkAndTheReplayDoesTheSame)
{
    // The hero walks right from the start at (0, 2) into the portal at (1, 2); its exit lies
    // elsewhere, with coins and a walled-in chest on the straight way there.
    struct Case
    {
        const char* name;
        int exitX, exitY;
        std::vector<Placed> more;
    };
    const std::vector<Case> cases = {
        {"beside, across the walk", 1, 3, {}},
        {"beside, along the row", 2, 2, {{4, 2, "coin"}}},
        {"far along the row", 5, 2, {{3, 2, "coin"}, {4, 2, "coin"}}},
        {"behind walls", 5, 2,
         {{3, 2, "coinChest"}, {2, 2, "wall"}, {4, 2, "wall"}, {3, 1, "wall"}, {3, 3, "wall"}, {5, 1, "wall"},
          {5, 3, "wall"}, {6, 2, "wall"}}},
        {"on another row", 4, 0, {{2, 1, "coin"}, {3, 1, "coinPile"}}},
        {"behind the start", 0, 4, {{0, 3, "coin"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Placed> items = {{0, 2, "start"}, {1, 2, "portalIn", 2}, {c.exitX, c.exitY, "portalOut"}};
        items.insert(items.end(), c.more.begin(), c.more.end());
        Play play(MazeOf(7, 5, items));
        ASSERT_NE(play.solve, nullptr);
        const Places before = PlacesOf(*play.solve->maze);
        play.Step(&SolveLogic::TryHeroRight);
        play.host.Seconds(2.0f);
        const Places solved = PlacesOf(*play.solve->maze);
        EXPECT_EQ(TileOf(solved, -1), Tiles(c.exitX, c.exitY));
        EXPECT_LT(play.solve->hero->ratioToNewTile, 0) << "standing";
        EXPECT_FLOAT_EQ(play.solve->hero->position.x, float(c.exitX));
        EXPECT_FLOAT_EQ(play.solve->hero->position.y, float(c.exitY));
        // Nothing on the way was met: every item stands where it stood, no coin was gained, and the
        // exit's own list (which would send him back) never ran.
        Places untouched = solved;
        untouched.erase(-1);
        Places placed = before;
        placed.erase(-1);
        EXPECT_EQ(untouched, placed);
        EXPECT_EQ(play.solve->moneyGained, 0);
        const auto recorded = play.Recorded();
        EXPECT_EQ(std::count(recorded.begin(), recorded.end(), std::pair<int32_t, std::string>(-1, "teleport")), 1);
        for (const auto& [id, key] : recorded)
            EXPECT_NE(id, 2) << key;
        EXPECT_EQ(play.Replayed(), solved);
    }
}

TEST(MazePlay, ACratePushedIntoAPitIsGoneInTheReplayToo)
{
    // The hero at (0, 1) pushes the crate at (1, 1) into the pit at (2, 1), then walks over the
    // filled pit.
    const std::vector<Placed> items = {{0, 1, "start"}, {1, 1, "crate"}, {2, 1, "pit"}};
    Play play(MazeOf(5, 3, items));
    ASSERT_NE(play.solve, nullptr);
    play.Step(&SolveLogic::TryHeroRight);
    play.Step(&SolveLogic::TryHeroRight);
    play.Step(&SolveLogic::TryHeroRight);
    const Places solved = PlacesOf(*play.solve->maze);
    EXPECT_EQ(TileOf(solved, -1), Tiles(3, 1));
    EXPECT_EQ(Missing(items, solved), std::set<int32_t>{1});
    EXPECT_EQ(std::get<2>(solved.at(2)), "filled");
    const Places replayed = play.Replayed();
    EXPECT_EQ(Missing(items, replayed), Missing(items, solved));
    EXPECT_EQ(replayed, solved);
}

TEST(MazePlay, ARunOfIceSlidesToItsEndOrToWhatStopsItAndTheReplayDoesTheSame)
{
    // The hero at (0, 1) steps right onto a run of ice; past it the row ends, or holds the items.
    struct Ending
    {
        std::vector<const char*> types; // none: the maze's edge
        int stopsAt;                    // the hero's column past the run's last tile (0: on it)
        bool wins;
    };
    const Ending endings[] = {{{"wall"}, 0, false},
                              {{"crate"}, 1, false},
                              {{"crate", "wall"}, 0, false},
                              {{"finish"}, 1, true},
                              {{}, 0, false}};
    for (int run = 1; run <= 5; ++run)
        for (const Ending& ending : endings)
        {
            std::string name = std::to_string(run) + " ice, then";
            for (const char* type : ending.types)
                name += std::string(" ") + type;
            SCOPED_TRACE(ending.types.empty() ? name + " the edge" : name);
            std::vector<Placed> items = {{0, 1, "start"}};
            for (int x = 1; x <= run; ++x)
                items.push_back({x, 1, "ice"});
            for (std::size_t i = 0; i < ending.types.size(); ++i)
                items.push_back({run + 1 + int(i), 1, ending.types[i]});
            Play play(MazeOf(run + 1 + (ending.types.empty() ? 0 : 3), 3, items));
            ASSERT_NE(play.solve, nullptr);
            play.Step(&SolveLogic::TryHeroRight);
            const Places solved = PlacesOf(*play.solve->maze);
            EXPECT_EQ(TileOf(solved, -1), Tiles(run + ending.stopsAt, 1));
            EXPECT_EQ(play.solve->won, ending.wins);
            EXPECT_EQ(play.Replayed(), solved);
        }
}

TEST(MazePlay, AHeroPushingACrateAlongIceNeverGetsPastItAndTheReplayDoesTheSame)
{
    // The hero at (0, 1) pushes the crate at (1, 1) along a run of ice ending in a wall or a pit,
    // swiping right every 15 frames (a swipe while he walks waits for his arrival).
    for (int run = 1; run <= 3; ++run)
        for (const char* ending : {"wall", "pit"})
        {
            SCOPED_TRACE(std::to_string(run) + " ice, then a " + ending);
            std::vector<Placed> items = {{0, 1, "start"}, {1, 1, "crate"}};
            for (int x = 2; x <= run + 1; ++x)
                items.push_back({x, 1, "ice"});
            items.push_back({run + 2, 1, ending});
            Play play(MazeOf(run + 4, 3, items));
            ASSERT_NE(play.solve, nullptr);
            Maze& maze = *play.solve->maze;
            const Item& hero = *play.solve->hero;
            int overtaken = 0;
            for (int swipe = 0; swipe < 3 * (run + 3); ++swipe)
            {
                play.solve->SwipeRight();
                for (int frame = 0; frame < 15; ++frame)
                {
                    play.host.Frame();
                    const Item* crate = maze.ItemWithId(1);
                    if (Alive(crate) && hero.position.x > crate->position.x - 0.5f && overtaken++ == 0)
                        ADD_FAILURE() << "the hero at x " << hero.position.x << " reached the crate at x "
                                      << crate->position.x << " on swipe " << swipe;
                }
            }
            ASSERT_TRUE(play.FramesUntil([&] { return hero.ratioToNewTile < 0; }, 600));
            play.host.Seconds(1.0f);
            const Places solved = PlacesOf(maze);
            if (std::string(ending) == "wall")
            {
                EXPECT_EQ(TileOf(solved, -1), Tiles(run, 1)) << "behind the crate";
                EXPECT_EQ(TileOf(solved, 1), Tiles(run + 1, 1)) << "on the last ice, before the wall";
            }
            else
            {
                EXPECT_EQ(Missing(items, solved), std::set<int32_t>{1}) << "the crate went into the pit";
                EXPECT_EQ(std::get<2>(solved.at(int32_t(items.size()) - 1)), "filled");
                EXPECT_EQ(TileOf(solved, -1), Tiles(run + 3, 1)) << "over the filled pit to the edge";
            }
            EXPECT_EQ(play.Replayed(), solved);
        }
}

TEST(MazePlay, GlueHoldsTheHeroItsSecondWhetherHeWalksOrSlidesOntoItAndTheReplayDoesTheSame)
{
    // The hero at (0, 1) steps right over a run of ice (or none) onto glue, and tries to walk on.
    for (int run = 0; run <= 3; ++run)
    {
        SCOPED_TRACE(std::to_string(run) + " ice before the glue");
        std::vector<Placed> items = {{0, 1, "start"}};
        for (int x = 1; x <= run; ++x)
            items.push_back({x, 1, "ice"});
        items.push_back({run + 1, 1, "glue"});
        Play play(MazeOf(run + 3, 3, items));
        ASSERT_NE(play.solve, nullptr);
        const Item& hero = *play.solve->hero;
        const Item* glue = play.solve->maze->ItemWithId(int32_t(items.size()) - 1);
        ASSERT_TRUE(play.solve->TryHeroRight());
        ASSERT_TRUE(play.FramesUntil([&] { return hero.IsCollidingWith(glue); }, 600)) << "the squelch";
        play.host.Seconds(0.95f);
        EXPECT_EQ(TileOf(PlacesOf(*play.solve->maze), -1), Tiles(run + 1, 1));
        EXPECT_FALSE(play.solve->TryHeroRight()) << "held";
        play.host.Seconds(0.1f);
        EXPECT_TRUE(play.solve->TryHeroRight()) << "let go after a second";
        ASSERT_TRUE(play.FramesUntil([&] { return hero.ratioToNewTile < 0; }, 600));
        play.host.Seconds(1.0f);
        const Places solved = PlacesOf(*play.solve->maze);
        EXPECT_EQ(TileOf(solved, -1), Tiles(run + 2, 1));
        EXPECT_EQ(play.Replayed(), solved);
    }
}

TEST(MazePlay, APortalOntoIceSlidesTheHeroOnTheWayHeWalkedInAndTheReplayDoesTheSame)
{
    // The hero steps from the start into the portal beside it; its exit at (3, 3) lies on one tile
    // of ice in the middle of the floor.
    struct Case
    {
        const char* name;
        int startX, startY, dx, dy;
    };
    const Case cases[] = {{"walking right", 0, 0, 1, 0},
                          {"walking left", 6, 0, -1, 0},
                          {"walking up", 0, 0, 0, 1},
                          {"walking down", 0, 6, 0, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Placed> items = {{c.startX, c.startY, "start"},
                                           {c.startX + c.dx, c.startY + c.dy, "portalIn", 2},
                                           {3, 3, "portalOut"},
                                           {3, 3, "ice"}};
        Play play(MazeOf(7, 7, items));
        ASSERT_NE(play.solve, nullptr);
        play.Step(c.dx > 0   ? &SolveLogic::TryHeroRight
                  : c.dx < 0 ? &SolveLogic::TryHeroLeft
                  : c.dy > 0 ? &SolveLogic::TryHeroUp
                             : &SolveLogic::TryHeroDown);
        play.host.Seconds(1.0f);
        const Places solved = PlacesOf(*play.solve->maze);
        EXPECT_EQ(TileOf(solved, -1), Tiles(3 + c.dx, 3 + c.dy));
        EXPECT_LT(play.solve->hero->ratioToNewTile, 0) << "standing";
        const auto recorded = play.Recorded();
        EXPECT_EQ(std::count(recorded.begin(), recorded.end(), std::pair<int32_t, std::string>(-1, "slide")), 1);
        EXPECT_EQ(play.Replayed(), solved);
    }
}
} // namespace MazePlayTests
