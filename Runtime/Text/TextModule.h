#pragma once

#include "Foundation/Utilities/EngineModule.h"

// Text: fonts with their dynamic glyph textures over the font library, the text layout and its cache.
extern const EngineModule kTextModule;
