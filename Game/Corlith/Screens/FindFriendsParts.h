#pragma once

// The names of the friend finder's cell parts, as its cells make them and its controller finds them.

namespace Corlith::FindFriendsParts
{
inline constexpr const char* kFollowButton = "FollowButton";
inline constexpr const char* kFollowingMark = "Following";
} // namespace Corlith::FindFriendsParts
