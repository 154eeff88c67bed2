#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The OpenGL ES module: at start-up it offers the OpenGL ES 3 and OpenGL ES 2 devices to the device creation and builds
// the GLSL programs of the program factory.
extern const EngineModule kGfxOpenGLESModule;
