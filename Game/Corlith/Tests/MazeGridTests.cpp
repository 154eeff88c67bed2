/*
 * Checks the grid's own bookkeeping: tile lookups by coordinate, world point and distance, item
 * ids, cost and the update list. Every test opens a MazeWorldScope before it reads a maze, and
 * ReadMaze builds that maze from a size and a list of placed items. Tiles lie row by row, so x + y
 * * width gives both a tile's index and its share of the depth.
 */
#include <gtest/gtest.h>

#include "Game/Corlith/Tests/MazeTestSupport.h"

namespace MazeGridTests
{
using namespace MazeTesting;

TEST(MazeGrid, CoordinateAndWorldLookups)
{
    MazeWorldScope world;
    auto maze = ReadMaze(4, 3, {});
    ASSERT_TRUE(maze);
    ASSERT_EQ(maze->tiles.size(), 12u);
    for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}})
        EXPECT_EQ(maze->TileAt(x, y), nullptr) << x << "," << y;
    EXPECT_EQ(maze->TileAt(3, 2), maze->tiles.back());
    EXPECT_EQ(maze->TileAt(1, 2)->coord.x, 1);
    EXPECT_EQ(maze->TileAt(1, 2), maze->tiles[1 + 2 * 4]);

    struct Case
    {
        float x;
        bool noNull;
        // The expected columns fit adding 0.5 and cutting toward zero, not rounding down: -0.6
        // becomes -0.1 and still lands in column 0, while -1.6 becomes -1.1 and falls outside.
        // With noNull set, points outside are clamped to the nearest column, so 9.0 gives 3.
        int column; // -1: none
    } cases[] = {{2.49f, false, 2}, {2.5f, false, 3}, {-0.4f, false, 0}, {-0.6f, false, 0}, {-1.6f, false, -1},
                 {-1.6f, true, 0}, {9.0f, true, 3}, {9.0f, false, -1}};
    for (const Case& c : cases)
    {
        Tile* tile = maze->TileAt(Vector3f(c.x, 1.2f, 99), c.noNull);
        if (c.column < 0)
            EXPECT_EQ(tile, nullptr) << c.x;
        else
        {
            ASSERT_NE(tile, nullptr) << c.x;
            EXPECT_EQ(tile->coord.x, c.column) << c.x;
            EXPECT_EQ(tile->coord.y, 1);
        }
    }
    // Depth: further up and to the right is further back, all between -500 - w*h and -500.
    EXPECT_FLOAT_EQ(maze->PosToZ(Vector2f(1, 2)), 1 + 2 * 4 - 12 - 500);
    EXPECT_FLOAT_EQ(maze->TileAt(1, 2)->WorldPosition().z, maze->PosToZ(Vector2f(1, 2)));
}

TEST(MazeGrid, NearestEmptyTileTakesTheEarlierOfEqualDistances)
{
    MazeWorldScope world;
    auto maze = ReadMaze(3, 3, {{1, 1, "wall", 0}, {0, 0, "wall", 1}});
    // (0.5, 0.5) is as near (1,0)+0.5 as (0,1)+0.5: the lower row wins.
    Tile* tile = maze->NearestEmptyTile(Vector2f(1.0f, 1.0f));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->coord.x, 1);
    EXPECT_EQ(tile->coord.y, 0);

    auto full = ReadMaze(2, 1, {{0, 0, "wall", 0}, {1, 0, "wall", 1}});
    EXPECT_EQ(full->NearestEmptyTile(Vector2f(0, 0)), nullptr);
}

TEST(MazeGrid, RegistryIdsCostAndUpdateList)
{
    MazeWorldScope world;
    auto maze = ReadMaze(3, 1, {{0, 0, "wall", 41}, {1, 0, "gem", 7}, {2, 0, "coin", 7}});
    // Ids go on from the highest one read, 41, and each call uses one up even when no item takes
    // it.
    EXPECT_EQ(maze->NextItemId(), 42);
    EXPECT_EQ(maze->NextItemId(), 43);
    // damaged data: the first of two equal ids
    EXPECT_EQ(maze->ItemWithId(7)->type, "gem");
    EXPECT_EQ(maze->ItemWithId(8), nullptr);
    EXPECT_EQ(maze->cost, 1 + 4 + 2);

    Item& gem = *maze->ItemWithId(7);
    maze->RemoveItem(gem);
    EXPECT_EQ(maze->cost, 3);
    maze->AddItem(gem);
    world.host.testing = true;
    maze->RemoveItem(gem);
    EXPECT_EQ(maze->cost, 7) << "a test solve keeps the cost";

    Item& wall = *maze->ItemWithId(41);
    // Walks a copy, because DoesNotNeedUpdate takes entries out of itemsToUpdate during the loop.
    for (Item* item : std::vector<Item*>(maze->itemsToUpdate))
        maze->DoesNotNeedUpdate(*item);
    maze->NeedsUpdate(wall);
    maze->NeedsUpdate(wall);
    EXPECT_EQ(maze->itemsToUpdate.size(), 1u);
    // The gem is no longer listed here, so removing an absent item must leave the wall's entry
    // alone.
    maze->DoesNotNeedUpdate(gem);
    maze->DoesNotNeedUpdate(wall);
    EXPECT_TRUE(maze->itemsToUpdate.empty());
}

TEST(MazeGrid, OnlyOrthogonalTilesAreNextToEachOther)
{
    MazeWorldScope world;
    auto maze = ReadMaze(3, 3, {});
    const Tile& centre = *maze->TileAt(1, 1);
    for (auto [x, y, next] : {std::tuple{1, 1, false}, {0, 0, false}, {2, 2, false}, {0, 1, true}, {2, 1, true},
                              {1, 0, true}, {1, 2, true}})
        EXPECT_EQ(centre.IsNextTo(*maze->TileAt(x, y)), next) << x << "," << y;
}
} // namespace MazeGridTests
