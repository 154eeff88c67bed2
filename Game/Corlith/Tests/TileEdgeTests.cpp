/*
 * Reads small mazes and checks which edge pieces tiles get: borders along the outside of the grid,
 * and wall rims next to walls and the outside. Two helpers turn a tile's pieces into lists that
 * the tests compare whole, so an extra piece fails as well as a missing one.
 */
#include <gtest/gtest.h>

#include "Game/Corlith/Tests/MazeTestSupport.h"

namespace TileEdgeTests
{
using namespace MazeTesting;
using Edge = Tile::Edge;

// Goes through the edges by number, so expected lists must follow the enum's order.
std::vector<Edge> Made(const Tile& tile)
{
    std::vector<Edge> out;
    for (int e = 0; e < Tile::kEdgeCount; ++e)
        if (tile.EdgePiece(Edge(e)))
            out.push_back(Edge(e));
    return out;
}

// A rim piece may exist and be switched off, so both its presence and its enabled flag are asked.
std::vector<Edge> Shown(const Tile& tile)
{
    std::vector<Edge> out;
    for (int e = 0; e < Tile::kEdgeCount; ++e)
        if (tile.WallEdgePiece(Edge(e)) && tile.WallEdgePiece(Edge(e))->enabled)
            out.push_back(Edge(e));
    return out;
}

TEST(TileEdges, BordersFollowTheGridsOutside)
{
    MazeWorldScope world;
    auto maze = ReadMaze(3, 3, {});
    EXPECT_EQ(Made(*maze->TileAt(0, 0)), (std::vector<Edge>{Tile::kLeft, Tile::kBottom, Tile::kBottomLeft}));
    EXPECT_TRUE(Made(*maze->TileAt(1, 1)).empty());
    EXPECT_EQ(Made(*maze->TileAt(2, 2)), (std::vector<Edge>{Tile::kRight, Tile::kTop, Tile::kTopRight}));
    const MazeObject& bottom = *maze->TileAt(1, 0)->EdgePiece(Tile::kBottom);
    EXPECT_EQ(bottom.sprite, "be");
    EXPECT_FLOAT_EQ(bottom.position.y, 0.01f);
    EXPECT_FLOAT_EQ(bottom.position.z, maze->TileAt(1, 0)->WorldPosition().z + 5) << "behind the floor";
    // the floor plays one variant of the theme, from a random frame
    const MazeObject& floor = *maze->TileAt(1, 1)->Floor();
    EXPECT_TRUE(floor.frames == (std::vector<std::string>{"f0", "f1"}) || floor.frames == std::vector<std::string>{"g0"});
    EXPECT_TRUE(floor.randomStart);
}

// Straight rims go by the opposite neighbour: kTop shows for what lies below and kBottom for what
// lies above, while corners keep their own side. Tile (1, 0) on the bottom row has kTop for the
// outside beneath it and kBottom for the wall at (1, 1).
TEST(TileEdges, WallRimsShowBesideWallsAndTheOutside)
{
    MazeWorldScope world;
    auto maze = ReadMaze(3, 3, {{1, 1, "wall", 0}});
    EXPECT_EQ(Shown(*maze->TileAt(0, 2)), (std::vector<Edge>{Tile::kLeft, Tile::kBottom, Tile::kTopLeft, Tile::kBottomLeft,
                                                             Tile::kTopRight, Tile::kBottomRight}))
        << "the outside, and the wall below to the right";
    EXPECT_EQ(Shown(*maze->TileAt(1, 0)), (std::vector<Edge>{Tile::kTop, Tile::kBottom, Tile::kBottomLeft, Tile::kBottomRight}));
    // Removal refreshes the neighbours at once, with no Update in between.
    maze->ItemWithId(0)->DestroyItem();
    EXPECT_EQ(Shown(*maze->TileAt(0, 2)), (std::vector<Edge>{Tile::kLeft, Tile::kBottom, Tile::kTopLeft, Tile::kBottomLeft,
                                                             Tile::kTopRight}));
    EXPECT_EQ(Shown(*maze->TileAt(1, 0)), (std::vector<Edge>{Tile::kTop, Tile::kBottomLeft, Tile::kBottomRight}));
    EXPECT_TRUE(Shown(*maze->TileAt(1, 1)).empty()) << "a floor among floors";
}
} // namespace TileEdgeTests
