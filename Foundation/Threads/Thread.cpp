/*
 * Runs an entry function on a POSIX thread and tracks its life through the m_Running flag and the
 * pthread handle. Run sets the flag and creates the thread, RunThreadWrapper names it, brackets
 * the entry function with per-thread memory setup and cleanup, and drops the flag, and WaitForExit
 * joins it and clears the handle. The flag can drop before the join, so the handle, not the flag,
 * tells whether a join is still due.
 */
#include "Foundation/Threads/Thread.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <sched.h>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"

namespace
{
const char* NameOf(const Thread* thread) { return thread->GetName() ? thread->GetName() : ""; }
}

// ---- PlatformThread

void PlatformThread::Create(Thread* thread, size_t stackSize, int processor)
{
    m_Processor = processor;
    m_DefaultPriority = 0;

    pthread_attr_t attributes;
    pthread_attr_t* attributesToUse = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        attributesToUse = &attributes;
    }
    int error = pthread_create(&m_Thread, attributesToUse, &Thread::RunThreadWrapper, thread);
    if (attributesToUse)
        pthread_attr_destroy(attributesToUse);
    if (error != 0)
    {
        // No thread runs: leave nothing for WaitForExit to join.
        m_Thread = 0;
        thread->m_Running.store(false);
        LogErrorFormatAt(86, "Failed to create thread '%s' (error:%d)", NameOf(thread), error);
        return;
    }

    int policy;
    sched_param param;
    // This becomes the value for kNormalPriority, so going back to normal restores what the thread
    // started with.
    if (pthread_getschedparam(m_Thread, &policy, &param) == 0)
        m_DefaultPriority = param.sched_priority;

    // SetPriority ignores a stopped thread, so another value here was kept from an earlier run of
    // this Thread.
    if (thread->m_Priority != Thread::kNormalPriority)
        UpdatePriority(thread);
}

bool PlatformThread::Join(const Thread* thread)
{
    if (m_Thread != 0 && pthread_equal(m_Thread, pthread_self()))
    {
        // The owner can still join it later, so the handle stays.
        LogErrorFormatAt(103, "***Thread '%s' tried to join itself!***", NameOf(thread));
        return false;
    }
    if (m_Thread != 0)
    {
        int error = pthread_join(m_Thread, nullptr);
        if (error != 0)
            LogErrorFormatAt(110, "Error joining threads: %d", error);
    }
    // With the handle cleared, a second Join returns true at once instead of joining the same
    // thread twice.
    m_Thread = 0;
    return true;
}

int PlatformThread::MapPriority(int priority, int minimum, int maximum, int normal)
{
    switch (priority)
    {
    case Thread::kHighPriority: return maximum;
    case Thread::kNormalPriority: return normal;
    // Halfway between minimum and normal, rounded down: with minimum 1 and normal 50 this gives 1
    // + 49 / 2 = 25.
    case Thread::kBelowNormalPriority: return minimum + (normal - minimum) / 2;
    default: return minimum;
    }
}

void PlatformThread::UpdatePriority(const Thread* thread) const
{
    int policy;
    sched_param param;
    if (pthread_getschedparam(m_Thread, &policy, &param) != 0)
    {
        LogErrorAt(133, "pthread_getschedparam(m_Thread, &policy, &param)");
        return;
    }
    int wanted = MapPriority(thread->m_Priority, sched_get_priority_min(policy), sched_get_priority_max(policy),
                             m_DefaultPriority);
    // Where a policy's minimum and maximum are equal, every priority maps to one value and the
    // system call is skipped.
    if (wanted == param.sched_priority)
        return;
    param.sched_priority = wanted;
    if (pthread_setschedparam(m_Thread, policy, &param) != 0)
        LogErrorAt(170, "pthread_setschedparam(m_Thread, policy, &param)");
}

bool PlatformThread::IsCurrentThread() const { return m_Thread != 0 && pthread_equal(m_Thread, pthread_self()); }

// ---- Thread

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    // Clears a quit request left from an earlier run, which would stop the new one at once.
    m_ShouldQuit.store(false);
    m_EntryPoint = entry;
    m_UserData = userData;
    // Set before the thread exists, because a short entry function may finish and clear the flag
    // before Create returns.
    m_Running.store(true);
    m_Thread.Create(this, stackSize, processor);
}

int Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    // After a refused self-join the thread is still running, so the flag stays set.
    if (m_Thread.Join(this))
        m_Running.store(false);
    return 0;
}

void Thread::SetPriority(int priority)
{
    if (!IsRunning() || priority == m_Priority)
        return;
    m_Priority = priority;
    m_Thread.UpdatePriority(this);
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    if (thread->m_Name)
    {
        // The system keeps at most 15 characters; profilers and debuggers show this name.
        char name[16] = {};
        // Copies at most 15 characters; the zeroed last byte ends a longer name.
        strncpy(name, thread->m_Name, sizeof(name) - 1);
        pthread_setname_np(pthread_self(), name);
    }
    ThreadInitializeMemory();
    int result = thread->m_EntryPoint(thread->m_UserData);
    // A watcher that sees the flag drop also sees everything the entry function wrote.
    thread->m_Running.store(false);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    ThreadCleanupMemory();
    return reinterpret_cast<void*>(intptr_t(result));
}

timespec Thread::SleepInterval(double seconds)
{
    timespec interval{0, 0};
    // Written as a negation so that NaN gives a zero interval too, like zero and negative times.
    if (!(seconds > 0.0))
        return interval;
    interval.tv_sec = time_t(seconds);
    // Truncates to whole microseconds: 1.5 seconds gives tv_sec 1 and 500000 microseconds, or
    // 500000000 nanoseconds.
    long microseconds = long((seconds - double(interval.tv_sec)) * 1000000.0);
    interval.tv_nsec = microseconds * 1000;
    return interval;
}

void Thread::Sleep(double seconds)
{
    timespec remaining = SleepInterval(seconds);
    // An interrupted nanosleep stores the time left in remaining, so the loop sleeps only the
    // rest.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}

pthread_t Thread::GetCurrentThreadID() { return pthread_self(); }
