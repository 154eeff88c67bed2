#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The script-facing engine API: its start-up opens the image "ZanthEngine.dll" and registers the
// managed engine classes into it (once the script runtime runs).
extern const EngineModule kScriptApiModule;

namespace Script
{
struct Image;
}
// The engine API's image; null before start-up.
Script::Image* GetScriptApiImage();
