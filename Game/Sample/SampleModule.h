#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The sample data's one descriptor: its start-up registers the sample's behaviours into their own
// image (after the engine API's module, whose classes they derive from).
extern const EngineModule kSampleModule;
