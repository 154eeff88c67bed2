#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Foundation/Threads/Thread.h"
#include "Foundation/Utilities/PlatformServices.h"

namespace
{
// Pins the thread to the first two processors of an affinity mask, as under taskset; sched_setaffinity's result.
int PinToTwoOf(const cpu_set_t& allowed)
{
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
        {
            CPU_SET(cpu, &two);
            ++taken;
        }
    return sched_setaffinity(0, sizeof(two), &two);
}
struct JobInput
{
    int value;
    std::atomic<int>* runs;
};

int DoubleValue(void* data)
{
    JobInput* input = static_cast<JobInput*>(data);
    input->runs->fetch_add(1);
    return input->value * 2;
}

struct ThreadSeen
{
    std::mutex mutex;
    std::condition_variable changed;
    std::set<pthread_t> threads;
};

int RecordThread(void* data)
{
    ThreadSeen* seen = static_cast<ThreadSeen*>(data);
    std::lock_guard<std::mutex> lock(seen->mutex);
    seen->threads.insert(Thread::GetCurrentThreadID());
    return 1;
}

// Records the thread, then holds it until some other thread has recorded itself too. The limit only keeps
// a broken scheduler from hanging the test; reaching it fails the test.
int RecordThreadAndWaitForAnother(void* data)
{
    ThreadSeen* seen = static_cast<ThreadSeen*>(data);
    std::unique_lock<std::mutex> lock(seen->mutex);
    seen->threads.insert(Thread::GetCurrentThreadID());
    seen->changed.notify_all();
    seen->changed.wait_for(lock, std::chrono::seconds(60), [&] { return seen->threads.size() > 1; });
    return 1;
}

int Nothing(void*) { return 5; }
}

TEST(JobSchedulerTest, TenThousandJobsAllRunOnceAndTheirResultsAreVisibleAfterTheWait)
{
    const int kJobs = 10000;
    JobScheduler scheduler(3, 16);
    std::atomic<int> runs{0};
    std::vector<JobInput> inputs(kJobs);
    std::vector<int> results(kJobs);

    // Several rounds reuse the groups and their job arrays.
    for (int round = 0; round < 3; ++round)
    {
        runs = 0;
        std::fill(results.begin(), results.end(), -1);
        int group = scheduler.BeginGroup(kJobs);
        ASSERT_GE(group, 0);
        for (int i = 0; i < kJobs; ++i)
        {
            inputs[i] = {i + round, &runs};
            ASSERT_TRUE(scheduler.SubmitJob(group, &DoubleValue, &inputs[i], &results[i]));
        }
        scheduler.WaitForGroup(group);
        EXPECT_EQ(kJobs, runs.load());
        int wrong = 0;
        for (int i = 0; i < kJobs; ++i)
            wrong += results[i] != 2 * (i + round);
        EXPECT_EQ(0, wrong) << "round " << round;
    }
}

TEST(JobSchedulerTest, WorkersAndTheWaiterShareTheJobs)
{
    JobScheduler scheduler(2, 4);
    ThreadSeen seen;
    // Every job holds its thread until a second thread has run one, so the first thread in stays inside its
    // job and only another thread can finish the group: it completes only when the jobs were shared.
    for (int round = 0; round < 3; ++round)
    {
        {
            std::lock_guard<std::mutex> lock(seen.mutex);
            seen.threads.clear();
        }
        int group = scheduler.BeginGroup(64);
        for (int i = 0; i < 64; ++i)
            scheduler.SubmitJob(group, &RecordThreadAndWaitForAnother, &seen, nullptr);
        scheduler.WaitForGroup(group);
        std::lock_guard<std::mutex> lock(seen.mutex);
        EXPECT_GT(seen.threads.size(), 1u) << "round " << round;
    }
}

namespace
{
// The thread's scheduling state as the system shows it ('R' running, 'S' asleep), '?' when unreadable.
char ThreadState(long tid)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%ld/stat", tid);
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return '?';
    char line[512] = {};
    const size_t read = std::fread(line, 1, sizeof(line) - 1, file);
    std::fclose(file);
    // The state follows the name, which is in parentheses and may hold any character.
    const std::string text(line, read);
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

struct HeldJob
{
    long waiter = 0;
    std::atomic<bool> started{false};
    bool sawWaiterAsleep = false;
    int value = 0;
};

// Runs on a worker and ends only once the waiter is asleep, so the waiter's wake-up is this job's to
// send. The limit only keeps a broken scheduler from hanging the test.
int HoldUntilTheWaiterSleeps(void* data)
{
    HeldJob* job = static_cast<HeldJob*>(data);
    job->started.store(true);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!job->sawWaiterAsleep && std::chrono::steady_clock::now() < limit)
    {
        job->sawWaiterAsleep = ThreadState(job->waiter) == 'S';
        std::this_thread::yield();
    }
    job->value = 42;
    return 7;
}
}

