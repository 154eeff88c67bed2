#pragma once

#include "Foundation/Utilities/EngineModule.h"
#include "Foundation/Utilities/FramePhase.h"

// The engine started from one ordered list of modules (see EngineModule.h). A program calls
// StartEngineModules once with the modules it links, lowest first; every later step walks the same list.

inline constexpr int kMaxEngineModules = 64;

// Records the list and runs each module's start-up in list order. A null entry or a module listed
// twice is skipped with an error. False (nothing recorded or run) when modules are already started or
// the list holds more than kMaxEngineModules.
bool StartEngineModules(const EngineModule* const* modules, int count);
// Runs each started module's shut-down in reverse list order and forgets the list.
void ShutdownEngineModules();
bool AreEngineModulesStarted();

int GetEngineModuleCount();
const EngineModule* GetEngineModule(int index);

// Each started module's class registration, in list order (the object model's class registration
// runs it after the core classes).
void RegisterEngineModuleClasses();
// Each started module's internal-call registration, in list order (run when the script runtime starts).
void RegisterEngineModuleInternalCalls();
// The work that the started modules listed for the phase: modules in list order, a module's entries in
// its own order.
void RunFramePhase(FramePhase phase);
