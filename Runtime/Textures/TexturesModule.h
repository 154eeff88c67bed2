#pragma once

#include "Runtime/Foundation/Utilities/EngineModule.h"

// The textures module: the texture classes, the temporary render-texture pool and the screen manager.
extern const EngineModule kTexturesModule;

// The module's per-frame work: the pool ages its free textures by 15 frames, the screen manager applies
// pending resolution requests.
void TexturesFrameUpdate();
