#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"

using Corlith::Data;
using Corlith::DictPtr;

namespace
{
// Two-level parent chain (guard <- knight <- paladin), a folder, a prize folder, missions.
constexpr const char* kCatalogueFixture = R"({
  "commonItems": {
    "guard": {"initialState": "idle", "displayName": "Guard", "hp": 3, "tags": ["a", "b"],
              "states": {"idle": {"animation": {"frames": ["guard0"]}}, "walk": {"speed": 1.5}}},
    "knight": {"parent": "guard", "displayName": "Knight", "order": 2, "hp": 5, "tags": ["c"],
               "states": {"walk": {"speed": 2}}},
    "walls": {"displayName": "Walls", "order": 1,
              "paladin": {"parent": "knight", "displayName": "Paladin", "order": 1, "id": 9007199254740993},
              "hidden": {"initialState": "idle", "order": 0}},
    "secret": {"displayName": "Secret", "order": -1},
    "prizes": {"cup": {"initialState": "idle", "displayName": "Cup", "order": 1000000}}
  },
  "missions": [[{"id": "m1"}, {"id": "m2"}], [{"id": "m3"}]],
  "themes": {"forest": {"items": {}}},
  "titleWords": [{"nouns": ["Fox"], "adjectives": ["Quick"]}, {"nouns": ["Owl"]}],
  "characters": {
    "knights": {"order": 2, "sir": {"prefix": "k_sir", "order": 1}},
    "elves": {"order": 1, "lin": {"prefix": "e_lin", "order": 5}, "ara": {"prefix": "e_ara", "order": 3}}
  }
})";

struct CatalogueFixtureScope
{
    CatalogueFixtureScope() { Data::set_data(Data::Parse(kCatalogueFixture)); }
    ~CatalogueFixtureScope() { Data::set_data(nullptr); }
};

std::vector<std::string> KeysOfEntries(const std::vector<DictPtr>& list)
{
    std::vector<std::string> keys;
    for (const auto& e : list)
        keys.push_back(e->Find("key")->AsString());
    return keys;
}
} // namespace

TEST(ContentCatalogue, OrderedListsAreStableFilteredAndStamped)
{
    CatalogueFixtureScope scope;
    // walls 1, knight 2, then the rest at 99999 in key order; secret (negative) is left out, the
    // prize folder (a folder, no displayName needed) stays
    EXPECT_EQ(KeysOfEntries(Data::GetItemsDataOrdered()), (std::vector<std::string>{"walls", "knight", "guard", "prizes"}));
    // an item without displayName is dropped; the folder's entries are merged over their parents
    const auto inFolder = Data::GetFolderItemsDataOrdered("walls");
    ASSERT_EQ(KeysOfEntries(inFolder), (std::vector<std::string>{"paladin"}));
    EXPECT_EQ(inFolder[0]->Find("hp")->AsInt64(), 5);
    // an order at or past the bound is still listed, after the rest
    const GSDict& prizes = *Data::GetItemOrFolderData("prizes");
    EXPECT_EQ(KeysOfEntries(Data::MakeOrderedList(prizes)), (std::vector<std::string>{"cup"}));
}

TEST(ContentCatalogue, ItemDataMergesTheParentChainAnewEachCall)
{
    CatalogueFixtureScope scope;
    DictPtr paladin = Data::GetItemData("paladin");
    ASSERT_TRUE(paladin);
    EXPECT_EQ(paladin->Find("key")->AsString(), "paladin");
    EXPECT_EQ(paladin->Find("hp")->AsInt64(), 5);                     // the nearer parent wins
    EXPECT_EQ(paladin->Find("initialState")->AsString(), "idle");    // from the grandparent
    EXPECT_EQ(paladin->Find("id")->AsInt64(), 9007199254740993LL);  // kept exact
    EXPECT_EQ(paladin->Find("tags")->AsList().list->size(), 1u);    // lists replaced whole
    const GSDict& states = *paladin->Find("states")->AsDict().dict;
    EXPECT_TRUE(states.Contains("idle"));                            // nested dictionaries merge
    EXPECT_EQ(states.Find("walk")->AsDict().dict->Find("speed")->AsInt64(), 2);

    // a fresh dictionary each call, and the catalogue's own entries stay unmerged
    paladin->Set("hp", GSValue(1));
    EXPECT_EQ(Data::GetItemData("paladin")->Find("hp")->AsInt64(), 5);
    EXPECT_FALSE(Data::GetItemOrFolderData("paladin")->Contains("hp"));
    EXPECT_EQ(Data::GetItemOrFolderData("guard")->Find("states")->AsDict().dict->Find("walk")->AsDict().dict->Find("speed")->AsDouble(), 1.5);
}

TEST(ContentCatalogue, SearchesFoldersMissionsAndUnknownNames)
{
    CatalogueFixtureScope scope;
    // Held for the test: the catalogue may hand out a fresh copy.
    const DictPtr itemsData = Data::GetItemsData();
    ASSERT_TRUE(itemsData);
    const GSDict& items = *itemsData;
    EXPECT_EQ(Data::GetItemContainingFolder("paladin", items, "root"), "walls");
    EXPECT_EQ(Data::GetItemContainingFolder("knight", items, "root"), "root");
    EXPECT_EQ(Data::GetItemContainingFolder("nobody", items, "root"), "");
    EXPECT_FALSE(Data::GetItemData("nobody"));
    EXPECT_FALSE(Data::GetItemData("walls")); // a folder with neither flag resolves to nothing

    EXPECT_EQ(Data::GetMissions(1).size(), 2u);
    EXPECT_EQ(Data::GetMissions(2)[0]->Find("id")->AsString(), "m3");
    EXPECT_TRUE(Data::GetMissions(3).empty());
}

TEST(ContentCatalogue, ParentLoopsAndNonObjectsAreRefused)
{
    EXPECT_FALSE(Data::Parse("[1, 2]"));
    Data::set_data(Data::Parse(R"({"commonItems": {"a": {"parent": "b"}, "b": {"parent": "a"}}})"));
    EXPECT_FALSE(Data::GetItemData("a"));
    Data::set_data(nullptr);
    EXPECT_FALSE(Data::GetItemsData());
}

TEST(ContentCatalogue, ThemesPrizesTitleWordsAndCharacters)
{
    CatalogueFixtureScope scope;
    EXPECT_EQ(Data::GetThemeData("forest")->Find("name")->AsString(), "forest");
    EXPECT_FALSE(Data::GetThemeData("desert"));
    EXPECT_EQ(Data::GetPrizesData()->size(), 1u);

    // levels clamp to the listed ones
    EXPECT_EQ((*Data::GetNouns(0).AsList().list)[0].AsString(), "Fox");
    EXPECT_EQ((*Data::GetNouns(9).AsList().list)[0].AsString(), "Owl");
    EXPECT_TRUE(Data::GetAdjectives(2).IsNull());

    EXPECT_EQ(Data::GetFirstCharacter(), "ara");
    EXPECT_EQ(Data::GetCharacterPrefix("sir"), "k_sir");
    EXPECT_EQ(Data::GetCharacterPrefix("nobody"), "e_ara");
    EXPECT_EQ(Data::GetCharacterSeriesForCharacter("sir"), "knights");
    EXPECT_EQ(Data::GetCharacterSeriesForCharacter(""), "elves");
    EXPECT_EQ(KeysOfEntries(Data::GetCharactersDataOrdered("elves")), (std::vector<std::string>{"ara", "lin"}));
}
