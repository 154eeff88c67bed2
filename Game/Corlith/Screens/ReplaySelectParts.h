#pragma once

// The names of the replay list's cell parts, as its cells make them and its controller finds them.

namespace Corlith::ReplaySelectParts
{
inline constexpr const char* kNameLabel = "NameLabel";
inline constexpr const char* kDateLabel = "DateLabel";
inline constexpr const char* kWatchButton = "WatchButton";
inline constexpr const char* kFailedMark = "Failed";
inline constexpr const char* kSolvedMark = "Solved";
} // namespace Corlith::ReplaySelectParts
