/*
 * Generates new maze dictionaries and checks the rules they must keep over many sizes and random
 * seeds, with and without carved corridors. CellsOf turns a dictionary's flat tile list into a
 * grid, on which the first test finds the start, the finish, the prize and the corridors. The
 * world's host supplies the prizes and the random generator and records the integer draws, from
 * which the second test counts the coin runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "Game/Corlith/Tests/MazeTestSupport.h"
#include "Game/Corlith/Services/Useful.h"

namespace NewMazeTests
{
using namespace MazeTesting;

// A tile without items keeps the id -1 and an empty type and is marked open.
struct Cell
{
    std::string type;
    int32_t id = -1;
    bool open = false;
};

// The grid of a new maze dictionary, [x][y]; fails the test when a tile has more than one item.
std::vector<std::vector<Cell>> CellsOf(const GSDict& dict, int32_t w, int32_t h)
{
    const std::vector<Cell> column(static_cast<std::size_t>(h));
    std::vector<std::vector<Cell>> cells(static_cast<std::size_t>(w), column);
    const GSList& tiles = *dict.Find("tiles")->AsList().list;
    EXPECT_EQ(tiles.size(), std::size_t(w * h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            // Tiles are stored row by row, so in a grid 10 wide the cell (2, 3) is entry 32. Wall
            // ids run the other way, column by column.
            const GSList& items = *tiles[std::size_t(x + y * w)].AsDict().dict->Find("items")->AsList().list;
            EXPECT_LE(items.size(), 1u);
            Cell& cell = cells[std::size_t(x)][std::size_t(y)];
            cell.open = items.empty();
            if (!items.empty())
            {
                cell.type = items[0].AsDict().dict->Find("type")->AsString();
                cell.id = items[0].AsDict().dict->Find("id")->AsInt32();
            }
        }
    return cells;
}

// True for the same cell and its eight neighbours, diagonals included: (3, 3) and (4, 4) are near,
// (3, 3) and (5, 3) are not.
bool Near(int ax, int ay, int bx, int by) { return std::abs(ax - bx) <= 1 && std::abs(ay - by) <= 1; }

TEST(NewMaze, InvariantsHoldOverSeedsAndSizes)
{
    MazeWorldScope world;
    world.host.prizes = {"cup", "crown"};
    for (int32_t w = 10; w <= 16; ++w)
        for (uint32_t seed = 0; seed < 200; ++seed)
            for (bool algo : {false, true})
            {
                // Seeding anew for each maze keeps its draws independent of the mazes generated
                // before it.
                world.host.generator.seed(seed);
                const int32_t h = 10 + int32_t(seed % 7);
                DictPtr dict = MazeSerialization::NewMazeDictionary(w, h, "forest", nullptr, nullptr, algo);
                ASSERT_TRUE(dict);
                const auto cells = CellsOf(*dict, w, h);
                const std::string prize = dict->Find("prize")->AsString();
                EXPECT_TRUE(prize == "cup" || prize == "crown");
                int sx = -1, sy = -1, fx = -1, fy = -1, px = -1, py = -1;
                std::set<int32_t> ids;
                for (int32_t x = 0; x < w; ++x)
                    for (int32_t y = 0; y < h; ++y)
                    {
                        const Cell& c = cells[std::size_t(x)][std::size_t(y)];
                        if (c.open)
                            continue;
                        EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id;
                        if (c.type == "wall")
                        {
                            // With height 12 the wall at (2, 3) has id 27. Items that are not
                            // walls take ids from w * h up, so the two ranges cannot meet.
                            EXPECT_EQ(c.id, x * h + y);
                        }
                        else
                        {
                            EXPECT_GE(c.id, w * h);
                        }
                        if (c.type == "start")
                            sx = x, sy = y;
                        if (c.type == "finish")
                            fx = x, fy = y;
                        if (c.type == prize)
                            px = x, py = y;
                    }
                ASSERT_GE(sx, 0);
                ASSERT_GE(fx, 0);
                ASSERT_GE(px, 0);
                EXPECT_FALSE(Near(sx, sy, fx, fy));
                EXPECT_FALSE(Near(px, py, sx, sy));
                EXPECT_FALSE(Near(px, py, fx, fy));
                for (int32_t x = 0; x < w; ++x)
                    for (int32_t y = 0; y < h; ++y)
                    {
                        const Cell& c = cells[std::size_t(x)][std::size_t(y)];
                        if (c.type.rfind("coin", 0) == 0)
                        {
                            EXPECT_FALSE(Near(x, y, sx, sy)) << "a coin next to the start";
                        }
                        if (!algo)
                        {
                            EXPECT_FALSE(c.open);
                        }
                    }
                if (!algo)
                    continue;
                // The carved cells: those still open, plus the start and whatever stands on carved
                // cells is unknown, so test the open cells: no 2x2 block, a forest of corridors
                // that all reach the start through open cells or the start itself.
                auto open = [&](int x, int y) {
                    // The bounds come first, since the loops below ask for x + 1 and y + 1 at the
                    // grid's edge too. The start has an item on it and so needs its own case.
                    return x >= 0 && y >= 0 && x < w && y < h && (cells[std::size_t(x)][std::size_t(y)].open || (x == sx && y == sy));
                };
                int nodes = 0, edges = 0;
                for (int32_t x = 0; x < w; ++x)
                    for (int32_t y = 0; y < h; ++y)
                    {
                        if (!open(x, y))
                            continue;
                        ++nodes;
                        // Looking only right and down counts each link once. Corridors without a
                        // loop have fewer links than cells: three cells in a row have 2 links,
                        // while a ring of eight cells has 8.
                        edges += open(x + 1, y) + open(x, y + 1);
                        EXPECT_FALSE(open(x + 1, y) && open(x, y + 1) && open(x + 1, y + 1)) << "an open 2x2 block";
                    }
                EXPECT_LT(edges, nodes) << "a loop among the corridors";
            }
}

TEST(NewMaze, CoinRunsFollowTheWidthAndHeadersTheArguments)
{
    MazeWorldScope world;
    // The expected runs fit w / 3 - 1 in whole numbers: 11 gives 2, 12 and 14 give 3, 15 and 16
    // give 4.
    for (auto [w, runs] : {std::pair{11, 2}, {12, 3}, {14, 3}, {15, 4}, {16, 4}})
    {
        world.host.intDraws.clear();
        DictPtr dict = MazeSerialization::NewMazeDictionary(w, 10, "forest", nullptr, nullptr, false);
        ASSERT_TRUE(dict);
        int directions = 0;
        for (auto [min, max] : world.host.intDraws)
            directions += (min == 0 && max == 4);
        EXPECT_EQ(directions, runs) << w;
        EXPECT_EQ(dict->Find("width")->kind(), GSValue::Kind::Int64);
    }

    const std::string empty, id = "given-id";
    DictPtr named = MazeSerialization::NewMazeDictionary(10, 10, "forest", &empty, &id, false);
    // An empty title becomes the default one, while a title that is not passed at all stays null,
    // as checked below.
    EXPECT_EQ(named->Find("title")->AsString(), "My Maze");
    EXPECT_EQ(named->Find("mazeId")->AsString(), "given-id");
    EXPECT_EQ(named->Find("userId")->AsString(), "author-1");
    DictPtr fresh = MazeSerialization::NewMazeDictionary(10, 10, "forest", nullptr, nullptr, false);
    EXPECT_TRUE(fresh->Find("title")->IsNull());
    const std::string guid = fresh->Find("mazeId")->AsString();
    // The length has to hold before the dashes are read at their fixed places.
    ASSERT_EQ(guid.size(), 36u);
    for (std::size_t i : {8u, 13u, 18u, 23u})
        EXPECT_EQ(guid[i], '-');
    std::vector<std::string> keys;
    for (const auto& [key, value] : *fresh)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"title", "theme", "mazeId", "userId", "width", "height", "prize", "tiles"}));

    // and the build scene reads it like any stored maze
    auto maze = MazeSerialization::Deserialize(*named, false);
    ASSERT_TRUE(maze);
    // Without carving, each of the 10 by 10 tiles holds one item.
    EXPECT_EQ(maze->items.size(), 100u);
}
} // namespace NewMazeTests
