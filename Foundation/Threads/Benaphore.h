#pragma once

#include <atomic>
#include <cstdint>

#include "Foundation/Threads/Semaphore.h"

// A lock that costs one atomic operation when uncontended: an atomic counter in front of a semaphore.
// Not recursive.
class Benaphore
{
public:
    Benaphore() = default;
    Benaphore(const Benaphore&) = delete;
    Benaphore& operator=(const Benaphore&) = delete;

    // Takes the lock, sleeping on the semaphore when another thread holds it.
    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_seq_cst) + 1 != 1)
            m_Semaphore.WaitForSignal();
    }
    // Releases the lock, waking one waiting thread when there is one.
    void Unlock()
    {
        if (m_Count.fetch_sub(1, std::memory_order_seq_cst) - 1 != 0)
            m_Semaphore.Signal();
    }

private:
    std::atomic<int32_t> m_Count{0};
    Semaphore m_Semaphore;
};

class BenaphoreLock
{
public:
    explicit BenaphoreLock(Benaphore& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~BenaphoreLock() { m_Lock.Unlock(); }
    BenaphoreLock(const BenaphoreLock&) = delete;
    BenaphoreLock& operator=(const BenaphoreLock&) = delete;

private:
    Benaphore& m_Lock;
};
