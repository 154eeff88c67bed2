#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The canvas module: rect transforms, canvases, canvas renderers and groups, their batching and drawing,
// and their script bindings.
extern const EngineModule kUIModule;
