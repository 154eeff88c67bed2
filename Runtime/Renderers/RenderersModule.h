#pragma once

#include "Foundation/Utilities/EngineModule.h"

// Renderers: mesh filters and mesh renderers with their batching, line and trail renderers.
extern const EngineModule kRenderersModule;
