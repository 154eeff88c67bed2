#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The tour data's one descriptor: its start-up registers the tour's behaviours into their own image
// (after the engine API's module, whose classes they derive from).
extern const EngineModule kTourModule;
