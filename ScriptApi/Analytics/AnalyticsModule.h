#pragma once

#include "Foundation/Utilities/EngineModule.h"

// Usage analytics (ZanthEngine.Cloud.Analytics): its behaviours join the engine API's image at start-up;
// the client itself is made on the game's first call and ended at shut-down.
extern const EngineModule kAnalyticsModule;
