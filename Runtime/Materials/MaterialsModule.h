#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The run-time shader assets and materials: their classes, and at start-up the project's colour space
// for the colour conversions of sheets and property blocks.
extern const EngineModule kMaterialsModule;
