/*
 * Checks that any maze dictionary the reader accepts can be played, written out and read again.
 * The same input dictionary serves twice, once as the maze and once as the replay whose actions
 * run on that maze. A crash, or a written maze that the reader turns down, is a finding; an input
 * refused at the first read is not.
 */
#include "Foundation/Testing/Fuzz/FuzzTarget.h"

#include <cstdlib>
#include <string>

#include "Game/Backend/GSJson.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/Maze/Replay.h"
#include "Game/Corlith/Services/Data.h"

// A maze or replay dictionary as the backend hands it over: read into a live maze, stepped, written and
// read back; the replay's actions played on it.

namespace
{
// Each type covers a different part of the item data: a blocking wall, a two-frame coin, a crate
// that can be pushed and carried, a hero with a "next" action, and a sign that shows text.
constexpr const char* kFuzzCatalogue = R"({"commonItems": {
  "wall": {"initialState": "idle", "isWall": 1, "cost": 1, "states": {"idle": {"size": 1, "blocks": ["all"], "animations": {"idle": ["w"]}}}},
  "coin": {"initialState": "idle", "cost": 2, "states": {"idle": {"size": 0.6, "animations": {"idle": ["c0", "c1"]}}}},
  "crate": {"initialState": "idle", "states": {"idle": {"size": 0.8, "pushableBy": ["all"], "animations": {"idle": [["a"], ["b"]]}},
            "carried": {"carrierSpeed": 0.5}}},
  "hero": {"initialState": "idle", "states": {"idle": {"size": 0.8, "attributes": ["pusher"], "turns": 1,
           "actions": {"next": [{"forceWalkRight": 1}]}, "animations": {"idle": ["h"], "walk": ["h1", "h2"]}}}},
  "sign": {"initialState": "idle", "states": {"idle": {"textLabel": {"index": 0, "maxLines": 2, "lineLength": 5}}}}
}})";

void Exercise(const GSDict& dict, bool noCoins)
{
    std::unique_ptr<Corlith::Maze> maze = Corlith::MazeSerialization::Deserialize(dict, noCoins);
    // The reader answers null for a dictionary it will not take, which ends the input quietly.
    if (!maze)
        return;
    maze->Start();
    for (int frame = 0; frame < 4; ++frame)
        maze->Update(0.1f);
    Corlith::Replay replay;
    if (replay.SetReplay(dict))
    {
        // A plain pointer. The replay is declared after the maze, so it is destroyed first and
        // never outlives what it points to.
        replay.maze = maze.get();
        // Four steps of 0.25 cover 1.0, well past the times 0.1 and 0.2 recorded in the first
        // seed.
        for (int frame = 0; frame < 4; ++frame)
        {
            maze->Update(0.25f);
            replay.Update();
        }
    }
    const Corlith::DictPtr written = Corlith::MazeSerialization::Serialize(*maze);
    // Read with coins kept whatever the first read used, since what was left out then is not in
    // the written form either.
    std::unique_ptr<Corlith::Maze> again = Corlith::MazeSerialization::Deserialize(*written, false);
    // What the writer makes the reader takes (drawings aside: no decoder runs here).
    if (!again && GSJson::To(GSValue(GSDictRef{written, false})).find("doodles") == std::string::npos)
        std::abort();
}
} // namespace

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GSValue value;
    try
    {
        value = GSJson::From(text);
    }
    catch (const GSJsonError&)
    {
        return 0;
    }
    if (!value.IsDict())
        return 0;
    // The input's length picks the coin setting, so no byte of the JSON is spent on it: 101 bytes
    // read without coins, 100 with them.
    Exercise(*value.AsDict().dict, size % 2 == 1);
    return 0;
}

void ZanthFuzzInitialize() { Corlith::Data::set_data(Corlith::Data::Parse(kFuzzCatalogue)); }

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    ZanthFuzzInitialize();
    // The first seed is a whole 3 by 2 maze with a replay, its parent and child links not matching
    // each other. The second has a width of 1.5 and an id of 1e9, and the third gives three tiles
    // for a 2 by 2 maze.
    const std::string seedsText[] = {
        R"({"title":"T","mazeId":"m","userId":"u","theme":"t","width":3,"height":2,"prize":null,"tiles":[)"
        R"({"items":[{"type":"hero","id":0},{"type":"coin","id":1,"texts":["a b"]}]},{"hint":"h"},{"items":[{"type":"crate","id":2,"child":0}]},)"
        R"({"items":[{"type":"wall","id":3,"parent":2}]},{},{"items":[{"type":"sign","id":4,"texts":["hello world"]}]}],)"
        R"("headPrefix":"h","bodyPrefix":"b","skinPostfix":"s","userName":"n","userId":"u",)"
        R"("actions":[{"time":0.1,"id":0,"action":{"forceWalkRight":1}},{"time":0.2,"id":2,"otherId":0,"action":{"forceWalkUp":1}}]})",
        R"({"title":"T","mazeId":"tutorial","userId":"u","theme":"t","width":1.5,"height":1,"tiles":[{"items":[{"type":"randomPrize","id":1e9}]}]})",
        R"({"title":"T","mazeId":"m","userId":"u","theme":"t","width":2,"height":2,"tiles":[{},{},{}]})",
    };
    int n = 0;
    for (const std::string& text : seedsText)
        seeds.Add("maze" + std::to_string(n++), text);
    // A maze the writer made from a new maze, so every key of the format is in a seed.
    Corlith::DictPtr fresh = Corlith::MazeSerialization::NewMazeDictionary(6, 5, "t", nullptr, nullptr, true);
    // The writer's seed is left out if either step answers null; the hand-written seeds stand
    // without it.
    if (fresh)
    {
        std::unique_ptr<Corlith::Maze> maze = Corlith::MazeSerialization::Deserialize(*fresh, false);
        if (maze)
            seeds.Add("written", GSJson::To(GSValue(GSDictRef{Corlith::MazeSerialization::Serialize(*maze), false})));
    }
}
