#pragma once

// What the screens around play share of the player's progress: the fixed texts of their error
// dialogs, the usage events with data they record, and the level-up dialog of the maze selection.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace Corlith
{
// The general one-button error dialog after a failed server call.
namespace ErrorTexts
{
inline constexpr const char* kTitle = "Oops";
inline constexpr const char* kConnection = "Corlith could not reach its server. Check the connection and try again.";
inline constexpr const char* kButton = "Try again";
inline constexpr const char* kOk = "OK";
} // namespace ErrorTexts

// The label shown while a scene that loads a maze comes in.
inline constexpr const char* kLoadingLabel = "Loading...";

// One usage event with text or whole-number entries, in order.
void RecordUsage(const char* name, std::initializer_list<std::pair<const char*, std::string>> entries = {});

// The maze selection's level-up dialog, once per level and never for the first.
void SelectMazeCheckForLvlUp();

// The mission banner, by its resource path, and its parts.
namespace BannerParts
{
inline constexpr const char* kMissionCompleteBanner = "MissionCompleteBanner";
inline constexpr const char* kMessageText = "MessageText";
inline constexpr const char* kLevelUpBadge = "LevelUpBadge";
} // namespace BannerParts
} // namespace Corlith
