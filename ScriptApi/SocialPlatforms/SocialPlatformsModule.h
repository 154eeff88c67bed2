#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The social platform and its data classes, in the engine API's image; the Game Center layer's calls
// and its answers, delivered in the frame's platform events.
extern const EngineModule kSocialPlatformsModule;
