#pragma once

#include <atomic>
#include <cstdint>

#include "Foundation/Threads/Benaphore.h"
#include "Foundation/Threads/Semaphore.h"

class JobGroup;
class Thread;

// A job's work: takes the user data, returns the result stored through the job's result pointer.
typedef int (*JobFunction)(void* userData);

// Spreads batches of independent jobs over worker threads. A caller begins a group sized for its batch,
// submits jobs and waits for the group exactly once, running the remaining jobs itself while it waits.
// With no workers every job runs at once on the submitting thread.
//
// A group's jobs sit in an array claimed through an atomic cursor, so neither submitting nor fetching
// takes a lock; idle workers spin briefly, then sleep, and a submit wakes a sleeper only when there are
// more unclaimed jobs than workers already looking for them. The waiting thread counts as one of the
// threads at work: at most one fewer workers than the processors the process may use are awake at once.
class JobScheduler
{
public:
    // Starts workerCount threads named "ZanthWorker" (processor firstProcessor + i, or any when -1) and
    // prepares groupCount groups.
    JobScheduler(int workerCount, int groupCount, int firstProcessor = -1);
    // Wakes and joins every worker and releases the groups.
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Takes a free group for at most maxJobCount jobs; its id, or -1 (logged) when none is free.
    int BeginGroup(int maxJobCount);
    // Adds a job to a begun group (or runs it at once when there are no workers); false for a bad id.
    // One thread submits to a group.
    bool SubmitJob(int groupID, JobFunction function, void* userData, int* result);
    // Returns when every job of the group has finished, helping with them; the group is free again.
    void WaitForGroup(int groupID);

    int GetWorkerCount() const { return m_ThreadCount; }
    int GetGroupCount() const { return m_GroupCount; }

private:
    friend class JobGroup;
    friend class JobRangeBatch;
    struct JobInfo;
    static int WorkLoop(void* scheduler);
    int BeginGroupInternal(int maxJobCount);
    int ClaimJobs(JobGroup& group, int& first);
    bool RunSomeJobs();
    bool HasQueuedJobs() const;
    void RunClaimed(JobGroup& group, int first, int count);
    void Publish(JobGroup& group, bool fenced);
    bool PublishWritten();
    void WakeForUnclaimed(int unclaimed);
    bool TakeIdleWorker();

    JobGroup* m_Groups = nullptr;
    int m_GroupCount = 0;
    int m_ThreadCount = 0;
    // Workers awake at most: one fewer than the processors this process may run on.
    int m_AwakeLimit = 0;
    std::atomic<int> m_Started{0};
    Thread* m_Threads = nullptr;
    std::atomic<bool> m_Quit{false};
    Benaphore m_Lock;
    Semaphore m_IdleSemaphore;
    // Workers asleep on the idle semaphore with no wake-up sent to them yet.
    alignas(64) std::atomic<int> m_IdleCount{0};
    // Workers awake and looking for jobs, counting the ones woken and not yet running.
    alignas(64) std::atomic<int> m_Searching{0};
    alignas(64) std::atomic<int> m_ActiveGroup{0};
};

// A range job's work: items [begin, end) of the caller's batch.
typedef void (*JobRangeFunction)(void* context, int begin, int end);

// How many fixed ranges to split count items into for jobs of a range each: a few a thread (the workers
// and the waiter), at most 64, none smaller than minItemsPerRange items, so each range pays for its
// hand-over; 1 without workers.
int JobRangeCount(const JobScheduler* scheduler, int count, int minItemsPerRange);

// One batch of items in flight, handed out as consecutive ranges: a job for each worker worth waking,
// and the thread that waits, take ranges until none is left, so a thread that is descheduled holds up at
// most the one range it took; the last ranges are shorter, so the threads finish together. The waiting thread takes them from the front and the workers from the
// back, so batches of the same items frame after frame mostly find each item on the thread (and in the
// cache) that had it the last time. Each item is in exactly one range, so items that only touch their
// own data give the same results on any number of workers.
class JobRangeBatch
{
public:
    JobRangeBatch() = default;
    // Waits for a batch still in flight.
    ~JobRangeBatch() { Wait(); }
    JobRangeBatch(const JobRangeBatch&) = delete;
    JobRangeBatch& operator=(const JobRangeBatch&) = delete;

    // Hands [0, count) to the workers in ranges of at least minItemsPerRange items (after waiting for the
    // batch before); a batch of one range, or no free group, runs here at once.
    void Submit(JobScheduler* scheduler, int count, int minItemsPerRange, JobRangeFunction function, void* context);
    // Takes the ranges still left, then returns when every range is done; nothing when none is in flight.
    void Wait();

private:
    static int RunRanges(void* batch);
    void TakeRanges(bool fromBack);

    JobScheduler* m_Scheduler = nullptr;
    int m_Group = -1;
    JobRangeFunction m_Function = nullptr;
    void* m_Context = nullptr;
    // Items a take: at most m_PerRange, at least m_Least, else what is left over m_Divisor.
    uint32_t m_PerRange = 1;
    uint32_t m_Least = 1;
    uint32_t m_Divisor = 2;
    // The items left: the first in the low half, one past the last in the high half.
    alignas(64) std::atomic<uint64_t> m_Ends{0};
};

// Submits a batch and waits for it.
void RunJobRanges(JobScheduler* scheduler, int count, int minItemsPerRange, JobRangeFunction function, void* context);

// Creates the process-wide scheduler: min(processors this process may run on - 1, 128) workers and 16
// groups.
void CreateJobScheduler();
// The same with workerCount workers (0 to 128): the simulation's own measurements pick their count.
void CreateJobScheduler(int workerCount);
// Destroys the process-wide scheduler.
void DestroyJobScheduler();
// The process-wide scheduler; null before creation and after destruction.
JobScheduler* GetJobScheduler();
