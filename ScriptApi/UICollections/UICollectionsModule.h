#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The UI's shared collections, pools, property setters and tweens: its start-up registers their
// classes into the engine API's image (after the engine API's module).
extern const EngineModule kUICollectionsModule;
