#include "Foundation/Threads/JobScheduler.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <sched.h>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Threads/Thread.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Foundation/Utilities/PlatformServices.h"

struct JobScheduler::JobInfo
{
    JobFunction function;
    void* userData;
    int* result;
};

namespace
{
// A group's cursors carry its generation in the high half, so a worker still holding a value from a
// group's earlier use can never claim a slot of the current one that was not published.
inline uint64_t Generation(uint64_t cursor) { return cursor >> 32; }
inline uint32_t Index(uint64_t cursor) { return uint32_t(cursor); }

// Finished jobs count down from this bias; the waiter adds the submitted count less the bias, so the
// count reaches 0 exactly once, after the waiter has said how many there are.
const int kUnfinishedBias = 1 << 30;
// Added by a waiter about to sleep: the job that brings the count down to it signals. Only ever added
// once the waiter's own add left the count below it, so no count before that can equal it.
const int kWaiterAsleep = 1 << 30;
// Jobs a thread claims at once at most: enough that a long stream of small jobs moves the cursor's line
// between the threads rarely; a claim is also at most a share of what is there, so few jobs still spread.
const int kMostJobsPerClaim = 256;
// A group's first jobs are published one by one, later ones each time the count doubles: a worker
// polling the published count holds its line, so each publish waits for that copy to be dropped, and a
// long stream of small jobs must not pay it every few jobs.
const uint32_t kPublishedOneByOne = 16;
// How many slots ahead the submitter asks for a job's line: a worker has read the slot's line in the
// group's last use, so each write waits for that copy to be dropped unless asked for early.
const uint32_t kSubmitPrefetchAhead = 64;
// How long a worker out of jobs, or a waiter whose last jobs run elsewhere, spins before sleeping:
// long enough to bridge the gap between a frame's consecutive groups, short next to a frame.
const auto kSpinTime = std::chrono::microseconds(30);

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

// Asks for a line in order to write it, taking it from the other cores' caches ahead of the store.
inline void PrefetchForWrite(const void* address)
{
#if defined(__x86_64__)
    // The plain write hint compiles to a read prefetch without a newer target; this instruction is a
    // no-op on processors that lack it.
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}

JobScheduler* g_JobScheduler = nullptr;
}

class alignas(64) JobGroup
{
public:
    JobGroup() : m_Jobs(kMemDynamicArray) {}

    // Free (-1) or begun (1); written under the scheduler's lock on begin, freed by the waiter.
    std::atomic<int> m_State{-1};
    DynamicArray<JobScheduler::JobInfo, 4> m_Jobs;
    Semaphore m_DoneSemaphore;
    // Owned by the thread that begins the group and submits to it, on a line of their own: the workers
    // read the lines around it for every claim.
    alignas(64) uint32_t m_Generation = 0;
    uint32_t m_Submitted = 0;
    // Next job to claim (generation, index); advanced by compare-and-swap.
    alignas(64) std::atomic<uint64_t> m_Next{0};
    // Jobs published (generation, count): by the submitting thread, or by a worker about to sleep that
    // finds jobs written and not yet published.
    alignas(64) std::atomic<uint64_t> m_Added{0};
    // Jobs written (generation, count); only the submitting thread writes it, workers read it before
    // they sleep.
    alignas(64) std::atomic<uint64_t> m_Written{0};
    alignas(64) std::atomic<int> m_Unfinished{kUnfinishedBias};
};

JobScheduler::JobScheduler(int workerCount, int groupCount, int firstProcessor)
    : m_GroupCount(std::max(groupCount, 0)), m_ThreadCount(std::max(workerCount, 0))
{
    if (m_GroupCount > 0)
    {
        m_Groups = static_cast<JobGroup*>(ZANTH_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup) * m_GroupCount, alignof(JobGroup)));
        for (int i = 0; i < m_GroupCount; ++i)
            new (m_Groups + i) JobGroup();
    }
    // The thread that waits for a group runs its jobs too: with as many workers as processors, one of
    // them would only take the processor from the others, so at most one fewer is ever awake.
    m_AwakeLimit = std::min(m_ThreadCount, std::max(GetUsableProcessorCount() - 1, 1));
    if (m_ThreadCount > 0)
    {
        // The workers within the limit start out looking for jobs, the others asleep.
        m_Searching.store(m_AwakeLimit);
        m_IdleCount.store(m_ThreadCount - m_AwakeLimit);
        m_Threads = static_cast<Thread*>(ZANTH_MALLOC_ALIGNED(kMemThread, sizeof(Thread) * m_ThreadCount, alignof(Thread)));
        for (int i = 0; i < m_ThreadCount; ++i)
        {
            Thread* thread = new (m_Threads + i) Thread();
            thread->SetName("ZanthWorker");
            thread->Run(&JobScheduler::WorkLoop, this, 0, firstProcessor == -1 ? -1 : firstProcessor + i);
        }
    }
}

