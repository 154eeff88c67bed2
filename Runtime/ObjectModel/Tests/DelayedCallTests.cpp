#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Tests/TestObjects.h"

namespace
{
double gNow = 0;
int gFrame = 0;
double Now() { return gNow; }
int Frame() { return gFrame; }
class DelayedCallTestClock : public IDelayedCallClock
{
public:
    double GetCurrentTime() override { return Now(); }
    int GetFrameCount() override { return Frame(); }
};
DelayedCallTestClock gDelayedCallTestClock;

std::vector<std::string>* gLog = nullptr;

// The user data is a static label; the log records "label" per run and "~label" per cleanup.
void Record(Object*, void* userData) { gLog->push_back(static_cast<const char*>(userData)); }
void Cleanup(void* userData) { gLog->push_back(std::string("~") + static_cast<const char*>(userData)); }

class DelayedCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gNow = 10;
        gFrame = 1;
        gLog = &log;
        SetIDelayedCallClock(&gDelayedCallTestClock);
        manager = static_cast<DelayedCallManager*>(Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
        target = Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault);
    }
    void TearDown() override
    {
        Object::DestroyObject(manager);
        EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager), nullptr);
        Object::DestroyObject(target);
        SetIDelayedCallClock(nullptr);
        gLog = nullptr;
    }
    void Add(const char* label, float delay, int mode, float repeatRate = 0, Object* object = nullptr)
    {
        AddDelayedCall(&Record, PPtr<Object>(object != nullptr ? object : target), delay, const_cast<char*>(label),
                       repeatRate, &Cleanup, mode);
    }

    std::vector<std::string> log;
    DelayedCallManager* manager = nullptr;
    Object* target = nullptr;
};

typedef std::vector<std::string> Lines;
} // namespace

TEST_F(DelayedCalls, DueCallsRunInTimeThenSchedulingOrderAndOnlyInMatchingSteps)
{
    Add("late", 0.5f, 2);
    Add("first", 0, 2);
    Add("second", 0, 2);
    Add("fixed", 0, 1);
    Add("endOfFrame", -1, 32);
    manager->Update(4); // start of the frame: nothing of these modes
    EXPECT_TRUE(log.empty());
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"first", "~first", "second", "~second"}));
    log.clear();
    manager->Update(1 | 32);
    EXPECT_EQ(log, (Lines{"fixed", "~fixed", "endOfFrame", "~endOfFrame"})); // both due at now - 1
    log.clear();
    gNow = 10.5;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"late", "~late"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

namespace
{
bool IsLabel(void* userData, void* label)
{
    return std::string(static_cast<const char*>(userData)) == static_cast<const char*>(label);
}
} // namespace

TEST_F(DelayedCalls, EqualDueTimesKeepSchedulingOrderWhateverIsScheduledOrCancelledBetween)
{
    Add("now1", 0, 2);
    Add("now2", 0, 2);
    Add("later1", 0.5f, 2);
    Add("now3", 0, 2);
    Add("later2", 0.5f, 2);
    Add("later3", 0.5f, 2);
    manager->CancelDelayedCalls(PPtr<Object>(target), &Record, &IsLabel, const_cast<char*>("later3"));
    Add("later4", 0.5f, 2);
    Add("now4", 0, 2);
    log.clear();
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"now1", "~now1", "now2", "~now2", "now3", "~now3", "now4", "~now4"}));
    log.clear();
    gNow = 10.5;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"later1", "~later1", "later2", "~later2", "later4", "~later4"}));
}

TEST_F(DelayedCalls, EqualTimesStayInSchedulingOrderAsTheirRunEmptiesAndRefills)
{
    Add("b1", 2, 2);
    Add("a1", 1, 2);
    Add("b2", 2, 2);
    Add("a2", 1, 2);
    manager->CancelDelayedCalls(PPtr<Object>(target), &Record, &IsLabel, const_cast<char*>("a1"));
    manager->CancelDelayedCalls(PPtr<Object>(target), &Record, &IsLabel, const_cast<char*>("a2"));
    Add("a3", 1, 2); // the emptied time again: before the later calls
    Add("c1", 3, 2);
    Add("a4", 1, 2);
    Add("b3", 2, 2);
    log.clear();
    gNow = 13;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"a3", "~a3", "a4", "~a4", "b1", "~b1", "b2", "~b2", "b3", "~b3", "c1", "~c1"}));
}

