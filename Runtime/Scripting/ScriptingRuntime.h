#pragma once

// Start-up of the script runtime, its domain, and the counted table of threads attached to it.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

struct ScriptingDomain;
typedef ScriptingDomain* ScriptingDomainPtr;

// Registers every internal call and the modules' calls, then starts the runtime with the root domain
// "Tranzic Root Domain". False (with an error logged) when the runtime cannot start.
bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char** argv);
// True once InitializeScriptingRuntime started the runtime.
bool IsScriptingRuntimeInitialized();
// The runtime's current domain, made on first use.
ScriptingDomainPtr GetScriptingDomain();
const char* GetScriptingDomainName(ScriptingDomainPtr domain);
// What start-up handed to the runtime: its unhandled-exception policy, command line and folders.
int GetScriptingUnhandledExceptionPolicy();
int GetScriptingCommandLine(const char*** argv);
const char* GetScriptingConfigFolder();
const char* GetScriptingDataFolder();

// Counted attachment of the calling thread through the table of kScriptingAttachSlots slots: the
// thread id, or 0 when every slot is taken (the thread then stays unattached).
constexpr int kScriptingAttachSlots = 4;
uint64_t AttachCurrentThreadToScripting(ScriptingDomainPtr domain);
// Counted detachment; true when the thread held a slot.
bool DetachCurrentThreadFromScripting();
// Uncounted attachment of the calling thread, and its detachment (from the same thread).
ScriptingThreadPtr AttachThreadToScriptingRuntime(ScriptingDomainPtr domain);
void DetachThreadFromScriptingRuntime(ScriptingThreadPtr thread);
