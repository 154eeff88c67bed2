// The catalogue as the game reads it: from the "data" text asset, through the current maze's theme
// and the player state, on the scene host.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Foundation/Testing/LogCapture.h"

namespace
{
using Corlith::Data;
using Corlith::DictPtr;
using Corlith::MainLogic;
using Corlith::Testing::SceneHost;

// Two themes, the common items with prizes, a two-level parent chain, a random folder, a tutorial
// entry of negative order, two character series, stats, shares and missions.
constexpr const char* kThemedCatalogue = R"({
  "menuMusics": ["menu1", "menu2"],
  "coinRuns": [[[0, 0], [1, 0]]],
  "swearReplacements": [["darn", "d**n"]],
  "titleWords": [{"nouns": ["Fox"], "adjectives": ["Quick"]}],
  "freeCharacters": ["sir", "lin"],
  "equipment": {"hat": {"order": 2}, "cape": {"order": 1}},
  "commonItems": {
    "coin": {"initialState": "idle", "displayName": "Coin", "order": 3, "floortile": false,
             "states": {"idle": {"animation": {"frames": [["coin0", 0.1], "coin1"]}}}},
    "crate": {"initialState": "idle", "displayName": "Crate", "order": 2, "thumb": "crateThumb",
              "states": {"idle": {"animation": {"frames": ["crate0"]}}}, "weight": 3},
    "bigCrate": {"parent": "crate", "displayName": "Big crate", "weight": 9},
    "hugeCrate": {"parent": "bigCrate", "displayName": "Huge crate", "thumb": "hugeThumb"},
    "tutorialSign": {"initialState": "idle", "displayName": "Sign", "order": -5},
    "gems": {"displayName": "Gems", "random": true, "order": 4,
             "ruby": {"initialState": "idle", "displayName": "Ruby"},
             "opal": {"initialState": "idle", "displayName": "Opal"}},
    "prizes": {"cup": {"initialState": "idle", "displayName": "Cup"}, "note": "not an entry",
               "medal": {"initialState": "idle", "displayName": "Medal"}}
  },
  "themes": {
    "forest": {"items": {"tree": {"initialState": "idle", "displayName": "Tree", "order": 1, "floortile": 1},
                         "coin": {"initialState": "spin", "displayName": "Forest coin"}},
               "background": {"sky": "blue"}, "sound": {"step": "leaf"}, "wall": {"kind": "hedge"},
               "path": {"floor": [["grass0"]]}, "solveMusics": ["birds"], "ambiences": ["wind"],
               "bonusFliers": [{"kind": "owl"}], "cost": 0},
    "cave": {"items": {"stalagmite": {"initialState": "idle", "displayName": "Stalagmite"}},
             "background": {}, "sound": {}, "wall": {}, "path": {}, "solveMusics": [], "ambiences": [], "cost": 40}
  },
  "characters": {
    "knights": {"order": 2, "sir": {"prefix": "k_sir", "order": 1, "cost": 0}},
    "elves": {"order": 1, "lin": {"prefix": "e_lin", "order": 2, "cost": 10}, "ara": {"prefix": "e_ara", "order": 1}}
  },
  "missions": [[{"type": "solveCount", "count": 1}, {"type": "collectPrizes", "count": 2}], [{"type": "mazesPublished"}]],
  "stats": [{"title": "Steps"}],
  "shares": [{"button": "Share", "activity": "a", "resultTitle": "t", "resultMessage": "m", "resultButton": "b"}]
})";

// The catalogue text has no "key" fields: Data adds them to the entries it returns. Each entry
// must have one, since the result of Find is dereferenced unchecked.
std::vector<std::string> KeysOf(const std::vector<DictPtr>& list)
{
    std::vector<std::string> keys;
    for (const auto& e : list)
        keys.push_back(e->Find("key")->AsString());
    return keys;
}

// The theme and id are spliced into the JSON text unescaped, so they must be plain names without
// quotes or backslashes.
DictPtr ThemedMazeEntry(const char* theme, const char* id = "m1")
{
    return Data::Parse(std::string(R"({"theme": ")") + theme + R"(", "mazeId": ")" + id + R"("})");
}
} // namespace

TEST(CatalogueLoading, ComesFromTheDataAssetAndABadOneIsSaidOnce)
{
    {
        // Each case has a host of its own in its own block, so a failed load does not carry over
        // into the next case.
        SceneHost host;
        LogCapture log;
        EXPECT_FALSE(Data::get_data());
        EXPECT_TRUE(log.Contains("missing"));
    }
    {
        SceneHost host;
        // The list is never closed, so the asset exists but cannot be parsed, which is a different
        // message from a missing one.
        host.AddTextAsset("data", "[1, 2");
        LogCapture log;
        EXPECT_FALSE(Data::get_data());
        EXPECT_FALSE(Data::get_data());
        EXPECT_EQ(log.CountContaining("not readable"), 1) << "said once, not at every access";
        EXPECT_EQ(log.CountContaining("rebuild the data"), 1);
    }
    SceneHost host;
    host.AddTextAsset("data", kThemedCatalogue);
    ASSERT_TRUE(Data::get_data());
    EXPECT_EQ(Data::GetMenuMusics().AsList().list->size(), 2u);
    EXPECT_EQ(Data::GetFreeCharacterNames(), (std::vector<std::string>{"sir", "lin"}));
    // Sorted by the order field: cape has 1 and hat has 2, though hat is written first.
    EXPECT_EQ(KeysOf(Data::GetEquipmentDataOrdered()), (std::vector<std::string>{"cape", "hat"}));
}

