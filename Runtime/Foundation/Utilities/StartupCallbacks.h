#pragma once

// Process-wide table of module start-up and shut-down functions. Modules register explicitly from their
// registration function (static initialisers in static libraries would be dropped by the linker).

typedef void (*StartupShutdownCallback)();

// Maximum number of registrations the table holds.
inline constexpr int kMaxStartupShutdownCallbacks = 40;

// Appends an entry; either function may be null. A registration beyond the table's size is refused and logged.
void RegisterStartupShutdownCallbacks(StartupShutdownCallback startup, StartupShutdownCallback shutdown, int order = 0);

// Sorts the table by order (ascending) and calls every start-up function in table order.
void ExecuteStartupCallbacks();

// Calls every shut-down function from the last table entry to the first.
void ExecuteShutdownCallbacks();

// Number of entries in the table.
int GetStartupShutdownCallbackCount();

// Empties the table (for tests that build their own).
void ClearStartupShutdownCallbacks();
