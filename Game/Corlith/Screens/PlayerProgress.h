#pragma once

// What the screens around play share of the player's progress: the fixed texts of their error
// dialogs, the usage events they record, and the helpers the start-up, the level-up and the friend
// screens call (a level's title, a message in the background, the missions already fulfilled).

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

// A title for a player of that level from the catalogue's words of the level ("" and logged when
// the level has none).
std::string GenerateTitle(int32_t lvl);
// Sends a message to a player's inbox; the answer is only logged.
void SendMessageInBackground(const std::string& toUserId, const std::string& message, const std::string& buttonAction,
                             const std::string& regardingId);
// Completes the current level's missions that the player fulfilled before they became current.
void CheckForAlreadyCompletedMissions();
// The maze selection's level-up dialog, once per level and never for the first.
void SelectMazeCheckForLvlUp();
} // namespace Corlith
