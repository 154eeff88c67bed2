#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The game's one descriptor: its start-up registers the game's classes into their own image (after
// the engine API's module, whose classes they derive from).
extern const EngineModule kCorlithModule;
