// The game's data read back by the game's own readers: the catalogue through the content catalogue,
// the tutorial through the maze reader, the clips against every sound name the catalogue uses.
#include "Tools/DataBuilder/Corlith/CorlithData.h"

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/Services/Data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <set>

namespace
{
using Corlith::Data;
using Corlith::DictPtr;

class CorlithCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::optional<std::string> text = CorlithData::CatalogueText();
        ASSERT_TRUE(text);
        m_catalogue = Data::Parse(*text);
        ASSERT_TRUE(m_catalogue);
        Data::set_data(m_catalogue);
    }
    void TearDown() override { Data::set_data(nullptr); }

    DictPtr m_catalogue;
};

std::vector<std::string> KeysOfCatalogueDict(const GSDict& dict)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : dict)
        keys.push_back(key);
    return keys;
}

// Every action key and every played sound under an item tree.
void CollectCatalogueActions(const GSValue& value, std::set<std::string>& keys, std::set<std::string>& sounds)
{
    if (value.IsList())
        for (const GSValue& element : *value.AsList().list)
            CollectCatalogueActions(element, keys, sounds);
    if (!value.IsDict())
        return;
    for (const auto& [key, inner] : *value.AsDict().dict)
    {
        keys.insert(key);
        if (key == "playSound" && inner.IsString())
            sounds.insert(inner.AsString());
        CollectCatalogueActions(inner, keys, sounds);
    }
}

TEST_F(CorlithCatalogueTest, SectionsStandInTheirWrittenOrderAndEveryLevelHasThreeMissions)
{
    EXPECT_EQ(KeysOfCatalogueDict(*m_catalogue),
              (std::vector<std::string>{"menuMusics", "coinRuns", "swearReplacements", "titleWords", "commonItems", "characters",
                                        "freeCharacters", "equipment", "themes", "missions", "stats", "shares"}));
    EXPECT_EQ(KeysOfCatalogueDict(*Data::GetThemesData()), (std::vector<std::string>{"starterTheme", "caveTheme"}));
    for (int level = 1; level <= 10; ++level)
        EXPECT_EQ(Data::GetMissions(level).size(), 3u) << "level " << level;
    EXPECT_EQ(Data::GetCharactersDataOrdered().size(), 2u);
    EXPECT_EQ(Data::GetFirstCharacter(), "mole");
    EXPECT_EQ(Data::GetFreeCharacterNames(), (std::vector<std::string>{"mole", "knight"}));
    EXPECT_EQ(Data::GetCharacterPrefix("wizard"), "wizard");
    EXPECT_FALSE(Data::GetNouns(1).IsNull());
    EXPECT_FALSE(Data::GetAdjectives(50).IsNull()) << "levels past the list use its last words";
    EXPECT_EQ(m_catalogue->Find("stats")->AsList().list->size(), 4u);
    EXPECT_EQ(m_catalogue->Find("shares")->AsList().list->size(), 2u);
    EXPECT_EQ(KeysOfCatalogueDict(*Data::GetPrizesData()), (std::vector<std::string>{"crown", "star", "gem"}));
    for (const char* theme : {"starterTheme", "caveTheme"})
    {
        DictPtr data = Data::GetThemeData(theme);
        ASSERT_TRUE(data) << theme;
        for (const char* key : {"items", "background", "sound", "wall", "path", "solveMusics", "ambiences", "bonusFliers"})
            EXPECT_TRUE(data->Find(key)) << theme << " lacks " << key;
    }
}

