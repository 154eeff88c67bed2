#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The multiplayer layer: the network manager and the master-server client (global managers of
// mainData), network views, and the frame phases of the two managers.
extern const EngineModule kNetworkingModule;
