#include <gtest/gtest.h>

#include <string>

#include "Classes/Tests/PlayerEngineOnce.h"
#include "Platform/ScriptRuntime/InternalCalls.h"

namespace
{
void CollectSlotFault(const char* message, void* userData)
{
    *static_cast<std::string*>(userData) += std::string(message) + "\n";
}
} // namespace

// Every managed member linked into the player binds to a registered native function of the type it
// calls through, once the player's modules have started.
TEST(PlayerInternalCalls, EverySlotResolvesWithItsType)
{
    StartPlayerEngineOnce();
    ASSERT_NE(Script::InternalCallSlotBase::GetFirst(), nullptr);
    std::string faults;
    EXPECT_EQ(Script::CheckInternalCallSlots(&CollectSlotFault, &faults), 0) << faults;
}
