#include "Runtime/Player/Tests/PlayerTestEnvironment.h"

#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/Tests/PlayerLoopTestSetup.h"
#include "Runtime/Streaming/StreamingModule.h"

void TestRenderSettings::RegisterClass() { RegisterObjectClass<TestRenderSettings>(kConcreteClass); }
void TestLightmapSettings::RegisterClass() { RegisterObjectClass<TestLightmapSettings>(kConcreteClass); }

namespace
{
void RegisterTestClasses()
{
    {
        // The stand-ins replace the class table's entries (which reports the second record).
        LogCapture quiet;
        Object::RegisterClassCallbacks(TestRenderSettings::kClassID, &TestRenderSettings::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterClassCallbacks(TestLightmapSettings::kClassID, &TestLightmapSettings::RegisterClass, nullptr, nullptr, nullptr);
    }
    // Outside the capture's scope, so messages from registering these classes still reach the log.
    RegisterPlayerLoopTestClasses();
}

const EngineModule kPlayerTestModule = {.name = "PlayerTests", .registerClasses = &RegisterTestClasses,
                                        .frameWork = GetPlayerLoopTestFrameWork()};
} // namespace

void StartPlayerForTests()
{
    // The initializer of a local static runs once, even with several threads calling; later calls
    // just read the flag.
    static const bool started = [] {
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kStreamingModule,
                                                       &kPlayerModule, &kPlayerTestModule};
        StartEngineForTests(kModules);
        InitializeManagerContext();
        return true;
    }();
    (void)started;
}

namespace
{
class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { StartPlayerForTests(); }
};

// Registration must happen before RUN_ALL_TESTS, which static initialization ensures. GoogleTest
// takes ownership of the environment and deletes it.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new PlayerEnvironment);
} // namespace
