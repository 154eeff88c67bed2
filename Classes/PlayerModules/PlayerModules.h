#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The modules this player links, in start-up order (lowest first): the one place a module is named
// for start-up. A new module adds its descriptor here, after the modules it builds on.
extern const EngineModule* const kPlayerModules[];
extern const int kPlayerModuleCount;