TEST_F(CorlithCatalogueTest, EveryItemResolvesAndTheActionsCoverEveryFamily)
{
    for (const char* type : {"hero", "wall", "start", "finish", "coin", "coinPile", "coinChest"})
        EXPECT_TRUE(Data::GetItemData(type)) << type;
    // A random folder resolves to one of its entries (drawn with the engine's generator).
    DictPtr randomPrize = Data::GetItemOrFolderData("randomPrize");
    ASSERT_TRUE(randomPrize);
    EXPECT_TRUE(randomPrize->Find("random"));
    std::set<std::string> keys, sounds;
    for (const DictPtr& item : Data::GetItemsDataFlattened(*m_catalogue->Find("commonItems")->AsDict().dict))
    {
        const std::string type = item->Find("key")->AsString();
        DictPtr resolved = Data::GetItemData(type);
        ASSERT_TRUE(resolved) << type;
        EXPECT_TRUE(resolved->Find("initialState")) << type << " has no state through its parents";
        CollectCatalogueActions(GSValue(GSDictRef{resolved, false}), keys, sounds);
    }
    for (const char* theme : {"starterTheme", "caveTheme"})
        CollectCatalogueActions(*Data::GetThemeData(theme)->Find("items"), keys, sounds);
    // One action at least of each family: flow, outcome, presentation, life, movement, shape,
    // questions and the special action.
    const std::vector<std::vector<const char*>> families = {
        {"setState", "delay", "signalLinked"}, {"win", "lose", "coins", "gainPrize"}, {"playSound", "showText", "speech"},
        {"destroy", "explode", "spawn"},        {"walkLeft", "randomWalk", "teleport"}, {"setScale", "rotate", "color"},
        {"askQuestion", "askPassword"},          {"specialAction"}};
    for (const auto& family : families)
    {
        bool used = false;
        for (const char* key : family)
            used = used || keys.count(key) > 0;
        EXPECT_TRUE(used) << "no action of the family of " << family.front();
    }
    // Every sound the catalogue names is a clip the builder makes.
    std::set<std::string> made;
    for (const CorlithData::ClipRecipe& clip : CorlithData::Clips())
        EXPECT_TRUE(made.insert(std::string(clip.name)).second) << clip.name;
    for (const GSValue& music : *Data::GetMenuMusics().AsList().list)
        sounds.insert(music.AsString());
    for (const char* theme : {"starterTheme", "caveTheme"})
    {
        DictPtr data = Data::GetThemeData(theme);
        for (const char* list : {"solveMusics", "ambiences"})
            for (const GSValue& name : *data->Find(list)->AsList().list)
                sounds.insert(name.AsString());
        for (const auto& [use, name] : *data->Find("sound")->AsDict().dict)
            sounds.insert(name.AsString());
    }
    for (const std::string& sound : sounds)
        EXPECT_TRUE(made.count(sound)) << sound << " is played but never made";
}

TEST(CorlithClips, EveryClipIsAudibleBoundedAndTheSameEachRun)
{
    for (const CorlithData::ClipRecipe& clip : CorlithData::Clips())
    {
        const std::vector<float> samples = CorlithData::MakeClip(clip.name);
        ASSERT_FALSE(samples.empty()) << clip.name;
        EXPECT_LE(samples.size(), std::size_t(CorlithData::kClipRate) * 3) << clip.name;
        double energy = 0, peak = 0;
        for (float s : samples)
        {
            energy += double(s) * s;
            peak = std::max(peak, double(std::fabs(s)));
        }
        EXPECT_GT(std::sqrt(energy / double(samples.size())), 0.005) << clip.name << " is silent";
        EXPECT_LE(peak, 1.0) << clip.name << " clips";
        EXPECT_EQ(samples, CorlithData::MakeClip(clip.name));
        if (clip.kind == CorlithData::ClipKind::Loop)
        {
            EXPECT_LT(std::fabs(samples.front() - samples.back()), 0.01f) << clip.name << " clicks where it repeats";
        }
    }
    EXPECT_TRUE(CorlithData::MakeClip("noSuchClip").empty());
}

TEST_F(CorlithCatalogueTest, TheTutorialReadsAsAMazeWhosePathLeadsFromStartToFinish)
{
    DictPtr dict = Data::Parse(CorlithData::TutorialMazeJson());
    ASSERT_TRUE(dict);
    std::unique_ptr<Corlith::Maze> maze = Corlith::MazeSerialization::Deserialize(*dict, false);
    ASSERT_TRUE(maze);
    EXPECT_EQ(maze->mazeId, "tutorial");
    EXPECT_EQ(maze->gridWidth, 14);
    ASSERT_EQ(maze->gridHeight, 14);
    std::map<std::string, int> counts;
    for (const Corlith::Item* item : maze->items)
        ++counts[item->type];
    EXPECT_EQ(counts["start"], 1);
    EXPECT_EQ(counts["finish"], 1);
    EXPECT_EQ(counts["crown"], 1);
    EXPECT_GE(counts["coin"] + counts["coinPile"], 3);

    // Walk the cells that hold no wall, from the start: the finish and the prize are reachable.
    const GSList& tiles = *dict->Find("tiles")->AsList().list;
    auto typeAt = [&](int x, int y) -> std::string {
        const GSDict& tile = *tiles[std::size_t(x + y * 14)].AsDict().dict;
        const GSValue* items = tile.Find("items");
        return items && !items->AsList().list->empty() ? (*items->AsList().list)[0].AsDict().dict->Find("type")->AsString()
                                                       : std::string();
    };
    std::deque<std::pair<int, int>> open;
    std::set<std::pair<int, int>> seen;
    for (int x = 0; x < 14; ++x)
        for (int y = 0; y < 14; ++y)
        {
            if (typeAt(x, y) == "start")
            {
                open.emplace_back(x, y);
                seen.insert({x, y});
            }
        }
    std::set<std::string> reached;
    while (!open.empty())
    {
        const auto [x, y] = open.front();
        open.pop_front();
        reached.insert(typeAt(x, y));
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < 14 && ny < 14 && typeAt(nx, ny) != "wall" && seen.insert({nx, ny}).second)
                open.emplace_back(nx, ny);
        }
    }
    EXPECT_TRUE(reached.count("finish"));
    EXPECT_TRUE(reached.count("crown"));
}
} // namespace