TEST_F(DelayedCalls, RepeatingCallGoesBehindTheCallsAlreadyDueAtItsNextTime)
{
    Add("tick", 1, 2, 1.0f); // 11, 12, 13, ...
    Add("x", 2, 2);          // 12
    gNow = 11;
    manager->Update(2);
    Add("y", 1, 2);          // 12, after the tick's move
    gNow = 12;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"tick", "x", "~x", "tick", "y", "~y"}));
}

namespace
{
DelayedCallManager* gManager = nullptr;
Object* gTarget = nullptr;
// Schedules another call from inside the running update.
void ScheduleFromCallback(Object*, void*)
{
    gLog->push_back("outer");
    AddDelayedCall(&Record, PPtr<Object>(gTarget), 0, const_cast<char*>("inner"), 0, nullptr, 2);
}
// Cancels the call the update would visit next.
void CancelNext(Object*, void*)
{
    gLog->push_back("cancel");
    gManager->CancelDelayedCalls(PPtr<Object>(gTarget), &Record);
}
} // namespace

TEST_F(DelayedCalls, CallScheduledByACallbackWaitsForTheNextUpdate)
{
    gTarget = target;
    AddDelayedCall(&ScheduleFromCallback, PPtr<Object>(target), 0, nullptr, 0, nullptr, 2);
    manager->Update(2); // after Update
    EXPECT_EQ(log, (Lines{"outer"}));
    manager->Update(2); // after LateUpdate
    EXPECT_EQ(log, (Lines{"outer", "inner"}));
}

TEST_F(DelayedCalls, CancellingTheRecordUnderTheCursorContinuesWithTheOneAfter)
{
    gManager = manager;
    gTarget = target;
    AddDelayedCall(&CancelNext, PPtr<Object>(target), 0, nullptr, 0, nullptr, 2);
    Add("cancelled", 0, 2);
    Object* other = Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault);
    AddDelayedCall(&Record, PPtr<Object>(other), 0, const_cast<char*>("kept"), 0, &Cleanup, 2);
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"cancel", "~cancelled", "kept", "~kept"}));
    Object::DestroyObject(other);
}

TEST_F(DelayedCalls, RepeatingCallsKeepTheirRateAndCleanUpOnlyWhenCancelled)
{
    Add("tick", 1, 3, 0.5f); // due at 11, then 11.5, 12, ...
    gNow = 10.9;
    manager->Update(2);
    EXPECT_TRUE(log.empty());
    gNow = 11.2;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"tick"}));
    gNow = 12.0;
    manager->Update(1); // the 11.5 record; its successor lands behind the walk
    manager->Update(1); // the 12.0 record
    manager->Update(1); // 12.5 is not due
    EXPECT_EQ(log, (Lines{"tick", "tick", "tick"}));
    manager->CancelDelayedCalls(PPtr<Object>(target), &Record);
    EXPECT_EQ(log.back(), "~tick");
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

TEST_F(DelayedCalls, PerFramePollRunsOncePerFrameFromTheNextFrameOn)
{
    Add("poll", 0, 10, -1); // mode 2 | 8, stays due
    manager->Update(2);
    EXPECT_TRUE(log.empty()); // frame of scheduling
    for (int frame = 2; frame <= 4; ++frame)
    {
        gFrame = frame;
        gNow += 0.02;
        manager->Update(4);
        manager->Update(2);
        manager->Update(2);
    }
    EXPECT_EQ(log, (Lines{"poll", "poll", "poll"}));
    manager->CancelDelayedCallsWithCallbacks(PPtr<Object>(target), &ScheduleFromCallback, &Record);
    EXPECT_EQ(log.back(), "~poll");
}

TEST_F(DelayedCalls, CallOfADestroyedObjectOnlyRunsItsCleanup)
{
    Object* doomed = Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault);
    AddDelayedCall(&Record, PPtr<Object>(doomed), 0, const_cast<char*>("gone"), 0, &Cleanup, 2);
    Object::DestroyObject(doomed);
    manager->Update(1); // not a matching step: kept
    EXPECT_EQ(manager->GetCallCount(), 1u);
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"~gone"}));
}

