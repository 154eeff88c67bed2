#pragma once

// Writes navigation tiles and tile sets from a walkable grid: one square polygon a walkable cell, edges
// on tile borders marked for linking, off-mesh connections and a bounding-volume tree. The engine loads
// tiles and bakes none; this is the data builder's and the tests' source of them.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector3.h"

struct NavGridOffMeshLink
{
    Vector3f start;
    Vector3f end;
    float radius = 0.5f;
    bool bothWays = true;
    uint8_t area = 0;
    uint32_t userId = 0;
};

struct NavGridDesc
{
    int tilesX = 1;
    int tilesZ = 1;
    int cellsPerTile = 4;
    float cellSize = 1.0f;
    Vector3f origin{0.0f, 0.0f, 0.0f};
    // (tilesX * cellsPerTile) columns by (tilesZ * cellsPerTile) rows, row z at z * columns: 0 blocked,
    // otherwise the cell's area + 1. Empty: every cell walkable with area 0.
    std::vector<uint8_t> cells;
    // The same layout; empty: every cell at height 0.
    std::vector<float> heights;
    float walkableHeight = 2.0f;
    float walkableRadius = 0.5f;
    float walkableClimb = 0.5f;
    bool boundingTree = true;
    std::vector<NavGridOffMeshLink> offMeshLinks;

    int Columns() const { return tilesX * cellsPerTile; }
    int Rows() const { return tilesZ * cellsPerTile; }
    // A cell's area + 1, or 0 when blocked or outside the grid.
    uint8_t CellAt(int x, int z) const;
    float HeightAt(int x, int z) const;
};

// The tile data of tile (tx, tz), layer 0.
std::vector<uint8_t> BuildNavTile(const NavGridDesc& desc, int tx, int tz);
// The tile-set container of every tile, slot tz * tilesX + tx, each with its saved reference.
std::vector<uint8_t> BuildNavTileSet(const NavGridDesc& desc);
