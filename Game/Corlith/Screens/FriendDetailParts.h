#pragma once

// The names of a friend's page's cell parts, as its cells make them and its controller finds them.

namespace Corlith::FriendDetailParts
{
inline constexpr const char* kMessageButton = "MessageButton";
inline constexpr const char* kUnfollowButton = "UnfollowButton";
inline constexpr const char* kPlayerTitle = "PlayerTitle";
// The list cells, by the resource path their prefab stands under.
inline constexpr const char* kFriendTitleCellPrefab = "FriendTitleCellPrefab";
inline constexpr const char* kOtherMazeCellPrefab = "OtherMazeCellPrefab";
} // namespace Corlith::FriendDetailParts
