// The build screen's bonus creatures on the scene host.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Game/Corlith/Maze/Effects/BonusCreatures.h"
#include "Game/Corlith/Maze/Effects/Explosion.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Game/Corlith/Tests/MazeTestSupport.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/RenderingApi.h"

namespace BonusCreatureTests
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Find hands back one object per name, so a found object is renamed to let the next Find reach
// another; the loop ends when none is left. The second loop puts the names back, so a later count
// still works. An object without a Fragment or its state is counted but adds no sprite, so the
// list can be shorter than the count.
int CountNamed(const char* name, std::vector<std::string>* sprites = nullptr)
{
    std::vector<ZE::GameObject*> found;
    while (ZE::GameObject* g = SceneHost::Find(name))
    {
        found.push_back(g);
        g->set_name(Script::NewString("counted"));
    }
    for (ZE::GameObject* g : found)
    {
        g->set_name(Script::NewString(name));
        if (sprites != nullptr)
            if (auto* fragment = g->GetComponent<Fragment>(); fragment != nullptr && fragment->state != nullptr)
                sprites->push_back(fragment->state->fragments.at(0));
    }
    return int(found.size());
}

// The coin bounds leave one possible draw for each kind: 1 to 2 gives one ten, 0 to 0 no five, 3
// to 4 three ones. The payout is therefore fixed, whatever the random seed.
constexpr const char* kFlier = R"({"flyFrames": ["fly0", "fly1"], "deathFrames": ["dead"], "spriteOffset": {"x": 0, "y": 0.5},
  "shadowSprite": "shade", "killSound": "pop", "minTens": 1, "maxTens": 2, "minFives": 0, "maxFives": 0, "minOnes": 3, "maxOnes": 4})";

TEST(BonusCreatures, AFlierFadesInCrossesItsRowAndLeavesTheRosterPastTheLastColumn)
{
    SceneHost host;
    MazeTesting::MazeWorldScope world;
    auto maze = MazeTesting::ReadMaze(4, 4, {});
    BonusRoster roster;
    BonusFlier* flier = BonusFlier::Create({Data::Parse(kFlier), maze.get(), 2, false, &roster});
    roster.fliers.push_back(flier);
    host.Frame();
    // 0.05 a frame: fully visible after 20 frames.
    host.Frames(19);
    EXPECT_FLOAT_EQ(flier->alpha, 1.0f);
    const ZE::Vector3 at = flier->get_transform()->get_position();
    EXPECT_NEAR(at.y, maze->TileAt(0, 2)->WorldPosition().y + 1.5f, 1e-4);
    // The depth is measured from row 0 although the flier crosses row 2.
    EXPECT_FLOAT_EQ(at.z, maze->TileAt(0, 0)->WorldPosition().z - 30);
    // Two units a second, from x = -2 to past the last column + 1 (x > 4).
    ASSERT_TRUE(host.FramesUntil([&] { return roster.fliers.empty(); }, 400));
    // The flier leaves the roster before its object is destroyed, so the pointer can still be read
    // here while the fade runs.
    EXPECT_GT(flier->get_transform()->get_position().x, 4.0f);
    EXPECT_TRUE(flier->fading);
    ASSERT_TRUE(host.FramesUntil([] { return SceneHost::Find("BonusFlier") == nullptr; }, 100));
    // The shadow is an object of its own and has to go together with the flier.
    EXPECT_EQ(SceneHost::Find("BonusFlierShadow"), nullptr);
}

TEST(BonusCreatures, ATappedFlierPaysByTheCoinBoundsAndFallsAway)
{
    SceneHost host;
    MazeTesting::MazeWorldScope world;
    auto maze = MazeTesting::ReadMaze(4, 4, {});
    BonusRoster roster;
    BonusFlier* flier = BonusFlier::Create({Data::Parse(kFlier), maze.get(), 1, false, &roster});
    roster.fliers.push_back(flier);
    host.Frames(3);
    // An upper bound is never reached: one ten, no five, three ones.
    EXPECT_EQ(flier->KillForMoney(), 13);
    // The roster entry goes at the kill, while the object lives on until its fall is over.
    EXPECT_TRUE(roster.fliers.empty());
    EXPECT_EQ(world.host.sounds, std::vector<std::string>{"pop"});
    std::vector<std::string> coins;
    // One piece per coin: one ten and three ones make four.
    EXPECT_EQ(CountNamed("Fragment", &coins), 4);
    EXPECT_EQ(std::count(coins.begin(), coins.end(), "CoinTen"), 1);
    EXPECT_EQ(std::count(coins.begin(), coins.end(), "CoinOne"), 3);
    EXPECT_TRUE(flier->falling);
    // Still fading in while it falls.
    const float alpha = flier->alpha;
    // Three frames at 0.05 leave alpha near 0.15, far enough below 1 for one more frame to show a
    // rise.
    host.Frame();
    EXPECT_GT(flier->alpha, alpha);
    ASSERT_TRUE(host.FramesUntil([] { return SceneHost::Find("BonusFlier") == nullptr; }, 2000));
}

