#pragma once

// Test helper: makes the memory manager active (default heaps built, a temporary stack for the main
// thread) the way the player's start-up does. Idempotent; call it on the main thread, for example from
// a global test environment's SetUp.

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Threads/MainThread.h"

inline void EnsureEngineMemoryInitialized()
{
    static const bool initialized = [] {
        InitializeMainThreadID();
        ThreadInitializeMemory();
        return true;
    }();
    (void)initialized;
}
