#pragma once

// Walkable grids shared by the navigation tests and benchmarks (no test framework here).

#include <cstddef>

#include "Runtime/NavMesh/NavMeshTileBuilder.h"

// 2 x 2 tiles of 4 x 4 unit cells, flat, every cell walkable.
inline NavGridDesc FlatTestGrid(int tiles = 2, int cells = 4)
{
    NavGridDesc desc;
    desc.tilesX = desc.tilesZ = tiles;
    desc.cellsPerTile = cells;
    return desc;
}

// 2 x 2 flat tiles of 4 x 4 cells. Cells x = 5 (z >= 5) and z = 5 (x >= 6) are blocked, leaving the
// island {6, 7} x {6, 7}, left only by a one-way baked connection from (6.5, 6.5) to (3.5, 6.5).
inline NavGridDesc IslandTestGrid()
{
    NavGridDesc desc = FlatTestGrid();
    desc.cells.assign(64, 1);
    for (int z = 5; z < 8; ++z)
        desc.cells[size_t(z) * 8 + 5] = 0;
    for (int x = 6; x < 8; ++x)
        desc.cells[5 * 8 + size_t(x)] = 0;
    NavGridOffMeshLink link;
    link.start = Vector3f(6.5f, 0, 6.5f);
    link.end = Vector3f(3.5f, 0, 6.5f);
    link.bothWays = false;
    link.userId = 77;
    desc.offMeshLinks.push_back(link);
    return desc;
}

// 12 x 3 cells of a 12-cell tile.
inline NavGridDesc HallTestGrid()
{
    NavGridDesc desc;
    desc.cellsPerTile = 12;
    desc.cells.assign(144, 0);
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 12; ++x)
            desc.cells[size_t(z) * 12 + size_t(x)] = 1;
    return desc;
}

// One tile of length x length cells of which only the first row is walkable: searches along it take one
// iteration a cell.
inline NavGridDesc StripTestGrid(int length = 64)
{
    NavGridDesc desc;
    desc.cellsPerTile = length;
    desc.cells.assign(size_t(length) * size_t(length), 0);
    for (int x = 0; x < length; ++x)
        desc.cells[size_t(x)] = 1;
    return desc;
}

// 16 x 16 tiles of 4 x 4 cells (64 x 64), every cell walkable.
inline NavGridDesc OpenBenchGrid() { return FlatTestGrid(16, 4); }

// The open 64 x 64 grid cut by three walls one cell thick at x = 15, 31 and 47, each leaving a gap of
// four cells at the far end from the last: a path from (0, 0) to (63, 0) winds up, down and up again.
inline NavGridDesc ThreeWallsBenchGrid()
{
    NavGridDesc desc = OpenBenchGrid();
    const int n = desc.Columns();
    desc.cells.assign(size_t(n) * size_t(n), 1);
    const int walls[3] = {15, 31, 47};
    for (int w = 0; w < 3; ++w)
        for (int z = 0; z < n; ++z)
        {
            const bool gap = w % 2 == 0 ? z >= n - 4 : z < 4;
            if (!gap)
                desc.cells[size_t(z) * size_t(n) + size_t(walls[w])] = 0;
        }
    return desc;
}
