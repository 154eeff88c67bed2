#pragma once

#include "Tools/BackendServer/Json.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// What a maze costs to publish, computed by the server from its items with the game's own catalogue:
// the `cost` of each item's catalogue entry (its parent chain's when it has none of its own, a random
// folder's cheapest entry), the maze's theme items first and the common items over them, as the game
// resolves a type. A cost the maze dictionary claims is never read.
namespace Zanth::GameServer
{
class ItemCosts
{
public:
    // From the catalogue text; an unreadable catalogue makes every item free.
    explicit ItemCosts(std::string_view catalogueJson);
    // The catalogue the game is built with.
    static const ItemCosts& Game();

    std::int64_t CostOf(std::string_view theme, std::string_view type) const;
    // The sum over every item on every tile; unknown types cost nothing.
    std::int64_t MazeCost(const BackendJson::Value& maze) const;

private:
    // Item type to cost, per theme ("" for the common items alone).
    std::map<std::string, std::map<std::string, std::int64_t, std::less<>>, std::less<>> m_costs;
};
} // namespace Zanth::GameServer
