#pragma once

#include <cstdint>
#include <string>

// The player's money, prizes and missions as the play modes change them: the plain arithmetic on the
// player state (coins within the purse unless lifted and never below 0, a prize or a mission noted
// once). The server writes, banners and level-ups belong to the player's progress, which takes these
// over when it comes.

namespace Corlith
{
namespace PlayerProgress
{
void IncrementMoney(int32_t increment, bool notLimitedByPurseSize);
void UnlockPrize(const std::string& prize);
void MissionCompleted(int32_t missionNumber);
} // namespace PlayerProgress
} // namespace Corlith
