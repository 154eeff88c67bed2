/*
 * Turns a maze into the dictionary that is stored and sent, reads such a dictionary back, and
 * makes the dictionary of a new random maze. Reading trusts nothing about the form: small checked
 * accessors log what is wrong and throw, and Deserialize turns that into a null result. It works
 * in passes, since tiles come first, then their items, then the links between items, which may
 * point to an item on a later tile, and last the wall edges. All three directions share one
 * layout: tiles stand row by row, so tile x, y has the index x + y * width. Calls into the play
 * state go through the maze host.
 */
#include "Game/Corlith/Maze/MazeSerialization.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "Game/Backend/GemStackUtil.h"
#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Wire/GameEvents.h"
#include "Foundation/Logging/LogAssert.h"

namespace Corlith
{
namespace
{
GSValue NewDict(DictPtr dict) { return GSValue(GSDictRef{std::move(dict), false}); }

// Carries no message, because the place that throws has already logged one. It must not leave this
// file: Deserialize catches it, and the reading helpers are called from nowhere else here.
class ReadError
{
};

// Finds an entry that has to be there, or logs and throws. An entry that is present but null
// passes, so the callers check the type themselves. The reference points into the dictionary and
// is good as long as that lives.
const GSValue& Required(const GSDict& dict, std::string_view key, const char* where)
{
    const GSValue* value = dict.Find(key);
    if (value == nullptr)
    {
        // The key is a string_view, which need not end in a zero byte, so its length is passed
        // along.
        ZANTH_LOG_ERROR("The maze dictionary lacks '%.*s' %s.", int(key.size()), key.data(), where);
        throw ReadError();
    }
    return *value;
}

// Null and numbers are refused as well; nothing is converted to text.
const std::string& RequiredString(const GSDict& dict, std::string_view key, const char* where)
{
    const GSValue& value = Required(dict, key, where);
    if (!value.IsString())
    {
        ZANTH_LOG_ERROR("The maze dictionary's '%.*s' %s is no text.", int(key.size()), key.data(), where);
        throw ReadError();
    }
    return value.AsString();
}

// The result refers to the list that the value holds, so the value must outlive it. The key serves
// the log message alone.
const GSList& ListOf(const GSValue& value, const char* key)
{
    if (!value.IsList())
    {
        ZANTH_LOG_ERROR("The maze dictionary's '%s' is no list.", key);
        throw ReadError();
    }
    return *value.AsList().list;
}

const GSDict& DictOf(const GSValue& value, const char* what)
{
    if (!value.IsDict())
    {
        ZANTH_LOG_ERROR("The maze dictionary holds a %s that is no dictionary.", what);
        throw ReadError();
    }
    return *value.AsDict().dict;
}

std::shared_ptr<DoodleTexture> ReadDrawing(const GSValue& entry)
{
    std::vector<uint8_t> bytes;
    // An entry that is no text stops the test before it is decoded; both cases end with the same
    // message.
    if (!entry.IsString() || !GemStackUtil::DecodeBase64(entry.AsString(), bytes))
    {
        ZANTH_LOG_ERROR("A drawing of the maze dictionary is not Base64 text.");
        throw ReadError();
    }
    // The 4 x 4 size is a start, and LoadImage fills in the picture that was read.
    auto texture = std::make_shared<DoodleTexture>(4, 4);
    if (!texture->LoadImage(bytes))
    {
        ZANTH_LOG_ERROR("A drawing of the maze dictionary is no picture.");
        throw ReadError();
    }
    return texture;
}

// Each type is resolved once a read: the items of a type share the (read-only) data, as the catalogue's
// own entry is shared by every item of a type without parent. A folder or random entry resolves to a
// member of another name, anew for every item.
class ItemTypes
{
public:
    DictPtr Resolve(const std::string& type)
    {
        if (auto hit = m_resolved.find(type); hit != m_resolved.end())
            return hit->second;
        DictPtr data = Data::GetItemData(type);
        const GSValue* key = data ? data->Find("key") : nullptr;
        // Stored when the data names the very type that was asked for. If "a" resolves to data
        // with the key "a", the next "a" is a hit; if it resolves to data with the key "b",
        // nothing is stored and the next "a" asks the catalogue again. Missing data is not stored
        // either and goes back as null.
        if (key != nullptr && key->IsString() && key->AsString() == type)
            m_resolved.emplace(type, data);
        return data;
    }

private:
    // Lives as long as one ReadTiles call, so a later read sees the catalogue as it is then.
    std::unordered_map<std::string, DictPtr> m_resolved;
};

// The loops fix the order of maze.tiles: row by row, so in a grid 4 wide the tile 1, 2 has the
// index 1 + 2 * 4 = 9. ReadTiles pairs tiles and dictionaries by this index, so swapping the loops
// would turn the maze on its side.
void CreateTiles(Maze& maze)
{
    for (int32_t y = 0; y < maze.gridHeight; ++y)
        for (int32_t x = 0; x < maze.gridWidth; ++x)
        {
            Tile& tile = maze.CreateTile();
            // The maze and the coordinate are filled in before Init, which runs on a tile that
            // already knows its place.
            tile.maze = &maze;
            tile.coord = Coord(x, y);
            tile.Init();
        }
}

void ReadItemTexts(Item& item, const GSValue& texts)
{
    // Made even when the list turns out empty. Serialize writes "texts" for a list that exists, so
    // an item with no texts entry and one with an empty entry stay different through a save and a
    // load.
    item.userTextInputs = std::make_shared<std::vector<std::string>>();
    const GSList& list = ListOf(texts, "texts");
    // The count is checked before any text is copied.
    if (list.size() > MazeLimits::kMaxInputsPerItem)
    {
        ZANTH_LOG_ERROR("An item of the maze has %zu texts; at most %zu are read.", list.size(), MazeLimits::kMaxInputsPerItem);
        throw ReadError();
    }
    for (const GSValue& text : list)
    {
        if (!text.IsString())
        {
            ZANTH_LOG_ERROR("A text of the maze dictionary is no text.");
            throw ReadError();
        }
        // No dialog lets a player write more; a longer text is cut, as the title is.
        item.userTextInputs->push_back(MazeLimits::CutToUtf16Length(text.AsString(), MazeLimits::kMaxMessageLength));
    }
}

void ReadItemDrawings(Item& item, const GSValue& doodles)
{
    item.userDoodleInputs = std::make_shared<std::vector<std::shared_ptr<DoodleTexture>>>();
    const GSList& list = ListOf(doodles, "doodles");
    // Checked before the loop, as each drawing costs a Base64 and an image decoding. One drawing
    // that can't be read fails the whole maze.
    if (list.size() > MazeLimits::kMaxInputsPerItem)
    {
        ZANTH_LOG_ERROR("An item of the maze has %zu drawings; at most %zu are read.", list.size(),
                        MazeLimits::kMaxInputsPerItem);
        throw ReadError();
    }
    for (const GSValue& drawing : list)
        item.userDoodleInputs->push_back(ReadDrawing(drawing));
}

// Reads one item onto a tile. The order matters: type, tile, id, texts and drawings are set before
// Init, and the removal of coins and prizes follows Init because it looks at the item's data.
void ReadItem(Maze& maze, Tile& tile, const GSValue& entry, ItemTypes& types, bool noCoinsAndPrizes, int32_t& highestId)
{
    const GSDict& itemMap = DictOf(entry, "item");
    Item& item = maze.CreateItem();
    item.maze = &maze;
    item.type = RequiredString(itemMap, "type", "in an item");
    item.tile = &tile;
    item.itemId = Useful::ObjectToInt(Required(itemMap, "id", "in an item"));
    // The maze hands out ids above its highest: one at the top of the range would overflow.
    if (item.itemId > MazeLimits::kMaxItemId)
    {
        ZANTH_LOG_ERROR("An item of the maze has the id %d; ids above %d are refused.", item.itemId, MazeLimits::kMaxItemId);
        throw ReadError();
    }
    // In the tutorial maze the type itself is replaced before it is resolved, so the item becomes
    // the drawn prize in every respect, including what Serialize would write. With no prize
    // unlocked the error is logged and the item keeps its type; the read goes on.
    if (maze.mazeId == "tutorial" && item.type == "randomPrize")
    {
        IMazeHost& host = GetIMazeHost();
        const std::vector<std::string> prizes = host.UnlockedPrizes();
        if (prizes.empty())
            ZANTH_LOG_ERROR("The tutorial maze's random prize needs an unlocked prize.");
        else
            item.type = prizes[std::size_t(host.RandomRange(0, int32_t(prizes.size())))];
    }
    // Taken for each item, including one destroyed further down, so that a new item is not given
    // an id that the dictionary already uses.
    highestId = std::max(highestId, item.itemId);
    if (const GSValue* texts = itemMap.Find("texts"))
        ReadItemTexts(item, *texts);
    if (const GSValue* doodles = itemMap.Find("doodles"))
        ReadItemDrawings(item, *doodles);
    // The resolved data may be null when the catalogue has none for this type, which is why
    // item.data is tested below.
    item.Init(types.Resolve(item.type));
    // Prizes are known by the "sparkle" entry in their data, and coins by their three type names.
    // An item that is already destroyed after Init is not destroyed a second time.
    if (noCoinsAndPrizes && !item.destroyed &&
        ((item.data && item.data->Contains("sparkle")) || item.type == "coin" || item.type == "coinPile" ||
         item.type == "coinChest"))
        item.DestroyItem();
}

// Fills the maze's tiles from their dictionaries. Deserialize must have made sure that there are
// at least as many dictionaries as grid cells, because tileMaps is indexed without a test; extra
// ones at the end are not read.
void ReadTiles(Maze& maze, const GSList& tileMaps, bool noCoinsAndPrizes, int32_t& highestId)
{
    ItemTypes types;
    CreateTiles(maze);
    for (std::size_t i = 0; i < maze.tiles.size(); ++i)
    {
        const GSDict& tileMap = DictOf(tileMaps[i], "tile");
        Tile& tile = *maze.tiles[i];
        // Without this entry tile.hint stays unset, and Serialize then writes none.
        if (const GSValue* hint = tileMap.Find("hint"))
        {
            if (!hint->IsString())
            {
                ZANTH_LOG_ERROR("A hint of the maze dictionary is no text.");
                throw ReadError();
            }
            // The guide shows a hint whole: one that runs on would cover the screen.
            tile.hint = MazeLimits::CutToUtf16Length(hint->AsString(), MazeLimits::kMaxHintLength);
        }
        const GSValue* itemMaps = tileMap.Find("items");
        // An absent list means an empty tile; this is also how Serialize writes one.
        if (itemMaps == nullptr)
            continue;
        const GSList& tileItems = ListOf(*itemMaps, "items");
        // Every item on a tile meets every other one each frame, and each is drawn: a pile of them
        // would stall every player who opens the maze.
        if (tileItems.size() > std::size_t(MazeLimits::kMaxItemsPerTile) ||
            maze.items.size() + tileItems.size() > std::size_t(MazeLimits::kMaxItemsPerMaze))
        {
            ZANTH_LOG_ERROR("The maze has %zu items on tile %zu and %zu before it; at most %d a tile and %d a maze are read.",
                            tileItems.size(), i, maze.items.size(), MazeLimits::kMaxItemsPerTile, MazeLimits::kMaxItemsPerMaze);
            throw ReadError();
        }
        // Reached with both limits kept: the list's length is checked against the tile's limit,
        // and together with the items made so far against the maze's, before the first item of
        // this tile exists.
        for (const GSValue& entry : tileItems)
            ReadItem(maze, tile, entry, types, noCoinsAndPrizes, highestId);
    }
}

// The second pass over the dictionaries. An item's child or parent may stand on a later tile and
// so did not exist while ReadItem ran.
void LinkItems(Maze& maze, const GSList& tileMaps)
{
    for (std::size_t i = 0; i < maze.tiles.size(); ++i)
    {
        // The entries are used without type checks here, and "id" without a null check, because
        // ReadTiles has gone through the same ones and would have thrown. Run on its own, this
        // loop would not be protected.
        const GSValue* itemMaps = tileMaps[i].AsDict().dict->Find("items");
        if (itemMaps == nullptr)
            continue;
        for (const GSValue& entry : *itemMaps->AsList().list)
        {
            const GSDict& itemMap = *entry.AsDict().dict;
            Item* item = maze.ItemWithId(Useful::ObjectToInt(*itemMap.Find("id")));
            // An id for which the maze gives no item is passed over, and the read goes on.
            if (item == nullptr)
                continue;
            // Each link is set just as it is written: a child does not get its parent from this
            // line, but needs a "parent" entry of its own. An id that finds nothing leaves the
            // link null.
            if (const GSValue* child = itemMap.Find("child"))
                item->childItem = maze.ItemWithId(Useful::ObjectToInt(*child));
            if (const GSValue* parent = itemMap.Find("parent"))
                item->parentItem = maze.ItemWithId(Useful::ObjectToInt(*parent));
        }
    }
}
} // namespace

// Writes the maze in the form that Deserialize reads. Tiles get their dictionaries first, and
// items and hints are then sorted into them by coordinate, so the order of maze.items decides
// nothing but the order within a tile.
DictPtr MazeSerialization::Serialize(const Maze& maze)
{
    IMazeHost& host = GetIMazeHost();
    auto dict = std::make_shared<GSDict>();
    dict->TryAdd("version", GSValue(host.AppVersion()));
    dict->TryAdd("title", GSValue(maze.title));
    dict->TryAdd("cost", GSValue(maze.cost));
    dict->TryAdd("mazeId", GSValue(maze.mazeId));
    // The user comes from the host, not from maze.userId: a maze that someone else made is written
    // under the player who saves it.
    dict->TryAdd("userId", GSValue(host.UserId()));
    dict->TryAdd("userName", GSValue(host.UserDisplayName()));
    dict->TryAdd("appVersion", GSValue(host.AppVersion()));
    dict->TryAdd("theme", GSValue(maze.theme));
    // No prize is written as null, which Deserialize reads like a missing entry.
    dict->TryAdd("prize", maze.prize ? GSValue(*maze.prize) : GSValue(nullptr));
    dict->TryAdd("width", GSValue(maze.gridWidth));
    dict->TryAdd("height", GSValue(maze.gridHeight));
    // Plays and rating start at zero in each dictionary written; the maze's own fields are not
    // asked for them.
    dict->TryAdd("plays", GSValue(0));
    dict->TryAdd("rating", GSValue(0));

    std::vector<DictPtr> tileMaps;
    // Negative sides count as 0. Cast to size_t as they are, they would become huge numbers.
    const std::size_t count = std::size_t(std::max(maze.gridWidth, 0)) * std::size_t(std::max(maze.gridHeight, 0));
    for (std::size_t i = 0; i < count; ++i)
        tileMaps.push_back(std::make_shared<GSDict>());
    for (const Item* item : maze.items)
    {
        // An item that stands on no tile has no place in this form and is left out.
        if (item->tile == nullptr)
            continue;
        auto itemMap = std::make_shared<GSDict>();
        itemMap->Set("type", GSValue(item->type));
        itemMap->Set("id", GSValue(item->itemId));
        // Links to dead items are dropped, so that no id is written for a partner that is gone.
        if (Alive(item->childItem))
            itemMap->Set("child", GSValue(item->childItem->itemId));
        if (Alive(item->parentItem))
            itemMap->Set("parent", GSValue(item->parentItem->itemId));
        if (item->userTextInputs)
        {
            GSList texts;
            for (const std::string& text : *item->userTextInputs)
                texts.emplace_back(text);
            itemMap->Set("texts", GSValue::MakeList(std::move(texts)));
        }
        if (item->userDoodleInputs)
        {
            GSList drawings;
            for (const auto& drawing : *item->userDoodleInputs)
            {
                const std::vector<uint8_t> png = drawing ? drawing->EncodeToPNG() : std::vector<uint8_t>();
                // The view is given its length, since PNG data contains zero bytes and would be
                // cut short as a C string.
                drawings.emplace_back(GemStackUtil::Base64(std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
            }
            itemMap->Set("doodles", GSValue::MakeList(std::move(drawings)));
        }
        // In a grid 5 wide, the item at 2, 1 goes to 2 + 1 * 5 = 7. An index past the last tile
        // leaves the item out instead of writing beyond the vector.
        const std::size_t index = std::size_t(item->tile->coord.x) + std::size_t(item->tile->coord.y) * std::size_t(maze.gridWidth);
        if (index >= tileMaps.size())
            continue;
        GSDict& tileMap = *tileMaps[index];
        // The list is made with the tile's first item, so empty tiles carry no "items" entry.
        if (!tileMap.Contains("items"))
            tileMap.Set("items", GSValue::MakeList());
        // The item is appended to the list inside the tile's dictionary, not to a copy of it.
        tileMap.Find("items")->AsList().list->push_back(NewDict(itemMap));
    }
    for (const Tile* tile : maze.tiles)
        if (tile->hint)
        {
            const std::size_t index = std::size_t(tile->coord.x) + std::size_t(tile->coord.y) * std::size_t(maze.gridWidth);
            if (index < tileMaps.size())
                tileMaps[index]->Set("hint", GSValue(*tile->hint));
        }
    GSList tiles;
    for (DictPtr& tileMap : tileMaps)
        tiles.push_back(NewDict(tileMap));
    dict->TryAdd("tiles", GSValue::MakeList(std::move(tiles)));
    return dict;
}

// Gives a finished maze, or null with the reason logged; a half-built one is freed by the
// unique_ptr on each way out. Tiles and items keep the maze's address, so the maze must stay where
// it was allocated: moving the unique_ptr is fine, while copying the Maze itself would leave them
// pointing at the old one.
std::unique_ptr<Maze> MazeSerialization::Deserialize(const GSDict& mazeDictionary, bool noCoinsAndPrizes)
{
    auto maze = std::make_unique<Maze>();
    try
    {
        const char* header = "in its header";
        maze->gridWidth = Useful::ObjectToInt(Required(mazeDictionary, "width", header));
        maze->gridHeight = Useful::ObjectToInt(Required(mazeDictionary, "height", header));
        // Comes before the sides are multiplied as size_t and before tiles are made. A side of 0
        // passes and gives a maze without tiles.
        if (maze->gridWidth < 0 || maze->gridHeight < 0 || maze->gridWidth > Maze::kMaxGridSide ||
            maze->gridHeight > Maze::kMaxGridSide)
        {
            ZANTH_LOG_ERROR("The maze is %d x %d tiles; at most %d x %d are read.", maze->gridWidth, maze->gridHeight,
                            Maze::kMaxGridSide, Maze::kMaxGridSide);
            return nullptr;
        }
        // The list lays titles out whole: one of any length costs the memory of its glyphs.
        maze->title = MazeLimits::CutToUtf16Length(RequiredString(mazeDictionary, GameEvents::Keys::kTitle, header), MazeLimits::kMaxTitleLength);
        maze->mazeId = RequiredString(mazeDictionary, GameEvents::Keys::kMazeId, header);
        if (const GSValue* prize = mazeDictionary.Find("prize"); prize != nullptr && !prize->IsNull())
        {
            if (!prize->IsString())
            {
                ZANTH_LOG_ERROR("The maze dictionary's 'prize' is no text.");
                return nullptr;
            }
            maze->prize = prize->AsString();
        }
        maze->userId = RequiredString(mazeDictionary, GameEvents::Keys::kUserId, header);
        maze->theme = RequiredString(mazeDictionary, "theme", header);
        const GSList& tileMaps = ListOf(Required(mazeDictionary, "tiles", header), "tiles");
        // Fewer tiles than cells are refused, while more are accepted and the surplus is ignored.
        // A 5 x 6 grid needs 30.
        if (tileMaps.size() < std::size_t(maze->gridWidth) * std::size_t(maze->gridHeight))
        {
            ZANTH_LOG_ERROR("The maze dictionary has %zu tiles for a %d x %d grid.", tileMaps.size(), maze->gridWidth,
                            maze->gridHeight);
            return nullptr;
        }
        // Starts at -1 so that a maze without items hands out 0 next. With 7 as the highest id
        // read, the next is 8, and the limit in ReadItem keeps this sum in range.
        int32_t highestId = -1;
        ReadTiles(*maze, tileMaps, noCoinsAndPrizes, highestId);
        maze->nextItemId = highestId + 1;
        // Needs all items to exist and the entries to be checked, so it has to follow ReadTiles.
        LinkItems(*maze, tileMaps);
        // Every tile's neighbourhood updated in turn ends as every tile updated once: the rims depend
        // only on the items now placed.
        for (Tile* tile : maze->tiles)
            tile->UpdateWallEdges();
    }
    catch (const ReadError&)
    {
        return nullptr;
    }
    return maze;
}

namespace
{
// A new maze's cells, column by column while building: each cell's items, at most one.
class NewMazeCells
{
public:
    NewMazeCells(int32_t columns, int32_t rows)
        : width(columns), height(rows), m_cells(std::size_t(columns), std::vector<GSList>(std::size_t(rows)))
    {
    }
    // Replaces what the cell held, so a coin put on a wall leaves the coin alone. The coordinates
    // are not checked, neither here nor in Clear; callers test with Inside or draw within the
    // grid.
    void Place(int32_t x, int32_t y, const std::string& type, int32_t id)
    {
        auto entry = std::make_shared<GSDict>();
        entry->Set("type", GSValue(type));
        entry->Set("id", GSValue(id));
        m_cells[std::size_t(x)][std::size_t(y)] = GSList{NewDict(entry)};
    }
    void Clear(int32_t x, int32_t y) { m_cells[std::size_t(x)][std::size_t(y)].clear(); }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    // A cell outside the grid does not count as open, so cells at the border need no special case
    // when neighbours are counted.
    bool Open(int32_t x, int32_t y) const { return Inside(x, y) && m_cells[std::size_t(x)][std::size_t(y)].empty(); }
    // The tiles' dictionaries, row by row as the reader takes them.
    GSList Tiles() const
    {
        // Here the columns kept while building are turned into rows. In a maze 5 wide, the cell 1,
        // 2 becomes tile 1 + 2 * 5 = 11. Each tile gets an "items" list, even an empty one.
        GSList tiles;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                auto tileMap = std::make_shared<GSDict>();
                tileMap->Set("items", GSValue::MakeList(m_cells[std::size_t(x)][std::size_t(y)]));
                tiles.push_back(NewDict(tileMap));
            }
        return tiles;
    }

    const int32_t width, height;

private:
    std::vector<std::vector<GSList>> m_cells;
};

// Opens passages out of the walls from the start: a wall cell opens while at most one of its
// neighbours is open.
void CarvePassages(NewMazeCells& cells, IMazeHost& host, int32_t sx, int32_t sy)
{
    // The start is opened first, so its neighbours each have an open cell to join on to.
    cells.Clear(sx, sy);
    // Cells outside the grid may stand in the list; they fail the Inside test when drawn and are
    // then just removed.
    std::vector<Coord> frontier = {Coord(sx - 1, sy), Coord(sx + 1, sy), Coord(sx, sy - 1), Coord(sx, sy + 1)};
    while (!frontier.empty())
    {
        const std::size_t i = std::size_t(host.RandomRange(0, int32_t(frontier.size())));
        // A copy, because the insert below may move the vector's memory and would leave a
        // reference dangling.
        const Coord c = frontier[i];
        if (cells.Inside(c.x, c.y))
        {
            const int32_t openNeighbours = int32_t(cells.Open(c.x - 1, c.y)) + int32_t(cells.Open(c.x + 1, c.y)) +
                                           int32_t(cells.Open(c.x, c.y - 1)) + int32_t(cells.Open(c.x, c.y + 1));
            // A cell with two open neighbours would join two passages into a loop, so it stays a
            // wall. With just its left neighbour open the count is 1 and it opens.
            if (openNeighbours <= 1)
            {
                cells.Clear(c.x, c.y);
                frontier.insert(frontier.end(), {Coord(c.x - 1, c.y), Coord(c.x + 1, c.y), Coord(c.x, c.y - 1), Coord(c.x, c.y + 1)});
            }
        }
        // Removed after the insert, which adds at the end and so leaves index i on the same entry.
        // The entry goes whether or not its cell was opened.
        frontier.erase(frontier.begin() + std::ptrdiff_t(i));
    }
}

// Runs of the catalogue's coin patterns from random cells in random directions, none next to the start.
void PlaceCoinRuns(NewMazeCells& cells, IMazeHost& host, const GSList& patterns, int32_t sx, int32_t sy, int32_t& nextId)
{
    // The patterns must not be empty, since one is drawn by index; NewMazeDictionary checks this
    // before it calls.
    const int32_t width = cells.width, height = cells.height;
    // Decided by the width alone: 11 columns give 2 runs, 12 give 3, and 15 give 4.
    const int32_t runs = width < 12 ? 2 : width < 15 ? 3 : 4;
    for (int32_t run = 0; run < runs; ++run)
    {
        const GSValue& pattern = patterns[std::size_t(host.RandomRange(0, int32_t(patterns.size())))];
        int32_t cx = host.RandomRange(0, width), cy = host.RandomRange(0, height);
        const int32_t d = host.RandomRange(0, 4);
        // A pattern that is no list uses up its run; no other is drawn for it.
        if (!pattern.IsList())
            continue;
        for (const GSValue& entry : *pattern.AsList().list)
        {
            // The position is not moved on here, so the first cell that is outside or near the
            // start ends the run: the remaining entries fail on the same cell. With the start at
            // 3, 3, a run from 0, 3 towards higher x fills 0, 3 and 1, 3, and stops at 2, 3.
            if (!cells.Inside(cx, cy) || !(std::abs(cx - sx) >= 2 || std::abs(cy - sy) >= 2))
                continue;
            cells.Place(cx, cy, entry.IsString() ? entry.AsString() : std::string(), nextId++);
            // Direction 0 steps to higher x, 1 to lower x, 2 to higher y and 3 to lower y.
            cx += d == 0 ? 1 : d == 1 ? -1 : 0;
            cy += d == 2 ? 1 : d == 3 ? -1 : 0;
        }
    }
}
} // namespace

// Lays a new maze in layers, each replacing what its cells held: walls everywhere, passages if
// algo is set, coins, then prize, start and finish. The last three come after the coins so that no
// coin can cover them. Returns null, with the reason logged, when the size is out of range or the
// catalogue or the prizes are lacking.
DictPtr MazeSerialization::NewMazeDictionary(int32_t width, int32_t height, const std::string& theme,
                                             const std::string* title, const std::string* mazeId, bool algo)
{
    IMazeHost& host = GetIMazeHost();
    // Smaller grids may offer no cell for the finish or the prize, and the draws would never end.
    if (width < 5 || height < 5 || width > Maze::kMaxGridSide || height > Maze::kMaxGridSide)
    {
        ZANTH_LOG_ERROR("New mazes are 5 x 5 to %d x %d tiles, not %d x %d.", Maze::kMaxGridSide, Maze::kMaxGridSide,
                        width, height);
        return nullptr;
    }
    const GSValue coinRuns = Data::GetCoinRuns();
    const std::vector<std::string> prizes = host.UnlockedPrizes();
    // Both lists are drawn from by index below, so neither may be empty.
    if (!coinRuns.IsList() || coinRuns.AsList().list->empty() || prizes.empty())
    {
        ZANTH_LOG_ERROR("A new maze needs the catalogue's coin runs and an unlocked prize.");
        return nullptr;
    }

    auto dict = std::make_shared<GSDict>();
    // Three cases: no title writes null, an empty one takes the host's default, and any other is
    // used as it is.
    if (title == nullptr)
        dict->Set("title", GSValue(nullptr));
    else
        dict->Set("title", GSValue(title->empty() ? host.DefaultMazeTitle() : *title));
    dict->Set("theme", GSValue(theme));
    dict->Set("mazeId", GSValue(mazeId != nullptr ? *mazeId : host.NewGuid()));
    dict->Set("userId", GSValue(host.UserId()));
    dict->Set("width", GSValue(int64_t(width)));
    dict->Set("height", GSValue(int64_t(height)));

    NewMazeCells cells(width, height);
    // Ids run column by column. In a 5 x 7 maze the wall at 2, 3 gets 2 * 7 + 3 = 17, and the last
    // wall gets 34.
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            cells.Place(x, y, "wall", x * height + y);
    // The first id after the walls, 35 in a 5 x 7 maze. Items placed later take new ids even where
    // they replace a wall, so ids stay unique but may have gaps.
    int32_t nextId = width * height;

    const int32_t sx = host.RandomRange(0, width), sy = host.RandomRange(0, height);
    int32_t fx = 0, fy = 0;
    // Draws again while the finish lies on the start or touches it, corners included. With the
    // start at 2, 2, a finish at 3, 3 is drawn again and one at 4, 2 is kept.
    do
    {
        fx = host.RandomRange(0, width);
        fy = host.RandomRange(0, height);
    } while (std::abs(fx - sx) <= 1 && std::abs(fy - sy) <= 1);
    if (algo)
        CarvePassages(cells, host, sx, sy);
    // Runs after the carving, so coins land in passages and in walls alike, and a coin in a wall
    // opens that cell.
    PlaceCoinRuns(cells, host, *coinRuns.AsList().list, sx, sy, nextId);

    int32_t px = 0, py = 0;
    // The prize must be two or more cells from both start and finish, in x or in y. The blocks of
    // 3 x 3 cells around the two cover at most 18 of the 25 cells of the smallest grid, so at
    // least 7 are left to draw.
    do
    {
        px = host.RandomRange(0, width);
        py = host.RandomRange(0, height);
    } while (!((std::abs(px - sx) >= 2 || std::abs(py - sy) >= 2) && (std::abs(px - fx) >= 2 || std::abs(py - fy) >= 2)));
    const std::string& prize = prizes[std::size_t(host.RandomRange(0, int32_t(prizes.size())))];
    // The header names the same prize that is placed in the grid on the next line.
    dict->Set("prize", GSValue(prize));
    cells.Place(px, py, prize, nextId++);
    cells.Place(sx, sy, "start", nextId++);
    cells.Place(fx, fy, "finish", nextId++);
    // Tiles() copies the cells' lists as they are now, so it has to follow the last Place.
    dict->Set("tiles", GSValue::MakeList(cells.Tiles()));
    return dict;
}
} // namespace Corlith
