/*
 * Starts lists of small fake modules and checks which of their steps run, and in what order. Each
 * step appends its own letter to one global string, so a whole sequence is compared as text, and
 * tests clear that string between stages. The module list is global state as well, which is why
 * the fixture requires that nothing is started beforehand and shuts down afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/EngineModules.h"

namespace
{
std::string g_Steps;

// Each letter makes a separate function without arguments, so it can be stored as a plain function
// pointer in the module tables.
template<char Name>
void Step()
{
    g_Steps += Name;
}

// Three modules with every kind of step; the letters say which module ran which step.
const FrameWork kWorkOfA[] = {{FramePhase::kInput, &Step<'i'>}, {FramePhase::kCameras, &Step<'c'>}};
// Two entries for the same phase with another phase between them: both must run, in table order.
const FrameWork kWorkOfB[] = {{FramePhase::kCameras, &Step<'C'>}, {FramePhase::kInput, &Step<'I'>},
                              {FramePhase::kCameras, &Step<'D'>}};
const EngineModule kA = {.name = "A", .registerClasses = &Step<'1'>, .registerInternalCalls = &Step<'x'>,
                         .startup = &Step<'a'>, .shutdown = &Step<'z'>, .frameWork = kWorkOfA};
const EngineModule kB = {.name = "B", .registerClasses = &Step<'2'>, .startup = &Step<'b'>, .shutdown = &Step<'y'>,
                         .frameWork = kWorkOfB};
// All its steps are left null, so each walk over the modules must pass over it.
const EngineModule kEmpty = {.name = "Empty"};

class EngineModulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The foundation's tests run without an engine: nothing is started here.
        ASSERT_FALSE(AreEngineModulesStarted());
        g_Steps.clear();
    }
    // Also runs after tests that shut down themselves or never started, so a shutdown with nothing
    // started must do nothing.
    void TearDown() override { ShutdownEngineModules(); }
};
} // namespace

TEST_F(EngineModulesTest, EveryStepWalksTheListInOrderAndShutDownInReverse)
{
    const EngineModule* modules[] = {&kA, &kEmpty, &kB};
    ASSERT_TRUE(StartEngineModules(modules, 3));
    EXPECT_EQ(g_Steps, "ab");
    EXPECT_EQ(GetEngineModuleCount(), 3);
    EXPECT_STREQ(GetEngineModule(2)->name, "B");
    EXPECT_EQ(GetEngineModule(3), nullptr);

    g_Steps.clear();
    RegisterEngineModuleClasses();
    RegisterEngineModuleInternalCalls();
    // Classes of all modules come before any internal calls; only A has the latter.
    EXPECT_EQ(g_Steps, "12x");

    g_Steps.clear();
    RunFramePhase(FramePhase::kCameras);
    RunFramePhase(FramePhase::kInput);
    RunFramePhase(FramePhase::kGUIRepaint); // nobody works here
    // Cameras gives "c" from A, then "C" and "D" from B; input gives "i" and "I". The phases
    // follow the calls, not the tables.
    EXPECT_EQ(g_Steps, "cCDiI");

    g_Steps.clear();
    ShutdownEngineModules();
    EXPECT_EQ(g_Steps, "yz");
    EXPECT_FALSE(AreEngineModulesStarted());
    RunFramePhase(FramePhase::kCameras);
    EXPECT_EQ(g_Steps, "yz") << "no work once shut down";
}

TEST_F(EngineModulesTest, ASecondStartAnEmptyEntryAndARepeatedModuleAreRefused)
{
    LogCapture log;
    const EngineModule* modules[] = {&kA, nullptr, &kA, &kB};
    ASSERT_TRUE(StartEngineModules(modules, 4));
    // The null and the second kA are dropped with one message each, and the rest of the list still
    // starts.
    EXPECT_EQ(GetEngineModuleCount(), 2);
    EXPECT_EQ(g_Steps, "ab");
    EXPECT_EQ(log.CountContaining("empty or listed twice"), 2u);

    const EngineModule* again[] = {&kB};
    EXPECT_FALSE(StartEngineModules(again, 1));
    EXPECT_TRUE(log.Contains("already started"));
    EXPECT_EQ(GetEngineModuleCount(), 2);
}

TEST_F(EngineModulesTest, AListLongerThanTheTableStartsNothing)
{
    LogCapture log;
    const EngineModule* modules[kMaxEngineModules + 1];
    // The limit applies to the list as given: dropping repeats would leave a single module, yet
    // the list is refused.
    for (const EngineModule*& module : modules)
        module = &kA;
    EXPECT_FALSE(StartEngineModules(modules, kMaxEngineModules + 1));
    EXPECT_TRUE(log.Contains("Too many engine modules"));
    EXPECT_FALSE(AreEngineModulesStarted());
    EXPECT_EQ(g_Steps, "");
}

TEST_F(EngineModulesTest, WorkForAPhaseOutsideTheEnumerationIsDroppedWithAMessage)
{
    LogCapture log;
    const FrameWork work[] = {{FramePhase(kFramePhaseCount), &Step<'!'>}, {FramePhase::kSkinning, &Step<'s'>}};
    const EngineModule odd = {.name = "Odd", .frameWork = work};
    const EngineModule* modules[] = {&odd};
    // Only the bad entry is lost; the module starts and its skinning work remains.
    ASSERT_TRUE(StartEngineModules(modules, 1));
    EXPECT_TRUE(log.Contains("unknown phase"));
    RunFramePhase(FramePhase::kSkinning);
    RunFramePhase(FramePhase(kFramePhaseCount));
    EXPECT_EQ(g_Steps, "s");
    EXPECT_STREQ(GetFramePhaseName(FramePhase::kSkinning), "Skinning");
    EXPECT_STREQ(GetFramePhaseName(FramePhase::kPendingScriptCall), "PendingScriptCall");
}
