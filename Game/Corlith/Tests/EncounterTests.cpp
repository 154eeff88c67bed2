/*
 * Builds tiny mazes in a MazeWorldScope, moves or places their items, and compares what the items
 * and the recording resolver and host hold afterwards. ReadMaze already starts the sight,
 * neighbour and hint tests in solve mode, so host.solve is set before reading and old resolver
 * calls are cleared before the step under test. Some cases walk items through real updates; others
 * call a pair test directly to pin a boundary. The recorded pairs name the item called for first
 * and the other item second.
 */
#include <gtest/gtest.h>

#include "Game/Corlith/Tests/MazeTestSupport.h"

namespace EncounterTests
{
using namespace MazeTesting;

TEST(MazeEncounters, AWalkAtSixtyFramesMeetsACoinOnce)
{
    MazeWorldScope world;
    world.host.solve = true;
    auto maze = ReadMaze(6, 1, {{0, 0, "hero", 0}, {2, 0, "coin", 1}});
    Item& hero = *maze->ItemWithId(0);
    RunFrames(*maze, 2);
    // Calls recorded while the maze was read and settled are dropped, so the exact lists compared
    // below cover the walk alone.
    world.resolver.calls.clear();
    int frames = 0;
    for (int tile = 0; tile < 4; ++tile)
    {
        ASSERT_TRUE(hero.WalkRight(0, false)) << tile;
        EXPECT_FLOAT_EQ(hero.speed, 3.0f);
        if (tile == 0)
            hero.sprites[0]->AdvanceFrame(); // the walk's frame 1 sounds the left foot
        int steps = 0;
        // The ratio is negative once the item stands on its tile again. The cap of 100 ends the
        // loop if the walk never arrives, so the step check fails instead of hanging.
        while (hero.ratioToNewTile >= 0 && steps < 100)
        {
            // At speed 3 a frame adds 3/60 = 0.05 to the ratio. Twenty frames add up to about 1,
            // and float rounding may cost one more, so both 20 and 21 pass.
            maze->Update(1.0f / 60.0f);
            ++steps;
        }
        EXPECT_NEAR(steps, 20.5, 0.5) << "a tile at 3 tiles a second, arrival past the ratio 1";
        frames += steps;
    }
    EXPECT_EQ(hero.tile, maze->TileAt(4, 0));
    EXPECT_EQ(hero.position.x, 4.0f) << "snapped to the tile centre";
    EXPECT_EQ(hero.currentAnimation, "idle");
    // The walk from tile 0 to 4 crosses the coin on tile 2. Whole lists are compared, so a second
    // meeting, or one told to only one side, would fail.
    EXPECT_EQ(CallsOf(world.resolver, "trigger", "collide"), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(CallsOf(world.resolver, "uncollide"), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 0}}));
    EXPECT_TRUE(hero.collidingWith.empty());
    // no floor item has footsteps: the path data's
    EXPECT_NE(std::find(world.host.sounds.begin(), world.host.sounds.end(), "stepL"), world.host.sounds.end());
}

TEST(MazeEncounters, TheCollisionSquareAndItsBoundaries)
{
    MazeWorldScope world;
    auto maze = ReadMaze(3, 1, {{0, 0, "hero", 0}, {1, 0, "crate", 1}});
    Item& a = *maze->ItemWithId(0);
    Item& b = *maze->ItemWithId(1);
    // The collision test measures between the halfwayLastTwoMoves points, so these are set instead
    // of the items' positions; only the height is taken from position.
    auto place = [&](float dx, float dy = 0) {
        a.halfwayLastTwoMoves = Vector2f(0, 0);
        b.halfwayLastTwoMoves = Vector2f(dx, dy);
    };
    struct Step
    {
        // The same pair is carried through all steps, so the order matters. A collision starts
        // nearer than it ends: 0.8 starts none after 0.9, yet keeps the one begun at 0.7, and 0.85
        // ends it.
        float dx;
        bool colliding;
    } steps[] = {{0.9f, false}, {0.8f, false}, {0.7f, true}, {0.8f, true}, {0.85f, false}, {0.75f, true}};
    for (const Step& s : steps)
    {
        place(s.dx);
        maze->TestForCollision(a, b);
        EXPECT_EQ(!a.collidingWith.empty(), s.colliding) << s.dx;
        EXPECT_EQ(!b.collidingWith.empty(), s.colliding) << s.dx;
    }
    // the last move widens the reach
    maze->TestForCollision(a, b);
    // The pair is still colliding from 0.75. At 0.95 it would part, as it did at 0.85, but half a
    // last move of 0.2 keeps it together.
    place(0.95f);
    a.halfLastMoveDistance = 0.2f;
    maze->TestForCollision(a, b);
    EXPECT_FALSE(a.collidingWith.empty());
    a.halfLastMoveDistance = 0;
    place(2, 0);
    maze->TestForCollision(a, b);
    ASSERT_TRUE(a.collidingWith.empty());

    // raised items start nothing, but a collision begun on the ground outlives a rise
    place(0.5f);
    a.position.height = 0.5f;
    maze->TestForCollision(a, b);
    EXPECT_TRUE(a.collidingWith.empty());
    a.position.height = 0;
    maze->TestForCollision(a, b);
    // The collision was begun at height 0 just above, so even a height of 3 does not end it; only
    // the distance of 3 set below does.
    a.position.height = 3;
    maze->TestForCollision(a, b);
    EXPECT_FALSE(a.collidingWith.empty());
    a.position.height = 0;
    place(3);
    maze->TestForCollision(a, b);
    // Only b names a. Testing both argument orders shows that one side's mark is enough to keep
    // the pair apart.
    b.cannotCollideWith = &a;
    place(0.1f);
    maze->TestForCollision(a, b);
    maze->TestForCollision(b, a);
    EXPECT_TRUE(a.collidingWith.empty());
}

