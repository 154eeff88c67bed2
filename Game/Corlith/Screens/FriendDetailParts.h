#pragma once

// The names of a friend's page's cell parts, as its cells make them and its controller finds them.

namespace Corlith::FriendDetailParts
{
inline constexpr const char* kMessageButton = "MessageButton";
inline constexpr const char* kUnfollowButton = "UnfollowButton";
inline constexpr const char* kPlayerTitle = "PlayerTitle";
} // namespace Corlith::FriendDetailParts
