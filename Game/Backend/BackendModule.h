#pragma once

#include "Runtime/Foundation/Utilities/EngineModule.h"

// The backend client's one descriptor. Its behaviours start and end the session themselves; at the
// process's end the module ends a session that is still running, so no socket or timer thread
// outlives the engine.
extern const EngineModule kBackendModule;
