#pragma once

#include <atomic>
#include <sched.h>
#include <sys/single_threaded.h>

// The lock of a default heap. Its sections are a few dozen instructions (the system allocator is called
// outside them, but for the rare table taken), so a held lock is waited for by spinning, yielding the
// processor after a while, rather than sleeping: taking it costs one atomic exchange and releasing it
// one plain store. While the process has a single
// thread nothing can contend, and no atomic operation is done at all. Not recursive.
class HeapLock
{
public:
    HeapLock() = default;
    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;

    // Takes the lock; false when the process has a single thread and nothing was taken (pass the
    // answer to Unlock). A thread can only be started from outside a section, so the answer holds for
    // the whole section.
    bool Lock()
    {
        if (__libc_single_threaded)
            return false;
        if (m_Held.exchange(true, std::memory_order_acquire))
            Wait();
        return true;
    }
    // Releases what Lock took.
    void Unlock(bool taken)
    {
        if (taken)
            m_Held.store(false, std::memory_order_release);
    }

private:
    __attribute__((noinline)) void Wait()
    {
        for (unsigned spins = 0;; ++spins)
        {
            // Read until free, so that waiting threads do not keep taking the line from the holder.
            while (m_Held.load(std::memory_order_relaxed))
            {
                if (spins < 64)
                {
#if defined(__x86_64__) || defined(__i386__)
                    __builtin_ia32_pause();
#endif
                    ++spins;
                }
                else
                {
                    // The holder has most likely lost its processor.
                    sched_yield();
                }
            }
            if (!m_Held.exchange(true, std::memory_order_acquire))
                return;
        }
    }

    std::atomic<bool> m_Held{false};
};

class HeapLockGuard
{
public:
    explicit HeapLockGuard(HeapLock& lock) : m_Lock(lock), m_Taken(lock.Lock()) {}
    ~HeapLockGuard() { m_Lock.Unlock(m_Taken); }
    HeapLockGuard(const HeapLockGuard&) = delete;
    HeapLockGuard& operator=(const HeapLockGuard&) = delete;

private:
    HeapLock& m_Lock;
    bool m_Taken;
};
