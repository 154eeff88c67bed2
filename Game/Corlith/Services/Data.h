#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Game/Backend/GSValue.h"

namespace Corlith
{
using DictPtr = std::shared_ptr<GSDict>;

// The game's read-only content catalogue: item types with parent inheritance, themes, characters
// and missions, one ordered JSON document. Entries are handed out uncopied; the list makers stamp
// each entry with the name it stands under (`key`).
struct Data
{
    // Reads catalogue text with integers kept 64-bit; null (logged) when it is no object.
    static DictPtr Parse(std::string_view text);
    // The catalogue, read on first use from the text asset "data" among the resources; null (logged)
    // while it is missing or unreadable, and the next call tries again.
    static const DictPtr& get_data();
    static void set_data(DictPtr data);

    // Sections of the catalogue (a null value without catalogue or section).
    static GSValue GetMenuMusics();
    static GSValue GetCoinRuns();
    static GSValue GetSwearReplacements();
    static DictPtr GetCommonItems();
    static DictPtr GetEquipmentData();
    static std::vector<DictPtr> GetEquipmentDataOrdered();
    static DictPtr GetThemesData();
    static GSValue GetMissionsData();
    static std::vector<std::string> GetFreeCharacterNames();

    // The current theme: the one the current maze names.
    static DictPtr GetCurrentThemeData();
    static std::string GetCurrentThemeName();
    static DictPtr GetCurrentThemeBackgroundData();
    static DictPtr GetCurrentThemeSoundData();
    static DictPtr GetWallData();
    static DictPtr GetPathData();
    static GSValue GetCurrentSolveMusics();
    static GSValue GetCurrentAmbiences();
    // The theme's list, or a new empty one when the theme has none.
    static GSValue GetCurrentBonusFliers();
    static GSValue GetCurrentBonusUndergrounders();
    static std::vector<DictPtr> GetCurrentMissions();

    // Every item of the tree, folders dissolved; with folders, each entry followed by its items.
    // Without a tree: over the current item tree, entries with a parent merged over it.
    static std::vector<DictPtr> GetItemsDataFlattened(const GSDict& tree);
    static std::vector<DictPtr> GetItemsDataFlattened();
    static std::vector<DictPtr> GetItemsDataFlattenedWithFolders(const GSDict& tree);
    static std::vector<DictPtr> GetItemsDataFlattenedWithFolders();
    static bool GetItemIsFloortile(std::string_view type);
    // The menu thumbnail's sprite name: the entry's own `thumb`, else its first frame; empty when none.
    static std::string GetItemThumbName(std::string_view type);

    // One series by name (an unknown name: the series of the player's head) or by catalogue order.
    static DictPtr GetCharactersData(std::string_view series);
    static DictPtr GetCharactersData(int index);
    static std::vector<DictPtr> GetCharactersDataOrdered(int index);

    // A random stat entry with its `value` drawn; a random share entry. Null (logged) when none.
    static DictPtr RandomStat();
    static DictPtr RandomShare();

    // The dictionary-valued entries in key order, stamped with `key`.
    static std::vector<DictPtr> MakeList(const GSDict& dict);
    // The same, stably sorted by `order` (missing: 99999); items without `displayName` are left out,
    // and entries of negative order unless the staff mode edits the tutorial maze.
    static std::vector<DictPtr> MakeOrderedList(const GSDict& dict);

    // The current item tree: the current theme's items with the common items written into them (a
    // common item replaces a theme entry of its name in place); the common items alone without maze.
    static DictPtr GetItemsData();
    // The first entry of that name, searched depth-first in key order; null when none.
    static DictPtr GetItemOrFolderData(std::string_view name, const GSDict& tree);
    static DictPtr GetItemOrFolderData(std::string_view name);
    // Name of the folder directly holding the entry (`treeName` for the top level), or empty.
    static std::string GetItemContainingFolder(std::string_view name, const GSDict& tree, std::string_view treeName);
    // Over the current item tree, whose top level is named "root".
    static std::string GetItemContainingFolder(std::string_view name);
    // The item type merged over its parent chain (nearer entries win, lists replaced whole), anew on
    // every call; a `folder` or `random` folder resolves to a random entry; null (logged) when unknown.
    static DictPtr GetItemData(std::string_view type);
    static std::vector<DictPtr> GetItemsDataOrdered();
    static std::vector<DictPtr> GetFolderItemsDataOrdered(std::string_view folder);
    static std::vector<DictPtr> GetMissions(int level);

    // The theme entry stamped with its `name`; null when `themes` lacks it.
    static DictPtr GetThemeData(std::string_view theme);
    // The name a player reads for a theme key: its entry's `displayName`, else the key itself.
    // Mazes and records keep the key; only the text shown changes.
    static std::string GetThemeDisplayName(std::string_view theme);
    // A new dictionary of the prize entries (non-dictionary values dropped), key order kept.
    static DictPtr GetPrizesData();
    // The title words of a player level, clamped to the levels listed; null without them.
    static GSValue GetNouns(int level);
    static GSValue GetAdjectives(int level);
    // The character series in order; one series' characters in order.
    static std::vector<DictPtr> GetCharactersDataOrdered();
    static std::vector<DictPtr> GetCharactersDataOrdered(std::string_view series);
    static std::string GetFirstCharacter();
    // Unknown or empty names answer for the first character / the first series.
    static std::string GetCharacterPrefix(std::string_view character);
    static std::string GetCharacterSeriesForCharacter(std::string_view character);

private:
    static DictPtr s_data;
};

// Deep merge: a new dictionary of the base's entries with the override's over them; nested
// dictionaries present in both merge, everything else is replaced whole. Neither input changes.
DictPtr MergeDicts(const GSDict& base, const GSDict& over);
} // namespace Corlith
