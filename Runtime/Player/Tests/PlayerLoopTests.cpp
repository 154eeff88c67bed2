/*
 * Drives PlayerLoop frame by frame and compares the labels left in FrameTrace() with the expected
 * order. The test module's frame work, a FrameRecorder behaviour, and the delayed-call manager and
 * graphics device defined here write into that one vector, so its order is the order of the frame.
 * The fixture puts its own managers into the manager context and fixes the frame time, which makes
 * the number of fixed steps independent of the machine. A test that judges a second frame on its
 * own has to clear the trace first.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Player/Tests/PlayerLoopTestSetup.h"

namespace
{
void Trace(const char* what) { FrameTrace().push_back(what); }

// The delayed calls of the context, recording every mode mask they are stepped with.
class RecordingDelayedCalls : public DelayedCallManager
{
public:
    using DelayedCallManager::DelayedCallManager;
    // The mask goes into the trace before the base class steps the calls, so it stands ahead of
    // anything those calls might trace themselves.
    void Update(int modeMask) override
    {
        FrameTrace().push_back("delayed:" + std::to_string(modeMask));
        DelayedCallManager::Update(modeMask);
    }
};

// Shared by the tests through the device; TearDown sets it back to true so that a lost device does
// not carry over into the next test.
bool gDeviceValid = true;
bool gRecurse = false;

// A stand-in device that records the begin, end and present steps.
class RecordingDevice : public IGfxDevice
{
public:
    bool IsValidState() override { return gDeviceValid; }
    void BeginFrame() override { Trace("begin-frame"); }
    void EndFrame() override { Trace("end-frame"); }
    void PresentFrame() override { Trace("present"); }
};

// A frame with three fixed steps: the clock advances 0.05 s a frame, the fixed step is 0.02 s.
class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartPlayerLoopTestClasses();
        // A copy by value of the whole context, taken before the slots are emptied; TearDown
        // assigns it back.
        saved = GetManagerContext();
        time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        delayed = ZANTH_NEW(RecordingDelayedCalls, kMemBaseObject)(kMemBaseObject);
        // Object::Produce is not used for this manager, so its instance ID has to be assigned by
        // hand.
        Object::AllocateAndAssignInstanceID(delayed);
        // Emptying every slot first leaves the two managers made here as the context's entire
        // content, whatever earlier tests had installed.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
        time->ResetTime();
        // Twenty captured frames a second make each frame 1/20 = 0.05 s long, regardless of how
        // long it really takes.
        time->SetCaptureFrameRate(20);

        recorder = &CreateGameObjectWithHideFlags("Recorder", 1, 0, "Transform", nullptr);
        recorder->AddComponentInternal(static_cast<Component*>(
            Object::Produce(CLASS_FrameRecorder, 0, kMemBaseObject, kCreateObjectDefault)));

        SetFramePhaseRecording(true);
        // Cleared last, so that nothing traced while the fixture was being built counts as part of
        // the first frame.
        FrameTrace().clear();
    }
    void TearDown() override
    {
        // The recorder goes while the test's context is still in place. The saved context comes
        // back after both managers are destroyed, which removes the pointers to them.
        DestroyObjectImmediate(recorder);
        SetFramePhaseRecording(false);
        ClearFramePhaseOverrides();
        SetIGfxDevice(nullptr);
        Object::DestroyObject(time);
        Object::DestroyObject(delayed);
        GetManagerContext() = saved;
        FrameTrace().clear();
        gDeviceValid = true;
        gRecurse = false;
    }
    void InstallDevice() { SetIGfxDevice(&device); }

    ManagerContext saved;
    TimeManager* time = nullptr;
    RecordingDelayedCalls* delayed = nullptr;
    GameObject* recorder = nullptr;
    RecordingDevice device;
};

// Labels of one fixed step. The first step of a frame has slot8 in front, so three steps give 9 +
// 8 + 8 = 25 labels.
std::vector<std::string> FixedStep(bool first)
{
    std::vector<std::string> step;
    if (first)
        step.push_back("slot8");
    for (const char* s : {"audio-fixed", "fixed-update", "slot3", "slot13", "slot4", "slot10", "slot0", "delayed:1"})
        step.push_back(s);
    return step;
}
} // namespace

TEST_F(PlayerLoopTest, ARenderedFrameWithThreeFixedStepsRunsEveryStepInOrderWithTheDelayedCallMasks)
{
    InstallDevice();
    ASSERT_TRUE(PlayerLoop(false, true));

    // The part before the fixed steps; mask 4 belongs to the delayed calls stepped here, ahead of
    // the physics and script updates.
    std::vector<std::string> expected = {"procedural", "cursor", "render-buffers", "slot17", "input", "delayed:4", "platform"};
    for (int i = 0; i < 3; ++i)
        for (const std::string& s : FixedStep(i == 0))
            expected.push_back(s);
    // Mask 2 is expected twice, once after update and once after late-update. Mask 32 comes after
    // the repaint but still before end-frame.
    for (const char* s : {"slot5", "slot9", "gui", "slot11", "update", "delayed:2", "slot2", "slot13", "slot1",
                          "particles-begin", "late-update", "delayed:2", "audio-update", "slot7", "skinning", "queued",
                          "video", "slot18", "slot19", "slot14", "slot15", "begin-frame", "render-cameras", "slot16",
                          "repaint", "delayed:32", "end-frame", "present", "input-new-frame", "script-call"})
        expected.push_back(s);
    EXPECT_EQ(FrameTrace(), expected);
    EXPECT_EQ(GetPlayerFrameStats().fixedSteps, 0) << "the present step zeroes the record";
}

TEST_F(PlayerLoopTest, ABatchFrameWithoutADeviceSkipsRenderingButKeepsTheEndOfFrameDelayedCalls)
{
    // No InstallDevice() here: batch mode has to get through the frame without any device.
    ASSERT_TRUE(PlayerLoop(true, true));
    const std::vector<std::string>& trace = FrameTrace();
    for (const char* absent : {"cursor", "slot7", "skinning", "video", "slot16", "present"})
        EXPECT_EQ(std::count(trace.begin(), trace.end(), absent), 0) << absent;
    // One mask 1 call for each of the three fixed steps, while slot8 still appears once for the
    // whole frame.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "delayed:1"), 3);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "slot8"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "delayed:32"), 1);
    EXPECT_EQ(GetPlayerFrameStats().fixedSteps, 3) << "no present in batch mode";
}

TEST_F(PlayerLoopTest, AFrameWithoutAFixedStepStillRunsTheInterpolationPhasesAndAtTimeScaleZeroTheStillPhysics)
{
    ASSERT_TRUE(PlayerLoop(true, true)); // uses the first fixed steps
    // Capture is switched off and the time scale set to zero, so game time stands still and no
    // further fixed step comes due.
    time->SetCaptureFrameRate(0);
    time->SetTimeScale(0.0f);
    FrameTrace().clear();
    ASSERT_TRUE(PlayerLoop(true, true));
    const std::vector<std::string>& trace = FrameTrace();
    // slot6 is the label of the still physics; slot5 and slot9 follow the fixed steps in a normal
    // frame and must run even when there were none.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "slot6"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "fixed-update"), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "slot5"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "slot9"), 1);
    EXPECT_EQ(GetPlayerFrameStats().fixedSteps, 0);
}

TEST_F(PlayerLoopTest, ALoopEnteredFromInsideAFrameLogsAndLeavesTheOuterFrameAlone)
{
    // The override replaces the phase's own label, so it writes slot11 itself before entering the
    // loop again. The nested call still returns true; what shows that it was refused is the logged
    // message.
    SetFramePhaseOverride(FramePhase::kNavigation, [] {
        Trace("slot11");
        EXPECT_TRUE(PlayerLoop(true, true));
    });
    LogCapture log;
    ASSERT_TRUE(PlayerLoop(true, true));
    EXPECT_EQ(log.CountContaining("PlayerLoop called recursively!"), 1u);
    const std::vector<std::string>& trace = FrameTrace();
    // A nested frame that really ran would have added a second update. The last label shows that
    // the outer frame went on to its end.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "update"), 1);
    EXPECT_EQ(trace.back(), "script-call");
    // The guard is cleared again: the next frame runs.
    FrameTrace().clear();
    // Null brings the plain label back. With the override left in place the next frame would
    // recurse again and the message count would become 2.
    SetFramePhaseOverride(FramePhase::kNavigation, nullptr);
    ASSERT_TRUE(PlayerLoop(true, true));
    EXPECT_EQ(log.CountContaining("PlayerLoop called recursively!"), 1u);
    EXPECT_FALSE(FrameTrace().empty());
}

TEST_F(PlayerLoopTest, ALostDeviceThatCannotRecoverSkipsTheFrame)
{
    InstallDevice();
    // The empty trace below shows that the validity check comes before the first traced phase, not
    // merely before rendering.
    gDeviceValid = false;
    LogCapture log;
    EXPECT_FALSE(PlayerLoop(false, true));
    EXPECT_EQ(log.CountContaining("Skipped frame because GfxDevice is in invalid state (device lost)"), 1u);
    EXPECT_TRUE(FrameTrace().empty());
}

namespace
{
// FNV-1a over the text: stable across runs and machines.
uint64_t HashText(uint64_t hash, const std::string& text)
{
    // Reading the characters as unsigned keeps bytes above 127 from being sign-extended before the
    // xor; the unsigned multiplication wraps around by definition.
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Determinism check: a scripted run of frames on the captured frame clock, hashed step by step with
// the clocks it saw. An unintended change in the frame's order or in its timing changes the value.
TEST_F(PlayerLoopTest, AScriptedRunOfFramesHashesToItsKnownValue)
{
    InstallDevice();
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int frame = 0; frame < 25; ++frame)
    {
        FrameTrace().clear();
        // Frames 4, 9, 14, 19 and 24 run in batch mode and the other twenty are rendered, so the
        // hash covers both paths and the changes between them.
        ASSERT_TRUE(PlayerLoop(frame % 5 == 4, true));
        for (const std::string& step : FrameTrace())
            hash = HashText(hash, step);
        char clocks[96];
        // Fixed six-digit formatting keeps tiny floating-point differences out of the hash: a
        // delta of 0.05 goes in as 0.050000.
        snprintf(clocks, sizeof(clocks), "%d %.6f %.6f", time->GetFrameCount(), time->GetCurTime(), time->GetDeltaTime());
        hash = HashText(hash, clocks);
    }
    EXPECT_EQ(hash, 0xd4c3618694689f7eull) << std::hex << hash;
}
} // namespace
