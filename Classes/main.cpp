// Process entry of the player: set up the foundation from the command line, run, clean up.
#include <cstdio>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/MainThread.h"

int main(int, char**)
{
    InitializeMainThreadID();
    ThreadInitializeMemory();
    PrintConsole("corlith: no data folder yet, nothing to run.\n");
    ThreadCleanupMemory();
    return 0;
}
