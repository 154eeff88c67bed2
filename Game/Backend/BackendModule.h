#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The backend client's one descriptor. Its start-up registers the binding and console behaviours
// and the settings asset as managed classes (after the engine API's module) and reads the settings
// through the resources; its internal calls are the credential store's. The behaviours start and end
// the session themselves; at each frame's start the session's platform takes the answers that have
// arrived, for its behaviour's update to run; at the process's end the module ends a session that is still running, so
// no socket or timer thread outlives the engine.
extern const EngineModule kBackendModule;