TEST_F(DelayedCalls, ClearAllRunsEveryCleanupInTimeOrder)
{
    Add("b", 2, 2);
    Add("a", 1, 2);
    AddDelayedCall(&Record, PPtr<Object>(target), 3, nullptr, 0, &Cleanup, 2); // no user data: no cleanup
    manager->ClearAll();
    EXPECT_EQ(log, (Lines{"~a", "~b"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

namespace
{
// A cleanup that cancels the target's remaining calls with the same callback.
void CancelRestOfTarget(void* userData)
{
    gLog->push_back(std::string("~") + static_cast<const char*>(userData));
    gManager->CancelDelayedCalls(PPtr<Object>(gTarget), &Record);
}
} // namespace

TEST_F(DelayedCalls, CancelRunsTheObjectsCleanupsInTreeOrderAndLeavesOtherObjectsAlone)
{
    gManager = manager;
    gTarget = target;
    // Many objects whose calls come and go, so their emptied lists are swept along the way.
    std::vector<Object*> others;
    for (int i = 0; i < 200; ++i)
    {
        others.push_back(Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault));
        AddDelayedCall(&Record, PPtr<Object>(others.back()), 0, const_cast<char*>("other"), 0, nullptr, 2);
    }
    Add("late", 2, 2);
    Add("soon1", 1, 2);
    AddDelayedCall(&Record, PPtr<Object>(target), 1, const_cast<char*>("first"), 0, &CancelRestOfTarget, 2);
    Add("soon2", 1, 2);
    for (int i = 0; i < 199; ++i)
        manager->CancelDelayedCalls(PPtr<Object>(others[i]), &Record);
    EXPECT_EQ(manager->GetCallCount(), 5u);

    // Time order, equal times in scheduling order; "first"'s cleanup cancels the rest itself.
    manager->CancelDelayedCalls(PPtr<Object>(target), &Record);
    EXPECT_EQ(log, (Lines{"~soon1", "~first", "~soon2", "~late"}));
    EXPECT_EQ(manager->GetCallCount(), 1u);
    log.clear();
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"other"}));
    for (Object* other : others)
        Object::DestroyObject(other);
}

// Waits for the next frame (mode 10, due at once) are the calls scheduled most often; whatever the
// clock does, they run in due time and scheduling order among all the others.
TEST_F(DelayedCalls, NextFrameWaitsKeepTheOrderOfDueTimeAndSchedulingAmongTheOtherCalls)
{
    // Frame 1 at 10 s: waits due at 9 s among calls due then, a later wait and a repeating call.
    Add("n1", 0, 10);
    Add("s1", -1, 2);
    Add("n2", 0, 10);
    Add("w", 1.5f, 10);
    Add("n3", -1, 10);
    Add("tick", 0.05f, 2, 0.3f); // 10.05 s, 10.35 s, ...
    Add("late", 2, 2);
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"s1", "~s1"}));
    log.clear();
    // Later in the frame; a wait scheduled while the clock is set back falls before the others.
    gNow = 11.4;
    Add("n4", 0, 10); // 10.4 s
    gNow = 9.5;
    Add("back", 0, 10); // 8.5 s
    gNow = 11.4;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"tick"})); // its next time lies before the walk's place
    log.clear();
    // Frame 2: the tick moves past a wait to a time before the walk's place, so the walk still comes to
    // it; a wait scheduled meanwhile is for frame 3.
    gFrame = 2;
    Add("n5", 0, 10);
    Add("s2", -1.4f, 2); // 10 s
    manager->Update(4);
    EXPECT_TRUE(log.empty());
    gNow = 11.45;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"back", "~back", "n1", "~n1", "n2", "~n2", "n3", "~n3", "s2", "~s2", "tick", "n4", "~n4", "tick"}));
    log.clear();
    gFrame = 3;
    gNow = 11.5;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"n5", "~n5", "tick", "w", "~w"}));
}

namespace
{
// Cancels the target's calls with Record, first scheduling a wait of its own.
void WaitThenCancel(Object*, void*)
{
    gLog->push_back("cancel");
    AddDelayedCall(&Record, PPtr<Object>(gTarget), 0, const_cast<char*>("fresh"), 0, &Cleanup, 10);
    gManager->CancelDelayedCalls(PPtr<Object>(gTarget), &Record);
}
} // namespace

