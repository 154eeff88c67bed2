#pragma once

#include "Foundation/Utilities/EngineModule.h"

// Navigation in the scene, over the navigation runtime: the project's navigation layers and their costs,
// and the navigation mesh asset with its height query over height meshes and terrains.
extern const EngineModule kNavigationModule;
