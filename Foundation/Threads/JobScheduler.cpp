#include "Foundation/Threads/JobScheduler.h"

#include <algorithm>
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

class JobGroup
{
public:
    JobGroup() : m_Jobs(kMemDynamicArray) {}

    // -1 when free; 1 (the waiter's share) plus every submitted job not yet finished.
    std::atomic<int> m_Outstanding{-1};
    // Workers currently taking jobs from this group.
    std::atomic<int> m_ActiveThreads{0};
    std::atomic<int> m_NextJob{0};
    std::atomic<int> m_JobsAdded{0};
    DynamicArray<JobScheduler::JobInfo, 4> m_Jobs;
    Semaphore m_DoneSemaphore;
};

namespace
{
const int kJobArrayStep = 256;
JobScheduler* g_JobScheduler = nullptr;
}

JobScheduler::JobScheduler(int workerCount, int groupCount, int firstProcessor)
    : m_GroupCount(std::max(groupCount, 0)), m_ThreadCount(std::max(workerCount, 0))
{
    if (m_GroupCount > 0)
    {
        m_Groups = static_cast<JobGroup*>(ZANTH_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup) * m_GroupCount, alignof(JobGroup)));
        for (int i = 0; i < m_GroupCount; ++i)
            new (m_Groups + i) JobGroup();
    }
    if (m_ThreadCount > 0)
    {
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

int JobScheduler::BeginGroupInternal(int maxJobCount, bool anyFreeGroup)
{
    BenaphoreLock lock(m_Lock);
    int index = -1;
    for (int i = 0; i < m_GroupCount; ++i)
    {
        JobGroup& group = m_Groups[i];
        if (group.m_Outstanding.load() == -1 && (anyFreeGroup || group.m_ActiveThreads.load() == 0))
        {
            index = i;
            break;
        }
    }
    if (index == -1)
        return -1;

    JobGroup& group = m_Groups[index];
    group.m_Outstanding.store(1);
    // Workers still inside leave on their next fetch, which needs the lock.
    while (group.m_ActiveThreads.load() != 0)
    {
        m_Lock.Unlock();
        sched_yield();
        m_Lock.Lock();
    }
    group.m_NextJob.store(0);
    group.m_JobsAdded.store(0);
    size_t count = size_t(std::max(maxJobCount, 0));
    group.m_Jobs.reserve((count + kJobArrayStep - 1) / kJobArrayStep * kJobArrayStep);
    group.m_Jobs.resize_uninitialized(count);
    return index;
}

int JobScheduler::BeginGroup(int maxJobCount)
{
    int index = BeginGroupInternal(maxJobCount, false);
    if (index == -1)
        index = BeginGroupInternal(maxJobCount, true);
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
    int slot = group.m_JobsAdded.load();
    if (slot >= int(group.m_Jobs.size()))
    {
        // The group's array holds only the jobs it was begun for; run the extra one here rather than
        // write past it.
        LogErrorAt(283, "JobScheduler: more jobs submitted than the group was begun for");
        int value = function(userData);
        if (result)
            *result = value;
        return true;
    }
    group.m_Outstanding.fetch_add(1);
    group.m_Jobs[slot] = JobInfo{function, userData, result};
    int added = group.m_JobsAdded.fetch_add(1) + 1;
    WakeIdleWorkers(added - group.m_NextJob.load());
    return true;
}

void JobScheduler::WakeIdleWorkers(int count)
{
    for (int sent = 0; sent < count && m_IdleCount.load() > 0; ++sent)
    {
        if (m_IdleCount.fetch_sub(1) - 1 < 0)
        {
            m_IdleCount.fetch_add(1);
            break;
        }
        m_IdleSemaphore.Signal();
    }
}

bool JobScheduler::FetchJobInGroup(JobGroup& group, JobInfo& job)
{
    int next = group.m_NextJob.load();
    while (next < group.m_JobsAdded.load())
    {
        if (group.m_NextJob.compare_exchange_weak(next, next + 1))
        {
            job = group.m_Jobs[next];
            return true;
        }
    }
    return false;
}

bool JobScheduler::HasQueuedJobs() const
{
    for (int i = 0; i < m_GroupCount; ++i)
        if (m_Groups[i].m_NextJob.load() < m_Groups[i].m_JobsAdded.load())
            return true;
    return false;
}

bool JobScheduler::FetchNextJob(int& currentGroup, JobInfo& job)
{
    if (currentGroup != -1 && currentGroup == m_ActiveGroup.load() && FetchJobInGroup(m_Groups[currentGroup], job))
        return true;

    BenaphoreLock lock(m_Lock);
    if (currentGroup != -1)
        m_Groups[currentGroup].m_ActiveThreads.fetch_sub(1);
    int start = m_ActiveGroup.load();
    for (int i = 0; i < m_GroupCount; ++i)
    {
        int index = (start + i) % m_GroupCount;
        JobGroup& group = m_Groups[index];
        if (FetchJobInGroup(group, job))
        {
            group.m_ActiveThreads.fetch_add(1);
            m_ActiveGroup.store(index);
            currentGroup = index;
            return true;
        }
    }
    currentGroup = -1;
    return false;
}

void JobScheduler::ProcessJob(const JobInfo& job, JobGroup& group)
{
    int value = job.function(job.userData);
    if (job.result)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        *job.result = value;
    }
    if (group.m_Outstanding.fetch_sub(1) - 1 == 0)
        group.m_DoneSemaphore.Signal();
}

int JobScheduler::WorkLoop(void* argument)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(argument);
    if (scheduler->m_Quit.load())
        return 0;
    int currentGroup = -1;
    while (!scheduler->m_Quit.load())
    {
        JobInfo job;
        if (scheduler->FetchNextJob(currentGroup, job))
            scheduler->ProcessJob(job, scheduler->m_Groups[currentGroup]);
        else
        {
            scheduler->m_IdleCount.fetch_add(1);
            // A job submitted after the failed fetch but before the count went up found no idle worker to
            // wake: look once more, and wake one (perhaps this thread) so the job is not left waiting.
            if (scheduler->HasQueuedJobs())
                scheduler->WakeIdleWorkers(1);
            scheduler->m_IdleSemaphore.WaitForSignal();
        }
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
    if (group.m_Outstanding.fetch_sub(1) - 1 > 0)
    {
        m_ActiveGroup.store(groupID);
        JobInfo job;
        while (FetchJobInGroup(group, job))
            ProcessJob(job, group);
        group.m_DoneSemaphore.WaitForSignal();
    }
    group.m_Outstanding.fetch_sub(1);
}

void CreateJobScheduler() { CreateJobScheduler(GetProcessorCount() - 1); }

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