JobScheduler::~JobScheduler()
{
    if (m_ThreadCount > 0)
    {
        m_Quit.store(true);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        for (int i = 0; i < m_ThreadCount; ++i)
            m_IdleSemaphore.Signal();
        for (int i = 0; i < m_ThreadCount; ++i)
            m_Threads[i].WaitForExit(true);
        for (int i = 0; i < m_ThreadCount; ++i)
            m_Threads[i].~Thread();
        ZANTH_FREE(kMemThread, m_Threads);
    }
    for (int i = 0; i < m_GroupCount; ++i)
        m_Groups[i].~JobGroup();
    if (m_Groups)
        ZANTH_FREE(kMemThread, m_Groups);
}

int JobScheduler::BeginGroupInternal(int maxJobCount)
{
    int index = -1;
    {
        BenaphoreLock lock(m_Lock);
        for (int i = 0; i < m_GroupCount && index == -1; ++i)
            if (m_Groups[i].m_State.load(std::memory_order_acquire) == -1)
                index = i;
        if (index == -1)
            return -1;
        m_Groups[index].m_State.store(1, std::memory_order_relaxed);
    }
    JobGroup& group = m_Groups[index];
    const uint64_t start = uint64_t(++group.m_Generation) << 32;
    group.m_Next.store(start, std::memory_order_relaxed);
    group.m_Written.store(start, std::memory_order_relaxed);
    group.m_Added.store(start, std::memory_order_release);
    group.m_Unfinished.store(kUnfinishedBias, std::memory_order_relaxed);
    group.m_Submitted = 0;
    const size_t count = size_t(std::clamp(maxJobCount, 0, kUnfinishedBias - 1));
    group.m_Jobs.reserve((count + 255) / 256 * 256);
    group.m_Jobs.resize_uninitialized(count);
    return index;
}

int JobScheduler::BeginGroup(int maxJobCount)
{
    int index = BeginGroupInternal(maxJobCount);
    if (index == -1)
        LogErrorAt(301, "JobScheduler: too many job groups");
    return index;
}

bool JobScheduler::SubmitJob(int groupID, JobFunction function, void* userData, int* result)
{
    if (m_ThreadCount == 0)
    {
        int value = function(userData);
        if (result)
            *result = value;
        return true;
    }
    if (groupID < 0 || groupID >= m_GroupCount)
    {
        LogErrorAt(272, "Invalid job group ID");
        return false;
    }
    JobGroup& group = m_Groups[groupID];
    const uint32_t slot = group.m_Submitted;
    if (slot >= group.m_Jobs.size())
    {
        // The group's array holds only the jobs it was begun for; run the extra one here rather than
        // write past it.
        LogErrorAt(283, "JobScheduler: more jobs submitted than the group was begun for");
        int value = function(userData);
        if (result)
            *result = value;
        return true;
    }
    if (slot + kSubmitPrefetchAhead < group.m_Jobs.size())
        PrefetchForWrite(&group.m_Jobs[slot + kSubmitPrefetchAhead]);
    group.m_Jobs[slot] = JobInfo{function, userData, result};
    const uint32_t submitted = slot + 1;
    group.m_Submitted = submitted;
    group.m_Written.store((uint64_t(group.m_Generation) << 32) | submitted, std::memory_order_release);
    // A group's first jobs are published one by one, so a few large jobs start at once; past them, at
    // each doubling of the count, so a job waits at most as long as the jobs before it took to submit.
    // The jobs between reach a worker that runs out (it publishes what was written before it sleeps), and
    // any job is published at once while a worker that may be woken sleeps; the waiter publishes the rest.
    // A full fence on the first jobs, every doubling and the last catches a worker going to sleep just then.
    const bool doubled = (submitted & (submitted - 1)) == 0;
    if (slot < kPublishedOneByOne || doubled || submitted == group.m_Jobs.size())
        Publish(group, true);
    else if (m_IdleCount.load(std::memory_order_relaxed) > m_ThreadCount - m_AwakeLimit)
        Publish(group, false);
    return true;
}

