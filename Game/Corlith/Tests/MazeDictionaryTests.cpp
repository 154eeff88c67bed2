/*
 * Checks how a maze is written to a dictionary and read back, and which dictionaries are refused.
 * The first tests fix the order of the keys, the handling of links, texts and hints, and what is
 * left out. The later ones feed damaged or oversized mazes to Deserialize, which answers null and
 * logs one matching error, or cuts long strings and goes on. Most inputs start from
 * MakeMazeDictionary and are altered in place before reading; the largest come from files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Tests/MazeTestSupport.h"
#include "Game/Backend/GSJson.h"
#include "Game/Backend/GemStackUtil.h"
#include "Foundation/Testing/LogCapture.h"

namespace MazeDictionaryTests
{
using namespace MazeTesting;

// Keeps the dictionary's own order, so comparing the result with a list checks the order of the
// keys as well as their presence.
std::vector<std::string> KeysOf(const GSDict& dict)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : dict)
        keys.push_back(key);
    return keys;
}

// Tiles lie row by row, so tile (x, y) is at y * width + x: in a 3 x 3 maze (1, 1) is 4 and (0, 2)
// is 6. The result points into the given maze and is valid as long as that lives.
const GSDict& TileMap(const GSDict& maze, std::size_t i) { return *maze.Find("tiles")->AsList().list->at(i).AsDict().dict; }

TEST(MazeDictionary, TwoByOneMazeWritesInTheFixedOrder)
{
    MazeWorldScope world;
    auto maze = ReadMaze(2, 1, {{0, 0, "wall", 0}});
    maze->TileAt(1, 0)->hint = "Go right";
    // The maze is written under the id of the user who saves it, which is why the host's id is set
    // just before.
    world.host.userId = "saver-9";
    DictPtr out = MazeSerialization::Serialize(*maze);
    EXPECT_EQ(KeysOf(*out), (std::vector<std::string>{"version", "title", "cost", "mazeId", "userId", "userName", "appVersion",
                                                      "theme", "prize", "width", "height", "plays", "rating", "tiles"}));
    EXPECT_EQ(out->Find("userId")->AsString(), "saver-9");
    // A missing prize is written as null under its key and not left out, unlike the hint and items
    // of a tile.
    EXPECT_TRUE(out->Find("prize")->IsNull());
    EXPECT_EQ(out->Find("width")->AsInt32(), 2);
    EXPECT_EQ(out->Find("version")->AsInt32(), 7);
    ASSERT_EQ(out->Find("tiles")->AsList().list->size(), 2u);
    const GSDict& first = TileMap(*out, 0);
    // A tile writes just the keys it has something for: no hint here, and no items on the second
    // tile.
    EXPECT_EQ(KeysOf(first), std::vector<std::string>{"items"});
    const GSDict& wall = *first.Find("items")->AsList().list->at(0).AsDict().dict;
    EXPECT_EQ(KeysOf(wall), (std::vector<std::string>{"type", "id"}));
    EXPECT_EQ(wall.Find("type")->AsString(), "wall");
    EXPECT_EQ(wall.Find("id")->AsInt32(), 0);
    const GSDict& second = TileMap(*out, 1);
    EXPECT_EQ(KeysOf(second), std::vector<std::string>{"hint"});
    EXPECT_EQ(second.Find("hint")->AsString(), "Go right");

    // and back through the backend's JSON, where every number is a double
    const std::string text = GSJson::To(GSValue(GSDictRef{out, false}));
    GSValue parsed = GSJson::From(text);
    ASSERT_TRUE(parsed.IsDict());
    // False keeps coins and prizes; the test with true below drops them.
    auto again = MazeSerialization::Deserialize(*parsed.AsDict().dict, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->gridWidth, 2);
    EXPECT_EQ(again->userId, "saver-9");
    EXPECT_EQ(again->TileAt(1, 0)->hint, std::optional<std::string>("Go right"));
    // The next id is one above the highest read, here 0 + 1.
    EXPECT_EQ(again->nextItemId, 1);
}

TEST(MazeDictionary, ThreeByThreeKeepsLinksTextsHintsAndOrder)
{
    MazeWorldScope world;
    DictPtr dict = MakeMazeDictionary(3, 3, {{1, 1, "sign", 5}, {1, 1, "coin", 2}, {0, 2, "wall", 9}, {2, 0, "gem", 3}});
    // Index 4 is the centre tile, 1 * 3 + 1.
    GSDict& centre = *dict->Find("tiles")->AsList().list->at(4).AsDict().dict;
    GSDict& sign = *centre.Find("items")->AsList().list->at(0).AsDict().dict;
    sign.Set("child", GSValue(3));
    // A link to an id that no item has is read as no parent and is not written again, so the keys
    // checked below lack it.
    sign.Set("parent", GSValue(77)); // no such item
    sign.Set("texts", GSValue::MakeList({GSValue("Hello there"), GSValue("")}));
    GSDict& coin = *centre.Find("items")->AsList().list->at(1).AsDict().dict;
    coin.Set("texts", GSValue::MakeList());
    coin.Set("extra", GSValue("ignored"));
    // An empty hint is still a hint: it is kept and written, while a tile that never had one
    // writes no key.
    centre.Set("hint", GSValue(""));
    dict->Set("width", GSValue(3.0));           // a double from the server
    dict->Set("height", GSValue(int64_t(3)));   // a 64-bit integer
    dict->Set("prize", GSValue(nullptr));

    auto maze = MazeSerialization::Deserialize(*dict, false);
    ASSERT_TRUE(maze);
    EXPECT_EQ(maze->gridWidth, 3);
    EXPECT_FALSE(maze->prize.has_value());
    Item& signItem = *maze->ItemWithId(5);
    EXPECT_EQ(signItem.childItem, maze->ItemWithId(3));
    EXPECT_EQ(signItem.parentItem, nullptr);
    ASSERT_TRUE(maze->ItemWithId(2)->userTextInputs);
    EXPECT_TRUE(maze->ItemWithId(2)->userTextInputs->empty()) << "an empty list, not none";
    // One above the highest id, 9, whatever the order of the items.
    EXPECT_EQ(maze->nextItemId, 10);

    DictPtr out = MazeSerialization::Serialize(*maze);
    const GSDict& written = TileMap(*out, 4);
    EXPECT_EQ(KeysOf(written), (std::vector<std::string>{"items", "hint"}));
    const GSList& items = *written.Find("items")->AsList().list;
    ASSERT_EQ(items.size(), 2u);
    const GSDict& signOut = *items[0].AsDict().dict;
    EXPECT_EQ(KeysOf(signOut), (std::vector<std::string>{"type", "id", "child", "texts"}));
    EXPECT_EQ(signOut.Find("child")->AsInt32(), 3);
    EXPECT_EQ(*signOut.Find("texts"), GSValue::MakeList({GSValue("Hello there"), GSValue("")}));
    EXPECT_EQ(items[1].AsDict().dict->Find("type")->AsString(), "coin");
    EXPECT_EQ(*items[1].AsDict().dict->Find("texts"), GSValue::MakeList());
    EXPECT_EQ(written.Find("hint")->AsString(), "");
    EXPECT_EQ(KeysOf(TileMap(*out, 6)), std::vector<std::string>{"items"});
    // An empty tile still writes an empty dictionary, since a tile is found by its place in the
    // list.
    EXPECT_TRUE(TileMap(*out, 1).empty());
}

TEST(MazeDictionary, ACarriedItemIsNotWritten)
{
    MazeWorldScope world;
    auto maze = ReadMaze(2, 1, {{0, 0, "hero", 0}, {1, 0, "crate", 1}});
    maze->ItemWithId(0)->Carry(*maze->ItemWithId(1));
    DictPtr out = MazeSerialization::Serialize(*maze);
    // The carried crate has left its own tile and is not listed with its carrier either, so the
    // saved maze does not contain it.
    EXPECT_FALSE(TileMap(*out, 1).Contains("items"));
    EXPECT_EQ(TileMap(*out, 0).Find("items")->AsList().list->size(), 1u);
}

TEST(MazeDictionary, WithoutCoinsAndPrizesTheirItemsGoButTheirIdsCount)
{
    MazeWorldScope world;
    world.host.solve = true;
    // The chest has the highest id and is among the items that go, which shows below whether
    // dropped ids are still counted.
    auto dict = MakeMazeDictionary(4, 1, {{0, 0, "coin", 1}, {1, 0, "coinPile", 2}, {2, 0, "coinChest", 9}, {3, 0, "gem", 4},
                                          {3, 0, "wall", 5}});
    auto maze = MazeSerialization::Deserialize(*dict, true);
    ASSERT_TRUE(maze);
    ASSERT_EQ(maze->items.size(), 1u);
    EXPECT_EQ(maze->items[0]->type, "wall");
    // 10 and not 6: the dropped chest's 9 counts, so a new item cannot get an id that the stored
    // maze already uses.
    EXPECT_EQ(maze->nextItemId, 10);
    // Just the wall is paid for; the dropped items no longer count.
    EXPECT_EQ(maze->cost, 1);
    EXPECT_TRUE(maze->TileAt(0, 0)->items.empty());

    world.host.testing = true;
    auto tested = MazeSerialization::Deserialize(*dict, true);
    // Coin, pile and chest cost 2 each, the gem 4 and the wall 1, which makes 11.
    EXPECT_EQ(tested->cost, 2 + 2 + 2 + 4 + 1) << "a test solve keeps the costs counted";
}

TEST(MazeDictionary, BadDictionariesAreRefusedWithAnError)
{
    MazeWorldScope world;
    struct Case
    {
        const char* name;
        // Each case breaks one thing in an otherwise valid 2 x 2 maze, so the message can come
        // from that damage alone.
        std::function<void(GSDict&)> damage;
        const char* message;
    } cases[] = {
        {"no title", [](GSDict& d) { d.Remove("title"); }, "lacks 'title'"},
        {"number title", [](GSDict& d) { d.Set("title", GSValue(3)); }, "'title'"},
        {"short tiles", [](GSDict& d) { d.Find("tiles")->AsList().list->pop_back(); }, "has 3 tiles"},
        {"tiles no list", [](GSDict& d) { d.Set("tiles", GSValue("x")); }, "no list"},
        {"too wide", [](GSDict& d) { d.Set("width", GSValue(17)); }, "at most 16 x 16"},
        {"negative", [](GSDict& d) { d.Set("height", GSValue(-2)); }, "at most 16 x 16"},
        {"no item id", [](GSDict& d) {
             d.Find("tiles")->AsList().list->at(0).AsDict().dict->Find("items")->AsList().list->at(0).AsDict().dict->Remove("id");
         }, "lacks 'id'"},
        {"tile no dictionary", [](GSDict& d) { d.Find("tiles")->AsList().list->at(1) = GSValue(4); }, "no dictionary"},
        {"bad drawing", [](GSDict& d) {
             d.Find("tiles")->AsList().list->at(0).AsDict().dict->Find("items")->AsList().list->at(0).AsDict().dict->Set(
                 "doodles", GSValue::MakeList({GSValue("not*base64")}));
         }, "not Base64"},
        {"huge drawing", [](GSDict& d) {
             // A properly encoded PNG, so it is refused for its size in pixels and not as
             // unreadable data.
             std::vector<uint8_t> png = DoodleTexture(101, 2).EncodeToPNG();
             // The length is passed along with the pointer because PNG data contains zero bytes,
             // which would end a plain C string early.
             d.Find("tiles")->AsList().list->at(0).AsDict().dict->Find("items")->AsList().list->at(0).AsDict().dict->Set(
                 "doodles", GSValue::MakeList({GSValue(GemStackUtil::Base64(std::string_view(reinterpret_cast<const char*>(png.data()), png.size())))}));
         }, "101 x 2 pixels"},
        {"pile on a tile", [](GSDict& d) {
             GSList& items = *d.Find("tiles")->AsList().list->at(0).AsDict().dict->Find("items")->AsList().list;
             // With the wall already there, 32 more make 33, one over the limit.
             for (int32_t id = 1; id <= 32; ++id)
             {
                 // A new dictionary for each entry, as the list holds references: a shared one
                 // would give all the walls the last id.
                 auto entry = std::make_shared<GSDict>();
                 entry->Set("type", GSValue("wall"));
                 entry->Set("id", GSValue(id));
                 items.push_back(GSValue(GSDictRef{entry, false}));
             }
         }, "at most 32 a tile"},
        {"id at the top", [](GSDict& d) {
             // The largest 32-bit integer. No higher id could follow it, and the next id is always
             // one above the highest.
             d.Find("tiles")->AsList().list->at(0).AsDict().dict->Find("items")->AsList().list->at(0).AsDict().dict->Set(
                 "id", GSValue(int64_t(2147483647)));
         }, "ids above"},
        {"many texts", [](GSDict& d) {
             // Too many texts refuse the whole maze, while a single text that is too long is
             // merely cut.
             GSList texts(9, GSValue("hi"));
             d.Find("tiles")->AsList().list->at(0).AsDict().dict->Find("items")->AsList().list->at(0).AsDict().dict->Set(
                 "texts", GSValue::MakeList(std::move(texts)));
         }, "9 texts"},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case because the damage is done in place.
        DictPtr dict = MakeMazeDictionary(2, 2, {{0, 0, "wall", 0}});
        c.damage(*dict);
        // One capture per case, so the count of exactly one covers this maze's errors alone.
        LogCapture log;
        EXPECT_EQ(MazeSerialization::Deserialize(*dict, false), nullptr) << c.name;
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.name;
    }
}

std::string MazeInput(const char* name)
{
    // A file that cannot be opened gives an empty string; callers have to check for that, or a
    // missing input would look like a refused maze.
    std::ifstream in(std::string(ZANTH_CORLITH_FUZZ_INPUTS) + "/corlith_maze_dictionary/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MazeDictionary, HostileMazesAreRefusedBeforeTheyCostAnything)
{
    MazeWorldScope world;
    const struct
    {
        const char* file;
        const char* message;
    } cases[] = {
        {"pile-3000.maze.json", "3000 items on tile"},
        {"size-17.maze.json", "at most 16 x 16"},
        {"tiles-short.maze.json", "tiles for a"},
        {"id-int-max.maze.json", "2147483647"},
    };
    for (const auto& c : cases)
    {
        const std::string text = MazeInput(c.file);
        // Without this a missing file would fail further down with a less clear message.
        ASSERT_FALSE(text.empty()) << c.file;
        const GSValue value = GSJson::From(text);
        ASSERT_TRUE(value.IsDict()) << c.file;
        LogCapture log;
        EXPECT_EQ(MazeSerialization::Deserialize(*value.AsDict().dict, false), nullptr) << c.file;
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.file;
    }

    // Across tiles: the maze's own bound.
    std::vector<Placement> many;
    // Runs up to and including the limit, so there is one item too many. They spread over 256
    // tiles, 8 on each and a ninth on the first, so the limit of 32 a tile is not what refuses
    // them.
    for (int32_t id = 0; id <= MazeLimits::kMaxItemsPerMaze; ++id)
        many.push_back({id % 16, (id / 16) % 16, "wall", id});
    LogCapture log;
    EXPECT_EQ(MazeSerialization::Deserialize(*MakeMazeDictionary(16, 16, many), false), nullptr);
    EXPECT_EQ(log.CountContaining("2048 a maze"), 1u);
}

TEST(MazeDictionary, LongTitlesAndTextsAreCutToWhatTheirDialogsAllow)
{
    MazeWorldScope world;
    DictPtr dict = MakeMazeDictionary(2, 1, {{0, 0, "wall", 0}});
    // The title is cut to 16 characters and the long text to 80, while the short text beside it
    // stays whole. The maze itself is accepted.
    dict->Set("title", GSValue(std::string(900000, 'T')));
    GSDict& sign = *dict->Find("tiles")->AsList().list->at(0).AsDict().dict->Find("items")->AsList().list->at(0).AsDict().dict;
    sign.Set("texts", GSValue::MakeList({GSValue(std::string(500, 'x')), GSValue("short")}));
    auto maze = MazeSerialization::Deserialize(*dict, false);
    ASSERT_TRUE(maze);
    EXPECT_EQ(maze->title, std::string(16, 'T'));
    ASSERT_TRUE(maze->items[0]->userTextInputs);
    EXPECT_EQ(*maze->items[0]->userTextInputs, (std::vector<std::string>{std::string(80, 'x'), "short"}));

    // A start tile's hint of 900 000 characters keeps what the guide's box holds.
    const GSValue hinted = GSJson::From(MazeInput("hint-900k.maze.json"));
    // This also catches a missing input file, which would not parse to a dictionary.
    ASSERT_TRUE(hinted.IsDict());
    auto withHint = MazeSerialization::Deserialize(*hinted.AsDict().dict, false);
    ASSERT_TRUE(withHint);
    ASSERT_TRUE(withHint->tiles[0]->hint);
    EXPECT_EQ(*withHint->tiles[0]->hint, std::string(MazeLimits::kMaxHintLength, 'h'));
}
} // namespace MazeDictionaryTests
