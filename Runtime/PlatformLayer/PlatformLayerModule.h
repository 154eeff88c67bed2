#pragma once

#include "Runtime/Foundation/Utilities/EngineModule.h"

// The engine's side of the application shell: the entries the shell calls and the messages native code
// sends to scripts (delivered as frame work of the phase QueuedMessages).
extern const EngineModule kPlatformLayerModule;
