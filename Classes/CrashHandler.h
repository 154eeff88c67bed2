#pragma once

// The first thing the process does: an exception nobody caught is logged ("Uncaught exception: name:
// reason" and the call stack) before the handler that was installed before this one runs.
void InstallUncaughtExceptionHandler();

// When standard output is no file (a pipe or a terminal, where ftell fails), the engine's console lines
// are mirrored to standard error too, unless standard error is the same file as standard output: each
// line reaches each place once. True when the mirror was installed.
bool InstallConsoleMirror();
