#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The retained UI's drawable half (ZanthEngine.UI): the rebuild registry, graphics and their raycaster,
// masks, texts, images, vertex effects and the layout rebuild, registered into the engine API's image.
extern const EngineModule kScriptUIModule;