bool JobScheduler::PublishWritten()
{
    bool published = false;
    for (int i = 0; i < m_GroupCount; ++i)
    {
        JobGroup& group = m_Groups[i];
        const uint64_t written = group.m_Written.load(std::memory_order_acquire);
        uint64_t added = group.m_Added.load(std::memory_order_relaxed);
        // Only forward within one use of the group; the submitter's own publishing never goes back either,
        // as it publishes all it has written.
        while (Generation(added) == Generation(written) && Index(added) < Index(written))
            if (group.m_Added.compare_exchange_weak(added, written, std::memory_order_acq_rel, std::memory_order_relaxed))
            {
                published = true;
                break;
            }
    }
    return published;
}

void JobScheduler::Publish(JobGroup& group, bool fenced)
{
    group.m_Added.store((uint64_t(group.m_Generation) << 32) | group.m_Submitted, std::memory_order_release);
    if (fenced)
        std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_IdleCount.load(std::memory_order_relaxed) > m_ThreadCount - m_AwakeLimit)
        WakeForUnclaimed(int(group.m_Submitted - Index(group.m_Next.load(std::memory_order_relaxed))));
}

bool JobScheduler::TakeIdleWorker()
{
    // Taken only while fewer than the limit are awake, in one step with the count, so that two takers
    // (a waker and a worker staying up) never both pass the limit.
    int idle = m_IdleCount.load();
    while (idle > m_ThreadCount - m_AwakeLimit)
        if (m_IdleCount.compare_exchange_weak(idle, idle - 1))
            return true;
    return false;
}

void JobScheduler::WakeForUnclaimed(int unclaimed)
{
    // Workers already looking will take the jobs; wake one more only for a job none of them can.
    if (unclaimed <= m_Searching.load())
        return;
    // Nor past the limit of workers awake.
    if (m_ThreadCount - m_IdleCount.load() >= m_AwakeLimit)
        return;
    m_Searching.fetch_add(1);
    if (TakeIdleWorker())
        m_IdleSemaphore.Signal();
    else
        m_Searching.fetch_sub(1);
}

int JobScheduler::ClaimJobs(JobGroup& group, int& first)
{
    uint64_t next = group.m_Next.load(std::memory_order_acquire);
    for (;;)
    {
        const uint64_t added = group.m_Added.load(std::memory_order_acquire);
        if (Generation(added) != Generation(next) || Index(next) >= Index(added))
            return 0;
        // A share of what is there, so the other threads find some too.
        const int available = int(Index(added) - Index(next));
        const int count = std::clamp(available / (2 * (m_ThreadCount + 1)), 1, kMostJobsPerClaim);
        if (group.m_Next.compare_exchange_weak(next, next + uint64_t(count), std::memory_order_acquire, std::memory_order_acquire))
        {
            first = int(Index(next));
            return count;
        }
    }
}

void JobScheduler::RunClaimed(JobGroup& group, int first, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const JobInfo job = group.m_Jobs[size_t(first + i)];
        const int value = job.function(job.userData);
        if (job.result)
            *job.result = value;
    }
    // Releases the results to the waiter, which acquires the count; a waiter still spinning sees it
    // reach 0 and needs no signal, so the common hand-back touches no semaphore.
    if (group.m_Unfinished.fetch_sub(count, std::memory_order_acq_rel) - count == kWaiterAsleep)
        group.m_DoneSemaphore.Signal();
}

bool JobScheduler::HasQueuedJobs() const
{
    for (int i = 0; i < m_GroupCount; ++i)
    {
        const uint64_t added = m_Groups[i].m_Added.load(std::memory_order_relaxed);
        const uint64_t next = m_Groups[i].m_Next.load(std::memory_order_relaxed);
        if (Generation(added) == Generation(next) && Index(next) < Index(added))
            return true;
    }
    return false;
}

bool JobScheduler::RunSomeJobs()
{
    const int start = m_ActiveGroup.load(std::memory_order_relaxed);
    for (int i = 0; i < m_GroupCount; ++i)
    {
        const int index = (start + i) % m_GroupCount;
        JobGroup& group = m_Groups[index];
        int first = 0;
        const int count = ClaimJobs(group, first);
        if (count == 0)
            continue;
        if (index != start)
            m_ActiveGroup.store(index, std::memory_order_relaxed);
        m_Searching.fetch_sub(1);
        RunClaimed(group, first, count);
        m_Searching.fetch_add(1);
        return true;
    }
    return false;
}

