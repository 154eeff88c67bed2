#pragma once

// The names of the main menu's parts, as its scene makes them and its controller finds them.

namespace Corlith::MainMenuParts
{
inline constexpr const char* kPanelA = "MainMenuPanelA";
inline constexpr const char* kPanelB = "MainMenuPanelB";
inline constexpr const char* kPanelC = "MainMenuPanelC";
inline constexpr const char* kPanelD = "MainMenuPanelD";
inline constexpr const char* kPlayerNameLabel = "PlayerNameLabel";
inline constexpr const char* kFacebookButtonLabel = "FacebookButtonLabel";
inline constexpr const char* kTwitterButtonLabel = "TwitterButtonLabel";
inline constexpr const char* kMusicOnButton = "MusicOnButton";
inline constexpr const char* kMusicOffButton = "MusicOffButton";
inline constexpr const char* kCheatButton = "CheatButton";
inline constexpr const char* kStaffButton = "StaffButton";
inline constexpr const char* kPersistentObjectSource = "PersistentObjectSource";
} // namespace Corlith::MainMenuParts