TEST(JobSchedulerTest, AWaiterAsleepIsWokenByTheLastJobOnceAndSeesItsResults)
{
    JobScheduler scheduler(1, 2);
    // Each round's wait sleeps until the job ends: a wake-up lost hangs it, and one left over from a
    // round before lets the next wait return before its job has written anything.
    for (int round = 0; round < 3; ++round)
    {
        HeldJob job;
        job.waiter = long(syscall(SYS_gettid));
        int result = 0;
        const int group = scheduler.BeginGroup(1);
        ASSERT_GE(group, 0);
        scheduler.SubmitJob(group, &HoldUntilTheWaiterSleeps, &job, &result);
        // The worker has the job before the wait begins, so the waiter finds none to run itself.
        while (!job.started.load())
            std::this_thread::yield();
        scheduler.WaitForGroup(group);
        EXPECT_TRUE(job.sawWaiterAsleep) << "round " << round;
        EXPECT_EQ(42, job.value) << "round " << round;
        EXPECT_EQ(7, result) << "round " << round;
        // A short group between the sleeps: its waiter spins and must not take a wake-up meant for none.
        int quick = 0;
        const int second = scheduler.BeginGroup(1);
        scheduler.SubmitJob(second, &Nothing, nullptr, &quick);
        scheduler.WaitForGroup(second);
        EXPECT_EQ(5, quick) << "round " << round;
    }
}

TEST(JobSchedulerTest, SeventeenthGroupIsRefused)
{
    LogCapture capture;
    JobScheduler scheduler(2, 16);
    std::vector<int> groups;
    for (int i = 0; i < 16; ++i)
        groups.push_back(scheduler.BeginGroup(1));
    std::vector<int> sorted = groups;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i, sorted[i]);

    EXPECT_EQ(-1, scheduler.BeginGroup(1));
    EXPECT_EQ(1u, capture.CountContaining("JobScheduler: too many job groups"));

    for (int group : groups)
        scheduler.WaitForGroup(group);
    // Every group is free again.
    for (int i = 0; i < 16; ++i)
        EXPECT_GE(scheduler.BeginGroup(0), 0);
    for (int i = 0; i < 16; ++i)
        scheduler.WaitForGroup(i);
    EXPECT_EQ(1u, capture.Count());
}

TEST(JobSchedulerTest, GroupForNoJobsReturnsAtOnceAndIsFreeAgain)
{
    JobScheduler scheduler(2, 1);
    for (int i = 0; i < 3; ++i)
    {
        int group = scheduler.BeginGroup(0);
        ASSERT_EQ(0, group);
        scheduler.WaitForGroup(group);
    }
}

TEST(JobSchedulerTest, WaitingForAGroupNotBegunReturnsAtOnceAndLeavesItUsable)
{
    JobScheduler scheduler(2, 1);
    // Never begun, then waited for twice after one use: neither hangs.
    scheduler.WaitForGroup(0);
    int result = 0;
    int group = scheduler.BeginGroup(1);
    ASSERT_EQ(0, group);
    scheduler.SubmitJob(group, &Nothing, nullptr, &result);
    scheduler.WaitForGroup(group);
    scheduler.WaitForGroup(group);
    EXPECT_EQ(5, result);
    result = 0;
    group = scheduler.BeginGroup(1);
    ASSERT_EQ(0, group);
    scheduler.SubmitJob(group, &Nothing, nullptr, &result);
    scheduler.WaitForGroup(group);
    EXPECT_EQ(5, result);
}

TEST(JobSchedulerTest, WithoutWorkersJobsRunAtOnceOnTheSubmittingThread)
{
    JobScheduler scheduler(0, 16);
    ThreadSeen seen;
    int result = 0;
    int group = scheduler.BeginGroup(2);
    EXPECT_TRUE(scheduler.SubmitJob(group, &RecordThread, &seen, &result));
    EXPECT_EQ(1, result);
    EXPECT_TRUE(scheduler.SubmitJob(group, &Nothing, nullptr, nullptr));
    scheduler.WaitForGroup(group);
    ASSERT_EQ(1u, seen.threads.size());
    EXPECT_TRUE(pthread_equal(*seen.threads.begin(), pthread_self()));
}

