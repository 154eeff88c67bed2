#pragma once

#include <pthread.h>

// Records the calling thread as the main thread; the engine's runtime initialisation calls it again on
// the main thread before any other thread exists.
void InitializeMainThreadID();
pthread_t GetMainThreadID();
bool CurrentThreadIsMainThread();