namespace
{
// Spins until done() or kSpinTime has passed; true when done. The first stretch only pauses; past it the
// spin yields the processor to any thread with work of its own, since with more threads than processors
// the spinning one would take it from the submitter or from a worker holding the last jobs. Pauses is
// how many pauses go between two polls.
template <int Pauses, typename Done>
bool SpinUntil(Done done)
{
    // The clock is read about as often whatever the polls' spacing.
    constexpr int kPollsPerClockRead = 64 / Pauses - 1;
    // Often already done (the last job ended as the waiter ran out): no pause, no clock.
    if (done())
        return true;
    const auto start = std::chrono::steady_clock::now();
    for (int spin = 1;; ++spin)
    {
        for (int i = 0; i < Pauses; ++i)
            CpuRelax();
        if (done())
            return true;
        if ((spin & kPollsPerClockRead) == 0)
        {
            const auto spent = std::chrono::steady_clock::now() - start;
            if (spent > kSpinTime)
                return false;
            if (spent > kSpinTime / 8)
                sched_yield();
        }
    }
}
}

int JobScheduler::WorkLoop(void* argument)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(argument);
    // The workers past the limit start asleep, already counted idle.
    if (scheduler->m_Started.fetch_add(1) >= scheduler->m_AwakeLimit)
        scheduler->m_IdleSemaphore.WaitForSignal();
    while (!scheduler->m_Quit.load(std::memory_order_relaxed))
    {
        if (scheduler->RunSomeJobs())
            continue;
        // Polling now and then keeps the groups' cursors in the submitter's cache.
        const bool found = SpinUntil<8>([scheduler] { return scheduler->HasQueuedJobs(); });
        if (found || scheduler->m_Quit.load(std::memory_order_relaxed))
            continue;
        if (scheduler->PublishWritten())
            continue;

        scheduler->m_Searching.fetch_sub(1);
        scheduler->m_IdleCount.fetch_add(1);
        // A job published after the last look may have found this worker not yet counted as idle; look
        // once more, and stay up if the count is still this worker's to take back.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if ((scheduler->HasQueuedJobs() || scheduler->PublishWritten() || scheduler->m_Quit.load()) && scheduler->TakeIdleWorker())
        {
            scheduler->m_Searching.fetch_add(1);
            continue;
        }
        // The waker counts this worker as searching again.
        scheduler->m_IdleSemaphore.WaitForSignal();
    }
    return 0;
}

void JobScheduler::WaitForGroup(int groupID)
{
    if (groupID < 0 || groupID >= m_GroupCount)
    {
        LogErrorAt(351, "Invalid job group ID");
        return;
    }
    JobGroup& group = m_Groups[groupID];
    // A group not begun (never, or already waited for) has nothing to wait for; counting it down would
    // leave its count where no job ever signals it.
    if (group.m_State.load(std::memory_order_acquire) != 1)
        return;
    const int submitted = int(group.m_Submitted);
    if (Index(group.m_Added.load(std::memory_order_relaxed)) != group.m_Submitted)
        group.m_Added.store((uint64_t(group.m_Generation) << 32) | group.m_Submitted, std::memory_order_release);
    if (group.m_Unfinished.fetch_add(submitted - kUnfinishedBias, std::memory_order_acq_rel) != kUnfinishedBias - submitted)
    {
        m_ActiveGroup.store(groupID, std::memory_order_relaxed);
        // A sleeping worker missed by a submit that raced its going to sleep is woken here.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (m_IdleCount.load() > m_ThreadCount - m_AwakeLimit)
            WakeForUnclaimed(submitted - int(Index(group.m_Next.load())) - 1);
        int first = 0;
        while (const int count = ClaimJobs(group, first))
            RunClaimed(group, first, count);
        // The count's line is written once a claim, so polling it closely costs the finishers nothing
        // and sees the last one soon after.
        if (!SpinUntil<1>([&group] { return group.m_Unfinished.load(std::memory_order_acquire) == 0; }))
        {
            // Asleep only while jobs are left, and then the thread finishing the last one signals.
            int left = group.m_Unfinished.load(std::memory_order_acquire);
            while (left != 0 && !group.m_Unfinished.compare_exchange_weak(left, left + kWaiterAsleep, std::memory_order_acq_rel,
                                                                       std::memory_order_acquire))
            {
            }
            if (left != 0)
                group.m_DoneSemaphore.WaitForSignal();
        }
    }
    group.m_State.store(-1, std::memory_order_release);
}

namespace
{
// Ranges a thread: more than one, so a thread that is descheduled for a while leaves little behind.
const int kRangesPerThread = 2;
const int kMostRanges = 64;
}

