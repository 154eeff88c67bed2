#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The object model's descriptor: start-up makes the object system (class registry containers,
// instance-id map, event pool), the component requirement tables and the tag tables; shut-down
// destroys them in reverse. Its classes are the core classes of RegisterAllClasses.
extern const EngineModule kObjectModelModule;
