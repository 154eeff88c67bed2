/*
 * Makes the navigation objects that the data files store. Text rows become a grid of cell bytes,
 * the grid becomes a tile set, and the tile set is wrapped in an asset that the scene's settings
 * point to.
 */
#include "Tools/DataBuilder/NavigationData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Tools/DataBuilder/DataFile.h"

NavMeshLayers* MakeNavigationLayers(MadeObjects& made)
{
    NavMeshLayers* layers = made.Keep(Make<NavMeshLayers>());
    layers->Reset();
    return layers;
}

NavGridDesc NavGridFromRows(const std::vector<const char*>& rows, float cellSize, const Vector3f& origin,
                            int cellsPerTile)
{
    NavGridDesc grid;
    grid.cellsPerTile = cellsPerTile;
    grid.cellSize = cellSize;
    grid.origin = origin;
    int width = 0;
    for (const char* row : rows)
        width = std::max(width, int(std::strlen(row)));
    const int depth = int(rows.size());
    // Rounds up to whole tiles, at least one: with 8 cells a tile, 7 columns give (7 + 7) / 8 = 1
    // tile and 9 give 2.
    grid.tilesX = std::max(1, (width + cellsPerTile - 1) / cellsPerTile);
    grid.tilesZ = std::max(1, (depth + cellsPerTile - 1) / cellsPerTile);
    grid.cells.assign(size_t(grid.Columns() * grid.Rows()), 0);
    for (int r = 0; r < depth; ++r)
    {
        const int z = depth - 1 - r;
        const int length = int(std::strlen(rows[size_t(r)]));
        for (int x = 0; x < length; ++x)
        {
            const char c = rows[size_t(r)][x];
            uint8_t& cell = grid.cells[size_t(z * grid.Columns() + x)];
            // A cell holds its layer plus one, 0 being blocked: '.' and '0' both give 1, '3' gives
            // 4. Other characters and the cells past a short row stay 0.
            if (c == '.')
                cell = 1;
            else if (c >= '0' && c <= '9')
                cell = uint8_t(c - '0' + 1);
        }
    }
    return grid;
}

NavMeshSettings* AddSceneNavigation(MadeObjects& made, DataFile& level, DataFile& assets, const NavGridDesc& grid,
                                    const char* name)
{
    // Built before the objects are made, so an empty result leaves both files untouched.
    const std::vector<uint8_t> tiles = BuildNavTileSet(grid);
    if (tiles.empty())
        return nullptr;
    NavMesh* asset = made.Keep(Make<NavMesh>());
    asset->SetName(name);
    asset->m_MeshData.assign(tiles.begin(), tiles.end());
    assets.Add(*asset);
    NavMeshSettings* settings = made.Keep(Make<NavMeshSettings>());
    settings->m_NavMesh = asset;
    level.Add(*settings);
    return settings;
}
