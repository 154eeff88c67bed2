#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The retained UI's event system: its start-up registers the event system's classes into the engine
// API's image (after the engine API's module, whose classes they derive from).
extern const EngineModule kEventSystemsModule;
