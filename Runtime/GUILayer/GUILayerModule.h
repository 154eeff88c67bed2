#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The screen-space GUI layer: GUI elements (texts and textures) drawn over a camera's scene.
extern const EngineModule kGUILayerModule;
