#pragma once

// The names of the replay list's cell parts, as its cells make them and its controller finds them.

namespace Corlith::ReplaySelectParts
{
inline constexpr const char* kNameLabel = "NameLabel";
inline constexpr const char* kDateLabel = "DateLabel";
inline constexpr const char* kWatchButton = "WatchButton";
inline constexpr const char* kFailedMark = "Failed";
inline constexpr const char* kSolvedMark = "Solved";
// The list cells, by the resource path their prefab stands under.
inline constexpr const char* kReplayTitleCell = "ReplayTitleCell";
inline constexpr const char* kReplayCell = "ReplayCell";
} // namespace Corlith::ReplaySelectParts
