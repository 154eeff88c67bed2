#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The particle systems and their renderers; their batch runs at the frame's particle phases.
extern const EngineModule kParticlesModule;
