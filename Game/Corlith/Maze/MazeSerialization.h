#pragma once

#include <memory>
#include <string>

#include "Game/Corlith/Services/Data.h"

// The maze dictionary, the one form in which mazes are stored and sent: header keys in a fixed order,
// then `tiles`, the tile dictionaries row by row from the bottom with their `items` and `hint`.

namespace Corlith
{
class Maze;

struct MazeSerialization
{
    // The dictionary of a maze, written as its author (the player state's user id).
    static DictPtr Serialize(const Maze& maze);
    // A live maze with its tiles and items; without coins and prizes their items are removed as read.
    // Null, with a logged error, for a dictionary that is no maze or a grid above the size limit.
    static std::unique_ptr<Maze> Deserialize(const GSDict& mazeDictionary, bool noCoinsAndPrizes);
    // A new maze: walls everywhere, start and finish, coin runs and a prize; carved into a labyrinth
    // of corridors from the start with algo. A null title or id: the default title, a new GUID.
    static DictPtr NewMazeDictionary(int32_t gridWidth, int32_t gridHeight, const std::string& theme,
                                     const std::string* title, const std::string* mazeId, bool algo);
};
} // namespace Corlith
