#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The graphics device module: at start-up the shader system's globals (global property sheet, default
// texture entries); at shut-down the current device goes, then the globals and name registries. At the
// end of every frame the current device's frame counts start again.
extern const EngineModule kGfxDeviceModule;
