#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The foundation's descriptor: start-up makes the common string table and the registered pool list,
// shut-down destroys every registered pool and then the string table. First in every module list.
extern const EngineModule kFoundationModule;
