#pragma once

#include "Foundation/Utilities/EngineModule.h"

// Terrains: terrain data with its heightmap and splat, detail and tree databases, the patch level of
// detail renderer, the per-camera terrain pass (the engine's ITerrainManager), the Tree component and
// the managed terrain's internal calls.
extern const EngineModule kTerrainModule;