TEST(JobSchedulerTest, BadGroupIdsAreRefused)
{
    LogCapture capture;
    JobScheduler scheduler(1, 4);
    int result = 0;
    for (int id : {-1, 4, 100})
    {
        capture.Clear();
        EXPECT_FALSE(scheduler.SubmitJob(id, &Nothing, nullptr, &result)) << id;
        scheduler.WaitForGroup(id);
        EXPECT_EQ(2u, capture.CountContaining("Invalid job group ID")) << id;
    }
    EXPECT_EQ(0, result);
    // The groups are untouched.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i, scheduler.BeginGroup(0));
}

TEST(JobSchedulerTest, JobsBeyondTheGroupsCountRunAtOnceInsteadOfOverflowing)
{
    LogCapture capture;
    JobScheduler scheduler(1, 2);
    int results[3] = {0, 0, 0};
    int group = scheduler.BeginGroup(2);
    for (int& r : results)
        EXPECT_TRUE(scheduler.SubmitJob(group, &Nothing, nullptr, &r));
    EXPECT_EQ(5, results[2]); // the extra one ran on the spot
    scheduler.WaitForGroup(group);
    EXPECT_EQ(5, results[0]);
    EXPECT_EQ(5, results[1]);
    EXPECT_EQ(1u, capture.CountContaining("JobScheduler: more jobs submitted than the group was begun for"));
}

TEST(JobSchedulerTest, DestroyingWakesAndJoinsSleepingWorkers)
{
    // Destroyed at once, before the workers got going, and after they went to sleep.
    for (int round = 0; round < 2; ++round)
    {
        JobScheduler* scheduler = new JobScheduler(4, 2);
        if (round == 1)
        {
            int result = 0;
            int group = scheduler->BeginGroup(1);
            scheduler->SubmitJob(group, &Nothing, nullptr, &result);
            scheduler->WaitForGroup(group);
            EXPECT_EQ(5, result);
            Thread::Sleep(0.01);
        }
        delete scheduler; // returns only when every worker has been joined
    }
}

TEST(JobSchedulerTest, ProcessWideScheduler)
{
    EXPECT_EQ(nullptr, GetJobScheduler());
    CreateJobScheduler();
    JobScheduler* scheduler = GetJobScheduler();
    ASSERT_NE(nullptr, scheduler);
    EXPECT_EQ(std::clamp(GetUsableProcessorCount() - 1, 0, 128), scheduler->GetWorkerCount());
    EXPECT_EQ(16, scheduler->GetGroupCount());
    DestroyJobScheduler();
    EXPECT_EQ(nullptr, GetJobScheduler());
}

TEST(JobSchedulerTest, ProcessWideWorkersFollowTheProcessorsTheProcessMayRunOn)
{
    cpu_set_t original;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(original), &original));
    if (CPU_COUNT(&original) < 2)
        GTEST_SKIP() << "needs two processors";
    // Two of the allowed processors, as under taskset: one worker, whatever the machine has.
    ASSERT_EQ(0, PinToTwoOf(original));
    const int usable = GetUsableProcessorCount();
    CreateJobScheduler();
    const int workers = GetJobScheduler()->GetWorkerCount();
    DestroyJobScheduler();
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(original), &original));
    EXPECT_EQ(2, usable);
    EXPECT_EQ(1, workers);
}

namespace
{
struct NamesSeen
{
    ThreadSeen threads;
    std::set<std::string> names;
};

int RecordNameAndWaitForAnother(void* data)
{
    NamesSeen* seen = static_cast<NamesSeen*>(data);
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    {
        std::lock_guard<std::mutex> lock(seen->threads.mutex);
        seen->names.insert(name);
    }
    return RecordThreadAndWaitForAnother(&seen->threads);
}
}

TEST(JobSchedulerTest, WorkersCarryTheirNameInTheSystem)
{
    JobScheduler scheduler(1, 1);
    NamesSeen seen;
    int group = scheduler.BeginGroup(2);
    for (int i = 0; i < 2; ++i)
        scheduler.SubmitJob(group, &RecordNameAndWaitForAnother, &seen, nullptr);
    scheduler.WaitForGroup(group);
    EXPECT_EQ(1u, seen.names.count("ZanthWorker"));
}

namespace
{
int Triple(void* data) { return *static_cast<int*>(data) * 3; }

// Begins, fills and waits for many small groups, checking every result of every round.
int RunManySmallGroups(JobScheduler& scheduler, int seed)
{
    int wrong = 0;
    for (int round = 0; round < 2000; ++round)
    {
        const int jobs = 1 + (round + seed) % 5;
        int values[5];
        int results[5] = {-1, -1, -1, -1, -1};
        const int group = scheduler.BeginGroup(jobs);
        if (group < 0)
            return -1;
        for (int j = 0; j < jobs; ++j)
        {
            values[j] = round * 7 + j + seed;
            scheduler.SubmitJob(group, &Triple, &values[j], &results[j]);
        }
        scheduler.WaitForGroup(group);
        for (int j = 0; j < jobs; ++j)
            wrong += results[j] != values[j] * 3;
    }
    return wrong;
}
}

