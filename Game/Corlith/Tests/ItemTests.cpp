/*
 * Puts items into small mazes and checks what their data, animations, movement and appearance make
 * of them. The tests read a maze through ReadMaze, or build an item by hand when fields have to be
 * set before Init, and then step the maze with Update or RunFrames. MazeWorldScope comes first in
 * each test and holds the host whose mode flags steer the items and whose sound list records what
 * they played. Sprite frames are advanced by hand, so those checks do not depend on timing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Corlith/Tests/MazeTestSupport.h"

namespace ItemTests
{
using namespace MazeTesting;

TEST(ItemData, AThreeLevelChainMergesNearestFirst)
{
    MazeWorldScope world;
    auto maze = ReadMaze(1, 1, {{0, 0, "pup", 0}});
    Item& pup = *maze->items[0];
    EXPECT_EQ(pup.type, "pup");
    EXPECT_FLOAT_EQ(pup.collisionSize, 0.25f);           // pup's own size
    EXPECT_FLOAT_EQ(pup.position.zBonus, 2.0f);          // the parent's state key, merged in
    EXPECT_EQ(pup.GetAttributes(), std::vector<std::string>{"animal"}); // the grandparent's
    // A list does not merge like a dictionary does: the nearest level's list wins outright, so no
    // entries from levels further up appear here.
    EXPECT_EQ(*pup.data->Find("tags"), GSValue::MakeList({GSValue("bark")})) << "lists are replaced whole";
    EXPECT_FLOAT_EQ(pup.scale, 2.0f);
    EXPECT_FLOAT_EQ(pup.position.scale, 2.0f) << "an item that appears at once shows at its scale";
}

TEST(ItemData, TheInitialStateFollowsThePlayMode)
{
    MazeWorldScope world;
    struct Case
    {
        // The bare state needs solve and noCoins together; the last two cases set one of them each
        // and stay idle.
        bool build, solve, noCoins;
        const char* state;
    } cases[] = {{true, false, false, "plan"}, {false, true, true, "bare"}, {false, true, false, "idle"}, {false, false, true, "idle"}};
    for (const Case& c : cases)
    {
        // The item picks its state while the maze is read, so the flags must be set before
        // ReadMaze. All three are assigned each time because the host is shared by the cases.
        world.host.build = c.build;
        world.host.solve = c.solve;
        world.host.noCoins = c.noCoins;
        auto maze = ReadMaze(1, 1, {{0, 0, "builder", 0}});
        EXPECT_EQ(maze->items[0]->state, c.state);
    }
}

TEST(ItemAnimation, AOneShotReturnsToIdleAtItsAppendedLastFrame)
{
    MazeWorldScope world;
    auto maze = ReadMaze(1, 1, {{0, 0, "coin", 0}});
    Item& coin = *maze->items[0];
    coin.SetAnimation("appear", true, false);
    MazeObject& sprite = *coin.sprites[0];
    // The last picture is appended once more. Reaching that extra frame ends the animation, so
    // coinB gets its full time on screen first.
    EXPECT_EQ(sprite.frames, (std::vector<std::string>{"coinA", "coinB", "coinB"}));
    // Index 0 goes to 1, the real coinB, and the animation still runs. The next advance reaches
    // index 2, the appended copy, and switches to idle at frame 0.
    sprite.AdvanceFrame();
    EXPECT_EQ(coin.currentAnimation, "appear");
    sprite.AdvanceFrame();
    EXPECT_EQ(coin.currentAnimation, "idle");
    EXPECT_EQ(sprite.frames, (std::vector<std::string>{"coin0", "coin1"}));
    EXPECT_EQ(sprite.currentIndex, 0);
    // an animation the state lacks changes nothing
    coin.SetAnimation("dance", false, false);
    EXPECT_EQ(coin.currentAnimation, "idle");
}

TEST(ItemAnimation, PlaceholdersTakeTheReplacementsInOrder)
{
    MazeWorldScope world;
    auto maze = ReadMaze(2, 1, {});
    for (auto [replacements, head] : {std::pair{std::vector<std::string>{"knight", "elf"}, "elfhead"},
                                      {std::vector<std::string>{"knight"}, "[2]head"}})
    {
        // Built by hand because the replacements have to be in place before Init turns the
        // placeholders into frame names.
        Item& hero = maze->CreateItem();
        hero.maze = maze.get();
        hero.itemId = -1;
        hero.type = "hero";
        hero.tile = maze->TileAt(0, 0);
        hero.animationFrameReplacements = replacements;
        hero.Init();
        ASSERT_EQ(hero.sprites.size(), 2u);
        EXPECT_EQ(hero.sprites[0]->frames, std::vector<std::string>{"knightbody"});
        // With two replacements [2] becomes elf, giving elfhead. With one there is nothing for
        // [2], and the placeholder stays in the name as it is.
        EXPECT_EQ(hero.sprites[1]->frames, std::vector<std::string>{head});
        // the hero's second sub-sprite sits a little lower, in front
        EXPECT_FLOAT_EQ(hero.sprites[1]->localPosition.y, -0.02f);
        EXPECT_TRUE(hero.sprites[0]->randomStart) << "idle starts at a random frame";
    }
}

// Heights at which the item turned from falling to rising (or stopped), and the landing speeds.
struct Landings
{
    std::vector<float> speeds;
    bool rested = false;
};

// Steps the maze until the item lies still on the ground or 20000 frames have passed, so an item
// that never settles ends with rested false instead of hanging the test.
Landings DropFrom(Maze& maze, Item& item, float height, float dt)
{
    item.position.SetHeight(height);
    item.position.heightSpeed = 0;
    Landings out;
    float before = 0;
    for (int frame = 0; frame < 20000 && !out.rested; ++frame)
    {
        maze.Update(dt);
        const float now = item.position.heightSpeed;
        // A landing is a fall speed that turns to zero or upwards within one frame. The speed
        // before that frame lacks the frame's own pull, so gravity times dt is added to get the
        // speed at impact.
        if (before < 0 && now >= 0)
            out.speeds.push_back(-before + item.position.gravity * dt);
        // Both comparisons are exact, so this relies on the landing setting height and speed to
        // zero and not merely close to it.
        out.rested = item.position.height == 0 && now == 0;
        before = now;
    }
    return out;
}

TEST(ItemPosition, ADropFromFourBouncesTwiceThenRests)
{
    MazeWorldScope world;
    auto maze = ReadMaze(1, 1, {{0, 0, "crate", 0}});
    Item& crate = *maze->items[0];
    RunFrames(*maze, 2);
    // Sounds from the settling frames must not count towards the drop.
    world.host.sounds.clear();
    // The small step keeps the error low: the speeds below imply a gravity of 150, so one frame
    // changes the speed by 0.075, well inside the tolerance of 0.2.
    const Landings landings = DropFrom(*maze, crate, 4, 0.0005f);
    ASSERT_EQ(landings.speeds.size(), 3u);
    // The square root of 2 * 150 * 4 is 34.64. Each bounce keeps half the speed, giving 17.32 and
    // 8.66, and 8.66 is too slow to bounce again.
    EXPECT_NEAR(landings.speeds[0], 34.64f, 0.2f);
    EXPECT_NEAR(landings.speeds[1], 17.32f, 0.2f);
    EXPECT_NEAR(landings.speeds[2], 8.66f, 0.2f);
    EXPECT_TRUE(landings.rested);
    EXPECT_EQ(world.host.sounds, std::vector<std::string>{"land"}) << "only the first landing is loud";
}

TEST(ItemPosition, LandingThresholdsAreStrict)
{
    MazeWorldScope world;
    auto maze = ReadMaze(1, 1, {{0, 0, "crate", 0}});
    Item& crate = *maze->items[0];
    RunFrames(*maze, 2);
    struct Case
    {
        // Speeds at the limits and just past them: 12 does not bounce but 12.5 does, and 30 is
        // silent but 30.5 is heard.
        float speed;
        bool bounces, sound;
    } cases[] = {{-12.0f, false, false}, {-12.5f, true, false}, {-30.0f, true, false}, {-30.5f, true, true}};
    for (const Case& c : cases)
    {
        world.host.sounds.clear();
        // Without gravity the item hits the ground at exactly the speed of the case. At 12 it
        // moves 0.012 in the single step, far more than the 0.0001 left to fall.
        crate.position.gravity = 0;
        crate.position.height = 0.0001f;
        crate.position.heightSpeed = c.speed;
        // The fields are written directly, so the item is marked and handed to the maze by hand.
        // DropFrom goes through SetHeight and needs neither.
        crate.position.needsUpdate = true;
        maze->NeedsUpdate(crate);
        maze->Update(0.001f);
        EXPECT_EQ(crate.position.heightSpeed > 0, c.bounces) << c.speed;
        EXPECT_EQ(!world.host.sounds.empty(), c.sound) << c.speed;
    }
}

TEST(ItemPosition, ScalePivotMirroringAndDepth)
{
    MazeWorldScope world;
    auto maze = ReadMaze(3, 3, {{1, 1, "crate", 0}, {2, 2, "hero", 1}});
    Item& crate = *maze->items[0];
    Item& hero = *maze->items[1];
    RunFrames(*maze, 2);
    crate.position.Scale(2, 0);
    // The root object is read only after this call, which carries the position's values over to
    // it.
    crate.position.DoAnActualUpdate();
    EXPECT_FLOAT_EQ(crate.Root().position.y, 2.0f) << "twice the size, one tile higher";
    EXPECT_FLOAT_EQ(crate.Root().scale.x, 2.0f);
    crate.position.Scale(1, 0);
    crate.position.SetPivot(Vector2f(0.2f, 0));
    crate.position.FlipHorizontal(true);
    crate.position.DoAnActualUpdate();
    // The mirrored pivot counts to the left: the tile's 1 less 0.2 gives 0.8.
    EXPECT_NEAR(crate.Root().position.x, 0.8f, 1e-5f);
    // Items 20 nearer than their tile; a carried item's depth follows its carrier, less its bonus.
    EXPECT_FLOAT_EQ(hero.position.GetZ(), maze->PosToZ(Vector2f(2, 2)) - 20);
    // The crate still started on tile (1, 1), but once carried its depth comes from the hero's
    // tile (2, 2). Smaller z is nearer.
    hero.Carry(crate);
    crate.position.SetZBonus(3);
    EXPECT_FLOAT_EQ(crate.position.GetZ(), maze->PosToZ(Vector2f(2, 2)) - 20 - 3);
    // and the shadow lies one behind its item
    ASSERT_TRUE(hero.position.shadow);
    EXPECT_EQ(hero.position.shadow->sprite, "heroShadow");
    EXPECT_FLOAT_EQ(hero.position.shadow->position.z, hero.position.GetZ() + 1);
    hero.position.SetShadow(nullptr);
    EXPECT_FALSE(hero.position.shadow);
}
} // namespace ItemTests

namespace ItemTests
{
TEST(ItemAppearance, ADelayedAppearanceWaitsThenSpinsGrowsAndDrops)
{
    MazeWorldScope world;
    auto maze = ReadMaze(2, 1, {});
    Item& coin = maze->CreateItem();
    coin.maze = maze.get();
    coin.itemId = 7;
    coin.type = "coin";
    coin.tile = maze->TileAt(1, 0);
    coin.animateAppear = true;
    // Delay and flag must be set before Init, which hides the coin at scale 0.
    coin.appearDelay = 2;
    coin.Init();
    EXPECT_FLOAT_EQ(coin.position.scale, 0.0f) << "hidden until it appears";
    // 19 steps of 0.1 make 1.9 seconds, just short of the delay of 2. Two more steps pass it with
    // a margin for rounding.
    RunFrames(*maze, 19, 0.1f);
    EXPECT_TRUE(world.host.sounds.empty());
    EXPECT_FALSE(coin.walkingEnabled);
    RunFrames(*maze, 2, 0.1f);
    EXPECT_EQ(world.host.sounds, std::vector<std::string>{"appearWhoosh"});
    EXPECT_EQ(coin.currentAnimation, "appear");
    EXPECT_EQ(coin.sprites[0]->frames, (std::vector<std::string>{"coinA", "coinB", "coinB"}));
    EXPECT_GT(coin.position.height, 0.0f) << "dropped from above";
    EXPECT_LT(coin.position.rotation, 1280.0f) << "spinning back to upright";
    RunFrames(*maze, 30, 0.1f);
    EXPECT_TRUE(coin.walkingEnabled);
    EXPECT_NEAR(coin.position.scale, 1.0f, 1e-4f);
    EXPECT_NEAR(coin.position.rotation, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(coin.position.height, 0.0f);
}

TEST(ItemAppearance, SparklesShowThreePicturesAndGo)
{
    MazeWorldScope world;
    auto maze = ReadMaze(1, 1, {{0, 0, "gem", 0}});
    Item& gem = *maze->items[0];
    ASSERT_TRUE(gem.sparkle) << "the flag counts by presence, even with the value false";
    // A countdown below zero makes a sparkle due at the next update, without a wait.
    gem.sparkleCountdown = -1;
    maze->Update(0.01f);
    ASSERT_EQ(maze->TransientCount(), 1u);
    MazeObject& spark = *maze->Transient(0);
    EXPECT_EQ(spark.frames, (std::vector<std::string>{"sparkleFrame1", "sparkleFrame2", "sparkleFrame3", "sparkleFrame3"}));
    EXPECT_FLOAT_EQ(spark.position.z, gem.Root().position.z - 1);
    // Switched off so that no second sparkle joins the count while the first one runs out.
    gem.sparkle = false;
    spark.AdvanceFrame();
    spark.AdvanceFrame();
    maze->Update(0.01f);
    EXPECT_EQ(maze->TransientCount(), 1u);
    maze->Transient(0)->AdvanceFrame();
    maze->Update(0.01f);
    EXPECT_EQ(maze->TransientCount(), 0u) << "gone when its fourth frame comes up";

    // Paused, no new sparkle comes.
    gem.sparkle = true;
    // The pause is a solve that is paused, so both flags are set.
    world.host.solve = world.host.solvePaused = true;
    gem.sparkleCountdown = -1;
    for (int frame = 0; frame < 20; ++frame)
        maze->Update(0.01f);
    EXPECT_EQ(maze->TransientCount(), 0u);
    // The sparkle held back by the pause was still due, so a single update after it brings one.
    world.host.solvePaused = false;
    maze->Update(0.01f);
    EXPECT_EQ(maze->TransientCount(), 1u);
}
} // namespace ItemTests
