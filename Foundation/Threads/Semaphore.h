#pragma once

#include <semaphore.h>

// Counting semaphore with a count of 0 at creation. Failing system calls are logged and otherwise
// ignored.
class Semaphore
{
public:
    // Creates the semaphore.
    Semaphore();
    // Destroys the semaphore.
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Wakes one waiter, or raises the count when none waits.
    void Signal();
    // Blocks until the count is positive, then lowers it.
    void WaitForSignal();

private:
    sem_t m_Semaphore;
};
