/*
 * Loads one JSON catalogue into a shared dictionary and answers questions about items, folders,
 * themes, characters, missions and random picks. Queries reach it through get_data, which parses
 * the text asset on first need and keeps it in s_data; without a catalogue they give null or empty
 * answers. Item queries build the current tree with GetItemsData, search it by name and lay
 * entries over their parents with MergeDicts. The list makers stamp entries with `key`, and later
 * steps such as the random folder pick read that stamp. Results also depend on the current maze,
 * level and staff mode held by PlayerRecord.
 */
#include "Game/Corlith/Services/Data.h"

#include "Game/Backend/GSJson.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Resources.h"

#include <algorithm>
#include <cstdio>

namespace Corlith
{
DictPtr Data::s_data;

namespace
{
// Kept below kOrderBound, so the search in MakeOrderedList can still pick an entry without
// `order`, after those with smaller orders.
constexpr int kNoOrder = 99999;
constexpr int kOrderBound = 999999;

// Borrows: the pointer is good only while something else keeps the dictionary alive. Null, another
// type and an empty reference all give null, so lookups can be chained.
const GSDict* AsDictOrNull(const GSValue* v)
{
    return v != nullptr && v->IsDict() && v->AsDict().dict ? v->AsDict().dict.get() : nullptr;
}

DictPtr DictOf(const GSValue& v)
{
    return v.IsDict() ? v.AsDict().dict : nullptr;
}

void StampKey(GSDict& entry, std::string_view name)
{
    if (!entry.Contains("key"))
        entry.Set("key", GSValue(name));
}

// Tells items from folders. An entry with only a `parent` counts as an item, since its
// `initialState` may be inherited from there.
bool IsItem(const GSDict& entry)
{
    return entry.Contains("initialState") || entry.Contains("parent");
}

GSValue Wrap(const DictPtr& d)
{
    return GSValue(GSDictRef{d, true});
}
} // namespace

// Copies the base, then recurses only where both sides hold a dictionary. Base {a: {x: 1, y: 2},
// b: [1, 2]} under {a: {y: 3}, b: [4]} gives {a: {x: 1, y: 3}, b: [4]}. The recursion puts a new
// dictionary under the key, so the base's nested one is not written to.
DictPtr MergeDicts(const GSDict& base, const GSDict& over)
{
    auto result = std::make_shared<GSDict>(base);
    for (const auto& [key, value] : over)
    {
        const GSDict* baseChild = AsDictOrNull(base.Find(key));
        if (value.IsDict() && baseChild != nullptr)
            result->Set(key, Wrap(MergeDicts(*baseChild, *value.AsDict().dict)));
        else
            result->Set(key, value);
    }
    return result;
}

DictPtr Data::Parse(std::string_view text)
{
    GSValue v;
    try
    {
        v = GSJson::From(text, GSJson::Numbers::KeepIntegers);
    }
    catch (const GSJsonError& error)
    {
        ZANTH_LOG_ERROR("The content catalogue is not readable: %s", error.what());
        return nullptr;
    }
    if (!v.IsDict())
    {
        ZANTH_LOG_ERROR("The content catalogue is no JSON object.");
        return nullptr;
    }
    return v.AsDict().dict;
}

const DictPtr& Data::get_data()
{
    // Until the script runtime is up the asset is not asked for: the answer is whatever set_data
    // left, possibly null, and nothing is logged.
    if (s_data || !Script::IsInitialized())
        return s_data;
    try
    {
        auto* asset = ZanthEngine::Resources::Load<ZanthEngine::TextAsset>(Script::NewString("data"));
        if (asset == nullptr)
        {
            ZANTH_LOG_ERROR("The content catalogue \"data\" is missing from the resources.");
            return s_data;
        }
        // A catalogue that could not be read is said once, not at every question asked of it.
        static int32_t refused = 0;
        // The refusal is tied to the asset's instance ID: the same asset is not parsed twice,
        // while another instance under that name gets its own try.
        if (asset->GetInstanceID() == refused)
            return s_data;
        s_data = Parse(Script::ToUTF8(asset->get_text()).c_str());
        if (!s_data)
        {
            refused = asset->GetInstanceID();
            ZANTH_LOG_ERROR("The content catalogue is in resources.assets: rebuild the data (zanth_databuilder DATA_FOLDER).");
        }
    }
    catch (System::Exception*)
    {
        ZANTH_LOG_ERROR("The content catalogue could not be loaded.");
    }
    return s_data;
}
// Replaces the catalogue for later queries. After a null, get_data goes back to the resources,
// though an asset it has refused stays refused.
void Data::set_data(DictPtr data) { s_data = std::move(data); }

std::vector<DictPtr> Data::MakeList(const GSDict& dict)
{
    std::vector<DictPtr> out;
    for (const auto& [name, value] : dict)
        if (DictPtr entry = DictOf(value))
        {
            // The stamp goes into the entry the dictionary refers to, not into a copy, so later
            // queries find it there.
            StampKey(*entry, name);
            out.push_back(entry);
        }
    return out;
}

// Picks the smallest remaining order again and again, in quadratic time. With orders a: 2, b:
// none, c: 1 it takes c, then a, then b at 99999.
std::vector<DictPtr> Data::MakeOrderedList(const GSDict& dict)
{
    std::vector<std::pair<std::string, DictPtr>> pending;
    for (const auto& [name, value] : dict)
        if (DictPtr entry = DictOf(value))
            pending.emplace_back(name, entry);
    std::vector<DictPtr> out;
    while (!pending.empty())
    {
        // Strictly smaller wins, so equal orders keep the catalogue's key order; an order at or past
        // the bound is never chosen before the rest, then taken in key order.
        int best = kOrderBound;
        std::size_t bestAt = 0;
        for (std::size_t i = 0; i < pending.size(); ++i)
        {
            const GSValue* order = pending[i].second->Find("order");
            const int value = order != nullptr ? Useful::ObjectToInt(*order) : kNoOrder;
            if (value < best)
            {
                best = value;
                bestAt = i;
            }
        }
        // Taken out before the filters below, so a skipped entry also leaves the list and the loop
        // ends. Moved to locals first, as erase shifts later elements into its place.
        auto [name, entry] = std::move(pending[bestAt]);
        pending.erase(pending.begin() + std::ptrdiff_t(bestAt));
        // Entries without `initialState`, such as folders, pass this test. It sees only what the
        // entry itself holds, so an inherited `displayName` counts only if the caller merged the
        // parents in before.
        if (entry->Contains("initialState") && !entry->Contains("displayName"))
            continue;
        const GSValue* order = entry->Find("order");
        // negative orders belong to the staff's tutorial menu
        if (order != nullptr && Useful::ObjectToInt(*order) < 0 &&
            !(PlayerRecord::adminMode && PlayerRecord::CurrentMazeIsTutorial()))
            continue;
        StampKey(*entry, name);
        out.push_back(entry);
    }
    return out;
}

DictPtr Data::GetItemsData()
{
    if (!get_data())
        return nullptr;
    DictPtr items;
    if (PlayerRecord::currentMaze)
    {
        // With a maze, the theme's own dictionary is extended in place, and a repeated call writes
        // the same common entries again. An unknown theme or one without items logs an error and
        // leaves a new dictionary for the common items alone.
        DictPtr theme = GetCurrentThemeData();
        const GSValue* own = theme ? theme->Find("items") : nullptr;
        items = own ? DictOf(*own) : nullptr;
        if (!items)
        {
            ZANTH_LOG_ERROR("The current theme has no items.");
            items = std::make_shared<GSDict>();
        }
    }
    else
        items = std::make_shared<GSDict>();
    if (const GSDict* common = AsDictOrNull(s_data->Find("commonItems")))
        for (const auto& [name, value] : *common)
            items->Set(name, value);
    return items;
}

// Checks the names of this level before entering a child, so a shallow entry beats a deeper one. A
// hit that is no dictionary gives null for this level and what lies below it. The descent enters
// items as well as folders, so a name inside an item, such as one of its states, can match too.
DictPtr Data::GetItemOrFolderData(std::string_view name, const GSDict& tree)
{
    if (const GSValue* hit = tree.Find(name))
        return DictOf(*hit);
    for (const auto& [key, value] : tree)
        if (const GSDict* child = AsDictOrNull(&value))
            if (DictPtr found = GetItemOrFolderData(name, *child))
                return found;
    return nullptr;
}

DictPtr Data::GetItemOrFolderData(std::string_view name)
{
    DictPtr items = GetItemsData();
    DictPtr found = items ? GetItemOrFolderData(name, *items) : nullptr;
    if (!found)
        ZANTH_LOG_ERROR("No catalogue entry is named %.*s.", int(name.size()), name.data());
    return found;
}

// An empty string means not found, and each level passes its child's key down as the folder name.
// With lamp inside tools, the top level misses and the level below returns "tools". Unlike
// GetItemOrFolderData, a value of another type counts as a hit.
std::string Data::GetItemContainingFolder(std::string_view name, const GSDict& tree, std::string_view treeName)
{
    if (tree.Contains(name))
        return std::string(treeName);
    for (const auto& [key, value] : tree)
        if (const GSDict* child = AsDictOrNull(&value))
        {
            std::string found = GetItemContainingFolder(name, *child, key);
            if (!found.empty())
                return found;
        }
    return {};
}

// Resolves from the far end of the chain: for lamp with parent light and grandparent base, light
// is merged over base, then lamp over that result. A parent that cannot be resolved makes the
// child null too.
DictPtr Data::GetItemData(std::string_view type)
{
    // A parent chain that loops would never end: no real chain is this deep.
    static int depth = 0;
    // depth goes up and down around the recursive call for a parent, so it counts the parents
    // being resolved right now. The type asked for runs at 0 and its parents at 1 to 64; a 65th is
    // refused.
    if (depth > 64)
    {
        ZANTH_LOG_ERROR("The item type %.*s inherits from itself.", int(type.size()), type.data());
        return nullptr;
    }
    DictPtr entry = GetItemOrFolderData(type);
    if (!entry)
        return nullptr;
    // Set outright, not only when missing, so that after the merge below `key` names the type
    // asked for and not its parent.
    entry->Set("key", GSValue(type));
    if (IsItem(*entry))
    {
        const GSValue* parent = entry->Find("parent");
        // Nothing to merge here, so the catalogue's own entry goes out uncopied, and what a caller
        // changes in it stays changed.
        if (parent == nullptr || !parent->IsString())
            return entry;
        ++depth;
        DictPtr resolved = GetItemData(parent->AsString());
        --depth;
        return resolved ? MergeDicts(*resolved, *entry) : nullptr;
    }
    if (!entry->Contains("folder") && !entry->Contains("random"))
        return nullptr;
    std::vector<DictPtr> entries = MakeList(*entry);
    if (entries.empty())
        return nullptr;
    // Relies on Range leaving out its upper bound, since the size itself is no valid index.
    const DictPtr& pick = entries[std::size_t(ZanthEngine::Random::Range(0, int32_t(entries.size())))];
    const GSValue* key = pick->Find("key");
    // The pick is looked up again by its key over the whole tree. That merges its parents, and a
    // marked folder inside this one draws once more.
    return key != nullptr && key->IsString() ? GetItemData(key->AsString()) : nullptr;
}

std::string Data::GetItemContainingFolder(std::string_view name)
{
    DictPtr items = GetItemsData();
    return items ? GetItemContainingFolder(name, *items, "root") : std::string();
}

std::vector<DictPtr> Data::GetItemsDataOrdered()
{
    DictPtr items = GetItemsData();
    return items ? MakeOrderedList(*items) : std::vector<DictPtr>{};
}

std::vector<DictPtr> Data::GetFolderItemsDataOrdered(std::string_view folder)
{
    DictPtr found = GetItemOrFolderData(folder);
    if (!found)
        return {};
    // Merged before ordering, because `order`, `displayName` and `initialState` may be inherited:
    // an entry holding only a parent with `order` 3 is sorted at 3, not at 99999. An entry whose
    // parent cannot be resolved is kept unmerged.
    GSDict merged;
    for (const auto& [name, value] : *found)
        if (DictPtr entry = DictOf(value))
        {
            // stamped before the merge, or the entry would take its parent's `key`
            StampKey(*entry, name);
            const GSValue* parent = entry->Find("parent");
            DictPtr base = parent != nullptr && parent->IsString() ? GetItemData(parent->AsString()) : nullptr;
            merged.Set(name, Wrap(base ? MergeDicts(*base, *entry) : entry));
        }
    return MakeOrderedList(merged);
}

// Levels count from 1, so level 3 reads element 2; a level below 1 or past the list gives an empty
// result. The test for less than 1 must precede the cast, which would turn a negative level into a
// huge index.
std::vector<DictPtr> Data::GetMissions(int level)
{
    std::vector<DictPtr> out;
    const GSValue* missions = get_data() ? s_data->Find("missions") : nullptr;
    if (missions == nullptr || !missions->IsList() || level < 1 || std::size_t(level) > missions->AsList().list->size())
        return out;
    const GSValue& forLevel = (*missions->AsList().list)[std::size_t(level - 1)];
    if (forLevel.IsList())
        for (const GSValue& m : *forLevel.AsList().list)
            if (DictPtr d = DictOf(m))
                out.push_back(d);
    return out;
}

namespace
{
// Borrowed from the catalogue, so use it at once: replacing the catalogue may free it.
const GSDict* SectionOf(std::string_view name)
{
    const DictPtr& data = Data::get_data();
    return data ? AsDictOrNull(data->Find(name)) : nullptr;
}

GSValue ValueOf(std::string_view name)
{
    const DictPtr& data = Data::get_data();
    const GSValue* found = data ? data->Find(name) : nullptr;
    return found ? *found : GSValue();
}

DictPtr SectionPtr(std::string_view name)
{
    const DictPtr& data = Data::get_data();
    const GSValue* found = data ? data->Find(name) : nullptr;
    return found ? DictOf(*found) : nullptr;
}

GSValue ThemeValue(std::string_view name)
{
    DictPtr theme = Data::GetCurrentThemeData();
    const GSValue* found = theme ? theme->Find(name) : nullptr;
    return found ? *found : GSValue();
}

DictPtr ThemeDict(std::string_view name)
{
    GSValue value = ThemeValue(name);
    return DictOf(value);
}

GSValue ListOrEmpty(GSValue value)
{
    return value.IsList() ? value : GSValue(GSListRef{std::make_shared<GSList>()});
}

// Takes the vector by value and swaps in merged copies, so the merge does not write into the tree.
// Expects entries already stamped with `key`, or they would take their parent's; an unresolvable
// parent leaves the entry as it is.
std::vector<DictPtr> MergedOverParents(std::vector<DictPtr> entries)
{
    for (DictPtr& entry : entries)
    {
        const GSValue* parent = entry->Find("parent");
        if (parent == nullptr || !parent->IsString())
            continue;
        if (DictPtr base = Data::GetItemData(parent->AsString()))
            entry = MergeDicts(*base, *entry);
    }
    return entries;
}

GSValue RandomElement(std::string_view section)
{
    GSValue list = ValueOf(section);
    if (!list.IsList() || list.AsList().list->empty())
    {
        ZANTH_LOG_ERROR("The content catalogue has no %.*s to choose from.", int(section.size()), section.data());
        return GSValue();
    }
    const GSList& items = *list.AsList().list;
    return items[std::size_t(ZanthEngine::Random::Range(0, int32_t(items.size())))];
}

std::string KeyOfEntry(const DictPtr& entry)
{
    const GSValue* key = entry ? entry->Find("key") : nullptr;
    return key != nullptr && key->IsString() ? key->AsString() : std::string();
}

GSValue TitleWords(int level, std::string_view which)
{
    const DictPtr& data = Data::get_data();
    const GSValue* words = data ? data->Find("titleWords") : nullptr;
    if (words == nullptr || !words->IsList() || words->AsList().list->empty())
        return GSValue();
    const GSList& list = *words->AsList().list;
    // Clamped at both ends: with 3 entries, levels 0 and 1 read index 0, and level 9 reads index
    // 2. The empty list was turned away above, as size() - 1 would wrap around there.
    const std::size_t at = std::min(std::size_t(std::max(level - 1, 0)), list.size() - 1);
    const GSDict* forLevel = AsDictOrNull(&list[at]);
    const GSValue* found = forLevel ? forLevel->Find(which) : nullptr;
    return found ? *found : GSValue();
}
} // namespace

GSValue Data::GetMenuMusics() { return ValueOf("menuMusics"); }
GSValue Data::GetCoinRuns() { return ValueOf("coinRuns"); }
GSValue Data::GetSwearReplacements() { return ValueOf("swearReplacements"); }
GSValue Data::GetMissionsData() { return ValueOf("missions"); }
DictPtr Data::GetCommonItems() { return SectionPtr("commonItems"); }
DictPtr Data::GetEquipmentData() { return SectionPtr("equipment"); }
DictPtr Data::GetThemesData() { return SectionPtr("themes"); }

std::vector<DictPtr> Data::GetEquipmentDataOrdered()
{
    DictPtr equipment = GetEquipmentData();
    return equipment ? MakeOrderedList(*equipment) : std::vector<DictPtr>{};
}

std::vector<std::string> Data::GetFreeCharacterNames()
{
    std::vector<std::string> names;
    GSValue free = ValueOf("freeCharacters");
    if (free.IsList())
        for (const GSValue& name : *free.AsList().list)
            if (name.IsString())
                names.push_back(name.AsString());
    return names;
}

DictPtr Data::GetCurrentThemeData()
{
    const GSValue* theme = PlayerRecord::currentMaze ? PlayerRecord::currentMaze->Find("theme") : nullptr;
    if (theme == nullptr || !theme->IsString())
    {
        ZANTH_LOG_ERROR("No maze with a theme is current.");
        return nullptr;
    }
    return GetThemeData(theme->AsString());
}

std::string Data::GetCurrentThemeName()
{
    // The `name` read here was just written by GetThemeData, so it is the theme's key and not its
    // display name.
    DictPtr theme = GetCurrentThemeData();
    const GSValue* name = theme ? theme->Find("name") : nullptr;
    return name != nullptr && name->IsString() ? name->AsString() : std::string();
}

DictPtr Data::GetCurrentThemeBackgroundData() { return ThemeDict("background"); }
DictPtr Data::GetCurrentThemeSoundData() { return ThemeDict("sound"); }
DictPtr Data::GetWallData() { return ThemeDict("wall"); }
DictPtr Data::GetPathData() { return ThemeDict("path"); }
GSValue Data::GetCurrentSolveMusics() { return ThemeValue("solveMusics"); }
GSValue Data::GetCurrentAmbiences() { return ThemeValue("ambiences"); }
GSValue Data::GetCurrentBonusFliers() { return get_data() ? ListOrEmpty(ThemeValue("bonusFliers")) : GSValue(); }
GSValue Data::GetCurrentBonusUndergrounders()
{
    return get_data() ? ListOrEmpty(ThemeValue("bonusUndergrounders")) : GSValue();
}
std::vector<DictPtr> Data::GetCurrentMissions() { return GetMissions(PlayerRecord::lvl); }

// The recursion stops at items: what an item holds inside is not searched. Folders are neither
// listed nor stamped here.
std::vector<DictPtr> Data::GetItemsDataFlattened(const GSDict& tree)
{
    std::vector<DictPtr> out;
    for (const auto& [name, value] : tree)
        if (DictPtr entry = DictOf(value))
        {
            if (IsItem(*entry))
            {
                StampKey(*entry, name);
                out.push_back(entry);
            }
            else
                for (DictPtr& inner : GetItemsDataFlattened(*entry))
                    out.push_back(std::move(inner));
        }
    return out;
}

// Only folders of the top level are listed. Their contents come from GetItemsDataFlattened, which
// dissolves deeper folders into their items.
std::vector<DictPtr> Data::GetItemsDataFlattenedWithFolders(const GSDict& tree)
{
    std::vector<DictPtr> out;
    for (const auto& [name, value] : tree)
        if (DictPtr entry = DictOf(value))
        {
            StampKey(*entry, name);
            out.push_back(entry);
            for (DictPtr& inner : GetItemsDataFlattened(*entry))
                out.push_back(std::move(inner));
        }
    return out;
}

std::vector<DictPtr> Data::GetItemsDataFlattened()
{
    DictPtr items = GetItemsData();
    return items ? MergedOverParents(GetItemsDataFlattened(*items)) : std::vector<DictPtr>{};
}

std::vector<DictPtr> Data::GetItemsDataFlattenedWithFolders()
{
    DictPtr items = GetItemsData();
    return items ? MergedOverParents(GetItemsDataFlattenedWithFolders(*items)) : std::vector<DictPtr>{};
}

bool Data::GetItemIsFloortile(std::string_view type)
{
    DictPtr resolved = GetItemData(type);
    return resolved && resolved->Contains("floortile");
}

// `thumb` is read from the raw entry, so an inherited one is not used and the frames decide. The
// path then runs through initialState, states, animation and frames: with initialState "idle" and
// idle frames [["a", "b"], "c"] the answer is "a". A break anywhere on the path gives an empty
// name.
std::string Data::GetItemThumbName(std::string_view type)
{
    DictPtr raw = GetItemOrFolderData(type);
    if (!raw)
        return {};
    if (const GSValue* thumb = raw->Find("thumb"); thumb != nullptr && thumb->IsString())
        return thumb->AsString();
    DictPtr resolved = GetItemData(type);
    const GSValue* initial = resolved ? resolved->Find("initialState") : nullptr;
    if (initial == nullptr || !initial->IsString())
        return {};
    const GSDict* states = AsDictOrNull(resolved->Find("states"));
    const GSDict* state = states ? AsDictOrNull(states->Find(initial->AsString())) : nullptr;
    const GSDict* animation = state ? AsDictOrNull(state->Find("animation")) : nullptr;
    const GSValue* frames = animation ? animation->Find("frames") : nullptr;
    if (frames == nullptr || !frames->IsList() || frames->AsList().list->empty())
        return {};
    const GSValue& first = frames->AsList().list->front();
    if (first.IsString())
        return first.AsString();
    if (first.IsList() && !first.AsList().list->empty() && first.AsList().list->front().IsString())
        return first.AsList().list->front().AsString();
    return {};
}

// The fallback applies only when the name is absent; a name that holds something other than a
// dictionary gives null.
DictPtr Data::GetCharactersData(std::string_view series)
{
    DictPtr characters = SectionPtr("characters");
    if (!characters)
        return nullptr;
    const GSValue* found = characters->Find(series);
    if (found == nullptr)
        found = characters->Find(PlayerRecord::GetHeadSeries());
    return found ? DictOf(*found) : nullptr;
}

DictPtr Data::GetCharactersData(int index)
{
    const auto ordered = GetCharactersDataOrdered();
    if (index < 0 || std::size_t(index) >= ordered.size())
    {
        ZANTH_LOG_ERROR("There is no character series %d.", index);
        return nullptr;
    }
    return ordered[std::size_t(index)];
}

std::vector<DictPtr> Data::GetCharactersDataOrdered(int index)
{
    DictPtr series = GetCharactersData(index);
    return series ? MakeOrderedList(*series) : std::vector<DictPtr>{};
}

DictPtr Data::RandomStat()
{
    DictPtr stat = DictOf(RandomElement("stats"));
    if (!stat)
        return nullptr;
    stat->Set("value", GSValue("0"));
    const GSValue* minInt = stat->Find("minInt");
    const GSValue* maxInt = stat->Find("maxInt");
    if (minInt != nullptr && maxInt != nullptr)
        stat->Set("value", GSValue(std::to_string(
                               ZanthEngine::Random::Range(Useful::ObjectToInt(*minInt), Useful::ObjectToInt(*maxInt)))));
    const GSValue* minFloat = stat->Find("minFloat");
    const GSValue* maxFloat = stat->Find("maxFloat");
    if (minFloat != nullptr && maxFloat != nullptr)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.1f",
                      double(ZanthEngine::Random::Range(Useful::ObjectToFloat(*minFloat), Useful::ObjectToFloat(*maxFloat))));
        stat->Set("value", GSValue(std::string(text)));
    }
    const GSValue* options = stat->Find("options");
    if (options != nullptr && options->IsList() && !options->AsList().list->empty())
    {
        const GSList& list = *options->AsList().list;
        stat->Set("value", list[std::size_t(ZanthEngine::Random::Range(0, int32_t(list.size())))]);
    }
    return stat;
}

