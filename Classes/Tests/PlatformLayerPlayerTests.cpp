#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Classes/Tests/PlayerEngineOnce.h"
#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/PlatformLayer/PendingScriptCalls.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Player/LevelLoading.h"

// The player's touch door is the platform layer's keyboard; a level coming in closes it.
TEST(PlatformLayerInThePlayer, ALevelLoadClosesTheOnScreenKeyboard)
{
    StartPlayerEngineOnce();
    ITouchInput& keyboard = GetITouchInput();
    keyboard.KeyboardShow(0, true, false, false, false, "name", "");
    ASSERT_TRUE(keyboard.KeyboardIsActive());
    const bool ownManager = GetPersistentManagerPtr() == nullptr;
    if (ownManager)
        InitPersistentManager();
    std::vector<int> emptySlots;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        if (GetManagerPtrFromContext(slot) == nullptr)
            emptySlots.push_back(slot);
    {
        AwakeFromLoadQueue loaded(kMemTempAlloc);
        IntegrateLoadedLevel(GetLoadedLevel(), "", loaded);
    }
    // The level's managers the load made are the test's: gone with it, not left to the context alone.
    for (const int slot : emptySlots)
        if (Object* manager = GetManagerPtrFromContext(slot))
        {
            SetManagerPtrInContext(slot, nullptr);
            Object::DestroyObject(manager);
        }
    if (ownManager)
        CleanupPersistentManager();
    EXPECT_FALSE(keyboard.KeyboardIsActive());
    EXPECT_TRUE(keyboard.KeyboardIsDone());
    EXPECT_FALSE(keyboard.KeyboardWasCanceled());
    EXPECT_EQ("name", keyboard.KeyboardGetText());
}

namespace
{
constexpr const char* kPendingCallsImage = "PendingScriptCallTests.dll";

// The static methods a platform answer calls, recording each call.
struct PlatformAnswers : System::Object
{
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static void Done() { Calls().push_back("Done"); }
    static void Result(int32_t value) { Calls().push_back("Result " + std::to_string(value)); }
    // A delivered call may queue the next one: it runs a frame later.
    static void Chain()
    {
        Calls().push_back("Chain");
        QueuePendingScriptCall("Tests", "PlatformAnswers", "Done");
    }
    ZANTH_MANAGED_CLASS(PlatformAnswers);
};

ZANTH_REGISTER(PlatformAnswers)
{
    c.Name("Tests", "PlatformAnswers");
    ZANTH_METHOD(Done);
    ZANTH_METHOD(Result);
    ZANTH_METHOD(Chain);
}

class PendingScriptCalls : public RenderingApiTesting::RenderingApiTest
{
protected:
    PendingScriptCalls()
    {
        static const bool registered = [] {
            StartPlayerEngineOnce();
            Script::RegisterClass<PlatformAnswers>(Script::CreateImage(kPendingCallsImage));
            return true;
        }();
        (void)registered;
        extraAssemblies.push_back(kPendingCallsImage);
    }
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        ClearPendingScriptCalls();
        PlatformAnswers::Calls().clear();
    }
    void TearDown() override
    {
        ClearPendingScriptCalls();
        RenderingApiTest::TearDown();
    }
    // The ends of a frame where the platform layer talks to scripts; only the last calls a queued method.
    static void Frame()
    {
        RunFramePhase(FramePhase::kPlatformEvents);
        RunFramePhase(FramePhase::kQueuedMessages);
        RunFramePhase(FramePhase::kPendingScriptCall);
    }
    using Calls = std::vector<std::string>;
};

// Calls queued on another thread reach the scripts at the end of the next frames, one a frame, oldest
// first, with their argument; one queued by a delivered method runs a frame later.
TEST_F(PendingScriptCalls, CallsQueuedByThePlatformRunOneAFrameAtTheFramesEndOldestFirst)
{
    std::thread answers([] {
        EXPECT_TRUE(QueuePendingScriptCall("Tests", "PlatformAnswers", "Result", 7));
        EXPECT_TRUE(QueuePendingScriptCall("Tests", "PlatformAnswers", "Chain"));
        EXPECT_TRUE(QueuePendingScriptCall("Tests", "PlatformAnswers", "Result", -1000));
    });
    answers.join();
    RunFramePhase(FramePhase::kPlatformEvents);
    RunFramePhase(FramePhase::kQueuedMessages);
    EXPECT_TRUE(PlatformAnswers::Calls().empty()) << "only the frame's end delivers them";
    const Calls expected[] = {{"Result 7"},
                              {"Result 7", "Chain"},
                              {"Result 7", "Chain", "Result -1000"},
                              {"Result 7", "Chain", "Result -1000", "Done"},
                              {"Result 7", "Chain", "Result -1000", "Done"}};
    for (const Calls& calls : expected)
    {
        Frame();
        EXPECT_EQ(PlatformAnswers::Calls(), calls);
    }
    EXPECT_EQ(GetPendingScriptCallCount(), 0);
}

// The queue is bounded: the call past its capacity is refused with an error; a method the scripts lack,
// or one of another shape, is said and dropped, and the next frame goes on with the next call.
TEST_F(PendingScriptCalls, AFullQueueRefusesAndAMissingMethodIsSaidAndDropped)
{
    LogCapture log;
    EXPECT_TRUE(QueuePendingScriptCall("Tests", "PlatformAnswers", "NoSuchMethod"));
    EXPECT_TRUE(QueuePendingScriptCall("Tests", "PlatformAnswers", "Done", 1));
    EXPECT_TRUE(QueuePendingScriptCall("Tests", "NoSuchClass", "Done"));
    for (int i = 3; i < kPendingScriptCallCapacity; ++i)
        EXPECT_TRUE(QueuePendingScriptCall("Tests", "PlatformAnswers", "Result", i));
    EXPECT_FALSE(QueuePendingScriptCall("Tests", "PlatformAnswers", "Done"));
    EXPECT_EQ(log.CountContaining("The queue of pending script calls is full (64 calls)"), 1u);
    EXPECT_FALSE(QueuePendingScriptCall("Tests", nullptr, "Done"));
    EXPECT_EQ(GetPendingScriptCallCount(), kPendingScriptCallCapacity);
    for (int frame = 0; frame < 4; ++frame)
        Frame();
    EXPECT_EQ(log.CountContaining("Pending script call: Tests."), 3u);
    EXPECT_EQ(PlatformAnswers::Calls(), Calls{"Result 3"});
    EXPECT_EQ(GetPendingScriptCallCount(), kPendingScriptCallCapacity - 4);
}
} // namespace