TEST(JobSchedulerTest, GroupsReusedAtOnceFromSeveralThreadsRunEachJobOnceWithItsOwnData)
{
    // Workers still scanning a group while it is freed and begun again must not claim a job of its new
    // use before that job is submitted, nor run an old job twice.
    JobScheduler scheduler(3, 4);
    int wrongElsewhere = 0;
    std::thread other([&] { wrongElsewhere = RunManySmallGroups(scheduler, 11); });
    const int wrongHere = RunManySmallGroups(scheduler, 0);
    other.join();
    EXPECT_EQ(0, wrongHere);
    EXPECT_EQ(0, wrongElsewhere);
}

namespace
{
struct RangeRecord
{
    std::vector<int> runs;  // how often each item ran
    std::vector<int> range; // the first item of the range each item ran in
};

void RecordRange(void* context, int begin, int end)
{
    RangeRecord& record = *static_cast<RangeRecord*>(context);
    for (int i = begin; i < end; ++i)
    {
        ++record.runs[size_t(i)];
        record.range[size_t(i)] = begin;
    }
}
}

TEST(JobSchedulerTest, ARangeBatchEndsOnShortRangesSoTheThreadsFinishTogether)
{
    // Full ranges while much is left, the last ones near the least asked for, whoever takes them.
    JobScheduler scheduler(1, 2);
    for (int run = 0; run < 20; ++run)
    {
        RangeRecord record{std::vector<int>(1000, 0), std::vector<int>(1000, -1)};
        RunJobRanges(&scheduler, 1000, 3, &RecordRange, &record);
        std::map<int, int> sizes; // first item -> items
        for (int i = 0; i < 1000; ++i)
        {
            ASSERT_EQ(1, record.runs[size_t(i)]);
            ++sizes[record.range[size_t(i)]];
        }
        int shortest = 1000, longest = 0;
        for (const auto& [first, size] : sizes)
        {
            shortest = std::min(shortest, size);
            longest = std::max(longest, size);
        }
        EXPECT_GE(shortest, 3);
        EXPECT_LE(shortest, 5);
        EXPECT_GT(longest, 30);
    }
}

TEST(JobSchedulerTest, RangesCoverEveryItemOnceInConsecutiveRuns)
{
    for (int workers : {0, 1, 2, 5})
    {
        JobScheduler scheduler(workers, 4);
        for (int count : {0, 1, 2, 7, 100, 1000})
        {
            RangeRecord record{std::vector<int>(size_t(count), 0), std::vector<int>(size_t(count), -1)};
            RunJobRanges(&scheduler, count, 3, &RecordRange, &record);
            int starts = 0;
            for (int i = 0; i < count; ++i)
            {
                EXPECT_EQ(1, record.runs[size_t(i)]) << workers << " workers, " << count << " items, item " << i;
                starts += record.range[size_t(i)] == i;
                // A range is consecutive: an item shares its neighbour's range or starts its own.
                if (i > 0 && record.range[size_t(i)] != i)
                {
                    EXPECT_EQ(record.range[size_t(i - 1)], record.range[size_t(i)]);
                }
                // Only the last range may be shorter than the least asked for.
                if (i > 0 && record.range[size_t(i)] == i)
                {
                    EXPECT_GE(i - record.range[size_t(i - 1)], 3) << workers << " workers, " << count << " items, item " << i;
                }
            }
            if (count > 0 && workers == 0)
            {
                EXPECT_EQ(1, starts);
            }
            EXPECT_LE(starts, std::max(1, (count + 2) / 3));
        }
    }
    // The fixed split for callers that hand out ranges themselves.
    for (int workers : {0, 1, 2, 5})
    {
        JobScheduler scheduler(workers, 1);
        for (int count : {0, 1, 2, 7, 100, 1000})
        {
            const int ranges = JobRangeCount(&scheduler, count, 3);
            EXPECT_GE(ranges, 1);
            EXPECT_LE(ranges, std::max(1, count / 3));
            EXPECT_LE(ranges, 64);
            if (workers == 0)
            {
                EXPECT_EQ(1, ranges);
            }
        }
    }
}

