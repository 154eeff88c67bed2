/*
 * Builds a recursive pthread mutex.
 */
#include "Foundation/Threads/Mutex.h"

Mutex::Mutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex() { pthread_mutex_destroy(&m_Mutex); }

bool Mutex::IsLocked()
{
    // The owner's trylock succeeds too, so a thread that holds the mutex itself gets false.
    if (!TryLock())
        return true;
    Unlock();
    return false;
}
