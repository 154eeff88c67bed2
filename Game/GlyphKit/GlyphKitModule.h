#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The distance-field text kit's one descriptor: its start-up registers the kit's classes into their
// own image, after the engine API's module whose classes they derive from.
extern const EngineModule kGlyphKitModule;
