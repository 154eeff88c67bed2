/*
 * Checks how items walk, slide, jump and leave a one-row maze built from a list of placements.
 * Each test opens a MazeWorldScope before reading its maze, then steps the maze in fixed time
 * slices, so durations come out as counts of frames. The state read back is the item's own: its
 * tile, its ratioToNewTile, which is negative while no move runs, and walkingEnabled, which gates
 * walks.
 */
#include <gtest/gtest.h>

#include "Game/Corlith/Tests/MazeTestSupport.h"

namespace MovementTests
{
using namespace MazeTesting;

TEST(ItemMovement, PushingNeedsRoomBeyondTheCrate)
{
    MazeWorldScope world;
    struct Case
    {
        int width;
        bool wallBeyond;
        bool allowed;
    } cases[] = {{3, false, true}, {2, false, false}, {3, true, false}};
    // Width 3 leaves tile 2 free behind the crate, so the push is allowed; width 2 ends the grid
    // there and a wall on tile 2 fills it, so both refuse.
    for (const Case& c : cases)
    {
        std::vector<Placement> items = {{0, 0, "hero", 0}, {1, 0, "crate", 1}};
        if (c.wallBeyond)
            items.push_back({2, 0, "wall", 2});
        auto maze = ReadMaze(c.width, 1, items);
        Item& hero = *maze->ItemWithId(0);
        RunFrames(*maze, 1);
        EXPECT_EQ(hero.CanWalkRight(), c.allowed) << c.width << " " << c.wallBeyond;
        // a refused walk changes nothing
        const std::string animation = hero.currentAnimation;
        EXPECT_EQ(hero.WalkRight(0, false), c.allowed);
        if (!c.allowed)
        {
            EXPECT_EQ(hero.tile, maze->TileAt(0, 0));
            EXPECT_EQ(hero.currentAnimation, animation);
            EXPECT_LT(hero.ratioToNewTile, 0);
        }
    }
}

TEST(ItemMovement, HalfBlockingYieldsToTheOverride)
{
    MazeWorldScope world;
    auto maze = ReadMaze(2, 1, {{0, 0, "hero", 0}, {1, 0, "fence", 1}});
    Item& hero = *maze->ItemWithId(0);
    EXPECT_FALSE(hero.CanWalkRight()) << "walking starts only after the appearance";
    RunFrames(*maze, 1);
    EXPECT_FALSE(hero.WalkRight(0, false));
    EXPECT_FALSE(hero.TryWalkingTo(maze->TileAt(1, 0), 0, false, false));
    // The 2 becomes the speed read below, and the last argument lifts the fence's half block,
    // which refused the same target just above.
    EXPECT_TRUE(hero.TryWalkingTo(maze->TileAt(1, 0), 2, false, true));
    EXPECT_FLOAT_EQ(hero.speed, 2.0f);
    EXPECT_EQ(hero.lastDirection, 1);
    EXPECT_TRUE(hero.isFacingRight) << "a turning walker faces the way it walks";
    // no change of mind unless allowed
    EXPECT_FALSE(hero.TryWalkingTo(maze->TileAt(0, 0), 0, false, true));
}

TEST(ItemMovement, SlidesJumpsAndSpeedEasingTakeTheirTimes)
{
    MazeWorldScope world;
    auto maze = ReadMaze(5, 1, {{1, 0, "crate", 0}, {4, 0, "hero", 1}});
    Item& crate = *maze->ItemWithId(0);
    Item& hero = *maze->ItemWithId(1);
    RunFrames(*maze, 1);
    // entering from the right: the slide goes on to the left
    crate.position.SetPosition(Vector2f(1.4f, 0));
    crate.Slide();
    EXPECT_EQ(crate.tile, maze->TileAt(0, 0));
    int frames = 0;
    // The cap makes a slide that never ends fail the time check instead of hanging; 0.25 s is 250
    // steps, give or take 3.
    while (crate.ratioToNewTile >= 0 && frames < 1000)
    {
        maze->Update(0.001f);
        ++frames;
    }
    EXPECT_NEAR(frames * 0.001f, 0.25f, 0.003f);

    hero.JumpToTile(*maze->TileAt(2, 0));
    EXPECT_FALSE(hero.walkingEnabled);
    EXPECT_FLOAT_EQ(hero.position.rotation, 360.0f);
    frames = 0;
    while (hero.ratioToNewTile >= 0 && frames < 2000)
    {
        maze->Update(0.001f);
        ++frames;
    }
    EXPECT_NEAR(frames * 0.001f, 1 / 2.2f, 0.003f);
    RunFrames(*maze, 200, 0.001f);
    EXPECT_TRUE(hero.walkingEnabled) << "walking comes back 0.2 s after the jump";

    hero.targetSpeedMultiplier = 0.5f;
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i)
    {
        maze->NeedsUpdate(hero);
        maze->Update(0.5f);
        seen.push_back(hero.speedMultiplier);
    }
    // The multiplier is 0.6 after 2 s and reaches the target of 0.5 after 2.5 s; the sixth reading
    // shows that it stops there and does not overshoot.
    EXPECT_NEAR(seen[3], 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(seen[4], 0.5f);
    EXPECT_FLOAT_EQ(seen[5], 0.5f);
}

TEST(ItemMovement, ASlidesLockKeepsWalksOffButNotTheSlideOnWhichWalkingTurnedOffStops)
{
    MazeWorldScope world;
    auto maze = ReadMaze(5, 1, {{0, 0, "crate", 0}});
    Item& crate = *maze->ItemWithId(0);
    RunFrames(*maze, 1);
    // entering from the left: the slide goes on to the right
    crate.position.SetPosition(Vector2f(-0.4f, 0));
    crate.Slide();
    ASSERT_EQ(crate.tile, maze->TileAt(1, 0));
    RunFrames(*maze, 10);
    ASSERT_FALSE(crate.walkingEnabled) << "0.167 s into the slide's 0.2 s lock";
    EXPECT_FALSE(crate.TryWalkingTo(maze->TileAt(2, 0), 0, true, false));
    crate.Slide();
    EXPECT_EQ(crate.tile, maze->TileAt(2, 0)) << "the next tile's slide";
    // Sixteen frames in all are 0.267 s, past the first slide's 0.2 s lock but only 0.1 s into the
    // second one's.
    RunFrames(*maze, 6);
    EXPECT_FALSE(crate.walkingEnabled) << "the first slide's timer leaves the second slide's lock";
    crate.SetWalkingEnabled(false);
    crate.Slide();
    EXPECT_EQ(crate.tile, maze->TileAt(2, 0)) << "walking turned off by an action ends the run";
}

TEST(ItemMovement, AForcedWalkOffTheGridDriftsFadesAndGoes)
{
    MazeWorldScope world;
    auto maze = ReadMaze(2, 1, {{1, 0, "crate", 0}});
    Item& crate = *maze->ItemWithId(0);
    // No frame runs first: a forced walk does not wait for the appearance, as CanWalkRight does.
    // The crate leaves its tile's list at once, while the maze's own list is checked only after
    // the fade.
    crate.ForceWalkRight(0);
    EXPECT_EQ(crate.tile, nullptr);
    EXPECT_TRUE(maze->TileAt(1, 0)->items.empty());
    int frames = 0;
    while (!crate.destroyed && frames < 100)
    {
        maze->Update(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_TRUE(crate.destroyed);
    EXPECT_NEAR(frames / 60.0f, 1 / 3.0f, 0.02f);
    EXPECT_TRUE(maze->items.empty());
}
} // namespace MovementTests
