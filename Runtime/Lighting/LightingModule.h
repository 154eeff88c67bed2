#pragma once

#include "Foundation/Utilities/EngineModule.h"

// Lights and light selection, the scene's render settings and lightmap settings, light probes.
extern const EngineModule kLightingModule;
