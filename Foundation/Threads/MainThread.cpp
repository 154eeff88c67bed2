/*
 * Keeps one pthread id, set at static initialisation and overwritten by InitializeMainThreadID,
 * for comparing callers against.
 */
#include "Foundation/Threads/MainThread.h"

namespace
{
pthread_t g_MainThread = pthread_self();
}

void InitializeMainThreadID() { g_MainThread = pthread_self(); }
pthread_t GetMainThreadID() { return g_MainThread; }
bool CurrentThreadIsMainThread() { return pthread_equal(pthread_self(), g_MainThread) != 0; }
