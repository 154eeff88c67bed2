#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The Metal device: its maker (kind 16) and the builder of Metal program texts; the texture-entry pool
// goes at shut-down.
extern const EngineModule kGfxMetalModule;
