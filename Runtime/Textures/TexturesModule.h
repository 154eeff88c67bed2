#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The textures module: the texture classes, the temporary render-texture pool and the screen manager.
// Its frame work: the pool ages its free textures by 15 frames once the frame's objects are released,
// and the screen manager applies pending resolution requests with the screen changes.
extern const EngineModule kTexturesModule;