int JobRangeCount(const JobScheduler* scheduler, int count, int minItemsPerRange)
{
    if (scheduler == nullptr || scheduler->GetWorkerCount() == 0 || count <= 1)
        return 1;
    const int byItems = count / std::max(minItemsPerRange, 1);
    const int byThreads = kRangesPerThread * (scheduler->GetWorkerCount() + 1);
    return std::clamp(std::min(byItems, byThreads), 1, kMostRanges);
}

namespace
{
// Ranges a thread at least, so the threads that start late or are descheduled leave little behind.
const int kBatchRangesPerThread = 8;
}

int JobRangeBatch::RunRanges(void* batch)
{
    static_cast<JobRangeBatch*>(batch)->TakeRanges(true);
    return 0;
}

void JobRangeBatch::TakeRanges(bool fromBack)
{
    // Relaxed: the items are the caller's, published to the workers by the group's hand-over.
    uint64_t ends = m_Ends.load(std::memory_order_relaxed);
    for (;;)
    {
        const uint32_t front = uint32_t(ends);
        const uint32_t back = uint32_t(ends >> 32);
        if (front >= back)
            return;
        // Full ranges while there is plenty left, then shorter ones down to the caller's least, so the
        // threads run out of work at about the same time; never a remainder below the least.
        const uint32_t left = back - front;
        uint32_t take = std::min(left, std::clamp(left / m_Divisor, m_Least, m_PerRange));
        if (left - take < m_Least)
            take = left;
        const uint64_t rest = fromBack ? (uint64_t(back - take) << 32) | front : (uint64_t(back) << 32) | (front + take);
        if (!m_Ends.compare_exchange_weak(ends, rest, std::memory_order_relaxed))
            continue;
        const int begin = int(fromBack ? back - take : front);
        m_Function(m_Context, begin, begin + int(take));
        ends = m_Ends.load(std::memory_order_relaxed);
    }
}

void JobRangeBatch::Submit(JobScheduler* scheduler, int count, int minItemsPerRange, JobRangeFunction function, void* context)
{
    Wait();
    if (count <= 0)
        return;
    // Only the workers that may be awake at once take ranges: with more workers than processors the
    // rest would only sleep, and sizing for them makes more, smaller ranges than the threads at work need.
    const int workers = scheduler != nullptr ? std::min(scheduler->GetWorkerCount(), scheduler->m_AwakeLimit) : 0;
    const int threads = workers + 1;
    const int perRange = std::max({minItemsPerRange, 1, int((int64_t(count) + kBatchRangesPerThread * threads - 1) / (kBatchRangesPerThread * threads))});
    const int ranges = int((int64_t(count) + perRange - 1) / perRange);
    // A worker for each range beyond the waiter's first, at most all of them.
    const int helpers = std::min(workers, ranges - 1);
    const int group = helpers > 0 ? scheduler->BeginGroup(helpers) : -1;
    if (group < 0)
    {
        function(context, 0, count);
        return;
    }
    m_Scheduler = scheduler;
    m_Group = group;
    m_Function = function;
    m_Context = context;
    m_PerRange = uint32_t(perRange);
    m_Least = uint32_t(std::max(minItemsPerRange, 1));
    m_Divisor = uint32_t(2 * (helpers + 1));
    m_Ends.store(uint64_t(uint32_t(count)) << 32, std::memory_order_relaxed);
    for (int k = 0; k < helpers; ++k)
        scheduler->SubmitJob(group, &RunRanges, this, nullptr);
}

void JobRangeBatch::Wait()
{
    if (m_Group < 0)
        return;
    TakeRanges(false);
    m_Scheduler->WaitForGroup(m_Group);
    m_Group = -1;
}

void RunJobRanges(JobScheduler* scheduler, int count, int minItemsPerRange, JobRangeFunction function, void* context)
{
    JobRangeBatch batch;
    batch.Submit(scheduler, count, minItemsPerRange, function, context);
    batch.Wait();
}

void CreateJobScheduler() { CreateJobScheduler(GetUsableProcessorCount() - 1); }

void CreateJobScheduler(int workerCount)
{
    if (g_JobScheduler)
        return;
    g_JobScheduler = ZANTH_NEW(JobScheduler, kMemThread)(std::clamp(workerCount, 0, 128), 16, -1);
}

void DestroyJobScheduler()
{
    ZANTH_DELETE(g_JobScheduler, kMemThread);
    g_JobScheduler = nullptr;
}

JobScheduler* GetJobScheduler() { return g_JobScheduler; }
