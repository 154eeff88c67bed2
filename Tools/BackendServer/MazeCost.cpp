/*
 * Turns the item catalogue into flat price tables, one per theme, and sums a maze's items against
 * them. The constructor does the costly part once: ItemTree merges a theme with the common items,
 * Collect walks the merged tree, and Resolve prices each name by searching that tree from its
 * root. Afterwards CostOf and MazeCost only read m_costs.
 */
#include "Tools/BackendServer/MazeCost.h"

#include "Tools/DataBuilder/Corlith/CorlithData.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace Zanth::GameServer
{
namespace
{
using BackendJson::Value;

// Decides how Resolve prices an entry: by its own or an inherited cost, or else as a folder. A
// cost alone does not make an entry an item.
bool IsItem(const Value& entry) { return entry.Find("initialState") || entry.Find("parent"); }

// The first entry of that name, depth-first in key order, as the game finds one.
const Value* FindEntry(const Value& tree, std::string_view name, int depth = 0)
{
    if (!tree.IsObject() || depth > 16)
        return nullptr;
    // The names at this level are tried before any child is entered, so a shallow entry wins over
    // a deeper one. The hit may be a plain property and not an object, which is why Resolve tests
    // it again.
    if (const Value* hit = tree.Find(name))
        return hit;
    for (const auto& [key, child] : tree.Members())
        if (child.IsObject())
            if (const Value* found = FindEntry(child, name, depth + 1))
                return found;
    return nullptr;
}

// The tree the game searches for a maze of that theme: the theme's items with the common items
// written into them.
Value ItemTree(const Value& catalogue, std::string_view theme)
{
    Value tree = Value::MakeObject();
    if (const Value* themes = catalogue.Find("themes"); themes && !theme.empty())
        if (const Value* entry = themes->Find(theme); entry && entry->Find("items") && entry->Find("items")->IsObject())
            tree = *entry->Find("items");
    // The common items go in at the top level, where FindEntry looks first, so they also win over
    // a theme's item of the same name nested in a folder.
    if (const Value* common = catalogue.Find("commonItems"); common && common->IsObject())
        for (const auto& [name, value] : common->Members())
            tree.Set(name, value);
    return tree;
}

std::optional<std::int64_t> Resolve(const Value& tree, std::string_view type, int depth = 0)
{
    // The depth limit ends a parent chain that loops: if A names B and B names A, the search gives
    // up without a cost.
    const Value* entry = depth < 64 ? FindEntry(tree, type) : nullptr;
    if (!entry || !entry->IsObject())
        return std::nullopt;
    if (IsItem(*entry))
    {
        // A cost that is present settles the price, even when it is not a number (then 0); the
        // parent is asked only when the key is missing.
        if (const Value* cost = entry->Find("cost"))
            return cost->IsNumber() ? BackendJson::ClampedInteger(cost->AsNumber(), 0, std::numeric_limits<std::int32_t>::max())
                                    : 0;
        const Value* parent = entry->Find("parent");
        if (!parent || !parent->IsString())
            return 0;
        return Resolve(tree, parent->AsString(), depth + 1);
    }
    if (!entry->Find("folder") && !entry->Find("random"))
        return std::nullopt;
    // The game picks one of the folder's entries: the server never charges more than the cheapest.
    std::optional<std::int64_t> cheapest;
    // Children are priced by name from the root of the tree, not from the child at hand. Entries
    // of 30 and 10 give 10; one without a price is skipped, while an item with neither cost nor
    // parent counts as 0.
    for (const auto& [key, child] : entry->Members())
        if (child.IsObject())
            if (std::optional<std::int64_t> cost = Resolve(tree, key, depth + 1))
                cheapest = std::min(cheapest.value_or(*cost), *cost);
    return cheapest;
}

void Collect(const Value& tree, const Value& node, std::map<std::string, std::int64_t, std::less<>>& costs, int depth = 0)
{
    if (!node.IsObject() || depth > 16)
        return;
    for (const auto& [name, child] : node.Members())
        if (child.IsObject())
        {
            // A name met again needs no second look, since Resolve starts at the root and would
            // give the same answer.
            if (!costs.count(name))
                if (std::optional<std::int64_t> cost = Resolve(tree, name))
                    costs.emplace(name, *cost);
            Collect(tree, child, costs, depth + 1);
        }
}
} // namespace

ItemCosts::ItemCosts(std::string_view catalogueJson)
{
    std::optional<Value> catalogue = BackendJson::Parse(catalogueJson);
    if (!catalogue || !catalogue->IsObject())
        return;
    // The empty theme is always built, as CostOf falls back to it for a theme the catalogue does
    // not list.
    std::vector<std::string> themes{""};
    if (const Value* listed = catalogue->Find("themes"); listed && listed->IsObject())
        for (const auto& [name, entry] : listed->Members())
            themes.push_back(name);
    for (const std::string& theme : themes)
    {
        const Value tree = ItemTree(*catalogue, theme);
        Collect(tree, tree, m_costs[theme]);
    }
}

const ItemCosts& ItemCosts::Game()
{
    static const ItemCosts costs(CorlithData::CatalogueText().value_or(std::string()));
    return costs;
}

std::int64_t ItemCosts::CostOf(std::string_view theme, std::string_view type) const
{
    // Only an unknown theme falls back to the common table. A known theme that lacks the type
    // gives 0, since the common items were already merged into its table.
    auto table = m_costs.find(theme);
    if (table == m_costs.end())
        table = m_costs.find(std::string_view());
    if (table == m_costs.end())
        return 0;
    const auto it = table->second.find(type);
    return it != table->second.end() ? it->second : 0;
}

std::int64_t ItemCosts::MazeCost(const Value& maze) const
{
    const std::string theme = maze.GetString("theme");
    // Each cost lies between 0 and 2147483647, so it would take more than four billion items to
    // overflow the sum.
    std::int64_t total = 0;
    if (const Value* tiles = maze.Find("tiles"); tiles && tiles->IsArray())
        for (const Value& tile : tiles->Elements())
            if (const Value* items = tile.Find("items"); items && items->IsArray())
                for (const Value& item : items->Elements())
                    total += CostOf(theme, item.GetString("type"));
    return total;
}
} // namespace Zanth::GameServer
