/*
 * Changes the player's money, prizes and missions in MainLogic's static state, keeping each within
 * its limits.
 */
#include "Game/Corlith/PlayModes/PlayerProgress.h"

#include <algorithm>

#include "Game/Corlith/Screens/MainLogic.h"

namespace Corlith
{
namespace PlayerProgress
{
void IncrementMoney(int32_t increment, bool notLimitedByPurseSize)
{
    int64_t money = int64_t(MainLogic::money) + increment;
    // A purse already overfull keeps its content: with a purse of 100, 90 plus 20 gives 100, but
    // 150 plus 20 stays 150. The sum is 64-bit so it can't overflow before the clamp.
    if (!notLimitedByPurseSize && increment > 0)
        money = std::min<int64_t>(money, std::max(MainLogic::purseSize, MainLogic::money));
    MainLogic::money = int32_t(std::clamp<int64_t>(money, 0, INT32_MAX));
}

void UnlockPrize(const std::string& prize)
{
    auto& prizes = MainLogic::unlockedPrizes;
    if (std::find(prizes.begin(), prizes.end(), prize) == prizes.end())
        prizes.push_back(prize);
}

void MissionCompleted(int32_t missionNumber)
{
    auto& done = MainLogic::missionsCompleted;
    if (missionNumber < 0)
        return;
    if (done.size() <= std::size_t(missionNumber))
        done.resize(std::size_t(missionNumber) + 1, 0);
    done[std::size_t(missionNumber)] = 1;
}

} // namespace PlayerProgress
} // namespace Corlith
