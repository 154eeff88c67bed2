#pragma once

#include "Foundation/Utilities/EngineModule.h"
#include "Foundation/Utilities/FramePhase.h"

// Cameras, the scene registry of renderers, culling, level-of-detail groups and the renderer base.
extern const EngineModule kCameraModule;
