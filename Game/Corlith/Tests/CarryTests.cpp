/*
 * Builds small mazes from placement lists, makes items carry, drop, explode or end contact, then
 * reads what is left on items, tiles and the recording host. Each test opens a MazeWorldScope
 * before it reads a maze, and the host's solve and build flags choose the rules in force. The
 * recorder and the host gather calls, sounds and explosions over a whole test, so they are cleared
 * before a step whose own effects are checked.
 */
#include <gtest/gtest.h>

#include "Game/Corlith/Tests/MazeTestSupport.h"
#include "Game/Corlith/Services/Useful.h"

namespace CarryTests
{
using namespace MazeTesting;

TEST(ItemCarrying, PickUpFollowDropAndButtons)
{
    MazeWorldScope world;
    world.host.solve = true;
    auto maze = ReadMaze(3, 1, {{0, 0, "hero", 0}, {1, 0, "crate", 1}, {2, 0, "coin", 2}});
    Item& hero = *maze->ItemWithId(0);
    Item& crate = *maze->ItemWithId(1);
    Item& coin = *maze->ItemWithId(2);
    hero.Carry(crate);
    // The link between item and tile is held on both sides, so the item's pointer and the tile's
    // list are both checked.
    EXPECT_EQ(crate.tile, nullptr);
    EXPECT_TRUE(maze->TileAt(1, 0)->items.empty());
    EXPECT_EQ(crate.state, "carried");
    EXPECT_FLOAT_EQ(hero.speedMultiplier, 0.5f);
    EXPECT_EQ(world.host.buttonsShown, (std::vector<std::string>{"left", "top"}));
    EXPECT_TRUE(hero.HasAttribute("laden"));
    // A carrier that ignores the carried type takes none of its attributes (the resolver's spelling).
    const DictPtr heroData = hero.data;
    // The dictionary is copied before it is changed. heroData points at the same object, so
    // writing in place would also alter what is put back below.
    hero.data = std::make_shared<GSDict>(*heroData);
    hero.data->Set("ignoreCarried", GSValue::MakeList({GSValue("crate")}));
    EXPECT_FALSE(hero.HasAttribute("laden"));
    hero.data = heroData;

    world.resolver.calls.clear();
    crate.DoButtonActions("left");
    // The first number of each pair is an item id: 0 is the hero who carries, 1 the crate whose
    // button was pressed.
    EXPECT_EQ(CallsOf(world.resolver, "list"), (std::vector<std::pair<int32_t, int32_t>>{{0, -999}, {1, -999}}))
        << "the carrier's list first";

    // carrying another drops the first on the carrier's tile, colliding already
    hero.Carry(coin);
    EXPECT_EQ(crate.state, "idle");
    EXPECT_EQ(crate.tile, hero.tile);
    EXPECT_EQ(crate.collidingWith, std::vector<Item*>{&hero});
    EXPECT_NE(std::find(hero.collidingWith.begin(), hero.collidingWith.end(), &crate), hero.collidingWith.end());
    EXPECT_EQ(world.host.buttonsHidden, 1);
    EXPECT_FLOAT_EQ(hero.speedMultiplier, 1.0f);
    EXPECT_EQ(coin.state, "idle") << "a type without a carried state keeps its state";
    // This puts down the coin, so the second Drop finds empty hands. The 0.3 set in between makes
    // the reset to 1.0 visible.
    hero.Drop();
    hero.speedMultiplier = 0.3f;
    hero.Drop();
    EXPECT_FLOAT_EQ(hero.speedMultiplier, 1.0f) << "dropping nothing still resets the speed";
}

TEST(ItemCarrying, AStateListHidesTheBaseListOfItsType)
{
    MazeWorldScope world;
    auto maze = ReadMaze(1, 1, {{0, 0, "guardian", 0}});
    DictPtr lists = maze->items[0]->GetActions();
    const GSList& collide = *lists->Find("collide")->AsList().list;
    // One entry, the state's own, shows that the two lists are not joined. Lists the state does
    // not name, such as neighbour, still come through.
    ASSERT_EQ(collide.size(), 1u);
    EXPECT_TRUE(collide[0].AsDict().dict->Contains("own"));
    EXPECT_TRUE(lists->Contains("neighbour"));
    EXPECT_TRUE(maze->items[0]->neighbourEnabled);
}

TEST(ItemRemoval, ExplodingWhileBuildingTakesTheLinkAndCapsACopy)
{
    MazeWorldScope world;
    world.host.build = true;
    DictPtr dict = MakeMazeDictionary(2, 1, {{0, 0, "bomb", 0}, {1, 0, "bomb", 1}});
    // Bomb 0 names bomb 1 as its child. The link is written into the dictionary because both mazes
    // of this test are read from it.
    dict->Find("tiles")->AsList().list->at(0).AsDict().dict->Find("items")->AsList().list->at(0).AsDict().dict->Set("child", GSValue(1));
    auto maze = MazeSerialization::Deserialize(*dict, false);
    Item& first = *maze->ItemWithId(0);
    maze->ItemWithId(1)->parentItem = &first;
    first.ExplodeItem(false);
    EXPECT_TRUE(maze->items.empty());
    EXPECT_EQ(world.host.sounds, std::vector<std::string>{"destroy"}) << "one sound for both";
    ASSERT_EQ(world.host.explosions.size(), 2u);
    for (const DictPtr& data : world.host.explosions)
        EXPECT_EQ(Useful::ObjectToInt(*data->Find("lifetime")), 9);
    // the catalogue's own explosion data stays as written
    EXPECT_EQ(Useful::ObjectToInt(*Data::GetItemData("bomb")->Find("explosion")->AsDict().dict->Find("lifetime")), 12);

    // solving: only the item itself, and the survivor's link is cleared
    world.host.build = false;
    world.host.explosions.clear();
    auto solving = MazeSerialization::Deserialize(*dict, false);
    Item& one = *solving->ItemWithId(0);
    Item& other = *solving->ItemWithId(1);
    other.parentItem = &one;
    one.ExplodeItem(false);
    // The same linked pair now loses only the bomb that exploded, and its explosion keeps the full
    // lifetime of 12.
    EXPECT_EQ(solving->items, std::vector<Item*>{&other});
    EXPECT_EQ(other.parentItem, nullptr);
    EXPECT_EQ(Useful::ObjectToInt(*world.host.explosions[0]->Find("lifetime")), 12);
}

TEST(ItemRemoval, DestroyingEndsEveryContactBothWays)
{
    MazeWorldScope world;
    auto maze = ReadMaze(3, 1, {{0, 0, "coin", 0}, {1, 0, "hero", 1}, {2, 0, "crate", 2}});
    Item& hero = *maze->ItemWithId(1);
    hero.CollideWith(*maze->ItemWithId(0));
    maze->ItemWithId(0)->CollideWith(hero);
    hero.CollideWith(*maze->ItemWithId(2));
    maze->ItemWithId(2)->CollideWith(hero);
    world.resolver.calls.clear();
    hero.DestroyItem();
    // Partners are left in the order they were met, coin then crate, and for each one the hero's
    // call comes before the partner's.
    EXPECT_EQ(CallsOf(world.resolver, "uncollide"), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {0, 1}, {1, 2}, {2, 1}}));
    EXPECT_TRUE(maze->ItemWithId(0)->collidingWith.empty());
    EXPECT_EQ(maze->ItemWithId(1), nullptr);
    EXPECT_TRUE(maze->TileAt(1, 0)->items.empty());
    // The hero has left the maze's list but the object must still be usable here, and a new state
    // must not bring it back.
    hero.SetState("idle");
    EXPECT_TRUE(hero.destroyed);
}
} // namespace CarryTests
