#pragma once

#include "Foundation/Utilities/EngineModule.h"

// Sprites, their outlines and atlas packing; needs the textures module.
extern const EngineModule kSpritesModule;
