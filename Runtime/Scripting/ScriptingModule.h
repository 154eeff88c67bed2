#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The script access layer's descriptor. The layer starts with the script runtime
// (InitializeScriptingRuntime, which runs every listed module's internal-call registration), not with
// the process, so the descriptor has no steps of its own yet; it holds the layer's place in a list.
extern const EngineModule kScriptingModule;
