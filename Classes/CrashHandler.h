#pragma once

// The first thing the process does: an exception nobody caught is logged ("Uncaught exception: name:
// reason" and the call stack) before the handler that was installed before this one runs.
void InstallUncaughtExceptionHandler();