TEST(JobSchedulerTest, ARangeBatchRunsWhileTheSubmitterGoesOnAndWaitsLater)
{
    JobScheduler scheduler(2, 2);
    RangeRecord record{std::vector<int>(500, 0), std::vector<int>(500, -1)};
    JobRangeBatch batch;
    batch.Submit(&scheduler, 500, 10, &RecordRange, &record);
    // Both groups in use by a batch and a plain group at once.
    int result = 0;
    const int group = scheduler.BeginGroup(1);
    scheduler.SubmitJob(group, &Nothing, nullptr, &result);
    scheduler.WaitForGroup(group);
    batch.Wait();
    batch.Wait(); // nothing in flight any more
    EXPECT_EQ(5, result);
    EXPECT_EQ(std::vector<int>(500, 1), record.runs);
    // Without a free group the batch runs at once on this thread.
    LogCapture capture;
    const int a = scheduler.BeginGroup(0), b = scheduler.BeginGroup(0);
    RangeRecord inline_{std::vector<int>(50, 0), std::vector<int>(50, -1)};
    batch.Submit(&scheduler, 50, 1, &RecordRange, &inline_);
    EXPECT_EQ(std::vector<int>(50, 1), inline_.runs);
    EXPECT_EQ(std::vector<int>(50, 0), inline_.range);
    scheduler.WaitForGroup(a);
    scheduler.WaitForGroup(b);
}

namespace
{
struct Countdown
{
    std::mutex mutex;
    std::condition_variable changed;
    int left = 0;
};

int CountDown(void* data)
{
    Countdown* countdown = static_cast<Countdown*>(data);
    std::lock_guard<std::mutex> lock(countdown->mutex);
    --countdown->left;
    countdown->changed.notify_all();
    return 0;
}
}

TEST(JobSchedulerTest, AGroupSubmittedInTheBackgroundRunsWholeBeforeItIsWaitedFor)
{
    JobScheduler scheduler(2, 2);
    // Sizes around the steps in which a stream of jobs reaches the workers, the group full or begun for
    // more than it gets.
    for (const auto& [jobs, begun] : {std::pair{1, 1}, {16, 16}, {17, 17}, {31, 31}, {40, 40}, {100, 100}, {20, 64}, {40, 64}})
    {
        Countdown countdown;
        countdown.left = jobs;
        const int group = scheduler.BeginGroup(begun);
        for (int i = 0; i < jobs; ++i)
            scheduler.SubmitJob(group, &CountDown, &countdown, nullptr);
        {
            // The limit only keeps a broken scheduler from hanging the test; reaching it fails it.
            std::unique_lock<std::mutex> lock(countdown.mutex);
            countdown.changed.wait_for(lock, std::chrono::seconds(60), [&] { return countdown.left == 0; });
            EXPECT_EQ(0, countdown.left) << jobs << " jobs";
        }
        scheduler.WaitForGroup(group);
    }
}

namespace
{
// Counts the workers inside a job at once, and the most there ever were.
struct WorkersInside
{
    pthread_t waiter;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> runs{0};
};

// Enough arithmetic that idle workers would find jobs left to take.
int CountWorkersInside(void* data)
{
    WorkersInside* seen = static_cast<WorkersInside*>(data);
    const bool worker = !pthread_equal(seen->waiter, pthread_self());
    if (worker)
    {
        const int now = seen->inside.fetch_add(1) + 1;
        int most = seen->most.load();
        while (now > most && !seen->most.compare_exchange_weak(most, now))
        {
        }
    }
    volatile uint32_t x = 1;
    for (int i = 0; i < 5000; ++i)
        x = x * 1664525u + 1013904223u;
    if (worker)
        seen->inside.fetch_sub(1);
    seen->runs.fetch_add(1);
    return int(x & 1);
}
}

TEST(JobSchedulerTest, OnTwoProcessorsOneWorkerAtATimeRunsBesideTheWaiter)
{
    cpu_set_t original;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(original), &original));
    if (CPU_COUNT(&original) < 2)
        GTEST_SKIP() << "needs two processors";
    ASSERT_EQ(0, PinToTwoOf(original));
    WorkersInside seen;
    seen.waiter = pthread_self();
    {
        // Three workers where the waiter and one worker fill the processors: never two of them at work at
        // once, however many groups come, and every job still runs.
        JobScheduler scheduler(3, 4);
        for (int round = 0; round < 50; ++round)
        {
            const int group = scheduler.BeginGroup(64);
            for (int i = 0; i < 64; ++i)
                scheduler.SubmitJob(group, &CountWorkersInside, &seen, nullptr);
            scheduler.WaitForGroup(group);
        }
    }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(original), &original));
    EXPECT_EQ(50 * 64, seen.runs.load());
    EXPECT_LE(seen.most.load(), 1);
}
