#pragma once

// The names of the friend finder's cell parts, as its cells make them and its controller finds them.

namespace Corlith::FindFriendsParts
{
inline constexpr const char* kFollowButton = "FollowButton";
inline constexpr const char* kFollowingMark = "Following";
// The list cells, by the resource path their prefab stands under.
inline constexpr const char* kSearchCellPrefab = "SearchCellPrefab";
inline constexpr const char* kFindFriendsTitleCellPrefab = "FindFriendsTitleCellPrefab";
inline constexpr const char* kFindFriendsCellPrefab = "FindFriendsCellPrefab";
} // namespace Corlith::FindFriendsParts