DictPtr Data::RandomShare() { return DictOf(RandomElement("shares")); }

DictPtr Data::GetThemeData(std::string_view theme)
{
    const GSDict* themes = SectionOf("themes");
    const GSValue* entry = themes ? themes->Find(theme) : nullptr;
    DictPtr found = entry ? DictOf(*entry) : nullptr;
    if (found)
        found->Set("name", GSValue(theme));
    return found;
}

// Reads the entry without GetThemeData, so nothing is stamped. An unknown theme, a missing name
// and an empty name all fall back to the key.
std::string Data::GetThemeDisplayName(std::string_view theme)
{
    const GSDict* themes = SectionOf("themes");
    const GSDict* entry = themes ? AsDictOrNull(themes->Find(theme)) : nullptr;
    const GSValue* name = entry ? entry->Find("displayName") : nullptr;
    if (name != nullptr && name->IsString() && !name->AsString().empty())
        return name->AsString();
    return std::string(theme);
}

DictPtr Data::GetPrizesData()
{
    const GSDict* common = SectionOf("commonItems");
    if (common == nullptr)
        return nullptr;
    auto prizes = std::make_shared<GSDict>();
    if (const GSDict* folder = AsDictOrNull(common->Find("prizes")))
        for (const auto& [name, value] : *folder)
            if (value.IsDict())
                prizes->Set(name, value);
    return prizes;
}