TEST(MazeEncounters, SightReachesFourTilesUnlessSomethingBlocks)
{
    MazeWorldScope world;
    world.host.solve = true;
    struct Case
    {
        int coinX;
        bool wallBetween;
        bool sees;
    } cases[] = {{4, false, true}, {5, false, false}, {1, false, true}, {4, true, false}};
    for (const Case& c : cases)
    {
        world.resolver.calls.clear();
        std::vector<Placement> items = {{0, 0, "eye", 0}, {c.coinX, 0, "coin", 1}};
        if (c.wallBetween)
            items.push_back({2, 0, "wall", 2});
        // Reading the maze runs the sight test itself, with no frame needed, so the calls must be
        // cleared before this line and not after it.
        auto maze = ReadMaze(6, 1, items);
        const auto seen = CallsOf(world.resolver, "trigger", "seeRight");
        EXPECT_EQ(seen == (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}), c.sees) << c.coinX << " " << c.wallBetween;
    }
    // in build mode reaching a tile starts no tests
    world.host.solve = false;
    world.resolver.calls.clear();
    // The coin is one tile away, a distance seen in the cases above, so only the mode can explain
    // the silence.
    auto building = ReadMaze(6, 1, {{0, 0, "eye", 0}, {1, 0, "coin", 1}});
    EXPECT_TRUE(CallsOf(world.resolver, "trigger", "seeRight").empty());
}

TEST(MazeEncounters, NeighboursSkipASecondItemBetweenTiles)
{
    MazeWorldScope world;
    world.host.solve = true;
    auto maze = ReadMaze(3, 1, {{0, 0, "friend", 0}, {1, 0, "hero", 1}});
    Item& friendItem = *maze->ItemWithId(0);
    Item& hero = *maze->ItemWithId(1);
    EXPECT_EQ(friendItem.neighbourWith, std::vector<Item*>{&hero}) << "read in solve mode, the pair is tested once";
    friendItem.neighbourWith.clear();
    hero.neighbourWith.clear();
    // A ratio of 0 or more means between tiles, and -1 means standing. The pair is skipped when
    // the halfway item is the second argument, but as the first it is still joined.
    friendItem.ratioToNewTile = 0.5f;
    maze->TestForNeighbour(hero, friendItem);
    EXPECT_TRUE(hero.neighbourWith.empty());
    maze->TestForNeighbour(friendItem, hero);
    EXPECT_EQ(hero.neighbourWith, std::vector<Item*>{&friendItem});
    friendItem.ratioToNewTile = -1;

    // walking away ends it
    RunFrames(*maze, 2);
    world.resolver.calls.clear();
    ASSERT_TRUE(hero.WalkRight(0, false));
    // No frame runs after WalkRight, so the pair must part when the walk starts, with the walker
    // told first.
    EXPECT_EQ(CallsOf(world.resolver, "unneighbour"), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {0, 1}}));
}

TEST(MazeEncounters, AHintShowsOnceAfterArrivalOnTheStart)
{
    MazeWorldScope world;
    world.host.solve = true;
    DictPtr dict = MakeMazeDictionary(2, 1, {{0, 0, "start", 0}, {0, 0, "hero", 1}});
    // The hint has to be in the dictionary before Deserialize, because the hero's arrival on the
    // start tile during reading is what shows it.
    dict->Find("tiles")->AsList().list->at(0).AsDict().dict->Set("hint", GSValue("Find the cup"));
    auto maze = MazeSerialization::Deserialize(*dict, false);
    ASSERT_TRUE(maze);
    EXPECT_EQ(world.host.sagesShown, (std::vector<std::pair<std::string, float>>{{"Find the cup", 2.5f}}));
    Item& hero = *maze->ItemWithId(1);
    RunFrames(*maze, 2);
    ASSERT_TRUE(hero.WalkRight(0, false));
    RunFrames(*maze, 30);
    EXPECT_EQ(world.host.sagesHidden, 1) << "a tile without a hint hides the guide";
    ASSERT_TRUE(hero.WalkLeft(0, false));
    RunFrames(*maze, 30);
    EXPECT_EQ(world.host.sagesShown.size(), 1u) << "the hint was cleared";
}

TEST(MazeEncounters, PausesAndReplaysStopTheClockAndTheTests)
{
    MazeWorldScope world;
    world.host.solve = true;
    auto maze = ReadMaze(3, 1, {{0, 0, "hero", 0}, {1, 0, "coin", 1}});
    RunFrames(*maze, 3, 0.25f);
    EXPECT_FLOAT_EQ(maze->mazeLifeTime, 0.75f);
    world.host.solvePaused = true;
    RunFrames(*maze, 3, 0.25f);
    EXPECT_FLOAT_EQ(maze->mazeLifeTime, 0.75f);
    world.host.solvePaused = false;

    world.host.replay = true;
    Item& hero = *maze->ItemWithId(0);
    Item& coin = *maze->ItemWithId(1);
    // Both points are now equal, well inside the collision distance, so the empty list below can
    // only come from the replay.
    hero.halfwayLastTwoMoves = coin.halfwayLastTwoMoves;
    maze->NeedsUpdate(hero);
    maze->Update(0.01f);
    EXPECT_TRUE(hero.collidingWith.empty()) << "replays collide nothing on their own";
}
} // namespace EncounterTests
