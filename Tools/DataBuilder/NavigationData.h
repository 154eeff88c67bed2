#pragma once

// What the data builder writes of navigation, for the sample's levels and any other level the builder
// makes: the project's navigation layers (a global manager), and a scene's navigation: its navigation
// mesh asset, a tile set written by the navigation runtime's tile builder from a walkable grid, and the
// scene's NavMeshSettings naming it.

#include <cstdint>
#include <vector>

#include "Runtime/NavMesh/NavMeshTileBuilder.h"

class DataFile;
class MadeObjects;
class NavMesh;
class NavMeshLayers;
class NavMeshSettings;

// The layers with their defaults ("Default", "Not Walkable", "Jump"), kept by made, for mainData's
// global managers.
NavMeshLayers* MakeNavigationLayers(MadeObjects& made);

// A grid of square cells from rows of text, the first row at the largest z: '#' blocked, '.' walkable on
// layer 0, a digit walkable on that layer. The grid is padded with blocked cells to whole tiles.
NavGridDesc NavGridFromRows(const std::vector<const char*>& rows, float cellSize, const Vector3f& origin,
                            int cellsPerTile = 8);

// The asset of the grid's tile set into assets and the settings naming it into level (one file may be
// both); the settings, kept by made. Null when the grid makes no tile.
NavMeshSettings* AddSceneNavigation(MadeObjects& made, DataFile& level, DataFile& assets, const NavGridDesc& grid,
                                    const char* name);