GSValue Data::GetNouns(int level) { return TitleWords(level, "nouns"); }
GSValue Data::GetAdjectives(int level) { return TitleWords(level, "adjectives"); }

std::vector<DictPtr> Data::GetCharactersDataOrdered()
{
    const GSDict* characters = SectionOf("characters");
    return characters ? MakeOrderedList(*characters) : std::vector<DictPtr>{};
}

std::vector<DictPtr> Data::GetCharactersDataOrdered(std::string_view series)
{
    const GSDict* characters = SectionOf("characters");
    const GSDict* one = characters ? AsDictOrNull(characters->Find(series)) : nullptr;
    return one ? MakeOrderedList(*one) : std::vector<DictPtr>{};
}

std::string Data::GetFirstCharacter()
{
    const auto series = GetCharactersDataOrdered();
    if (series.empty())
        return {};
    const auto characters = MakeOrderedList(*series.front());
    return characters.empty() ? std::string() : KeyOfEntry(characters.front());
}

// The search runs in key order and needs a dictionary under the character's name; the fallback is
// the first series by `order`.
std::string Data::GetCharacterSeriesForCharacter(std::string_view character)
{
    const GSDict* characters = SectionOf("characters");
    if (characters == nullptr)
        return {};
    if (!character.empty())
        for (const auto& [name, value] : *characters)
            if (const GSDict* series = AsDictOrNull(&value); series && AsDictOrNull(series->Find(character)))
                return name;
    const auto ordered = GetCharactersDataOrdered();
    return ordered.empty() ? std::string() : KeyOfEntry(ordered.front());
}

// Pass 0 looks for the given name, pass 1 for the first character. The first entry found ends the
// search, so a known character without a prefix answers with an empty string and does not borrow
// the first character's.
std::string Data::GetCharacterPrefix(std::string_view character)
{
    const GSDict* characters = SectionOf("characters");
    if (characters == nullptr)
        return {};
    const std::string first = character.empty() ? std::string() : std::string(character);
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::string name = pass == 0 ? first : GetFirstCharacter();
        if (name.empty())
            continue;
        for (const auto& [seriesName, value] : *characters)
            if (const GSDict* series = AsDictOrNull(&value))
                if (const GSDict* entry = AsDictOrNull(series->Find(name)))
                {
                    const GSValue* prefix = entry->Find("prefix");
                    return prefix != nullptr && prefix->IsString() ? prefix->AsString() : std::string();
                }
    }
    return {};
}
} // namespace Corlith
