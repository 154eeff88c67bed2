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
    static const DictPtr& get_data();
    static void set_data(DictPtr data);

    // The dictionary-valued entries in key order, stamped with `key`.
    static std::vector<DictPtr> MakeList(const GSDict& dict);
    // The same, stably sorted by `order` (missing: 99999); items without `displayName` and entries
    // of negative order (the privileged tutorial menu) are left out.
    static std::vector<DictPtr> MakeOrderedList(const GSDict& dict);

    // The current item tree: the common items (no maze is current here yet).
    static DictPtr GetItemsData();
    // The first entry of that name, searched depth-first in key order; null when none.
    static DictPtr GetItemOrFolderData(std::string_view name, const GSDict& tree);
    static DictPtr GetItemOrFolderData(std::string_view name);
    // Name of the folder directly holding the entry (`treeName` for the top level), or empty.
    static std::string GetItemContainingFolder(std::string_view name, const GSDict& tree, std::string_view treeName);
    // The item type merged over its parent chain (nearer entries win, lists replaced whole), anew on
    // every call; a `folder` or `random` folder resolves to a random entry; null (logged) when unknown.
    static DictPtr GetItemData(std::string_view type);
    static std::vector<DictPtr> GetItemsDataOrdered();
    static std::vector<DictPtr> GetFolderItemsDataOrdered(std::string_view folder);
    static std::vector<DictPtr> GetMissions(int level);

    // The theme entry stamped with its `name`; null when `themes` lacks it.
    static DictPtr GetThemeData(std::string_view theme);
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