// With no maze set, the ordered list runs crate 2, coin 3, gems 4, then the entries without an
// order of their own in catalogue order. bigCrate does not take the 2 of its parent crate, or it
// would stand before coin. tutorialSign, with -5, is left out.
TEST(CatalogueThemes, TheCurrentMazesThemeLeadsAndCommonItemsReplaceItsEntriesInPlace)
{
    SceneHost host;
    host.LoadCatalogue(kThemedCatalogue);
    // no maze: the common items alone
    EXPECT_EQ(KeysOf(Data::GetItemsDataOrdered()), (std::vector<std::string>{"crate", "coin", "gems", "bigCrate", "hugeCrate", "prizes"}));
    PlayerRecord::currentMaze = ThemedMazeEntry("forest");
    const DictPtr items = Data::GetItemsData();
    std::vector<std::string> names;
    for (const auto& [name, value] : *items)
        names.push_back(name);
    // The theme's tree and coin come first. The common coin takes over the second place instead of
    // moving to the end, and the other common items follow in their written order. This raw
    // dictionary still holds tutorialSign, which only the ordered list filters out.
    EXPECT_EQ(names, (std::vector<std::string>{"tree", "coin", "crate", "bigCrate", "hugeCrate", "tutorialSign", "gems", "prizes"}));
    EXPECT_EQ(Data::GetItemData("coin")->Find("displayName")->AsString(), "Coin") << "the common item replaced the theme's";
    EXPECT_TRUE(Data::GetItemIsFloortile("tree"));
    EXPECT_TRUE(Data::GetItemIsFloortile("coin")) << "presence counts, not the value";
    EXPECT_FALSE(Data::GetItemIsFloortile("crate"));

    EXPECT_EQ(Data::GetCurrentThemeName(), "forest");
    EXPECT_EQ(Data::GetCurrentThemeBackgroundData()->Find("sky")->AsString(), "blue");
    EXPECT_EQ(Data::GetWallData()->Find("kind")->AsString(), "hedge");
    EXPECT_TRUE(Data::GetPathData()->Contains("floor"));
    EXPECT_EQ((*Data::GetCurrentSolveMusics().AsList().list)[0].AsString(), "birds");
    EXPECT_EQ((*Data::GetCurrentAmbiences().AsList().list)[0].AsString(), "wind");
    EXPECT_EQ(Data::GetCurrentBonusFliers().AsList().list->size(), 1u);
    EXPECT_TRUE(Data::GetCurrentBonusUndergrounders().AsList().list->empty()) << "absent: a new empty list";

    // Changing the current maze is enough to change the theme; the catalogue is not loaded again.
    PlayerRecord::currentMaze = ThemedMazeEntry("cave");
    // stalagmite has no order, so it does not lead the list as the forest's tree would with its
    // order of 1.
    EXPECT_EQ(KeysOf(Data::GetItemsDataOrdered()).front(), "crate");
    EXPECT_TRUE(Data::GetItemOrFolderData("stalagmite"));
    EXPECT_TRUE(Data::GetCurrentBonusFliers().AsList().list->empty());
}

TEST(CatalogueThemes, NegativeOrdersShowOnlyToTheStaffOnTheTutorialMaze)
{
    SceneHost host;
    host.LoadCatalogue(kThemedCatalogue);
    // Asks for the list afresh at each call, so the result follows the player state set just
    // before it.
    auto listed = [] {
        const auto keys = KeysOf(Data::GetItemsDataOrdered());
        return std::set<std::string>(keys.begin(), keys.end()).count("tutorialSign") == 1;
    };
    PlayerRecord::currentMaze = ThemedMazeEntry("forest", "tutorial");
    EXPECT_FALSE(listed());
    // Stays on for the rest of the test, so the two refusals at the end come from the maze alone:
    // first another id, then no maze.
    PlayerRecord::adminMode = true;
    EXPECT_TRUE(listed());
    EXPECT_EQ(KeysOf(Data::GetItemsDataOrdered()).front(), "tutorialSign");
    PlayerRecord::currentMaze = ThemedMazeEntry("forest", "other");
    EXPECT_FALSE(listed());
    PlayerRecord::currentMaze = nullptr;
    EXPECT_FALSE(listed());
}

