// A crowd of creatures played through the tile index gives what testing every pair gives: the same
// encounters, in the same order, frame by frame.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Game/Corlith/Maze/Actions/ActionResolver.h"
#include "Game/Corlith/Tests/ActionTestSupport.h"

namespace
{
using namespace Corlith;
using namespace MazeTesting;

// The game's hero, wall, start, finish and four creatures, with one-frame animations.
constexpr const char* kCrowdCatalogue = R"({"commonItems": {"base": {"initialState": "default", "cost": 1, "states": {"default": {"size": 0.8, "animations": {"idle": ["f"]}}}}, "hero": {"parent": "base", "initialState": "default", "cost": 0, "noAppearSpin": true, "states": {"default": {"size": 0.8, "attributes": ["hero", "walker", "pusher"], "turns": true, "actions": {"collide": {"prize": [{"gainPrize": 1}], "portal": [{"teleport": 1}], "carryable": [{"carryOther": 1}], "pushLeft": [{"forceWalkLeft": 5}], "pushRight": [{"forceWalkRight": 5}], "pushUp": [{"forceWalkUp": 5}], "pushDown": [{"forceWalkDown": 5}], "slippery": [{"slide": 1}, {"keepWalking": 5}], "muddy": [{"speedMultiplier": 0.5}, {"waitForUncollide": "muddy"}, {"speedMultiplier": 1}], "geyser": [{"randomJump": 3}]}}, "animations": {"idle": ["f"], "walk": ["f"], "slide": ["f"], "appear": ["f"]}}}}, "wall": {"parent": "base", "cost": 1, "isWall": true, "noAppearSpin": true, "states": {"default": {"size": 1, "blocks": ["all"], "animations": {"idle": ["f"]}}}}, "finish": {"parent": "base", "initialState": "default", "cost": 0, "indestructibleWhenBuilding": true, "states": {"default": {"size": 0.4, "attributes": ["finish"], "actions": {"collide": {"hero": [{"disableOtherWalking": 1}, {"animateOnce": "open"}, {"delay": 0.4}, {"win": 1}]}}, "animations": {"idle": ["f"], "open": ["f"]}}}}, "start": {"parent": "base", "initialState": "default", "cost": 0, "floortile": true, "indestructibleWhenBuilding": true, "states": {"default": {"size": 0, "zBonus": -1, "animations": {"idle": ["f"]}}}}, "wanderer": {"parent": "base", "cost": 10, "states": {"default": {"size": 0.7, "attributes": ["creature", "walker"], "turns": true, "actions": {"next": {"always": [{"randomAction": [{"randomWalk": 2}, {"randomWalk": 2}, {"animateOnce": "look"}]}]}, "collide": {"hero": [{"disableWalking": 1}, {"disableOtherWalking": 1}, {"animateOnce": "bite"}, {"delay": 0.5}, {"lose": 1}]}}, "animations": {"idle": ["f"], "walk": ["f"], "look": ["f"], "bite": ["f"]}}}}, "chaser": {"parent": "base", "cost": 12, "states": {"default": {"size": 0.6, "attributes": ["creature", "walker"], "actions": {"neighbour": {"hero": [{"walkToOther": 1}]}, "collide": {"hero": [{"disableOtherWalking": 1}, {"delay": 0.3}, {"lose": 1}]}, "next": {"cannotWalkLeft": [{"tryWalkRight": {"speed": 1.5, "actions": [{"tryWalkUp": {"speed": 1.5, "actions": [{"tryWalkDown": {"speed": 1.5, "actions": []}}]}}]}}], "canWalkLeft": [{"tryWalkLeft": {"speed": 1.5, "actions": []}}]}}, "animations": {"idle": ["f"], "walk": ["f"]}}}}, "guard": {"parent": "base", "cost": 15, "states": {"default": {"size": 0.7, "attributes": ["creature", "walker"], "turns": true, "actions": {"seeLeft": {"hero": [{"disableSeeing": 1}, {"playSound": "alarm"}, {"faceLeft": 1}, {"walkLeft": 5}, {"delay": 1}, {"enableSeeing": 1}]}, "seeRight": {"hero": [{"disableSeeing": 1}, {"playSound": "alarm"}, {"faceRight": 1}, {"walkRight": 5}, {"delay": 1}, {"enableSeeing": 1}]}, "seeUp": {"hero": [{"disableSeeing": 1}, {"playSound": "alarm"}, {"walkUp": 5}, {"delay": 1}, {"enableSeeing": 1}]}, "seeDown": {"hero": [{"disableSeeing": 1}, {"playSound": "alarm"}, {"walkDown": 5}, {"delay": 1}, {"enableSeeing": 1}]}, "collide": {"hero": [{"speech": "Halt!"}, {"disableOtherWalking": 1}, {"delay": 0.3}, {"lose": 1}]}}, "animations": {"idle": ["f"], "walk": ["f"]}}}}, "shyling": {"parent": "base", "cost": 8, "states": {"default": {"size": 0.5, "attributes": ["creature", "walker"], "actions": {"neighbour": {"hero": [{"walkAway": 3}]}, "collide": {"hero": [{"coins": 2}, {"playSound": "squeak"}, {"explosion": {"fragmentCount": 6, "power": 0.08, "lifetime": 0.8}}, {"destroy": 1}]}}, "animations": {"idle": ["f"], "walk": ["f"]}}}}}})";

// Puts the action resolver from GetActionResolverDoor and recording play modes in place for one
// run, and restores the earlier ones at its end.
class CrowdWorld
{
public:
    CrowdWorld() : m_previousResolver(&GetIActionResolver()), m_previousModes(&GetIPlayModes())
    {
        // The catalogue has to be in place before a maze is read, because the item types named in
        // the maze are defined in it.
        Data::set_data(Data::Parse(kCrowdCatalogue));
        SetIActionResolver(&GetActionResolverDoor());
        SetIPlayModes(&modes);
        world.host.solve = true;
    }
    // The global pointer must stop pointing at modes before that member is destroyed, so both
    // services are put back here in the body.
    ~CrowdWorld()
    {
        SetIPlayModes(m_previousModes);
        SetIActionResolver(m_previousResolver);
    }
    // Declared first, so the world is set up before the constructor reads the previous services,
    // and torn down only after the destructor has put them back. Moving it below the pointers
    // would change which services are saved.
    MazeWorldScope world;
    ActionTesting::RecordingPlayModes modes;

private:
    IActionResolver* m_previousResolver;
    IPlayModes* m_previousModes;
};

std::string ItemText(const Item* item) { return item == nullptr ? "-" : std::to_string(item->itemId); }

// Everything the encounters leave behind: where each item is, its partners in order, what ran.
std::string Snapshot(const Maze& maze, const CrowdWorld& crowd)
{
    // Floats are written with the stream's default of six significant digits, so positions are
    // compared to that precision. Items and partners are written in list order, which makes a mere
    // change of order show up as a difference.
    std::ostringstream out;
    for (const Item* item : maze.items)
    {
        out << item->itemId << '@';
        if (item->tile != nullptr)
            out << item->tile->coord.x << ',' << item->tile->coord.y;
        out << ' ' << item->position.Position().x << ',' << item->position.Position().y << " c";
        for (const Item* other : item->collidingWith)
            out << ' ' << ItemText(other);
        out << " n";
        for (const Item* other : item->neighbourWith)
            out << ' ' << ItemText(other);
        out << '\n';
    }
    // The calls are not cleared between frames, so each snapshot holds the whole history so far
    // and one call out of order also shows in all later frames.
    for (const std::string& call : crowd.modes.calls)
        out << call << '\n';
    out << "sounds " << crowd.world.host.sounds.size() << " explosions " << crowd.world.host.explosions.size()
        << " items " << maze.items.size() << '\n';
    return out.str();
}

struct Played
{
    std::vector<std::string> frames;
    // Sum of the partner list lengths over all items and frames. A contact held by both sides for
    // ten frames adds 20, so this tells whether anything met, not how many encounters there were.
    std::size_t collisions = 0;
};

// Plays the maze for that many frames with or without the tile index; a hero stands at (x, y)
// when given.
Played Play(const DictPtr& dict, bool pairIndex, int frames, int heroX, int heroY)
{
    // A new world for each run, so nothing recorded in one run reaches the other. It is declared
    // before the maze and therefore outlives it.
    CrowdWorld crowd;
    std::unique_ptr<Maze> maze = MazeSerialization::Deserialize(*dict, false);
    EXPECT_NE(maze, nullptr);
    Played played;
    // A fatal assertion cannot be used in a function that returns a value, so a failed read is
    // reported above and ends the run here with no frames.
    if (!maze)
        return played;
    // Set before the hero is added and before Start, so no part of the run goes through the other
    // way of pairing.
    maze->pairIndex = pairIndex;
    if (heroX >= 0)
    {
        // The hero is not in the dictionary but is built by hand, with maze, id, type and tile
        // filled in before Init. Its id of -1 cannot clash with the placements, which count up
        // from 0.
        Item& hero = maze->CreateItem();
        hero.maze = maze.get();
        hero.itemId = -1;
        hero.type = "hero";
        hero.tile = maze->TileAt(heroX, heroY);
        hero.Init();
        crowd.modes.solveHero = &hero;
        crowd.modes.maze = maze.get();
    }
    maze->Start();
    for (int frame = 0; frame < frames; ++frame)
    {
        // A fixed step keeps both runs on the same clock: 900 frames are 15 seconds of play, 40
        // frames two thirds of a second.
        maze->Update(1.0f / 60.0f);
        played.frames.push_back(Snapshot(*maze, crowd));
        for (const Item* item : maze->items)
            played.collisions += item->collidingWith.size();
    }
    return played;
}

void ExpectSamePlay(const Played& indexed, const Played& everyPair)
{
    // The sizes are compared first because the loop indexes both lists by one counter. The loop
    // stops at the first frame that differs, as later ones would mostly repeat that difference. A
    // fatal failure leaves only this helper, not the calling test.
    ASSERT_EQ(indexed.frames.size(), everyPair.frames.size());
    for (std::size_t i = 0; i < indexed.frames.size(); ++i)
        ASSERT_EQ(indexed.frames[i], everyPair.frames[i]) << "frame " << i;
    EXPECT_GT(everyPair.collisions, 0u) << "the crowd never met: the comparison shows nothing";
}

// A 10 x 10 maze: walls down column 5 but for a gap, three creatures on every third tile, guards
// in sight of the hero's tile.
DictPtr CrowdMaze()
{
    std::vector<Placement> placements;
    // Creatures are placed only where x + y is a multiple of 3, so the index (x + y + k) % 3 comes
    // down to k and each such tile gets a wanderer, a chaser and a shyling in that order.
    const char* kinds[] = {"wanderer", "chaser", "shyling"};
    int32_t id = 0;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
        {
            // Wall tiles get no creatures, but the gap at (5, 4) does, since 5 + 4 = 9. The test
            // for x or y above 1 keeps (0, 0) free for the hero.
            if (x == 5 && y != 4)
                placements.push_back({x, y, "wall", id++});
            else if ((x + y) % 3 == 0 && (x > 1 || y > 1))
                for (int32_t k = 0; k < 3; ++k)
                    placements.push_back({x, y, kinds[(x + y + k) % 3], id++});
            // Stands outside the chain above, so (3, 0) holds a guard on top of its three
            // creatures. The first two guards share a row or a column with the hero at (0, 0), and
            // the third stands in the row of the gap.
            if ((x == 3 && y == 0) || (x == 0 && y == 4) || (x == 7 && y == 4))
                placements.push_back({x, y, "guard", id++});
        }
    return MakeMazeDictionary(10, 10, placements);
}

TEST(CreatureCrowd, TheTileIndexPlaysACrowdAsEveryPairDoes)
{
    const DictPtr dict = CrowdMaze();
    const Played everyPair = Play(dict, false, 900, 0, 0);
    const Played indexed = Play(dict, true, 900, 0, 0);
    ExpectSamePlay(indexed, everyPair);
    // The sound count is a running total, so the last snapshot is enough to show that at least one
    // sound was played during the run.
    EXPECT_EQ(everyPair.frames.back().find("sounds 0 "), std::string::npos) << "no guard ever saw the hero";
}

// The folder comes from a macro that the build must define. A file that cannot be opened gives an
// empty string, which the caller checks before parsing.
std::string MazeInput(const char* name)
{
    std::ifstream in(std::string(ZANTH_CORLITH_FUZZ_INPUTS) + "/corlith_maze_dictionary/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 2 032 creatures, eight a tile on 16 x 16: a frame once cost every pair of them.
TEST(CreatureCrowd, TheLargestHordeWithinTheLimitsPlaysAsEveryPairDoes)
{
    const std::string text = MazeInput("creatures-2032.maze.json");
    ASSERT_FALSE(text.empty());
    const DictPtr dict = Data::Parse(text);
    ASSERT_NE(dict, nullptr);
    // Negative coordinates mean no hero, so the encounters here are among the maze's own items.
    const Played indexed = Play(dict, true, 40, -1, -1);
    const Played everyPair = Play(dict, false, 40, -1, -1);
    ExpectSamePlay(indexed, everyPair);
    // The 2 032 creatures and two further items must all still be there after the last frame, so
    // the comparison covers the full horde to the end.
    EXPECT_NE(indexed.frames.back().find("items 2034"), std::string::npos);
}
} // namespace
