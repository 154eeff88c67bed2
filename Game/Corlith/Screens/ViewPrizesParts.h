#pragma once

// The prize collection's cell, by the resource path its prefab stands under.

namespace Corlith::ViewPrizesParts
{
inline constexpr const char* kItemCellPrefab = "ItemCellPrefab";
} // namespace Corlith::ViewPrizesParts
