#include "Runtime/Foundation/Utilities/StartupCallbacks.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"

namespace
{
struct CallbackEntry
{
    int order;
    StartupShutdownCallback startup;
    StartupShutdownCallback shutdown;
};

// Plain constant-initialised storage: usable before any constructor of this library has run.
CallbackEntry g_Entries[kMaxStartupShutdownCallbacks];
int g_EntryCount = 0;
}

void RegisterStartupShutdownCallbacks(StartupShutdownCallback startup, StartupShutdownCallback shutdown, int order)
{
    if (g_EntryCount >= kMaxStartupShutdownCallbacks)
    {
        LogErrorFormatAt(30, "Too many start-up/shut-down callbacks registered (the table holds %d)",
                         kMaxStartupShutdownCallbacks);
        return;
    }
    g_Entries[g_EntryCount++] = CallbackEntry{order, startup, shutdown};
}

void ExecuteStartupCallbacks()
{
    if (g_EntryCount == 0)
        return;
    // The standard sort is the introspective sort followed by a final insertion sort.
    std::sort(g_Entries, g_Entries + g_EntryCount,
              [](const CallbackEntry& a, const CallbackEntry& b) { return a.order < b.order; });
    // The count is re-read on every step: a start-up function may register further entries.
    for (int i = 0; i < g_EntryCount; ++i)
        if (g_Entries[i].startup)
            g_Entries[i].startup();
}

void ExecuteShutdownCallbacks()
{
    for (int i = g_EntryCount - 1; i >= 0; --i)
        if (g_Entries[i].shutdown)
            g_Entries[i].shutdown();
}

int GetStartupShutdownCallbackCount() { return g_EntryCount; }

void ClearStartupShutdownCallbacks() { g_EntryCount = 0; }