TEST_F(DelayedCalls, NextFrameWaitsAreCancelledDroppedAndClearedInTheOrderOfTheRest)
{
    gManager = manager;
    gTarget = target;
    Object* other = Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault);
    Object* doomed = Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault);
    Add("a", 0, 10);
    AddDelayedCall(&WaitThenCancel, PPtr<Object>(target), 0, nullptr, 0, nullptr, 10);
    Add("b", 0, 10);
    Add("c", 0, 2);
    Add("gone", 0, 10, 0, doomed);
    Add("kept", 0, 10, 0, other);
    Add("d", 1, 10);
    Object::DestroyObject(doomed);
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"c", "~c"}));
    log.clear();
    gFrame = 2;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"a", "~a", "cancel", "~b", "~fresh", "~d", "~gone", "kept", "~kept"}));
    log.clear();

    Add("e", 0, 10);
    Add("f", -1, 2);
    Add("g", 0.5f, 2);
    gNow = 9;
    Add("h", 0, 10); // before e
    Add("i", 0, 10, 0, other);
    manager->ClearAll();
    EXPECT_EQ(log, (Lines{"~h", "~i", "~e", "~f", "~g"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);
    Object::DestroyObject(other);
}

namespace
{
const char* Label(void* userData) { return static_cast<const char*>(userData); }
// Next-frame calls that schedule themselves again, cancel or clear while they run.
void Again(Object* object, void* userData)
{
    gLog->push_back(Label(userData));
    AddDelayedCall(&Again, PPtr<Object>(object), 0, userData, 0, &Cleanup, 10);
}
void AgainThenCancel(Object* object, void* userData)
{
    gLog->push_back(Label(userData));
    AddDelayedCall(&AgainThenCancel, PPtr<Object>(object), 0, userData, 0, &Cleanup, 10);
    gManager->CancelDelayedCalls(PPtr<Object>(object), &AgainThenCancel);
}
void CancelOwn(Object* object, void* userData)
{
    gLog->push_back(Label(userData));
    gManager->CancelDelayedCalls(PPtr<Object>(object), &CancelOwn);
}
void AgainThenClear(Object* object, void* userData)
{
    gLog->push_back(Label(userData));
    AddDelayedCall(&AgainThenClear, PPtr<Object>(object), 0, userData, 0, &Cleanup, 10);
    gManager->ClearAll();
}
} // namespace

TEST_F(DelayedCalls, ANextFrameCallMayScheduleItselfAgainCancelOrClearWhileItRuns)
{
    gManager = manager;
    Object* other = Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault);
    Object* third = Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault);
    AddDelayedCall(&Again, PPtr<Object>(target), 0, const_cast<char*>("again"), 0, &Cleanup, 10);
    AddDelayedCall(&AgainThenCancel, PPtr<Object>(other), 0, const_cast<char*>("cancel"), 0, &Cleanup, 10);
    AddDelayedCall(&CancelOwn, PPtr<Object>(third), 0, const_cast<char*>("own1"), 0, &Cleanup, 10);
    AddDelayedCall(&CancelOwn, PPtr<Object>(third), 0, const_cast<char*>("own2"), 0, &Cleanup, 10);
    gFrame = 2;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"again", "~again", "cancel", "~cancel", "~cancel", "own1", "~own2", "~own1"}));
    EXPECT_EQ(manager->GetCallCount(), 1u);
    log.clear();
    AddDelayedCall(&AgainThenClear, PPtr<Object>(other), 0, const_cast<char*>("clear"), 0, &Cleanup, 10);
    Add("x", 0, 10);
    gFrame = 3;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"again", "~again", "clear", "~x", "~again", "~clear", "~clear"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);
    Object::DestroyObject(other);
    Object::DestroyObject(third);
}

namespace
{
// Steps that wait for the next frame again, stop waiting, or empty the manager and wait again.
bool AgainPassing(Object*, void* userData)
{
    gLog->push_back(Label(userData));
    return true;
}
bool Once(Object*, void* userData)
{
    gLog->push_back(Label(userData));
    return false;
}
bool ClearThenAgain(Object*, void* userData)
{
    gLog->push_back(Label(userData));
    gManager->ClearAll();
    return true;
}
void AddStep(DelayedStep* step, Object* object, const char* label)
{
    AddDelayedStep(step, &Record, PPtr<Object>(object), const_cast<char*>(label), &Cleanup);
}
} // namespace