// The %s takes the JSON array of frame names. Equal bounds give exactly that number, so 2 to 2
// means two fives.
constexpr const char* kMole = R"({"animateOnce": %s, "spriteOffset": {"x": 0.25, "y": 0}, "appearSound": "up", "disappearSound": "down",
  "killSound": "bonk", "minTens": 0, "maxTens": 0, "minFives": 2, "maxFives": 2, "minOnes": 0, "maxOnes": 0,
  "deathExplosion": {"fragmentCount": 3, "fragments": ["bit"]}})";

// snprintf cuts off what does not fit, so the filled text must stay under 1024 bytes to remain
// whole JSON.
DictPtr Mole(const char* frames)
{
    char text[1024];
    std::snprintf(text, sizeof(text), kMole, frames);
    return Data::Parse(text);
}

TEST(BonusCreatures, AnUndergrounderEndsOnItsLastFrameAndAOneFrameOneEndsAfterThatFrame)
{
    SceneHost host;
    MazeTesting::MazeWorldScope world;
    auto maze = MazeTesting::ReadMaze(4, 4, {});
    for (const char* frames : {R"(["m0", "m1", "m2"])", R"(["m0"])"})
    {
        // The host serves both passes, so the sounds of the first must go before the second is
        // compared.
        world.host.sounds.clear();
        BonusRoster roster;
        BonusUndergrounder* mole = BonusUndergrounder::Create({Mole(frames), maze->TileAt(2, 1), &roster});
        roster.undergrounders.push_back(mole);
        host.Frame();
        EXPECT_FLOAT_EQ(mole->get_transform()->get_position().x, maze->TileAt(2, 1)->WorldPosition().x + 0.25f);
        EXPECT_FLOAT_EQ(mole->get_transform()->get_position().z, maze->TileAt(2, 1)->WorldPosition().z - 20);
        ASSERT_TRUE(host.FramesUntil([&] { return roster.undergrounders.empty(); }, 600)) << frames;
        // A creature that runs out its frames plays the disappear sound; the kill sound belongs to
        // a tap.
        EXPECT_EQ(world.host.sounds, (std::vector<std::string>{"up", "down"})) << frames;
        host.Frame();
        EXPECT_EQ(SceneHost::Find("BonusUndergrounder"), nullptr) << frames;
    }
}

TEST(BonusCreatures, ATappedUndergrounderPaysAndGoesAtOnce)
{
    SceneHost host;
    MazeTesting::MazeWorldScope world;
    auto maze = MazeTesting::ReadMaze(4, 4, {});
    BonusRoster roster;
    BonusUndergrounder* mole = BonusUndergrounder::Create({Mole(R"(["m0", "m1", "m2", "m3"])"), maze->TileAt(1, 1), &roster});
    roster.undergrounders.push_back(mole);
    host.Frame();
    // Two fives pay 10; tens and ones are bounded at zero.
    EXPECT_EQ(mole->KillForMoney(), 10);
    EXPECT_TRUE(roster.undergrounders.empty());
    // Two five-coin pieces and the death explosion's three fragments.
    std::vector<std::string> sprites;
    EXPECT_EQ(CountNamed("Fragment", &sprites), 5);
    EXPECT_EQ(std::count(sprites.begin(), sprites.end(), "CoinFive"), 2);
    host.Frame();
    EXPECT_EQ(SceneHost::Find("BonusUndergrounder"), nullptr);
    // There is no "down" here: a kill replaces the disappear sound.
    EXPECT_EQ(world.host.sounds, (std::vector<std::string>{"up", "bonk"}));
}
} // namespace BonusCreatureTests
