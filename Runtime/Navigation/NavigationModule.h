#pragma once

#include "Foundation/Utilities/EngineModule.h"

// Navigation in the scene, over the navigation runtime: the project's navigation layers and their costs,
// the navigation mesh asset with its height query over height meshes and terrains, the scene's settings
// and the manager whose crowd steps in the navigation frame phase.
extern const EngineModule kNavigationModule;