TEST(CatalogueThemes, ThumbnailsRandomFoldersAndFlattening)
{
    // A fixed seed makes the random picks below the same in every run.
    SceneHost host({.seed = 3});
    host.LoadCatalogue(kThemedCatalogue);
    EXPECT_EQ(Data::GetItemThumbName("hugeCrate"), "hugeThumb") << "its own, not its parent's";
    EXPECT_EQ(Data::GetItemThumbName("bigCrate"), "crate0") << "thumb is not inherited: the first frame";
    EXPECT_EQ(Data::GetItemThumbName("coin"), "coin0") << "a first frame that is a list";
    // hugeCrate has no weight, so the nearest parent's counts: 9 from bigCrate, not 3 from crate.
    EXPECT_EQ(Data::GetItemData("hugeCrate")->Find("weight")->AsInt64(), 9);

    // Forty draws must give both gems and nothing else, so the folder's own fields, such as
    // displayName and order, are never picked as if they were items.
    std::set<std::string> picked;
    for (int i = 0; i < 40; ++i)
        picked.insert(Data::GetItemData("gems")->Find("key")->AsString());
    EXPECT_EQ(picked, (std::set<std::string>{"ruby", "opal"})) << "each resolution picks anew";

    const auto flat = Data::GetItemsDataFlattened();
    // Each folder gives way to its entries at its own place. The text "note" in prizes is skipped,
    // as are the plain fields of gems. tutorialSign is listed here despite its negative order, and
    // no theme items appear because no maze is set.
    EXPECT_EQ(KeysOf(flat), (std::vector<std::string>{"coin", "crate", "bigCrate", "hugeCrate", "tutorialSign", "ruby",
                                                      "opal", "cup", "medal"}));
    EXPECT_EQ(flat[3]->Find("weight")->AsInt64(), 9) << "merged over its parents";
    // The first five entries are the loose items already checked in the flat list, so the
    // comparison starts after them. Each folder stands directly before its entries.
    const auto withFolders = KeysOf(Data::GetItemsDataFlattenedWithFolders());
    EXPECT_EQ(std::vector<std::string>(withFolders.begin() + 5, withFolders.end()),
              (std::vector<std::string>{"gems", "ruby", "opal", "prizes", "cup", "medal"}));
    EXPECT_EQ(Data::GetItemContainingFolder("ruby"), "gems");
    EXPECT_EQ(Data::GetItemContainingFolder("coin"), "root");
}

TEST(CatalogueThemes, SeriesMissionsStatsAndShares)
{
    SceneHost host;
    host.LoadCatalogue(kThemedCatalogue);
    PlayerRecord::head = "sir";
    EXPECT_TRUE(Data::GetCharactersData("nowhere")->Contains("sir")) << "an unknown series: the head's";
    // Series are numbered by their order field, not by their place in the text: elves has order 1,
    // so it is series 0 and holds ara.
    EXPECT_TRUE(Data::GetCharactersData(0)->Contains("ara"));
    EXPECT_EQ(KeysOf(Data::GetCharactersDataOrdered(0)), (std::vector<std::string>{"ara", "lin"}));
    {
        // There are only two series, so index 5 gives nothing; the capture takes in whatever is
        // logged about it.
        LogCapture quiet;
        EXPECT_FALSE(Data::GetCharactersData(5));
    }
    // Levels count from 1: level 2 reads the second mission list, which has one mission, while
    // level 1 would read the list of two.
    PlayerRecord::lvl = 2;
    ASSERT_EQ(Data::GetCurrentMissions().size(), 1u);
    EXPECT_EQ(Data::GetCurrentMissions()[0]->Find("type")->AsString(), "mazesPublished");

    // The only stat has a title but no range and no options, and its value is then "0".
    EXPECT_EQ(Data::RandomStat()->Find("value")->AsString(), "0");
    // Replaces the whole catalogue, so the stat given here is the only one that can be drawn. The
    // upper bound of an integer range is excluded: 3 to 4 gives 3 each time.
    Data::set_data(Data::Parse(R"({"stats": [{"minInt": 3, "maxInt": 4}], "shares": []})"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Data::RandomStat()->Find("value")->AsString(), "3");
    // When a stat has options as well as number ranges, the options win.
    Data::set_data(Data::Parse(R"({"stats": [{"minInt": 3, "maxInt": 4, "minFloat": 1.5, "maxFloat": 1.5, "options": ["x"]}]})"));
    EXPECT_EQ(Data::RandomStat()->Find("value")->AsString(), "x");
    // Equal bounds leave one possible value, so this checks the text form: "2.3" without a tail of
    // rounding digits. The empty shares list serves the check below.
    Data::set_data(Data::Parse(R"({"stats": [{"minFloat": 2.3, "maxFloat": 2.3}], "shares": []})"));
    EXPECT_EQ(Data::RandomStat()->Find("value")->AsString(), "2.3");
    LogCapture log;
    EXPECT_FALSE(Data::RandomShare());
    EXPECT_TRUE(log.Contains("shares"));
}
