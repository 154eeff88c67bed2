#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The player module's descriptor. Its classes are the time manager, the build, player, quality and
// resource settings and the preload data, each replacing its class table entry. Start-up lets the
// manager context and the built-in resources reach the files through the persistent manager, makes the
// time manager the clock of the delayed calls and makes the built-in resource table; shut-down destroys
// the table. The frame itself is the player loop, so it lists no frame work.
extern const EngineModule kPlayerModule;
