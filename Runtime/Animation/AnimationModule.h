#pragma once

#include "Foundation/Utilities/EngineModule.h"

// Animation clips, the legacy animation component and its update phases.
extern const EngineModule kAnimationModule;