// A call that schedules itself again keeps its object until that object goes, and a step that waits
// again passes its user data on: no cleanup runs until the last of its calls goes.
TEST_F(DelayedCalls, ACallThatSchedulesItselfAgainIsDroppedWithItsObjectAndAStepPassesItsUserDataOn)
{
    gManager = manager;
    Object* doomed = Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault);
    Object* other = Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault);
    AddDelayedCall(&Again, PPtr<Object>(doomed), 0, const_cast<char*>("doomed"), 0, &Cleanup, 10);
    AddStep(&AgainPassing, target, "passing");
    AddStep(&Once, other, "other");
    manager->Update(2);
    EXPECT_TRUE(log.empty()) << "not in the frame of scheduling";
    gFrame = 2;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"doomed", "~doomed", "passing", "other", "~other"}));
    log.clear();
    Object::DestroyObject(doomed);
    Object::DestroyObject(other);
    gFrame = 3;
    manager->Update(2);
    gFrame = 4;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"~doomed", "passing", "passing"}));
    EXPECT_EQ(manager->GetCallCount(), 1u);
    log.clear();
    manager->CancelDelayedCalls(PPtr<Object>(target), &Record); // the callback names the step
    EXPECT_EQ(log, (Lines{"~passing"}));
    log.clear();

    AddStep(&ClearThenAgain, target, "clear");
    Add("x", 0, 10);
    gFrame = 5;
    manager->Update(2);
    gFrame = 6;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"clear", "~x", "clear"}));
    EXPECT_EQ(manager->GetCallCount(), 1u);
}

namespace
{
// A step that schedules what a script's step may (an invoke, waits for the next frame and for
// seconds) and waits again.
bool ScheduleAround(Object* object, void* userData)
{
    gLog->push_back(Label(userData));
    AddDelayedCall(&Record, PPtr<Object>(object), -1, const_cast<char*>("invoke"), 0, &Cleanup, 2);
    AddDelayedCall(&Record, PPtr<Object>(object), 0, const_cast<char*>("wait"), 0, &Cleanup, 10);
    AddDelayedCall(&Record, PPtr<Object>(object), -0.5f, const_cast<char*>("later"), 0, &Cleanup, 10);
    AddDelayedCall(&Record, PPtr<Object>(object), -1.5f, const_cast<char*>("sooner"), 0, &Cleanup, 10);
    return true;
}
} // namespace

// A step that waits again is due as a wait for the next frame scheduled at that moment would be: by
// due time, then in scheduling order among the calls scheduled in the same update.
TEST_F(DelayedCalls, StepsThatWaitAgainKeepTheOrderOfTheCallsScheduledInTheSameUpdate)
{
    gManager = manager;
    AddStep(&AgainPassing, target, "a");
    AddStep(&ScheduleAround, target, "b");
    AddStep(&AgainPassing, target, "c");
    gFrame = 2;
    gNow = 11;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"a", "b", "c"}));
    for (int frame = 3; frame <= 4; ++frame)
    {
        log.clear();
        gFrame = frame;
        gNow += 1;
        manager->Update(2);
        EXPECT_EQ(log, (Lines{"sooner", "~sooner", "a", "invoke", "~invoke", "wait", "~wait", "b", "c", "later",
                              "~later"}))
            << "frame " << frame;
    }
}

TEST_F(DelayedCalls, ADelayThatIsNotANumberIsLoggedAndCountsAsZero)
{
    LogCapture capture;
    Add("nan", NAN, 2);
    Add("now", 0, 2);
    Add("later", 0.5f, 2);
    Add("nanWait", -NAN, 10); // a coroutine waiting that many seconds
    Add("soon", 0.2f, 2);
    EXPECT_EQ(capture.CountContaining("The delay of a delayed call is not a number; it counts as 0"), 2u);
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"nan", "~nan", "now", "~now"}));
    log.clear();
    gFrame = 2;
    gNow = 10.5;
    manager->Update(2);
    EXPECT_EQ(log, (Lines{"nanWait", "~nanWait", "soon", "~soon", "later", "~later"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}
