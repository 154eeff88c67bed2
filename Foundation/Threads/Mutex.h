#pragma once

#include <pthread.h>

// Recursive mutex: the same thread may lock it again; each lock needs an unlock.
class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    // True when taken.
    bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }
    // True when another thread holds it.
    bool IsLocked();

private:
    pthread_mutex_t m_Mutex;
};

class MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~MutexLock() { m_Mutex.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_Mutex;
};
