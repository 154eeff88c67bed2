/*
 * Wraps an unnamed POSIX semaphore; a failing call is logged with its errno and the caller carries
 * on without being told.
 */
#include "Foundation/Threads/Semaphore.h"

#include <cerrno>

#include "Foundation/Logging/LogMessage.h"

namespace
{
void ReportFailure(int messageCode, const char* verb)
{
    LogErrorFormatAt(messageCode, "Failed to %s a semaphore (errno:%d)\n", verb, errno);
}
}

Semaphore::Semaphore()
{
    // The first 0 shares the semaphore among this process's threads only; the second makes the
    // first wait block until a Signal.
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        ReportFailure(36, "open");
}

Semaphore::~Semaphore()
{
    if (sem_destroy(&m_Semaphore) != 0)
        ReportFailure(46, "close");
}

void Semaphore::WaitForSignal()
{
    int result;
    // A signal delivered to the thread interrupts the wait without taking the count; wait again.
    do
        result = sem_wait(&m_Semaphore);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        ReportFailure(56, "wait on");
}

void Semaphore::Signal()
{
    if (sem_post(&m_Semaphore) != 0)
        ReportFailure(66, "post to");
}
