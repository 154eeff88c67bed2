#pragma once

#include "Foundation/Utilities/EngineModules.h"

// The managed immediate-mode GUI classes, joining the engine image after the script API.
extern const EngineModule kScriptIMGUIModule;
