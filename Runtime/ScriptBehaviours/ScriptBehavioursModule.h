#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The script bridge's engine side: the script manager (class 116), script behaviours (114), script
// assets (115) and text assets (49), and the hooks through which the scene graph and the object model
// reach scripts. Its start-up installs those hooks; its shut-down removes them.
extern const EngineModule kScriptBehavioursModule;
