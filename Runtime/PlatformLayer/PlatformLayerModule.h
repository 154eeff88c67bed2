#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The platform layer: the touch tables and the mouse made from them (Input), the window's pointer as
// touches, the on-screen keyboard (the touch door, ITouchInput), downloads pumped every frame
// (StreamingUpdate); the entries the application shell calls and the messages native code sends to
// scripts (QueuedMessages).
extern const EngineModule kPlatformLayerModule;
