/*
 * Runs the routines of one test script, picked by a mode number, and compares the shared script
 * log with the expected order of steps in the frame. Run sets the mode, makes the object and plays
 * frames; the routine starts from the script's Start. Besides the order of resumption, the tests
 * check how coroutines end: live record counts, the behaviour's coroutine list and the retain
 * count of an awaited operation must return to what they were. The script's settings are static,
 * so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/ScriptBehaviours/Coroutine.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"

namespace
{
typedef std::vector<std::string> Log;

// An operation that finishes on demand. Setting done just changes what IsDone and GetProgress
// report; a waiter is resumed when the test calls InvokeCompletionCallback.
class TestOperation : public AsyncOperation
{
public:
    bool done = false;
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.5f; }
};

class CoroutineTest : public ::testing::Test
{
protected:
    // A game object "r" running the routine of the mode from its Start, over the frames.
    Log Run(int mode, int frames)
    {
        // Must be set before the first frame, because Start reads the mode when it picks the
        // routine.
        Tests::Routines::s_Mode = mode;
        object = &world.MakeObject("r", Script::ClassOf<Tests::Routines>());
        for (int i = 0; i < frames; ++i)
            world.Frame();
        // A copy of the whole log so far, so a test that calls Run twice clears the log in
        // between.
        return ScriptLog();
    }
    // The managed instance behind the current object. Valid after Run and as long as that object
    // lives. The name does not get in the way of Script::New and the like, since a name before ::
    // is looked up among namespaces and types, not functions.
    Tests::Routines* Script() { return reinterpret_cast<Tests::Routines*>(object->QueryComponent<ScriptBehaviour>()->GetInstance()); }
    void TearDown() override
    {
        // Static state of the script class, which would otherwise reach the next test; s_Yield and
        // s_Handle would also keep pointing at managed objects of this one.
        Tests::Routines::s_Mode = 0;
        Tests::Routines::s_Yield = nullptr;
        Tests::Routines::s_Handle = nullptr;
    }

    ScriptWorld world;
    GameObject* object = nullptr;
};

// Each wait resumes at its own step of the frame: Update and LateUpdate mark the steps.
TEST_F(CoroutineTest, EachYieldResumesAtItsPointOfTheFrame)
{
    EXPECT_EQ(Run(1, 3), (Log{"frame 1", "r:Start", "r:Update", "r:LateUpdate",
                              "frame 2", "r:Update", "r:after-null", "r:LateUpdate",
                              "frame 3", "r:Update", "r:after-second-null", "r:LateUpdate"}))
        << "null: the next frame, after Update";
}

// The waits for the next frame keep their place among each other and among the calls by name and the
// timed waits due in the same step.
TEST_F(CoroutineTest, WaitsOfOneFrameResumeInTheOrderTheyWereMadeAmongCallsByName)
{
    // The waits were made as null, zero, null2 in frame 1 and resume as null-1, zero-1, null2-1 in
    // frame 2, so a zero wait keeps its place between the two null ones. The short timed wait
    // comes after them in both frames. Tick and Tock, the calls by name, run ahead of Update in
    // frames 1 and 2.
    EXPECT_EQ(Run(10, 4), (Log{"frame 1", "r:Start", "r:null-0", "r:zero-0", "r:short-0", "r:null2-0", "r:Tick", "r:Update",
                               "r:LateUpdate",
                               "frame 2", "r:Tock", "r:Update", "r:null-1", "r:zero-1", "r:null2-1", "r:after-null",
                               "r:short-1", "r:LateUpdate",
                               "frame 3", "r:Update", "r:null-2", "r:zero-2", "r:null2-2", "r:short-2", "r:LateUpdate",
                               "frame 4", "r:Update", "r:LateUpdate"}));
}

TEST_F(CoroutineTest, WaitForSecondsCountsGameTime)
{
    // Started at 0.02 s (the first frame's time), due at 0.07 s: the frame at 0.08 s.
    Log log = Run(2, 5);
    // Frames fall at 0.02, 0.04, 0.06 and 0.08 s. Frame 3 is still 0.01 s short of the due time,
    // so the wait ends in frame 4, after Update.
    EXPECT_EQ(log, (Log{"frame 1", "r:Start", "r:Update", "r:LateUpdate", "frame 2", "r:Update", "r:LateUpdate",
                        "frame 3", "r:Update", "r:LateUpdate", "frame 4", "r:Update", "r:after-seconds", "r:LateUpdate",
                        "frame 5", "r:Update", "r:LateUpdate"}));
}

TEST_F(CoroutineTest, WaitForFixedUpdateResumesInTheFixedStepAndEndOfFrameAfterRendering)
{
    // One frame is enough: the fixed step comes after Start and before Update within the same
    // frame.
    EXPECT_EQ(Run(3, 1), (Log{"frame 1", "r:Start", "r:after-fixed", "r:Update", "r:LateUpdate"}));
    // Otherwise the first object would go on logging its own Update under the same name "r". The
    // world and its frame count go on, so the second run begins at "frame 2".
    DestroyObjectImmediate(object);
    ScriptLog().clear();
    EXPECT_EQ(Run(4, 1), (Log{"frame 2", "r:Start", "r:Update", "r:LateUpdate", "r:after-end-of-frame"}));
}

TEST_F(CoroutineTest, AYieldedCoroutineResumesItsWaiterWhenItFinishesOrAtOnceWhenDone)
{
    // The child's first step runs at once inside the yield. When it ends in frame 3, its waiter
    // resumes right behind it, without waiting another frame.
    EXPECT_EQ(Run(5, 3), (Log{"frame 1", "r:Start", "r:child-1", "r:Update", "r:LateUpdate",
                              "frame 2", "r:Update", "r:child-2", "r:LateUpdate",
                              "frame 3", "r:Update", "r:child-end", "r:after-child", "r:LateUpdate"}));
    DestroyObjectImmediate(object);
    ScriptLog().clear();
    Log log = Run(6, 5);
    auto at = std::find(log.begin(), log.end(), "r:yield-ended");
    ASSERT_NE(at, log.end());
    EXPECT_EQ(*(at + 1), "r:resumed-ended") << "an ended coroutine resumes its waiter within the same step";
}

// A step resumed by its wait that raises: logged once with the enumerator's frame in the trace, and the
// coroutine ends there, its record given back.
TEST_F(CoroutineTest, AnExceptionInAResumedStepIsLoggedWithItsFramesAndEndsTheCoroutine)
{
    LogCapture capture;
    // Taken before the run, so the comparison at the end shows that the failed coroutine's record
    // was given back.
    int live = ::Coroutine::GetLiveCount();
    // The exception ends the coroutine but not the behaviour: LateUpdate follows in the same
    // frame, and frames 3 and 4 run as usual.
    EXPECT_EQ(Run(11, 4), (Log{"frame 1", "r:Start", "r:Update", "r:LateUpdate",
                               "frame 2", "r:Update", "r:throws", "r:LateUpdate",
                               "frame 3", "r:Update", "r:LateUpdate", "frame 4", "r:Update", "r:LateUpdate"}));
    std::vector<LogCapture::Entry> errors;
    // Picks out the entries about this failure, so the count of 1 means it was logged once.
    for (const LogCapture::Entry& entry : capture.Entries())
        if (entry.message.find("routine failed") != std::string::npos)
            errors.push_back(entry);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "InvalidOperationException: routine failed");
    // The trace: the enumerator's MoveNext, the one managed frame of the step.
    EXPECT_NE(capture.Console().find("routine failed\nSystem.Runtime.CompilerServices.GeneratorEnumerator:MoveNext()\n \n"),
              std::string::npos)
        << capture.Console();
    EXPECT_TRUE(object->QueryComponent<ScriptBehaviour>()->GetCoroutines().IsEmptyHead());
    EXPECT_EQ(::Coroutine::GetLiveCount(), live);
}

// A resumed step that stops its own coroutine, or destroys its game object, ends the coroutine there:
// what it yields next is never resumed, nothing is logged and its record is given back.
TEST_F(CoroutineTest, AStepThatStopsItsCoroutineOrDestroysItsObjectEndsItThere)
{
    struct Case
    {
        // The routine's mode, the entry logged by the step that ends the coroutine, and the entry
        // it would log if it were resumed afterwards.
        int mode;
        const char* step;
        const char* after;
    };
    for (const Case& c : {Case{12, "r:stops", "r:after-stop"}, Case{13, "r:destroys", "r:after-destroy"}})
    {
        SCOPED_TRACE(c.step);
        LogCapture capture;
        int live = ::Coroutine::GetLiveCount();
        // Both cases run in one world and share its log, so the second starts with an empty one.
        ScriptLog().clear();
        Log log = Run(c.mode, 4);
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string(c.step)), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string(c.after)), 0);
        EXPECT_EQ(capture.Count(), 0u);
        EXPECT_EQ(::Coroutine::GetLiveCount(), live);
        // In mode 12 the object survives and has to be destroyed, or it would run on in the next
        // case. In mode 13 the step has already destroyed it, so the pointer must not be used.
        if (c.mode == 12)
        {
            EXPECT_TRUE(object->QueryComponent<ScriptBehaviour>()->GetCoroutines().IsEmptyHead());
            DestroyObjectImmediate(object);
        }
    }
}

TEST_F(CoroutineTest, ASecondWaiterOnOneCoroutineLogsAndNeverResumes)
{
    LogCapture capture;
    Log log = Run(7, 4);
    // The first waiter resumes once. The second logs that it begins its wait, is refused with the
    // message below and stays suspended for good.
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:first-resumed"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:second-wait"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:second-resumed"), 0);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entries()[0].message,
              "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for "
              "another coroutine!");
}

TEST_F(CoroutineTest, AnAsyncOperationResumesItsWaiterWhenItCompletesAndRefusesASecondOne)
{
    LogCapture capture;
    TestOperation* operation = new TestOperation;
    ZanthEngine::AsyncOperation* handle = Script::New<ZanthEngine::AsyncOperation>();
    handle->m_Ptr = operation;
    Tests::Routines::s_Yield = handle;
    Log log = Run(8, 2);
    // A refused waiter on an operation goes on in frame 2, unlike a refused waiter on a coroutine,
    // which never resumes.
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:second-resumed"), 1) << "the refused one resumes the next frame";
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:first-resumed"), 0);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "This asynchronous operation is already being yielded from another "
                                            "coroutine. An asynchronous operation can only be yielded once.");
    // One reference from its creation and one held for the waiting coroutine; the second is gone
    // after completion, when the count is 1.
    EXPECT_EQ(operation->GetRetainCount(), 2) << "the waiting coroutine holds the operation";
    operation->done = true;
    operation->InvokeCompletionCallback();
    // No frame runs between the completion and this check, so the waiter resumes inside the
    // callback itself.
    EXPECT_EQ(ScriptLog().back(), "r:first-resumed");
    EXPECT_EQ(operation->GetRetainCount(), 1);
    handle->InternalDestroy();
}

// Stopping a coroutine that waits for an operation takes its callback back: the operation's reference
// on the record goes once, and a later completion resumes nothing.
TEST_F(CoroutineTest, StoppingAWaiterOnAnAsyncOperationLetsGoOfTheOperation)
{
    LogCapture capture;
    TestOperation* operation = new TestOperation;
    ZanthEngine::AsyncOperation* handle = Script::New<ZanthEngine::AsyncOperation>();
    handle->m_Ptr = operation;
    Tests::Routines::s_Yield = handle;
    // One frame brings the routine to its wait, which the completion callback below confirms.
    Run(8, 1);
    EXPECT_TRUE(operation->HasCompletionCallback());
    // Deactivating the object stops its coroutines, and stopping has to remove the callback and
    // its reference together, or a later completion would reach a stopped coroutine.
    object->SetActive(false);
    EXPECT_FALSE(operation->HasCompletionCallback());
    EXPECT_EQ(operation->GetRetainCount(), 1);
    operation->done = true;
    operation->InvokeCompletionCallback();
    EXPECT_EQ(std::count(ScriptLog().begin(), ScriptLog().end(), "r:first-resumed"), 0);
    handle->InternalDestroy();
}

TEST_F(CoroutineTest, DeactivationAndStopCoroutineEndCoroutinesForGood)
{
    Log log = Run(9, 2);
    // One tick from the first step in frame 1 and one from the resumed step in frame 2.
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:tick"), 2);
    object->SetActive(false);
    object->SetActive(true);
    ScriptLog().clear();
    world.Frame();
    EXPECT_EQ(ScriptLog(), (Log{"frame 3", "r:Update", "r:LateUpdate"})) << "reactivating restarts nothing";
    ScriptBehaviour* behaviour = object->QueryComponent<ScriptBehaviour>();
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmptyHead());

    ZanthEngine::Coroutine* handle = Script()->StartCoroutine(Script()->Ticker());
    ASSERT_NE(handle, nullptr);
    world.Frame();
    Script()->StopCoroutine_Auto(handle);
    world.Frame();
    // Counted since the log was cleared before frame 3: one tick from the first step inside
    // StartCoroutine and one from the next frame. The frame after the stop adds none.
    EXPECT_EQ(std::count(ScriptLog().begin(), ScriptLog().end(), "r:tick"), 2);
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmptyHead());
    Script()->StopCoroutine_Auto(handle); // an ended coroutine's handle stops nothing
    ::Coroutine* record = static_cast<::Coroutine*>(handle->m_Ptr);
    // The record outlives the stop because the managed handle still refers to it; it can be read
    // through m_Ptr until the handle is finalised.
    EXPECT_TRUE(record->IsDone());
    handle->Finalize();
}

TEST_F(CoroutineTest, ACoroutineEndingInItsFirstStepGivesNoHandleAndStopByEnumeratorTakesTheFirstOnly)
{
    Run(0, 1);
    // The first step runs inside StartCoroutine, so a routine that ends there has nothing left to
    // stop or wait for and the result is null.
    EXPECT_EQ(Script()->StartCoroutine(Script()->Quick()), nullptr);
    int live = ::Coroutine::GetLiveCount();
    System::Collections::IEnumerator* shared = Script()->Ticker();
    ScriptLog().clear();
    Script()->StartCoroutine(shared);
    // Runs on an enumerator of its own, so stopping by the shared one leaves this coroutine alive.
    Script()->StartCoroutine(Script()->Ticker());
    EXPECT_EQ(::Coroutine::GetLiveCount(), live + 2);
    Script()->StopCoroutineViaEnumerator_Auto(shared);
    world.Frame();
    EXPECT_EQ(std::count(ScriptLog().begin(), ScriptLog().end(), "r:tick"), 3) << "two first steps, one resumed";
    Script()->StopAllCoroutines();
    // Stopping ends the coroutines but does not free their records at once, so the count is still
    // two above the start.
    EXPECT_EQ(::Coroutine::GetLiveCount(), live + 2) << "records held by their managed handles";
}
// A context without the delayed-call manager (a program that never loaded its managers, or one ending)
// refuses the coroutine with an error instead of running it into the missing manager.
TEST_F(CoroutineTest, WithoutADelayedCallManagerACoroutineIsRefusedWithAnError)
{
    Run(0, 1);
    // Kept so that the same manager can be put back after the call.
    Object* manager = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
    ASSERT_NE(manager, nullptr);
    const int live = ::Coroutine::GetLiveCount();
    ScriptLog().clear();
    LogCapture log;
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    ZanthEngine::Coroutine* handle = Script()->StartCoroutine(Script()->Ticker());
    // Put back before the checks, so the slot is empty just for the one call and the world is torn
    // down with its manager in place.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(log.CountContaining("couldn't be started: there is no delayed-call manager"), 1u);
    EXPECT_TRUE(ScriptLog().empty()) << "not one step ran";
    // A refused start leaves no record behind.
    EXPECT_EQ(::Coroutine::GetLiveCount(), live);
}
} // namespace
