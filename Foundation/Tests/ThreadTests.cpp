/*
 * Runs real threads to check starting, joining, quitting, sleeping, the clock, the semaphore and
 * the lock. Each entry function receives a pointer to a record on the test's stack, fills it in,
 * and the test reads the outcome, mostly after WaitForExit. The records must therefore outlive
 * their threads, and the thread pointer in RunRecord must be set before Run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Threads/Benaphore.h"
#include "Foundation/Threads/Semaphore.h"
#include "Foundation/Threads/SystemTime.h"
#include "Foundation/Threads/Thread.h"

namespace
{
// Shared between a test and its entry function. The flags are atomic, while id is plain and may be
// read only after the join.
struct RunRecord
{
    Thread* thread = nullptr;
    std::atomic<bool> sawRunning{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> sawQuit{false};
    pthread_t id{};
    Semaphore go;
};

int RecordAndReturn(void* data)
{
    RunRecord* record = static_cast<RunRecord*>(data);
    record->sawRunning = record->thread->IsRunning();
    record->id = Thread::GetCurrentThreadID();
    record->finished = true;
    return 7;
}

// Ends only once quit is signaled, so joining it with WaitForExit(false) would never return.
int SpinUntilQuit(void* data)
{
    RunRecord* record = static_cast<RunRecord*>(data);
    while (!record->thread->IsQuitSignaled())
        Thread::Sleep(0.001);
    record->sawQuit = true;
    return 0;
}

int WaitForGoThenFinish(void* data)
{
    RunRecord* record = static_cast<RunRecord*>(data);
    record->go.WaitForSignal();
    // Looks at the quit flag after the signal arrives, which tells whether the waiting owner had
    // raised it.
    record->sawQuit = record->thread->IsQuitSignaled();
    record->finished = true;
    return 0;
}

int SignalGoLater(void* data)
{
    // Gives the owner time to block in WaitForExit; the test's result does not depend on it.
    Thread::Sleep(0.02);
    static_cast<RunRecord*>(data)->go.Signal();
    return 0;
}

// Runs on the very thread it tries to join. A real join would wait forever; finished is set only
// if the call returns.
int JoinSelf(void* data)
{
    RunRecord* record = static_cast<RunRecord*>(data);
    record->thread->WaitForExit(true);
    record->finished = true;
    return 0;
}
}

TEST(ThreadTest, RunsEntryOnItsOwnThreadAndJoins)
{
    Thread thread;
    RunRecord record;
    record.thread = &thread;
    EXPECT_FALSE(thread.IsRunning());

    // Run twice: a joined thread may be run again.
    for (int round = 0; round < 2; ++round)
    {
        // Cleared so that the second round cannot pass on the result of the first.
        record.finished = false;
        thread.Run(&RecordAndReturn, &record);
        // The entry returns 7 but 0 is expected: WaitForExit does not hand on the entry's return
        // value.
        EXPECT_EQ(0, thread.WaitForExit(false));
        EXPECT_TRUE(record.finished);
        EXPECT_TRUE(record.sawRunning);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_FALSE(pthread_equal(record.id, Thread::GetCurrentThreadID()));
    }
}

TEST(ThreadTest, WaitForExitSignalsQuitToAPollingThread)
{
    Thread thread;
    RunRecord record;
    record.thread = &thread;
    thread.Run(&SpinUntilQuit, &record, 256 * 1024);
    // Cannot race with the thread's end, because the loop runs until the quit signal that comes on
    // the next line.
    EXPECT_TRUE(thread.IsRunning());
    thread.WaitForExit(true);
    EXPECT_TRUE(record.sawQuit);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTest, WaitForExitWithoutQuitWaitsForTheEntryToEnd)
{
    Thread worker, helper;
    RunRecord record;
    record.thread = &worker;
    worker.Run(&WaitForGoThenFinish, &record);
    helper.Run(&SignalGoLater, &record);
    worker.WaitForExit(false);
    EXPECT_TRUE(record.finished);
    EXPECT_FALSE(record.sawQuit);
    // The helper uses the semaphore inside record, so it must have ended before record goes out of
    // scope.
    helper.WaitForExit();
}

TEST(ThreadTest, JoiningItselfLogsAndReturnsAndTheOwnerCanStillJoin)
{
    LogCapture capture;
    Thread thread;
    thread.SetName("SelfJoiner");
    RunRecord record;
    record.thread = &thread;
    thread.Run(&JoinSelf, &record);
    thread.WaitForExit(false);
    EXPECT_TRUE(record.finished);
    // Exactly one message: the attempt from inside logs, the owner's later join does not.
    EXPECT_EQ(1u, capture.CountContaining("***Thread 'SelfJoiner' tried to join itself!***"));
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTest, PriorityMapping)
{
    struct Case { int priority, expected; };
    // Minimum 15, maximum 47, normal 31.
    const Case cases[] = {{4, 47}, {2, 31}, {1, 23}, {0, 15}, {3, 15}, {-1, 15}, {9, 15}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PlatformThread::MapPriority(c.priority, 15, 47, 31)) << "priority " << c.priority;
}

TEST(ThreadTest, SetPriorityOnlyAppliesToARunningThread)
{
    LogCapture capture;
    Thread thread;
    thread.SetPriority(Thread::kHighPriority);
    // Setting a priority before Run is ignored, so the thread still reports normal.
    EXPECT_EQ(Thread::kNormalPriority, thread.GetPriority());

    RunRecord record;
    record.thread = &thread;
    thread.Run(&SpinUntilQuit, &record);
    thread.SetPriority(Thread::kBelowNormalPriority);
    EXPECT_EQ(Thread::kBelowNormalPriority, thread.GetPriority());
    thread.WaitForExit(true);
    // The normal policy's range is a single value here, so nothing needs to be set and nothing fails.
    EXPECT_EQ(0u, capture.Count());
}

TEST(ThreadTest, SleepInterval)
{
    struct Case { double seconds; long sec, nsec; };
    // The 400 nanoseconds in 2.0000004 are dropped, and a negative time becomes zero.
    const Case cases[] = {{1.5, 1, 500000000}, {0.25, 0, 250000000}, {2.0000004, 2, 0}, {0.0, 0, 0}, {-1.0, 0, 0}};
    for (const Case& c : cases)
    {
        timespec interval = Thread::SleepInterval(c.seconds);
        EXPECT_EQ(c.sec, long(interval.tv_sec)) << c.seconds;
        EXPECT_EQ(c.nsec, interval.tv_nsec) << c.seconds;
    }
    double before = GetTimeSinceStartup();
    Thread::Sleep(0.01);
    EXPECT_GE(GetTimeSinceStartup() - before, 0.01);
}

TEST(ThreadTest, ClockIsMonotonicNanoseconds)
{
    EXPECT_EQ(123456789ull, AbsoluteTimeToNanoseconds(123456789ull));
    uint64_t a = GetAbsoluteTime();
    uint64_t b = GetAbsoluteTime();
    // Two readings in a row may be equal, so the check allows it.
    EXPECT_LE(a, b);
    double t0 = GetTimeSinceStartup();
    EXPECT_GE(t0, 0.0);
    EXPECT_LE(t0, GetTimeSinceStartup());
}

namespace
{
struct SemaphoreCount
{
    Semaphore semaphore;
    std::atomic<int> received{0};
};

// Needs exactly 100 signals; if one were lost, the last wait would block and the test's join would
// never return.
int WaitHundredTimes(void* data)
{
    SemaphoreCount* s = static_cast<SemaphoreCount*>(data);
    for (int i = 0; i < 100; ++i)
    {
        s->semaphore.WaitForSignal();
        s->received++;
    }
    return 0;
}
}

TEST(SemaphoreTest, EverySignalReleasesOneWait)
{
    SemaphoreCount s;
    // Signals before the wait are counted.
    s.semaphore.Signal();
    // Waits on the thread that signaled, so a signal that was not remembered would block here for
    // good.
    s.semaphore.WaitForSignal();

    Thread consumer;
    consumer.Run(&WaitHundredTimes, &s);
    for (int i = 0; i < 100; ++i)
        s.semaphore.Signal();
    consumer.WaitForExit(false);
    EXPECT_EQ(100, s.received.load());
}

namespace
{
// locked is atomic because the test reads it without holding the lock.
struct SharedCounter
{
    Benaphore lock;
    long value = 0; // plain on purpose: only the lock protects it
    std::atomic<bool> locked{false};
};

int IncrementManyTimes(void* data)
{
    SharedCounter* counter = static_cast<SharedCounter*>(data);
    for (int i = 0; i < 20000; ++i)
    {
        counter->lock.Lock();
        // Reads, adds and writes back; two threads doing this at once would lose increments and
        // end below 80000.
        counter->value++;
        counter->lock.Unlock();
    }
    return 0;
}

int LockOnce(void* data)
{
    SharedCounter* counter = static_cast<SharedCounter*>(data);
    counter->lock.Lock();
    counter->locked = true;
    counter->lock.Unlock();
    return 0;
}
}

TEST(BenaphoreTest, ExcludesOtherThreads)
{
    SharedCounter counter;
    Thread threads[4];
    for (Thread& t : threads)
        t.Run(&IncrementManyTimes, &counter);
    for (Thread& t : threads)
        t.WaitForExit(false);
    // The plain value is read only after all four threads have been joined.
    EXPECT_EQ(4 * 20000, counter.value);
}

TEST(BenaphoreTest, SecondLockBlocksUntilTheFirstUnlocks)
{
    SharedCounter counter;
    counter.lock.Lock();
    Thread other;
    other.Run(&LockOnce, &counter);
    // Gives the other thread time to reach the lock. A late start cannot fail the test, since
    // locked stays false until the lock is free.
    Thread::Sleep(0.02);
    EXPECT_FALSE(counter.locked);
    // Must come before the join, because the other thread cannot end while this lock is held.
    counter.lock.Unlock();
    other.WaitForExit(false);
    EXPECT_TRUE(counter.locked);
}
