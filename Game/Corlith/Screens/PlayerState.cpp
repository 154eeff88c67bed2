// The player's coins and missions as the services change them.

#include <algorithm>
#include <string>

#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/Backend/BackendRequests.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace Corlith
{
namespace
{
// Sends the whole balance rather than the change. A failed save is only logged, so the local coins
// stay as they are.
void StoreMoney()
{
    GameEventRequest(GameEvents::kSaveMoney).Set("money", MainLogic::money).Send([](const LogEventResponse& response) {
        if (response.HasErrors())
            ZANTH_LOG_WARNING("The coins could not be stored on the server.");
    });
}
} // namespace

// Sums in 64 bits so that a large increment cannot overflow before the limits apply. With 95
// coins, a purse of 100 and an increment of 10, the result is 100, or 105 when the purse is not a
// limit; 30 coins and an increment of -50 give 0.
void MainLogic::IncrementMoney(int32_t increment, bool notLimitedByPurseSize)
{
    int64_t coins = int64_t(money) + increment;
    if (!notLimitedByPurseSize)
        coins = std::min<int64_t>(coins, purseSize);
    money = int32_t(std::clamp<int64_t>(coins, 0, INT32_MAX));
    StoreMoney();
}

void MainLogic::SetMoney(int32_t amount)
{
    money = amount;
    StoreMoney();
}

void MainLogic::MissionCompleted(int32_t index)
{
    if (index < 0)
        return;
    // A mission already marked returns here, so repeated calls record no second usage event and
    // send no second request.
    if (std::size_t(index) < missionsCompleted.size() && missionsCompleted[std::size_t(index)] == 1)
        return;
    // The list grows on demand: index 5 on a list of 3 makes it 6 long, with entries 3 and 4 left
    // at 0.
    if (missionsCompleted.size() <= std::size_t(index))
        missionsCompleted.resize(std::size_t(index) + 1, 0);
    missionsCompleted[std::size_t(index)] = 1;
    Usage::Record("missionCompleted" + std::to_string(index));
    GameEventRequest(GameEvents::kCompleteMission)
        .Set("missionNumber", index)
        .Send([](const LogEventResponse& response) {
            if (response.HasErrors())
                ZANTH_LOG_WARNING("The completed mission could not be stored on the server.");
        });
}
} // namespace Corlith
